// The worker thread template's stop: the job in hand finishes, the queued ones are dropped.

#include "TVCResourcesProcessThread.h"

#include "TestEnvironment.h"

#include <QTest>

#include <atomic>

namespace {

std::atomic<int> g_finished{0};

class HoldingProcessor : public QObject {
public:
    QSemaphore entered;
};

// A job that keeps working until the thread is told to stop, then finishes.
class HoldingThread : public TVCResourcesProcessThread<HoldingProcessor, int> {
public:
    ~HoldingThread() override { stop(); }

protected:
    void process() override
    {
        while (running) {
            int job = 0;
            if (!takeJob(job) || !running)
                continue;
            processor()->entered.release();
            while (running)
                QThread::yieldCurrentThread();
            ++g_finished;
        }
    }
};

} // namespace

class TestResourceThreads : public QObject {
    Q_OBJECT

private slots:
    void stoppingWaitsForTheJobInHandAndDropsTheRest()
    {
        auto *thread = new HoldingThread;
        thread->startProcessing();
        thread->startProcessing(); // once
        for (int i = 0; i < 3; ++i)
            thread->postJob(i);
        QVERIFY(thread->processor()->entered.tryAcquire(1, 30000));
        delete thread;
        QCOMPARE(g_finished.load(), 1);
    }

    void aThreadNeverStartedProcessesNothing()
    {
        g_finished = 0;
        auto *thread = new HoldingThread;
        thread->postJob(1);
        QCOMPARE(thread->pendingJobs(), 1);
        delete thread; // its processor goes with it
        QCOMPARE(g_finished.load(), 0);
    }
};

TVC_TEST_GUILESS_MAIN(TestResourceThreads)
#include "tst_resource_threads.moc"
