// The detection worker (newest copy in, newest result out, nothing waits on it, a bounded stop)
// and the mask hold (a mask without a person keeps the last good one, then fades).
#include "TVCDetectionWorker.h"
#include "TVCMaskHold.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// A job that blocks until it is let go, so a test decides when a detection ends.
struct Gate {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    int entered = 0;
    std::vector<int> seen;

    void waitEntered(int n)
    {
        std::unique_lock<std::mutex> g(lock);
        cv.wait(g, [&] { return entered >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        cv.notify_all();
    }
};

using Worker = TVCDetectionWorker<int, int>;

std::unique_ptr<Worker> gatedWorker(const std::shared_ptr<Gate> &gate)
{
    return std::make_unique<Worker>(
        [gate](const int &in, int &out) {
            std::unique_lock<std::mutex> g(gate->lock);
            gate->seen.push_back(in);
            ++gate->entered;
            gate->cv.notify_all();
            gate->cv.wait(g, [&] { return gate->open; });
            out = in * 10;
            return in >= 0;
        },
        0ms);
}

// The child's part: a worker let go in the middle of a job, then the program ends. What the job
// uses lives in a static made before; it must not be undone while the job still runs.
std::atomic<bool> g_jobRunning {false};
struct Library {
    ~Library()
    {
        if (g_jobRunning)
            std::abort();
    }
};

int runLetGoChild()
{
    static Library library;
    auto entered = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<Worker>(
        [entered](const int &, int &out) {
            g_jobRunning = true;
            *entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            out = 1;
            g_jobRunning = false;
            return true;
        },
        0ms);
    worker->Submit(1);
    while (!*entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return worker->Stop(10ms) ? 2 : 0;
}

const char *const kChildMode = "TVC_DETECTION_WORKER_CHILD";

} // namespace

class tst_detection_worker : public QObject {
    Q_OBJECT

private slots:
    void newestCopyInNewestResultOut()
    {
        auto gate = std::make_shared<Gate>();
        auto worker = gatedWorker(gate);
        QVERIFY(worker->Wants());
        worker->Submit(1);
        gate->waitEntered(1);
        QVERIFY(!worker->Wants()); // busy: the render thread reads nothing back
        // Copies handed while it works: only the newest is taken next.
        worker->Submit(2);
        worker->Submit(3);
        int out = 0;
        std::uint64_t seen = 0;
        QVERIFY(!worker->TakeNewer(out, seen)); // nothing yet, and taking never waits
        gate->release();
        QVERIFY(worker->WaitIdle(10s));
        QVERIFY(worker->TakeNewer(out, seen));
        QCOMPARE(out, 30);
        QVERIFY(!worker->TakeNewer(out, seen)); // taken once
        QCOMPARE(gate->seen, (std::vector<int> {1, 3}));
        // A job that makes nothing keeps the earlier result.
        worker->Submit(-1);
        QVERIFY(worker->WaitIdle(10s));
        QVERIFY(!worker->TakeNewer(out, seen));
        QVERIFY(worker->Stop(10s));
    }

    void intervalBetweenStarts()
    {
        std::atomic<int> runs {0};
        Worker worker([&runs](const int &, int &out) { out = ++runs; return true; }, 1h);
        QVERIFY(worker.Wants());
        worker.Submit(1);
        QVERIFY(worker.WaitIdle(10s));
        QVERIFY(!worker.Wants()); // the next copy only after the interval
        QCOMPARE(runs.load(), 1);
    }

    void stopIsBoundedWhileAJobRuns()
    {
        auto gate = std::make_shared<Gate>();
        auto worker = gatedWorker(gate);
        worker->Submit(7);
        gate->waitEntered(1);
        const auto t0 = std::chrono::steady_clock::now();
        QVERIFY(!worker->Stop(100ms)); // the job still runs: the thread is let go
        QVERIFY(std::chrono::steady_clock::now() - t0 < 5s);
        worker.reset();
        // The job ends later on its own, with what it holds still alive; the process would wait
        // for it at its end.
        std::weak_ptr<Gate> watch = gate;
        gate->release();
        gate.reset();
        QTRY_VERIFY_WITH_TIMEOUT(watch.expired(), 20000);
    }

    void theProgramEndsAfterALetGoJob()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildMode, "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void stopWhenIdleJoins()
    {
        Worker worker([](const int &, int &) { return true; }, 0ms);
        QVERIFY(worker.Stop(10s));
        worker.Submit(1); // after the stop nothing is taken
        QVERIFY(!worker.Wants());
    }

    void holdKeepsThenFades()
    {
        const int w = 4, h = 2;
        const std::vector<std::uint8_t> person(w * h, 200), nobody(w * h, 0);
        TVCMaskHold hold;
        QVERIFY(!hold.Has());
        const std::vector<std::uint8_t> *mask = nullptr;
        hold.Update(person.data(), w, h, true, 1000);
        QVERIFY(hold.Current(1000, mask));
        QCOMPARE(*mask, person);
        QVERIFY(!hold.Current(1010, mask)); // unchanged: nothing to upload again
        // Frames without a person: the last good mask stays through the hold...
        for (std::int64_t t = 1033; t <= 1000 + TVCMaskHold::kHoldMs; t += 33) {
            hold.Update(nobody.data(), w, h, false, t);
            hold.Current(t, mask);
            QCOMPARE(*mask, person);
        }
        // ...then fades out, never blinking to empty on the way...
        const std::int64_t fadeMid = 1000 + TVCMaskHold::kHoldMs + TVCMaskHold::kFadeMs / 2;
        QVERIFY(hold.Current(fadeMid, mask));
        QVERIFY((*mask)[0] > 80 && (*mask)[0] < 120);
        // ...and is let go after the fade.
        const std::int64_t gone = 1000 + TVCMaskHold::kHoldMs + TVCMaskHold::kFadeMs;
        QCOMPARE(hold.Strength(gone), 0.f);
        hold.Current(gone, mask);
        QCOMPARE(*mask, nobody);
        // A person found again comes back at once, whole.
        hold.Update(person.data(), w, h, true, gone + 33);
        QVERIFY(hold.Current(gone + 33, mask));
        QCOMPARE(*mask, person);
    }

    void holdFollowsTheSize()
    {
        const std::vector<std::uint8_t> small(4, 255), large(16, 0);
        TVCMaskHold hold;
        hold.Update(small.data(), 2, 2, true, 0);
        // A mask of another size replaces the held one even without a person.
        hold.Update(large.data(), 4, 4, false, 10);
        QCOMPARE(hold.Width(), 4);
        QCOMPARE(hold.Strength(10), 0.f);
        // A first mask without anybody is an empty one.
        TVCMaskHold fresh;
        fresh.Update(large.data(), 4, 4, false, 0);
        const std::vector<std::uint8_t> *mask = nullptr;
        fresh.Current(0, mask);
        QCOMPARE(*mask, large);
    }
};

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty(kChildMode))
        return runLetGoChild();
    tvc::test::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    tst_detection_worker test;
    return tvc::test::exec(&test, argc, argv);
}
#include "tst_detection_worker.moc"
