#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "ThreadState.h"

#include "TVCPerfCounter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 60000;

double oneProcessorShare()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return 100.0 / static_cast<double>(count > 0 ? count : 1);
}

double cpuOf(TVCPerfCounter &counter)
{
    PerformanceData data;
    return counter.GetPerformance(data) ? data.cpuPercent : -1.0;
}

// User plus system time of a process in seconds, read from its own record; -1 once it is gone.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    return static_cast<double>(fields[11].toULongLong() + fields[12].toULongLong())
           / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How much of one processor a process got lately, from its own CPU time: a loaded machine gives
// a busy loop less than a whole processor, and the counter can only report what it got.
class CpuRate {
public:
    explicit CpuRate(qint64 pid) : m_pid(pid) { m_clock.start(); }

    // The share over the last second or so, 0 until that much has been seen.
    double recent()
    {
        const qint64 now = m_clock.elapsed();
        m_samples.append({now, cpuSecondsOf(m_pid)});
        while (m_samples.size() > 2 && now - m_samples.at(1).first >= 1000)
            m_samples.removeFirst();
        const auto &first = m_samples.first();
        if (now - first.first < 1000 || first.second < 0 || m_samples.last().second < 0)
            return 0.0;
        return (m_samples.last().second - first.second) * 1000.0 / static_cast<double>(now - first.first);
    }

private:
    qint64 m_pid;
    QElapsedTimer m_clock;
    QList<QPair<qint64, double>> m_samples;
};

// The threads of this process that a counter samples on.
QList<pid_t> samplerThreads()
{
    QList<pid_t> found;
    for (pid_t tid : tvc::test::threadIds()) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "perf sampler")
            found << tid;
    }
    return found;
}

} // namespace

class TestPerfCounter : public QObject {
    Q_OBJECT

private slots:
    void engineTypeName_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("name");
        QTest::newRow("3D") << 1 << "3D";
        QTest::newRow("decode") << 2 << "DEC";
        QTest::newRow("encode") << 4 << "ENC";
        QTest::newRow("copy") << 8 << "COPY";
        QTest::newRow("compute") << 16 << "COMPUTE";
    }
    void engineTypeName()
    {
        QFETCH(int, flag);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(GpuEngineTypeName(flag)), name);
    }

    // Nothing before the second collection; then the program's own figures, five engine rows,
    // no adapter (none has adapter-wide figures here).
    void publishesAfterAboutOneSecond()
    {
        TVCPerfCounter counter(0);
        PerformanceData data;
        data.processName = "untouched";
        QVERIFY(!counter.GetPerformance(data));
        QCOMPARE(data.processName, std::string("untouched"));

        QElapsedTimer timer;
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(counter.GetPerformance(data), kPatienceMs);
        QVERIFY2(timer.elapsed() >= 800, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(data.processId, static_cast<uint32_t>(getpid()));
        QCOMPARE(QString::fromStdString(data.processName),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        QVERIFY(data.adapters.empty());
        QVERIFY(data.threadCount >= 1);
        QVERIFY(data.handleCount >= 3);
        QVERIFY(data.privateBytesMB >= 1);
        QVERIFY(data.cpuPercent >= 0.0 && data.cpuPercent <= 100.0);
        QCOMPARE(data.gpu.engines.size(), size_t(5));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(data.gpu.engines[i].engine, 1 << i);
        QVERIFY(data.gpu.usage3D <= 100.0);
    }

    // A busy child enters the sums, at most one processor's share, and leaves when it ends; a
    // busy grandchild is never counted. What the counter reports is held against the CPU time the
    // child or grandchild really got meanwhile.
    void childrenButNotGrandchildren()
    {
        const double share = oneProcessorShare();
        TVCPerfCounter counter(0);
        QTRY_VERIFY_WITH_TIMEOUT(cpuOf(counter) >= 0.0, kPatienceMs);

        // Through the peer start: the shell and the loop it starts end with this test, also when a
        // check below fails.
        tvc::test::TestChildProcess grandparent;
        grandparent.start("/bin/sh", {"-c", "sh -c 'while :; do :; done' & echo $!; wait"});
        QVERIFY(grandparent.waitForReadyRead(kPatienceMs));
        const qint64 grandchild = grandparent.readLine().trimmed().toLongLong();
        QVERIFY(grandchild > 0);
        {
            // Over several of the counter's seconds, with the grandchild really busy.
            CpuRate rate(grandchild);
            double got = 0.0;
            QTRY_VERIFY_WITH_TIMEOUT((got = rate.recent()) >= 0.1, kPatienceMs);
            QTest::qWait(2500);
            got = rate.recent();
            QVERIFY2(got >= 0.1 && cpuOf(counter) < got * share * 0.3,
                     qPrintable(QStringLiteral("%1 with the grandchild at %2").arg(cpuOf(counter)).arg(got)));
        }
        ::kill(static_cast<pid_t>(grandchild), SIGKILL);
        QVERIFY(grandparent.waitForFinished(kPatienceMs));

        tvc::test::TestChildProcess busy;
        busy.start("/bin/sh", {"-c", "while :; do :; done"});
        QVERIFY(busy.waitForStarted(kPatienceMs));
        CpuRate rate(busy.processId());
        double got = 0.0;
        QTRY_VERIFY_WITH_TIMEOUT((got = rate.recent()) >= 0.1 && cpuOf(counter) >= got * share * 0.6, kPatienceMs);
        QVERIFY(cpuOf(counter) <= share * 1.2 + 1.0);
        busy.kill();
        QVERIFY(busy.waitForFinished(kPatienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(cpuOf(counter) < share * 0.3, kPatienceMs);
    }

    // Stop ends the thread at once, without waiting out the second between two collections.
    void stopEndsAtOnce()
    {
        const QList<pid_t> before = tvc::test::threadIds();
        TVCPerfCounter counter(0);
        pid_t collector = 0;
        for (pid_t tid : tvc::test::threadIds()) {
            if (!before.contains(tid))
                collector = tid;
        }
        QVERIFY(collector != 0);
        // Once its wait for the next second has begun, a Stop that does not wake it takes ~1 s.
        QTRY_COMPARE_WITH_TIMEOUT(tvc::test::blockingSyscall(collector), long(SYS_futex), kPatienceMs);
        QElapsedTimer timer;
        timer.start();
        counter.Stop();
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    }

    // After Stop the last record stays as it was, while a running counter sees the process change.
    void stopKeepsLastRecord()
    {
        TVCPerfCounter stopped(0);
        TVCPerfCounter running(0);
        PerformanceData last;
        PerformanceData before;
        QTRY_VERIFY_WITH_TIMEOUT(stopped.GetPerformance(last) && running.GetPerformance(before), kPatienceMs);
        stopped.Stop();
        QVERIFY(stopped.GetPerformance(last));

        // More handles and threads; the running counter shows them, then shows them gone again, so
        // a stopped counter that went on collecting would have had a second to see them. The first
        // record may count a file the other counter had open as it sampled: 40 handles are looked
        // for as 30 or more.
        constexpr int kHandlesSeen = 30;
        struct Load {
            std::vector<int> pipes = std::vector<int>(40, -1);
            std::mutex mutex;
            std::condition_variable release;
            bool released = false;
            std::vector<std::thread> threads;
            // Let go also when a check fails, so that the program ends with its report.
            void end()
            {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    released = true;
                }
                release.notify_all();
                for (std::thread &thread : threads)
                    thread.join();
                threads.clear();
                for (int &fd : pipes) {
                    if (fd >= 0)
                        ::close(fd);
                    fd = -1;
                }
            }
            ~Load() { end(); }
        } load;
        for (size_t i = 0; i < load.pipes.size(); i += 2)
            QVERIFY(::pipe(&load.pipes[i]) == 0);
        // Six, as the stopped counter's own thread has gone meanwhile.
        for (int i = 0; i < 6; ++i) {
            load.threads.emplace_back([&load] {
                std::unique_lock<std::mutex> lock(load.mutex);
                load.release.wait(lock, [&load] { return load.released; });
            });
        }
        PerformanceData seen;
        QTRY_VERIFY_WITH_TIMEOUT(running.GetPerformance(seen) && seen.handleCount >= before.handleCount + kHandlesSeen
                                     && seen.threadCount >= before.threadCount + 4,
                                 kPatienceMs);
        load.end();
        QTRY_VERIFY_WITH_TIMEOUT(running.GetPerformance(seen) && seen.handleCount < before.handleCount + kHandlesSeen
                                     && seen.threadCount < before.threadCount + 4,
                                 kPatienceMs);

        PerformanceData after;
        QVERIFY(stopped.GetPerformance(after));
        QCOMPARE(after.threadCount, last.threadCount);
        QCOMPARE(after.handleCount, last.handleCount);
        stopped.Stop();
    }

    // Stopping the process-wide counter before its first use makes none: a later first use
    // still samples. Once made, it stops for good.
    void stopInstanceMakesNone()
    {
        QVERIFY(samplerThreads().isEmpty());
        TVCPerfCounter::StopInstance();
        QVERIFY(samplerThreads().isEmpty());

        TVCPerfCounter *counter = TVCPerfCounter::Instance();
        // The thread names itself once it runs.
        QTRY_COMPARE_WITH_TIMEOUT(samplerThreads().size(), 1, kPatienceMs);
        PerformanceData data;
        QTRY_VERIFY_WITH_TIMEOUT(counter->GetPerformance(data), kPatienceMs);

        TVCPerfCounter::StopInstance();
        QVERIFY(samplerThreads().isEmpty());
    }
};

TVC_TEST_GUILESS_MAIN(TestPerfCounter)
#include "tst_perf_counter.moc"
