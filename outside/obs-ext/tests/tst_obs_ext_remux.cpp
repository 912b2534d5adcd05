// Image sequences made by ffmpeg into clips: frames, rate, size and alpha as ffprobe reads them,
// name order without regard to case, files that are no image skipped, and failures that leave
// no file.
#include "obs-ext-remux.h"

#include "MediaProbe.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestObsExtRemux : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void clipKeepsFramesRateSizeAndAlpha()
    {
        const QString frames = dir.filePath(QStringLiteral("seq"));
        QVERIFY(QDir().mkpath(frames));
        // Half-transparent frames, one of them named in capitals, and a file that is no image.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:s=64x48:r=10,format=rgba", "-frames:v",
                                      "5", frames + "/frame_%03d.png"}));
        QVERIFY(QFile::rename(frames + "/frame_005.png", frames + "/FRAME_006.png"));
        QFile notes(frames + "/notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not an image");
        notes.close();
        const QString clip = dir.filePath(QStringLiteral("seq.mp4"));
        QVERIFY(mi_remux_do(frames.toUtf8().constData(), clip.toUtf8().constData(), 15));
        const QJsonObject stream = tvc::test::probeVideoStream(clip);
        QCOMPARE(stream.value("nb_read_frames").toString(), QStringLiteral("5"));
        QCOMPARE(stream.value("r_frame_rate").toString(), QStringLiteral("15/1"));
        QCOMPARE(stream.value("width").toInt(), 64);
        QCOMPARE(stream.value("height").toInt(), 48);
        QCOMPARE(stream.value("pix_fmt").toString(), QStringLiteral("rgba"));
        QVERIFY(!QFile::exists(clip + ".part"));
        // The alpha survives: a decoded frame is half transparent.
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-i", clip, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
        QVERIFY(ffmpeg.waitForFinished(60000));
        const QByteArray pixel = ffmpeg.readAllStandardOutput().left(4);
        QCOMPARE(pixel.size(), 4);
        QVERIFY(qAbs(int(uchar(pixel.at(3))) - 128) <= 2);
        QCOMPARE(int(uchar(pixel.at(0))), 255);
    }

    void failuresLeaveNoFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("fps");
        QTest::newRow("missing folder") << "nowhere" << 10;
        QTest::newRow("no images") << "empty" << 10;
        QTest::newRow("no rate") << "seq" << 0;
    }

    void failuresLeaveNoFile()
    {
        QFETCH(QString, folder);
        QFETCH(int, fps);
        QDir().mkpath(dir.filePath(QStringLiteral("empty")));
        const QString clip = dir.filePath(QStringLiteral("failed.mp4"));
        QVERIFY(!mi_remux_do(dir.filePath(folder).toUtf8().constData(), clip.toUtf8().constData(), fps));
        QVERIFY(!QFile::exists(clip));
        QVERIFY(!QFile::exists(clip + ".part"));
    }
};

TVC_TEST_GUILESS_MAIN(TestObsExtRemux)
#include "tst_obs_ext_remux.moc"
