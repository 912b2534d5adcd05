// Streaming and recording from the main window against a real ingest server (nginx with its
// RTMP module on loopback) with libobs, its stock modules and a colour source at 1280 x 720: the
// stream and the local file are checked with ffprobe, refused starts reach the coordinator with
// their codes, a lost server and a frozen one end the stream as the user expects, and no log line
// holds the stream key.
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "NginxRtmpServer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "TVCStudioAPI.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tracelog-flush.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

using tvc::test::ModalAnswerer;
using tvc::test::probeStreams;

constexpr int kPatienceMs = 60000;
const char *kKey = "tvc-key-7f3a9c51e2";

// H.264 at 1280 x 720 and AAC.
bool isStudioMedia(const QJsonArray &streams, QString *why)
{
    bool video = false, audio = false;
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString codec = stream.value(QStringLiteral("codec_name")).toString();
        if (codec == QLatin1String("h264") && stream.value(QStringLiteral("width")).toInt() == 1280
            && stream.value(QStringLiteral("height")).toInt() == 720)
            video = true;
        if (codec == QLatin1String("aac"))
            audio = true;
    }
    *why = QString::fromUtf8(QJsonDocument(streams).toJson(QJsonDocument::Compact));
    return video && audio;
}

// The coordinator's result lines with their codes, in order.
QList<int> resultCodes(const tvc::test::LogCapture &log, const char *kind)
{
    QList<int> codes;
    for (const auto &record : log.lines("PlatformService")) {
        const QString message = QString::fromStdString(record.message);
        if (message.startsWith(QString::fromUtf8(kind) + QStringLiteral(" result:")))
            codes << message.section(QStringLiteral("code "), 1).toInt();
    }
    return codes;
}

} // namespace

class tst_outputs : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    tvc::test::OutputsTestStage m_stage;
    config_t *m_profile = nullptr;
    QString m_recordFolder;
    QList<int> m_events;
    // Extension events with their values.
    QList<QPair<int, QVariantList>> m_extended;

    OBSServiceAutoRelease makeService(const QString &server, const char *key = kKey)
    {
        return tvc::test::OutputsTestStage::customService(server, key);
    }

    void useServer(const QString &server)
    {
        OBSServiceAutoRelease service = makeService(server);
        m_main->SetService(service);
    }

    // Starts the ingest server and points the window's service at it.
    bool serve(tvc::test::NginxRtmpServer &nginx)
    {
        if (!nginx.start()) {
            qWarning("nginx: %s", qPrintable(nginx.error()));
            return false;
        }
        useServer(nginx.serverUrl());
        return true;
    }

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    bool waitForEvent(int event, int timeoutMs = kPatienceMs)
    {
        return tvc::test::waitFor([this, event]() { return m_events.contains(event); }, timeoutMs);
    }

    // The default Alt+R save binding, or none.
    // With keyframes every half second when it shares the stream's encoders, so that a save
    // holds about the buffer's length.
    void useReplayBuffer(bool on, const char *hotkeys = "{\"ReplayBuffer.Save\":[{\"alt\":true,\"key\":\"OBS_KEY_R\"}]}",
                         const char *quality = "Stream")
    {
        config_set_bool(m_profile, "SimpleOutput", "RecRB", on);
        config_set_int(m_profile, "SimpleOutput", "RecRBTime", 4);
        config_set_string(m_profile, "Hotkeys", "ReplayBuffer", hotkeys);
        config_set_string(m_profile, "SimpleOutput", "RecQuality", on ? quality : "Small");
        config_set_bool(m_profile, "SimpleOutput", "UseAdvanced", on);
        config_set_string(m_profile, "SimpleOutput", "x264Settings", "keyint=15");
        m_main->ResetOutputs();
    }

    // Streams until libobs has sent this many frames to the server.
    bool waitForFrames(obs_output_t *output, int frames)
    {
        return tvc::test::waitFor([output, frames]() { return obs_output_get_total_frames(output) >= frames; },
                                  kPatienceMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("outputs-session", "outputs-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());

        m_main = new TVCBasic(nullptr, TVCDpiHelper());

        TVCOutputsTestAccess::collectionLoaded(m_main);
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this,
                                        {});
        m_main->api()->addEventCallback(
            [this](int event, const QVariantList &args, void *) { m_extended << qMakePair(event, args); }, this, {},
            TVCStudioAPI::EventKind::Extension);

        const QString profileFolder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/test");
        QVERIFY(QDir().mkpath(profileFolder));
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
        m_profile = TVCOutputsTestAccess::openProfile(m_main, profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        config_set_string(m_profile, "Output", "Mode", "Simple");
        config_set_uint(m_profile, "Output", "MaxRetries", 0);
        config_set_uint(m_profile, "Output", "RetryDelay", 1);
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 2500);
        config_set_uint(m_profile, "SimpleOutput", "ABitrate", 160);
        config_set_string(m_profile, "SimpleOutput", "FilePath", m_recordFolder.toUtf8().constData());
        config_set_string(m_profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Small");
        m_main->ResetOutputs();
        QVERIFY(handler());
    }

    void cleanupTestCase()
    {
        if (handler()) {
            if (handler()->StreamingActive())
                handler()->StopStreaming(true);
            if (handler()->RecordingActive())
                handler()->StopRecording(true);
            tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs);
        }
        delete m_main;
        m_main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    void init()
    {
        m_events.clear();
        m_extended.clear();
    }

    // Streaming and recording five seconds: the server received H.264 at the output size with
    // AAC, and so did the local file; a second start while streaming is refused with 9005.
    void streamAndRecordReachServerAndFile()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(serve(nginx));
        tvc::test::LogCapture log;
        ModalAnswerer answerer;

        QVERIFY(m_main->StartStreaming());
        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForEvent(5));
        QVERIFY(m_events.indexOf(0) < m_events.indexOf(1));
        QVERIFY(m_events.indexOf(4) < m_events.indexOf(5));
        QVERIFY(waitForFrames(handler()->streamOutput, 150));
        QVERIFY(waitForFrames(handler()->fileOutput, 150));

        QVERIFY(!m_main->StartStreaming());
        QVERIFY(resultCodes(log, "live").contains(9005));
        QVERIFY(answerer.said(TVCApp::LocaleText("live.abort.stream.active")));
        QVERIFY(m_main->StreamingActive());

        m_main->StopStreaming();
        QVERIFY(m_main->StopRecording());
        QVERIFY(waitForEvent(3));
        QVERIFY(!m_main->StreamingActive());
        QVERIFY(waitForEvent(7));
        QVERIFY(!m_main->RecordingActive());
        QVERIFY(log.contains(QStringLiteral("==== Streaming Stop"), "main/output"));
        QVERIFY(log.contains(QStringLiteral("==== Recording Stop"), "main/output"));
        // A clean stop reports no abort to the coordinator.
        QVERIFY(!log.contains(QStringLiteral("live abort because obs error code"), "PlatformService"));

        QString why;
        QVERIFY2(isStudioMedia(probeStreams(nginx.recordingOf(QString::fromUtf8(kKey))), &why), qPrintable(why));
        const QStringList files = QDir(m_recordFolder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(isStudioMedia(probeStreams(QDir(m_recordFolder).filePath(files.first())), &why), qPrintable(why));
    }

    // The stream as nginx received it has a key frame every 2 s at 30 fps, not x264's 250 frames.
    void streamKeyFramesEveryTwoSeconds()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(serve(nginx));
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 7 * 30));
        m_main->StopStreaming();
        QVERIFY(waitForEvent(3));

        const QList<double> times = tvc::test::probeKeyFrameTimes(nginx.recordingOf(QString::fromUtf8(kKey)));
        // x264 adds one at a cut (the outro's start), never a longer gap.
        QVERIFY2(times.size() >= 3, qPrintable(QStringLiteral("key frames: %1").arg(times.size())));
        QVERIFY2(std::abs(times[1] - times[0] - 2.0) < 0.1,
                 qPrintable(QStringLiteral("first key frames at %1 s and %2 s").arg(times[0]).arg(times[1])));
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] < 2.0 + 0.1,
                     qPrintable(QStringLiteral("key frames at %1 s and %2 s").arg(times[i - 1]).arg(times[i])));
    }

    // Refused starts: each reaches the coordinator with its code, the outputs stay idle, and
    // only the missing folder shows its box.
    void refusedStartsReachCoordinator()
    {
        tvc::test::LogCapture log;
        ModalAnswerer answerer;

        TVCOutputsTestAccess::setOutputsDisabled(m_main, 1);
        QVERIFY(!m_main->StartStreaming());
        TVCOutputsTestAccess::setOutputsDisabled(m_main, 0);
        QCOMPARE(resultCodes(log, "live"), QList<int>{9006});
        QVERIFY(answerer.texts.isEmpty());
        QVERIFY(!m_events.contains(0));

        const QByteArray folder = m_recordFolder.toUtf8();
        const QByteArray missing = (m_recordFolder + QStringLiteral("/gone")).toUtf8();
        config_set_string(m_profile, "SimpleOutput", "FilePath", missing.constData());
        QVERIFY(!m_main->StartRecording());
        config_set_string(m_profile, "SimpleOutput", "FilePath", folder.constData());
        QCOMPARE(resultCodes(log, "record"), QList<int>{9013});
        QVERIFY(answerer.said(TVCApp::LocaleText("Output.DirNotExist.Msg")));
        QVERIFY(!m_main->RecordingActive());

        TVCOutputsTestAccess::dropOutputHandler(m_main);
        QVERIFY(!m_main->StartStreaming());
        QVERIFY(!m_main->StartRecording());
        m_main->ResetOutputs();
        QCOMPARE(resultCodes(log, "live"), (QList<int>{9006, 9004}));
        QCOMPARE(resultCodes(log, "record"), (QList<int>{9013, 9009}));
    }

    // The server goes away mid-stream: with no retries the stream ends with the disconnect
    // text, and the coordinator hears the libobs code.
    void lostServerGivesDisconnectText()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(serve(nginx));
        tvc::test::LogCapture log;
        ModalAnswerer answerer;

        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 30));
        nginx.kill();
        QVERIFY(waitForEvent(3));
        // Stopped as soon as the stop has been told, though libobs marks the output inactive
        // a moment later: a new start goes through.
        QVERIFY(!m_main->StreamingActive());

        QVERIFY(log.contains(TVCApp::LocaleText("Output.ConnectFail.Disconnected"), "main/output"));
        QVERIFY(resultCodes(log, "live").contains(OBS_OUTPUT_DISCONNECTED));
        QVERIFY(log.contains(QStringLiteral("live abort because obs error code:-5"), "PlatformService"));
    }

    // A frozen server never lets the stream drain: ten seconds after the stop request the stop
    // is forced.
    void frozenServerForcesStopAfterTenSeconds()
    {
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(serve(nginx));
        // A high constant rate (x264 fills up to it) fills the connection's buffers in seconds.
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 40000);
        tvc::test::LogCapture log;
        ModalAnswerer answerer;

        QVERIFY(m_main->StartStreaming());
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 2500);
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForFrames(handler()->streamOutput, 30));
        nginx.pause();
        // The sender is stuck once the bytes sent stop growing while frames keep coming.
        obs_output_t *stream = handler()->streamOutput;
        uint64_t lastBytes = 0;
        int stillSamples = 0;
        QVERIFY(tvc::test::waitFor(
            [&]() {
                tvc::test::spin(500);
                const uint64_t bytes = obs_output_get_total_bytes(stream);
                stillSamples = bytes == lastBytes ? stillSamples + 1 : 0;
                lastBytes = bytes;
                return stillSamples >= 4;
            },
            kPatienceMs));

        QElapsedTimer sinceStop;
        sinceStop.start();
        m_main->StopStreaming();
        QVERIFY(tvc::test::waitFor(
            [&log]() {
                return log.contains(QStringLiteral("Unfortunately, Can't stop stream in 10 seconds, Force to stop now"),
                                    "main/output");
            },
            kPatienceMs));
        // A coarse Qt timer may fire up to 5 % early.
        QVERIFY2(sinceStop.elapsed() >= 9500, qPrintable(QString::number(sinceStop.elapsed())));
        QVERIFY(log.contains(QStringLiteral("SimpleOutput::StopStreaming is called, force = true."), "main/output"));

        nginx.kill();
        QVERIFY(waitForEvent(3));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->StreamingActive(); }));
    }

    // The user's message for each libobs stop code, and which codes reach the coordinator.
    void stopCodeMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("withError");
        QTest::addColumn<bool>("reported");
        QTest::newRow("bad path") << -1 << QStringLiteral("Output.ConnectFail.BadPath") << false << true;
        QTest::newRow("connect failed") << -2 << QStringLiteral("Output.ConnectFail.ConnectFailed") << true << true;
        QTest::newRow("invalid stream") << -3 << QStringLiteral("Output.ConnectFail.InvalidStream") << false << true;
        QTest::newRow("error") << -4 << QStringLiteral("Output.ConnectFail.Error") << true << true;
        QTest::newRow("disconnected") << -5 << QStringLiteral("Output.ConnectFail.Disconnected") << true << true;
        QTest::newRow("unsupported") << -6 << QStringLiteral("Output.ConnectFail.Error") << true << false;
        QTest::newRow("no space") << -7 << QStringLiteral("Output.ConnectFail.Error") << true << false;
        QTest::newRow("encoding error") << -8 << QStringLiteral("Output.StreamEncodeError.Msg") << false << true;
    }
    void stopCodeMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, key);
        QFETCH(bool, withError);
        QFETCH(bool, reported);
        tvc::test::LogCapture log;
        ModalAnswerer answerer;
        const QString error = QStringLiteral("the peer said no");
        m_main->StreamingStop(code, error);

        const QString text = TVCApp::LocaleText(key.toUtf8().constData());
        // Without a visible main frame the message goes to the tray; an encoding error has a box.
        const QStringList shown = answerer.texts + log.messages("main/output");
        bool found = false;
        for (const QString &line : shown)
            found = found || (line.contains(text) && line.contains(error) == withError);
        QVERIFY2(found, qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(resultCodes(log, "live").contains(code), reported);
        QCOMPARE(m_events.count(3), 1);
    }

    // Callbacks that arrive after the window is marked destroyed only log: each slot is reached
    // by its declared name, as the output handler invokes it.
    void lateCallbacksOnlyLog_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("arguments");
        QTest::newRow("StreamingStart") << QStringLiteral("StreamingStart") << 0;
        QTest::newRow("StreamStopping") << QStringLiteral("StreamStopping") << 0;
        QTest::newRow("StreamingStop") << QStringLiteral("StreamingStop") << 2;
        QTest::newRow("StreamDelayStarting") << QStringLiteral("StreamDelayStarting") << 1;
        QTest::newRow("StreamDelayStopping") << QStringLiteral("StreamDelayStopping") << 1;
        QTest::newRow("RecordingStart") << QStringLiteral("RecordingStart") << 0;
        QTest::newRow("RecordStopping") << QStringLiteral("RecordStopping") << 0;
        QTest::newRow("RecordingStop") << QStringLiteral("RecordingStop") << 2;
        QTest::newRow("ReplayBufferStart") << QStringLiteral("ReplayBufferStart") << 0;
        QTest::newRow("ReplayBufferStopping") << QStringLiteral("ReplayBufferStopping") << 0;
        QTest::newRow("ReplayBufferStop") << QStringLiteral("ReplayBufferStop") << 1;
        QTest::newRow("ReplayBufferSaved") << QStringLiteral("ReplayBufferSaved") << 2;
    }
    void lateCallbacksOnlyLog()
    {
        QFETCH(QString, slot);
        QFETCH(int, arguments);
        tvc::test::LogCapture log;
        tvc_set_main_window_destroyed(true);
        const QByteArray name = slot.toUtf8();
        bool invoked = false;
        if (arguments == 0)
            invoked = QMetaObject::invokeMethod(m_main, name.constData(), Qt::QueuedConnection);
        else if (arguments == 1)
            invoked = QMetaObject::invokeMethod(m_main, name.constData(), Qt::QueuedConnection, Q_ARG(int, 5));
        else
            invoked = QMetaObject::invokeMethod(m_main, name.constData(), Qt::QueuedConnection, Q_ARG(int, -5),
                                                Q_ARG(QString, QStringLiteral("late")));
        QCoreApplication::sendPostedEvents(m_main);
        tvc_set_main_window_destroyed(false);

        QVERIFY(invoked);
        QCOMPARE(log.messages("main/main-menu"), QStringList{QStringLiteral("Invalid invoking in TVCBasic::") + slot});
        QVERIFY(m_events.isEmpty());
        QVERIFY(m_extended.isEmpty());
        QVERIFY(log.messages("PlatformService").isEmpty());
    }

    // A server address with user-info: the start fails, and neither its password nor the key
    // is in any log line.
    void noLogLineHoldsTheSecrets()
    {
        tvc::test::LogCapture log;
        ModalAnswerer answerer;
        useServer(QStringLiteral("rtmp://tvcuser:tvc-pass-93d1@127.0.0.1:1/live"));
        if (m_main->StartStreaming())
            QVERIFY(waitForEvent(3));

        tvc_log_flush();
        QDirIterator it(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/tracelog"),
                        {QStringLiteral("*.jsonl")}, QDir::Files, QDirIterator::Subdirectories);
        int lines = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray &line : file.readAll().split('\n')) {
                lines += !line.isEmpty();
                QVERIFY2(!line.contains(kKey), line.constData());
                QVERIFY2(!line.contains("tvc-pass-93d1"), line.constData());
            }
        }
        // The stream tests above logged their starts and stops into these files.
        QVERIFY(lines > 0);
        QVERIFY(log.contains(QStringLiteral("==== Streaming Stop"), "main/output")
                || log.contains(QStringLiteral("live abort because start prepare push streaming failed"),
                                "PlatformService"));
    }

    // Pause exists only when the recording has encoders of its own.
    void pauseFollowsTheRecordingQuality_data()
    {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<bool>("pausable");
        QTest::newRow("own encoders") << QStringLiteral("Small") << true;
        QTest::newRow("the stream's encoders") << QStringLiteral("Stream") << false;
    }
    void pauseFollowsTheRecordingQuality()
    {
        QFETCH(QString, quality);
        QFETCH(bool, pausable);
        config_set_string(m_profile, "SimpleOutput", "RecQuality", quality.toUtf8().constData());
        m_main->ResetOutputs();
        QCOMPARE(handler()->RecordingUsesStreamEncoder(), !pausable);

        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        QVERIFY(waitForFrames(handler()->fileOutput, 10));
        m_main->PauseRecording();
        QCOMPARE(obs_output_paused(handler()->fileOutput), pausable);
        QCOMPARE(recording_paused.load(), pausable);
        QCOMPARE(m_events.contains(31), pausable);
        m_main->UnpauseRecording();
        QVERIFY(!obs_output_paused(handler()->fileOutput));
        QVERIFY(!recording_paused.load());
        QCOMPARE(m_events.contains(32), pausable);

        QVERIFY(m_main->StopRecording());
        QVERIFY(waitForEvent(7));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->RecordingActive(); }));
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Small");
        m_main->ResetOutputs();
    }

    // A pause taken back at once (a double click on the pause button): once the frames of the
    // pause have gone by, the recording still takes new frames, and its stop ends it.
    void pauseTakenBackAtOnceRecordsOn()
    {
        m_main->ResetOutputs();
        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        QVERIFY(waitForFrames(handler()->fileOutput, 10));
        m_main->PauseRecording();
        QVERIFY(recording_paused.load());
        m_main->UnpauseRecording();
        QVERIFY(!obs_output_paused(handler()->fileOutput));
        tvc::test::spin(500);
        const int frames = obs_output_get_total_frames(handler()->fileOutput);
        QVERIFY2(waitForFrames(handler()->fileOutput, frames + 15),
                 qPrintable(QStringLiteral("%1 frames").arg(obs_output_get_total_frames(handler()->fileOutput))));
        QVERIFY(m_main->StopRecording());
        QVERIFY(waitForEvent(7));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->RecordingActive(); }));
    }

    // The recording folder goes away while recording: the watch stops the recording as the
    // program's own stop (so a stream would go on) and says why.
    void missingFolderStopsRecordingByProgram()
    {
        tvc::test::LogCapture log;
        ModalAnswerer answerer;
        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        const QString moved = m_recordFolder + QStringLiteral(".moved");
        QVERIFY(QDir().rename(m_recordFolder, moved));

        QVERIFY(waitForEvent(7));
        QVERIFY(TVCChannelDataAPI::getInstance()->stopRecordingOnly.load());
        QVERIFY(log.contains(QStringLiteral("Recording stopped because of low disk space"), "main/output"));
        QVERIFY(answerer.said(TVCApp::LocaleText("Output.RecordNoSpace.Msg")));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->RecordingActive(); }));
        TVCChannelDataAPI::getInstance()->stopRecordingOnly = false;
        QVERIFY(QDir().rename(moved, m_recordFolder));
    }

    // With recording tied to the stream: the stream's start and stop take the recording along,
    // the user's end of the recording ends the stream, the program's own end does not.
    void recordingFollowsTheStream()
    {
        config_t *global = GetGlobalConfig();
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", true);
        config_set_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops", false);
        tvc::test::NginxRtmpServer nginx;
        QVERIFY(serve(nginx));
        tvc::test::LogCapture log;
        ModalAnswerer answerer;

        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForEvent(5));
        const QString moved = m_recordFolder + QStringLiteral(".moved");
        QVERIFY(QDir().rename(m_recordFolder, moved));
        QVERIFY(waitForEvent(7));
        // Whatever the recording's end queued has run now.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!log.contains(QStringLiteral("main: StopStreaming"), "main"));
        QVERIFY(m_main->StreamingActive());
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->RecordingActive(); }));
        QVERIFY(QDir().rename(moved, m_recordFolder));
        TVCChannelDataAPI::getInstance()->stopRecordingOnly = false;

        m_events.clear();
        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        QVERIFY(m_main->StopRecording());
        QVERIFY(waitForEvent(7));
        QVERIFY(waitForEvent(3));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->StreamingActive() && !m_main->RecordingActive(); }));

        m_events.clear();
        QVERIFY(m_main->StartStreaming());
        QVERIFY(waitForEvent(1));
        QVERIFY(waitForEvent(5));
        m_main->StopStreaming();
        QVERIFY(waitForEvent(3));
        QVERIFY(waitForEvent(7));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->StreamingActive() && !m_main->RecordingActive(); }));
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", false);
    }

    // The replay buffer through the window, with the default save binding: five seconds in, a
    // save writes about the buffer's length of H.264 and AAC; a stop after the stopping
    // callback is forced.
    void replayBufferSavesThroughTheWindow()
    {
        useReplayBuffer(true);
        tvc::test::LogCapture log;
        ModalAnswerer answerer;
        m_main->StartReplayBuffer();
        QVERIFY(waitForEvent(22));
        QVERIFY(waitForEvent(23));
        QVERIFY(m_main->ReplayBufferActive());
        QVERIFY(log.contains(QStringLiteral("==== Replay Buffer Start"), "main/output"));
        QVERIFY(waitForFrames(handler()->replayBuffer, 5 * 30));
        m_main->ReplayBufferSave();
        const QDir folder(m_recordFolder);
        QVERIFY(tvc::test::waitFor(
            [&log]() { return log.contains(QStringLiteral("successfully stopped."), "main/output"); }, kPatienceMs));
        const QStringList files = folder.entryList({QStringLiteral("Replay *.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString replay = folder.filePath(files.first());
        QString why;
        QVERIFY2(isStudioMedia(probeStreams(replay), &why), qPrintable(why));
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                 QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), replay});
        QVERIFY(probe.waitForFinished(kPatienceMs));
        const double duration = probe.readAllStandardOutput().trimmed().toDouble();
        QVERIFY2(duration > 3.0 && duration < 5.0, qPrintable(QString::number(duration)));

        m_main->ReplayBufferStopping();
        m_main->StopReplayBuffer();
        QVERIFY(log.contains(QStringLiteral("SimpleOutput::StopReplayBuffer is called, force = true."), "main/output"));
        QVERIFY(waitForEvent(25));
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->ReplayBufferActive() && !handler()->Active(); }));
        QVERIFY(QFile::remove(replay));
        useReplayBuffer(false);
    }

    // Without a save binding the user's start says so and starts nothing; the start that goes
    // with a stream start stays silent.
    void replayBufferNeedsASaveBinding()
    {
        useReplayBuffer(true, "");
        ModalAnswerer answerer;
        m_main->StartReplayBuffer();
        QVERIFY(tvc::test::waitFor([&answerer]() { return !answerer.texts.isEmpty(); }));
        QVERIFY(answerer.said(TVCApp::LocaleText("Output.ReplayBuffer.NoHotkey.Msg")));
        answerer.texts.clear();
        m_main->StartReplayBufferOutput();
        QCoreApplication::sendPostedEvents();
        QVERIFY(answerer.texts.isEmpty());
        QVERIFY(!m_events.contains(22));
        QVERIFY(!m_main->ReplayBufferActive());
        useReplayBuffer(false);
    }

    // Starting the replay buffer while a recording is paused warns, until the user ticks
    // "do not show again".
    void pauseWarningUntilDismissed()
    {
        config_t *global = GetGlobalConfig();
        config_remove_value(global, "General", "WarnedAboutReplayBufferPausing");
        // A recording that can pause has encoders of its own.
        useReplayBuffer(true, "{\"ReplayBuffer.Save\":[{\"alt\":true,\"key\":\"OBS_KEY_R\"}]}", "Small");
        // The buffer joins the running recording's encoders between keyframes: libobs hands it
        // nothing before the next one, and its stop, forced or not, ends only on a packet. With
        // the encoder's default interval of 250 frames that stop outlasts any patience on a
        // loaded machine; a keyframe every second bounds it.
        OBSEncoderAutoRelease recordVideo = obs_get_encoder_by_name("simple_h264_recording");
        QVERIFY(recordVideo);
        OBSDataAutoRelease keyframes = obs_data_create();
        obs_data_set_int(keyframes, "keyint_sec", 1);
        obs_encoder_update(recordVideo, keyframes);
        ModalAnswerer answerer;
        QVERIFY(m_main->StartRecording());
        QVERIFY(waitForEvent(5));
        QVERIFY(waitForFrames(handler()->fileOutput, 10));
        m_main->PauseRecording();
        QVERIFY(recording_paused);
        m_main->StartReplayBuffer();
        QVERIFY(waitForEvent(23));
        const QString warning = TVCApp::LocaleText("Output.ReplayBuffer.PauseWarning.Text");
        QVERIFY(tvc::test::waitFor([&]() { return answerer.said(warning); }));
        QVERIFY(!config_get_bool(global, "General", "WarnedAboutReplayBufferPausing"));

        answerer.tickCheckBoxes = true;
        m_main->ShowReplayBufferPauseWarning();
        QVERIFY(tvc::test::waitFor([&]() { return answerer.texts.count() == 2; }));
        QVERIFY(config_get_bool(global, "General", "WarnedAboutReplayBufferPausing"));
        m_main->ShowReplayBufferPauseWarning();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(answerer.texts.count(), 2);

        m_main->UnpauseRecording();
        m_main->StopReplayBuffer();
        QVERIFY(m_main->StopRecording());
        QVERIFY(tvc::test::waitFor([this]() { return !handler()->Active(); }, kPatienceMs));
        useReplayBuffer(false);
    }

    // The user's message for each replay-buffer stop code; the main frame is hidden, so it goes
    // to the tray.
    void replayStopCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("key");
        QTest::newRow("unsupported") << -6 << QStringLiteral("Output.RecordFail.Unsupported");
        QTest::newRow("no space") << -7 << QStringLiteral("Output.RecordNoSpace.Msg");
        QTest::newRow("encoder error") << -8 << QStringLiteral("Output.RecordError.Msg");
        QTest::newRow("error") << -4 << QStringLiteral("Output.RecordError.Msg");
        QTest::newRow("success") << 0 << QString();
    }
    void replayStopCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, key);
        useReplayBuffer(true);
        tvc::test::LogCapture log;
        ModalAnswerer answerer;
        m_main->ReplayBufferStop(code);
        const QStringList shown = answerer.texts + log.messages("main/output");
        const QString tray = QStringLiteral("no tray icon for the message: ");
        QStringList messages;
        for (const QString &line : shown)
            if (line.startsWith(tray))
                messages << line.mid(tray.size());
        QCOMPARE(messages, key.isEmpty() ? QStringList() : QStringList{TVCApp::LocaleText(key.toUtf8().constData())});
        QCOMPARE(m_events, QList<int>{25});
        useReplayBuffer(false);
    }

    // The channel store's states reach the plug-ins by name.
    void stateNamesReachPlugins_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::newRow("live ready") << true << 0 << QStringLiteral("readyState");
        QTest::newRow("live started") << true << 4 << QStringLiteral("streamStarted");
        QTest::newRow("live end") << true << 9 << QStringLiteral("streamEnd");
        QTest::newRow("live unknown") << true << 10 << QString();
        QTest::newRow("record started") << false << 3 << QStringLiteral("recordStarted");
        QTest::newRow("record stopped") << false << 6 << QStringLiteral("recordStopped");
        QTest::newRow("record unknown") << false << -1 << QString();
    }
    void stateNamesReachPlugins()
    {
        QFETCH(bool, live);
        QFETCH(int, state);
        QFETCH(QString, name);
        if (live)
            m_main->OnLiveStateChanged(state);
        else
            m_main->OnRecordStateChanged(state);
        // The event goes out at once; the channel store's own changes may have come before it.
        QVERIFY(!m_extended.isEmpty());
        QCOMPARE(m_extended.last().first, live ? 15 : 16);
        QCOMPARE(m_extended.last().second, QVariantList{name});
    }

    // The masking of log texts, alone.
    void maskingTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("key") << QStringLiteral("publish live/abcdef123456 failed") << QStringLiteral("abcdef123456");
        QTest::newRow("user-info of the server")
            << QStringLiteral("connect rtmp://alice:s3cretpw@host/app") << QStringLiteral("s3cretpw");
        QTest::newRow("user-info of another address")
            << QStringLiteral("see https://bob:hunter22@example.invalid/x") << QStringLiteral("hunter22");
    }
    void maskingTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, hidden);
        tvc_masking_set_stream_secrets(QStringLiteral("rtmp://alice:s3cretpw@host/app"), QStringLiteral("abcdef123456"));
        const QString masked = tvc_masking_stream_info(text);
        tvc_masking_clear_stream_secrets();
        QVERIFY2(!masked.contains(hidden), qPrintable(masked));
        QCOMPARE(masked.size(), text.size());
    }
};

TVC_TEST_MAIN_STUDIO(tst_outputs)

#include "tst_outputs.moc"
