#include "TestEnvironment.h"

#include "TVCPerfCounter.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <thread>

#include <unistd.h>

namespace {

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
        QTRY_VERIFY_WITH_TIMEOUT(counter.GetPerformance(data), 3000);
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
    // busy grandchild is never counted.
    void childrenButNotGrandchildren()
    {
        const double share = oneProcessorShare();
        TVCPerfCounter counter(0);
        QTRY_VERIFY_WITH_TIMEOUT(cpuOf(counter) >= 0.0, 3000);

        QProcess grandparent;
        grandparent.start("/bin/sh", {"-c", "sh -c 'while :; do :; done' & wait"});
        QVERIFY(grandparent.waitForStarted());
        QTest::qWait(3000);
        QVERIFY2(cpuOf(counter) < share * 0.3, qPrintable(QString::number(cpuOf(counter))));
        QProcess::execute("/bin/sh", {"-c", QString("pkill -P %1").arg(grandparent.processId())});
        grandparent.waitForFinished(3000);

        QProcess busy;
        busy.start("/bin/sh", {"-c", "while :; do :; done"});
        QVERIFY(busy.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(cpuOf(counter) >= share * 0.6, 5000);
        QVERIFY(cpuOf(counter) <= share * 1.2 + 1.0);
        busy.kill();
        busy.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(cpuOf(counter) < share * 0.3, 4000);
    }

    // Stop ends the thread at once, keeps the last record and publishes nothing more.
    void stopKeepsLastRecord()
    {
        TVCPerfCounter counter(0);
        PerformanceData data;
        QTRY_VERIFY_WITH_TIMEOUT(counter.GetPerformance(data), 3000);
        QElapsedTimer timer;
        timer.start();
        counter.Stop();
        QVERIFY(timer.elapsed() < 500);
        QTest::qWait(1500);
        PerformanceData after;
        QVERIFY(counter.GetPerformance(after));
        QCOMPARE(after.threadCount, data.threadCount);
        QCOMPARE(after.handleCount, data.handleCount);
        counter.Stop();
    }
};

TVC_TEST_GUILESS_MAIN(TestPerfCounter)
#include "tst_perf_counter.moc"
