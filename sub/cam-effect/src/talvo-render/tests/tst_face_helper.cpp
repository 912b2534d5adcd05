// The face SDK's owner and the detection helper over the real SDK, real model files and the
// portrait; the processor probe with stand-in programs.
#include "CommonHelpers.h"
#include "TVCSTHelper.h"
#include "TVCSenseTime.h"
#include "tracelog-testing.h"
#include "tracelog.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <future>

namespace {

using tracelog::testing::Record;

// Counts the log records whose message contains the text; records of other types are skipped.
int countLines(const std::vector<Record> &records, const std::string &text)
{
    int n = 0;
    for (const auto &r : records)
        if (r.type == "log" && r.message.find(text) != std::string::npos)
            ++n;
    return n;
}

// ARGB32 takes 4 bytes a pixel and leaves no gap between rows. A missing file gives a null image,
// which initTestCase checks for.
QImage portrait()
{
    return QImage(QStringLiteral(FACESDK_PICTURES "/astronaut.png")).convertToFormat(QImage::Format_ARGB32);
}

QImage twoPortraits()
{
    const QImage one = portrait();
    QImage two(one.width() * 2, one.height(), QImage::Format_ARGB32);
    QPainter p(&two);
    p.drawImage(0, 0, one);
    p.drawImage(one.width(), 0, one);
    return two;
}

} // namespace

// Qt Test runs the slots in the order they are declared. They share the folder, the probe program
// set on TVCSenseTime and its single instance, so moving a slot can change what it finds.
class tst_face_helper : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes a shell script that can stand in for the processor probe; it gets the feature's name
    // as $1. The file is closed before use because Linux does not run a program that is still open
    // for writing.
    QString writeProbe(const QString &name, const QByteArray &body)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // A resource folder whose beauty/ holds the face model with the given bytes.
    QString resourceFolder(const QString &name, const QByteArray *model)
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder + "/beauty");
        // A null model gives a folder without the file; a pointer to empty bytes gives a file of
        // size 0.
        if (model) {
            QFile f(folder + "/beauty/M_SenseME_Face_Video_5.3.3.model");
            f.open(QIODevice::WriteOnly);
            f.write(*model);
        }
        return folder;
    }

    // Runs the check on an owner of its own and reads the outcome from the log: true when the
    // SSE-only line appears exactly once. The program stays set afterwards, so a test that needs
    // another one has to set it again.
    bool probeSetsSseOnly(const QString &program)
    {
        TVCSenseTime::SetRuntimeCheckProgram(program.toStdString());
        tracelog::testing::clearCaptured();
        TVCSenseTime probeOwner;
        probeOwner.STRuntimeCheck(m_dir.path().toStdString());
        return countLines(tracelog::testing::captured(), "runs SSE-only") == 1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(!portrait().isNull(), "test pictures missing: run scripts/setup.sh");
        tracelog::testing::startCapture();
    }

    // First: no instance exists yet.
    void withoutInstance()
    {
        // Without an instance both checks answer 1, Reset does nothing harmful and detection gives
        // an empty list.
        QVERIFY(!TVCSenseTime::m_sense_time);
        TVCSTHelper helper;
        QCOMPARE(helper.CheckBeauty(), 1);
        QCOMPARE(helper.CheckImageLandmark(), 1);
        helper.Reset();
        const QImage img = portrait();
        QVERIFY(helper.DetectFaces(img.constBits(), img.width(), img.height(), 1.f, 0).empty());
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("-1") << -1 << "invalid args (-1)";
        QTest::newRow("-36") << -36 << "certificat distrust (-36)";
        QTest::newRow("-63") << -63 << "not found model file (-63)";
        QTest::newRow("-64") << -64 << "create action handle fail (-64)";
        // Codes without a text of their own, 0 among them, share one wording and still show their
        // number.
        QTest::newRow("-100") << -100 << "unknown error (-100)";
        QTest::newRow("0") << 0 << "unknown error (0)";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(TVCSenseTime::GetErrorCodeStr(code)), text);
    }

    void errorLog()
    {
        tracelog::testing::clearCaptured();
        TVCSenseTime owner;
        // Without a message nothing is logged, whatever the code. With one, the message stays as
        // given and the code's text goes into the field "sensear_error".
        owner.ErrorLog(-63, nullptr);
        QVERIFY(tracelog::testing::captured().empty());
        owner.ErrorLog(-7, "model trouble");
        const auto records = tracelog::testing::captured();
        QCOMPARE(int(records.size()), 1);
        QCOMPARE(records[0].level, int(TVC_LOG_ERROR));
        QCOMPARE(records[0].module, std::string("cam-effect-render"));
        QCOMPARE(records[0].message, std::string("model trouble"));
        bool found = false;
        for (const auto &f : records[0].fields)
            found = found || (f.first == "sensear_error" && f.second == "file not found (-7)");
        QVERIFY(found);
    }

    void modelFolder()
    {
        TVCSenseTime::SetRuntimeCheckProgram(writeProbe("fast", "echo \"$1: true\"").toStdString());
        TVCSenseTime owner;
        // An empty resource folder falls back to the data directory. In both cases "/beauty/" is
        // appended.
        QVERIFY(owner.STRuntimeCheck(""));
        QCOMPARE(owner.ModelFolder(), GetDataDirectory() + "/beauty/");
        owner.STRuntimeCheck("/res");
        QCOMPARE(owner.ModelFolder(), std::string("/res/beauty/"));
        owner.STReset(); // no handle yet: nothing happens
    }

    void probe_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("sseOnly");
        // The check looks for a colon, a blank and a lower-case "true"; other spellings count as a
        // missing feature.
        QTest::newRow("true") << QByteArray("echo \"$1: true\"") << false;
        QTest::newRow("TRUE") << QByteArray("echo \"$1: TRUE\"") << true;
        QTest::newRow("no blank") << QByteArray("echo \"$1:true\"") << true;
        QTest::newRow("no colon") << QByteArray("echo \"$1 true\"") << true;
        QTest::newRow("colon at the end") << QByteArray("printf '%s:' \"$1\"") << true;
        // Answers true for AVX and false for any other feature: one feature present is enough to
        // avoid SSE-only.
        QTest::newRow("only AVX") << QByteArray("[ \"$1\" = AVX ] && echo 'AVX: true' || echo 'FMA: false'")
                                  << false;
        QTest::newRow("fails to start") << QByteArray() << true;
    }
    void probe()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, sseOnly);
        // The empty script stands for a program that does not exist.
        const QString program = script.isEmpty() ? m_dir.filePath("missing") : writeProbe(QTest::currentDataTag(), script);
        QCOMPARE(probeSetsSseOnly(program), sseOnly);
    }

    void probeThatNeverEndsIsKilled_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("output open") << QByteArray();
        // Its output is closed at once, so only a bounded wait for the process ends the check.
        QTest::newRow("output closed") << QByteArray("echo \"$1: true\"; exec >&- 2>&-\n");
    }
    void probeThatNeverEndsIsKilled()
    {
        QFETCH(QByteArray, output);
        const QString pidFile = m_dir.filePath("hung.pid");
        QFile::remove(pidFile);
        // The shell writes its own process id, and exec then turns that same process into sleep.
        // The id in the file is therefore the one to kill, with no child left behind.
        const QString program = writeProbe(QStringLiteral("hung-%1").arg(QTest::currentDataTag()).replace(' ', '-'),
                                           QByteArray("echo $$ > '") + pidFile.toUtf8() + "'\n" + output
                                               + "exec sleep 600");
        // The check runs on another thread so that the wait can be limited. The future from
        // std::async blocks in its destructor until the check returns, so a hung check has to be
        // freed before the test can fail.
        auto check = std::async(std::launch::async, [&] { return probeSetsSseOnly(program); });
        const bool ended = check.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        // Gives 0 while the file is missing or still empty. Callers test for more than 0, because
        // kill with 0 would signal the test's own process group.
        const auto probePid = [&] {
            QFile f(pidFile);
            return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : pid_t(0);
        };
        // A check that hangs is let go (each of its probes killed) before the test fails.
        while (!ended && check.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (const pid_t hung = probePid(); hung > 0)
                ::kill(hung, SIGKILL);
        QVERIFY2(ended, "the probe's check did not end within 30 s");
        const pid_t pid = probePid();
        QVERIFY(pid > 0);
        // A probe that had to be killed counts as failed, even when it had already printed "true".
        QVERIFY(check.get());
        // Signal 0 only asks whether the process exists. One that was killed but not waited for
        // would still be found.
        QCOMPARE(::kill(pid, 0), -1); // gone and reaped
    }

    void probeIsNeverSearchedOnPath()
    {
        // A bare name would be looked up on PATH; it must not run.
        const QString marker = m_dir.filePath("ran");
        writeProbe("runtime_check", QByteArray("touch '") + marker.toUtf8() + "'; echo \"$1: true\"");
        // The script's folder goes to the front of PATH, so a lookup by bare name would find it
        // and leave the marker. The result is the same as for a program that fails to start. PATH
        // stays changed for the rest of the run.
        qputenv("PATH", m_dir.path().toUtf8() + ":" + qgetenv("PATH"));
        QVERIFY(probeSetsSseOnly("runtime_check"));
        QVERIFY(!QFile::exists(marker));
    }

    void detectorsFromModelFiles()
    {
        // The test before left a program that does not start, so a working one is set again.
        TVCSenseTime::SetRuntimeCheckProgram(writeProbe("fast", "echo \"$1: true\"").toStdString());
        const auto sdk = TVCSenseTime::GetInstance();
        QCOMPARE(TVCSenseTime::GetInstance(), sdk);

        const QByteArray empty;
        // The runtime check also switches the model folder, which lets one instance go through the
        // broken files and then the good one. An empty file is reported as not found (-63), a file
        // of plain text as a failed handle (-64).
        sdk->STRuntimeCheck(resourceFolder("empty", &empty).toStdString());
        TVCSTHelper helper;
        QCOMPARE(helper.CheckBeauty(), 1);
        QCOMPARE(sdk->STErrorCode(), -63);

        const QByteArray text("just some text");
        sdk->STRuntimeCheck(resourceFolder("text", &text).toStdString());
        QCOMPARE(helper.CheckBeauty(), 1);
        QCOMPARE(sdk->STErrorCode(), -64);
        QCOMPARE(helper.CheckImageLandmark(), 1);

        QFile model(tvc::test::treePath(FACESDK_MODEL_DIR "/M_SenseME_Face_Video_5.3.3.model"));
        QVERIFY(model.open(QIODevice::ReadOnly));
        const QByteArray bytes = model.readAll();
        sdk->STRuntimeCheck(resourceFolder("good", &bytes).toStdString());
        // 4 says that this call made the detector, 0 that it was there already. The still-image
        // check differs: it answers 4 on repeated calls too.
        QCOMPARE(helper.CheckBeauty(), 4);
        QCOMPARE(helper.CheckBeauty(), 0);
        QVERIFY(sdk->STBeautyValid());
        QCOMPARE(helper.CheckImageLandmark(), 4);
        QCOMPARE(helper.CheckImageLandmark(), 4);

        // A helper of its own knows nothing until its first check, and that check finds the
        // detector made by another helper ready: 0.
        TVCSTHelper fresh;
        const QImage one = portrait();
        QVERIFY(fresh.DetectFaces(one.constBits(), one.width(), one.height(), 1.f, 0).empty());
        QCOMPARE(fresh.CheckBeauty(), 0);

        // Ten failures log one line; the next success logs the count from 0.
        tracelog::testing::clearCaptured();
        // A null picture makes the SDK fail with -1. Failures in a row log their line once.
        for (int i = 0; i < 10; ++i)
            QVERIFY(helper.DetectFaces(nullptr, 640, 360, 1.f, 0).empty());
        const QImage two = twoPortraits();
        const auto faces = helper.DetectFaces(two.constBits(), two.width(), two.height(), 1.f, 0);
        QCOMPARE(int(faces.size()), 2);
        auto records = tracelog::testing::captured();
        QCOMPARE(countLines(records, "Human action detected error, error code:-1"), 1);
        QCOMPARE(countLines(records, "Detected face count changed from [0] to [2]"), 1);
        QCOMPARE(faces[0].FrameWidth(), two.width());
        // Ids start at 1 and tell the two faces apart.
        QVERIFY(faces[0].Id() >= 1 && faces[0].Id() != faces[1].Id());

        // Half size with scale 0.5: records in the full frame's size and pixels.
        const QImage half = one.scaled(one.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        TVCSTHelper &still = helper; // its image detector is ready
        // The real row length is passed here, while other calls pass 0; for these pictures, whose
        // rows have no padding, both work.
        QCOMPARE(int(still.DetectImageLandmarks(two.constBits(), two.width(), two.height(), 1.f,
                                                int(two.bytesPerLine())).size()), 2);
        const auto full = still.DetectImageLandmarks(one.constBits(), one.width(), one.height(), 1.f, 0);
        // Sizes and points are divided by the scale: x = 100 in the half picture becomes 200. The
        // shrunken picture is detected afresh, so the points may differ by up to 2 px.
        const auto scaled = still.DetectImageLandmarks(half.constBits(), half.width(), half.height(), 0.5f, 0);
        QCOMPARE(int(full.size()), 1);
        QCOMPARE(int(scaled.size()), 1);
        QCOMPARE(scaled[0].FrameWidth(), one.width());
        QCOMPARE(scaled[0].FrameHeight(), one.height());
        QCOMPARE(full[0].Id(), 1);
        for (int i = 0; i < 106; ++i)
            QVERIFY2(full[0].Point(i).Distance(scaled[0].Point(i)) <= 2.f, qPrintable(QString::number(i)));

        // A success with no face re-arms the error line.
        tracelog::testing::clearCaptured();
        // Failure, then a success without faces, then failure again: the success in between is why
        // two lines are expected and not one.
        QVERIFY(helper.DetectFaces(nullptr, 640, 360, 1.f, 0).empty());
        QImage blank(320, 240, QImage::Format_ARGB32);
        blank.fill(Qt::gray);
        QVERIFY(helper.DetectFaces(blank.constBits(), 320, 240, 1.f, 0).empty());
        QVERIFY(helper.DetectFaces(nullptr, 640, 360, 1.f, 0).empty());
        QCOMPARE(countLines(tracelog::testing::captured(), "Human action detected error"), 2);

        // After Reset the same picture that gave two faces gives none, from the live and the
        // still-image detector alike.
        helper.Reset();
        QVERIFY(helper.DetectFaces(two.constBits(), two.width(), two.height(), 1.f, 0).empty());
        QVERIFY(helper.DetectImageLandmarks(two.constBits(), two.width(), two.height(), 1.f, 0).empty());
    }
};

TVC_TEST_MAIN(tst_face_helper)
#include "tst_face_helper.moc"
