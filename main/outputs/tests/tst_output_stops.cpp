// Stops that cannot crash: each recording kind of the output handlers (the simple mode's muxer,
// the advanced mode's muxer on its own encoder, the advanced mode's FFmpeg output and the replay
// buffer) started and stopped 50 times in a row with real libobs and its stock modules, the
// stops alternating between normal and forced; and a handler that goes while its output still
// records, which must leave a finished file.
#include "MediaProbe.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCStudioAPI.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"

#include <QDir>
#include <QFile>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>

namespace {

constexpr int kPatienceMs = 60000;
constexpr int kRounds = 50;

enum class Kind { Simple, Advanced, FFmpeg, Replay };

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_output_stops : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    tvc::test::OutputsTestStage m_stage;
    config_t *m_profile = nullptr;
    QString m_profileFolder;
    QString m_folder;
    QList<int> m_events;

    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    void setText(const char *section, const char *key, const char *value)
    {
        config_set_string(m_profile, section, key, value);
    }

    // The profile of one kind, with a handler made for it.
    void configure(Kind kind)
    {
        for (const char *key : {"RecType", "RecEncoder", "FFOutputToFile", "RecRB"})
            config_remove_value(m_profile, "AdvOut", key);
        config_set_bool(m_profile, "SimpleOutput", "RecRB", kind == Kind::Replay);
        setText("Output", "Mode", kind == Kind::Simple || kind == Kind::Replay ? "Simple" : "Advanced");
        if (kind == Kind::Advanced)
            setText("AdvOut", "RecEncoder", "obs_x264");
        if (kind == Kind::FFmpeg) {
            setText("AdvOut", "RecType", "FFmpeg");
            config_set_bool(m_profile, "AdvOut", "FFOutputToFile", true);
            setText("AdvOut", "FFExtension", "mkv");
            setText("AdvOut", "FFFormat", "matroska");
            setText("AdvOut", "FFVEncoder", "libx264");
            config_set_int(m_profile, "AdvOut", "FFVEncoderId", 27);
            // One x264 thread on the whole picture: libobs's video thread spends most of each
            // frame inside the codec, so that a stop meets a frame being encoded.
            setText("AdvOut", "FFVCustom", "preset=medium threads=1");
            setText("AdvOut", "FFAEncoder", "aac");
            config_set_int(m_profile, "AdvOut", "FFAEncoderId", 86018);
            config_set_uint(m_profile, "AdvOut", "FFAudioMixes", 1);
        }
        m_main->ResetOutputs();
    }

    obs_output_t *outputOf(Kind kind) const
    {
        return kind == Kind::Replay ? handler()->replayBuffer.Get() : handler()->fileOutput.Get();
    }

    bool start(Kind kind) { return kind == Kind::Replay ? handler()->StartReplayBuffer() : handler()->StartRecording(); }

    void stop(Kind kind, bool force)
    {
        if (kind == Kind::Replay)
            handler()->StopReplayBuffer(force);
        else
            handler()->StopRecording(force);
    }

    // The stopped event has come and libobs has ended the output.
    bool waitStopped(Kind kind, int stopsBefore)
    {
        const int stopped = kind == Kind::Replay ? 25 : 7;
        obs_output_t *output = outputOf(kind);
        return tvc::test::waitFor(
            [&]() { return m_events.count(stopped) > stopsBefore && !obs_output_active(output) && !handler()->Active(); },
            kPatienceMs);
    }

    QStringList files() const
    {
        return QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("stops-session", "stops-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", "stops");
        QVERIFY(m_stage.start());

        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this,
                                        {});
        char path[512];
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "") > 0);
        m_profileFolder = QString::fromUtf8(path);
        m_folder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_folder));
        m_profile = tvc::test::OutputsTestStage::simpleProfile(m_main, m_profileFolder, m_folder);
        QVERIFY(m_profile);
        QVERIFY(m_main->InitBasicConfigDefaults());
        setText("SimpleOutput", "RecEncoder", "x264");
        setText("SimpleOutput", "StreamEncoder", "x264");
        config_set_int(m_profile, "SimpleOutput", "RecRBTime", 5);
        const QByteArray folder = m_folder.toUtf8();
        for (const char *key : {"RecFilePath", "FFFilePath"})
            setText("AdvOut", key, folder.constData());
        setText("AdvOut", "RecFormat", "mkv");
        // x264 at a modest rate keeps a loaded machine in time; without frame latency the advanced
        // row's first frames come at once (x264 holds some 20 on a machine of many cores).
        for (const char *file : {"/streamEncoder.json", "/recordEncoder.json"}) {
            QFile json(m_profileFolder + QLatin1String(file));
            QVERIFY(json.open(QIODevice::WriteOnly));
            json.write(R"({"rate_control":"CBR","bitrate":1500,"preset":"ultrafast","tune":"zerolatency"})");
        }
    }

    void cleanupTestCase()
    {
        delete m_main;
        m_main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    void init() { m_events.clear(); }

    // Fifty starts and stops in a row: each start runs, each stop ends the output, and the media
    // threads were held for each stop of the output that takes raw frames, and for no other.
    void startAndStopFiftyTimes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("takesRawFrames");
        QTest::newRow("simple") << Kind::Simple << false;
        QTest::newRow("advanced") << Kind::Advanced << false;
        QTest::newRow("FFmpeg") << Kind::FFmpeg << true;
        QTest::newRow("replay buffer") << Kind::Replay << false;
    }
    void startAndStopFiftyTimes()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, takesRawFrames);
        configure(kind);
        QVERIFY(outputOf(kind));
        const int started = kind == Kind::Replay ? 23 : 5;
        const int stopped = kind == Kind::Replay ? 25 : 7;
        const uint64_t holdsBefore = obs_output_stop_guarded_holds();
        for (int round = 0; round < kRounds; ++round) {
            const int starts = m_events.count(started);
            const int stops = m_events.count(stopped);
            QVERIFY2(start(kind), qPrintable(QStringLiteral("round %1").arg(round)));
            obs_output_t *output = outputOf(kind);
            QVERIFY2(tvc::test::waitFor([&]() { return m_events.count(started) > starts; }, kPatienceMs),
                     qPrintable(QStringLiteral("round %1 did not start").arg(round)));
            QVERIFY(tvc::test::waitFor([output]() { return obs_output_get_total_frames(output) >= 3; }, kPatienceMs));
            stop(kind, round % 2 == 1);
            QVERIFY2(waitStopped(kind, stops), qPrintable(QStringLiteral("round %1 did not stop").arg(round)));
        }
        const uint64_t holds = obs_output_stop_guarded_holds() - holdsBefore;
        QCOMPARE(holds, takesRawFrames ? uint64_t(kRounds) : uint64_t(0));
        if (kind != Kind::Replay) {
            const QStringList written = files();
            QVERIFY(!written.isEmpty());
            QString why;
            const QString last = QDir(m_folder).filePath(written.first());
            QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(last), 1280, 720, &why), qPrintable(why));
        }
    }

    // The handler goes (as a profile change or the window's end takes it) while its output
    // records: the output is stopped as its stop button stops it before anything is released,
    // and the file is finished, with its duration.
    void handlerGoingWhileRecordingFinishesTheFile_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("simple") << Kind::Simple;
        QTest::newRow("FFmpeg") << Kind::FFmpeg;
    }
    void handlerGoingWhileRecordingFinishesTheFile()
    {
        QFETCH(Kind, kind);
        configure(kind);
        for (const QString &file : files())
            QFile::remove(QDir(m_folder).filePath(file));
        QVERIFY(start(kind));
        QVERIFY(tvc::test::waitFor([this]() { return m_events.contains(5); }, kPatienceMs));
        obs_output_t *output = outputOf(kind);
        QVERIFY(tvc::test::waitFor([output]() { return obs_output_get_total_frames(output) >= 30; }, kPatienceMs));
        TVCOutputsTestAccess::dropOutputHandler(m_main);
        QCoreApplication::processEvents();
        const QStringList written = files();
        QCOMPARE(written.size(), 1);
        const double seconds = tvc::test::probeDuration(QDir(m_folder).filePath(written.first()));
        QVERIFY2(seconds >= 0.5, qPrintable(QString::number(seconds)));
        m_main->ResetOutputs();
    }
};

TVC_TEST_MAIN_STUDIO(tst_output_stops)

#include "tst_output_stops.moc"
