// The advanced output mode against real libobs, its stock modules, nginx with its RTMP module
// and ffprobe: the recording's tracks and sizes, the stream and the FFmpeg output reaching the
// ingest, the encoder checks with their cache, the stop of a stream with the outro, the AAC
// bit-rate map over the registered encoders and the stop code names.
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "AudioEncoders.h"
#include "BasicOutputHandler.h"
#include "OutputChecks.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCServerStreamHandler.h"
#include "TVCStudioAPI.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "TestPaths.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <obs.hpp>
#include <obs-module.h>
#include <util/config-file.h>

#include <chrono>
#include <thread>
#include <cmath>

namespace {

using tvc::test::ModalAnswerer;
using tvc::test::probeStreams;

// Drives one main window through its advanced output mode and judges the results from outside, by
// probing the files it wrote and the recordings nginx made. A case usually writes its profile
// through resetAdvanced(), which also renews the output handler, then starts an output, waits for
// the window's events and for frames, stops it and probes the outcome. Events gather in m_events,
// which init() empties before each case and which a case must clear itself before it waits for the
// same event again. The window, the profile and nginx are shared by the cases, so cleanup() has to
// leave all outputs idle and the global switches off.
constexpr int kPatienceMs = 60000;
// The stream key of the custom service, and also the name by which the cases ask nginx for its
// recording.
const char *kKey = "adv-key-31c9";

// What the cases need to know of a media file. text keeps the whole ffprobe answer for the message
// of a failed check.
struct Probed {
    int audio = 0;
    QString videoCodec;
    int width = 0;
    int height = 0;
    QString text;
};

Probed probe(const QString &path)
{
    Probed result;
    const QJsonArray streams = probeStreams(path);
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("audio")) {
            // Audio in another codec is not counted, so a check for audio == 1 also proves that
            // the track is AAC.
            if (stream.value(QStringLiteral("codec_name")).toString() == QLatin1String("aac"))
                ++result.audio;
        } else if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            // With several video streams the last one would win; the files probed here are
            // expected to have one.
            result.videoCodec = stream.value(QStringLiteral("codec_name")).toString();
            result.width = stream.value(QStringLiteral("width")).toInt();
            result.height = stream.value(QStringLiteral("height")).toInt();
        }
    }
    result.text = QString::fromUtf8(QJsonDocument(streams).toJson(QJsonDocument::Compact));
    return result;
}

// The mean colour of the file's last video frame, as red, green and blue.
QByteArray lastFrameColour(const QString &path)
{
    // Starts half a second before the end and shrinks each remaining frame to a single pixel by
    // area averaging. Each frame thus adds 3 bytes to the output, so 15 frames give 45 bytes, and
    // the last 3 are the last frame.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-sseof"), QStringLiteral("-0.5"),
                  QStringLiteral("-i"), path, QStringLiteral("-update"), QStringLiteral("1"), QStringLiteral("-vf"),
                  QStringLiteral("scale=1:1:flags=area"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-")});
    // A program that did not start, ran out of time or failed gives an empty array, so callers
    // check for a size of 3 before they index it.
    if (!ffmpeg.waitForFinished(kPatienceMs) || ffmpeg.exitCode() != 0)
        return {};
    return ffmpeg.readAllStandardOutput().right(3);
}

// The loudest sample of the file's last second of audio in dB; -200 when ffmpeg finds none.
double lastSecondPeak(const QString &path)
{
    // volumedetect writes its result to the log on standard error, not to the output. The log
    // level therefore stays at its default; "-v error" would hide the report.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-sseof"), QStringLiteral("-1"),
                                            QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-af"),
                                            QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                                            QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(kPatienceMs) || ffmpeg.exitCode() != 0)
        return -200;
    const QString report = QString::fromUtf8(ffmpeg.readAllStandardError());
    const int at = report.indexOf(QStringLiteral("max_volume: "));
    if (at < 0)
        return -200;
    bool ok = false;
    // 12 is the length of "max_volume: ". From "max_volume: -18.1 dB" the text up to the next
    // blank is "-18.1", which gives -18.1.
    const double peak = report.mid(at + 12).section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? peak : -200;
}

// A video encoder type that FFmpeg would run on VA-API: registered, but there is no device.
struct TestHardwareEncoder {
    static const char *name(void *) { return "Test VA-API H.264"; }
    // libobs takes a null result for a failed creation. This value is only a non-null mark; it is
    // never dereferenced, and destroy() has nothing to free.
    static void *create(obs_data_t *, obs_encoder_t *) { return reinterpret_cast<void *>(1); }
    static void destroy(void *) {}
    static bool encode(void *, encoder_frame *, encoder_packet *, bool *received)
    {
        *received = false;
        // True with received left false means that the encoder works but has no packet yet, so it
        // never puts out data and never reports an error.
        return true;
    }
    static void registerType()
    {
        static obs_encoder_info info = {};
        info.id = "tvc_test_vaapi";
        info.type = OBS_ENCODER_VIDEO;
        info.codec = "h264";
        info.get_name = name;
        info.create = create;
        info.destroy = destroy;
        info.encode = encode;
        obs_register_encoder(&info);
    }
};

// AAC encoder types beside ffmpeg_aac: one of the listed system types, which never joins the
// map, and an unlisted one with a bit-rate list holding a disabled entry.
struct TestAudioEncoders {
    // type_data holds the type's id, so one function can name both audio types.
    static const char *name(void *type) { return static_cast<const char *>(type); }
    static void *create(obs_data_t *, obs_encoder_t *) { return reinterpret_cast<void *>(1); }
    static void destroy(void *) {}
    static bool encode(void *, encoder_frame *, encoder_packet *, bool *received)
    {
        *received = false;
        return true;
    }
    static size_t frameSize(void *) { return 1024; }
    // Offers 8, 16 and 24 as a number range. bitrateMap() asks for 16 and expects no encoder,
    // which shows that this type stayed out of the map.
    static obs_properties_t *intBitrates(void *)
    {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_int(props, "bitrate", "Bitrate", 8, 24, 8);
        return props;
    }
    static obs_properties_t *listBitrates(void *)
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *list =
            obs_properties_add_list(props, "bitrate", "Bitrate", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
        obs_property_list_add_int(list, "2000", 2000);
        obs_property_list_add_int(list, "2032", 2032);
        // Index 1 is the second item, 2032. The item stays in the list but is disabled, so 2000
        // counts as offered and 2032 does not.
        obs_property_list_item_disable(list, 1, true);
        return props;
    }
    // The id must outlive the registration because type_data points at it; the callers pass string
    // literals. The properties function decides whether the type offers a range or a list.
    static void registerType(const char *id, obs_properties_t *(*properties)(void *))
    {
        // libobs keeps a copy of the record.
        obs_encoder_info info = {};
        info.id = id;
        info.type = OBS_ENCODER_AUDIO;
        // Written in capitals, unlike the "h264" above. bitrateMap() expects one of these types in
        // the map, so the lookup may not depend on the case of the codec name.
        info.codec = "AAC";
        // type_data is a plain void pointer, hence the cast. name() only reads through it.
        info.type_data = const_cast<char *>(id);
        info.get_name = name;
        info.create = create;
        info.destroy = destroy;
        info.encode = encode;
        info.get_frame_size = frameSize;
        info.get_properties = properties;
        obs_register_encoder(&info);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each data row. A slot whose name ends in _data fills the table for the slot of the same name.
class tst_advanced_output : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Runs libobs. It has to be stopped after the window is gone, which cleanupTestCase() sees to.
    tvc::test::OutputsTestStage m_stage;
    // Set once in initTestCase(). Values written here take effect for the outputs when
    // resetAdvanced() builds the next handler.
    config_t *m_profile = nullptr;
    QString m_profileFolder;
    QString m_recordFolder;
    // The window's event numbers in the order they came. The cases wait for 1 after a stream's
    // start, 3 after its end, 5 after a recording's start and 7 after its end.
    QList<int> m_events;
    // Empty until nginx() is first called, so cases that only write files start no server.
    std::unique_ptr<tvc::test::NginxRtmpServer> m_nginx;

    // Asked for anew each time, since resetAdvanced() replaces the handler and a kept pointer
    // would then dangle.
    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    QString eventList() const
    {
        QStringList texts;
        for (int event : m_events)
            texts << QString::number(event);
        return texts.join(',');
    }

    // Looks at all events since the last clear, so one that has already arrived satisfies it at
    // once. Before waiting for a second start or stop, clear m_events or compare counts.
    bool waitForEvent(int event, int timeoutMs = kPatienceMs)
    {
        return tvc::test::waitFor([this, event]() { return m_events.contains(event); }, timeoutMs);
    }

    // Counts the frames of the output's present run. At 30 frames per second, 60 frames are about
    // two seconds.
    bool waitForFrames(obs_output_t *output, int frames)
    {
        return tvc::test::waitFor([output, frames]() { return obs_output_get_total_frames(output) >= frames; },
                                  kPatienceMs);
    }

    // The service is set on the window and not on the handler, so the cases may call this before
    // or after resetAdvanced().
    void useServer(const QString &server)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", server.toUtf8().constData());
        obs_data_set_string(settings, "key", kKey);
        OBSServiceAutoRelease service = obs_service_create("rtmp_custom", "adv_custom", settings, nullptr);
        m_main->SetService(service);
    }

    // Starts the server on first use and keeps it for the later cases. A failed start only gives a
    // warning here, so cases check running() where they want to fail at that point.
    tvc::test::NginxRtmpServer &nginx()
    {
        if (!m_nginx) {
            m_nginx = std::make_unique<tvc::test::NginxRtmpServer>();
            if (!m_nginx->start())
                qWarning("nginx: %s", qPrintable(m_nginx->error()));
        }
        return *m_nginx;
    }

    void setText(const char *section, const char *key, const QString &value)
    {
        config_set_string(m_profile, section, key, value.toUtf8().constData());
    }

    // The profile as the settings dialog leaves it for one case, with a new handler for it.
    void resetAdvanced(const std::function<void()> &configure = {})
    {
        // Removing a value brings back the default that InitBasicConfigDefaults() set. Only the
        // keys listed here are reset: a case that changes another key, such as FilenameFormatting
        // or RecFilePath, has to restore it itself.
        config_remove_value(m_profile, "AdvOut", "RecType");
        config_remove_value(m_profile, "AdvOut", "Encoder");
        config_remove_value(m_profile, "AdvOut", "RecEncoder");
        config_remove_value(m_profile, "AdvOut", "RecFormat");
        config_remove_value(m_profile, "AdvOut", "RecTracks");
        config_remove_value(m_profile, "AdvOut", "FLVTrack");
        config_remove_value(m_profile, "AdvOut", "Rescale");
        config_remove_value(m_profile, "AdvOut", "RecRescale");
        config_remove_value(m_profile, "AdvOut", "FFOutputToFile");
        config_remove_value(m_profile, "AdvOut", "RecRB");
        config_remove_value(m_profile, "AdvOut", "FFRescale");
        // The recording encoder's settings go back to the defaults as well. streamEncoder.json is
        // left alone and carries over from case to case.
        QFile::remove(m_profileFolder + QStringLiteral("/recordEncoder.json"));
        if (configure)
            configure();
        // Comes after configure(), because the new handler is set up from the profile as it stands
        // now.
        m_main->ResetOutputs();
    }

    // The FFmpeg output to a file of that extension and container, H.264 through libx264 and AAC.
    void useFfmpegFile(const QString &extension, const QString &format)
    {
        setText("AdvOut", "RecType", QStringLiteral("FFmpeg"));
        config_set_bool(m_profile, "AdvOut", "FFOutputToFile", true);
        setText("AdvOut", "FFExtension", extension);
        setText("AdvOut", "FFFormat", format);
        setText("AdvOut", "FFVEncoder", QStringLiteral("libx264"));
        // The encoder's name and its numeric id are separate profile values, so they are set as a
        // pair, here and for the audio.
        config_set_int(m_profile, "AdvOut", "FFVEncoderId", 27);
        // One x264 thread on a small picture keeps a loaded machine in time.
        setText("AdvOut", "FFVCustom", QStringLiteral("preset=ultrafast threads=1"));
        setText("AdvOut", "FFAEncoder", QStringLiteral("aac"));
        config_set_int(m_profile, "AdvOut", "FFAEncoderId", 86018);
    }

    // The FFmpeg output to an RTMP URL, FLV with H.264 at 640 x 360 and AAC.
    void useFfmpegUrl(const QString &url)
    {
        setText("AdvOut", "RecType", QStringLiteral("FFmpeg"));
        setText("AdvOut", "RecEncoder", QStringLiteral("obs_x264"));
        config_set_bool(m_profile, "AdvOut", "FFOutputToFile", false);
        setText("AdvOut", "FFURL", url);
        setText("AdvOut", "FFFormat", QStringLiteral("flv"));
        setText("AdvOut", "FFFormatMimeType", QStringLiteral("video/x-flv"));
        setText("AdvOut", "FFVEncoder", QStringLiteral("libx264"));
        config_set_int(m_profile, "AdvOut", "FFVEncoderId", 27);
        // One x264 thread on a small picture keeps a loaded machine in time.
        setText("AdvOut", "FFVCustom", QStringLiteral("preset=ultrafast threads=1"));
        // Makes the picture smaller than the 1280 wide program, so a probed width of 640 proves
        // that this setting was used.
        config_set_bool(m_profile, "AdvOut", "FFRescale", true);
        setText("AdvOut", "FFRescaleRes", QStringLiteral("640x360"));
        setText("AdvOut", "FFAEncoder", QStringLiteral("aac"));
        config_set_int(m_profile, "AdvOut", "FFAEncoderId", 86018);
    }

    QStringList recordings() const
    {
        // QDir::Time alone lists the newest file first. Reversed turns that round, so last() is
        // the newest recording.
        return QDir(m_recordFolder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    }

    void clearRecordings()
    {
        for (const QString &file : recordings())
            QFile::remove(QDir(m_recordFolder).filePath(file));
    }

    bool stopAll()
    {
        // The stopped events come after the outputs have ended: they are waited for too, so that
        // none reaches the next case.
        const bool streaming = handler()->StreamingActive();
        const bool recording = handler()->RecordingActive();
        // The counts are taken before the stop, because a case may already hold a stopped event
        // from an earlier run. With one such event present the wait below needs a second one.
        const int streamStops = m_events.count(3);
        const int recordStops = m_events.count(7);
        if (streaming)
            handler()->StopStreaming(true);
        if (recording)
            handler()->StopRecording(true);
        if (handler()->VirtualCamActive())
            handler()->StopVirtualCam();
        return tvc::test::waitFor(
            [&]() {
                // The handler's state, the libobs outputs and the outro are asked separately,
                // because they need not end at the same moment. An event is demanded only for what
                // was running when the method was entered.
                return !handler()->Active() && !obs_output_active(handler()->streamOutput)
                    && !obs_output_active(handler()->fileOutput) && !obs_outro_is_active()
                    && (!streaming || m_events.count(3) > streamStops)
                    && (!recording || m_events.count(7) > recordStops);
            },
            kPatienceMs);
    }

    // Records a second of frames through the main window and gives the file.
    QString recordOnce()
    {
        clearRecordings();
        m_events.clear();
        // Thirty frames are one second of video. An empty result stands for any failed step, and
        // the callers check the name or probe it.
        if (!m_main->StartRecording() || !waitForEvent(5) || !waitForFrames(handler()->fileOutput, 30))
            return {};
        if (!m_main->StopRecording() || !waitForEvent(7))
            return {};
        // The stopped event can come before libobs has let go of the output. Without this wait the
        // next start could meet an output that is still active.
        tvc::test::waitFor([this]() { return !obs_output_active(handler()->fileOutput); }, kPatienceMs);
        const QStringList files = recordings();
        return files.isEmpty() ? QString() : QDir(m_recordFolder).filePath(files.last());
    }

private slots:
    void initTestCase()
    {
        // Fails here with a clear message, where a missing display would otherwise surface later
        // as a failure of libobs.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("adv-session", "adv-sub", "talvocast-pc", "", std::chrono::steady_clock::now());

        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        // Set before GetProfilePath() is asked below, so that the profile folder is the one for
        // this name.
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", "adv");
        // The program's English texts, from a data folder as the program finds it.
        const QString data = tvc::test::TestEnvironment::root() + QStringLiteral("/program/data/talvo-studio/");
        QVERIFY(QDir().mkpath(data + QStringLiteral("locale")));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + QStringLiteral("locale/en-US.ini")));
        QFile locales(data + QStringLiteral("locale.ini"));
        QVERIFY(locales.open(QIODevice::WriteOnly));
        locales.write("[en-US]\nName=English\nLID=1033\n");
        locales.close();
        const QString previous = QDir::currentPath();
        // The program finds its data relative to the current folder, so that folder is changed for
        // the call to InitLocale() and put back afterwards.
        QVERIFY(QDir::setCurrent(tvc::test::TestEnvironment::root() + QStringLiteral("/program")));
        QVERIFY(App()->InitLocale());
        QVERIFY(QDir::setCurrent(previous));
        // Proves that the text file was really read: the key "ReplayBuffer" and its English text
        // differ by a blank.
        QCOMPARE(TVCApp::LocaleText("ReplayBuffer"), QStringLiteral("Replay Buffer"));
        QVERIFY(m_stage.start());
        // Encoder types can be registered only once libobs runs. They are in place before the
        // window exists, so that whatever lists the encoders later finds them.
        TestHardwareEncoder::registerType();
        TestAudioEncoders::registerType("mf_aac", TestAudioEncoders::intBitrates);
        TestAudioEncoders::registerType("tvc_test_aac", TestAudioEncoders::listBitrates);
        tvc::test::OutputsTestStage::registerTestVirtualCam();

        m_main = new TVCBasic(nullptr, TVCDpiHelper());

        TVCOutputsTestAccess::collectionLoaded(m_main);
        // Records every event without a filter. The lambda holds this, so the window may not
        // outlive the test object.
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this,
                                        {});
        char path[512];
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "") > 0);
        m_profileFolder = QString::fromUtf8(path);
        QVERIFY(QDir().mkpath(m_profileFolder));
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
        m_profile = TVCOutputsTestAccess::openProfile(m_main, m_profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        // Has to follow openProfile(). These defaults are what resetAdvanced() falls back to when
        // it removes a value.
        QVERIFY(m_main->InitBasicConfigDefaults());
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        // Without reconnecting, a lost or refused connection ends the stream and shows up in the
        // case, where it might otherwise be retried unseen.
        config_set_bool(m_profile, "Output", "Reconnect", false);
        setText("AdvOut", "RecFilePath", m_recordFolder);
        setText("AdvOut", "FFFilePath", m_recordFolder);
        // x264 at a modest rate keeps a loaded machine in time.
        QFile json(m_profileFolder + QStringLiteral("/streamEncoder.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        // Serves every case until streamKeyFrameInterval() removes the file; after that the stream
        // encoder runs on its default settings.
        json.write(R"({"rate_control":"CBR","bitrate":1500,"preset":"ultrafast"})");
        json.close();
        resetAdvanced();
        QVERIFY(handler());
    }

    void cleanupTestCase()
    {
        if (handler())
            stopAll();
        // The order matters: outputs stop, the window goes, the server ends, objects queued by
        // deleteLater() are destroyed, and only then does libobs shut down. Objects that still
        // hold libobs references must not outlive it.
        delete m_main;
        m_main = nullptr;
        m_nginx.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    void init() { m_events.clear(); }

    // A failed case leaves nothing running for the next one.
    void cleanup()
    {
        stopAll();
        // Left on, this setting would make the next case's StartStreaming() begin a recording too.
        config_set_bool(GetGlobalConfig(), "BasicWindow", "RecordWhenStreaming", false);
        // The flag is global to the process, so a case that failed between setting and clearing it
        // would change every later stream.
        tvc_set_immersive_audio(false);
    }

    // The recording's audio streams follow RecTracks, or FLVTrack alone for FLV; each is the
    // track encoder of its mix (named after its track), in track order.
    void recordingTracks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("recTracks");
        QTest::addColumn<int>("flvTrack");
        QTest::addColumn<QList<int>>("mixes");
        // RecTracks is a set of bits. 5 is binary 101, so bits 0 and 2 are set, which gives mixes
        // 0 and 2 and the encoder names Track1 and Track3.
        QTest::newRow("mkv tracks 1 and 3") << QStringLiteral("mkv") << 5 << 0 << QList<int>{0, 2};
        QTest::newRow("mkv track 1") << QStringLiteral("mkv") << 1 << 0 << QList<int>{0};
        // FLVTrack is a track number counted from 1, so 3 means mix 2. RecTracks is set to 5 as
        // well, to show that FLV ignores it.
        QTest::newRow("flv track 3, RecTracks ignored") << QStringLiteral("flv") << 5 << 3 << QList<int>{2};
    }
    void recordingTracks()
    {
        QFETCH(QString, format);
        QFETCH(int, recTracks);
        QFETCH(int, flvTrack);
        QFETCH(QList<int>, mixes);
        resetAdvanced([&]() {
            setText("AdvOut", "RecFormat", format);
            config_set_uint(m_profile, "AdvOut", "RecTracks", uint64_t(recTracks));
            // Zero stands for "not given": the value is not written and the default stays.
            if (flvTrack)
                config_set_uint(m_profile, "AdvOut", "FLVTrack", uint64_t(flvTrack));
        });
        // resetAdvanced() removed RecEncoder, and its default makes the recording share the
        // stream's encoder.
        QVERIFY(handler()->RecordingUsesStreamEncoder());
        const QString file = recordOnce();
        QVERIFY(!file.isEmpty());
        QVERIFY(file.endsWith(QLatin1Char('.') + format));

        for (int index = 0; index < mixes.size(); ++index) {
            // The output numbers its tracks without gaps: with mixes 0 and 2, index 1 is Track3,
            // not an empty slot for track 2.
            obs_encoder_t *encoder = obs_output_get_audio_encoder(handler()->fileOutput, size_t(index));
            QVERIFY(encoder);
            QCOMPARE(QString::fromUtf8(obs_encoder_get_name(encoder)), QStringLiteral("Track%1").arg(mixes[index] + 1));
        }
        // The slot after the last expected track must be empty, which proves that no further track
        // was added.
        QVERIFY(!obs_output_get_audio_encoder(handler()->fileOutput, size_t(mixes.size())));
        const Probed probed = probe(file);
        QCOMPARE(probed.audio, mixes.size());
        QVERIFY2(probed.videoCodec == QLatin1String("h264") && probed.width == 1280, qPrintable(probed.text));
    }

    // A recording with its own encoder takes its scaled size when the size parses, and the
    // output size otherwise.
    void recordingRescale_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("640x360") << QStringLiteral("640x360") << 640 << 360;
        // The size cannot be read without an x, so the recording is expected at the full 1280 x
        // 720.
        QTest::newRow("a dash for the x") << QStringLiteral("640-360") << 1280 << 720;
    }
    void recordingRescale()
    {
        QFETCH(QString, size);
        QFETCH(int, width);
        QFETCH(int, height);
        resetAdvanced([&]() {
            // An encoder of its own is needed here, since a recording that shares the stream's
            // encoder cannot have another size.
            setText("AdvOut", "RecEncoder", QStringLiteral("obs_x264"));
            config_set_bool(m_profile, "AdvOut", "RecRescale", true);
            setText("AdvOut", "RecRescaleRes", size);
            QFile json(m_profileFolder + QStringLiteral("/recordEncoder.json"));
            QVERIFY(json.open(QIODevice::WriteOnly));
            // The file object closes at the end of the lambda, which writes the text out before
            // resetAdvanced() builds the handler.
            json.write(R"({"rate_control":"CRF","crf":30,"preset":"ultrafast"})");
        });
        QVERIFY(!handler()->RecordingUsesStreamEncoder());
        const QString file = recordOnce();
        QVERIFY(!file.isEmpty());
        const Probed probed = probe(file);
        QVERIFY2(probed.width == width && probed.height == height, qPrintable(probed.text));
        // The encoder's name shows that the recording used its own encoder and not the stream's.
        QCOMPARE(QString::fromUtf8(obs_encoder_get_name(obs_output_get_video_encoder(handler()->fileOutput))),
                 QStringLiteral("recording_h264"));
    }

    // The stream reaches nginx at the scaled size with AAC; a second start reuses "adv_stream".
    void streamRescaledToIngest()
    {
        QVERIFY(nginx().running());
        useServer(nginx().serverUrl());
        resetAdvanced([&]() {
            config_set_bool(m_profile, "AdvOut", "Rescale", true);
            setText("AdvOut", "RescaleRes", QStringLiteral("640x360"));
        });
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        // Kept as a plain pointer to compare with the output of the second start; the handler is
        // not replaced in between.
        obs_output_t *first = handler()->streamOutput;
        QCOMPARE(QString::fromUtf8(obs_output_get_name(first)), QStringLiteral("adv_stream"));
        QVERIFY(!obs_output_get_immersive_audio(first));
        QVERIFY(waitForFrames(first, 60));
        handler()->StopStreaming(true);
        QVERIFY(waitForEvent(3));
        // nginx's recording is probed only after the output has ended, so that the connection is
        // closed and the file complete.
        QVERIFY(tvc::test::waitFor([first]() { return !obs_output_active(first); }, kPatienceMs));

        const Probed probed = probe(nginx().recordingOf(QString::fromUtf8(kKey)));
        QVERIFY2(probed.videoCodec == QLatin1String("h264") && probed.width == 640 && probed.height == 360,
                 qPrintable(probed.text));
        QCOMPARE(probed.audio, 1);

        // Again with immersive audio: the same output, told so, with the first immersive encoder.
        m_events.clear();
        // The flag is on only during the call to StartStreaming(), which is when the audio encoder
        // is chosen. It is cleared before the result is checked, because a failed QVERIFY leaves
        // the function at once.
        tvc_set_immersive_audio(true);
        const bool started = m_main->StartStreaming();
        tvc_set_immersive_audio(false);
        QVERIFY(started);
        QVERIFY(waitForEvent(1));
        QCOMPARE(handler()->streamOutput.Get(), first);
        QVERIFY(obs_output_get_immersive_audio(first));
        QCOMPARE(QString::fromUtf8(obs_encoder_get_name(obs_output_get_audio_encoder(first, 0))),
                 QStringLiteral("adv_immersive_aac_stream_0"));
        QVERIFY(stopAll());
    }

    // The stream's key frames at nginx: every 2 s when the user left the encoder's interval,
    // and the user's own interval when set.
    void streamKeyFrameInterval_data()
    {
        QTest::addColumn<QByteArray>("encoderSettings");
        QTest::addColumn<double>("seconds");
        // Empty settings mean that no streamEncoder.json is written, so nothing names an interval
        // and 2 seconds are expected.
        QTest::newRow("left") << QByteArray() << 2.0;
        QTest::newRow("user's own") << QByteArray(R"({"keyint_sec":1})") << 1.0;
    }

    void streamKeyFrameInterval()
    {
        QFETCH(QByteArray, encoderSettings);
        QFETCH(double, seconds);
        QVERIFY(nginx().running());
        useServer(nginx().serverUrl());
        const QString stored = m_profileFolder + QStringLiteral("/streamEncoder.json");
        QFile::remove(stored);
        if (!encoderSettings.isEmpty()) {
            // The file lives in this inner block, so it is closed and written out before
            // resetAdvanced() has the handler set up.
            QFile file(stored);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(encoderSettings);
        }
        resetAdvanced();
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        // 210 frames are seven seconds. With a key frame every 2 seconds they fall at 0, 2, 4 and
        // 6, which leaves room for the three that are demanded below.
        QVERIFY(waitForFrames(handler()->streamOutput, 7 * 30));
        QVERIFY(stopAll());
        QFile::remove(stored);

        const QList<double> times = tvc::test::probeKeyFrameTimes(nginx().recordingOf(QString::fromUtf8(kKey)));
        // x264 adds one at a cut (the outro's start), never a longer gap.
        QVERIFY2(times.size() >= 3, qPrintable(QStringLiteral("key frames: %1").arg(times.size())));
        // Only the first gap must match on both sides. The loop below sets just an upper limit for
        // the later ones, since extra key frames shorten a gap but never lengthen it.
        QVERIFY2(std::abs(times[1] - times[0] - seconds) < 0.1,
                 qPrintable(QStringLiteral("first key frames at %1 s and %2 s").arg(times[0]).arg(times[1])));
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] < seconds + 0.1,
                     qPrintable(QStringLiteral("key frames at %1 s and %2 s").arg(times[i - 1]).arg(times[i])));
    }

    // The FFmpeg output sends to a URL: no file is made, the encoder check passes it as
    // "FFmpeg", and nginx receives H.264 with AAC.
    void ffmpegOutputToUrl()
    {
        QVERIFY(nginx().running());
        const QString url = nginx().serverUrl() + QStringLiteral("/ffkey");
        clearRecordings();
        resetAdvanced([&]() { useFfmpegUrl(url); });
        tvc::test::LogCapture log;
        // Kind 2 is the recording, as 1 is the stream and 4 the replay buffer in
        // encoderCheckTable_data().
        QVERIFY(RunEncoderChecking(handler(), 2));
        std::string name;
        QVERIFY(handler()->CheckRecordEncoder(name));
        QCOMPARE(QString::fromStdString(name), QStringLiteral("FFmpeg"));

        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        QVERIFY(waitForFrames(handler()->fileOutput, 60));
        QVERIFY(m_main->StopRecording());
        QVERIFY(waitForEvent(7));
        QVERIFY(tvc::test::waitFor([this]() { return !obs_output_active(handler()->fileOutput); }, kPatienceMs));

        // With FFOutputToFile off, the recording folder must stay empty; the data shows up only at
        // nginx.
        QVERIFY(recordings().isEmpty());
        // The last part of the URL is the stream name, so nginx's recording is asked for under
        // that and not under kKey.
        const Probed probed = probe(nginx().recordingOf(QStringLiteral("ffkey")));
        QVERIFY2(probed.videoCodec == QLatin1String("h264") && probed.width == 640 && probed.audio == 1,
                 qPrintable(probed.text));
    }

    // A stop pressed while the FFmpeg output still connects (the ingest is held, so its RTMP
    // handshake waits) is kept: once the output has started, the recording stops.
    void stopWhileConnectingIsKept()
    {
        QVERIFY(nginx().running());
        resetAdvanced([&]() { useFfmpegUrl(nginx().serverUrl() + QStringLiteral("/connkey")); });
        QVERIFY(RunEncoderChecking(handler(), 2));
        // The server is held before the start, so the connection cannot complete until resume()
        // and the stop is certain to fall into the connecting phase.
        nginx().pause();
        // A failed check returns from the function, and the guard then resumes the shared server
        // for the later cases. dismiss() below prevents a second resume on the normal path.
        auto resume = qScopeGuard([this]() { nginx().resume(); });
        QVERIFY(m_main->StartRecording());
        // The start was accepted, but the output does not count as recording until it is
        // connected.
        QVERIFY(!handler()->RecordingActive());
        QVERIFY(m_main->StopRecording());
        nginx().resume();
        resume.dismiss();
        QVERIFY(waitForEvent(5));
        QVERIFY2(waitForEvent(7), qPrintable(eventList()));
        QVERIFY(tvc::test::waitFor([this]() { return !obs_output_active(handler()->fileOutput); }, kPatienceMs));
        // Exactly one start and one stop: the kept request may neither be lost nor carried out
        // twice.
        QCOMPARE(m_events.count(5), 1);
        QCOMPARE(m_events.count(7), 1);
    }

    // A recording stopped before the FFmpeg output wrote its first packet (the encoder holds
    // 250 frames before its first) leaves a readable file or none, and the user is told when
    // none was kept; a recording with packets keeps its file, without that message.
    void recordingStoppedBeforeItsFirstPacket()
    {
        const QString told = TVCApp::LocaleText("Output.RecordEmpty.Msg");
        resetAdvanced([&]() {
            useFfmpegFile(QStringLiteral("mkv"), QStringLiteral("matroska"));
            // Replaces the options that useFfmpegFile() has just written. The long look-ahead
            // holds back the first packet, so the immediate stop below falls before it.
            setText("AdvOut", "FFVCustom", QStringLiteral("preset=veryfast threads=1 rc-lookahead=250"));
        });
        clearRecordings();
        tvc::test::LogCapture log;
        QVERIFY(m_main->StartRecording());
        QVERIFY(m_main->StopRecording());
        QVERIFY2(waitForEvent(7), qPrintable(eventList()));
        QVERIFY(tvc::test::waitFor([this]() { return !obs_output_active(handler()->fileOutput); }, kPatienceMs));
        const QStringList files = recordings();
        // Which outcome occurs depends on timing, so both are accepted, but the message must agree
        // with the folder: no file needs the message, and a kept file must be readable without it.
        if (files.isEmpty()) {
            QVERIFY(log.contains(told));
        } else {
            const QString file = QDir(m_recordFolder).filePath(files.last());
            QVERIFY2(tvc::test::probeDuration(file) > 0, qPrintable(file));
            QVERIFY(!log.contains(told));
        }

        resetAdvanced([&]() { useFfmpegFile(QStringLiteral("mkv"), QStringLiteral("matroska")); });
        const QString file = recordOnce();
        QVERIFY2(tvc::test::probeDuration(file) > 0, qPrintable(file));
        // The log covers both recordings. If the first left no file its message is the only one;
        // otherwise there is none. Either way the second recording adds nothing.
        QCOMPARE(log.count(told), files.isEmpty() ? 1 : 0);
    }

    // The FFmpeg output writes a file of FFExtension into FFFilePath.
    void ffmpegOutputToFile()
    {
        resetAdvanced([&]() {
            useFfmpegFile(QStringLiteral("mp4"), QStringLiteral("mp4"));
            // The size is rescaled as well, so the probed width of 640 shows that the file came
            // from the FFmpeg output with its own settings.
            config_set_bool(m_profile, "AdvOut", "FFRescale", true);
            setText("AdvOut", "FFRescaleRes", QStringLiteral("640x360"));
        });
        const QString file = recordOnce();
        QVERIFY(file.endsWith(QStringLiteral(".mp4")));
        const Probed probed = probe(file);
        QVERIFY2(probed.videoCodec == QLatin1String("h264") && probed.width == 640 && probed.audio == 1,
                 qPrintable(probed.text));
    }

    // A recording whose target cannot be written is refused before the muxer or the FFmpeg
    // output opens it, as in the simple mode: a missing folder, or a folder in the place of the
    // file (the profile allows overwriting), which the alert names. Neither saw it: the next
    // recording into a usable folder is whole.
    void unwritableTargetIsRefused_data()
    {
        QTest::addColumn<bool>("ffmpeg");
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("muxer, missing folder") << false << true;
        QTest::newRow("muxer, folder in the way") << false << false;
        QTest::newRow("FFmpeg output, folder in the way") << true << false;
    }
    void unwritableTargetIsRefused()
    {
        QFETCH(bool, ffmpeg);
        QFETCH(bool, folderMissing);
        QTemporaryDir dir(tvc::test::TestEnvironment::root() + QStringLiteral("/blocked-XXXXXX"));
        // "gone" is never created, so in that row the recording folder itself is missing.
        const QString folder = folderMissing ? dir.filePath(QStringLiteral("gone")) : dir.path();
        const QString blocked = dir.filePath(QStringLiteral("take.mkv"));
        // A folder bearing the exact name of the file to be written. A file of that name could be
        // overwritten, a folder cannot.
        QVERIFY(folderMissing || QDir(dir.path()).mkdir(QStringLiteral("take.mkv")));
        resetAdvanced([&]() {
            setText("AdvOut", "RecFormat", QStringLiteral("mkv"));
            setText("AdvOut", "RecFilePath", folder);
            setText("AdvOut", "FFFilePath", folder);
            if (ffmpeg)
                useFfmpegFile(QStringLiteral("mkv"), QStringLiteral("matroska"));
            // The fixed name makes the target predictable: "take" with the extension mkv is the
            // path held in blocked.
            setText("Output", "FilenameFormatting", QStringLiteral("take"));
            // Without permission to overwrite, the program might choose another free name and
            // never meet the folder in the way.
            config_set_bool(m_profile, "Output", "OverwriteIfExists", true);
        });
        // resetAdvanced() does not reset these four values, so without the guard later cases would
        // record into a folder that no longer exists.
        const auto restore = qScopeGuard([this]() {
            setText("AdvOut", "RecFilePath", m_recordFolder);
            setText("AdvOut", "FFFilePath", m_recordFolder);
            config_remove_value(m_profile, "Output", "FilenameFormatting");
            config_remove_value(m_profile, "Output", "OverwriteIfExists");
        });
        // Set up before the start, so that it is there when the alert appears.
        ModalAnswerer answerer;
        tvc::test::LogCapture log;
        QVERIFY(!handler()->StartRecording());
        // The log line and the alert with the path are checked only for the rows with a folder in
        // the way; a missing folder is checked for the refusal alone.
        if (!folderMissing) {
            QVERIFY(log.contains(QStringLiteral("Recording for AdvancedOutput failed to start!"), "main/output"));
            QVERIFY(tvc::test::waitFor([&]() {
                return answerer.said(TVCApp::LocaleText("Output.UnableToWritePath").arg(blocked));
            }));
        }
        QVERIFY(!obs_output_active(handler()->fileOutput));
        QVERIFY(!m_events.contains(5));

        // The same output records into a usable folder.
        setText("AdvOut", "RecFilePath", m_recordFolder);
        setText("AdvOut", "FFFilePath", m_recordFolder);
        clearRecordings();
        const QString file = recordOnce();
        QVERIFY(file.startsWith(m_recordFolder));
        QVERIFY2(tvc::test::probeDuration(file) > 0, qPrintable(file));
    }

    // The advanced replay buffer: made with RecRB, no memory limit under a bit-rate rate control
    // of the recording's own encoder, and a save writes "Replay …" into the recording folder.
    void replayBufferSaves()
    {
        resetAdvanced([&]() {
            config_set_bool(m_profile, "AdvOut", "RecRB", true);
            config_set_uint(m_profile, "AdvOut", "RecRBTime", 5);
            setText("AdvOut", "RecEncoder", QStringLiteral("obs_x264"));
            QFile json(m_profileFolder + QStringLiteral("/recordEncoder.json"));
            QVERIFY(json.open(QIODevice::WriteOnly));
            // A variable bit rate still states a rate, so the buffer's size follows from its
            // length in seconds. That is why max_size_mb is expected to be 0 below, which means no
            // limit.
            json.write(R"({"rate_control":"vbr","bitrate":1500,"preset":"ultrafast"})");
        });
        clearRecordings();
        QVERIFY(handler()->replayBuffer);
        QVERIFY(RunEncoderChecking(handler(), 4));
        QVERIFY(handler()->StartReplayBuffer());
        QVERIFY(tvc::test::waitFor([this]() { return handler()->ReplayBufferActive(); }, kPatienceMs));
        OBSDataAutoRelease settings = obs_output_get_settings(handler()->replayBuffer);
        QCOMPARE(obs_data_get_int(settings, "max_size_mb"), 0LL);
        // The buffer needs some encoded video before a save can write a file.
        QVERIFY(waitForFrames(handler()->replayBuffer, 30));
        // The structure must be zeroed before use and freed after the call, since the procedure
        // may add return values to it.
        calldata_t call = {};
        proc_handler_call(obs_output_get_proc_handler(handler()->replayBuffer), "save", &call);
        calldata_free(&call);
        // The save runs in the background, so the case waits for a file to appear.
        QVERIFY(tvc::test::waitFor([this]() { return !recordings().isEmpty(); }, kPatienceMs));
        QVERIFY2(recordings().first().startsWith(QStringLiteral("Replay ")), qPrintable(recordings().first()));
        handler()->StopReplayBuffer(false);
        QVERIFY(tvc::test::waitFor([this]() { return !obs_output_active(handler()->replayBuffer); }, kPatienceMs));
        config_set_bool(m_profile, "AdvOut", "RecRB", false);
    }

    // The check of each kind: the result, whether the warning is queued and what it names.
    void encoderCheckTable_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("recEncoder");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("kindKey");
        QTest::newRow("stream x264") << QStringLiteral("obs_x264") << QStringLiteral("none") << 1 << true << QString();
        QTest::newRow("replay buffer x264")
            << QStringLiteral("obs_x264") << QStringLiteral("obs_x264") << 4 << true << QString();
        QTest::newRow("stream without device") << QStringLiteral("tvc_test_vaapi") << QStringLiteral("none") << 1
                                               << false << QStringLiteral("Basic.Settings.Output.Adv.Streaming");
        QTest::newRow("replay buffer without device") << QStringLiteral("obs_x264") << QStringLiteral("tvc_test_vaapi")
                                                      << 4 << false << QStringLiteral("ReplayBuffer");
        // 7 is 1 + 2 + 4, a check of every kind at once. Stream and recording share the encoder
        // here, so both fail for the same reason and the message names the stream.
        QTest::newRow("both, shared") << QStringLiteral("tvc_test_vaapi") << QStringLiteral("none") << 7 << false
                                      << QStringLiteral("Basic.Settings.Output.Adv.Streaming");
        // 3 would be stream and recording together, but it is not taken as a combination. It is
        // expected to pass although the encoder is the one without a device.
        QTest::newRow("unknown kind") << QStringLiteral("tvc_test_vaapi") << QStringLiteral("none") << 3 << true
                                      << QString();
    }
    void encoderCheckTable()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, recEncoder);
        QFETCH(int, kind);
        QFETCH(bool, ok);
        QFETCH(QString, kindKey);
        resetAdvanced([&]() {
            setText("AdvOut", "Encoder", encoder);
            setText("AdvOut", "RecEncoder", recEncoder);
        });
        ModalAnswerer answerer;
        QCOMPARE(RunEncoderChecking(handler(), kind), ok);
        // The warning is queued and not shown within the call. The event loop has to run before
        // the texts are counted, also in the good rows, where a wrongly queued warning would
        // appear now.
        QCoreApplication::processEvents();
        tvc::test::spin(100);
        if (ok) {
            QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join('|')));
            return;
        }
        QCOMPARE(answerer.texts.size(), 1);
        const QString &shown = answerer.texts.first();
        QVERIFY2(shown.contains(QStringLiteral("Test VA-API H.264")), qPrintable(shown));
        QVERIFY2(shown.contains(TVCApp::LocaleText(kindKey.toUtf8().constData())), qPrintable(shown));
        // Shared encoder: named once, though both kinds failed.
        QCOMPARE(shown.count(QStringLiteral("Test VA-API H.264")), 1);
    }

    // Each handler asks libobs once per kind; a later call gives the cached answer and warns
    // again; a new handler asks again.
    void encoderCheckIsCached()
    {
        resetAdvanced([&]() { setText("AdvOut", "Encoder", QStringLiteral("tvc_test_vaapi")); });
        ModalAnswerer answerer;
        tvc::test::LogCapture log;
        // The counter runs on through the whole process, so the case works with differences from
        // this value.
        const uint64_t before = obs_encoder_avaliable_calls();
        QVERIFY(!RunEncoderChecking(handler(), 1));
        QVERIFY(!RunEncoderChecking(handler(), 1));
        // The third check of one handler, this time through the window. Together the three make
        // one query to libobs and three warnings.
        QVERIFY(!m_main->CheckStreamEncoder());
        QCOMPARE(obs_encoder_avaliable_calls() - before, uint64_t(1));
        QVERIFY(log.contains(QStringLiteral("Encoder for streaming is already checked, availability : false."),
                             "main/output"));
        QVERIFY(tvc::test::waitFor([&answerer]() { return answerer.texts.size() == 3; }));

        // The same settings again, but the new handler starts with an empty cache, so the count
        // rises from 1 to 2.
        resetAdvanced([&]() { setText("AdvOut", "Encoder", QStringLiteral("tvc_test_vaapi")); });
        QVERIFY(!RunEncoderChecking(handler(), 1));
        QCOMPARE(obs_encoder_avaliable_calls() - before, uint64_t(2));
        // The recording check with a shared encoder while the stream runs answers at once.
        resetAdvanced();
        useServer(nginx().serverUrl());
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        const uint64_t running = obs_encoder_avaliable_calls();
        std::string name;
        // The recording shares the encoder that the stream is already using, so it is known to
        // work: libobs is not asked, and the result is not stored as checked either.
        QVERIFY(handler()->CheckRecordEncoder(name));
        QCOMPARE(obs_encoder_avaliable_calls(), running);
        QVERIFY(!handler()->recordEncoderChecked);
        QVERIFY(stopAll());
    }

    // The non-forced stop: which situation stops the stream at once, which plays the outro and
    // which waits for the recording.
    void stopTable_data()
    {
        // The first three columns are the situation: whether the recording follows the stream,
        // whether one runs, and whether the virtual camera is on. The last two are the expected
        // course and the log line that explains it.
        QTest::addColumn<bool>("follows");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("virtualCam");
        QTest::addColumn<QString>("expect"); // "stop", "outro" or "wait"
        QTest::addColumn<QString>("line");
        QTest::newRow("sync, recording") << true << true << false << QStringLiteral("wait")
                                         << QStringLiteral("[Sync Stopping], recording is active, WILL start outro");
        QTest::newRow("sync, virtual camera") << true << false << true << QStringLiteral("stop")
                                              << QStringLiteral("[Sync Stopping], virtualcam is active, stop streaming.");
        // With nothing else running no line is expected, and the empty text skips the log check.
        QTest::newRow("sync, alone") << true << false << false << QStringLiteral("outro") << QString();
        QTest::newRow("async, recording") << false << true << false << QStringLiteral("stop")
                                          << QStringLiteral("[Async Stopping], recording is active, do not start outro.");
        QTest::newRow("async, virtual camera") << false << false << true << QStringLiteral("stop")
                                               << QStringLiteral("[Async Stopping], virtualcam is active, stop streaming.");
        QTest::newRow("async, alone") << false << false << false << QStringLiteral("outro") << QString();
    }
    void stopTable()
    {
        QFETCH(bool, follows);
        QFETCH(bool, recording);
        QFETCH(bool, virtualCam);
        QFETCH(QString, expect);
        QFETCH(QString, line);
        config_t *global = GetGlobalConfig();
        // Both settings together decide whether the recording follows: it must start with the
        // stream and must not be kept after it.
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", follows);
        config_set_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops", false);
        resetAdvanced();
        useServer(nginx().serverUrl());
        OBSOutputAutoRelease camera;
        if (virtualCam) {
            // The camera is made by the test and then put into the handler, so that the handler
            // finds an active virtual camera without the steps of its own start.
            camera = obs_output_create("virtualcam_output", "virtualcam_output", nullptr, nullptr);
            QVERIFY(camera);
            obs_output_set_media(camera, obs_get_video(), obs_get_audio());
            QVERIFY(obs_output_start(camera));
            handler()->virtualCam = camera.Get();
        }
        ModalAnswerer answerer;
        // The handler's own start: the window's would start the following recording too.
        QVERIFY(handler()->StartStreaming(m_main->GetService()));
        QVERIFY(waitForEvent(1));
        if (recording) {
            QVERIFY(m_main->StartRecording());
            QVERIFY(waitForEvent(5));
        }
        QVERIFY(waitForFrames(handler()->streamOutput, 15));

        // Capturing starts just before the stop, so lines from the start cannot satisfy the check.
        tvc::test::LogCapture log;
        handler()->StopStreaming(false);
        if (!line.isEmpty())
            QVERIFY2(log.contains(line, "main/output"), qPrintable(log.messages("main/output").join('|')));
        if (expect == QLatin1String("stop")) {
            QVERIFY(!obs_outro_is_active());
            QVERIFY(waitForEvent(3));
            // A stop asked for from outside does not carry the mark that libobs sets when the
            // outro ends a stream.
            QVERIFY(!obs_output_stopped_internal(handler()->streamOutput));
        } else if (expect == QLatin1String("outro")) {
            QVERIFY(obs_outro_is_active());
            QVERIFY(waitForEvent(3));
        } else {
            // Proves that something does not happen: the stream gets 300 ms in which a wrong stop
            // would show itself, and it must still be active afterwards.
            tvc::test::spin(300);
            QVERIFY2(!m_events.contains(3),
                     qPrintable(QStringLiteral("events %1; stream error '%2'; log %3")
                                    .arg(eventList(),
                                         QString::fromUtf8(obs_output_get_last_error(handler()->streamOutput)),
                                         log.messages("main/output").join('|'))));
            QVERIFY(obs_output_active(handler()->streamOutput));
            // The recording's normal end continues the stop: the outro plays, then the stream ends.
            QVERIFY(m_main->StopRecording());
            QVERIFY(waitForEvent(7));
            QVERIFY(tvc::test::waitFor([]() { return obs_outro_is_active(); }, kPatienceMs));
            QVERIFY(waitForEvent(3));
        }
        QVERIFY(stopAll());
        // The test made the camera, so it stops it and clears the handler's pointer before the
        // local reference is released.
        if (camera) {
            obs_output_stop(camera);
            handler()->virtualCam = nullptr;
        }
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", false);
    }

    // The outro ends the stream by itself: its frames close nginx's recording, libobs reports
    // the stop as its own, and the clip leaves the picture.
    void outroEndsTheStream()
    {
        QString clip;
        uint32_t timeoutMs = 0;
        QVERIFY(TVCServerStreamHandler::instance()->getOutroPolicy(clip, timeoutMs));
        QVERIFY(QFile::exists(clip));
        QVERIFY(timeoutMs > 0);

        // A server of its own, so that the recording probed below holds this stream alone and not
        // earlier ones with the same key.
        tvc::test::NginxRtmpServer server;
        QVERIFY(server.start());
        useServer(server.serverUrl());
        resetAdvanced();
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 30));

        tvc::test::LogCapture log;
        m_main->StopStreaming();
        // The window's stop only begins the outro. Until the clip has played the stream remains
        // active, and event 3 marks its real end.
        QVERIFY(obs_outro_is_active());
        QVERIFY(m_main->StreamingActive());
        QVERIFY(waitForEvent(3));
        QVERIFY(obs_output_stopped_internal(handler()->streamOutput));
        QVERIFY(tvc::test::waitFor([]() { return !obs_outro_is_active(); }, kPatienceMs));
        // The highest output channel lies on top of the picture; it must be empty again once the
        // outro is over.
        OBSSourceAutoRelease top = obs_get_output_source(MAX_CHANNELS - 1);
        QVERIFY(!top);
        QVERIFY(!log.contains(QStringLiteral("start outro failed"), "main/output"));

        const QString recorded = server.recordingOf(QString::fromUtf8(kKey));
        const QByteArray last = lastFrameColour(recorded);
        QCOMPARE(last.size(), 3);
        // The program is one flat colour (R c0, G 70, B 30); the clip's test pattern is not.
        const int distance = std::abs(int(uchar(last[0])) - 0xc0) + std::abs(int(uchar(last[1])) - 0x70)
            + std::abs(int(uchar(last[2])) - 0x30);
        QVERIFY2(distance > 60, qPrintable(QString::fromLatin1(last.toHex())));
        // The program is silent; the clip's tone closes the stream's sound.
        const double peak = lastSecondPeak(recorded);
        // lastSecondPeak() gives -200 when it finds nothing, so missing audio fails here just as
        // silence does.
        QVERIFY2(peak > -40, qPrintable(QString::number(peak)));

        // A new start clears the mark of the outro's stop.
        m_events.clear();
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(!obs_output_stopped_internal(handler()->streamOutput));
        QVERIFY(stopAll());
    }

    // The continuation of a stop that waited for the recording: called on another thread, it
    // runs on the main thread; for a handler destroyed before then it does nothing.
    void asyncStopRunsOnTheMainThread()
    {
        // The continuation acts only if the recording follows the stream, so both settings are
        // needed for it to do anything.
        config_set_bool(GetGlobalConfig(), "BasicWindow", "RecordWhenStreaming", true);
        config_set_bool(GetGlobalConfig(), "BasicWindow", "KeepRecordingWhenStreamStops", false);
        useServer(nginx().serverUrl());
        resetAdvanced();
        QVERIFY(handler()->StartStreaming(m_main->GetService()));
        QVERIFY(waitForEvent(1));
        BasicOutputHandler *current = handler();
        // join() returns once the call has been made, yet the main thread's event loop has not run
        // since. That is why the next line can demand that no outro has begun.
        std::thread([current]() { AsyncStopStreaming(current); }).join();
        QVERIFY(!obs_outro_is_active());
        QVERIFY(tvc::test::waitFor([]() { return obs_outro_is_active(); }, kPatienceMs));
        QVERIFY(waitForEvent(3));
        QVERIFY(stopAll());

        m_events.clear();
        QVERIFY(handler()->StartStreaming(m_main->GetService()));
        QVERIFY(waitForEvent(1));
        AsyncStopStreaming(handler());
        // The handler is destroyed before the event loop gets to the posted call, which must then
        // notice that its target is gone.
        TVCOutputsTestAccess::dropOutputHandler(m_main);
        // Gives the posted call time to run; without it the check below would pass merely because
        // nothing had happened yet.
        tvc::test::spin(200);
        QVERIFY(!obs_outro_is_active());
        // The window needs a handler again, because cleanup() and the later cases use it without a
        // null check.
        m_main->ResetOutputs();
        QVERIFY(handler());
    }

    // The time-out is in microseconds: a second ends the stream before the three-second clip.
    void outroTimeOutEndsTheStream()
    {
        QString clip;
        uint32_t timeoutMs = 0;
        QVERIFY(TVCServerStreamHandler::instance()->getOutroPolicy(clip, timeoutMs));
        useServer(nginx().serverUrl());
        resetAdvanced();
        QVERIFY(handler()->StartStreaming(m_main->GetService()));
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 15));
        // Taken just before the outro, so that only the frames sent from here on are counted.
        const int before = obs_output_get_total_frames(handler()->streamOutput);
        QVERIFY(obs_outro_activate(clip.toUtf8().constData(), 1000000));
        QVERIFY(waitForEvent(3));
        // One second of outro is 30 frames, and the limit of 75 leaves 45 for the drain. A
        // time-out that was ignored would let all 90 frames of the clip through.
        const int during = obs_output_get_total_frames(handler()->streamOutput) - before;
        // 30 frames a second: one second and the drain, well short of the clip's 90 frames.
        QVERIFY2(during < 75, qPrintable(QString::number(during)));
        QVERIFY(obs_output_stopped_internal(handler()->streamOutput));
    }

    // The outro refuses a file that does not open, and a program with no stream running.
    void outroRefusals()
    {
        const QString junk = tvc::test::TestEnvironment::root() + QStringLiteral("/junk.mp4");
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a media file");
        file.close();
        QVERIFY(!obs_outro_activate(junk.toUtf8().constData(), 1000000));
        QString clip;
        uint32_t timeoutMs = 0;
        QVERIFY(TVCServerStreamHandler::instance()->getOutroPolicy(clip, timeoutMs));
        // The clip itself is good this time, so the refusal can only come from there being no
        // running stream.
        QVERIFY(!obs_outro_activate(clip.toUtf8().constData(), 1000000));
        QVERIFY(!obs_outro_is_active());
    }

    // The map from the registered encoders: ffmpeg_aac's range, an unlisted AAC type's enabled
    // list items, never a listed system type.
    void bitrateMap()
    {
        const auto &map = GetAACEncoderBitrateMap();
        QVERIFY(!map.empty());
        QCOMPARE(QString::fromUtf8(GetAACEncoderForBitrate(160)), QStringLiteral("ffmpeg_aac"));
        QCOMPARE(QString::fromUtf8(GetAACEncoderForBitrate(2000)), QStringLiteral("tvc_test_aac"));
        // 2032 is in the type's list but disabled, so no encoder may be given for it.
        QVERIFY(!GetAACEncoderForBitrate(2032));
        QVERIFY(!GetAACEncoderForBitrate(16));
        QCOMPARE(QString::fromUtf8(FindAudioEncoderFromCodec("opus")), QStringLiteral("ffmpeg_opus"));
        QVERIFY(!FindAudioEncoderFromCodec("nonesuch"));
    }

    void closestBitrate_data()
    {
        QTest::addColumn<int>("wished");
        QTest::addColumn<int>("given");
        QTest::newRow("served") << 160 << 160;
        // 160 lies nearer to 170 than 192 does, yet 192 is expected: the rule is the next served
        // rate at or above the wish.
        QTest::newRow("between") << 170 << 192;
        QTest::newRow("below all") << 10 << 64;
        QTest::newRow("above ffmpeg_aac, below the list") << 1500 << 2000;
        // With no higher rate to go to, the highest served one is given.
        QTest::newRow("above all") << 9000 << 2000;
    }
    void closestBitrate()
    {
        QFETCH(int, wished);
        QFETCH(int, given);
        QCOMPARE(FindClosestAvailableAACBitrate(wished), given);
    }

    // CreateAACEncoder keeps an encoder of the right type, makes one for a fresh type and fails
    // for a bit rate nobody serves.
    void createAACEncoder()
    {
        OBSEncoder encoder;
        std::string type;
        QVERIFY(CreateAACEncoder(encoder, type, 128, "tst_aac", 1));
        QCOMPARE(QString::fromStdString(type), QStringLiteral("ffmpeg_aac"));
        obs_encoder_t *first = encoder;
        // The type still matches, so the encoder is kept although the rate changed from 128 to
        // 192.
        QVERIFY(CreateAACEncoder(encoder, type, 192, "tst_aac", 1));
        QCOMPARE(encoder.Get(), first);
        // An empty type does not match the existing encoder, so a new one has to take its place
        // under the same name.
        std::string fresh;
        QVERIFY(CreateAACEncoder(encoder, fresh, 192, "tst_aac", 1));
        QVERIFY(encoder.Get() != first);
        // No registered encoder offers 100. The failure also clears both the encoder and its type,
        // so that the caller is not left with a pair that does not fit the request.
        QVERIFY(!CreateAACEncoder(encoder, type, 100, "tst_aac", 1));
        QVERIFY(!encoder);
        QVERIFY(type.empty());
    }

    void stopCodeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        const char *names[] = {"Bad Path",  "Connect Failed", "Invalid Stream", "Error",
                               "Disconnected", "Unsupported", "No Space",       "Encoder Error"};
        // The names stand in the order of their codes, starting at -1: index 0, "Bad Path", is -1
        // and index 7, "Encoder Error", is -8. A new name belongs at the end, or the codes after
        // it shift.
        for (int i = 0; i < 8; ++i)
            QTest::newRow(names[i]) << -(i + 1) << QString::fromUtf8(names[i]);
        // Just past the last known code, and below it the success code 0: neither is an error with
        // a name.
        QTest::newRow("-9") << -9 << QStringLiteral("Unknown");
        QTest::newRow("0") << 0 << QStringLiteral("Unknown");
    }
    void stopCodeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(QString::fromUtf8(GetOutputErrorName(code)), name);
    }
};

TVC_TEST_MAIN_STUDIO(tst_advanced_output)

#include "tst_advanced_output.moc"
