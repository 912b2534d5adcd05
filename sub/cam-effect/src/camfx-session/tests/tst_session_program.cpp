// The session program as the child of a camera source's side: its command line and exit
// codes, its ends through the alive event, the main window's event and the pipe, its crash
// handler, and a device list asked for over the pipe.
#include "NamedEvent.h"
#include "PipeMessageType.h"
#include "CircleBufferIPC.h"
#include "Registry.h"
#include "SharedFramePool.h"
#include "SessionHarness.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <csignal>

#include <sys/prctl.h>

using tvc::platform::NamedEvent;

namespace {

// The caller owns the event through the returned pointer. A test keeps it in a variable while the
// session is to find it, and resets that variable to take the event away.
std::unique_ptr<NamedEvent> holdEvent(const std::string &name)
{
    return NamedEvent::create(QString::fromStdString(name));
}

bool hasMessage(const PipeRecorder &recorder, std::uint32_t type)
{
    for (const auto &m : recorder.receivedList())
        if (m.type == type)
            return true;
    return false;
}

} // namespace

// Qt Test runs initTestCase once and init before each test function and data row. The rows share
// one home folder, so what one leaves there is seen by the next; the guid and the status file are
// new each time.
class TestSessionProgram : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_status;
    // Feeds both nextGuid and init, so a number used for a status file is not used again for a
    // guid.
    int m_counter = 0;

    // The process id keeps event and pipe names of test programs that run at once apart, and the
    // counter does so within one program: process 4711 with the counter at 1 gives {guid-4711-2}.
    std::string nextGuid() { return "{guid-" + std::to_string(::getpid()) + "-" + std::to_string(++m_counter) + "}"; }

private slots:
    void initTestCase()
    {
        // Writing to a pipe whose reader has exited raises SIGPIPE, which would end the whole test
        // program. Ignored, it leaves the write to fail with an error instead.
        std::signal(SIGPIPE, SIG_IGN);
        // A session whose parent the test kills becomes the test's child.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        QVERIFY(m_home.isValid());
        QDir(m_home.path()).mkpath("config/TalvoCast");
        // Both variables are set before a session starts, because child processes inherit the
        // environment. The camera description and the crash dumps of later tests are then found
        // under this temporary folder.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        // The named events keep the entry's private runtime folder: its short path leaves room for
        // their socket names.
    }

    // A new path per row keeps a status file left by an earlier session from passing for this
    // one's.
    void init() { m_status = m_home.filePath(QStringLiteral("status-%1.json").arg(++m_counter)); }

    // A value may hold two edits: the text before '|' replaces the argument at position, and
    // "9=abc" after it replaces argument 9. The rows expect 1000 for a wrong count or an overlong
    // text and 1006 for a number that cannot be read.
    void commandLine_data()
    {
        QTest::addColumn<int>("position"); // 1-based; 0: change the count
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("15 arguments") << 0 << "15" << 1000;
        QTest::newRow("17 arguments") << 0 << "17" << 1000;
        QTest::newRow("300-character source name") << 8 << QString(300, 'n') << 1000;
        // The guid is long but accepted: the expected 1006 comes from the bad pid in the second
        // edit, whereas a refused length would give 1000.
        QTest::newRow("259-character guid, bad pid") << 1 << QString(259, 'g') + "|9=abc" << 1006;
        QTest::newRow("parent pid abc") << 9 << "abc" << 1006;
        QTest::newRow("read handle abc") << 10 << "abc" << 1006;
        QTest::newRow("luid low abc") << 15 << "abc" << 1006;
        // One past the largest unsigned 32-bit number, 4294967295; the high part below is signed,
        // so its row uses one past 2147483647.
        QTest::newRow("luid low 2^32") << 15 << "4294967296" << 1006;
        QTest::newRow("luid high abc") << 16 << "abc" << 1006;
        QTest::newRow("luid high 2^31") << 16 << "2147483648" << 1006;
    }
    void commandLine()
    {
        QFETCH(int, position);
        QFETCH(QString, value);
        QFETCH(int, exitCode);
        SessionHarness session;
        QVERIFY(session.start(nextGuid(), m_status.toStdString(), [&](std::vector<std::string> &args) {
            if (position == 0) {
                // Shrinking to 15 drops the last argument, and growing to 17 appends an empty one.
                args.resize(value.toUInt());
                return;
            }
            const QStringList parts = value.split('|');
            args[position - 1] = parts[0].toStdString();
            if (parts.size() > 1)
                args[parts[1].section('=', 0, 0).toInt() - 1] = parts[1].section('=', 1).toStdString();
        }));
        QCOMPARE(session.waitExit(), exitCode);
        // Bad arguments must end the session before it has sent anything over the pipe.
        QCOMPARE(session.recorder.receivedCount(), 0);
    }

    // No alive event: the session ends by itself with 0 and deletes its status file.
    void endsWithoutItsSource()
    {
        // With the main window's event held, the missing alive event is the one reason left for
        // the session to end.
        auto mainWindow = holdEvent("Talvo Cast");
        SessionHarness session;
        QVERIFY(session.start(nextGuid(), m_status.toStdString()));
        QCOMPARE(session.waitExit(), 0);
        QVERIFY(!QFile::exists(m_status));
        QVERIFY(!hasMessage(session.recorder, PIPE_MSG_HEARTBEAT));
    }

    // The alive event stays held until the test returns, so the exit is owed to the main window's
    // event alone.
    void endsWhenTheMainWindowGoes()
    {
        auto mainWindow = holdEvent("Talvo Cast");
        const std::string guid = nextGuid();
        auto alive = holdEvent(guid + "camera_source_alive");
        SessionHarness session;
        QVERIFY(session.start(guid, m_status.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(session.recorder, PIPE_MSG_HEARTBEAT), 30000);
        // The device list of the synthetic test pattern camera, asked for over the pipe.
        QVERIFY(session.io->Send({kPipeMessageMagic, PIPE_MSG_VIDEO_DEVICE_REQUEST, 3}, "{}", false));
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(session.recorder, PIPE_MSG_VIDEO_DEVICE_RESPONSE), 30000);
        for (const auto &m : session.recorder.receivedList())
            if (m.type == PIPE_MSG_VIDEO_DEVICE_RESPONSE) {
                const auto list = nlohmann::json::parse(m.body.constData());
                QVERIFY(list.at("count").get<unsigned>() >= 1);
                // The announced count has to match the entries really sent, since a reader may
                // rely on either.
                QCOMPARE(list.at("device_list").size(), list.at("count").get<std::size_t>());
            }
        mainWindow.reset();
        QCOMPARE(session.waitExit(), 0);
    }

    // A synthetic camera of one colour, switched on over the pipe: the renderer's video ring
    // carries frames whose pixels hold that colour.
    void framesReachTheRings()
    {
        // The description is written before the session starts, into the folder that
        // XDG_CONFIG_HOME names for it.
        QFile cameras(m_home.filePath("config/TalvoCast/synthetic-cameras.json"));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write(R"({"cameras": [{"name": "Cam", "picture": "color=c=0x4080C0",
                          "capabilities": [{"format": "YUY2", "width": 320, "height": 240}],
                          "audio": {"format": "PCM", "frequency": 440, "sampleRate": 48000, "channels": 2}}]})");
        cameras.close();
        auto mainWindow = holdEvent("Talvo Cast");
        const std::string guid = nextGuid();
        auto alive = holdEvent(guid + "camera_source_alive");
        SessionHarness session;
        QVERIFY(session.start(guid, m_status.toStdString()));
        // The studio's audio format: float planar stereo at 48 kHz.
        const std::string audioConfig = R"({"audio_channel":2,"audio_format":8,"audio_samplerate":48000})";
        // The length is size() + 1 because the terminating zero travels with the text.
        QVERIFY(session.io->Send({kPipeMessageMagic, PIPE_MSG_AUDIO_CONFIG, std::uint32_t(audioConfig.size() + 1)},
                                 audioConfig.c_str(), false));
        const std::string config = R"({"video_device_id":"Cam:synthetic#3ACam"})";
        const std::string active = R"({"active_flag":true})";
        // The device is chosen before the active flag is sent. Both go through one pipe, which
        // keeps their order.
        QVERIFY(session.io->Send({kPipeMessageMagic, PIPE_MSG_DSHOW_CONFIG, std::uint32_t(config.size() + 1)},
                                 config.c_str(), false));
        QVERIFY(session.io->Send({kPipeMessageMagic, PIPE_MSG_DSHOW_ACTIVE, std::uint32_t(active.size() + 1)},
                                 active.c_str(), false));

        SharedHandleBuffer ring(guid);
        QCOMPARE(ring.Open(), 0);
        VideoItemInfo info{};
        std::uint64_t handle = 0;
        SharedFrame frame;
        // A frame is complete once its handle names a pool that holds it.
        bool got = false;
        for (QDeadlineTimer deadline(60000); !got && !deadline.hasExpired(); QTest::qWait(50))
            got = ring.Read(&info, sizeof info, &handle, sizeof handle) && ReadSharedFrame(guid, handle, frame);
        QVERIFY(got);
        QCOMPARE(info.width, 320);
        QCOMPARE(info.height, 240);
        QCOMPARE(frame.width, 320u);
        // The pixel in the middle of 320 x 240: row 120, column 160, four bytes a pixel. The pitch
        // is the length of a row in bytes and may exceed 320 * 4; at exactly 1280 the offset is
        // 120 * 1280 + 640 = 154240.
        const std::uint8_t *centre = frame.pixels.data() + 120 * frame.pitch + 160 * 4;
        // The bytes lie in memory as blue, green, red, so 0x4080C0 reads C0, 80, 40. The camera
        // delivers YUY2, and converting its colour rounds, hence the tolerance of 2 per channel.
        const int bgr[3] = {0xC0, 0x80, 0x40};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::abs(int(centre[i]) - bgr[i]) <= 2, qPrintable(QString::number(centre[i], 16)));

        // The camera's 440 Hz tone in the audio ring: its zero crossings over a tenth of a second.
        AudioCircleBuffer audio(guid);
        QCOMPARE(audio.Open(), 0);
        std::vector<float> samples;
        // The loop waits only after an empty read, so items already queued are drained without a
        // pause. 4800 samples are a tenth of a second at 48 kHz.
        for (QDeadlineTimer deadline(60000); samples.size() < 4800 && !deadline.hasExpired();) {
            AudioItemInfo item{};
            std::vector<std::uint8_t> data(AudioCircleBuffer::kDataBytes);
            if (!audio.Read(&item, sizeof item, data.data(), int(data.size()))) {
                QTest::qWait(10);
                continue;
            }
            QCOMPARE(item.sample_rate, 48000);
            QCOMPARE(item.channels, 2);
            QCOMPARE(item.format, 8);
            // In a planar layout one channel's floats lie together, so the first item.frames
            // floats belong to a single channel and need no stepping over the other.
            const auto *left = reinterpret_cast<const float *>(data.data()); // plane 0
            samples.insert(samples.end(), left, left + item.frames);
        }
        QVERIFY(samples.size() >= 4800);
        int crossings = 0;
        // A 440 Hz tone crosses zero twice a period, which makes 440 * 2 * 0.1 = 88 crossings in
        // 4800 samples. The range of 80 to 96 leaves room for the starting phase and small
        // disturbances. Samples beyond the first 4800 are not counted.
        for (std::size_t i = 1; i < 4800; ++i)
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        QVERIFY2(crossings >= 80 && crossings <= 96, qPrintable(QString::number(crossings)));

        // Later tests use the same home folder, so this camera is removed before they start their
        // sessions.
        QFile::remove(cameras.fileName());
        alive.reset();
        QCOMPARE(session.waitExit(), 0);
    }

    // Both events stay held while the pipe closes, which makes the loss of the pipe an error with
    // its own exit code, 1005, and not the normal end.
    void pipeClosedWhileAlive()
    {
        auto mainWindow = holdEvent("Talvo Cast");
        const std::string guid = nextGuid();
        auto alive = holdEvent(guid + "camera_source_alive");
        SessionHarness session;
        QVERIFY(session.start(guid, m_status.toStdString()));
        QTRY_VERIFY_WITH_TIMEOUT(hasMessage(session.recorder, PIPE_MSG_HEARTBEAT), 30000);
        // A pipe reports its end once all descriptors of its other side are closed, so the
        // connection and the harness's pipe ends are both closed.
        session.io->Close();
        session.pipes.Close();
        QCOMPARE(session.waitExit(), 1005);
    }

    // The parent dies: its event and its pipe go together, and that is a normal end.
    void parentKilled()
    {
        auto mainWindow = holdEvent("Talvo Cast");
        QProcess parent;
        // The helper program starts the session itself and prints the session's pid as its first
        // line.
        parent.start(tvc::test::treePathUtf8(SESSION_PARENT_PATH), {tvc::test::treePathUtf8(CAMFX_SESSION_PATH), QString::fromStdString(nextGuid()), m_status});
        QVERIFY(parent.waitForReadyRead(30000));
        SessionHarness session;
        // This harness starts nothing; it is given the pid so that waitExit can be used. That
        // works because initTestCase made the test the subreaper, which inherits the orphaned
        // session as its child.
        session.pid = parent.readLine().trimmed().toInt();
        QVERIFY(session.pid > 0);
        // The session is running once it has written its status file.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_status), 30000);
        // kill() sends SIGKILL, so the parent gets no chance to tell the session or to tidy up.
        // The session has to notice from the vanished event and pipe.
        parent.kill();
        QVERIFY(parent.waitForFinished(30000));
        QCOMPARE(session.waitExit(), 0);
    }

    void testSwitch_data()
    {
        QTest::addColumn<QString>("testMode");
        QTest::addColumn<int>("camCrashTest");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("dumps");
        QTest::newRow("crash") << "true" << 1 << 1006 << 1;
        // Addition binds tighter than <<, so the cell holds the sum: with SIGABRT as 6 that is
        // 134, the usual way to report an end by signal.
        QTest::newRow("disappear: abort, no dump") << "true" << 2 << 128 + SIGABRT << 0;
        // The switch is expected to match "true" exactly: with a capital T the crash setting has
        // no effect.
        QTest::newRow("test mode True: nothing") << "True" << 1 << 0 << 0;
    }
    void testSwitch()
    {
        QFETCH(QString, testMode);
        QFETCH(int, camCrashTest);
        QFETCH(int, exitCode);
        QFETCH(int, dumps);
        auto mainWindow = holdEvent("Talvo Cast");
        const std::string guid = nextGuid();
        auto alive = holdEvent(guid + "camera_source_alive");
        const QString key = QStringLiteral("SOFTWARE\\KELTO Corporation\\Talvo Cast");
        // Both settings are stored before the session starts, so that it finds them whenever it
        // looks.
        QVERIFY(tvc::platform::setRegistryValue(key, "TestMode", testMode));
        QVERIFY(tvc::platform::setRegistryValue(key, "CamCrashTest", camCrashTest));
        QDir dumpDir(m_home.filePath("config/TalvoCast/crashDump"));
        // The folder is emptied because the dumps are counted below, and one from an earlier row
        // would spoil the count.
        QVERIFY(dumpDir.removeRecursively() && dumpDir.mkpath("."));

        SessionHarness session;
        QVERIFY(session.start(guid, m_status.toStdString()));
        if (exitCode == 0) {
            // It runs as always: heartbeats, and the usual end.
            QTRY_VERIFY_WITH_TIMEOUT(hasMessage(session.recorder, PIPE_MSG_HEARTBEAT), 30000);
            alive.reset();
        }
        const int code = session.waitExit();
        // The setting is removed before the exit code is compared: a failed QCOMPARE leaves the
        // function at once, and the crash switch would stay on for later sessions.
        tvc::platform::removeRegistryValue(key, "CamCrashTest");
        QCOMPARE(code, exitCode);

        const QStringList files = dumpDir.entryList({"camfx-session.*.dmp"}, QDir::Files);
        QCOMPARE(files.size(), dumps);
        // Only the crash row goes on; the others expect no dump, and files[0] would not exist.
        if (exitCode != 1006)
            return;
        // The name holds digits, then a group of four digits, five groups of two and one of three,
        // joined by underscores. The anchors refuse anything before or after.
        QVERIFY2(QRegularExpression(QStringLiteral("^camfx-session\\.\\d+\\.\\d{4}(_\\d{2}){5}_\\d{3}\\.dmp$"))
                     .match(files[0]).hasMatch(), qPrintable(files[0]));
        // After a crash the status file is still there, unlike after a normal end, and names the
        // thread. A missing key reads as 0 and fails the check.
        QFile status(m_status);
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(status.readAll()).object();
        QVERIFY(object.value("crashThreadId").toDouble() > 0);
    }
};

TVC_TEST_GUILESS_MAIN(TestSessionProgram)
#include "tst_session_program.moc"
