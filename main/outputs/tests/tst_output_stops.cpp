// Stops that cannot crash: each recording kind of the output handlers (the simple mode's muxer,
// the advanced mode's muxer on its own encoder, the advanced mode's FFmpeg output and the replay
// buffer) started and stopped 50 times in a row with real libobs and its stock modules, the
// stops alternating between normal and forced; a handler that goes while its output still
// records, which must leave a finished file; and the FFmpeg output's connect thread: one that
// ends before its start call has returned, and a stop asked while it still opens its target.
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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A normal stop of an encoded recording ends at its first packet past the stop's time, which a
// loaded machine's encoder only delays: the waits have no time of their own, and Qt Test's limit
// per function (set below ctest's for this program) still fails a stop that never ends.
constexpr int kPatienceMs = tvc::test::kNoTimeLimit;
constexpr int kRounds = 50;

enum class Kind { Simple, Advanced, FFmpeg, Replay };

// When armed, the next thread that the FFmpeg module makes is started through a trampoline, and
// its maker is held until that thread has done its work or waits for the maker's start call.
namespace connect_race {
std::atomic<bool> armed{false};
std::atomic<bool> held{false};
std::mutex mutex;
std::condition_variable changed;
bool returned = false;

struct Start {
    void *(*routine)(void *);
    void *arg;
};

void *trampoline(void *param)
{
    const Start start = *static_cast<Start *>(param);
    delete static_cast<Start *>(param);
    void *result = start.routine(start.arg);
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_all();
    return result;
}

bool fromFFmpegModule(void *(*routine)(void *))
{
    Dl_info info = {};
    return dladdr(reinterpret_cast<void *>(routine), &info) && info.dli_fname
        && std::strstr(info.dli_fname, "obs-ffmpeg.so");
}
} // namespace connect_race

// Reads a FIFO into a file from the moment it is made, so that its writer's open goes on then,
// until the writer has closed it.
class FifoReader {
public:
    FifoReader(const QString &fifo, const QString &file)
    {
        m_in = ::open(fifo.toUtf8().constData(), O_RDONLY | O_NONBLOCK);
        m_out = ::open(file.toUtf8().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (m_in >= 0 && m_out >= 0)
            m_thread = std::thread([this]() { run(); });
    }
    ~FifoReader()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_in, m_out})
            if (fd >= 0)
                ::close(fd);
    }
    bool ended() const { return m_ended; }
    qint64 bytes() const { return m_bytes; }

private:
    void run()
    {
        char buffer[65536];
        while (!m_quit) {
            pollfd in = {m_in, POLLIN, 0};
            if (::poll(&in, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(m_in, buffer, sizeof(buffer));
            if (got > 0) {
                if (::write(m_out, buffer, size_t(got)) != got)
                    break;
                m_bytes += got;
            } else if (got == 0 && (in.revents & POLLHUP)) {
                m_ended = true;
                break;
            }
        }
    }
    int m_in = -1;
    int m_out = -1;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_ended{false};
    std::atomic<qint64> m_bytes{0};
    std::thread m_thread;
};

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *arg)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!connect_race::armed || !connect_race::fromFFmpegModule(routine) || !connect_race::armed.exchange(false))
        return real(thread, attr, routine, arg);
    const uint64_t waitsBefore = obs_output_start_guarded_waits();
    {
        std::lock_guard<std::mutex> lock(connect_race::mutex);
        connect_race::returned = false;
    }
    const int result = real(thread, attr, connect_race::trampoline, new connect_race::Start{routine, arg});
    if (result != 0)
        return result;
    connect_race::held = true;
    std::unique_lock<std::mutex> lock(connect_race::mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!connect_race::returned && obs_output_start_guarded_waits() == waitsBefore
           && std::chrono::steady_clock::now() < deadline)
        connect_race::changed.wait_for(lock, std::chrono::milliseconds(5));
    return result;
}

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
        // The simple mode records and buffers with its stream encoder, set without x264's frame
        // latency (some 40 frames on a machine of many cores): each round's first packets come at
        // once and a normal stop has no held frames to flush, so a round takes a fraction of the
        // time while its stop goes the same way.
        setText("SimpleOutput", "RecQuality", "Stream");
        config_set_bool(m_profile, "SimpleOutput", "UseAdvanced", true);
        setText("SimpleOutput", "x264Settings", "tune=zerolatency");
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
            // The file read below holds a packet: a loaded machine may not have encoded one yet.
            if (round == kRounds - 1 && kind != Kind::Replay)
                QVERIFY(tvc::test::waitFor([output]() { return obs_output_get_total_bytes(output) > 0; }, kPatienceMs));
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

    // The FFmpeg output's connect thread ends before the start call that made it has returned
    // (a loaded machine leaves the caller waiting for a core): the recording still starts and
    // stops, and the start after it is not refused.
    void connectEndingBeforeItsStartCallReturns()
    {
        configure(Kind::FFmpeg);
        for (int round = 0; round < 2; ++round) {
            const int starts = m_events.count(5);
            const int stops = m_events.count(7);
            connect_race::held = false;
            connect_race::armed = round == 0;
            QVERIFY2(start(Kind::FFmpeg), qPrintable(QStringLiteral("round %1").arg(round)));
            connect_race::armed = false;
            QCOMPARE(connect_race::held.load(), round == 0);
            obs_output_t *output = outputOf(Kind::FFmpeg);
            QVERIFY(tvc::test::waitFor([&]() { return m_events.count(5) > starts; }, kPatienceMs));
            QVERIFY(tvc::test::waitFor([output]() { return obs_output_get_total_frames(output) >= 3; }, kPatienceMs));
            stop(Kind::FFmpeg, false);
            QVERIFY(waitStopped(Kind::FFmpeg, stops));
        }
    }

    // A stop, normal or forced, while the FFmpeg output's connect still opens its target (a FIFO
    // that nobody reads yet): libobs ignores it there, so it must follow once the output has
    // started. The recording then ends with its file complete, and the output starts again.
    void stopWhileConnectingTakesEffect_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("stop") << false;
        QTest::newRow("forced stop") << true;
    }
    void stopWhileConnectingTakesEffect()
    {
        QFETCH(bool, force);
        const QString fifo = tvc::test::TestEnvironment::root() + QStringLiteral("/connect.fifo");
        const QString file = QDir(m_folder).filePath(QStringLiteral("from-fifo.ts"));
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(fifo.toUtf8().constData(), 0600), 0);
        configure(Kind::FFmpeg);
        // A stream format for a target that cannot seek; the first frame comes out at once.
        config_set_bool(m_profile, "AdvOut", "FFOutputToFile", false);
        setText("AdvOut", "FFURL", fifo.toUtf8().constData());
        setText("AdvOut", "FFFormat", "mpegts");
        setText("AdvOut", "FFVCustom", "preset=ultrafast tune=zerolatency");
        m_main->ResetOutputs();
        obs_output_t *output = outputOf(Kind::FFmpeg);

        QVERIFY(start(Kind::FFmpeg));
        stop(Kind::FFmpeg, force);
        // The connect cannot pass the FIFO's open before a reader comes.
        QVERIFY(!m_events.contains(5));
        QVERIFY(!obs_output_active(output));
        qint64 written = 0;
        {
            FifoReader reader(fifo, file);
            QVERIFY(tvc::test::waitFor(
                [&]() {
                    return m_events.contains(5) && m_events.contains(7) && !obs_output_active(output)
                        && !handler()->Active() && reader.ended();
                },
                kPatienceMs));
            written = reader.bytes();
        }
        // A normal stop ends at the time it is applied, which can come before the first frame the
        // output takes in (its first packets wait for both encoders): then nothing is written.
        // Whatever is written is a complete stream.
        if (written > 0) {
            QString why;
            QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(file), 1280, 720, &why), qPrintable(why));
        }

        // Nothing is left running: the next recording starts and stops.
        configure(Kind::FFmpeg);
        const int stops = m_events.count(7);
        QVERIFY(start(Kind::FFmpeg));
        QVERIFY(tvc::test::waitFor([this]() { return m_events.count(5) >= 2; }, kPatienceMs));
        stop(Kind::FFmpeg, false);
        QVERIFY(waitStopped(Kind::FFmpeg, stops));
        QFile::remove(fifo);
    }
};

TVC_TEST_MAIN_STUDIO(tst_output_stops)

#include "tst_output_stops.moc"
