#include "TestEnvironment.h"

#include "NamedEvent.h"
#include "ThreadState.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <thread>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using tvc::platform::NamedEvent;

namespace {

const char *const kChildMode = "TVC_NAMED_EVENT_CHILD";
// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 30000;

// The other process of a test: "exists", "set" or "hold" (create and keep until killed).
int runChild(const QString &mode, const QString &name)
{
    if (mode == QLatin1String("exists"))
        return NamedEvent::exists(name) ? 0 : 1;
    if (mode == QLatin1String("set")) {
        auto event = NamedEvent::open(name);
        return !event ? 2 : event->set() ? 0 : 3;
    }
    if (mode == QLatin1String("hold-waitable")) {
        auto event = NamedEvent::openWaitable(name);
        std::printf(event ? "opened\n" : "failed\n");
        std::fflush(stdout);
        QThread::sleep(30);
        return 0;
    }
    if (mode == QLatin1String("hold")) {
        auto event = NamedEvent::create(name);
        std::printf(event ? "created\n" : "failed\n");
        std::fflush(stdout);
        QThread::sleep(30);
        return 0;
    }
    return 9;
}

int child(const QString &mode, const QString &name)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {name});
    if (!process.waitForFinished(kPatienceMs))
        return -1;
    return process.exitCode();
}

} // namespace

class TestNamedEvent : public QObject {
    Q_OBJECT

private slots:
    void otherProcessSeesAndSetsEvent();
    void manualResetAbsorbsEarlierSignals();
    void autoResetWaitConsumesTheSignal();
    void probesDoNotMakeCreateFail();
    void secondCreatorFindsEvent();
    void crashedOwnerLeavesNoEvent();
    void closeEndsWaitOnOtherThread();
    void missingEvent();
    void openedHandleWaits();
    void deadWaiterIsSkipped();
    void setNeverBlocksOnAFullQueue();
};

void TestNamedEvent::otherProcessSeesAndSetsEvent()
{
    QCOMPARE(child("exists", "evA"), 1);
    bool already = true;
    auto event = NamedEvent::create("evA", &already);
    QVERIFY(event);
    QVERIFY(!already);
    QCOMPARE(event->wait(50), NamedEvent::WaitResult::TimedOut);

    QCOMPARE(child("exists", "evA"), 0);
    QCOMPARE(child("set", "evA"), 0);
    QCOMPARE(event->wait(2000), NamedEvent::WaitResult::Signalled);
    // Manual reset: it stays signalled until reset.
    QCOMPARE(event->wait(0), NamedEvent::WaitResult::Signalled);
    event->reset();
    QCOMPARE(event->wait(50), NamedEvent::WaitResult::TimedOut);

    event.reset();
    QCOMPARE(child("exists", "evA"), 1);
}

void TestNamedEvent::manualResetAbsorbsEarlierSignals()
{
    auto event = NamedEvent::create("evB");
    QVERIFY(event);
    QCOMPARE(child("set", "evB"), 0);
    QCOMPARE(child("set", "evB"), 0);
    QCOMPARE(event->wait(2000), NamedEvent::WaitResult::Signalled);
    event->reset();
    // Both signals came before the reset: they count once.
    QCOMPARE(event->wait(100), NamedEvent::WaitResult::TimedOut);

    QVERIFY(event->set()); // the owner may set its own event too
    QCOMPARE(event->wait(0), NamedEvent::WaitResult::Signalled);
}

void TestNamedEvent::autoResetWaitConsumesTheSignal()
{
    auto event = NamedEvent::create("evAuto", nullptr, NamedEvent::ResetMode::Auto);
    QVERIFY(event);
    // From another process and from the owner: each set releases exactly one wait.
    QCOMPARE(child("set", "evAuto"), 0);
    QCOMPARE(event->wait(2000), NamedEvent::WaitResult::Signalled);
    QCOMPARE(event->wait(50), NamedEvent::WaitResult::TimedOut);
    QVERIFY(event->set());
    QCOMPARE(event->wait(0), NamedEvent::WaitResult::Signalled);
    QCOMPARE(event->wait(50), NamedEvent::WaitResult::TimedOut);
}

// A process that asks whether the event exists (as a test or a watcher does) while the owner
// creates it must not make the creation fail as if another owner held it.
void TestNamedEvent::probesDoNotMakeCreateFail()
{
    std::atomic<bool> probing{true};
    std::thread prober([&probing] {
        while (probing)
            NamedEvent::exists("evProbe");
    });
    int failed = 0;
    for (int i = 0; i < 300; ++i) {
        auto event = NamedEvent::create("evProbe");
        failed += !event;
    }
    probing = false;
    prober.join();
    QCOMPARE(failed, 0);
}

void TestNamedEvent::secondCreatorFindsEvent()
{
    auto first = NamedEvent::create("evC");
    QVERIFY(first);
    bool already = false;
    QVERIFY(!NamedEvent::create("evC", &already));
    QVERIFY(already);
    auto opened = NamedEvent::open("evC");
    QVERIFY(opened);
    QVERIFY(!opened->isOwner());
    QCOMPARE(opened->wait(0), NamedEvent::WaitResult::Failed);
    QVERIFY(opened->set());
    QCOMPARE(first->wait(2000), NamedEvent::WaitResult::Signalled);
}

void TestNamedEvent::crashedOwnerLeavesNoEvent()
{
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, "hold");
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {"evD"});
    QVERIFY(holder.waitForReadyRead(kPatienceMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("created"));
    QVERIFY(NamedEvent::exists("evD"));
    bool already = false;
    QVERIFY(!NamedEvent::create("evD", &already));
    QVERIFY(already);

    holder.kill();
    QVERIFY(holder.waitForFinished(kPatienceMs));
    QVERIFY(!NamedEvent::exists("evD"));
    auto event = NamedEvent::create("evD", &already);
    QVERIFY(event);
    QCOMPARE(child("set", "evD"), 0);
    QCOMPARE(event->wait(2000), NamedEvent::WaitResult::Signalled);
}

void TestNamedEvent::closeEndsWaitOnOtherThread()
{
    auto event = NamedEvent::create("evE");
    QVERIFY(event);
    NamedEvent::WaitResult result = NamedEvent::WaitResult::Signalled;
    std::atomic<pid_t> waiterId {0};
    QThread *waiter = QThread::create([&] {
        waiterId = static_cast<pid_t>(::syscall(SYS_gettid));
        result = event->wait();
    });
    waiter->start();
    // Closed only once the waiter is blocked inside the wait, not before it begins.
    QTRY_VERIFY_WITH_TIMEOUT(waiterId != 0, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(tvc::test::blockingSyscall(waiterId) == SYS_poll
                                 || tvc::test::blockingSyscall(waiterId) == SYS_ppoll,
                             kPatienceMs);
    event->close();
    QVERIFY(waiter->wait(kPatienceMs));
    delete waiter;
    QCOMPARE(result, NamedEvent::WaitResult::Failed);
    QVERIFY(!event->set());
    QVERIFY(!NamedEvent::exists("evE"));
}

void TestNamedEvent::missingEvent()
{
    QVERIFY(!NamedEvent::open("evNone"));
    QCOMPARE(child("set", "evNone"), 2);
    QVERIFY(!NamedEvent::create(""));
    // Names that are not file names still make one event each.
    auto odd = NamedEvent::create("a/b c");
    QVERIFY(odd);
    QVERIFY(NamedEvent::exists("a/b c"));
}

void TestNamedEvent::openedHandleWaits()
{
    auto owner = NamedEvent::create("evW", nullptr, NamedEvent::ResetMode::Auto);
    QVERIFY(owner);
    auto waiter = NamedEvent::openWaitable("evW", NamedEvent::ResetMode::Auto);
    QVERIFY(waiter);
    QVERIFY(!waiter->isOwner());
    QCOMPARE(waiter->wait(0), NamedEvent::WaitResult::TimedOut);
    // The owner's own set reaches the waiter; the wait consumes it.
    QVERIFY(owner->set());
    QCOMPARE(waiter->wait(kPatienceMs), NamedEvent::WaitResult::Signalled);
    QCOMPARE(waiter->wait(0), NamedEvent::WaitResult::TimedOut);
    // A set from another process reaches owner and waiter alike.
    QCOMPARE(child("set", "evW"), 0);
    QCOMPARE(waiter->wait(kPatienceMs), NamedEvent::WaitResult::Signalled);
    QCOMPARE(owner->wait(kPatienceMs), NamedEvent::WaitResult::Signalled);
    // reset absorbs what came before.
    QVERIFY(owner->set());
    waiter->reset();
    QCOMPARE(waiter->wait(0), NamedEvent::WaitResult::TimedOut);
    // Closing removes the waiter's socket.
    waiter.reset();
    const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QVERIFY(runtime.entryList({"evW.event.w*"}, QDir::System).isEmpty());
    QVERIFY(!NamedEvent::openWaitable("evNoSuch"));
}

void TestNamedEvent::deadWaiterIsSkipped()
{
    auto owner = NamedEvent::create("evX");
    QVERIFY(owner);
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, "hold-waitable");
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {"evX"});
    QVERIFY(holder.waitForReadyRead(kPatienceMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("opened"));
    const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QCOMPARE(runtime.entryList({"evX.event.w*"}, QDir::System).size(), 1);
    holder.kill();
    QVERIFY(holder.waitForFinished(kPatienceMs));
    // The leftover socket of the dead waiter is removed by the next set, which still succeeds.
    QVERIFY(owner->set());
    QVERIFY(runtime.entryList({"evX.event.w*"}, QDir::System).isEmpty());
    QCOMPARE(owner->wait(0), NamedEvent::WaitResult::Signalled);
}

int main(int argc, char *argv[])
{
    const QString mode = qEnvironmentVariable(kChildMode);
    if (!mode.isEmpty())
        return runChild(mode, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());

    tvc::test::TestEnvironment environment;
    // A private runtime folder: events of other test programs stay apart.
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QCoreApplication app(argc, argv);
    TestNamedEvent tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_named_event.moc"

// An owner that never waits lets its wake-up queue fill; a set from another handle still returns
// at once (a sample thread setting a frame event must never hang there), and the owner is woken.
void TestNamedEvent::setNeverBlocksOnAFullQueue()
{
    auto owner = NamedEvent::create("evFull", nullptr, NamedEvent::ResetMode::Auto);
    QVERIFY(owner);
    auto other = NamedEvent::open("evFull");
    QVERIFY(other);
    QVERIFY(!other->isOwner());
    std::atomic<int> done{0};
    std::atomic<bool> allSet{true};
    std::thread setter([&] {
        for (int i = 0; i < 5000; ++i)
            allSet = other->set() && allSet;
        done = 1;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load() == 1, kPatienceMs);
    setter.join();
    QVERIFY(allSet.load());
    QCOMPARE(owner->wait(kPatienceMs), NamedEvent::WaitResult::Signalled);
}
