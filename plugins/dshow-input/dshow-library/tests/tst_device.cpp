// DShow::Device over the synthetic cameras: listing, configuration, running, notices, format
// changes, encoded streams and transport streams.

#include "CaptureTestSupport.h"
#include "DeviceEvents.h"
#include "SyntheticCameras.h"

#include <QtTest>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

using namespace DShow;
using namespace capturetest;

namespace {

// NAL unit types of an Annex B buffer.
std::vector<int> NalTypes(const std::vector<unsigned char> &bytes)
{
    std::vector<int> types;
    // The bound keeps the byte after a start code readable. A start code at the very end of the
    // buffer is ignored, and a buffer shorter than four bytes gives an empty list.
    for (size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) {
            // The low five bits of the byte after 00 00 01 are the type: 0x65 gives 5, an IDR
            // slice, and 0x41 gives 1, a slice of another picture. A four-byte start code 00 00 00
            // 01 is found one position later, by its last three bytes.
            types.push_back(bytes[i + 3] & 0x1F);
            i += 3;
        }
    }
    return types;
}

// Builds a fresh graph and configures the video on it. ResetGraph has to come first, because
// SetVideoConfig is refused without a graph. Whatever else the caller put into config (path, size,
// format) goes along unchanged, and the values chosen by the device are written back into it. The
// tests declare samples before the device, so the device is destroyed first and its callback
// target outlives it.
bool OpenVideo(Device &device, VideoConfig &config, const std::u16string &name, Samples &samples)
{
    config.name = name;
    config.callback = samples.Video();
    return device.ResetGraph() && device.SetVideoConfig(&config);
}

} // namespace

// Slots that need particular cameras write their own cameras file and then drive a Device through
// the same order: ResetGraph, the configuration, ConnectFilters, Start, Stop. Frames arrive in
// Samples, log lines in Log and device notices in Notices, and the checks read those collectors.
class tst_device : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test function and each data row, also after a failed one, so no
    // cameras file is carried over into the next test.
    void cleanup() { RemoveCameras(); }

    void testCameraWithoutAFile();
    void listingRules();
    void wronglyTypedEntriesAreSkipped_data();
    void wronglyTypedEntriesAreSkipped();
    void checkLinesAndDefaultConfig();
    void inUse();
    void lossAndReturn();
    void camerasFileChangesAreDeviceEvents();
    void pictureSizedByTheCapability();
    void formatChangeMidStream();
    void encodedPiecesRegroupedOneFrameLate();
    void streamWithoutTimesStaysBounded();
    void transportStreamOfAnHdPvr();
    void dialogs();
    void noCallbackNoMessageThread();
    void libraryIsNeverUnloaded();
};

void tst_device::testCameraWithoutAFile()
{
    // cleanup() only runs after a test, so a file that was there before the program started has to
    // be removed here.
    RemoveCameras();
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    const VideoDevice *camera = FindVideo(devices, u"Test pattern camera");
    QVERIFY(camera);
    QVERIFY(camera->audioAvailable);
    QVERIFY(!camera->audioFromSeparateDevice);
    // Intervals are in units of 100 ns: 10,000,000 / 30 gives 333333 for 30 frames per second.
    QVERIFY(std::any_of(camera->caps.begin(), camera->caps.end(), [](const VideoCaps &caps) {
        return caps.format == VideoFormat::YUY2 && caps.maxCX == 1280 && caps.maxCY == 720 && caps.minInterval == 333333;
    }));

    // It streams: frames of the size it was asked for.
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    // With the default switched off, the size, interval and formats set below are what the device
    // is asked for.
    config.useDefaultConfig = false;
    config.cx = 640;
    config.cy = 480;
    config.frameInterval = 333333;
    config.internalFormat = config.format = VideoFormat::NV12;
    QVERIFY(OpenVideo(device, config, u"Test pattern camera", samples));
    QCOMPARE(config.format, VideoFormat::NV12);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // NV12 takes 12 bits per pixel, so a full frame is 640 * 480 * 3 / 2 = 460800 bytes.
    QVERIFY(samples.WaitFor([](const Sample &s) { return s.bytes.size() == 640 * 480 * 3 / 2; }));
    device.Stop();
}

void tst_device::listingRules()
{
    WriteCameras(R"({"cameras": [
        {"name": "AVerMedia C875 Live", "capabilities": [{"format": "YUY2", "width": 1280, "height": 720}]},
        {"name": "Capture Box", "capabilities": [{"format": "MPEG-TS"}]},
        {"name": "Hidden", "faults": {"absent": true}},
        {"name": "Same", "path": "synthetic:first", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]},
        {"name": "Same", "path": "synthetic:second", "capabilities": [{"format": "XRGB", "width": 640, "height": 480}]}
    ]})");
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    // Five entries are written and the one with the "absent" fault is not listed, which leaves
    // four. The two cameras of the same name both count.
    QCOMPARE(devices.size(), size_t(4));
    const VideoDevice *c875 = FindVideo(devices, u"AVerMedia C875 Live");
    QVERIFY(c875);
    QCOMPARE(c875->caps.size(), size_t(1));
    // For this camera name the listing does not repeat the file's YUY2 1280x720 entry. It gives a
    // single H.264 capability of 720x480, with the interval of 59.94 frames per second: 10,000,000
    // / 59.94 is about 166833.
    QCOMPARE(c875->caps[0].format, VideoFormat::H264);
    QCOMPARE(c875->caps[0].maxCX, 720);
    QCOMPARE(c875->caps[0].maxCY, 480);
    QCOMPARE(c875->caps[0].minInterval, int64_t(166833));
    QVERIFY(c875->audioAvailable);
    const VideoDevice *box = FindVideo(devices, u"Capture Box");
    QVERIFY(box);
    QCOMPARE(box->caps.size(), size_t(1));
    // The file's MPEG-TS capability is listed as H264, the format of the video inside the
    // transport stream.
    QCOMPARE(box->caps[0].format, VideoFormat::H264);
    QVERIFY(!FindVideo(devices, u"Hidden"));
    // RGB nodes report top-down sizes as negative heights.
    QCOMPARE(devices.back().caps[0].minCY, -480);

    // Two cameras of one name: the path picks the second.
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    config.path = u"synthetic:second";
    QVERIFY(OpenVideo(device, config, u"Same", samples));
    QCOMPARE(config.cx, 640);
    QCOMPARE(config.flipped, true);
    // A new config drops the size, format and path left by the previous call, so that the next
    // result comes from this lookup alone.
    config = VideoConfig();
    config.path = u"synthetic:none";
    // No camera has this path, so the name alone decides. The width of 640 shows that the later of
    // the two "Same" entries is taken; the first one would give 320.
    QVERIFY(OpenVideo(device, config, u"Same", samples));
    QCOMPARE(config.cx, 640);
    config = VideoConfig();
    // A camera with the "absent" fault cannot be opened by name either, and the failed lookup
    // leaves one line in the log.
    QVERIFY(!OpenVideo(device, config, u"Hidden", samples));
    QCOMPARE(log.Count("Video device 'Hidden':  not found"), 1);
}

void tst_device::wronglyTypedEntriesAreSkipped_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("logged");
    // The number of capabilities the camera "Odd" keeps, or -1 when the whole camera must be
    // missing from the list.
    QTest::addColumn<int>("goodCaps");
    // The %1 stays open here; the test function fills in the path of the cameras file, which is
    // only known at run time.
    const QString skipped = QStringLiteral("Synthetic cameras: entry 1 of %1 is skipped: ");
    const QString capSkipped = QStringLiteral("Synthetic camera 'Odd': a capability is skipped: ");
    // A wrong capability drops only itself; a wrong member of the camera drops the camera.
    QTest::newRow("rate as a text") << QByteArray(R"({"name": "Odd", "capabilities": [{"fps": "30"}, {"width": 320}]})")
                                    << capSkipped + "'fps' is a text where a number belongs" << 1;
    // The empty object beside the faulty one is a valid capability made up of defaults, so one
    // capability remains.
    QTest::newRow("fraction of a pixel") << QByteArray(R"({"name": "Odd", "capabilities": [{"width": 640.5}, {}]})")
                                         << capSkipped + "'width' is not a whole number" << 1;
    // C++ leaves the conversion of a double this large to an integer undefined, so this row needs
    // the range to be judged on the number as it was read.
    QTest::newRow("huge size") << QByteArray(R"({"name": "Odd", "capabilities": [{"height": 1e300}, {}]})")
                               << capSkipped + "'height' is out of range (1 to 8192)" << 1;
    QTest::newRow("zero width") << QByteArray(R"({"name": "Odd", "capabilities": [{"width": 0}, {}]})")
                                << capSkipped + "'width' is out of range (1 to 8192)" << 1;
    // There is no usable name to report here, so the message identifies the camera by its place in
    // the list, counted from 1.
    QTest::newRow("name as a number") << QByteArray(R"({"name": 5})") << skipped + "'name' is a number where a text belongs"
                                      << -1;
    QTest::newRow("still as a text") << QByteArray(R"({"name": "Odd", "still": "yes"})")
                                     << skipped + "'still' is a text where true or false belongs" << -1;
    QTest::newRow("capabilities as an object") << QByteArray(R"({"name": "Odd", "capabilities": {"width": 1}})")
                                               << skipped + "'capabilities' is an object where a list belongs" << -1;
    QTest::newRow("loss as a list") << QByteArray(R"({"name": "Odd", "faults": {"loss": []}})")
                                    << skipped + "faults: 'loss' is a list where an object belongs" << -1;
    QTest::newRow("audio channels as a text")
        << QByteArray(R"({"name": "Odd", "audio": {"channels": "2"}})")
        << skipped + "audio: 'channels' is a text where a whole number belongs" << -1;
    QTest::newRow("an input that is no text") << QByteArray(R"({"name": "Odd", "inputs": ["HDMI", 3]})")
                                              << skipped + "'inputs' holds an entry that is not a text" << -1;
}

void tst_device::wronglyTypedEntriesAreSkipped()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, logged);
    QFETCH(int, goodCaps);
    // The faulty entry stands first, which makes it entry 1 in the messages. "Good" behind it
    // shows that reading goes on after an entry was skipped.
    WriteCameras(R"({"cameras": [)" + entry + R"(, {"name": "Good"}]})");
    Log log;
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    QVERIFY(FindVideo(devices, u"Good"));
    // The capability messages contain no %1, so arg() leaves their text as it is.
    const std::string line = logged.arg(QString::fromStdString(SyntheticCamerasFile())).toStdString();
    // At least one line is asked for rather than exactly one, so the test does not depend on how
    // often the file is read.
    QVERIFY2(log.Count(line) >= 1, line.c_str());
    const VideoDevice *odd = FindVideo(devices, u"Odd");
    if (goodCaps < 0) {
        QVERIFY(!odd);
    } else {
        QVERIFY(odd);
        QCOMPARE(int(odd->caps.size()), goodCaps);
    }
}

void tst_device::checkLinesAndDefaultConfig()
{
    WriteCameras(R"({"cameras": [{"name": "Cam", "capabilities": [
        {"format": "YUY2", "width": 640, "height": 480, "fps": 30},
        {"format": "MJPEG", "width": 1280, "height": 720, "fps": 30}]}]})");
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    config.name = u"Cam";
    config.callback = samples.Video();
    // The device has no graph yet. Configuration and start are both refused, each with its own log
    // line, and neither call creates a graph on the side.
    QVERIFY(!device.SetVideoConfig(&config));
    QCOMPARE(log.Count("SetVideoConfig: context not initialized"), 1);
    QCOMPARE(device.Start(), Result::Error);
    QCOMPARE(log.Count("Start: context not initialized"), 1);

    QVERIFY(device.ResetGraph());
    QVERIFY(device.Valid());
    // The config still has its default settings, so the device picks the format. It takes the
    // first capability, 640x480 YUY2, although the MJPEG one behind it is larger.
    QVERIFY(device.SetVideoConfig(&config));
    // The default format written back, the delivered format the device's.
    QCOMPARE(config.cx, 640);
    QCOMPARE(config.cy, 480);
    QCOMPARE(config.frameInterval, int64_t(333333));
    QCOMPARE(config.internalFormat, VideoFormat::YUY2);
    QCOMPARE(config.format, config.internalFormat);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // A running device refuses to be connected again and keeps streaming: the frame awaited below
    // arrives after this refusal.
    QVERIFY(!device.ConnectFilters());
    QCOMPARE(log.Count("ConnectFilters: cannot be used while active"), 1);
    // YUY2 takes two bytes per pixel: 640 * 480 * 2 = 614400 bytes.
    QVERIFY(samples.WaitFor([](const Sample &s) { return s.bytes.size() == 640 * 480 * 2 && s.cx == 640; }));
    VideoConfig active;
    QVERIFY(device.GetVideoConfig(active));
    QCOMPARE(active.cx, 640);
    DeviceId id;
    QVERIFY(device.GetVideoDeviceId(id));
    // The active configuration as given: a device named by name only keeps an empty path.
    QCOMPARE(id.name, std::u16string(u"Cam"));
    QVERIFY(id.path.empty());
    device.Stop();
    // The second call finds nothing running and has to return without effect.
    device.Stop();
    // Stopped, the context takes configuration and connection calls again.
    device.ConnectFilters();
    QCOMPARE(log.Count("ConnectFilters: cannot be used while active"), 1);
    // A null config is accepted. The count of 0 below covers the whole test: the earlier refusal
    // was for the missing graph and logged a different text.
    QVERIFY(device.SetVideoConfig(nullptr));
    QCOMPARE(log.Count("SetVideoConfig: cannot be used while active"), 0);

    // Shutting down brings back the state before ResetGraph: the device is not valid and has no
    // configuration to hand out. Stop can still be called.
    device.ShutdownGraph();
    QVERIFY(!device.Valid());
    QVERIFY(!device.GetVideoConfig(active));
    device.Stop();
}

void tst_device::inUse()
{
    WriteCameras(R"({"cameras": [{"name": "Busy", "faults": {"start": "inuse"}},
                                 {"name": "Broken", "faults": {"start": "error"}}]})");
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Busy", samples));
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::InUse);
    // The low 16 bits of 0x80070010 hold errno 16, EBUSY. Only the start of the line is compared,
    // because a system text follows the colon.
    QCOMPARE(log.CountStarting("Run failed, device already in use (0x80070010): "), 1);
    // Still inactive: configuration goes on.
    QVERIFY(device.SetVideoConfig(&config));

    config = VideoConfig();
    QVERIFY(OpenVideo(device, config, u"Broken", samples));
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Error);
    QCOMPARE(log.CountStarting("Run failed (0x80070005): "), 1);
}

void tst_device::lossAndReturn()
{
    // The gap between loss and return has to be long enough for the test to list the devices while
    // the camera is gone.
    WriteCameras(R"({"cameras": [{"name": "Loose", "faults": {"loss": {"afterMs": 300, "returnAfterMs": 2000}}},
                                 {"name": "Steady"}]})");
    Log log;
    Notices notices;
    Samples samples;
    // The graph is left out of the constructor, since OpenVideo builds it with ResetGraph. The
    // notices object is given here and stays in use for that graph.
    Device device(InitGraph::False, &notices);
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Loose", samples));
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // The counters are atomic and change while the test waits, so it polls for the notice instead
    // of sleeping for a fixed time.
    QVERIFY(tvc::test::waitFor([&] { return notices.removed == 1; }));
    std::vector<VideoDevice> devices;
    Device::EnumVideoDevices(devices);
    QVERIFY(!FindVideo(devices, u"Loose"));
    QVERIFY(FindVideo(devices, u"Steady"));
    QVERIFY(tvc::test::waitFor([&] { return notices.inserted == 1; }));
    Device::EnumVideoDevices(devices);
    QVERIFY(FindVideo(devices, u"Loose"));
    // Events still on their way are handled before the exact counts are compared, so a second
    // notice for the same loss or return would show up in them.
    DeviceEvents::Flush();
    QCOMPARE(notices.removed.load(), 1);
    QCOMPARE(notices.inserted.load(), 1);
    QCOMPARE(notices.errors.load(), 0);
    QCOMPARE(log.Count("Device is removed."), 1);
    QCOMPARE(log.Count("Device is inserted again."), 1);
    QVERIFY(samples.Count() > 0);
}

// A camera written into the file while the process runs is inserted, one taken out removed;
// the others are left alone.
void tst_device::camerasFileChangesAreDeviceEvents()
{
    WriteCameras(R"({"cameras": [{"name": "Stays"}]})");
    // Guards seen, which the subscriber fills and the test empties, possibly on different threads.
    std::mutex lock;
    std::vector<std::pair<DeviceEvent::Kind, std::u16string>> seen;
    const uint64_t token = DeviceEvents::Subscribe([&](const DeviceEvent &event) {
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(event.kind, event.name);
    });
    // Takes the events collected so far and clears them, so each check sees only what happened
    // since the previous one.
    const auto events = [&] {
        std::lock_guard<std::mutex> guard(lock);
        auto copy = seen;
        seen.clear();
        return copy;
    };
    DeviceEvents::Flush();
    // Throws away the events of the first write, in which "Stays" itself may appear.
    events();
    WriteCameras(R"({"cameras": [{"name": "Stays"}, {"name": "Comes"}]})");
    // There is no wait between the write and this check, so the event must have been delivered by
    // the time WriteCameras returns. Comparing the whole list also proves that "Stays" caused no
    // event.
    QVERIFY(events() == (std::vector<std::pair<DeviceEvent::Kind, std::u16string>>{{DeviceEvent::Kind::Inserted, u"Comes"}}));
    WriteCameras(R"({"cameras": [{"name": "Stays"}]})");
    QVERIFY(events() == (std::vector<std::pair<DeviceEvent::Kind, std::u16string>>{{DeviceEvent::Kind::Removed, u"Comes"}}));
    // Written again unchanged: nothing.
    WriteCameras(R"({"cameras": [{"name": "Stays"}]})");
    QVERIFY(events().empty());
    DeviceEvents::Unsubscribe(token);
}

// A picture that names the chosen size and rate ({w}, {h}, {rate}) follows each capability.
void tst_device::pictureSizedByTheCapability()
{
    // The source picture is 64x48 at 5 frames per second and is scaled by the placeholders. If
    // they were filled from one fixed capability, one of the two passes below would get the wrong
    // size.
    WriteCameras(R"({"cameras": [{"name": "Sized", "picture": "color=c=0x4080C0:s=64x48:r=5,scale={w}:{h},fps={rate}",
        "capabilities": [{"format": "YUY2", "width": 320, "height": 240}, {"format": "YUY2", "width": 160, "height": 120}]}]})");
    // The expected YUY2 frames are 320 * 240 * 2 = 153600 bytes and 160 * 120 * 2 = 38400 bytes.
    // Each pass uses a new device and new samples, so frames of the first size cannot satisfy the
    // second check.
    for (const auto &[cx, cy] : {std::pair{320, 240}, std::pair{160, 120}}) {
        Samples samples;
        Device device;
        VideoConfig config;
        config.useDefaultConfig = false;
        config.cx = cx;
        config.cy = cy;
        config.frameInterval = 333333;
        config.internalFormat = config.format = VideoFormat::YUY2;
        QVERIFY(OpenVideo(device, config, u"Sized", samples));
        QVERIFY(device.ConnectFilters());
        QCOMPARE(device.Start(), Result::Success);
        QVERIFY(samples.WaitFor(
            [cx = cx, cy = cy](const Sample &s) { return s.bytes.size() == size_t(cx * cy * 2) && s.cx == cx; }));
        device.Stop();
    }
}

void tst_device::formatChangeMidStream()
{
    WriteCameras(R"({"cameras": [{"name": "Switch", "capabilities": [
        {"format": "YUY2", "width": 640, "height": 480}, {"format": "YUY2", "width": 1280, "height": 720}],
        "faults": {"formatChange": {"afterFrames": 5, "width": 1280, "height": 720}}}]})");
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Switch", samples));
    // The stream starts with the first capability, so the 1280 awaited below can only come from
    // the change after five frames.
    QCOMPARE(config.cx, 640);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    QVERIFY(samples.WaitFor([](const Sample &s) { return s.cx == 1280; }));
    // Stopping before the samples are taken ends delivery, so the list checked below is complete.
    device.Stop();
    // Each sample must carry a size that fits its own data: 1,843,200 bytes for 1280x720 or
    // 614,400 for 640x480. A frame announced with the new size but still holding the old amount of
    // data would fail here.
    for (const Sample &sample : samples.Take()) {
        const bool large = sample.cx == 1280 && sample.cy == 720 && sample.bytes.size() == 1280 * 720 * 2;
        const bool small = sample.cx == 640 && sample.cy == 480 && sample.bytes.size() == 640 * 480 * 2;
        QVERIFY(large || small);
    }
    VideoConfig active;
    QVERIFY(device.GetVideoConfig(active));
    // The active configuration follows the change in the stream, although the device was
    // configured with a width of 640.
    QCOMPARE(active.cx, 1280);
}

void tst_device::encodedPiecesRegroupedOneFrameLate()
{
    // Each H.264 frame comes in three pieces, only the first with times; the camera stops after six.
    WriteCameras(R"({"cameras": [{"name": "Encoder", "pieces": 3,
        "capabilities": [{"format": "H264", "width": 320, "height": 240, "fps": 30}],
        "faults": {"stall": {"afterFrames": 6}}}]})");
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Encoder", samples));
    QCOMPARE(config.format, VideoFormat::H264);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // A piece with times opens a new frame and thereby releases the one collected before it. Six
    // frames therefore let five out.
    QVERIFY(tvc::test::waitFor([&] { return samples.Count() >= 5; }));
    // The sixth frame stays collected until a seventh begins, which never comes.
    tvc::test::spin(600);
    device.Stop();
    const std::vector<Sample> frames = samples.Take();
    // Eighteen pieces went in and five whole frames come out. The exact count also shows that Stop
    // does not deliver the frame still being collected.
    QCOMPARE(frames.size(), size_t(5));
    for (size_t i = 0; i < frames.size(); ++i) {
        // The times come from each frame's first piece: frame 4 starts at 4 * 333333 = 1333332 and
        // lasts one interval.
        QCOMPARE(frames[i].start, (long long)(i) * 333333);
        QCOMPARE(frames[i].stop, frames[i].start + 333333);
        const std::vector<int> types = NalTypes(frames[i].bytes);
        // Types 1 and 5 are the picture slices; parameter sets and other units are not counted. A
        // lost slice would give 0 and two frames run together would give 2. The 1L matches the
        // type count_if returns, as QCOMPARE wants equal types.
        QCOMPARE(std::count_if(types.begin(), types.end(), [](int t) { return t == 1 || t == 5; }), 1L);
    }
}

void tst_device::streamWithoutTimesStaysBounded()
{
    // Without times no sample ever opens a new frame, so the data only piles up. Large pictures at
    // a high rate reach the limit quickly, and the still picture does not have to be drawn anew
    // each time.
    WriteCameras(R"({"cameras": [{"name": "Timeless", "still": true,
        "capabilities": [{"format": "MJPEG", "width": 1920, "height": 1080, "fps": 500}],
        "faults": {"noTimes": true}}]})");
    Log log;
    Samples samples;
    Device device;
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Timeless", samples));
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // Reaching 32 MB depends on the speed of the machine, hence the long limit of 60000 ms.
    QVERIFY(tvc::test::waitFor(
        [&] { return log.Count("Encoded video samples without times passed 32 MB: collected data dropped") == 1; },
        60000));
    device.Stop();
    // The collected data is dropped at the limit and not passed on as one oversized frame, so the
    // callback has seen nothing.
    QCOMPARE(samples.Count(), size_t(0));
}

void tst_device::transportStreamOfAnHdPvr()
{
    WriteCameras(R"({"cameras": [{"name": "Hauppauge HD PVR Capture",
        "capabilities": [{"format": "MPEG-TS", "width": 720, "height": 480, "fps": 59.94,
                          "videoPid": 4113, "audioPid": 4352}],
        "audio": {"format": "AC3"}}]})");
    std::vector<VideoDevice> devices;
    QVERIFY(Device::EnumVideoDevices(devices));
    const VideoDevice *pvr = FindVideo(devices, u"Hauppauge HD PVR Capture");
    QVERIFY(pvr);
    QCOMPARE(pvr->caps.size(), size_t(1));

    Log log;
    // Two separate collectors, so that video and audio of the same stream cannot satisfy each
    // other's checks.
    Samples video, audio;
    Device device;
    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Hauppauge HD PVR Capture", video));
    QCOMPARE(config.cx, 720);
    QCOMPARE(config.cy, 480);
    // The file's 59.94 frames per second become 10,000,000 / 59.94, about 166833 units of 100 ns.
    QCOMPARE(config.frameInterval, int64_t(166833));
    QCOMPARE(config.format, VideoFormat::H264);
    AudioConfig audioConfig;
    // The audio comes from the capture device's own stream; no second device is named.
    audioConfig.useBuiltInAudio = true;
    audioConfig.callback = audio.Audio();
    QVERIFY(device.SetAudioConfig(&audioConfig));
    QCOMPARE(audioConfig.format, AudioFormat::AC3);
    QCOMPARE(audioConfig.sampleRate, 48000);
    QVERIFY(device.ConnectFilters());
    QCOMPARE(device.Start(), Result::Success);
    // Waiting for an IDR slice (type 5) proves that video is delivered as H.264 with start codes
    // and not as transport stream packets.
    QVERIFY(video.WaitFor([](const Sample &s) {
        const std::vector<int> types = NalTypes(s.bytes);
        return s.format == int(VideoFormat::H264) && std::find(types.begin(), types.end(), 5) != types.end();
    }));
    // An AC-3 frame begins with the sync word 0x0B77, so the audio must start exactly at a frame.
    QVERIFY(audio.WaitFor([](const Sample &s) {
        return s.format == int(AudioFormat::AC3) && s.bytes.size() > 2 && s.bytes[0] == 0x0B && s.bytes[1] == 0x77;
    }));
    device.Stop();
}

namespace {

// Stands in for a user at the dialog. Present copies what the dialog offers and changes one value
// while the dialog reference is valid; the test checks the copies afterwards.
class Presenter : public IDialogPresenter {
public:
    void Present(void *, DeviceDialog &dialog) override
    {
        ++shown;
        type = dialog.Type();
        title = dialog.Title();
        controls = dialog.Controls();
        inputs = dialog.Inputs();
        // The new value is read through a second Controls() call, because the copy taken above
        // still holds the old one.
        if (!controls.empty())
            changed = dialog.SetControl(controls[0].id, 10) && dialog.Controls()[0].value == 10;
        // Inputs are selected by an index from 0, so 1 is the second entry, "S-Video" in the test.
        if (inputs.size() > 1)
            changed = dialog.SelectInput(1) && dialog.CurrentInput() == 1;
    }
    int shown = 0;
    DialogType type = DialogType::ConfigAudio;
    std::u16string title;
    std::vector<DeviceControl> controls;
    std::vector<DeviceInput> inputs;
    bool changed = false;
};

} // namespace

void tst_device::dialogs()
{
    WriteCameras(R"({"cameras": [{"name": "Card", "inputs": ["Composite", "S-Video"]}, {"name": "Plain"}]})");
    Log log;
    Presenter presenter;
    SetDialogPresenter(&presenter);
    Samples samples;
    Device device;
    // Without a graph there is nothing to open. The call logs E_FAIL (0x80004005) and never
    // reaches the presenter.
    device.OpenDialog(nullptr, DialogType::ConfigCrossbar);
    QCOMPARE(log.CountStarting("Failed to find crossbar (0x80004005)"), 1);
    QCOMPARE(presenter.shown, 0);

    VideoConfig config;
    QVERIFY(OpenVideo(device, config, u"Card", samples));
    device.OpenDialog(nullptr, DialogType::ConfigVideo);
    QCOMPARE(presenter.shown, 1);
    QCOMPARE(presenter.title, std::u16string(u"Card"));
    QCOMPARE(presenter.controls.size(), size_t(2));
    QCOMPARE(presenter.controls[0].name, std::string("Brightness"));
    QCOMPARE(presenter.controls[1].name, std::string("Contrast"));
    QVERIFY(presenter.changed);
    device.OpenDialog(nullptr, DialogType::ConfigCrossbar);
    QCOMPARE(presenter.shown, 2);
    QCOMPARE(presenter.inputs.size(), size_t(2));
    QCOMPARE(presenter.inputs[1].name, std::string("S-Video"));
    QVERIFY(presenter.changed);
    // 7 is passed as a value no dialog answers to. The type appears in the log as a number, and
    // the presenter is not called.
    device.OpenDialog(nullptr, DialogType(7));
    QCOMPARE(log.Count("Could not find filter to open dialog type: 7 with"), 1);
    // No audio was configured on this device, so the audio dialog (type 1) has no filter to show.
    device.OpenDialog(nullptr, DialogType::ConfigAudio);
    QCOMPARE(log.Count("Could not find filter to open dialog type: 1 with"), 1);
    QCOMPARE(presenter.shown, 2);

    config = VideoConfig();
    QVERIFY(OpenVideo(device, config, u"Plain", samples));
    device.OpenDialog(nullptr, DialogType::ConfigCrossbar);
    // The log counts over the whole test: one line from the call without a graph and one from
    // "Plain", which has no inputs.
    QCOMPARE(log.CountStarting("Failed to find crossbar"), 2);
    SetDialogPresenter(nullptr);
}

void tst_device::noCallbackNoMessageThread()
{
    RemoveCameras();
    Log log;
    Device device;
    QVERIFY(device.ResetGraph());
    QVERIFY(device.ResetGraph());
    // Each ResetGraph of a device without a callback logs the line once, so two calls give two
    // lines.
    QCOMPARE(log.Count("Won't create message thread because no callback."), 2);
    Notices notices;
    // This constructor builds the graph itself, so the device is valid at once. With a callback
    // given, the count stays at 2.
    Device watched(InitGraph::True, &notices);
    QVERIFY(watched.Valid());
    QCOMPARE(log.Count("Won't create message thread because no callback."), 2);
}

void tst_device::libraryIsNeverUnloaded()
{
    // The watch thread runs library code for the process's life: a plug-in unloading its link to
    // the library must not unmap it.
    Dl_info info{};
    // dladdr finds the loaded object that contains this function; dli_fbase is the address where
    // that object begins in memory.
    QVERIFY(dladdr(reinterpret_cast<void *>(&DeviceEvents::Flush), &info) && info.dli_fbase);
    // dl_iterate_phdr takes a plain function pointer, so the lambda below cannot capture. The base
    // address goes in and both results come out through this struct.
    struct Probe {
        const void *base;
        bool found = false;
        bool nodelete = false;
    } probe{info.dli_fbase};
    dl_iterate_phdr(
        [](dl_phdr_info *object, size_t, void *data) {
            auto *probe = static_cast<Probe *>(data);
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                const ElfW(Phdr) &header = object->dlpi_phdr[i];
                // The segment with file offset 0 holds the ELF header, so its address in memory is
                // the base dladdr reported. p_vaddr is relative and needs the load address
                // dlpi_addr added.
                if (header.p_type == PT_LOAD && header.p_offset == 0 &&
                    reinterpret_cast<const void *>(object->dlpi_addr + header.p_vaddr) == probe->base)
                    probe->found = true;
            }
            // A return value of 0 goes on to the next loaded object, any other ends the walk. Only
            // the matching object gets as far as the loop below.
            if (!probe->found || probe->nodelete)
                return probe->found ? 1 : 0;
            for (int i = 0; i < object->dlpi_phnum; ++i) {
                if (object->dlpi_phdr[i].p_type != PT_DYNAMIC)
                    continue;
                // The dynamic section has no stored length here; it is read up to its DT_NULL
                // entry.
                for (auto *entry = reinterpret_cast<const ElfW(Dyn) *>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr);
                     entry->d_tag != DT_NULL; ++entry) {
                    // An object marked DF_1_NODELETE stays mapped even when dlclose drops the last
                    // reference to it.
                    if (entry->d_tag == DT_FLAGS_1 && (entry->d_un.d_val & DF_1_NODELETE))
                        probe->nodelete = true;
                }
            }
            return 1;
        },
        &probe);
    // Checked on its own, so that a lookup that missed the library is not reported as a missing
    // flag.
    QVERIFY(probe.found);
    QVERIFY(probe.nodelete);
}

TVC_TEST_MAIN_APP(QCoreApplication, tst_device)
#include "tst_device.moc"
