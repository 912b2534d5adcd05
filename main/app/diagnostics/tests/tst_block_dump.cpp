// The UI-block watchdog against the real main thread of a TVCApp program: freezes are seen,
// dumped at most three times with growing pauses, recovered from, and end cleanly when the
// program closes; the dump tool never outlives its wait.

#include "LogCapture.h"
#include "TVCApp.h"
#include "TVCBlockDump.h"
#include "TVCMainView.h"
#include "ProcessTracing.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "obs-pc-sleep.h"
#include "program-entry.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <unistd.h>

using tracelog::testing::Record;

namespace {

// The watchdog's clock runs five times faster than real time: the 5 s time-out is 1 s here.
constexpr int kSpeed = 5;
// Counted on the watchdog's clock, so the tests divide it by kSpeed before comparing it with real
// time.
constexpr uint64_t kDumpStep = 1500; // 300 ms of real time
// A steady clock, so setting the machine's wall time during a run cannot stretch or shorten a
// freeze.
const auto kClockStart = std::chrono::steady_clock::now();
// Where the watchdog's clock starts; a test moves it next to the wrap of a 32-bit tick.
std::atomic<uint64_t> g_clockOrigin{1000};

// Milliseconds for the watchdog: real time since the program started, times kSpeed, plus the
// origin. With the origin at 1000, 200 ms after the start it reads 200 * 5 + 1000 = 2000. The
// origin is read on each call, so storing a new one moves the clock at once, also for a watchdog
// that is already running.
uint64_t fastClock()
{
    const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                             kClockStart);
    return static_cast<uint64_t>(real.count()) * kSpeed + g_clockOrigin.load();
}

// The user folder of this program lies deeper than the 260 characters of a Windows path.
QString deepConfigHome()
{
    // Each round adds 21 characters, so the path ends up between 300 and 320 long. The result is
    // the same on each call, which lets the constructor and dumpFolder() arrive at the same folder
    // independently.
    QString path = tvc::test::TestEnvironment::root() + QStringLiteral("/deep");
    while (path.size() < 300)
        path += QStringLiteral("/a-folder-of-the-user");
    return path;
}

// Keeps the main thread busy without dispatching a single event: frozen, for the watchdog.
__attribute__((noinline)) bool blockMainThreadUntil(const std::function<bool()> &done, int timeoutMs = 30000)
{
    // Sleeping instead of spinning an event loop is the point: timers and queued calls of the main
    // thread stay undelivered, so its heartbeat stops. The condition is tested before the
    // deadline, and false means the time ran out. The function is kept out of line so that its
    // name shows up in the backtrace that realToolDumpsTheFrozenMainThread searches.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Picks the watchdog's records by a piece of their message, in the order the capture returns them,
// so index 0 is the first match and back() the latest.
std::vector<Record> linesWith(const tvc::test::LogCapture &log, const QString &text)
{
    std::vector<Record> found;
    for (const Record &record : log.lines("main/main-frame")) {
        if (QString::fromStdString(record.message).contains(text))
            found.push_back(record);
    }
    return found;
}

// Keeps the milliseconds, which the checks on the pauses between dumps depend on.
QDateTime timeOf(const Record &record)
{
    return QDateTime::fromString(QString::fromStdString(record.time), Qt::ISODateWithMs);
}

std::string fieldOf(const Record &record, const char *key)
{
    for (const auto &field : record.fields) {
        if (field.first == key)
            return field.second;
    }
    return "<none>";
}

std::string globalFieldOf(const Record &record, const char *key)
{
    for (const auto &field : record.globalFields) {
        if (field.key == key && field.tag == 1)
            return field.value;
    }
    return "<none>";
}

// Has to agree with the XDG_CONFIG_HOME set in the constructor, from which the watchdog derives
// its own folder.
QString dumpFolder()
{
    return deepConfigHome() + QStringLiteral("/TalvoCast/blockDump");
}

// The pid of the tool's "Success to run" line, 0 before it.
qint64 toolPid(const tvc::test::LogCapture &log)
{
    // The pid is the last word of the message. Text that is no number also turns into 0, so
    // callers wait for a value above 0.
    const auto lines = linesWith(log, QStringLiteral("Success to run command line exe and PID is "));
    return lines.empty() ? 0 : QString::fromStdString(lines.back().message).section(QLatin1Char(' '), -1).toLongLong();
}

// A thread whose event loop dispatches a timer event every few milliseconds.
class BusyThread {
public:
    // The timer has no parent, because moveToThread refuses an object that has one. It has to be
    // started by the thread it lives in, hence the queued call instead of a direct start().
    BusyThread()
    {
        m_thread.start();
        m_timer->setInterval(5);
        m_timer->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_timer, "start", Qt::QueuedConnection);
    }
    ~BusyThread()
    {
        // The timer belongs to the other thread, so its deletion is posted there rather than done
        // here. The wait is needed because destroying a QThread that still runs aborts the
        // program.
        QMetaObject::invokeMethod(m_timer, "deleteLater", Qt::QueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    QThread m_thread;
    QTimer *m_timer = new QTimer;
};

// Fixes the third argument of TVCApp to null, leaving a constructor that takes just argc and argv.
class TestApp : public TVCApp {
public:
    TestApp(int &argc, char **argv) : TVCApp(argc, argv, nullptr) {}
};

} // namespace

// Drives the one shared watchdog through its public calls and judges it by its log lines and its
// dump files. A test that uses it opens a LogCapture and calls setTiming() before the monitor
// starts; cleanup() stops the thread, so no test inherits a running one.
class TestBlockDump : public QObject {
    Q_OBJECT

public:
    TestBlockDump()
    {
        // Set before the watchdog exists, which takes its dump folder from it.
        QVERIFY(QDir().mkpath(deepConfigHome()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(deepConfigHome()));
        // The application's clean-up writes its crash record there.
        QDir().mkpath(deepConfigHome() + QStringLiteral("/TalvoCast/crashDump"));
        // The tests expect this value in the UIBlock and UIRecover fields of the log.
        startupState().logSession = "session-under-test";
        QVERIFY(m_scripts.isValid());
        // Writes a small file to the path in its second argument and exits at once with code 0,
        // which the watchdog takes for a successful dump.
        m_quickTool = writeScript(QStringLiteral("quick-tool"), "#!/bin/sh\necho core > \"$2\"\n");
        // With exec the shell becomes the sleep itself, so the pid the watchdog logs is the
        // process that has to die. Without it, killing the shell would leave a sleep behind that
        // the test does not look for.
        m_slowTool = writeScript(QStringLiteral("slow-tool"), "#!/bin/sh\nexec sleep 60\n");
    }

private slots:
    void init()
    {
        // Leftover dumps would spoil the tests that count files or expect an empty folder.
        QDir(dumpFolder()).removeRecursively();
        QDir().mkpath(dumpFolder());
    }
    void cleanup()
    {
        // A failed check returns from the test at once, so the thread is stopped here too. Tests
        // that stop it themselves come here a second time.
        TVCBlockDump::Instance()->StopMonitor();
    }

    void frozenAtTheTimeOut_data()
    {
        QTest::addColumn<quint64>("last");
        QTest::addColumn<quint64>("gapMs");
        QTest::addColumn<int>("timeoutS");
        QTest::addColumn<bool>("frozen");
        // The limit counts as frozen: 5000 ms at 5 s is, 4999 ms is not. In the row across the
        // wrap the check reads 2^32 + 4000; cut to 32 bits that would be 4000, which lies before
        // the last heartbeat.
        const quint64 wrap = quint64(1) << 32; // 49.7 days of milliseconds
        QTest::newRow("exactly the time-out") << quint64(1000000) << quint64(5000) << 5 << true;
        QTest::newRow("a millisecond short") << quint64(1000000) << quint64(4999) << 5 << false;
        QTest::newRow("a second less") << quint64(1000000) << quint64(4000) << 5 << false;
        QTest::newRow("past it") << quint64(1000000) << quint64(12345) << 10 << true;
        QTest::newRow("no gap") << quint64(1000000) << quint64(0) << 5 << false;
        QTest::newRow("across 2^32 ms") << wrap - 1000 << quint64(5000) << 5 << true;
        QTest::newRow("past 2^32 ms") << wrap + 1000 << quint64(5000) << 5 << true;
    }
    void frozenAtTheTimeOut()
    {
        // The arguments are then swapped, so that the heartbeat is later than the reading. A plain
        // unsigned subtraction would turn 1000000 - 1005000 into a huge gap and report a freeze.
        QFETCH(quint64, last);
        QFETCH(quint64, gapMs);
        QFETCH(int, timeoutS);
        QFETCH(bool, frozen);
        QCOMPARE(TVCBlockDump::IsFrozen(last, last + gapMs, timeoutS), frozen);
        // A heartbeat stamped after the check's own reading is no gap at all.
        QVERIFY(!TVCBlockDump::IsFrozen(last + gapMs, last, timeoutS));
    }

    void sleepIsToldFromClockJitter()
    {
        // Zero means that nothing is recorded yet: the first call stores its measurement and
        // reports no sleep. The second call must leave that record alone.
        int state = 0;
        QVERIFY(!obs_pc_sleep_changed(&state));
        QVERIFY(state > 0);
        const int recorded = state;
        QVERIFY(!obs_pc_sleep_changed(&state));
        QCOMPARE(state, recorded);
        // A record that differs by more than jitter is a sleep, and is brought up to date.
        state = recorded - 5 > 0 ? recorded - 5 : recorded + 5;
        // The record was moved by 5 either way and kept above zero, since zero would read as "no
        // record": 100 becomes 95, while 3 becomes 8. The call reports the change once and
        // restores the measured value, so the next call is quiet again.
        QVERIFY(obs_pc_sleep_changed(&state));
        QCOMPARE(state, recorded);
        QVERIFY(!obs_pc_sleep_changed(&state));
    }

    void startingTwiceRunsOneThread()
    {
        tvc::test::LogCapture log;
        setTiming(m_quickTool);
        // The main frame starts the watchdog on every show.
        TVCMainView view;
        // Two shows and the explicit StartMonitor() make three requests to start. The spin below
        // gives a surplus thread time to log its own entry before the lines are counted.
        view.show();
        view.hide();
        view.show();
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        tvc::test::spin(300);
        TVCBlockDump::Instance()->StopMonitor();
        QCOMPARE(log.count(QStringLiteral("Thread for UI block entered.")), 1);
        QCOMPARE(log.count(QStringLiteral("Thread for UI block to exit.")), 1);
        // A main thread that runs its event loop is never taken for frozen.
        QCOMPARE(log.count(QStringLiteral("UI thread is blocked")), 0);
    }

    void freezesAreDumpedThreeTimesAndRecover()
    {
        tvc::test::LogCapture log;
        setTiming(m_quickTool);
        // Events of another thread's loop keep flowing during the freeze; they are no heartbeat.
        BusyThread busy;

        // The heartbeat comes from the main thread's event loop, so the loop runs for a moment
        // before the freeze begins.
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        tvc::test::spin(200);

        const QString finished = QStringLiteral("Finish MiniDumpWriteDump()");
        QVERIFY(blockMainThreadUntil([&] { return log.count(finished) == 3; }));
        // Well past the next step: a freeze gets no fourth dump.
        QVERIFY(!blockMainThreadUntil([&] { return log.count(finished) > 3; }, static_cast<int>(3 * kDumpStep / kSpeed)));
        // waitFor lets the main thread handle events again, which is what the watchdog sees as the
        // recovery.
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("UI thread recovered")); }));

        const auto blockedLines = linesWith(log, QStringLiteral("UI thread is blocked"));
        // One line for the whole freeze, although it was dumped three times.
        QCOMPARE(blockedLines.size(), size_t(1));
        QCOMPARE(blockedLines[0].level, 1);
        QCOMPARE(fieldOf(blockedLines[0], "UIBlock"), std::string("session-under-test"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\[TVCBlockDump\\]  UI thread is blocked \\(CPU percent: \\d+/\\d+\\)$"))
                    .match(QString::fromStdString(blockedLines[0].message))
                    .hasMatch());

        // At once, then at least one step and then two steps after the previous dump finished.
        const auto calls = linesWith(log, QStringLiteral("Call MiniDumpWriteDump()"));
        // Calls and finishes pair up by index, because a dump is finished before the next one is
        // called.
        const auto finishes = linesWith(log, finished);
        QCOMPARE(calls.size(), size_t(3));
        QVERIFY(timeOf(calls[0]).msecsTo(timeOf(blockedLines[0])) <= 0);
        // The pauses grow with n: at least 1 * 1500 / 5 = 300 ms before the second dump and 600 ms
        // before the third. The 5 ms taken off leave room for the rounding of the logged times.
        for (int n = 1; n < 3; ++n) {
            const qint64 pause = timeOf(finishes[n - 1]).msecsTo(timeOf(calls[n]));
            QVERIFY2(pause >= static_cast<qint64>(n * kDumpStep / kSpeed) - 5, qPrintable(QString::number(pause)));
        }
        const auto sent = linesWith(log, QStringLiteral("blocked dump is sent to log process"));
        QCOMPARE(sent.size(), size_t(3));
        const QString pid = QString::number(QCoreApplication::applicationPid());
        // The number in brackets is the running count of dumps, so the names end in _<pid>(1).dmp
        // to _<pid>(3).dmp. All three files must still exist at the end, so a later dump may not
        // replace an earlier one.
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(QString::fromStdString(finishes[n - 1].message).contains(QStringLiteral("success:yes dump: BLOCK_")));
            const std::string published = globalFieldOf(sent[n - 1], "blockDumpPath");
            QVERIFY2(QString::fromStdString(published).endsWith(QStringLiteral("_%1(%2).dmp").arg(pid).arg(n)),
                     published.c_str());
            QVERIFY(QFile::exists(QString::fromStdString(published)));
        }
        const auto recovered = linesWith(log, QStringLiteral("UI thread recovered"));
        QCOMPARE(recovered[0].message, std::string("[TVCBlockDump]  UI thread recovered"));
        QCOMPARE(fieldOf(recovered[0], "UIRecover"), std::string("session-under-test"));
        QCOMPARE(globalFieldOf(recovered[0], "blockDumpPath"), std::string());

        // A second freeze goes on counting the files of this thread.
        QVERIFY(blockMainThreadUntil([&] { return log.count(finished) == 4; }));
        // The freeze ended right after the fourth dump, so the file count stands at 4 while the
        // number of freezes is 2.
        QVERIFY(tvc::test::waitFor([&] { return log.count(QStringLiteral("UI thread recovered")) == 2; }));
        QVERIFY(QDir(dumpFolder()).entryList({QStringLiteral("BLOCK_*_%1(4).dmp").arg(pid)}).size() == 1);
        QCOMPARE(log.count(QStringLiteral("UI thread is blocked")), 2);
    }

    // fastClock() less the current origin is the scaled time already elapsed. Taking that from
    // 2^32 - 2000 gives an origin with which the clock reads about 2^32 - 2000 right now. It is
    // set before the monitor starts, so the watchdog sees no jump.
    void freezeAcrossTheWrapOf32BitTicksIsSeen()
    {
        // The freeze starts 2 s before the clock passes 2^32 ms and lasts beyond it.
        g_clockOrigin = (quint64(1) << 32) - 2000 - fastClock() + g_clockOrigin.load();
        tvc::test::LogCapture log;
        setTiming(m_quickTool);
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        QVERIFY(blockMainThreadUntil([&] { return log.contains(QStringLiteral("Finish MiniDumpWriteDump()")); }));
        // Confirms that the freeze really crossed the boundary: it began about 2000 ms before it,
        // and the time-out alone takes 5000.
        QVERIFY(fastClock() > (quint64(1) << 32));
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("UI thread recovered")); }));
        QCOMPARE(log.count(QStringLiteral("UI thread is blocked")), 1);
        TVCBlockDump::Instance()->StopMonitor();
        // Put back after the watchdog has stopped, because a running one would see its clock fall
        // by about 2^32 ms.
        g_clockOrigin = 1000;
    }

    void missingToolStillLogsTheFreeze()
    {
        tvc::test::LogCapture log;
        // A path inside the scripts folder that no script was written to, so starting the tool has
        // to fail.
        setTiming(QDir(m_scripts.path()).filePath(QStringLiteral("no-such-tool")));
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        tvc::test::spin(200);
        QVERIFY(blockMainThreadUntil([&] { return log.contains(QStringLiteral("command line exe is not found")); }));
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("UI thread recovered")); }));
        QCOMPARE(log.count(QStringLiteral("UI thread is blocked")), 1);
        // No dump, so no path may be published and no file left, while the freeze and the recovery
        // are still logged.
        QCOMPARE(log.count(QStringLiteral("blocked dump is sent to log process")), 0);
        QVERIFY(QDir(dumpFolder()).isEmpty());
    }

    // The tool is ended and reaped when its wait ends early: by the program closing or by the time-out.
    void toolIsNeverLeftRunning_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("program closes during the dump") << true;
        QTest::newRow("tool times out") << false;
    }
    void toolIsNeverLeftRunning()
    {
        QFETCH(bool, closing);
        tvc::test::LogCapture log;
        // The tool sleeps far longer than the test needs. With 60000 the time-out cannot come
        // before the close, so the exit notice has to end the wait; with 300 it is the time-out
        // that does.
        setTiming(m_slowTool, closing ? 60000 : 300);
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        tvc::test::spin(200);

        qint64 pid = 0;
        // Ends as soon as the tool's pid is logged, with the tool running and the main thread
        // still without events.
        QVERIFY(blockMainThreadUntil([&] { return (pid = toolPid(log)) > 0; }));
        if (closing) {
            // The close step runs on the frozen main thread itself.
            TVCBlockDump::Instance()->NotifyExit();
            QVERIFY(blockMainThreadUntil([&] { return log.contains(QStringLiteral("Thread for UI block to exit.")); }));
            QVERIFY(log.contains(QStringLiteral("Detected exit event and will ignore command line exe")));
            QVERIFY(log.contains(QStringLiteral("Ignore the saved block dump because to exit thread")));
            // Closing ends the freeze in the log as well, with the same fields as a real recovery,
            // so a blocked session does not stay open.
            const auto exiting = linesWith(log, QStringLiteral("TALVO is exiting, so we think UI thread recovered"));
            QCOMPARE(exiting.size(), size_t(1));
            QCOMPARE(fieldOf(exiting[0], "UIRecover"), std::string("session-under-test"));
            QCOMPARE(globalFieldOf(exiting[0], "blockDumpPath"), std::string());
        } else {
            QVERIFY(blockMainThreadUntil([&] { return log.contains(QStringLiteral("success:no dump: no dump")); }));
            QVERIFY(log.contains(QStringLiteral("Timeout to wait command line exe exit")));
        }
        // Killed and reaped: not even a zombie is left.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        // A tool that was cut short has no dump to offer, so nothing is published in either row.
        QCOMPARE(log.count(QStringLiteral("blocked dump is sent to log process")), 0);

        // Stopping has to be quick although the tool would have slept for a minute: its wait is
        // already over, and the thread only has to leave its loop.
        const auto start = std::chrono::steady_clock::now();
        TVCBlockDump::Instance()->StopMonitor();
        QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::seconds(5));
        QVERIFY(!log.contains(QStringLiteral("Failed to wait block thread exit")));
    }

    void realToolDumpsTheFrozenMainThread()
    {
        QVERIFY2(tvc::test::tracingAllowed(), "this machine does not allow tracing another process (ptrace)");
        tvc::test::LogCapture log;
        setTiming(tvc::test::treePath(DUMP_TOOL));
        TVCBlockDump::Instance()->StartMonitor();
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("Thread for UI block entered.")); }));
        tvc::test::spin(200);
        // A full core of this process takes much longer than the script's one line, so the waits
        // are longer here.
        QVERIFY(blockMainThreadUntil([&] { return log.contains(QStringLiteral("Finish MiniDumpWriteDump()")); }, 60000));
        QVERIFY(tvc::test::waitFor([&] { return log.contains(QStringLiteral("UI thread recovered")); }, 30000));
        QVERIFY(log.contains(QStringLiteral("command line exe exited and code is 0")));
        const auto sent = linesWith(log, QStringLiteral("blocked dump is sent to log process"));
        QVERIFY(!sent.empty());
        const QString core = QString::fromStdString(globalFieldOf(sent[0], "blockDumpPath"));
        QVERIFY(QFile::exists(core));
        // The watchdog is stopped before gdb runs, as waitForFinished blocks the main thread and
        // would count as another freeze.
        TVCBlockDump::Instance()->StopMonitor();

        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        QVERIFY2(!gdb.isEmpty(), "gdb is not installed");
        QProcess debugger;
        // -nx keeps the user's gdb start-up files out, -batch makes gdb exit after its commands,
        // and with debuginfod off it does not go to the network for symbols.
        debugger.start(gdb, {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-ex"),
                             QStringLiteral("set debuginfod enabled off"), QStringLiteral("-ex"),
                             QStringLiteral("thread apply all bt"), QCoreApplication::applicationFilePath(), core});
        QVERIFY(debugger.waitForFinished(90000));
        const QString out = QString::fromLocal8Bit(debugger.readAllStandardOutput());
        // The space after the 1 keeps "Thread 10" from matching. gdb lists the threads from the
        // highest number down, so the text from here on is the main thread's stack.
        const int mainThread = out.indexOf(QStringLiteral("Thread 1 "));
        QVERIFY2(mainThread >= 0, qPrintable(out));
        QVERIFY2(out.mid(mainThread).contains(QStringLiteral("blockMainThreadUntil")), qPrintable(out));
        // The watchdog's own thread is in the core too, caught while it waits for the tool.
        QVERIFY2(out.contains(QStringLiteral("TVCBlockDump::RunDumpTool")), qPrintable(out));
    }

private:
    QString writeScript(const QString &name, const char *text)
    {
        // The file is closed before anyone runs it, because Linux refuses to execute a file that
        // is still open for writing. The owner's execute bit is what lets QProcess start it.
        const QString path = QDir(m_scripts.path()).filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Fills a fresh Timing and hands it over whole, so nothing set by an earlier test remains. The
    // freeze time-out is not among the values set here. Call it before StartMonitor().
    void setTiming(const QString &tool, int toolTimeoutMs = 60000)
    {
        TVCBlockDump::Timing timing;
        timing.clock = fastClock;
        timing.passMs = 50;
        timing.dumpStepMs = kDumpStep;
        timing.toolTimeoutMs = toolTimeoutMs;
        timing.toolPath = tool;
        TVCBlockDump::Instance()->setTiming(timing);
    }

    QTemporaryDir m_scripts;
    QString m_quickTool;
    QString m_slowTool;
};

TVC_TEST_MAIN_APP(TestApp, TestBlockDump)

#include "tst_block_dump.moc"
