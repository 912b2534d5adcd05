// The device dialog as a program of its own: OpenDialog shows the synthetic camera's controls
// in camfx-device-dialog on an X server, and destroying the capture while it is open closes it.

#include "CaptureRecorder.h"
#include "DeviceDialogPresenter.h"
#include "TVCDShowCaptureImpl.h"

#include "tracelog-testing.h"

#include <QRegularExpression>
#include <QtTest>

#include <signal.h>

using namespace capturetest;

namespace {

// The dialog program's log line naming its rows, and the program's process id.
bool FindDialogLog(QString &line, qint64 &pid)
{
    const QDir folder(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog"));
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("camfx-device-dialog-*.jsonl")}, QDir::Files)) {
        QFile log(file.filePath());
        if (!log.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &text : log.readAll().split('\n')) {
            if (text.contains("Show device dialog")) {
                line = QString::fromUtf8(text);
                pid = file.completeBaseName().section(QLatin1Char('-'), -1).toLongLong();
                return true;
            }
        }
    }
    return false;
}

} // namespace

class tst_device_dialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void controlsShownAndClosedOnDestruction();
    void stuckDialogKilledAfterFiveSeconds();
};

void tst_device_dialog::init()
{
    QDir(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog")).removeRecursively();
    WriteCameras(R"({"cameras": [{"name": "Cam", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]}]})");
    // The dialog goes to this test's own X server.
    qputenv("QT_QPA_PLATFORM", "xcb");
    tracelog::testing::startCapture();
    tracelog::testing::clearCaptured();
}

void tst_device_dialog::controlsShownAndClosedOnDestruction()
{
    QVERIFY(!capture::DeviceDialogProgram().empty());
    auto sink = std::make_shared<RecordingSink>();
    auto callback = std::make_shared<RecordingCallback>();
    auto capture = std::make_shared<TVCDShowCaptureImpl>(callback, sink);

    // Before a device is configured there is no dialog.
    capture->OpenDialog(0, 0);
    QVERIFY(tvc::test::waitFor([] {
        for (const auto &record : tracelog::testing::captured())
            if (record.message == "try to open config dialog with a invalid device")
                return true;
        return false;
    }));
    // Under load the device thread may still hold queued work; once it has done it, a dialog
    // that does not exist queues nothing.
    QVERIFY(tvc::test::waitFor([&] { return capture->PendingActions().empty(); }));
    capture->OpenDialog(4, 0); // no such dialog
    QVERIFY(capture->PendingActions().empty());

    capture->UpdateSettings(nlohmann::json{{"video_device_id", CameraId("Cam")}}.dump());
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 1; }));
    capture->OpenDialog(0, 0);
    QString line;
    qint64 pid = 0;
    QVERIFY(tvc::test::waitFor([&] { return FindDialogLog(line, pid); }, 30000));
    QVERIFY2(line.contains(QStringLiteral("Show device dialog [Cam]: Brightness, Contrast")), qPrintable(line));
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), 0), 0);
    // The loop thread is busy with the dialog meanwhile; frames still flow.
    const int frames = sink->Frames("video");
    QVERIFY(sink->WaitFor([frames](const RecordingSink &s) { return s.Frames("video") > frames + 3; }));
    // Some other thread has no dialog of this process.
    QVERIFY(!capture::CloseConfigDialogs(int32_t(getpid()), 1));

    QElapsedTimer timer;
    timer.start();
    capture.reset();
    QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(::kill(pid_t(pid), 0) != 0); // ended and reaped
    int closeRequests = 0;
    for (const auto &record : tracelog::testing::captured())
        closeRequests += record.message == "config dialog is showing, try to close it." ? 1 : 0;
    QVERIFY(closeRequests >= 1);
}

void tst_device_dialog::stuckDialogKilledAfterFiveSeconds()
{
    auto sink = std::make_shared<RecordingSink>();
    auto capture = std::make_shared<TVCDShowCaptureImpl>(nullptr, sink);
    capture->UpdateSettings(nlohmann::json{{"video_device_id", CameraId("Cam")}}.dump());
    capture->SetActive(true);
    QVERIFY(sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 1; }));
    capture->OpenDialog(0, 0);
    QString line;
    qint64 pid = 0;
    QVERIFY(tvc::test::waitFor([&] { return FindDialogLog(line, pid); }, 30000));
    // A stopped program never acts on a close request; only the kill ends it.
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    QElapsedTimer timer;
    timer.start();
    capture.reset();
    QVERIFY2(timer.elapsed() >= 4900, qPrintable(QString::number(timer.elapsed())));
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(::kill(pid_t(pid), 0) != 0);
}

TVC_TEST_GUILESS_MAIN(tst_device_dialog)
#include "tst_device_dialog.moc"
