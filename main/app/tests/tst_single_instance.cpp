#include "TestEnvironment.h"
#include "ThreadState.h"

#include "TVCIPCHandler.h"
#include "WakeupThread.h"
#include "single-instance.h"

#include <QDir>
#include <QProcess>

#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

const char *const kChildMode = "TVC_SINGLE_INSTANCE_CHILD";
// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 30000;

pid_t newThread(const QList<pid_t> &before)
{
    for (pid_t tid : tvc::test::threadIds()) {
        if (!before.contains(tid))
            return tid;
    }
    return 0;
}

// A later start of the studio: signals the first one and ends with 0, or 5 when it is first.
int runSecondStart()
{
    bool other = false;
    auto event = tvc_single_instance_check(&other);
    if (!event)
        return 6;
    if (!other)
        return 5;
    return event->set() ? 0 : 7;
}

QProcess *startSecond()
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, "1");
    process->setProcessEnvironment(env);
    process->start(QCoreApplication::applicationFilePath(), QStringList());
    return process;
}

int runSecond()
{
    std::unique_ptr<QProcess> process(startSecond());
    return process->waitForFinished(kPatienceMs) ? process->exitCode() : -1;
}

class MainWindowStandIn : public QObject {
    Q_OBJECT
public:
    int wakeups = 0;
public slots:
    void singletonWakeup() { ++wakeups; }
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondStartsWakeTheFirst();
    void stopWithoutSignalEndsThread();
    void handlersOfAnEventNewestFirst();
};

void TestSingleInstance::secondStartsWakeTheFirst()
{
    bool other = true;
    auto event = tvc_single_instance_check(&other);
    QVERIFY(event);
    QVERIFY(!other);

    // A second start while the first is still starting leaves the event set.
    QCOMPARE(runSecond(), 0);
    MainWindowStandIn window;
    // The main window is looked up where it lives and goes: on the main thread.
    QThread *lookedUpOn = nullptr;
    WakeupThread thread(event.get(), [&window, &lookedUpOn] {
        lookedUpOn = QThread::currentThread();
        return &window;
    });
    thread.start();
    QTRY_COMPARE(window.wakeups, 1);
    QCOMPARE(lookedUpOn, QThread::currentThread());
    QTest::qWait(100);
    QCOMPARE(window.wakeups, 1); // the reset made it wait again

    // Three quick starts: each signals and ends with 0; signals before a reset count once.
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 3; ++i)
        starts.emplace_back(startSecond());
    for (auto &process : starts) {
        QVERIFY(process->waitForFinished(kPatienceMs));
        QCOMPARE(process->exitCode(), 0);
    }
    QTRY_VERIFY(window.wakeups >= 2);
    QVERIFY(window.wakeups <= 4);

    thread.stop();
    QVERIFY(thread.isFinished());
    // The first instance's event is gone with its handle: a new start is first again.
    QCOMPARE(runSecond(), 5);
}

void TestSingleInstance::stopWithoutSignalEndsThread()
{
    bool other = true;
    auto event = tvc_single_instance_check(&other);
    QVERIFY(event && !other);
    MainWindowStandIn window;
    WakeupThread thread(event.get(), [&window] { return &window; });
    const QList<pid_t> before = tvc::test::threadIds();
    thread.start();
    // Stopped once it is blocked waiting for a signal, not before it begins to wait.
    pid_t waiter = 0;
    QTRY_VERIFY_WITH_TIMEOUT((waiter = newThread(before)) != 0, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(tvc::test::blockingSyscall(waiter) == SYS_poll
                                 || tvc::test::blockingSyscall(waiter) == SYS_ppoll,
                             kPatienceMs);
    thread.stop();
    QVERIFY(thread.isFinished());
    QCOMPARE(window.wakeups, 0);
    QVERIFY(!event->isValid());

    // A failing wait (a closed handle) loops until stop comes, without raising anything.
    WakeupThread idle(event.get(), [&window] { return &window; });
    idle.start();
    QTest::qWait(100);
    idle.stop();
    QVERIFY(idle.isFinished());
    QCOMPARE(window.wakeups, 0);
}

void TestSingleInstance::handlersOfAnEventNewestFirst()
{
    TVCIPCHandler *handler = TVCIPCHandler::instance();
    QCOMPARE(TVCIPCHandler::instance(), handler);
    QStringList calls;
    handler->add(9, [&calls](tvc::ipc::subproc::Subproc, tvc::ipc::Event, const QHash<QString, QVariant> &p) {
        calls << "first:" + p.value("type").toString();
    });
    handler->add(9, [&calls](tvc::ipc::subproc::Subproc, tvc::ipc::Event, const QHash<QString, QVariant> &p) {
        calls << "second:" + p.value("type").toString();
    });
    handler->dispatch(tvc::ipc::subproc::Subproc(), tvc::ipc::EventMessage, {{"type", 7}});
    QCOMPARE(calls, (QStringList {"second:7", "first:7"}));
    handler->dispatch(tvc::ipc::subproc::Subproc(), tvc::ipc::EventRaiseRequested, {});
    QCOMPARE(calls.size(), 2);
    handler->remove(9);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return runSecondStart();

    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QApplication app(argc, argv);
    TestSingleInstance tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_single_instance.moc"
