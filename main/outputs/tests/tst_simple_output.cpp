// The simple output mode's handler with real libobs and its stock modules, a colour source at
// 1280 x 720 and nginx as ingest server: what the stream and the recordings hold (ffprobe),
// the order of the main window's callbacks, the stop codes with their log lines, the
// recording qualities and formats, file names, an unwritable file, the replay buffer and the virtual
// camera's hand-over to the main thread; and the recording paths' rules on real folders.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "OutputChecks.h"
#include "RecordingPaths.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCStudioAPI.h"
#include "user-dirs.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <obs-module.h>
#include <obs.hpp>
#include <util/config-file.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

// One minute for each wait on an output and for ffprobe. It is only an upper limit against
// hanging: the waits end as soon as their condition holds, so a large value costs time only when a
// test fails.
constexpr int kPatienceMs = 60000;
const char *kKey = "simple-key-51c0";

// What ffprobe finds in one media file. The defaults double as the failure value: no format, 0
// seconds and no codecs, which matches none of the expectations in the tests.
struct Probe {
    QString format;
    double duration = 0;
    QStringList codecs; // "h264 1280x720", "aac", ...
};

// Runs ffprobe on the file and blocks until it ends, then reads its JSON answer: container and
// duration from "format", one codec entry for each element of "streams". The program must be on
// the search path.
Probe probe(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format=format_name,duration:stream=codec_name,codec_type,width,height"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    Probe result;
    // A missing program, a timeout and a non-zero exit code all end here with the default Probe,
    // so the caller's comparison fails rather than this helper.
    if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    result.format = format.value(QStringLiteral("format_name")).toString();
    result.duration = format.value(QStringLiteral("duration")).toString().toDouble();
    // Sorted: containers differ in the order of their streams.
    for (const QJsonValue &value : root.value(QStringLiteral("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        QString codec = stream.value(QStringLiteral("codec_name")).toString();
        // Only video entries get their size, as in "h264 1280x720"; an audio entry stays the bare
        // codec name, so tests can count "aac" entries to count audio tracks.
        if (stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video"))
            codec += QStringLiteral(" %1x%2").arg(stream.value(QStringLiteral("width")).toInt())
                         .arg(stream.value(QStringLiteral("height")).toInt());
        result.codecs << codec;
    }
    // Expected lists have to be written in this order too: "aac" before "h264 1280x720",
    // "pcm_s16le" before "utvideo 1280x720".
    result.codecs.sort();
    return result;
}

// Text for failure messages, for example "matroska,webm 4.5s [aac, h264 1280x720]".
QString describe(const Probe &p)
{
    return QStringLiteral("%1 %2s [%3]").arg(p.format).arg(p.duration).arg(p.codecs.join(QStringLiteral(", ")));
}

// Creates an empty file, or empties one that exists. A failed QVERIFY marks the running test as
// failed but returns only from this helper, not from the test that called it.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Listening on port 0 lets the system pick a free port. The number is read before the local server
// is destroyed, and its destruction closes the port, so a connection to it is refused. Returns 0
// if listening failed.
quint16 closedLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Encoded stream outputs that take only the one audio codec of their id ("tvc_test_<codec>_output")
// and never start, and a service that names the output type of its "output" setting.
void registerCodecOutputs()
{
    // libobs keeps registered types for the life of the process, so a second call must not
    // register the same ids again.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each row is an output id and the single audio codec that output accepts; the id is what
    // codecService() takes as its argument.
    static const char *const kCodecs[][2] = {{"tvc_test_aac_output", "aac"},
                                             {"tvc_test_opus_output", "opus"},
                                             {"tvc_test_unserved_output", "tvc-unserved-codec"}};
    static obs_output_info outputs[3] = {};
    for (int i = 0; i < 3; ++i) {
        obs_output_info &info = outputs[i];
        info.id = kCodecs[i][0];
        info.flags = OBS_OUTPUT_AV | OBS_OUTPUT_ENCODED | OBS_OUTPUT_SERVICE;
        info.encoded_video_codecs = "h264";
        info.encoded_audio_codecs = kCodecs[i][1];
        info.get_name = [](void *) { return "Test codec output"; };
        // The output itself serves as the instance pointer, because libobs takes a null pointer
        // from create as a failure. There is no state of its own, so destroy has nothing to free.
        info.create = [](obs_data_t *, obs_output_t *output) -> void * { return output; };
        info.destroy = [](void *) {};
        // Refusing the start makes StartStreaming() return false, yet by then the output exists
        // and has its encoders, which is what streamAudioCodecs() inspects.
        info.start = [](void *) { return false; };
        info.stop = [](void *, uint64_t) {};
        info.encoded_packet = [](void *, encoder_packet *) {};
        obs_register_output(&info);
    }
    static obs_service_info service = {};
    service.id = "tvc_test_codec_service";
    service.get_name = [](void *) { return "Test codec service"; };
    service.create = [](obs_data_t *settings, obs_service_t *) -> void * {
        // The setting is copied into a string owned by the service instance. get_output_type hands
        // out a pointer into that string, so it stays valid until destroy deletes it.
        return new std::string(obs_data_get_string(settings, "output"));
    };
    service.destroy = [](void *data) { delete static_cast<std::string *>(data); };
    service.get_output_type = [](void *data) { return static_cast<std::string *>(data)->c_str(); };
    obs_register_service(&service);
}

// The id passed here becomes the service's output type. registerCodecOutputs() must have run
// first, or neither the service type nor the output type is known to libobs. The returned holder
// releases the service at the end of its scope.
OBSServiceAutoRelease codecService(const char *outputType)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "output", outputType);
    return obs_service_create("tvc_test_codec_service", "test_codec", settings, nullptr);
}

// Name of the encoder on audio track 0, or an empty string if the output has none. The name tells
// the stream's own encoder from an alternative one, which the codec alone could not do.
QString streamAudioEncoderName(obs_output_t *output)
{
    obs_encoder_t *encoder = obs_output_get_audio_encoder(output, 0);
    return encoder ? QString::fromUtf8(obs_encoder_get_name(encoder)) : QString();
}

} // namespace

// All tests share one main window and one open profile, both set up in initTestCase(). A test
// writes profile values, calls ResetOutputs() to get a handler built from them, drives that
// handler and then checks event numbers, libobs objects, log lines and files. Values a test
// changes carry over to the next one unless they are put back, so resets are usually placed before
// the checks that may end the test early.
class tst_simple_output : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Started before the main window is built and stopped after it is deleted; keep that order,
    // since the window's handler owns work inside libobs.
    tvc::test::OutputsTestStage m_stage;
    config_t *m_profile = nullptr;
    // The usual recording folder; cleanup() points the profile back to it after every test.
    QString m_folder;
    // Event numbers in the order the main window reported them. The tests wait for 1 after
    // starting a stream and 3 after its stop, 5 and 7 for a recording, 23 and 25 for the replay
    // buffer, 34 and 35 for the virtual camera; 2 and 6 must come between start and stop.
    QList<int> m_events;

    // Ask for the handler anew each time: ResetOutputs() replaces it, and a pointer kept from
    // before would belong to the old one.
    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    bool waitForEvent(int event) const
    {
        // An event already in the list satisfies the wait at once. Whoever waits for the same
        // number a second time within a test must clear m_events first.
        return tvc::test::waitFor([this, event]() { return m_events.contains(event); }, kPatienceMs);
    }

    static bool waitForFrames(obs_output_t *output, int frames)
    {
        // The tests count 30 frames to the second, so 120 frames stand for about four seconds of
        // output. Returns false if the count is not reached within the time limit.
        return tvc::test::waitFor([output, frames]() { return obs_output_get_total_frames(output) >= frames; },
                                  kPatienceMs);
    }

    // Only what runs: libobs 29 never ends the stop of an output that was not started, and its
    // release then waits for ever.
    void stopAll()
    {
        // These calls only ask for the stops; they may return while an output is still winding
        // down. Callers follow up with waitIdle() before they reuse or replace the handler.
        if (handler()->StreamingActive())
            handler()->StopStreaming(true);
        if (handler()->RecordingActive())
            handler()->StopRecording(true);
        if (handler()->ReplayBufferActive())
            handler()->StopReplayBuffer(true);
        if (handler()->VirtualCamActive())
            handler()->StopVirtualCam();
    }

    bool waitIdle() const
    {
        // Asks the handler instead of the event list, so it also works where no stop event is due,
        // as in cleanup() after a test that started nothing.
        return tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs);
    }

    void setString(const char *section, const char *key, const QString &value)
    {
        // Changes the open profile in memory only. libobs copies the text, so the temporary UTF-8
        // buffer may go at the end of the statement.
        config_set_string(m_profile, section, key, value.toUtf8().constData());
    }

    // Records until the file holds this many frames; the file written, or empty.
    QString recordFrames(const QString &folder, int frames)
    {
        // Without this, events 5 and 7 of an earlier recording in the same test would satisfy the
        // waits below before the new one has begun.
        m_events.clear();
        // The checks run in this order: start accepted, start reported, enough frames. The first
        // that fails ends the helper with an empty path, so callers need only check the result.
        if (!handler()->StartRecording() || !waitForEvent(5) || !waitForFrames(handler()->fileOutput, frames))
            return {};
        handler()->StopRecording(false);
        if (!waitForEvent(7) || !waitIdle())
            return {};
        // The lossless FFmpeg output takes its file as "url", the muxer as "path".
        OBSDataAutoRelease settings = obs_output_get_settings(handler()->fileOutput);
        // Only one of the two keys is set for a given output, and libobs returns an empty string
        // for a missing key, so joining them yields the path in both cases.
        const QString path = QString::fromUtf8(obs_data_get_string(settings, "path"))
            + QString::fromUtf8(obs_data_get_string(settings, "url"));
        // A file that was written somewhere other than the requested folder counts as a failure as
        // well. The comparison is by text, so folder must be given in the same form as the
        // profile's path.
        return QFile::exists(path) && path.startsWith(folder) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // An empty DISPLAY is refused like a missing one. Failing here ends the whole run, because
        // Qt Test runs no test function after a failed initTestCase().
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("simple-output-session", "simple-output-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        tvc::test::OutputsTestStage::registerTestVirtualCam();

        // Owned by this class and deleted in cleanupTestCase(), before the stage stops.
        m_main = new TVCBasic(nullptr, TVCDpiHelper());

        TVCOutputsTestAccess::collectionLoaded(m_main);
        // Every event of the main window lands in m_events. The lambda holds this object's
        // address, so the object must live as long as the main window; cleanupTestCase() deletes
        // the window first.
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this,
                                        {});
        const QString profileFolder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/simple");
        QVERIFY(QDir().mkpath(profileFolder));
        m_folder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_folder));
        m_profile = TVCOutputsTestAccess::openProfile(m_main, profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        config_set_string(m_profile, "Output", "Mode", "Simple");
        // With reconnecting on, a lost server would lead to new attempts instead of the stop event
        // and error code that streamFailures() waits for.
        config_set_bool(m_profile, "Output", "Reconnect", false);
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 2500);
        config_set_uint(m_profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(m_profile, "SimpleOutput", "StreamEncoder", "x264");
        config_set_string(m_profile, "SimpleOutput", "RecEncoder", "x264");
        // "Small" with "mkv" is the baseline the tests return to. It gives the recording an
        // encoder of its own, separate from the stream's.
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Small");
        config_set_string(m_profile, "SimpleOutput", "RecFormat", "mkv");
        setString("SimpleOutput", "FilePath", m_folder);
        // Builds the handler from the values above, so it has to come after the profile is open
        // and filled.
        m_main->ResetOutputs();
        QVERIFY(handler());
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase() stopped half way, so the main window or its
        // handler may be missing.
        if (m_main && handler()) {
            stopAll();
            waitIdle();
        }
        delete m_main;
        m_main = nullptr;
        // No event loop runs any more at this point, so objects left to deleteLater() are deleted
        // here by hand, while libobs is still up; the stage stops it next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // Runs before every test function and every data row, so each row begins with an empty event
    // list.
    void init() { m_events.clear(); }

    // A failed test leaves nothing running for the next one.
    void cleanup()
    {
        // Runs after every row, also when a check ended the test early. The next test may call
        // ResetOutputs() straight away, so the outputs must have come to rest here.
        stopAll();
        QVERIFY(waitIdle());
        setString("SimpleOutput", "FilePath", m_folder);
    }

    // ---- file paths and the replay buffer's name format, on real folders
    // Backslashes and no trailing separator: "/" only, and the missing folders are made.
    void pathWithBackslashesMakesItsFolders()
    {
        QTemporaryDir dir;
        // Where "/" is the only separator, a backslash is an ordinary character in a name. Passed
        // on unchanged, "\a\b" would become part of one odd folder name instead of the two nested
        // folders "a" and "b".
        const std::string folder = (dir.path() + QStringLiteral("\\a\\b")).toStdString();
        const std::string path = BuildRecordingPath(folder, "mkv", false, "take", false);
        QCOMPARE(QString::fromStdString(path), dir.path() + QStringLiteral("/a/b/take.mkv"));
        QVERIFY(QDir(dir.path() + QStringLiteral("/a/b")).exists());
    }

    // A taken name is numbered from 2 (a blank and parentheses, or "_" without blanks); with
    // overwrite the taken name is the target.
    void takenNamesAreNumbered_data()
    {
        QTest::addColumn<bool>("noSpace");
        QTest::addColumn<bool>("overwrite");
        // How many names are in use beforehand: 1 means "take.mkv" exists, 2 adds "take (2).mkv".
        // With both there, the first free number is 3.
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << false << false << 0 << QStringLiteral("take.mkv");
        QTest::newRow("taken once") << false << false << 1 << QStringLiteral("take (2).mkv");
        QTest::newRow("taken twice") << false << false << 2 << QStringLiteral("take (3).mkv");
        QTest::newRow("no space") << true << false << 1 << QStringLiteral("take_2.mkv");
        QTest::newRow("overwrite") << false << true << 2 << QStringLiteral("take.mkv");
    }
    void takenNamesAreNumbered()
    {
        QFETCH(bool, noSpace);
        QFETCH(bool, overwrite);
        QFETCH(int, taken);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (taken > 0)
            touch(dir.filePath(QStringLiteral("take.mkv")));
        if (taken > 1)
            touch(dir.filePath(QStringLiteral("take (2).mkv")));
        // Nothing is written by this call: the existing files alone decide the name. With
        // overwrite set, they are ignored and "take.mkv" comes back even when two names are taken.
        const std::string path = BuildRecordingPath(dir.path().toStdString(), "mkv", noSpace, "take", overwrite);
        QCOMPARE(QString::fromStdString(path), dir.filePath(expected));
    }

    // The formatted name comes from libobs's date specifiers, and is the last file name kept.
    void formattedNameIsRemembered()
    {
        QTemporaryDir dir;
        // Year and hour with a blank between them; the no-space flag turns the blank into "_",
        // giving a name such as "2031_07.flv". The pattern checks only the shape, since the digits
        // depend on the clock.
        const std::string path = BuildRecordingPath(dir.path().toStdString(), "flv", true, "%CCYY %hh", false);
        const QString name = QString::fromStdString(path).section(QLatin1Char('/'), -1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}_\\d{2}\\.flv$")).match(name).hasMatch(), qPrintable(name));
        // The kept name has its extension but no folder. It is read right after the call, as the
        // next BuildRecordingPath() would replace it.
        QCOMPARE(QString::fromStdString(GetLastRemuxFileName()), name);
    }

    void replayFormat_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        const QString format = QStringLiteral("%CCYY-%MM-%DD %hh-%mm-%ss");
        // A blank is put between prefix and format only if the prefix does not already end in one,
        // so "Replay" and "Replay " give the same text.
        QTest::newRow("default prefix") << QStringLiteral("Replay") << QString() << QStringLiteral("Replay ") + format;
        QTest::newRow("prefix ending in a blank") << QStringLiteral("Replay ") << QString()
                                                  << QStringLiteral("Replay ") + format;
        // Each reserved character becomes one "_": "a:b/c" turns into "a_b_c", and the seven after
        // the x into seven underscores. The joining blanks are added on both sides as usual.
        QTest::newRow("reserved characters") << QStringLiteral("a:b/c") << QStringLiteral("x?|\"<>*\\")
                                             << QStringLiteral("a_b_c ") + format + QStringLiteral(" x_______");
        // An empty prefix adds no blank in front of the format, and the suffix's own blank is not
        // doubled.
        QTest::newRow("suffix beginning with a blank") << QString() << QStringLiteral(" end")
                                                       << format + QStringLiteral(" end");
    }
    void replayFormat()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const std::string text = GetFormatString("%CCYY-%MM-%DD %hh-%mm-%ss", prefix.toUtf8().constData(),
                                                 suffix.toUtf8().constData());
        QCOMPARE(QString::fromStdString(text), expected);
    }

    void folderCheck()
    {
        QTemporaryDir dir;
        QVERIFY(IsUsableRecordingFolder(dir.path().toUtf8().constData()));
        // Empty and null are what an unset profile value may look like; both must be refused
        // without a crash.
        QVERIFY(!IsUsableRecordingFolder(""));
        QVERIFY(!IsUsableRecordingFolder(nullptr));
        QVERIFY(!IsUsableRecordingFolder((dir.path() + QStringLiteral("/gone")).toUtf8().constData()));
        // This path exists but is a file, so a check for mere existence would wrongly accept it.
        touch(dir.filePath(QStringLiteral("plain")));
        QVERIFY(!IsUsableRecordingFolder(dir.filePath(QStringLiteral("plain")).toUtf8().constData()));
    }

    // ---- the outputs
    // Streaming to nginx while recording: both hold H.264 at the output size and AAC for as
    // long as libobs sent frames; the callbacks come in order; a second start reuses the output.
    void streamWhileRecording()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), kKey);
        // The delay controls are hidden: whatever they hold, the stream has none.
        config_set_bool(m_profile, "Output", "DelayEnable", true);
        config_set_uint(m_profile, "Output", "DelaySec", 30);

        QVERIFY(handler()->StartStreaming(service));
        // The profile asks for 30 seconds at this moment, so a delay of 0 shows that the handler
        // does not pass the setting on. Both values are removed right after, before a later check
        // can end the test.
        QCOMPARE(obs_output_get_delay(handler()->streamOutput), 0u);
        config_remove_value(m_profile, "Output", "DelayEnable");
        config_remove_value(m_profile, "Output", "DelaySec");
        QVERIFY(handler()->StartRecording());
        // Both starts were asked for before either wait, so stream and recording run together and
        // their events may come in any order relative to each other.
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForEvent(5));
        obs_output_t *stream = handler()->streamOutput;
        QCOMPARE(QString::fromUtf8(obs_output_get_name(stream)), QStringLiteral("simple_stream"));
        QCOMPARE(QString::fromStdString(handler()->outputType), QStringLiteral("rtmp_output"));
        QVERIFY(streaming_active && recording_active);
        // About four seconds at 30 frames a second, long enough for the one-second tolerance on
        // the durations below to mean something.
        QVERIFY(waitForFrames(stream, 120));

        // The watermark is refreshed only once neither output runs.
        const QString refresh = QStringLiteral("No streaming & recording is active, set watermark refresh.");
        // The capture begins only now, so a refresh line from before the stop cannot count.
        tvc::test::LogCapture log;
        // The stream stops first while the recording still runs: no refresh line may appear yet.
        // The recording's stop then leaves nothing active, and the line must follow.
        handler()->StopStreaming(false);
        QVERIFY(waitForEvent(3));
        QVERIFY(!log.contains(refresh, "main/output"));
        handler()->StopRecording(false);
        QVERIFY(waitForEvent(7));
        QVERIFY(log.contains(refresh, "main/output"));
        QVERIFY(waitIdle());
        QVERIFY(!streaming_active && !recording_active);
        // A missing event has index -1. Events 1, 3, 5 and 7 were awaited above, so a missing 2 or
        // 6 gives -1 on the right of the first comparison and fails it.
        QVERIFY(m_events.indexOf(1) < m_events.indexOf(2) && m_events.indexOf(2) < m_events.indexOf(3));
        QVERIFY(m_events.indexOf(5) < m_events.indexOf(6) && m_events.indexOf(6) < m_events.indexOf(7));

        // Frames turned into seconds, 120 frames being 4.0. This is the length each file should
        // have, within one second.
        const double streamed = obs_output_get_total_frames(stream) / 30.0;
        const double recorded = obs_output_get_total_frames(handler()->fileOutput) / 30.0;
        const QStringList expected = {QStringLiteral("aac"), QStringLiteral("h264 1280x720")};
        // The server keeps its recording under the stream key, so the key given to customService()
        // has to be the one asked for here.
        const Probe server = probe(nginx.recordingOf(QString::fromUtf8(kKey)));
        QVERIFY2(server.codecs == expected && qAbs(server.duration - streamed) < 1.0,
                 qPrintable(describe(server) + QStringLiteral(" / %1s").arg(streamed)));
        const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        // Exactly one recording may lie in the shared folder, so other tests must not leave .mkv
        // files there. This test removes its own below.
        QCOMPARE(files.size(), 1);
        const Probe local = probe(QDir(m_folder).filePath(files.first()));
        QVERIFY2(local.codecs == expected && qAbs(local.duration - recorded) < 1.0,
                 qPrintable(describe(local) + QStringLiteral(" / %1s").arg(recorded)));
        QVERIFY(QFile::remove(QDir(m_folder).filePath(files.first())));

        // Event 1 from the first stream is still in the list and would end the next wait at once.
        m_events.clear();
        QVERIFY(handler()->StartStreaming(service));
        QVERIFY(waitForEvent(1));
        // The same pointer as in the first stream: for an unchanged output type the handler keeps
        // its output instead of making a new one.
        QCOMPARE(handler()->streamOutput.Get(), stream);
        handler()->StopStreaming(true);
        QVERIFY(waitForEvent(3));
        QVERIFY(waitIdle());
    }

    // A stream that cannot reach its server, and one whose server dies: the code, its name and
    // the output's last error in the stop line.
    void streamFailures_data()
    {
        QTest::addColumn<bool>("serverDies");
        QTest::addColumn<int>("code");
        QTest::newRow("unreachable port") << false << int(OBS_OUTPUT_CONNECT_FAILED);
        QTest::newRow("ingest killed") << true << int(OBS_OUTPUT_DISCONNECTED);
    }
    void streamFailures()
    {
        QFETCH(bool, serverDies);
        QFETCH(int, code);
        tvc::test::NginxRtmpServer nginx;
        QString url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(closedLoopbackPort());
        if (serverDies) {
            QVERIFY2(nginx.start(), qPrintable(nginx.error()));
            url = nginx.serverUrl();
        }
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(url, kKey);
        tvc::test::LogCapture log;

        // The start succeeds in both rows, because the connection is made in the background. An
        // unreachable server shows only later, as stop event 3 with its code.
        QVERIFY(handler()->StartStreaming(service));
        if (serverDies) {
            // The stream has to be up and sending before the server dies; killed earlier, it would
            // end as a failed connection instead of a lost one.
            QVERIFY(waitForEvent(1));
            QVERIFY(waitForFrames(handler()->streamOutput, 30));
            nginx.kill();
        }
        QVERIFY(waitForEvent(3));
        QVERIFY(waitIdle());
        const char *lastError = obs_output_get_last_error(handler()->streamOutput);
        // The expected text is put together like the logged one: code, its name, then the output's
        // last error passed through the same masking. The last two go into a single arg() call, so
        // a "%" followed by a digit in the name cannot be taken for a placeholder. A missing error
        // text counts as empty.
        const QString line = QStringLiteral("unexpected stopped due to error %1('%2'), msg '%3'.")
                                 .arg(code)
                                 .arg(QString::fromUtf8(GetOutputErrorName(code)),
                                      tvc_masking_stream_info(QString::fromUtf8(lastError ? lastError : "")));
        QVERIFY2(log.contains(line, "main/output"), qPrintable(log.messages("main/output").join(QLatin1Char('\n'))));
        // The unreachable server must never have led to a started event; only the row whose server
        // dies may have one.
        QVERIFY(!m_events.contains(1) || serverDies);
    }

    // A new stream output gets the stream's AAC encoder, or an encoder of the one codec it takes;
    // one whose codec no encoder serves fails the start and leaves the stream's AAC encoder to the
    // next output.
    void streamAudioCodecs()
    {
        registerCodecOutputs();
        // The handler keeps an alternative encoder for its life: the next tests get a new one.
        auto renew = qScopeGuard([this]() { m_main->ResetOutputs(); });
        tvc::test::LogCapture log;

        // The failing case comes first on purpose: the next start then shows that the stream's AAC
        // encoder was not lost or replaced by it.
        OBSServiceAutoRelease unserved = codecService("tvc_test_unserved_output");
        QVERIFY(!handler()->StartStreaming(unserved));
        QVERIFY(log.contains(QStringLiteral("Failed to load audio codec"), "main/output"));

        OBSServiceAutoRelease aac = codecService("tvc_test_aac_output");
        // False because the test output refuses to start, not because of its codec. The output id
        // and the encoder name below tell the two apart.
        QVERIFY(!handler()->StartStreaming(aac));
        QCOMPARE(QString::fromUtf8(obs_output_get_id(handler()->streamOutput)), QStringLiteral("tvc_test_aac_output"));
        QCOMPARE(streamAudioEncoderName(handler()->streamOutput), QStringLiteral("simple_aac"));

        OBSServiceAutoRelease opus = codecService("tvc_test_opus_output");
        QVERIFY(!handler()->StartStreaming(opus));
        // For Opus the handler cannot use its AAC encoder; the different name shows that a second
        // one was made, and the codec check that it is the right kind.
        QCOMPARE(streamAudioEncoderName(handler()->streamOutput), QStringLiteral("alt_audio_enc"));
        QCOMPARE(QString::fromUtf8(obs_encoder_get_codec(obs_output_get_audio_encoder(handler()->streamOutput, 0))),
                 QStringLiteral("opus"));
    }

    // A normal stop with nothing else running plays the outro, which then ends the stream by
    // itself: libobs reports the stop as its own.
    void normalStopPlaysTheOutro()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        OBSServiceAutoRelease service = tvc::test::OutputsTestStage::customService(nginx.serverUrl(), kKey);
        QVERIFY(handler()->StartStreaming(service));
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 30));

        tvc::test::LogCapture log;
        handler()->StopStreaming(false);
        // The outro is active as soon as the call returns, while the stream is still running to
        // carry it; event 3 comes only once the outro has ended the stream.
        QVERIFY(obs_outro_is_active());
        QVERIFY(handler()->StreamingActive());
        QVERIFY(waitForEvent(3));
        QVERIFY(obs_output_stopped_internal(handler()->streamOutput));
        // The outro may be cleared slightly after the stop event, so its end is awaited rather
        // than checked once.
        QVERIFY(tvc::test::waitFor([]() { return !obs_outro_is_active(); }, kPatienceMs));
        QVERIFY(!log.contains(QStringLiteral("start outro failed"), "main/output"));
        QVERIFY(waitIdle());
    }

    // Each handler asks libobs at most once per encoder and answers later calls from its cache;
    // a failed check (a family libobs does not have: its encoder keeps the type id but has no
    // name) warns on every call. The lossless recording passes as "FFmpeg" without asking; a
    // recording on the stream's encoder takes the stream's check and leaves its own flags clear.
    void encoderChecks_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("quality");
        // Which check is run: 1 is the stream, 2 the recording and 4 the replay buffer.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        // Expected number of questions to libobs for all three checks in the test together, so 1
        // means that the later two were answered from the cache.
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("name");
        const QString x264 = QStringLiteral("x264");
        const QString qsv = QStringLiteral("qsv");
        const QString small = QStringLiteral("Small");
        const QString shared = QStringLiteral("Stream");
        QTest::newRow("stream") << x264 << small << 1 << true << 1 << x264;
        QTest::newRow("stream of a family libobs lacks") << qsv << small << 1 << false << 1 << QString();
        QTest::newRow("own recording encoder") << x264 << small << 2 << true << 1 << x264;
        QTest::newRow("recording on the stream's encoder") << x264 << shared << 2 << true << 1 << x264;
        QTest::newRow("replay buffer on a stream encoder libobs lacks") << qsv << shared << 4 << false << 1 << QString();
        QTest::newRow("lossless recording") << x264 << QStringLiteral("Lossless") << 2 << true << 0
                                            << QStringLiteral("FFmpeg");
    }
    void encoderChecks()
    {
        QFETCH(QString, family);
        QFETCH(QString, quality);
        QFETCH(int, kind);
        QFETCH(bool, ok);
        QFETCH(int, asked);
        QFETCH(QString, name);
        // Puts the baseline encoder and quality back and builds a new handler on every way out;
        // the families used here would otherwise break the next recordings.
        const auto restore = qScopeGuard([this]() {
            setString("SimpleOutput", "StreamEncoder", QStringLiteral("x264"));
            setString("SimpleOutput", "RecQuality", QStringLiteral("Small"));
            m_main->ResetOutputs();
        });
        setString("SimpleOutput", "StreamEncoder", family);
        setString("SimpleOutput", "RecQuality", quality);
        m_main->ResetOutputs();
        // Failed checks open warnings; this object takes them and keeps their texts, which are
        // counted at the end.
        tvc::test::ModalAnswerer answerer;

        // The counter goes on over all handlers, so only the difference from here is compared.
        const uint64_t before = obs_encoder_avaliable_calls();
        QCOMPARE(RunEncoderChecking(handler(), kind), ok);
        QCOMPARE(RunEncoderChecking(handler(), kind), ok);
        std::string checked;
        // The replay buffer has no check of its own to call: like the recording, it is read
        // through CheckRecordEncoder().
        QCOMPARE(kind == 1 ? handler()->CheckStreamEncoder(checked) : handler()->CheckRecordEncoder(checked), ok);
        QCOMPARE(QString::fromStdString(checked), name);
        QCOMPARE(int(obs_encoder_avaliable_calls() - before), asked);
        // Set only in the row "own recording encoder". The shared encoder is noted as the
        // stream's, and the lossless recording asks nothing.
        QCOMPARE(handler()->recordEncoderChecked, kind != 1 && quality == QLatin1String("Small"));
        if (ok) {
            QCoreApplication::processEvents();
            // A warning would be posted rather than shown at once, so the loop runs for a moment
            // before its absence is taken as proof.
            tvc::test::spin(100);
            QVERIFY2(answerer.texts.isEmpty(), qPrintable(answerer.texts.join(QLatin1Char('|'))));
        } else {
            // Two warnings for three checks: one for each RunEncoderChecking() call.
            // CheckStreamEncoder() and CheckRecordEncoder() report failure only by their result.
            QVERIFY(tvc::test::waitFor([&answerer]() { return answerer.texts.size() == 2; }));
        }
    }

    // Immersive audio records two tracks, one per mix, unless TrackIndex is 1 or the format
    // is FLV, which holds one.
    void immersiveRecordingTracks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("trackIndex");
        QTest::addColumn<int>("audioTracks");
        QTest::newRow("mkv, two tracks") << "mkv" << 2 << 2;
        QTest::newRow("mkv, track index 1") << "mkv" << 1 << 1;
        QTest::newRow("flv holds one") << "flv" << 2 << 1;
    }
    void immersiveRecordingTracks()
    {
        QFETCH(QString, format);
        QFETCH(int, trackIndex);
        QFETCH(int, audioTracks);
        QTemporaryDir dir(tvc::test::TestEnvironment::root() + QStringLiteral("/immersive-XXXXXX"));
        setString("SimpleOutput", "FilePath", dir.path());
        setString("SimpleOutput", "RecFormat", format);
        config_set_uint(m_profile, "SimpleOutput", "TrackIndex", trackIndex);
        // Must be set before ResetOutputs(), so that the new handler is made for two mixes. It is
        // switched off again right after the recording, ahead of the checks, because it outlives
        // this handler.
        tvc_set_immersive_audio(true);
        m_main->ResetOutputs();
        // 45 frames are about a second and a half, enough for the file to hold both kinds of
        // track.
        const QString written = recordFrames(dir.path(), 45);
        tvc_set_immersive_audio(false);
        config_remove_value(m_profile, "SimpleOutput", "TrackIndex");
        setString("SimpleOutput", "RecFormat", QStringLiteral("mkv"));
        QVERIFY(!written.isEmpty());
        const Probe result = probe(written);
        QCOMPARE(result.codecs.count(QStringLiteral("aac")), audioTracks);
        QVERIFY2(result.codecs.contains(QStringLiteral("h264 1280x720")), qPrintable(describe(result)));
        m_main->ResetOutputs();
    }

    // The recording encoder's quality from the preset and the output size, applied before the
    // folder check: a missing folder then reports the bad path and starts nothing.
    void recordingQuality_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        // -1 marks the row in which no recording encoder of its own may exist. Otherwise smaller
        // pictures get a lower value, that is better quality: "Small" expects 21 at 720p but 23 at
        // 1080p.
        QTest::addColumn<int>("crf");
        QTest::addColumn<QString>("preset");
        QTest::newRow("HQ low-CPU 720p") << "HQ" << "x264_lowcpu" << 1280 << 720 << 12 << "ultrafast";
        QTest::newRow("HQ 1080p") << "HQ" << "x264" << 1920 << 1080 << 16 << "veryfast";
        QTest::newRow("Small 720p") << "Small" << "x264" << 1280 << 720 << 21 << "veryfast";
        QTest::newRow("Small 1080p capped") << "Small" << "x264" << 1920 << 1080 << 23 << "veryfast";
        QTest::newRow("Stream shares the encoders") << "Stream" << "qsv" << 1280 << 720 << -1 << "";
    }
    void recordingQuality()
    {
        QFETCH(QString, quality);
        QFETCH(QString, encoder);
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(int, crf);
        QFETCH(QString, preset);
        setString("SimpleOutput", "RecQuality", quality);
        setString("SimpleOutput", "RecEncoder", encoder);
        // The profile's size only feeds the quality calculation here. Nothing is recorded, so it
        // need not match the picture libobs really renders.
        config_set_uint(m_profile, "Video", "OutputCX", cx);
        config_set_uint(m_profile, "Video", "OutputCY", cy);
        // The missing folder makes the start fail after the encoder has been set up, so its
        // settings can be read without a recording running.
        setString("SimpleOutput", "FilePath", m_folder + QStringLiteral("/gone"));
        m_main->ResetOutputs();
        tvc::test::LogCapture log;

        QVERIFY(!handler()->StartRecording());
        // The baseline goes back into the profile before the checks, any of which may end the
        // test. The handler itself keeps the values it was built with.
        setString("SimpleOutput", "FilePath", m_folder);
        setString("SimpleOutput", "RecQuality", QStringLiteral("Small"));
        setString("SimpleOutput", "RecEncoder", QStringLiteral("x264"));
        QVERIFY(log.contains(TVCApp::LocaleText("Output.BadPath.Text")));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!obs_output_active(handler()->fileOutput));
        QVERIFY(!m_events.contains(5));

        // The lookup adds a reference, which the holder releases. It gives null when no encoder of
        // that name exists.
        OBSEncoderAutoRelease recorder = obs_get_encoder_by_name("simple_h264_recording");
        QCOMPARE(handler()->RecordingUsesStreamEncoder(), crf < 0);
        // With the quality "Stream" the recording uses the stream's encoder, so there are no
        // settings of its own to compare and the row ends here.
        if (crf < 0) {
            QVERIFY(!recorder);
            return;
        }
        QVERIFY(recorder);
        OBSDataAutoRelease settings = obs_encoder_get_settings(recorder);
        QCOMPARE(int(obs_data_get_int(settings, "crf")), crf);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "preset")), preset);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "rate_control")), QStringLiteral("CRF"));
    }

    // What each quality and format writes, and the name a taken file name gives way to.
    void recordingFiles_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("noSpace");
        QTest::addColumn<bool>("nameTaken");
        QTest::addColumn<QString>("file");
        // ffprobe's format name lists all names of the container it recognised, so mp4 and its
        // relatives appear as one long text that is compared as a whole.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("codecs");
        const QStringList h264 = {QStringLiteral("aac"), QStringLiteral("h264 1280x720")};
        QTest::newRow("mkv") << "Small" << "mkv" << false << false << "take.mkv" << "matroska,webm" << h264;
        QTest::newRow("mp4") << "Small" << "mp4" << false << false << "take.mp4" << "mov,mp4,m4a,3gp,3g2,mj2" << h264;
        QTest::newRow("flv, the stream's encoders") << "Stream" << "flv" << false << false << "take.flv" << "flv"
                                                    << h264;
        // The lossless quality ignores the chosen format: the profile says "mkv", but the file is
        // an .avi with uncompressed audio.
        QTest::newRow("lossless") << "Lossless" << "mkv" << false << false << "take.avi" << "avi"
                                  << QStringList{QStringLiteral("pcm_s16le"), QStringLiteral("utvideo 1280x720")};
        QTest::newRow("name taken") << "Small" << "mkv" << false << true << "take (2).mkv" << "matroska,webm" << h264;
        QTest::newRow("name taken, no blanks") << "Small" << "mkv" << true << true << "take_2.mkv" << "matroska,webm"
                                               << h264;
    }
    void recordingFiles()
    {
        QFETCH(QString, quality);
        QFETCH(QString, format);
        QFETCH(bool, noSpace);
        QFETCH(bool, nameTaken);
        QFETCH(QString, file);
        QFETCH(QString, container);
        QFETCH(QStringList, codecs);
        QTemporaryDir dir(tvc::test::TestEnvironment::root() + QStringLiteral("/files-XXXXXX"));
        // The empty file occupies the very name the recording would take. Overwriting is not
        // enabled, so the recording has to move on to "take (2).mkv" or "take_2.mkv".
        if (nameTaken) {
            QFile taken(dir.filePath(QStringLiteral("take.") + format));
            QVERIFY(taken.open(QIODevice::WriteOnly));
        }
        setString("SimpleOutput", "FilePath", dir.path());
        setString("SimpleOutput", "RecQuality", quality);
        setString("SimpleOutput", "RecFormat", format);
        config_set_bool(m_profile, "SimpleOutput", "FileNameWithoutSpace", noSpace);
        config_set_bool(m_profile, "SimpleOutput", "RecRB", true);
        setString("Output", "FilenameFormatting", QStringLiteral("take"));
        m_main->ResetOutputs();
        // The lossless recording has no replay buffer, whatever RecRB says.
        QCOMPARE(handler()->replayBuffer == nullptr, quality == QLatin1String("Lossless"));

        const QString written = recordFrames(dir.path(), 45);
        // All values are put back before the first comparison, which may end the test. An empty
        // path from a failed recording is caught by that comparison too.
        config_set_bool(m_profile, "SimpleOutput", "RecRB", false);
        config_set_bool(m_profile, "SimpleOutput", "FileNameWithoutSpace", false);
        setString("SimpleOutput", "FilePath", m_folder);
        setString("SimpleOutput", "RecQuality", QStringLiteral("Small"));
        setString("SimpleOutput", "RecFormat", QStringLiteral("mkv"));
        config_remove_value(m_profile, "Output", "FilenameFormatting");
        QCOMPARE(written, dir.filePath(file));
        const Probe result = probe(written);
        QVERIFY2(result.format == container && result.codecs == codecs, qPrintable(describe(result)));
        m_main->ResetOutputs();
    }

    // Recordings that cannot start: a recording encoder choice of no known family makes no
    // encoder; a folder in the place of the file (the profile allows overwriting) cannot be
    // written, and libobs's muxer must not see that twice. The warning line, and an alert
    // posted to the main thread, which a handler replaced meanwhile no longer shows.
    void failedStartAlertsOnlyALiveHandler_data()
    {
        QTest::addColumn<bool>("fileInTheWay");
        QTest::newRow("no encoder") << false;
        QTest::newRow("folder in the way") << true;
    }
    void failedStartAlertsOnlyALiveHandler()
    {
        QFETCH(bool, fileInTheWay);
        QTemporaryDir dir(tvc::test::TestEnvironment::root() + QStringLiteral("/blocked-XXXXXX"));
        // The generic text is expected when there is no encoder; the row with the folder in the
        // way replaces it with the text that names the path.
        QString text = TVCApp::LocaleText("Output.StartFailedGeneric");
        if (fileInTheWay) {
            // A folder called "take.mkv" blocks the file. Overwriting must be on, or the handler
            // would step aside to "take (2).mkv" and the start would succeed.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("take.mkv")));
            setString("SimpleOutput", "FilePath", dir.path());
            setString("Output", "FilenameFormatting", QStringLiteral("take"));
            config_set_bool(m_profile, "Output", "OverwriteIfExists", true);
            text = TVCApp::LocaleText("Output.UnableToWritePath").arg(dir.filePath(QStringLiteral("take.mkv")));
        } else {
            setString("SimpleOutput", "RecEncoder", QStringLiteral("none"));
        }
        m_main->ResetOutputs();
        tvc::test::LogCapture log;
        QStringList alerts;
        QTimer answerer;
        // A modal alert runs its own event loop and would hold up the test for good. This timer
        // still fires inside that loop, notes the window title and label texts, and closes the
        // alert.
        connect(&answerer, &QTimer::timeout, this, [&alerts]() {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                alerts << modal->windowTitle();
                for (QLabel *label : modal->findChildren<QLabel *>())
                    alerts << label->text();
                modal->close();
            }
        });
        answerer.start(20);

        QVERIFY(!handler()->StartRecording());
        QVERIFY(log.contains(QStringLiteral("Recording for SimpleOutput failed to start!"), "main/output"));
        // The handler is replaced before any posted event has been delivered, so the alert of the
        // first failed start belongs to a handler that is gone and must not open.
        m_main->ResetOutputs();
        // The alert posted for the old handler would open (and be answered) in here.
        QCoreApplication::sendPostedEvents();
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join(QLatin1Char('|'))));

        QVERIFY(!handler()->StartRecording());
        // Still empty right after the call, because the alert is posted and not opened inside
        // StartRecording(). It opens once the wait below runs the event loop.
        QVERIFY(alerts.isEmpty());
        QVERIFY(tvc::test::waitFor([&alerts, &text]() {
            return alerts.contains(TVCApp::LocaleText("Output.StartRecordingFailed")) && alerts.contains(text);
        }));
        // Another attempt on the same handler must fail in the same orderly way, and still without
        // a started event.
        QVERIFY(!handler()->StartRecording());
        QVERIFY(!m_events.contains(5));
        setString("SimpleOutput", "RecEncoder", QStringLiteral("x264"));
        config_remove_value(m_profile, "Output", "FilenameFormatting");
        config_remove_value(m_profile, "Output", "OverwriteIfExists");
        m_main->ResetOutputs();
    }

    // The replay buffer keeps its last seconds: a save writes "Replay …" into the folder, no
    // longer than the buffer plus a second, and reports success with no error text.
    void replayBufferSaves()
    {
        QTemporaryDir dir(tvc::test::TestEnvironment::root() + QStringLiteral("/replay-XXXXXX"));
        setString("SimpleOutput", "FilePath", dir.path());
        config_set_bool(m_profile, "SimpleOutput", "RecRB", true);
        config_set_int(m_profile, "SimpleOutput", "RecRBTime", 2);
        // The stream's encoders with a keyframe every half second: the buffer is cut at
        // keyframes, so it then holds the two seconds and at most half a second more.
        setString("SimpleOutput", "RecQuality", QStringLiteral("Stream"));
        config_set_bool(m_profile, "SimpleOutput", "UseAdvanced", true);
        setString("SimpleOutput", "x264Settings", QStringLiteral("keyint=15"));
        m_main->ResetOutputs();
        obs_output_t *replay = handler()->replayBuffer;
        QVERIFY(replay);
        std::atomic<int> saves{0};
        // Start values that differ from success (code 0, empty text), so a signal that never
        // brought its results cannot pass for a good save.
        std::atomic<long long> savedCode{1};
        std::string savedError = "unset";
        // The signal takes a plain function and one pointer, so the lambda cannot capture and
        // reaches the three variables through this struct. All of them must outlive the
        // connection.
        struct Seen {
            std::atomic<int> *saves;
            std::atomic<long long> *code;
            std::string *error;
        } seen{&saves, &savedCode, &savedError};
        OBSSignal listener(obs_output_get_signal_handler(replay), "replay_buffer_saved",
                           [](void *data, calldata_t *params) {
                               auto *s = static_cast<Seen *>(data);
                               const char *text = calldata_string(params, "last_error");
                               *s->error = text ? text : "(null)";
                               *s->code = calldata_int(params, "code");
                               // Counted last: the signal may come from another thread, and the
                               // test reads the text and code only after it has seen the count
                               // rise.
                               ++*s->saves;
                           },
                           &seen);
        tvc::test::LogCapture log;

        QVERIFY(handler()->StartReplayBuffer());
        QVERIFY(waitForEvent(23));
        OBSDataAutoRelease settings = obs_output_get_settings(replay);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "format")),
                 QStringLiteral("Replay %CCYY-%MM-%DD %hh-%mm-%ss"));
        // Only the time limits a buffer that shares the stream's encoders.
        QCOMPARE(obs_data_get_int(settings, "max_size_mb"), 0LL);
        QVERIFY(replaybuf_active && handler()->ReplayBufferActive());
        // Five seconds of frames, well over the two the buffer may keep, so a save that did not
        // drop the old part would be too long.
        QVERIFY(waitForFrames(replay, 5 * 30));
        m_main->ReplayBufferSave();
        QVERIFY(tvc::test::waitFor([&saves]() { return saves > 0; }, kPatienceMs));
        QCOMPARE(savedCode.load(), 0LL);
        QCOMPARE(QString::fromStdString(savedError), QString());
        QVERIFY(tvc::test::waitFor(
            [&log]() {
                // The file kind is looked up in the record's fields and the success in the end of
                // its message. The line may be written after the signal, hence the wait.
                for (const auto &record : log.lines("main/output"))
                    for (const auto &field : record.fields)
                        if (field.second == "ReplayBuffer Normally Saved")
                            return QString::fromStdString(record.message).endsWith(QLatin1String("successfully stopped."));
                return false;
            },
            kPatienceMs));

        handler()->StopReplayBuffer(false);
        QVERIFY(waitForEvent(25));
        QVERIFY(waitIdle());
        QVERIFY(!replaybuf_active);
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("Replay *.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const Probe result = probe(dir.filePath(files.first()));
        // Two seconds plus up to half a second from the keyframe cut give 2.0 to 2.5; the limits
        // leave half a second on either side.
        QVERIFY2(result.codecs == (QStringList{QStringLiteral("aac"), QStringLiteral("h264 1280x720")})
                     && result.duration > 1.5 && result.duration < 3.0,
                 qPrintable(describe(result)));
        // Disconnected before ResetOutputs() replaces the output whose signals it listens to, and
        // before the local variables behind it go.
        listener.Disconnect();
        setString("SimpleOutput", "FilePath", m_folder);
        config_set_bool(m_profile, "SimpleOutput", "RecRB", false);
        config_set_bool(m_profile, "SimpleOutput", "UseAdvanced", false);
        setString("SimpleOutput", "RecQuality", QStringLiteral("Small"));
        m_main->ResetOutputs();
    }

    // The camera plug-in's output: its start and stop reach the main window; its auto-stop
    // request runs on the main thread, and not at all once that handler is gone.
    void virtualCamera()
    {
        // The switch matters only while ResetOutputs() builds the handler. Turning it off again at
        // once means that the next handler has no camera, which the last check relies on.
        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        m_main->ResetOutputs();
        TVCOutputsTestAccess::setVcamEnabled(m_main, false);
        obs_output_t *cam = handler()->virtualCam;
        QVERIFY(cam);
        QVERIFY(handler()->StartVirtualCam());
        QVERIFY(waitForEvent(34));
        QVERIFY(handler()->VirtualCamActive());

        tvc::test::LogCapture log;
        calldata_t cd = {};
        signal_handler_signal(obs_output_get_signal_handler(cam), "vcam_auto_stop", &cd);
        // The signal has returned but the stop has not run: the request was posted. It takes
        // effect when the wait for event 35 runs the event loop.
        QVERIFY(!log.contains(QStringLiteral("[vcam] BasicOutputHandler::StopVirtualCam")));
        QVERIFY(waitForEvent(35));
        QVERIFY(log.contains(QStringLiteral("[vcam] BasicOutputHandler::StopVirtualCam")));
        QVERIFY(waitIdle());

        log.clear();
        // Holds a reference of its own, so the output does not vanish with the handler that is
        // replaced two lines further on.
        OBSOutput kept = cam;
        signal_handler_signal(obs_output_get_signal_handler(cam), "vcam_auto_stop", &cd);
        // Replaces the handler while the second request is still waiting. The log must then show
        // that the signal was received, but no call to StopVirtualCam() from the old handler.
        m_main->ResetOutputs();
        QCoreApplication::sendPostedEvents();
        QVERIFY(log.contains(QStringLiteral("[vcam] Auto stop virtual camera")));
        QVERIFY(!log.contains(QStringLiteral("[vcam] BasicOutputHandler::StopVirtualCam")));
        QVERIFY(!handler()->virtualCam);
    }
};

TVC_TEST_MAIN_STUDIO(tst_simple_output)

#include "tst_simple_output.moc"
