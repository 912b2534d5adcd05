/*
 * Compares the figures read for a process with facts the tests bring about themselves: a sleeping
 * child for the process list, then an extra thread, file, memory block and busy loop between two
 * samples. The last test reads a child without GPU use and then the same child after its end.
 */
#include "TestEnvironment.h"

#include "PerfCounters.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tvc::platform;

class TestPerfCounters : public QObject {
    Q_OBJECT

private slots:
    // The process list names each process by its executable and knows its parent.
    void listsProcesses()
    {
        QProcess child;
        child.start("/bin/sleep", {"5"});
        // Waiting until the child has started its program matters for the name: before that it
        // would still be listed as a copy of this test.
        QVERIFY(child.waitForStarted());
        std::vector<ProcessEntryInfo> processes;
        QVERIFY(listProcesses(&processes));
        auto find = [&](std::uint32_t pid) {
            return std::find_if(processes.begin(), processes.end(),
                                [pid](const ProcessEntryInfo &info) { return info.pid == pid; });
        };
        auto self = find(static_cast<std::uint32_t>(getpid()));
        QVERIFY(self != processes.end());
        QCOMPARE(self->parentPid, static_cast<std::uint32_t>(getppid()));
        QCOMPARE(self->executableName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        auto sleeper = find(static_cast<std::uint32_t>(child.processId()));
        QVERIFY(sleeper != processes.end());
        QCOMPARE(sleeper->parentPid, static_cast<std::uint32_t>(getpid()));
        QCOMPARE(sleeper->executableName, QString("sleep"));
        child.kill();
        child.waitForFinished();
    }

    // Threads, descriptors, private memory and CPU time follow what the process does.
    void followsTheProcess()
    {
        const auto pid = static_cast<std::uint32_t>(getpid());
        ProcessSample before;
        // The baseline must come before the thread, the file and the block, since the checks below
        // look at differences.
        QVERIFY(readProcessSample(pid, &before));

        std::atomic<bool> stop{false};
        // The worker only has to exist. It sleeps in short steps, so it adds little CPU time and
        // sees stop soon.
        std::thread worker([&] {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        QTemporaryFile open;
        QVERIFY(open.open());
        std::vector<char> block(64 * 1024 * 1024);
        // Writing to the pages makes them resident and private to this process; memory that is
        // merely reserved would not show in the working set.
        memset(block.data(), 1, block.size());
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // volatile keeps the compiler from dropping the loop, which has to burn CPU time for 300
        // ms.
        volatile unsigned spin = 0;
        while (std::chrono::steady_clock::now() < end)
            spin = spin + 1;

        ProcessSample after;
        // Sampled while the worker, the file and the block are all still there; stop is set only
        // afterwards.
        QVERIFY(readProcessSample(pid, &after));
        stop = true;
        worker.join();
        QCOMPARE(after.threadCount, before.threadCount + 1);
        QCOMPARE(after.handleCount, before.handleCount + 1);
        // 60 of the 64 MiB are asked for, which leaves 4 MiB for memory given back elsewhere in
        // the meantime.
        QVERIFY(after.privateBytes >= before.privateBytes + 60 * 1024 * 1024);
        QVERIFY(after.workingSetPrivateBytes >= before.workingSetPrivateBytes + 60 * 1024 * 1024);
        // A tenth of a second is enough out of 300 ms of spinning, as a busy machine may not give
        // the loop all of it. At 100 ticks per second that is 10 ticks of about 30.
        QVERIFY(after.cpuTicks >= before.cpuTicks + clockTicksPerSecond() / 10);
    }

    // A process that is gone has no figures; one without a GPU client has no GPU figures.
    void goneAndWithoutGpu()
    {
        QProcess child;
        child.start("/bin/sleep", {"5"});
        QVERIFY(child.waitForStarted());
        const auto pid = static_cast<std::uint32_t>(child.processId());
        ProcessGpuSample gpu;
        // A marker value: a failed read must leave the caller's sample as it was.
        gpu.dedicatedBytes = 7;
        QVERIFY(!readProcessGpuSample(pid, &gpu));
        QCOMPARE(gpu.dedicatedBytes, std::uint64_t(7));
        child.kill();
        // This also reaps the child. Until then a killed process keeps its id and its entry in the
        // process table.
        child.waitForFinished();
        ProcessSample sample;
        QVERIFY(!readProcessSample(pid, &sample));
        QVERIFY(!processReadable(pid));
        QVERIFY(logicalProcessorCount() >= 1);
    }
};

TVC_TEST_GUILESS_MAIN(TestPerfCounters)
#include "tst_perf_counters.moc"
