// The device road of the capture through its exported interface, on synthetic cameras with
// scripted faults and the test's own PulseAudio server: activation and deactivation, a camera
// that goes and comes back, one in use, one that stalls, no camera at all, custom audio, and
// cameras found by the ids the camera plug-ins store for them.

#include "CaptureRecorder.h"

#include "Device.h"
#include "DeviceEvents.h"
#include "DeviceIdCases.h"
#include "DeviceIdText.h"
#include "Text.h"
#include "PulseAudioServer.h"
#include "tracelog-testing.h"
#include "TestSkip.h"

#include <QDateTime>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace capturetest;

namespace {

std::vector<tracelog::testing::Record> Logged(const std::string &start)
{
    std::vector<tracelog::testing::Record> found;
    for (const auto &record : tracelog::testing::captured()) {
        // rfind from position 0 can match at the start alone, which makes this a prefix test. The
        // module filter keeps out lines that other parts of the process log.
        if (record.type == "log" && record.module == "module_dshow_capture" && record.message.rfind(start, 0) == 0)
            found.push_back(record);
    }
    return found;
}

int CountLogged(const std::string &start)
{
    return int(Logged(start).size());
}

// Record times are ISO text with milliseconds; as numbers, two of them can be subtracted to get
// the gap between retries.
qint64 MsOf(const tracelog::testing::Record &record)
{
    return QDateTime::fromString(QString::fromStdString(record.time), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

std::string Settings(const std::string &camera)
{
    return nlohmann::json{{"video_device_id", CameraId(camera)}}.dump();
}

// The order of the members matters: capture is built from the two above it and is destroyed before
// them. Since the test shares ownership of sink and callback, their lists can still be read after
// capture.reset().
struct Capture {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<RecordingCallback> callback = std::make_shared<RecordingCallback>();
    std::shared_ptr<TVCDShowCapture> capture = CreateDShowCapture(callback, sink);
};

} // namespace

// The tests share the camera file that initTestCase writes once, while each builds its captures
// anew. Names such as "Stall cam" select the scripted fault.
class tst_capture_device : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs this before each test function and each data row, so log counts start from zero
    // there.
    void init() { tracelog::testing::clearCaptured(); }
    void onThenOff();
    void renderOnlyChange();
    void withoutSink();
    void cameraLostAndBack();
    void cameraInUse();
    void stallReportedOnce();
    void noCameraSelected();
    void customAudioDevice();
    void realCamera();
    void camerasFoundByTheirIds_data();
    void camerasFoundByTheirIds();
};

void tst_capture_device::initTestCase()
{
    tracelog::testing::startCapture();
    // The id cases' cameras beside the others.
    QByteArray idCameras;
    // Each case brings its own leading comma because the text is put in directly behind the last
    // fixed camera, at %1. Without cases the placeholder becomes empty and the JSON stays valid.
    for (const tvc::test::DeviceIdCase &c : tvc::test::deviceIdCases())
        idCameras += ",\n" + QByteArray::fromStdString(nlohmann::json{
                                  {"name", c.name},
                                  {"path", c.path},
                                  {"capabilities", {{{"format", "YUY2"}, {"width", 160}, {"height", 120}}}}}
                                                               .dump());
    // The fault times fit the tests below. Stall cam pauses for 3200 ms, just over the three
    // seconds after which a stall is reported. Lost cam comes back after 6500 ms, which leaves
    // room for retries three seconds apart.
    WriteCameras(QByteArray(R"({"cameras": [
        {"name": "Cam", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}]},
        {"name": "Busy cam", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}],
         "faults": {"start": "inuse"}},
        {"name": "Stall cam", "capabilities": [{"format": "YUY2", "width": 320, "height": 240}],
         "faults": {"stall": {"afterFrames": 15, "forMs": 3200}}},
        {"name": "Lost cam", "capabilities": [{"format": "NV12", "width": 320, "height": 240}],
         "faults": {"loss": {"afterMs": 800, "returnAfterMs": 6500}}}%1
    ]})").replace("%1", idCameras));
}

void tst_capture_device::onThenOff()
{
    Capture c;
    c.capture->SetActive(true); // no settings yet: nothing opens
    QVERIFY(c.capture->IsActive());
    // The capture is already active, so it is the new settings that open the camera.
    c.capture->UpdateSettings(Settings("Cam"));
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 2; }));
    c.capture->SetActive(true);
    c.capture->SetActive(false);
    // An activation also sends (1, -1), so a single report would not show that the deactivation
    // ran. The wait asks for two, and the next one for an image report of kind 1 as the last.
    QVERIFY(c.callback->WaitFor(1, -1, 2));
    QVERIFY(tvc::test::waitFor([&] { return c.callback->LastImageReport() == 1; }));
    // The deactivation leaves an empty frame as the last video call. The two resets belong to the
    // activation by UpdateSettings and to the repeated SetActive(true); the call without settings
    // adds none.
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return !video.empty() && !video.back().hasFrame && s.Calls("reset").size() == 2;
    }));
    // The capture is destroyed before the lists are read, so that they are final for the checks
    // below.
    c.capture.reset();
    // The second activation's reset came before the deactivation's empty frame.
    const auto calls = c.sink->Calls();
    auto lastReset = std::find_if(calls.rbegin(), calls.rend(), [](const SinkCall &s) { return s.kind == "reset"; });
    auto lastEmpty = std::find_if(calls.rbegin(), calls.rend(),
                                  [](const SinkCall &s) { return s.kind == "video" && !s.hasFrame; });
    // These are reverse iterators, so the smaller one is the later call: for reset, video, reset,
    // empty frame, lastEmpty is rbegin() and lastReset is rbegin() + 1. The wait above has made
    // sure that both exist.
    QVERIFY(lastEmpty < lastReset);
    QCOMPARE(c.callback->LastImageReport(), 1);
    QCOMPARE(c.callback->Count(2, 0), 1); // the same valid report twice reaches the session once
    // The settings select no audio device, so its name is reported as empty text.
    QCOMPARE(c.callback->Names().back(), (std::pair<std::string, std::string>{"Cam", ""}));
    QCOMPARE(c.callback->Buffering().back(), (std::pair<bool, bool>{false, false}));
}

void tst_capture_device::renderOnlyChange()
{
    Capture c;
    nlohmann::json settings = {{"video_device_id", CameraId("Cam")}, {"color_range", "partial"}};
    c.capture->UpdateSettings(settings.dump());
    c.capture->SetActive(true);
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 1 && !s.Calls("color").empty(); }));
    // The sink gets the range as a number: "partial" arrives as 1, and "full" below as 2.
    QCOMPARE(c.sink->Calls("color").back().b, 1);
    // Taken after the first frame, so the reset of the first activation is included and a larger
    // number means another activation.
    const size_t resets = c.sink->Calls("reset").size();

    // Colour reaches the sink at once, on the calling thread, with no restart of the device.
    settings["color_range"] = "full";
    settings["video_delay"] = true;
    settings["video_delay_ms"] = 250;
    c.capture->UpdateSettings(settings.dump());
    QCOMPARE(c.sink->Calls("color").back().b, 2);
    QCOMPARE(c.sink->Calls("delay").back().a, 250);
    QCOMPARE(c.sink->Calls("delay").back().b, 1);
    QCOMPARE(CountLogged("only update render param, no need to restart device"), 1);
    // A flip needs the device again: exactly one more activation, with the flip in the sink.
    settings["flip_horizontally"] = true;
    c.capture->UpdateSettings(settings.dump());
    // The new reset can be seen before the colour call of the same activation, so the wait asks
    // for both; d is the horizontal flip.
    QVERIFY(c.sink->WaitFor([resets](const RecordingSink &s) {
        const auto color = s.Calls("color");
        return s.Calls("reset").size() > resets && !color.empty() && color.back().d == 1;
    }));
    QCOMPARE(c.sink->Calls("reset").size(), resets + 1);
}

// With a null sink the status reports have to come all the same. With a null callback as well, the
// log is the one place where the test can see that the device opened.
void tst_capture_device::withoutSink()
{
    auto callback = std::make_shared<RecordingCallback>();
    auto capture = CreateDShowCapture(callback, nullptr);
    capture->UpdateSettings(Settings("Cam"));
    capture->UpdateAudioConfig("{}");
    capture->SetActive(true);
    QVERIFY(callback->WaitFor(2, 0));
    QVERIFY(callback->WaitFor(0, -1));
    capture.reset();
    auto silent = CreateDShowCapture(nullptr, nullptr);
    silent->UpdateSettings(Settings("Cam"));
    silent->SetActive(true);
    // Nothing clears the log between the two captures, so the first one's line is still there and
    // the second line is the silent capture's.
    QVERIFY(tvc::test::waitFor([] { return CountLogged("[TRACE-DEVICE] [Cam][] DShow module is initialized.") >= 2; }));
}

void tst_capture_device::cameraLostAndBack()
{
    Capture c;
    c.capture->UpdateSettings(Settings("Lost cam"));
    c.capture->SetActive(true);
    QVERIFY(c.callback->WaitFor(0, -1));
    QVERIFY(c.callback->WaitFor(3, 2, 1, 10000));
    // Other reports, such as the image one sent with the loss, may already follow (3, 2) when this
    // size is read. The check below therefore looks at the last two places. Both exist, since (0,
    // -1) and (3, 2) have arrived by now.
    const size_t lostAt = c.callback->StatusList().size();
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return !video.empty() && !video.back().hasFrame;
    }));
    // It returns after 6.5 s; meanwhile retries run every 3 s, then one activation on return.
    QVERIFY(c.callback->WaitFor(2, 0, 2, 20000));
    // The second (0, -1) shows an image from the returned camera, where (2, 0) alone tells of the
    // activation.
    QVERIFY(c.callback->WaitFor(0, -1, 2));
    const auto statuses = c.callback->StatusList();
    QCOMPARE(c.callback->Count(3, 2), 1);
    QCOMPARE(c.callback->Count(1, -1), 2); // at the first activation and at the loss
    QVERIFY(statuses[lostAt - 1].kind == 3 || statuses[lostAt - 2].kind == 3);
    const auto retries = Logged("[TRACE-DEVICE] Get device failed (cannot find device) [Lost cam]");
    QVERIFY2(retries.size() >= 1, "no retry while the camera was gone");
    // The 100 ms below the three-second interval allow for jitter in the timer and in the logged
    // times. With a single retry there is no gap to check and the loop does not run.
    for (size_t i = 1; i < retries.size(); ++i)
        QVERIFY(MsOf(retries[i]) - MsOf(retries[i - 1]) >= 2900);
    QCOMPARE(CountLogged("[CHECK_DEIVCE]video device Lost cam:synthetic#3ALost cam inserted"), 1);
    // One line for the first opening and one for the return; the retries in between must not add
    // any.
    QCOMPARE(CountLogged("[TRACE-DEVICE] [Lost cam][] DShow module is initialized."), 2);
    // The loss left an empty frame as the last video call, so a last call with a frame means that
    // pictures flow again.
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return !video.empty() && video.back().hasFrame;
    }));
}

void tst_capture_device::cameraInUse()
{
    Capture c;
    c.capture->UpdateSettings(Settings("Busy cam"));
    c.capture->SetActive(true);
    QVERIFY(c.callback->WaitFor(3, 3));
    // The status and the log line are waited for one by one, so the test does not depend on their
    // order. When both are there, the report must still have come once and no picture at all.
    QVERIFY(tvc::test::waitFor([] { return CountLogged("[TRACE-DEVICE] [Busy cam] Device fail to start (being used)") >= 1; },
                               15000));
    QCOMPARE(c.callback->Count(3, 3), 1);
    QCOMPARE(c.sink->Frames("video"), 0);
}

void tst_capture_device::stallReportedOnce()
{
    Capture c;
    c.capture->UpdateSettings(Settings("Stall cam"));
    c.capture->SetActive(true);
    QVERIFY(c.callback->WaitFor(4, 0, 1, 20000));
    // Counted once the stall is reported; more than five further frames then show that the camera
    // went on by itself.
    const int before = c.sink->Frames("video");
    QVERIFY(c.sink->WaitFor([before](const RecordingSink &s) { return s.Frames("video") > before + 5; }));
    QCOMPARE(c.callback->Count(4, 0), 1);
    QCOMPARE(CountLogged("device [Stall cam] stop push frame for more than 3 secs"), 1);
    // One initialisation line and, below, no (3, 2) report: the stall neither reopened the device
    // nor counted as a loss.
    QCOMPARE(CountLogged("[TRACE-DEVICE] [Stall cam][] DShow module is initialized."), 1);
    QCOMPARE(c.callback->Count(3, 2), 0);
}

void tst_capture_device::noCameraSelected()
{
    Capture c;
    c.capture->UpdateSettings("{}");
    c.capture->SetActive(true);
    // Having no camera selected is reported as (2, 0) too, with (1, -1) for the missing image.
    QVERIFY(c.callback->WaitFor(2, 0));
    QVERIFY(c.callback->WaitFor(1, -1));
    QCOMPARE(c.sink->Calls("reset").size(), size_t(1));
    // Settings that are JSON but no object change nothing; an unparsable audio format neither.
    c.capture->UpdateSettings("[1]");
    c.capture->UpdateAudioConfig("{\"audio_format\":");
    c.capture->UpdateAudioConfig("{}");
    QCOMPARE(CountLogged("CheckSettings error occurred: "), 1);
    // The one format call comes from "{}" and carries format 0; the text that cannot be parsed
    // reaches the sink with no call.
    QCOMPARE(c.sink->Calls("format").size(), size_t(1));
    QCOMPARE(c.sink->Calls("format")[0].a, 0);
    // A capture without a camera does not retry (a retry shows as its trace line); another
    // capture's retries do show, so the line would be seen.
    QTest::qWait(3500);
    QCOMPARE(CountLogged("[TRACE-DEVICE] Start config dshow devices"), 0);
    QCOMPARE(c.sink->Calls("reset").size(), size_t(2)); // the second activation ran the old settings

    // Without a selected camera a device change loses nothing. Had it queued a loss, the loss
    // would run before the deactivation queued after it.
    const auto emptyFrames = [](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return std::count_if(video.begin(), video.end(), [](const SinkCall &call) { return !call.hasFrame; });
    };
    // The activations have already sent empty frames, so the check works with the difference.
    const auto before = emptyFrames(*c.sink);
    c.capture->OnDeviceChange();
    c.capture->SetActive(false);
    QVERIFY(c.sink->WaitFor([&](const RecordingSink &s) { return emptyFrames(s) > before; }));
    // A loss sends an empty frame of its own, as in cameraLostAndBack, and would make this before
    // + 2.
    QCOMPARE(emptyFrames(*c.sink), before + 1);
    QCOMPARE(c.callback->Count(3, 2), 0);
}

void tst_capture_device::customAudioDevice()
{
    tvc::test::PulseAudioServer pulse;
    QVERIFY2(pulse.start(), qPrintable(pulse.error()));
    Capture c;
    std::vector<DShow::AudioDevice> devices;
    // The server's monitor need not be listed at once, so each round signals a device change and
    // reads the list again until it is there.
    QVERIFY(tvc::test::waitFor([&] {
        c.capture->OnDeviceChange();
        c.capture->GetAudioDevices(devices);
        return std::any_of(devices.begin(), devices.end(), [&](const DShow::AudioDevice &d) {
            return QString::fromStdU16String(d.path).contains(pulse.monitorName());
        });
    }));
    // The wait ended with the monitor in devices and nothing has changed the list since, so the
    // search finds it and the iterator may be used.
    const auto monitor = std::find_if(devices.begin(), devices.end(), [&](const DShow::AudioDevice &d) {
        return QString::fromStdU16String(d.path).contains(pulse.monitorName());
    });
    const std::string audioId = DShow::EncodeDeviceId(DShow::ToUtf8(monitor->name), DShow::ToUtf8(monitor->path));
    c.capture->UpdateAudioConfig(R"({"audio_channel":2,"audio_format":1,"audio_samplerate":48000})");
    c.capture->UpdateSettings(nlohmann::json{{"video_device_id", CameraId("Cam")},
                                             {"use_custom_audio_device", true},
                                             {"audio_device_id", audioId}}
                                  .dump());
    c.capture->SetActive(true);
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) { return s.Frames("audio") >= 5; }));
    // push_audio on the last video frame shows that the video side knows of the custom audio
    // device.
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) {
        const auto video = s.Calls("video");
        return !video.empty() && video.back().hasFrame && video.back().pushAudio;
    }));
    c.capture.reset();
    const auto format = c.sink->Calls("format");
    QCOMPARE(format.size(), size_t(1));
    QCOMPARE(format[0].a, 1);
    QCOMPARE(format[0].b, 2);
    QCOMPARE(format[0].c, 48000);
    for (const SinkCall &call : c.sink->Calls("audio")) {
        // Calls without a frame carry no format, samples or time to check.
        if (call.hasFrame) {
            QVERIFY(call.format == AV_SAMPLE_FMT_S16 || call.format == AV_SAMPLE_FMT_FLT);
            QVERIFY(call.samples > 0);
            // Device times count units of 100 ns and reach the sink multiplied by 100, so a time
            // in nanoseconds ends in two zeros.
            QCOMPARE(call.pts % 100, int64_t(0));
        }
    }
    QCOMPARE(QString::fromStdString(c.callback->Names().back().second), QString::fromStdU16String(monitor->name));
}

void tst_capture_device::realCamera()
{
    // QDir counts device nodes as system files and leaves them out of the list without
    // QDir::System.
    const QStringList nodes = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    if (nodes.isEmpty())
        TVC_SKIP_NEEDS_HARDWARE("a video node");
    Capture c;
    std::vector<DShow::VideoDevice> devices;
    c.capture->OnDeviceChange();
    c.capture->GetVideoDevices(devices);
    // A real camera has its node as path, which exists as a file; the path of a synthetic one,
    // "synthetic:" and a name, does not.
    const auto camera = std::find_if(devices.begin(), devices.end(), [](const DShow::VideoDevice &d) {
        return QFile::exists(QString::fromStdU16String(d.path));
    });
    if (camera == devices.end())
        TVC_SKIP_NEEDS_HARDWARE("a video node that is a camera");
    c.capture->UpdateSettings(nlohmann::json{{"video_device_id", DShow::EncodeDeviceId(DShow::ToUtf8(camera->name), DShow::ToUtf8(camera->path))}}.dump());
    c.capture->SetActive(true);
    QVERIFY(c.sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 3; }));
}

void tst_capture_device::camerasFoundByTheirIds_data()
{
    // The column holds an index and not the case itself, which would need a registered metatype.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < tvc::test::deviceIdCases().size(); ++i)
        QTest::newRow(tvc::test::deviceIdCases()[i].row) << int(i);
}

// The id the camera plug-ins offer now, and the one the camera plug-in stored before (its name
// unescaped), each in the settings text the session hands over: the capture opens that camera.
void tst_capture_device::camerasFoundByTheirIds()
{
    QFETCH(int, index);
    const tvc::test::DeviceIdCase &c = tvc::test::deviceIdCases()[size_t(index)];
    std::vector<DShow::VideoDevice> devices;
    // The path comes from the enumeration, so the ids below are built from what the device layer
    // really lists.
    DShow::Device::EnumVideoDevices(devices);
    const auto device = std::find_if(devices.begin(), devices.end(),
                                     [&](const DShow::VideoDevice &d) { return DShow::ToUtf8(d.name) == c.name; });
    QVERIFY(device != devices.end());
    const std::string path = DShow::ToUtf8(device->path);
    // Each id gets a Capture of its own that ends with the loop body, so frames from the first id
    // cannot satisfy the wait for the second.
    for (const std::string &id : {DShow::EncodeDeviceId(c.name, path), tvc::test::cameraPluginId(c.name, path.c_str())}) {
        Capture capture;
        // Activated without settings first, so the camera is opened by UpdateSettings, through the
        // id alone.
        capture.capture->SetActive(true);
        capture.capture->UpdateSettings(nlohmann::json{{"video_device_id", id}}.dump());
        QVERIFY2(capture.sink->WaitFor([](const RecordingSink &s) { return s.Frames("video") >= 1; }), id.c_str());
        // The name reported is the camera's plain one, whichever form of the id was given.
        QCOMPARE(QString::fromStdString(capture.callback->Names().back().first), QString::fromUtf8(c.name));
    }
}

TVC_TEST_GUILESS_MAIN(tst_capture_device)
#include "tst_capture_device.moc"
