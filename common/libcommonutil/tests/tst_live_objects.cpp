// The live-object registry, the queued and blocking calls, and the application callbacks.

#include "ReusedObjectStorage.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"

#include "application.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Filled by the callbacks registered in main() before the application object exists.
QStringList g_callLog;
bool g_registeredLate = false;
bool g_throwFromCallback = false;

void registerCallbacks()
{
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        tvc_qapp_construct_add_cb([name] { g_callLog << "construct " + name; });
        tvc_qapp_deconstruct_add_cb([name] {
            // The destructor of tvc::Application must run these while its Qt base exists.
            g_callLog << "deconstruct " + name + (QCoreApplication::instance() ? "" : " without app");
        });
    }
    // A callback that registers another must not dead-lock on the lists' lock.
    tvc_qapp_construct_add_cb([] {
        g_callLog << "construct D";
        if (!g_registeredLate) {
            g_registeredLate = true;
            tvc_qapp_construct_add_cb([] { g_callLog << "construct E"; });
        }
    });
}

class DestructorProbe : public QObject {
public:
    explicit DestructorProbe(bool *validInDestructor) : m_validInDestructor(validInDestructor) {}
    ~DestructorProbe() override { *m_validInDestructor = tvc_object_is_valid(this); }

private:
    bool *m_validInDestructor;
};

// A class whose destructor marks it dead first (or not), then lets a check of its guard run: on
// its own thread through a signal its destruction emits, or on another thread while it waits.
class DyingProbe : public QObject {
    Q_OBJECT
public:
    DyingProbe(bool mark, const std::function<void(const tvc::ObjectGuard &)> &whileDying)
        : m_mark(mark), m_whileDying(whileDying)
    {
    }
    ~DyingProbe() override
    {
        if (m_mark)
            tvc_object_mark_dying(this);
        m_whileDying(tvc::ObjectGuard(m_self));
    }
    // The guard taken while the object lived, as a closure would hold it.
    void keepGuard()
    {
        m_self = this;
        m_guard = tvc::ObjectGuard(this);
    }
    tvc::ObjectGuard guard() const { return m_guard; }

private:
    bool m_mark;
    std::function<void(const tvc::ObjectGuard &)> m_whileDying;
    const QObject *m_self = nullptr;
    tvc::ObjectGuard m_guard;
};

class MemberTarget : public QObject {
    Q_OBJECT
public:
    int slotCalls = 0;
    int invokableCalls = 0;
    Q_INVOKABLE void invokable() { ++invokableCalls; }
public slots:
    void onPing() { ++slotCalls; }
};

// A worker thread running its event loop, with one receiver living in it.
struct Worker {
    QThread thread;
    QObject *receiver = new QObject;

    Worker()
    {
        receiver->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
        thread.start();
    }
    ~Worker()
    {
        thread.quit();
        thread.wait();
    }
};

// The child's uses of a guard (the program run with --use-guard <case>): ends with 0 unless the
// check ends it.
int useGuard(const char *use, int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto *object = new QObject;
    const tvc::GuardedPtr<QObject> guard = tvc_object_guard(object);
    Worker worker;
    const tvc::GuardedPtr<QObject> workers = tvc_object_guard(worker.receiver);
    if (std::strcmp(use, "own thread") == 0) {
        guard->setObjectName(QStringLiteral("used"));
    } else if (std::strcmp(use, "other thread") == 0) {
        std::thread([guard] { guard->objectName(); }).join();
    } else if (std::strcmp(use, "worker's object there") == 0) {
        tvc_sync_invoke(worker.receiver, [workers] { workers->setObjectName(QStringLiteral("used")); });
    } else if (std::strcmp(use, "worker's object here") == 0) {
        workers->objectName();
    } else if (std::strcmp(use, "dead object") == 0) {
        delete object;
        object = nullptr;
        std::thread([guard] { (void)guard.data(); }).join();
    } else {
        return 2;
    }
    delete object;
    return 0;
}

} // namespace

class TestLiveObjects : public QObject {
    Q_OBJECT

private slots:
    void applicationRanConstructCallbacks();
    void constructRunsAgainWithLateRegistration();
    void deconstructRunsInReverse();
    void callbackExceptionReleasesLock();

    void nullForms();
    void predicates_data();
    void predicates();
    void deleteMakesInvalid();
    void deleteLaterValidUntilDeferredDelete();
    void validInsideSubclassDestructor();
    void markedDeadAtItsDestructorsStart_data();
    void markedDeadAtItsDestructorsStart();
    void addressReuseIsValid();
    void objectsOfOtherThreads();

    void guardNullAndDeadForms();
    void guardPredicates();
    void guardOfReplacedObjectIsInvalid();
    void guardAcrossThreads();
    void guardUsedOffItsThread_data();
    void guardUsedOffItsThread();
    void guardedClosures_data();
    void guardedClosures();

    void asyncInvokeReturnsBeforeRunning();
    void asyncInvokeRunsOnReceiverThread();
    void asyncInvokeDroppedWhenReceiverDies();
    void asyncInvokeNullReceiver();
    void asyncInvokeMember_data();
    void asyncInvokeMember();
    void syncInvokeFromOtherThread();
    void syncInvokeOnOwnThread();
};

void TestLiveObjects::applicationRanConstructCallbacks()
{
    // E was registered while the list ran, so it waits for the next run.
    QCOMPARE(g_callLog, QStringList({"construct A", "construct B", "construct C", "construct D"}));
}

void TestLiveObjects::constructRunsAgainWithLateRegistration()
{
    g_callLog.clear();
    tvc_qapp_construct();
    QCOMPARE(g_callLog,
             QStringList({"construct A", "construct B", "construct C", "construct D", "construct E"}));
}

void TestLiveObjects::deconstructRunsInReverse()
{
    g_callLog.clear();
    tvc_qapp_deconstruct();
    QCOMPARE(g_callLog, QStringList({"deconstruct C", "deconstruct B", "deconstruct A"}));
    tvc_qapp_construct(); // restart what the deconstruct stopped
}

void TestLiveObjects::callbackExceptionReleasesLock()
{
    tvc_qapp_construct_add_cb([] {
        if (g_throwFromCallback)
            throw std::runtime_error("callback failed");
    });
    tvc_qapp_construct_add_cb([] { g_callLog << "after throw"; });

    g_callLog.clear();
    g_throwFromCallback = true;
    QVERIFY_EXCEPTION_THROWN(tvc_qapp_construct(), std::runtime_error);
    g_throwFromCallback = false;
    QVERIFY(!g_callLog.contains("after throw"));

    // Would block for ever if the exception had left the lock taken.
    auto added = std::make_shared<std::atomic<bool>>(false);
    std::thread([added] {
        tvc_qapp_construct_add_cb([] {});
        *added = true;
    }).detach();
    QTRY_VERIFY_WITH_TIMEOUT(added->load(), 5000);
}

void TestLiveObjects::nullForms()
{
    int calls = 0;
    const auto predicate = [&calls](const QObject *) {
        ++calls;
        return true;
    };
    QVERIFY(!tvc_object_is_valid(nullptr));
    QVERIFY(!tvc_object_is_valid(nullptr, predicate));
    QVERIFY(tvc_object_is_null_or_valid(nullptr, predicate));
    QCOMPARE(calls, 0);
}

void TestLiveObjects::predicates_data()
{
    QTest::addColumn<int>("kind"); // 0 empty, 1 true, 2 false
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty") << 0 << true;
    QTest::newRow("true") << 1 << true;
    QTest::newRow("false") << 2 << false;
}

void TestLiveObjects::predicates()
{
    QFETCH(int, kind);
    QFETCH(bool, expected);

    QObject object;
    const QObject *seen = nullptr;
    std::function<bool(const QObject *)> predicate;
    if (kind != 0)
        predicate = [&seen, kind](const QObject *o) {
            seen = o;
            return kind == 1;
        };
    QCOMPARE(tvc_object_is_valid(&object, predicate), expected);
    QCOMPARE(tvc_object_is_null_or_valid(&object, predicate), expected);
    if (kind != 0)
        QCOMPARE(seen, &object);

    // A dead object fails before the predicate is asked.
    auto *dead = new QObject;
    delete dead;
    seen = nullptr;
    QVERIFY(!tvc_object_is_valid(dead, predicate));
    QVERIFY(!tvc_object_is_null_or_valid(dead, predicate));
    QCOMPARE(seen, nullptr);
}

void TestLiveObjects::deleteMakesInvalid()
{
    auto *parent = new QObject;
    auto *child = new QObject(parent);
    QVERIFY(tvc_object_is_valid(parent));
    QVERIFY(tvc_object_is_valid(child));
    delete parent;
    QVERIFY(!tvc_object_is_valid(parent));
    QVERIFY(!tvc_object_is_valid(child));
}

void TestLiveObjects::deleteLaterValidUntilDeferredDelete()
{
    auto *object = new QObject;
    object->deleteLater();
    QVERIFY(tvc_object_is_valid(object));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tvc_object_is_valid(object));
}

void TestLiveObjects::validInsideSubclassDestructor()
{
    bool validInDestructor = false;
    auto *probe = new DestructorProbe(&validInDestructor);
    delete probe;
    QVERIFY(validInDestructor);
}

void TestLiveObjects::markedDeadAtItsDestructorsStart_data()
{
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("otherThread");
    // Unmarked, Qt's hook alone still answers valid until QObject's destructor: the fault the
    // mark mends.
    QTest::newRow("unmarked, own thread") << false << false;
    QTest::newRow("marked, own thread") << true << false;
    QTest::newRow("unmarked, other thread") << false << true;
    QTest::newRow("marked, other thread") << true << true;
}

void TestLiveObjects::markedDeadAtItsDestructorsStart()
{
    QFETCH(bool, mark);
    QFETCH(bool, otherThread);
    tvc::ObjectGuard taken;
    std::atomic<int> byGuard{-1};
    std::atomic<int> byAddress{-1};
    const auto check = [&](const QObject *object) {
        byGuard = tvc_object_is_valid(taken) ? 1 : 0;
        byAddress = tvc_object_is_valid(object) ? 1 : 0;
    };
    auto *probe = new DyingProbe(mark, [&](const tvc::ObjectGuard &self) {
        if (!otherThread) {
            check(self.object());
            return;
        }
        // The destructor waits while another thread checks, as a worker's delivery would.
        std::thread worker([&check, &self]() { check(self.object()); });
        worker.join();
    });
    probe->keepGuard();
    taken = probe->guard();
    QVERIFY(tvc_object_is_valid(taken));
    delete probe;
    QCOMPARE(byGuard.load(), mark ? 0 : 1);
    QCOMPARE(byAddress.load(), mark ? 0 : 1);
    QVERIFY(!tvc_object_is_valid(taken));
}

void TestLiveObjects::addressReuseIsValid()
{
    // The set holds addresses: a new object in the storage of a destroyed one counts as live,
    // and its creation must not be taken for a duplicate.
    alignas(QObject) unsigned char storage[sizeof(QObject)];
    auto *first = new (storage) QObject;
    first->~QObject();
    QVERIFY(!tvc_object_is_valid(first));
    auto *second = new (storage) QObject;
    QCOMPARE(static_cast<void *>(second), static_cast<void *>(first));
    QVERIFY(tvc_object_is_valid(second));
    second->~QObject();
    QVERIFY(!tvc_object_is_valid(second));
}

void TestLiveObjects::objectsOfOtherThreads()
{
    // Made in one thread, seen from another; and many threads adding and removing at once.
    QObject *made = nullptr;
    std::thread maker([&made] { made = new QObject; });
    maker.join();
    QVERIFY(tvc_object_is_valid(made));
    std::thread destroyer([made] { delete made; });
    destroyer.join();
    QVERIFY(!tvc_object_is_valid(made));

    constexpr int threadCount = 4;
    constexpr int perThread = 2000;
    std::atomic<int> stillValid{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&stillValid] {
            std::vector<QObject *> objects;
            for (int i = 0; i < perThread; ++i)
                objects.push_back(new QObject);
            // By guard after the deletes: another thread may already have an object at a freed
            // address, which its address rightly answers for.
            std::vector<tvc::ObjectGuard> guards;
            for (QObject *o : objects) {
                guards.emplace_back(o);
                if (tvc_object_is_valid(o))
                    ++stillValid;
            }
            for (QObject *o : objects)
                delete o;
            for (const tvc::ObjectGuard &guard : guards)
                if (tvc_object_is_valid(guard))
                    --stillValid;
        });
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(stillValid.load(), threadCount * perThread);
}

void TestLiveObjects::guardNullAndDeadForms()
{
    int calls = 0;
    const auto predicate = [&calls](const QObject *) {
        ++calls;
        return true;
    };
    const tvc::ObjectGuard null;
    QVERIFY(null.isNull());
    QVERIFY(!tvc_object_is_valid(null));
    QVERIFY(!tvc_object_is_valid(null, predicate));
    QVERIFY(tvc_object_is_null_or_valid(null, predicate));
    QCOMPARE(tvc_object_guard(static_cast<QObject *>(nullptr)), null);

    // A guard taken of an address where nothing lives never becomes valid.
    auto *dead = new QObject;
    delete dead;
    const tvc::ObjectGuard late = tvc_object_guard(dead);
    QVERIFY(!late.isNull());
    QCOMPARE(late.serial(), std::uint64_t(0));
    QVERIFY(!tvc_object_is_valid(late));
    QVERIFY(!tvc_object_is_null_or_valid(late, predicate));
    QCOMPARE(calls, 0);

    // Still valid inside the subclass destructors, as the address form is.
    bool validInDestructor = false;
    struct Probe : QObject {
        explicit Probe(bool *valid) : valid(valid) {}
        ~Probe() override { *valid = tvc_object_is_valid(guard); }
        bool *valid;
        tvc::ObjectGuard guard;
    };
    auto *probe = new Probe(&validInDestructor);
    probe->guard = tvc_object_guard(probe);
    const tvc::ObjectGuard outside = probe->guard;
    delete probe;
    QVERIFY(validInDestructor);
    QVERIFY(!tvc_object_is_valid(outside));
}

void TestLiveObjects::guardPredicates()
{
    QObject object;
    const tvc::ObjectGuard guard = tvc_object_guard(&object);
    const QObject *seen = nullptr;
    const auto refuse = [&seen](const QObject *o) {
        seen = o;
        return false;
    };
    QVERIFY(tvc_object_is_valid(guard, nullptr));
    QVERIFY(tvc_object_is_null_or_valid(guard, nullptr));
    QVERIFY(!tvc_object_is_valid(guard, refuse));
    QVERIFY(!tvc_object_is_null_or_valid(guard, refuse));
    QCOMPARE(seen, &object);
}

void TestLiveObjects::guardOfReplacedObjectIsInvalid()
{
    // A new object made in the storage of a destroyed one: its stale address answers valid,
    // the guard of the first object does not, and the guards of the two differ.
    tvc::test::ReusedObjectStorage storage;
    QObject *first = storage.make();
    const tvc::GuardedPtr<QObject> firstGuard = tvc_object_guard(first);
    QVERIFY(tvc_object_is_valid(firstGuard));
    storage.destroy();
    QVERIFY(!tvc_object_is_valid(firstGuard));

    QObject *second = storage.make();
    QCOMPARE(static_cast<void *>(second), static_cast<void *>(first));
    QVERIFY(tvc_object_is_valid(first)); // what a captured address alone would be told
    QVERIFY(!tvc_object_is_valid(firstGuard));
    QVERIFY(!firstGuard.isValid());
    const tvc::ObjectGuard secondGuard = tvc_object_guard(second);
    QVERIFY(tvc_object_is_valid(secondGuard));
    QVERIFY(secondGuard != firstGuard);
    QVERIFY(secondGuard.serial() > firstGuard.serial());
    storage.destroy();
    QVERIFY(!tvc_object_is_valid(secondGuard));
}

void TestLiveObjects::guardAcrossThreads()
{
    // Taken on one thread, checked on another, while the object lives and after it died there.
    Worker worker;
    const tvc::ObjectGuard guard = tvc_object_guard(worker.receiver);
    std::atomic<int> seen{-1};
    std::thread([guard, &seen] { seen = tvc_object_is_valid(guard) ? 1 : 0; }).join();
    QCOMPARE(seen.load(), 1);

    tvc::ObjectGuard made;
    std::thread([&made] {
        auto *object = new QObject;
        made = tvc_object_guard(object);
        delete object;
    }).join();
    QVERIFY(!made.isNull());
    QVERIFY(!tvc_object_is_valid(made));
}

void TestLiveObjects::guardUsedOffItsThread_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("checks");
    QTest::addColumn<bool>("fault");
    QTest::newRow("other thread") << "other thread" << "1" << true;
    QTest::newRow("worker's object here") << "worker's object here" << "1" << true;
    QTest::newRow("own thread") << "own thread" << "1" << false;
    QTest::newRow("worker's object there") << "worker's object there" << "1" << false;
    QTest::newRow("dead object") << "dead object" << "1" << false;
    QTest::newRow("checks off") << "other thread" << "0" << false;
}

void TestLiveObjects::guardUsedOffItsThread()
{
    QFETCH(QString, use);
    QFETCH(QString, checks);
    QFETCH(bool, fault);
    tvc::test::TestChildProcess child;
    const auto ended = qScopeGuard([&child] { child.killAndWait(); });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TVC_CHECK_THREADS"), checks);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--use-guard"), use});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray errors = child.readAllStandardError();
    if (fault) {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains("TALVO fault: a guarded QObject"), errors.constData());
    } else {
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("TALVO fault"), errors.constData());
    }
}

namespace {

// The forms the callers use: a queued closure onto the application object that tests its
// captured object's guard when it runs.
void queuedOntoApp(const tvc::GuardedPtr<QObject> &target, bool *ran)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!tvc_object_is_valid(target))
        return;
    tvc_async_invoke(app, [target, ran] {
        if (tvc_object_is_valid(target))
            *ran = true;
    });
}

// A closure handed to a worker thread that posts back to the captured object's thread.
void throughWorker(Worker &worker, const tvc::GuardedPtr<QObject> &target, bool *ran)
{
    tvc_async_invoke(worker.receiver, [target, ran] {
        if (tvc_object_is_valid(target))
            tvc_async_invoke(QCoreApplication::instance(), [target, ran] {
                if (tvc_object_is_valid(target))
                    *ran = true;
            });
    });
}

} // namespace

void TestLiveObjects::guardedClosures_data()
{
    QTest::addColumn<int>("kind"); // 0 queued onto the app, 1 through a worker thread
    QTest::addColumn<bool>("replaced");
    QTest::newRow("queued, object alive") << 0 << false;
    QTest::newRow("queued, object replaced at its address") << 0 << true;
    QTest::newRow("worker, object alive") << 1 << false;
    QTest::newRow("worker, object replaced at its address") << 1 << true;
}

void TestLiveObjects::guardedClosures()
{
    QFETCH(int, kind);
    QFETCH(bool, replaced);

    tvc::test::ReusedObjectStorage storage;
    QObject *target = storage.make();
    Worker worker;
    bool ran = false;
    if (kind == 0)
        queuedOntoApp(tvc_object_guard(target), &ran);
    else
        throughWorker(worker, tvc_object_guard(target), &ran);
    if (replaced)
        storage.make();
    // A marker queued behind the closure tells when it has had its turn.
    bool markerRan = false;
    const auto queueMarker = [&markerRan] {
        tvc_async_invoke(QCoreApplication::instance(), [&markerRan] { markerRan = true; });
    };
    if (kind == 0) {
        queueMarker();
    } else {
        std::atomic<bool> workerDone{false};
        tvc_async_invoke(worker.receiver, [&workerDone] { workerDone = true; });
        QTRY_VERIFY(workerDone.load());
        queueMarker();
    }
    QTRY_VERIFY(markerRan);
    QCOMPARE(ran, !replaced);
}

void TestLiveObjects::asyncInvokeReturnsBeforeRunning()
{
    QObject receiver;
    bool ran = false;
    tvc_async_invoke(&receiver, [&ran] { ran = true; });
    QVERIFY(!ran);
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

void TestLiveObjects::asyncInvokeRunsOnReceiverThread()
{
    Worker worker;
    std::atomic<QThread *> ranIn{nullptr};
    tvc_async_invoke(worker.receiver, [&ranIn] { ranIn = QThread::currentThread(); });
    QTRY_COMPARE(ranIn.load(), &worker.thread);
}

void TestLiveObjects::asyncInvokeDroppedWhenReceiverDies()
{
    auto token = std::make_shared<int>(0);
    bool ran = false;
    auto *receiver = new QObject;
    tvc_async_invoke(receiver, [&ran, token] { ran = true; });
    QCOMPARE(token.use_count(), 2L);
    delete receiver;
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QCOMPARE(token.use_count(), 1L); // the queued copy was destroyed, not leaked
}

void TestLiveObjects::asyncInvokeNullReceiver()
{
    auto token = std::make_shared<int>(0);
    bool ran = false;
    tvc_async_invoke(nullptr, [&ran, token] { ran = true; });
    tvc_async_invoke(nullptr, "deleteLater");
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QCOMPARE(token.use_count(), 1L);
}

void TestLiveObjects::asyncInvokeMember_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<int>("slotCalls");
    QTest::addColumn<int>("invokableCalls");
    QTest::newRow("slot") << QByteArray("onPing") << 1 << 0;
    QTest::newRow("invokable") << QByteArray("invokable") << 0 << 1;
    QTest::newRow("unknown") << QByteArray("noSuchMethod") << 0 << 0;
}

void TestLiveObjects::asyncInvokeMember()
{
    QFETCH(QByteArray, member);
    QFETCH(int, slotCalls);
    QFETCH(int, invokableCalls);

    MemberTarget target;
    if (slotCalls + invokableCalls == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    tvc_async_invoke(&target, member.constData());
    QCOMPARE(target.slotCalls + target.invokableCalls, 0);
    QCoreApplication::processEvents();
    QCOMPARE(target.slotCalls, slotCalls);
    QCOMPARE(target.invokableCalls, invokableCalls);
}

void TestLiveObjects::syncInvokeFromOtherThread()
{
    Worker worker;
    QThread *ranIn = nullptr;
    tvc_sync_invoke(worker.receiver, [&ranIn] {
        QThread::msleep(50); // the caller must still be waiting when this ends
        ranIn = QThread::currentThread();
    });
    QCOMPARE(ranIn, &worker.thread);
}

void TestLiveObjects::syncInvokeOnOwnThread()
{
    QObject receiver;
    bool ran = false;
    tvc_sync_invoke(&receiver, [&ran] { ran = true; });
    QVERIFY(ran);

    ran = false;
    tvc_sync_invoke(nullptr, [&ran] { ran = true; });
    QVERIFY(!ran);
}

// Own entry: the callbacks are registered before the application object exists, as libraries do
// from their static initialisation, and the destructor's run is checked after it has gone.
int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--use-guard") == 0)
        return useGuard(argv[2], argc, argv);
    tvc::test::TestEnvironment environment;
    registerCallbacks();
    int result = 0;
    {
        tvc::Application<QCoreApplication> app(argc, argv);
        TestLiveObjects tc;
        QTEST_SET_MAIN_SOURCE_PATH
        result = tvc::test::exec(&tc, argc, argv);
        g_callLog.clear();
    }
    const QStringList expected{"deconstruct C", "deconstruct B", "deconstruct A"};
    if (g_callLog != expected) {
        std::fprintf(stderr, "FAIL: application destructor ran [%s], expected [%s]\n",
                     qPrintable(g_callLog.join(", ")), qPrintable(expected.join(", ")));
        return result ? result : 1;
    }
    std::printf("PASS: application destructor ran the deconstruct callbacks in reverse\n");
    return result;
}

#include "tst_live_objects.moc"
