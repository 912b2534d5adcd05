// dshow_input_obs loaded as a module from the program's plug-in folder into real libobs, over the
// synthetic cameras: frames and audio reach libobs, the capture state follows scripted starts,
// losses and returns, a failed start is retried quietly every 3 s, a stall notifies once, and the
// commands and the settings summary answer.
#include "DeviceEvents.h"
#include "DShowInput.h"
// Before the X11 headers that the test support pulls in.
#include "TVCDialogView.h"

#include "obs-ext.h"
#include "obs-test-ext.h"

#include "MediaProbe.h"
#include "ObsPluginModule.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "PulseAudioServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>
#include <util/platform.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdarg>
#include <vector>

namespace {

// Guards g_log. libobs calls the log handler on whichever thread logs, so device and video threads
// append while the tests read on the main thread.
QMutex g_logLock;
// Grows over the whole run, across tests. A test that needs an exact count either clears it first
// or takes a count beforehand and compares with that; others rely on a device or source name that
// no other test logs.
QStringList g_log;

// Drops the level and keeps the text, so the tests match on wording alone. The line is formatted
// before the lock is taken, which keeps the time other logging threads wait short.
void collectLog(int, const char *format, va_list args, void *)
{
    // A buffer on the stack gives concurrent callers one each. vsnprintf cuts a longer line at
    // 8191 bytes and still terminates it, so text beyond that point cannot be matched by a test.
    char text[8192];
    vsnprintf(text, sizeof text, format, args);
    QMutexLocker lock(&g_logLock);
    g_log << QString::fromUtf8(text);
}

// The lines that hold part, for failure messages.
QByteArray logLines(const QString &part)
{
    QMutexLocker lock(&g_logLock);
    return g_log.filter(part).join(QLatin1Char('\n')).toUtf8();
}

// Counts lines, not occurrences: a line that holds part twice adds one. The match is
// case-sensitive and covers everything logged since the run began or since a test last cleared
// g_log.
int logCount(const QString &part)
{
    QMutexLocker lock(&g_logLock);
    int n = 0;
    for (const QString &line : g_log)
        n += line.contains(part) ? 1 : 0;
    return n;
}

// Replaces the whole set of synthetic cameras, so a camera left out of json is gone for the
// program. A failing QVERIFY here returns from this helper alone; the calling test is marked
// failed but runs on.
void writeCameras(const QByteArray &json)
{
    QDir().mkpath(tvc::test::TestEnvironment::userFolder());
    QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    // Closed before the flush below, so that the whole JSON is in the file when the device events
    // are worked through. With the bytes still buffered, the devices could read an empty or
    // partial file.
    file.close();
    // Running devices see the file's changes before what the test does next.
    DShow::DeviceEvents::Flush();
}

// Builds the id that the "video_device_id" setting holds: "Pattern" gives
// "Pattern:synthetic#3APattern". The part before the colon is what the properties list shows for a
// device that is absent, as propertiesMissingDevice checks.
QByteArray cameraId(const char *name)
{
    return QByteArray(name) + ":synthetic#3A" + name;
}

// Filled by onCaptureState on the signalling thread. The counter is atomic so that a test can read
// it without the lock; timesMs may be touched only while lock is held.
struct CaptureState {
    std::atomic<int> changes{0};
    QMutex lock;
    std::vector<uint64_t> timesMs;
};

// param must outlive the connection, which is why Camera::release disconnects before the state
// goes away. The time is stored before the counter goes up, so a reader that sees n changes finds
// at least n times in timesMs.
void onCaptureState(void *param, calldata_t *)
{
    auto *state = static_cast<CaptureState *>(param);
    QMutexLocker lock(&state->lock);
    state->timesMs.push_back(os_gettime_ns() / 1000000);
    ++state->changes;
}

// The stop signal may arrive on a thread of the output, so the flag is atomic and the test polls
// it rather than being called back.
void onStop(void *param, calldata_t *)
{
    static_cast<std::atomic<bool> *>(param)->store(true);
}

std::atomic<int> g_stalls{0};
// Milliseconds on the os_gettime_ns clock, with 0 meaning that no stall has been seen since the
// last reset. holdStallsThenResumes sets it back to 0 before it provokes a stall.
std::atomic<uint64_t> g_stalledAtMs{0};
// Lets through message 3, the stall notification, and ignores other source notifications, so that
// those cannot raise the count.
void onNotify(void *, calldata_t *cd)
{
    if (calldata_int(cd, "message") != 3)
        return;
    uint64_t none = 0;
    // Swaps the time in only while the stored value is still 0, so the first stall's time survives
    // later ones. It is written before g_stalls goes up: a test that has seen g_stalls reach 1
    // reads a valid time.
    g_stalledAtMs.compare_exchange_strong(none, os_gettime_ns() / 1000000);
    ++g_stalls;
}

// A camera source with its state signal connected from before its first activation.
struct Camera {
    OBSSourceAutoRelease source;
    CaptureState state;

    // With sync set, the activation is over when obs_source_create returns and stateIs can be
    // asked at once; without it the caller has to wait. The signal is connected after creation, so
    // state.changes counts what is signalled from then on.
    void create(const QByteArray &id, const char *name = "Camera", bool sync = false)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", id.constData());
        obs_data_set_bool(settings, "synchronous_activate", sync);
        source = obs_source_create("dshow_input_obs", name, settings, nullptr);
        QVERIFY(source);
        signal_handler_connect(obs_source_get_signal_handler(source), "capture_state", onCaptureState, &state);
    }
    // Members are destroyed in reverse order, so state would go before source and a late signal
    // would write into a dead object. Releasing in the destructor body disconnects while both
    // still exist. A second release after an explicit one finds source null and does nothing.
    ~Camera() { release(); }
    // Drops the source, which destroys it.
    void release()
    {
        if (source)
            signal_handler_disconnect(obs_source_get_signal_handler(source), "capture_state", onCaptureState,
                                      &state);
        source = nullptr;
    }
    // Both parts have to match. The code starts at -1, a value no test expects, so a query that
    // leaves it unwritten cannot pass. The tests expect 0 with a valid capture, 1 for a failed
    // start, 2 for a missing device, 3 for one in use and 4 for a lost one.
    bool stateIs(bool valid, int code) const
    {
        int c = -1;
        const bool v = obs_source_get_capture_valid(source, &c);
        return v == valid && c == code;
    }
};

// Device enumerations the source's capture-watch record counted.
uint32_t enumerations(obs_source_t *source)
{
    // The cast holds for sources of type "dshow_input_obs" only, whose instance data is a
    // DShowInput. Without an instance or a record the function gives 0, so a wait for a higher
    // count simply goes on.
    auto *input = static_cast<dshowinput::DShowInput *>(obs_obj_get_data(source));
    cw_record_t record;
    return input && cw_get_record(input->Watch(), &record) ? record.enum_count : 0;
}

// Reads the names in list order and, if asked, appends the disabled flags in the same order, so
// index i of both describes one row. disabled is appended to, not cleared: pass an empty list.
QStringList listItems(obs_property_t *list, QList<bool> *disabled = nullptr)
{
    QStringList items;
    for (size_t i = 0; i < obs_property_list_item_count(list); ++i) {
        items << QString::fromUtf8(obs_property_list_item_name(list, i));
        if (disabled)
            *disabled << obs_property_list_item_disabled(list, i);
    }
    return items;
}

// A camera source that is not started, with settings for its properties view.
OBSSourceAutoRelease idleCamera(const QByteArray &id, const std::function<void(obs_data_t *)> &fill = {})
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "video_device_id", id.constData());
    // Keeps the device closed, so the properties are built from the settings and the list of
    // cameras alone. fill runs after this line and can therefore override any value set here.
    obs_data_set_bool(settings, "active", false);
    if (fill)
        fill(settings);
    return obs_source_create("dshow_input_obs", "Properties", settings, nullptr);
}

} // namespace

// The slots run in the order they are declared and share one libobs, one log and one cameras file.
// Each test therefore writes its own cameras before it creates a source, and a test that reads
// absolute log counts depends on what ran earlier.
class tst_camera_source : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        // Installed before libobs starts, so that the lines of the startup and of the module
        // loading are collected as well.
        base_set_log_handler(collectLog, nullptr);
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(640, 480), OBS_VIDEO_SUCCESS);
        obs_audio_info oai = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&oai));
        obs_module_t *module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "dshow-input");
        QVERIFY(module);
        QCOMPARE(QString::fromUtf8(obs_get_module_description(module)),
                 QStringLiteral("Windows DirectShow source/encoder"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("dshow_input_obs")),
                 QStringLiteral("Video Capture Device"));
        // Compared as a whole number, so a capability flag that is added or dropped fails here,
        // before a test that relies on it does.
        QCOMPARE(obs_get_source_output_flags("dshow_input_obs"), 135u);
        // These two modules supply what recordsTheScene creates by id: the AAC encoder and the
        // muxer output come from obs-ffmpeg, the H.264 encoder from obs-x264.
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
        QVERIFY(tvc::test::loadStockModule("obs-x264"));
    }

    void cleanupTestCase()
    {
        // libobs stops while the collector is still installed, so lines logged during shutdown do
        // not go to the default handler, which the next line restores.
        m_obs.stop();
        base_set_log_handler(nullptr, nullptr);
    }

    // A YUY2 camera's frames reach libobs with its size and format, its thread names itself,
    // and the state is capturing.
    void framesReachLibobs()
    {
        writeCameras(R"({"cameras": [{"name": "Pattern", "capabilities": [
            {"format": "YUY2", "width": 640, "height": 480, "fps": 30}], "audio": {"frequency": 440}}]})");
        Camera cam;
        cam.create(cameraId("Pattern"), "Pattern", true);
        // The synchronous activation returned after the start.
        QVERIFY(cam.stateIs(true, 0));
        QVERIFY(tvc::test::waitFor([&] { return obs_source_get_image_status(cam.source); }, 20000));
        obs_source_frame *frame = nullptr;
        // obs_source_get_frame hands out a reference that has to be given back with
        // obs_source_release_frame. The poll ends on the first frame that is not null, so exactly
        // one is held and released below.
        QVERIFY(tvc::test::waitFor([&] { return (frame = obs_source_get_frame(cam.source)) != nullptr; }, 20000));
        QCOMPARE(frame->width, 640u);
        QCOMPARE(frame->height, 480u);
        QCOMPARE(frame->format, VIDEO_FORMAT_YUY2);
        obs_source_release_frame(cam.source, frame);
        QVERIFY(logCount(QStringLiteral("Thread is started. [DShowThread : 479]")) >= 1);
        // Audio has its own path and may arrive after the first picture, so it is waited for
        // separately. The channel count in the text makes a mono stream fail.
        QVERIFY(tvc::test::waitFor([] { return logCount(QStringLiteral("first audio received. channels: 2")) >= 1; },
                                   20000));
    }

    // The camera with its tone in a scene, 3 s recorded through the stock outputs.
    void recordsTheScene()
    {
        writeCameras(R"({"cameras": [{"name": "Pattern", "capabilities": [
            {"format": "YUY2", "width": 640, "height": 480, "fps": 30}], "audio": {"frequency": 440}}]})");
        Camera cam;
        cam.create(cameraId("Pattern"), "Recorded", true);
        OBSSceneAutoRelease scene = obs_scene_create("Scene");
        obs_scene_add(scene, cam.source);
        // Channel 0 puts the scene on the main output, which is what the encoders below record; a
        // scene on no channel would leave the picture black and the sound silent.
        obs_set_output_source(0, obs_scene_get_source(scene));
        // Declared after the scene and the camera, so it runs before either is released, also when
        // a check returns early. The channel and the scene item hold references of their own that
        // would otherwise keep the camera alive into the next test.
        auto clear = qScopeGuard([&] {
            obs_set_output_source(0, nullptr);
            tvc::test::emptyTestScene(scene);
        });

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("camera.mp4"));
        OBSEncoderAutoRelease video = obs_video_encoder_create("obs_x264", "h264", nullptr, nullptr);
        OBSEncoderAutoRelease audio = obs_audio_encoder_create("ffmpeg_aac", "aac", nullptr, 0, nullptr);
        QVERIFY(video && audio);
        // The encoders take their size, rate and sample format from the video and audio they are
        // bound to here, so this has to come before the output starts.
        obs_encoder_set_video(video, obs_get_video());
        obs_encoder_set_audio(audio, obs_get_audio());
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "path", path.toUtf8().constData());
        OBSOutputAutoRelease output = obs_output_create("ffmpeg_muxer", "record", settings, nullptr);
        QVERIFY(output);
        obs_output_set_video_encoder(output, video);
        obs_output_set_audio_encoder(output, audio, 0);
        std::atomic<bool> stopped{false};
        signal_handler_connect(obs_output_get_signal_handler(output), "stop", onStop, &stopped);
        QElapsedTimer ran;
        // Started before the output, so the measured time includes the encoders' start-up and is
        // an upper bound for what the file can hold.
        ran.start();
        QVERIFY2(obs_output_start(output), obs_output_get_last_error(output));
        // 90 frames for the intended 3 s means 30 a second. The long timeout is for slow machines;
        // it does not lengthen the recording on a fast one.
        QTRY_VERIFY_WITH_TIMEOUT(obs_output_get_total_frames(output) >= 90, 60000);
        obs_output_stop(output);
        // A loaded machine sees the 90th frame late: the file holds up to the stop.
        const double ranSeconds = ran.elapsed() / 1000.0;
        // obs_output_stop merely asks for the stop. The signal and the inactive state together
        // show that the muxer is done; probing the file sooner could meet an unfinished MP4.
        QTRY_VERIFY_WITH_TIMEOUT(stopped && !obs_output_active(output), 60000);
        signal_handler_disconnect(obs_output_get_signal_handler(output), "stop", onStop, &stopped);

        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(path), 640, 480, &why), qPrintable(why));
        const double seconds = tvc::test::probeDuration(path);
        // The lower bound gives 0.1 s, or three frames, of slack on the 3 s. The upper one follows
        // the clock: if 3.4 s passed up to the stop, a file of 2.9 s to just under 3.9 s is
        // accepted.
        QVERIFY2(seconds >= 2.9 && seconds < ranSeconds + 0.5,
                 qPrintable(QStringLiteral("%1 s of %2 s").arg(seconds).arg(ranSeconds)));
    }

    // MJPEG and H.264 cameras decode; a switch from one to the other reopens the decoder.
    void decodesEncodedCameras()
    {
        writeCameras(R"({"cameras": [{"name": "Encoded", "capabilities": [
            {"format": "MJPEG", "width": 320, "height": 240, "fps": 30},
            {"format": "H264", "width": 320, "height": 240, "fps": 30}]}]})");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", cameraId("Encoded").constData());
        // With res_type 1 the test picks the size itself through "resolution". Both capabilities
        // have that size, so "video_format" decides between them: 400 picks MJPEG here, 401 picks
        // H264 further down.
        obs_data_set_int(settings, "res_type", 1);
        obs_data_set_string(settings, "resolution", "320x240");
        obs_data_set_int(settings, "video_format", 400);
        obs_data_set_bool(settings, "synchronous_activate", true);
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", "Encoded", settings, nullptr);
        QVERIFY(source);
        video_format lastFormat = VIDEO_FORMAT_NONE;
        // Waits for a decoded 320x240 frame newer than after and returns its timestamp, or 0 on
        // timeout. Passing the stamp of the last MJPEG frame keeps a leftover picture from
        // counting as proof that H264 decodes. lastFormat remembers what came last, for the
        // failure message.
        const auto decodedFrom = [&](uint64_t after) {
            uint64_t stamp = 0;
            lastFormat = VIDEO_FORMAT_NONE;
            bool ok = tvc::test::waitFor(
                [&] {
                    obs_source_frame *frame = obs_source_get_frame(source);
                    if (!frame)
                        return false;
                    // I420 and I422 are what the test accepts as decoder output. Everything needed
                    // is read from the frame before the release below, after which it must not be
                    // touched.
                    const bool fresh = frame->timestamp > after && frame->width == 320 && frame->height == 240 &&
                                       (frame->format == VIDEO_FORMAT_I420 || frame->format == VIDEO_FORMAT_I422);
                    lastFormat = frame->format;
                    stamp = frame->timestamp;
                    obs_source_release_frame(source, frame);
                    return fresh;
                },
                20000);
            return ok ? stamp : 0;
        };
        const uint64_t mjpeg = decodedFrom(0);
        QVERIFY2(mjpeg, QByteArray::number(int(lastFormat)).constData());
        // Counts over the whole log so far, so an error logged by an earlier test would fail here
        // too.
        QCOMPARE(logCount(QStringLiteral("Error decoding video")), 0);

        obs_data_set_int(settings, "video_format", 401);
        obs_data_set_bool(settings, "synchronous_activate", true);
        obs_source_update(source, settings); // deferred to the video thread
        // The update returns before the switch has happened. Waiting for both H264 lines first
        // makes sure that the frame looked for afterwards is asked for once the new format has
        // been opened.
        QVERIFY(tvc::test::waitFor([] { return logCount(QStringLiteral("format: H264")) >= 1; }, 20000));
        QVERIFY(tvc::test::waitFor([] { return logCount(QStringLiteral("320x240 H264")) >= 1; }, 20000));
        QVERIFY(decodedFrom(mjpeg));
        QCOMPARE(logCount(QStringLiteral("Could not initialize video decoder")), 0);
    }

    // The two ranges meet at 640x480, which is the smallest size of one and the largest of the
    // other. The list has to show it once, with the sizes from largest to smallest: 1920x1080,
    // 640x480, 320x240.
    void propertiesResolutions()
    {
        writeCameras(R"({"cameras": [{"name": "Ranges", "capabilities": [
            {"format": "YUY2", "minWidth": 640, "minHeight": 480, "maxWidth": 1920, "maxHeight": 1080, "fps": 30},
            {"format": "YUY2", "minWidth": 320, "minHeight": 240, "maxWidth": 640, "maxHeight": 480, "fps": 30}]}]})");
        OBSSourceAutoRelease source = idleCamera(cameraId("Ranges"), [](obs_data_t *s) { obs_data_set_int(s, "res_type", 1); });
        obs_properties_t *props = obs_source_properties(source);
        // Destroys the view also when a comparison below returns early from the test.
        auto done = qScopeGuard([&] { obs_properties_destroy(props); });
        QCOMPARE(listItems(obs_properties_get(props, "resolution")),
                 QStringList({"1920x1080", "640x480", "320x240"}));
        // No PulseAudio server in the test: no audio rows.
        QVERIFY(!obs_properties_get(props, "use_custom_audio_device"));
        QVERIFY(!obs_properties_get(props, "audio_device_id"));
        // The choice of how audio is output does not depend on a list of audio devices, so this
        // row stays while the two above are absent.
        QVERIFY(obs_properties_get(props, "audio_output_mode"));
    }

    // A stored device that is not plugged in stays in the list, disabled and after the real ones,
    // so the user's choice is not lost. Once the camera is back, a rebuilt view of the same source
    // shows it enabled and without a second row for the stored id.
    void propertiesMissingDevice()
    {
        writeCameras(R"({"cameras": [{"name": "Other"}]})");
        OBSSourceAutoRelease source = idleCamera(cameraId("Unplugged"));
        {
            obs_properties_t *props = obs_source_properties(source);
            QList<bool> disabled;
            const QStringList items = listItems(obs_properties_get(props, "video_device_id"), &disabled);
            // The names and flags have been copied by now, so the view can go before the
            // comparisons, which may leave the test early.
            obs_properties_destroy(props);
            QCOMPARE(items, QStringList({"Other", "Unplugged"}));
            QCOMPARE(disabled, QList<bool>({false, true}));
        }
        writeCameras(R"({"cameras": [{"name": "Other"}, {"name": "Unplugged"}]})");
        obs_properties_t *props = obs_source_properties(source);
        QList<bool> disabled;
        const QStringList items = listItems(obs_properties_get(props, "video_device_id"), &disabled);
        obs_properties_destroy(props);
        QCOMPARE(items, QStringList({"Other", "Unplugged"}));
        QCOMPARE(disabled, QList<bool>({false, false}));
    }

    void propertiesRatesAndFormats()
    {
        writeCameras(R"({"cameras": [{"name": "Thirty", "capabilities": [
            {"format": "YUY2", "width": 640, "height": 480, "fps": 30},
            {"format": "MJPEG", "width": 1280, "height": 720, "fps": 30}]}]})");
        OBSSourceAutoRelease source = idleCamera(cameraId("Thirty"), [](obs_data_t *s) {
            obs_data_set_int(s, "res_type", 1);
            obs_data_set_string(s, "resolution", "640x480");
            obs_data_set_string(s, "last_video_device_id", cameraId("Thirty").constData());
            // Intervals are in units of 100 ns: 10000000 / 500000 is 20 frames a second, which
            // this camera does not offer, as both its capabilities run at 30.
            obs_data_set_int(s, "frame_interval", 500000);
        });
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        obs_properties_t *props = obs_source_properties(source);
        // The stored rate has to stay as the user set it. The nearest usable one goes into the
        // separate autoselect value: 333333, which is 10000000 / 30 rounded down.
        QCOMPARE(obs_data_get_int(settings, "frame_interval"), 500000);
        QVERIFY(obs_data_has_autoselect_value(settings, "frame_interval"));
        QCOMPARE(obs_data_get_autoselect_int(settings, "frame_interval"), 333333);
        obs_properties_destroy(props);

        // A size only MJPEG has: Any and MJPEG enabled, the stored YUY2 disabled.
        obs_data_set_string(settings, "resolution", "1280x720");
        // 301 is the stored YUY2 choice, which the camera has at 640x480 but not at the 1280x720
        // set above. It must stay in the list so that the view can show it, but disabled.
        obs_data_set_int(settings, "video_format", 301);
        // -1 is the rate that follows OBS, as the summary in commandsAndSummary shows. It replaces
        // the unsupported 20 frames a second from the first half of the test.
        obs_data_set_int(settings, "frame_interval", -1);
        props = obs_source_properties(source);
        QList<bool> disabled;
        const QStringList formats = listItems(obs_properties_get(props, "video_format"), &disabled);
        obs_properties_destroy(props);
        QCOMPARE(formats, QStringList({"Any", "YUY2", "MJPEG"}));
        QCOMPARE(disabled, QList<bool>({false, true, false}));
    }

    // The click has to change the text of the button in the view that is already open: the same
    // property object is read before and after, with no rebuild between. It also has to store
    // "active" as false, so that the choice is kept with the source.
    void activateRelabels()
    {
        writeCameras(R"({"cameras": [{"name": "Pattern"}]})");
        Camera cam;
        cam.create(cameraId("Pattern"), "Button", true);
        obs_properties_t *props = obs_source_properties(cam.source);
        auto done = qScopeGuard([&] { obs_properties_destroy(props); });
        obs_property_t *group = obs_properties_get(props, "button group");
        QVERIFY(group);
        QCOMPARE(QByteArray(obs_property_button_group_item_text(group, 0)), QByteArray("Deactivate"));
        QVERIFY(obs_property_button_group_clicked_by_name(group, cam.source, "activate"));
        QCOMPARE(QByteArray(obs_property_button_group_item_text(group, 0)), QByteArray("Activate"));
        OBSDataAutoRelease settings = obs_source_get_settings(cam.source);
        QVERIFY(!obs_data_get_bool(settings, "active"));
        // The button callback's result tells libobs whether the view needs a refresh. Activation
        // changes a label and returns true; opening the dialog changes nothing in the view and
        // returns false.
        QVERIFY(!obs_property_button_group_clicked_by_name(group, cam.source, "video_config"));
    }

    // The video dialog opens on the main thread while the device thread waits; destroying the
    // source closes it and ends.
    void destroyWithDialogOpen()
    {
        writeCameras(R"({"cameras": [{"name": "Pattern"}]})");
        Camera cam;
        cam.create(cameraId("Pattern"), "Dialog", true);
        QVERIFY(cam.stateIs(true, 0));
        obs_properties_t *props = obs_source_properties(cam.source);
        obs_property_t *group = obs_properties_get(props, "button group");
        // The click returns at once and the dialog appears later on this same main thread, so it
        // cannot be up yet here. The wait for openDialog below is what gives it the chance to
        // open.
        QVERIFY(!obs_property_button_group_clicked_by_name(group, cam.source, "video_config"));
        obs_properties_destroy(props);
        const auto openDialog = [] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog *>(widget) && widget->isVisible())
                    return true;
            return false;
        };
        QVERIFY(tvc::test::waitFor(openDialog, 20000));
        QVERIFY(logCount(QStringLiteral("[UI STEP] Open ConfigVideo window")) >= 1);
        // Taken before the release, so that the check further down needs a new line and is not
        // satisfied by one from earlier.
        const int closing = logCount(QStringLiteral("config dialog is showing, try to close it."));
        cam.release(); // libobs destroys it on its destruction task
        // Other sources log the same text when they are destroyed, so the quoted source name is
        // looked for among those lines. It shows that this source got through its destruction and
        // did not hang on the device thread waiting for the dialog.
        QVERIFY(tvc::test::waitFor(
            [] { return logLines(QStringLiteral("DShowInput destroy called")).contains("'Dialog' "); }, 20000));
        QVERIFY(logCount(QStringLiteral("config dialog is showing, try to close it.")) > closing);
        QVERIFY(logCount(QStringLiteral("[UI STEP] Close ConfigVideo window")) >= 1);
        QVERIFY(tvc::test::waitFor([&] { return !openDialog(); }, 20000));
    }

    // The video dialog is the studio's frameless dialog in the theme's look, titled by the device
    // and centred over the window that asked; its Close button lets the device thread go on.
    void videoDialogInTheStudiosLook()
    {
        writeCameras(R"({"cameras": [{"name": "Styled"}]})");
        Camera cam;
        cam.create(cameraId("Styled"), "Styled", true);
        QVERIFY(cam.stateIs(true, 0));
        QWidget owner;
        owner.setGeometry(200, 150, 800, 600);
        owner.show();
        QVERIFY(tvc::test::waitForWindowExposed(&owner));
        // The dialog is expected over the window that asked for it, so the owner has to be shown,
        // exposed and active before the button is clicked.
        QApplication::setActiveWindow(&owner);
        // destroyWithDialogOpen logs the same line, so the closing further down is recognised by
        // the count going above this one.
        const int closed = logCount(QStringLiteral("[UI STEP] Close ConfigVideo window"));
        obs_properties_t *props = obs_source_properties(cam.source);
        QVERIFY(!obs_property_button_group_clicked_by_name(obs_properties_get(props, "button group"), cam.source,
                                                           "video_config"));
        obs_properties_destroy(props);
        // Becomes null when the dialog object is deleted. The last check of the test uses that to
        // tell a deleted dialog from one that is merely hidden.
        QPointer<TVCDialogView> dialog;
        QVERIFY(tvc::test::waitFor(
            [&] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *view = qobject_cast<TVCDialogView *>(widget); view && view->isVisible())
                        dialog = view;
                return !dialog.isNull();
            },
            20000));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Styled"));
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(dialog->findChild<QSlider *>());
        // Polled, as are the sizes below, because the style and the layout may still settle after
        // the dialog first becomes visible.
        QTRY_VERIFY(dialog->styleSheet().contains(QStringLiteral("QSlider::groove")));
        QVERIFY(dialog->styleSheet().contains(QStringLiteral("TVCDialogView #titleBar")));
        // As tall as its caption and rows, whole, over the middle of the window.
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("titleLabel"));
        QVERIFY(title);
        QTRY_VERIFY(dialog->getCaptionHeight() >= 40);
        QTRY_VERIFY(title->height() >= title->sizeHint().height());
        // Rules out empty space below the rows, with 4 pixels of slack: a caption of 40 and rows
        // that need 120 allow a height of up to 164.
        QTRY_VERIFY(dialog->height() <= dialog->getCaptionHeight() + dialog->content()->layout()->minimumSize().height() + 4);
        QVERIFY(dialog->width() >= 360);
        // The distance is the sum of the horizontal and vertical offsets, so centres that differ
        // by 2 and 1 pixels pass with 3. This leaves room for rounding when a width or height is
        // odd.
        QVERIFY((dialog->geometry().center() - owner.geometry().center()).manhattanLength() < 4);
        if (qEnvironmentVariableIsSet("TVC_SCREENSHOT_DIR"))
            dialog->grab().save(QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR")).filePath("camera-video-dialog.png"));

        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        // Some platform styles put an icon on standard buttons, which would not fit the look
        // checked here.
        QVERIFY(buttons->button(QDialogButtonBox::Close)->icon().isNull());
        QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
        QVERIFY(tvc::test::waitFor(
            [&] { return logCount(QStringLiteral("[UI STEP] Close ConfigVideo window")) > closed; }, 20000));
        QTRY_VERIFY(!dialog);
    }

    // The test hold drops frames for 4 s, the stall watch fires meanwhile, 3 s after the last
    // frame the source took (on a loaded machine well before the hold), then frames flow again.
    void holdStallsThenResumes()
    {
        writeCameras(R"({"cameras": [{"name": "Held", "capabilities": [
            {"format": "YUY2", "width": 320, "height": 240, "fps": 30}]}]})");
        Camera cam;
        cam.create(cameraId("Held"), "Held", true);
        QVERIFY(tvc::test::waitFor([&] { return obs_source_get_image_status(cam.source); }, 20000));
        auto *input = static_cast<dshowinput::DShowInput *>(obs_obj_get_data(cam.source));
        QVERIFY(input);
        signal_handler_connect(obs_source_get_signal_handler(cam.source), "source_notify", onNotify, nullptr);
        auto disconnect = qScopeGuard([&] {
            signal_handler_disconnect(obs_source_get_signal_handler(cam.source), "source_notify", onNotify, nullptr);
        });
        // The watch is armed (a starved camera's earlier stall disarms it until the next frame).
        QVERIFY(tvc::test::waitFor([&] { return input->LastFrameTime() != 0; }, 20000));
        const QString stallLine = QStringLiteral("[device: Held] device [Held] stop push frame for more than 3 secs");
        // A stall before this point may already have logged the line, so the check below asks for
        // exactly one more than this count.
        const int stallLines = logCount(stallLine);
        // onNotify is connected by now and may have counted an earlier stall. Both values are
        // reset just before the hold begins, so that what is read later belongs to it.
        g_stalls = 0;
        g_stalledAtMs = 0;
        obs_source_custom_test(cam.source);
        // Held now: a frame still on its way in counts as later than this one, never earlier.
        const uint64_t lastFrameMs = input->LastFrameTime();
        QVERIFY(lastFrameMs);
        QVERIFY(tvc::test::waitFor([] { return g_stalls >= 1; }, 20000));
        // Both times are milliseconds on the same clock. With the last frame at 10000, a stall at
        // 13050 gives 3050 and passes, while one at 12900 would have come too early.
        QVERIFY2(g_stalledAtMs - lastFrameMs >= 3000,
                 qPrintable(QStringLiteral("the stall %1 ms after the last frame").arg(g_stalledAtMs - lastFrameMs)));
        QCOMPARE(logCount(stallLine), stallLines + 1);
        // After the hold the frames come back and re-arm the watch.
        obs_source_frame *before = obs_source_get_frame(cam.source);
        // There may be no frame to take at this moment. The stamp is then 0 and any later frame
        // counts as new; obs_source_release_frame accepts the null.
        const uint64_t stamp = before ? before->timestamp : 0;
        obs_source_release_frame(cam.source, before);
        QVERIFY(tvc::test::waitFor(
            [&] {
                obs_source_frame *frame = obs_source_get_frame(cam.source);
                const bool fresh = frame && frame->timestamp > stamp;
                obs_source_release_frame(cam.source, frame);
                return fresh;
            },
            20000));
    }

    // A source that only captures while shown opens its device on show.
    void opensOnShow()
    {
        writeCameras(R"({"cameras": [{"name": "Shy"}]})");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", cameraId("Shy").constData());
        obs_data_set_bool(settings, "deactivate_when_not_showing", true);
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", "Shy", settings, nullptr);
        QVERIFY(source);
        // A positive control below: the same wait succeeds once shown.
        QVERIFY(!tvc::test::waitFor([] { return logCount(QStringLiteral("[device: Shy] sucess to init")) > 0; }, 1000));
        // Raises the show count directly, without a scene or a view. It is paired with the
        // decrement at the end so that the source is not left counted as showing.
        obs_source_inc_showing(source);
        QVERIFY(tvc::test::waitFor([] { return logCount(QStringLiteral("[device: Shy] sucess to init")) > 0; }, 20000));
        obs_source_dec_showing(source);
    }

    // Switching "active" off through update runs an activation, then the deactivation clears
    // the picture.
    void activeOffThroughUpdate()
    {
        writeCameras(R"({"cameras": [{"name": "Switch"}]})");
        Camera cam;
        cam.create(cameraId("Switch"), "Switch", true);
        QVERIFY(tvc::test::waitFor([&] { return obs_source_get_image_status(cam.source); }, 20000));
        const int starts = logCount(QStringLiteral("[device: Switch] sucess to init"));
        OBSDataAutoRelease off = obs_data_create();
        // Holds just the one key. obs_source_update merges it into the existing settings, so the
        // device id and the rest stay as they were.
        obs_data_set_bool(off, "active", false);
        obs_source_update(cam.source, off);
        // Asks for exactly one more start: none would mean that the update skipped its activation,
        // two that it ran twice.
        QVERIFY(tvc::test::waitFor([&] { return logCount(QStringLiteral("[device: Switch] sucess to init")) == starts + 1; }, 20000));
        QVERIFY(tvc::test::waitFor(
            [&] {
                obs_source_frame *frame = obs_source_get_frame(cam.source);
                obs_source_release_frame(cam.source, frame);
                // The frame has already been given back, so the pointer is compared with null and
                // not followed. Null here means that the source has no picture left to hand out.
                return frame == nullptr;
            },
            20000));
        OBSDataAutoRelease settings = obs_source_get_settings(cam.source);
        QVERIFY(!obs_data_get_bool(settings, "active"));
    }

    // Raw frames carry libobs's matrix of the chosen colour space and range.
    void colourParameters()
    {
        writeCameras(R"({"cameras": [{"name": "Colour", "capabilities": [
            {"format": "YUY2", "width": 320, "height": 240, "fps": 30}]}]})");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", cameraId("Colour").constData());
        obs_data_set_string(settings, "color_space", "709");
        obs_data_set_string(settings, "color_range", "FULL");
        obs_data_set_bool(settings, "synchronous_activate", true);
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", "Colour", settings, nullptr);
        float matrix[16], min[3], max[3];
        // The expected matrix comes from libobs itself, for the same space and range that the
        // settings name, so the exact comparison of floats below compares results of one
        // calculation.
        QVERIFY(video_format_get_parameters(VIDEO_CS_709, VIDEO_RANGE_FULL, matrix, min, max));
        obs_source_frame *frame = nullptr;
        QVERIFY(tvc::test::waitFor([&] { return (frame = obs_source_get_frame(source)) != nullptr; }, 20000));
        // Both answers are worked out while the frame is held. The checks come after the release,
        // so that a failing one does not leave the test with the frame still taken.
        const bool full = frame->full_range;
        const bool same = std::equal(matrix, matrix + 16, frame->color_matrix);
        obs_source_release_frame(source, frame);
        QVERIFY(full);
        QVERIFY(same);
    }

    // The push-audio report after "notify_user_confirm": yes with captured audio, no when the
    // audio is played by a renderer instead.
    void pushAudioReport_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("capture") << 0 << "yes";
        QTest::newRow("renderer") << 1 << "no";
    }
    void pushAudioReport()
    {
        QFETCH(int, mode);
        QFETCH(QString, answer);
        // The renderer plays to the default sink: the test's own null sink.
        tvc::test::PulseAudioServer pulse;
        // Only the renderer row needs a server. It is declared before the source, so the source,
        // which plays to it, is released first.
        if (mode)
            QVERIFY2(pulse.start(), qPrintable(pulse.error()));
        writeCameras(R"({"cameras": [{"name": "Voiced", "audio": {"frequency": 440}}]})");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", cameraId("Voiced").constData());
        obs_data_set_int(settings, "audio_output_mode", mode);
        obs_data_set_bool(settings, "synchronous_activate", true);
        // Report0 and Report1 keep the rows apart in the shared log; with one name the second row
        // could pass on the line of the first.
        const QString name = QStringLiteral("Report%1").arg(mode);
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", name.toUtf8().constData(), settings, nullptr);
        OBSDataAutoRelease command = obs_data_create();
        obs_data_set_string(command, "method", "notify_user_confirm");
        // The private data of this source serves as a command channel, with "method" naming the
        // command. The report follows later, so the line is waited for and its answer checked
        // afterwards.
        obs_source_set_private_data(source, command);
        const QString line = QStringLiteral("'%1' ").arg(name);
        QVERIFY2(tvc::test::waitFor(
                     [&] { return logLines(QStringLiteral("Camera source push audio")).contains(line.toUtf8()); }, 20000),
                 logLines(line).constData());
        QVERIFY2(logLines(line).contains(QStringLiteral("[OBS] Camera source push audio : %1").arg(answer).toUtf8()),
                 logLines(line).constData());
    }

    // A device name of 300 bytes is cut to 259 in messages.
    void longDeviceName()
    {
        const QByteArray name(300, 'n');
        writeCameras("{\"cameras\": [{\"name\": \"" + name + "\"}]}");
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "video_device_id", cameraId(name.constData()).constData());
        obs_data_set_bool(settings, "synchronous_activate", true);
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", "Long", settings, nullptr);
        // The opening "[device: " and the closing bracket pin the length from both sides: 258 or
        // 260 letters would not match. No wait is needed, because the synchronous activation has
        // logged before the create call returns.
        QVERIFY(logLines(QStringLiteral("'Long'")).contains("[device: " + QByteArray(259, 'n') + "] "));
    }

    void startResults_data()
    {
        QTest::addColumn<QByteArray>("cameras");
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("code");
        QTest::newRow("failure") << QByteArray(R"({"cameras": [{"name": "Broken", "faults": {"start": "error"}}]})")
                                 << cameraId("Broken") << false << 1;
        QTest::newRow("missing") << QByteArray(R"({"cameras": [{"name": "Other"}]})") << cameraId("Gone") << false
                                 << 2;
        QTest::newRow("in use") << QByteArray(R"({"cameras": [{"name": "Busy", "faults": {"start": "inuse"}}]})")
                                << cameraId("Busy") << false << 3;
        // An empty id means that no device has been chosen. That counts as valid with code 0, not
        // as a missing device, which would be code 2.
        QTest::newRow("no device") << QByteArray(R"({"cameras": []})") << QByteArray() << true << 0;
    }
    void startResults()
    {
        QFETCH(QByteArray, cameras);
        QFETCH(QByteArray, id);
        QFETCH(bool, valid);
        QFETCH(int, code);
        writeCameras(cameras);
        Camera cam;
        cam.create(id, "State", true);
        QVERIFY(cam.stateIs(valid, code));
    }

    // A failed start is retried every 3 s, quietly; the first retry starts 3 s after the start.
    void failedStartRetries()
    {
        writeCameras(R"({"cameras": [{"name": "Broken", "faults": {"start": "error"}}]})");
        {
            // Earlier tests have logged failed starts as well. Clearing the log lets the end of
            // this test ask for a total of exactly one failure line.
            QMutexLocker lock(&g_logLock);
            g_log.clear();
        }
        Camera cam;
        cam.create(cameraId("Broken"), "Retry", true);
        QVERIFY(cam.stateIs(false, 1));
        // Each activation enumerates twice (the start and the presence check): note when each
        // of three retries began.
        std::vector<uint64_t> starts{os_gettime_ns() / 1000000};
        uint32_t seen = enumerations(cam.source);
        QCOMPARE(seen, 2u);
        QVERIFY(tvc::test::waitFor(
            [&] {
                const uint32_t now = enumerations(cam.source);
                // The count goes 2, 4, 6, 8 over the start and three retries. Waiting for both
                // enumerations of an activation notes one time for it, where reacting to a single
                // step would note two. Four entries end the wait.
                if (now >= seen + 2) {
                    seen = now;
                    starts.push_back(os_gettime_ns() / 1000000);
                }
                return starts.size() >= 4;
            },
            30000));
        // The times are taken by polling, so neighbouring ones can lie slightly closer together
        // than the real retries did; 2900 ms allows for 100 ms of that.
        for (size_t i = 1; i < starts.size(); ++i)
            QVERIFY2(starts[i] - starts[i - 1] >= 2900, "retried sooner than 3 s");
        QVERIFY(cam.stateIs(false, 1));
        // Only the first, loud activation logged its failure.
        QCOMPARE(logCount(QStringLiteral("Video configuration failed")) + logCount(QStringLiteral("start device failed")),
                 1);
    }

    // A lost device gives code 4 and no retry; its return reactivates it.
    void lossAndReturn()
    {
        // The camera vanishes 500 ms after it started and stays away for 4 s. That is longer than
        // the 3 s retry period, so a retry that wrongly ran during the loss would show up in the
        // enumeration count.
        writeCameras(R"({"cameras": [{"name": "Loose", "faults": {"loss": {"afterMs": 500, "returnAfterMs": 4000}}}]})");
        Camera cam;
        cam.create(cameraId("Loose"), "Loose", true);
        QVERIFY(cam.stateIs(true, 0));
        QVERIFY(tvc::test::waitFor([&] { return cam.stateIs(false, 4); }, 20000));
        const uint32_t whileLost = enumerations(cam.source);
        QVERIFY(tvc::test::waitFor([&] { return cam.stateIs(true, 0); }, 30000));
        // Lost, then back: only the reactivation enumerated (no retry ran in between).
        QCOMPARE(enumerations(cam.source), whileLost + 1);
    }

    // A loss the device reports while its start is still under way is dropped once the start succeeds.
    void lossDuringActivationDropped()
    {
        writeCameras(R"({"cameras": [{"name": "Slow", "capabilities": [
            {"format": "YUY2", "width": 320, "height": 240, "fps": 30}], "faults": {"startDelayMs": 3000}}]})");
        {
            // pushAudioReport has logged the line that this test waits for at its end; without the
            // clear that wait would succeed at once.
            QMutexLocker lock(&g_logLock);
            g_log.clear();
        }
        Camera cam;
        cam.create(cameraId("Slow"), "Slow");
        // The activation enumerated the devices: it is inside the slow start.
        QVERIFY(tvc::test::waitFor([&] { return enumerations(cam.source) >= 1; }, 20000));
        auto *input = static_cast<dshowinput::DShowInput *>(obs_obj_get_data(cam.source));
        // Called straight from the test to stand for the device's own report, at a moment when the
        // start still has most of its 3 s delay ahead.
        input->OnDeviceError();
        QVERIFY(!obs_source_get_image_status(cam.source)); // no frame yet: the start had not ended
        // An action behind the loss: its report shows that the queue went past it.
        input->QueueAction(dshowinput::Action::ReportAudio);
        QVERIFY(tvc::test::waitFor([] { return logCount(QStringLiteral("Camera source push audio")) >= 1; }, 20000));
        QVERIFY(obs_source_get_image_status(cam.source));
        QVERIFY(cam.stateIs(true, 0));
        // Reaching the valid state alone would not rule out a short loss in between; the change
        // counter does, since it would have recorded the signal.
        QCOMPARE(cam.state.changes.load(), 0); // never reported lost
    }

    // Frames that stop for more than 3 s notify type 3 once.
    void stallNotifiesOnce()
    {
        // At 30 frames a second the ten frames last about a third of a second, then the camera
        // falls silent for good. The stall is therefore due a little over 3 s after the start.
        writeCameras(R"({"cameras": [{"name": "Staller", "capabilities": [
            {"format": "YUY2", "width": 320, "height": 240, "fps": 30}], "faults": {"stall": {"afterFrames": 10}}}]})");
        Camera cam;
        cam.create(cameraId("Staller"), "Staller", true);
        g_stalls = 0;
        signal_handler_connect(obs_source_get_signal_handler(cam.source), "source_notify", onNotify, nullptr);
        QVERIFY(tvc::test::waitFor([] { return g_stalls >= 1; }, 30000));
        // A second stall would need a new frame first.
        tvc::test::spin(3500);
        QCOMPARE(g_stalls.load(), 1);
        signal_handler_disconnect(obs_source_get_signal_handler(cam.source), "source_notify", onNotify, nullptr);
    }

    void commandsAndSummary()
    {
        writeCameras(R"({"cameras": [{"name": "Pattern"}]})");
        Camera cam;
        // Started before the rows below write the source's own settings, which its device thread
        // reads while it starts.
        cam.create(cameraId("Pattern"), "Commands", true);
        // The slot's own answer: the libobs call has none.
        tvc_source_ext_info ext;
        QVERIFY(tvc_get_source_ext_info("dshow_input_obs", &ext));
        void *data = obs_obj_get_data(cam.source);
        OBSDataAutoRelease command = obs_data_create();
        auto *input = static_cast<dshowinput::DShowInput *>(data);
        obs_data_set_string(command, "method", "owner");
        obs_data_set_int(command, "hwnd", 0x2a00007);
        QVERIFY(ext.set_private_data(data, command));
        QCOMPARE(input->OwnerWindow(), int64_t(0x2a00007));
        // Without "hwnd" the owner is none.
        obs_data_erase(command, "hwnd");
        // The same command as before, now without its value: it has to be accepted and to clear
        // the window, not to leave the previous one in place.
        QVERIFY(ext.set_private_data(data, command));
        QCOMPARE(input->OwnerWindow(), int64_t(0));
        obs_data_set_string(command, "method", "Owner");
        // Method names are matched with their case, and an unknown one is refused with false. The
        // same answer is expected below for a null instance.
        QVERIFY(!ext.set_private_data(data, command));
        obs_data_set_string(command, "method", "notify_user_confirm");
        QVERIFY(ext.set_private_data(data, command));
        QVERIFY(!ext.set_private_data(nullptr, command));

        // The rate is 10000000 divided by the interval: 333333 gives 30.00. An interval of 0 must
        // come out as 0.00 and not as a division by zero, and -1 is shown as words because it has
        // no rate of its own.
        const struct {
            long long interval;
            const char *fps;
        } rows[] = {{333333, "30.00 (interval: 333333)"}, {0, "0.00 (interval: 0)"}, {-1, "match OBS"}};
        for (const auto &row : rows) {
            // This is the source's own settings object, not a copy, so the value set next is what
            // the summary reads, with no update and no restart of the camera.
            OBSDataAutoRelease settings = obs_source_get_settings(cam.source);
            obs_data_set_int(settings, "frame_interval", row.interval);
            OBSDataAutoRelease summary = obs_source_get_props_params(cam.source);
            QVERIFY(summary);
            QCOMPARE(QByteArray(obs_data_get_string(summary, "fps")), QByteArray(row.fps));
            QCOMPARE(QByteArray(obs_data_get_string(summary, "resType")), QByteArray("default mode"));
            QCOMPARE(QByteArray(obs_data_get_string(summary, "format")), QByteArray("Any"));
        }
    }
};

// Runs under a QApplication because the dialog tests create widgets, which need more than a core
// application.
TVC_TEST_MAIN_APP(QApplication, tst_camera_source)
#include "tst_camera_source.moc"
