// A real V4L2 camera where the machine has one: it is listed under its by-path name, streams,
// and its removal and return (the USB device deauthorised and authorised again) reach a running
// device through the one device watch. Without a camera the test reports a skip.

#include "CaptureTestSupport.h"
#include "DeviceEvents.h"
#include "TestSkip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace DShow;
using namespace capturetest;

class tst_v4l2 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsStreamsAndFollowsHotPlug();

private:
    VideoDevice m_camera;
};

void tst_v4l2::initTestCase()
{
    // No synthetic camera in the way.
    WriteCameras(R"({"cameras": []})");
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    for (const VideoDevice &device : devices) {
        if (device.path.rfind(u"/dev/", 0) == 0) {
            m_camera = device;
            break;
        }
    }
    if (m_camera.path.empty())
        TVC_SKIP_NEEDS_HARDWARE("a V4L2 camera");
}

void tst_v4l2::listsStreamsAndFollowsHotPlug()
{
    QVERIFY(!m_camera.caps.empty());
    Log log;
    Notices notices;
    Samples samples;
    Device device(InitGraph::False, &notices);
    VideoConfig config;
    config.name = m_camera.name;
    config.path = m_camera.path;
    config.callback = samples.Video();
    QVERIFY(device.ResetGraph());
    QVERIFY(device.SetVideoConfig(&config));
    QVERIFY(config.cx > 0 && config.cy > 0);
    QVERIFY(device.ConnectFilters());
    const Result result = device.Start();
    if (result == Result::InUse)
        TVC_SKIP_NEEDS_HARDWARE("a V4L2 camera that no other program holds");
    QCOMPARE(result, Result::Success);
    QVERIFY(samples.WaitFor([](const Sample &s) { return !s.bytes.empty(); }));

    // The node's USB device, deauthorised and authorised again, is a real unplug and plug.
    const QString node = QFileInfo(QString::fromStdU16String(m_camera.path)).canonicalFilePath();
    QString usb = QFileInfo(QStringLiteral("/sys/class/video4linux/") + QFileInfo(node).fileName() +
                            QStringLiteral("/device/..")).canonicalFilePath();
    QFile authorized(usb + QStringLiteral("/authorized"));
    if (!authorized.exists() || !authorized.open(QIODevice::WriteOnly)) {
        device.Stop();
        TVC_SKIP_NEEDS_HARDWARE("a USB camera whose device can be deauthorised");
    }
    authorized.write("0");
    authorized.close();
    QVERIFY(tvc::test::waitFor([&] { return notices.removed == 1; }, 20000));
    QVERIFY(authorized.open(QIODevice::WriteOnly));
    authorized.write("1");
    authorized.close();
    QVERIFY(tvc::test::waitFor([&] { return notices.inserted == 1; }, 20000));
    device.Stop();
    DeviceEvents::Flush();
    QCOMPARE(notices.removed.load(), 1);
}

TVC_TEST_MAIN_APP(QCoreApplication, tst_v4l2)
#include "tst_v4l2.moc"
