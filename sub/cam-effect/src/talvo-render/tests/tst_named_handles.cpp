// The named-object helpers that the renderer, the capture library and the session share.

#include "NamedHandles.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <sys/stat.h>

namespace {

// Set only for the child that namedEventAcrossProcesses() starts from this same executable.
const char *const kChildMode = "TVC_NAMED_HANDLES_CHILD";

// Exit code 0 means the event was opened and set, 2 that one of the two failed, 9 an unknown mode.
// The child only opens the event, so the parent has to hold it while the child runs.
int runChild(const QString &mode, const QString &name)
{
    if (mode == QLatin1String("set")) {
        TVCHandle event = OpenNamedEvent(name.toUtf8().constData());
        const bool set = event && SetNamedEvent(event);
        CloseNamedHandle(event);
        return set ? 0 : 2;
    }
    return 9;
}

} // namespace

// Events, mutexes and mappings share the type TVCHandle, so the compiler does not catch a handle
// of the wrong kind. The helpers have to refuse it at run time, as mutexesAndMappings() checks.
class TestNamedHandles : public QObject {
    Q_OBJECT
private slots:
    void localEvents_data();
    void localEvents();
    void namedEventAcrossProcesses();
    void mutexesAndMappings();
    void invalidHandles();
    void stopThreadJoins();
};

void TestNamedHandles::localEvents_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("auto-reset") << false;
    QTest::newRow("manual-reset") << true;
}

void TestNamedHandles::localEvents()
{
    QFETCH(bool, manual);
    bool created = false;
    // Without a name the event belongs to this process alone and is always a new one.
    TVCHandle event = CreateOrOpenEvent(nullptr, manual, &created);
    QVERIFY(event && created);
    // A timeout of 0 only asks for the state and does not block.
    QVERIFY(!WaitHandle(event, 0));
    QVERIFY(SetNamedEvent(event));
    QVERIFY(WaitHandle(event, 0));
    // An auto-reset event is consumed by the wait that sees it; a manual one stays set.
    QCOMPARE(WaitHandle(event, 0), manual);
    // For the auto-reset event the waits above have already cleared it; resetting it again must
    // still succeed.
    QVERIFY(ResetNamedEvent(event));
    QVERIFY(!WaitHandle(event, 0));
    // Either order works: a set that comes before the wait is kept until the wait sees it.
    std::thread setter([&] { SetNamedEvent(event); });
    QVERIFY(WaitHandle(event, kWaitInfinite));
    setter.join();
    // Closing also clears the caller's variable, so the handle cannot be used again by mistake.
    QVERIFY(CloseNamedHandle(event));
    QVERIFY(!event);
}

void TestNamedHandles::namedEventAcrossProcesses()
{
    QVERIFY(!OpenNamedEvent("handles-event"));
    bool created = false;
    TVCHandle first = CreateOrOpenEvent("handles-event", false, &created);
    QVERIFY(first && created);
    // The flag still holds true from the first call, so this also checks that opening an existing
    // event writes false to it.
    TVCHandle second = CreateOrOpenEvent("handles-event", false, &created);
    QVERIFY(second && !created);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, "set");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"handles-event"});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // Both handles, creator and opener, see the other process's set.
    QVERIFY(WaitHandle(first, 30000));
    // The child set the event once and the wait on first has already returned, yet this one
    // succeeds too. With auto-reset, each handle uses up a set for itself and does not take it
    // from the others.
    QVERIFY(WaitHandle(second, 30000));
    CloseNamedHandle(second);
    CloseNamedHandle(first);
}

void TestNamedHandles::mutexesAndMappings()
{
    QVERIFY(!NamedMutexExists("handles-mutex"));
    bool created = false;
    TVCHandle mutex = CreateOrOpenMutex("handles-mutex", &created);
    QVERIFY(mutex && created);
    QVERIFY(NamedMutexExists("handles-mutex"));
    // For a mutex the wait takes ownership, which ReleaseNamedMutex() then gives back.
    QVERIFY(WaitHandle(mutex, 0));
    QVERIFY(ReleaseNamedMutex(mutex));
    QVERIFY(!SetNamedEvent(mutex));
    QVERIFY(!MappingAddress(mutex));
    CloseNamedHandle(mutex);
    // The name lasts only as long as a handle to it is open.
    QVERIFY(!NamedMutexExists("handles-mutex"));

    QVERIFY(!OpenNamedMapping("handles-map"));
    TVCHandle mapping = CreateOrOpenMapping("handles-map", 100, &created);
    QVERIFY(mapping && created);
    // The size is the one asked for, not rounded up to a memory page; byte 99 below is the last
    // valid one.
    QCOMPARE(MappingSize(mapping), std::size_t(100));
    static_cast<char *>(MappingAddress(mapping))[99] = 7;
    TVCHandle opened = OpenNamedMapping("handles-map");
    QVERIFY(opened);
    QCOMPARE(static_cast<char *>(MappingAddress(opened))[99], char(7));
    // A size of 0 is refused even though a mapping of that name exists.
    QVERIFY(!CreateOrOpenMapping("handles-map", 0));
    CloseNamedHandle(opened);
    CloseNamedHandle(mapping);
}

void TestNamedHandles::invalidHandles()
{
    TVCHandle none = nullptr;
    QVERIFY(!IsValidHandle(none));
    QVERIFY(!CloseNamedHandle(none));
    // Waits on a missing handle succeed at once.
    QVERIFY(WaitHandle(none, kWaitInfinite));
    QVERIFY(!SetNamedEvent(none));
    QVERIFY(!ReleaseNamedMutex(none));
    QCOMPARE(MappingSize(none), std::size_t(0));
}

void TestNamedHandles::stopThreadJoins()
{
    TVCHandle stop = CreateOrOpenEvent(nullptr, true);
    std::atomic<bool> ended {false};
    std::thread worker([&] {
        WaitHandle(stop, kWaitInfinite);
        ended = true;
    });
    // StopThread() is not given the event, so the caller has to set it first or the worker would
    // go on waiting.
    SetNamedEvent(stop);
    StopThread(worker, 30000);
    QVERIFY(!worker.joinable());
    // Read after the join, so the worker's last statement has run by then.
    QVERIFY(ended);
    StopThread(worker, 0); // not running: nothing
    CloseNamedHandle(stop);
}

int main(int argc, char *argv[])
{
    const QString mode = qEnvironmentVariable(kChildMode);
    // The child returns before a new test environment is made, so it looks up the name in the
    // runtime directory inherited from the parent.
    if (!mode.isEmpty())
        return runChild(mode, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    tvc::test::TestEnvironment environment;
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCoreApplication app(argc, argv);
    TestNamedHandles tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_named_handles.moc"
