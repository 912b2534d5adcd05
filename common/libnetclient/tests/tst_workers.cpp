// Where requests run: shared workers per group up to the share count, exclusive workers, the
// main thread and a caller's thread; worker threads end once their manager has no owner.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QMap>
#include <QSet>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

// The threads that carried requests, and whether they are gone.
class ThreadWatch {
public:
    // Counts one use of the thread that carries a request. A thread met for the first time is also
    // hooked for its destruction and asked for its group, so this must run on or during the life
    // of that thread, as the before callbacks do.
    void seen(QThread *thread)
    {
        QMutexLocker locker(&m_mutex);
        ++m_uses[thread];
        if (!m_connected.contains(thread)) {
            m_connected.insert(thread);
            // A direct connection runs the lambda inside the destructor of the thread object, with
            // no event loop needed. It takes no lock, which is why m_destroyed is atomic. The
            // lambda keeps a pointer to this watch, so a test waits for allGone() before its watch
            // goes out of scope.
            QObject::connect(thread, &QObject::destroyed, thread, [this] { ++m_destroyed; }, Qt::DirectConnection);
            m_groups[thread] = thread->property("$libnetclient.workerGroup").toString();
        }
    }
    QList<int> usesPerThread() const
    {
        QMutexLocker locker(&m_mutex);
        QList<int> uses = m_uses.values();
        // The map is ordered by thread address, which differs from run to run. Sorting from high
        // to low makes 21 requests on two workers read as {20, 1} whichever thread came first.
        std::sort(uses.begin(), uses.end(), std::greater<int>());
        return uses;
    }
    QSet<QString> groups() const
    {
        QMutexLocker locker(&m_mutex);
        // Iterating a QMap yields its values, so this collects the group names; equal names from
        // several workers collapse into one entry.
        return QSet<QString>(m_groups.cbegin(), m_groups.cend());
    }
    int total() const
    {
        QMutexLocker locker(&m_mutex);
        int n = 0;
        for (int uses : m_uses) {
            n += uses;
        }
        return n;
    }
    bool allGone() const
    {
        QMutexLocker locker(&m_mutex);
        // Compares the ended threads with the distinct threads seen, not with the number of
        // requests. It is also true before any thread was seen, so tests check the use counts
        // first.
        return m_destroyed == m_connected.size();
    }

private:
    // Guards the three containers, which worker threads fill while the test thread reads them.
    mutable QMutex m_mutex;
    QMap<QThread *, int> m_uses;
    QSet<QThread *> m_connected;
    QMap<QThread *, QString> m_groups;
    std::atomic<int> m_destroyed{0};
};

} // namespace

// Qt Test runs initTestCase() first and then the other slots, calling sharing() once for each row
// of sharing_data(). All tests use the one server and the share counts set at the start. The class
// is declared in a source file, so its moc output has to be included at the end.
class WorkersTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        // The delay keeps the first requests unanswered while the loop in a test is still starting
        // the rest, so they are in progress together when workers are picked.
        m_server.route("GET", "/slow", HttpTestResponse::ok("slow").delayed(800));
        m_server.setDefaultResponse(HttpTestResponse::ok("ok"));
        setWorkerGroupShareCount("three", 3);
        // Neither of the next two calls may change anything: the rows below still expect 20 per
        // worker for "zero" and for the unnamed default group.
        setWorkerGroupShareCount("zero", 0);
        setWorkerGroupShareCount("", 7);
    }

    void sharing_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("groupProperty");

        // Each row starts one request more than a worker may take, so the last one must open a
        // second worker: 21 = 20 + 1 here, 6 = 5 + 1 and 4 = 3 + 1 below.
        QTest::newRow("default group: 20 per worker")
            << QString() << 21 << QList<int>{20, 1} << QString("default-worker-group");
        QTest::newRow("resource downloads: 5 per worker")
            << RS_DOWNLOAD_WORKER_GROUP << 6 << QList<int>{5, 1} << QString("rs-download-worker-group");
        QTest::newRow("group set to 3") << QString("three") << 4 << QList<int>{3, 1} << QString("three");
        QTest::newRow("a count of 0 keeps 20") << QString("zero") << 21 << QList<int>{20, 1} << QString("zero");
    }

    void sharing()
    {
        QFETCH(QString, group);
        QFETCH(int, count);
        QFETCH(QList<int>, expected);
        QFETCH(QString, groupProperty);

        ThreadWatch watch;
        // Atomic because the callbacks may run on another thread than the one that waits on the
        // count.
        std::atomic<int> results{0};
        for (int i = 0; i < count; ++i) {
            Request request;
            request.url(m_server.url("/slow"))
                .workInGroup(group)
                .before([&watch](QNetworkAccessManager *, Request) { watch.seen(QThread::currentThread()); })
                .result([&results](Reply) { ++results; });
            tvc::http::request(request);
        }
        QVERIFY(tvc::test::waitFor([&] { return results == count; }));
        QCOMPARE(watch.usesPerThread(), expected);
        // Both workers of a row must carry the same group name, so the set holds exactly one
        // entry.
        QCOMPARE(watch.groups(), QSet<QString>{groupProperty});
        // Workers end once their managers have no owner left.
        QVERIFY(tvc::test::waitFor([&] { return watch.allGone(); }));
    }

    void mainThread()
    {
        // The second round shows that the main thread still serves requests after the manager of
        // the first round has ended.
        for (int round = 0; round < 2; ++round) {
            // Starts as null, so the comparison below also fails when the before callback was
            // never called.
            std::atomic<QThread *> beforeThread{nullptr};
            Request request;
            request.url(m_server.url("/ok")).workInMainThread().before(
                [&](QNetworkAccessManager *, Request) { beforeThread = QThread::currentThread(); });
            const auto outcome = tvc::test::exchange(request);
            QVERIFY(outcome);
            QCOMPARE(outcome->thread, QThread::currentThread());
            QCOMPARE(beforeThread.load(), QThread::currentThread());
            QVERIFY(outcome->ok);
            tvc::test::spin(50); // the manager goes; the main thread carries on
        }
    }

    void exclusiveWorkers()
    {
        ThreadWatch watch;
        std::atomic<int> results{0};
        for (int i = 0; i < 2; ++i) {
            tvc::http::request(Request()
                                   .url(m_server.url("/slow"))
                                   .workInNewThread()
                                   .before([&](QNetworkAccessManager *, Request) { watch.seen(QThread::currentThread()); })
                                   .result([&](Reply) { ++results; }));
        }
        QVERIFY(tvc::test::waitFor([&] { return results == 2; }));
        // Two separate threads with one request each; sharing a worker would give {2}. The extra
        // parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(watch.usesPerThread(), (QList<int>{1, 1}));
        QVERIFY(tvc::test::waitFor([&] { return watch.allGone(); }));
    }

    void callersThread()
    {
        QThread thread;
        thread.start();
        std::atomic<int> results{0};
        for (int i = 0; i < 2; ++i) {
            const auto outcome = tvc::test::exchange(Request().url(m_server.url("/ok")).worker(&thread));
            QVERIFY(outcome);
            QCOMPARE(outcome->thread, &thread);
            ++results;
            // Gives the first request's manager time to go, so the second exchange shows that the
            // thread outlived it.
            tvc::test::spin(50);
        }
        QVERIFY(thread.isRunning()); // a caller's thread is never stopped
        thread.quit();
        // The thread must have finished before the local QThread is destroyed, because destroying
        // a running QThread aborts the program.
        QVERIFY(thread.wait(5000));
        QCOMPARE(results.load(), 2);
    }

    // A request made for a receiver runs, and answers, on the receiver's own thread.
    void receiversThread()
    {
        QThread thread;
        thread.start();
        auto *receiver = new QObject;
        receiver->moveToThread(&thread);
        const auto outcome = tvc::test::exchange(tvc::http::requestFor(receiver).url(m_server.url("/ok")));
        QVERIFY(outcome);
        QCOMPARE(outcome->thread, &thread);
        thread.quit();
        QVERIFY(thread.wait(5000));
        // Deleted only after its thread has ended, since that thread could otherwise still be
        // delivering events to it.
        delete receiver;
    }

    void batchRunsOnOneManager()
    {
        std::atomic<int> done{0};
        // Holds the addresses only to compare them; no manager is used through this set.
        QSet<QNetworkAccessManager *> managers;
        QMutex mutex;
        Requests batch;
        for (int i = 0; i < 3; ++i) {
            batch.add(Request().url(m_server.url("/ok")).before([&](QNetworkAccessManager *manager, Request) {
                QMutexLocker locker(&mutex);
                managers.insert(manager);
            }));
        }
        // The worker choice is made once for the whole batch, and the results callback comes once
        // for all three requests, hence done == 1 and not 3.
        batch.workInNewThread().results([&](Replies) { ++done; });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return done == 1; }));
        QCOMPARE(managers.size(), 1);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, WorkersTest)
#include "tst_workers.moc"
