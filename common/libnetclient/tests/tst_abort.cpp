// Aborting running requests: abortAll and the abort members, with and without the allow-abort check.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::byName;
using tvc::test::Outcomes;
using tvc::test::ReplySnapshot;

// Sends requests to a local test server, aborts them through several entry points and checks what
// the callbacks, the server and the log then show. slow() builds each request; its result callback
// puts a named snapshot into a shared Outcomes, so a test waits for the expected count and then
// looks at the outcome of each name. The routes are set once in initTestCase(), while init()
// resets the server before each test, since waits and checks rely on its request count. The /slow
// route leaves about a second in which a request is running and can be aborted.
class AbortTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

    static Request slow(const QUrl &url, bool allowAbort, const std::shared_ptr<Outcomes> &outcomes, const QString &name)
    {
        Request request;
        request.url(url).allowAbort(allowAbort).result([outcomes, name](Reply reply) {
            ReplySnapshot s = ReplySnapshot::of(reply);
            // The name replaces the real content type in the snapshot. Lookups such as "open" or
            // "protected" depend on this, so a test here can't check the content type of a reply.
            s.contentType = name;
            outcomes->add(s);
        });
        return request;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        // The 1000 ms delay must stay longer than the time a test needs to see the request arrive
        // and abort it. Otherwise the answer wins and the reply is ok instead of aborted.
        m_server.route("GET", "/slow", HttpTestResponse::ok("late").delayed(1000));
        m_server.route("GET", "/ok", HttpTestResponse::ok("ok"));
    }

    void init() { m_server.clear(); }

    void abortAllRequests_data()
    {
        QTest::addColumn<bool>("allowAbortCheck");
        // Tells whether the request sent with allowAbort(false) is expected to end as aborted. The
        // other request allows aborting and is aborted in both rows.
        QTest::addColumn<bool>("protectedAborted");
        QTest::newRow("with the check, protected requests go on") << true << false;
        QTest::newRow("without the check, everything stops") << false << true;
    }

    void abortAllRequests()
    {
        QFETCH(bool, allowAbortCheck);
        QFETCH(bool, protectedAborted);
        auto outcomes = std::make_shared<Outcomes>();
        tvc::test::LogCapture log;
        request(slow(m_server.url("/slow"), false, outcomes, "protected"));
        request(slow(m_server.url("/slow"), true, outcomes, "open"));
        // Both requests must have reached the server before the abort, so that it meets two
        // running exchanges and not queued ones.
        QVERIFY(m_server.waitForRequests(2));
        abortAll(allowAbortCheck);
        // Both rows reach a count of 2: an aborted request still delivers its result, and the
        // protected one delivers after its normal delayed answer.
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 2; }));

        const ReplySnapshot open = byName(outcomes, "open");
        // Aborted is a state of its own: such a reply is neither ok nor failed.
        QVERIFY(open.aborted && !open.failed && !open.ok);
        QCOMPARE(open.requestErrors, QString("Manual termination"));
        // requestErrors holds the abort text alone, while errors has other text in front of it and
        // the abort text as its last line.
        QVERIFY(open.errors.endsWith("\nManual termination"));
        const ReplySnapshot guarded = byName(outcomes, "protected");
        QCOMPARE(guarded.aborted, protectedAborted);
        QCOMPARE(guarded.ok, !protectedAborted);
        // With the check, the protected request logs one refusal and the open one logs one abort.
        // Without it there are no refusals and two aborts.
        QCOMPARE(log.count("request abort not allowed. url: "), allowAbortCheck ? 1 : 0);
        QCOMPARE(log.count("request aborted. url: "), protectedAborted ? 2 : 1);
    }

    void abortOneRequest()
    {
        auto outcomes = std::make_shared<Outcomes>();
        tvc::test::LogCapture log;
        const Request a = slow(m_server.url("/slow"), true, outcomes, "a");
        request(a);
        request(slow(m_server.url("/slow"), false, outcomes, "b"));
        QVERIFY(m_server.waitForRequests(2));
        // Passing true applies the allow-abort check, which this request passes because it was
        // built with allowAbort(true).
        a.abort(true);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 2; }));
        QVERIFY(byName(outcomes, "a").aborted);
        QVERIFY(byName(outcomes, "b").ok);
        // b was not addressed, so it writes nothing.
        QCOMPARE(log.count("request abort not allowed"), 0);
        QCOMPARE(log.count("request aborted"), 1);
    }

    void abortBeforeTheRequestStarted()
    {
        // The abort reaches the library before the exchange has a reply to stop.
        auto outcomes = std::make_shared<Outcomes>();
        tvc::test::LogCapture log;
        const Request early = slow(m_server.url("/slow"), true, outcomes, "early");
        const Request guarded = slow(m_server.url("/ok"), false, outcomes, "guarded");
        request(early);
        // There is deliberately no waitForRequests() before this call: waiting would let the
        // exchange start and turn this into the running case.
        early.abort(true);
        request(guarded);
        guarded.abort(true);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 2; }));
        const ReplySnapshot aborted = byName(outcomes, "early");
        QVERIFY(aborted.aborted && !aborted.ok && !aborted.failed);
        QCOMPARE(aborted.requestErrors, QString("Manual termination"));
        QVERIFY(byName(outcomes, "guarded").ok);
        // Nothing of the aborted request went out.
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(log.count("request aborted. url: "), 1);
        QCOMPARE(log.count("request abort not allowed. url: "), 1);
    }

    void abortThroughReplyAndBatch()
    {
        auto outcomes = std::make_shared<Outcomes>();
        // The batch form addresses every member; the check still protects m2.
        Requests batch;
        batch.add(slow(m_server.url("/slow"), true, outcomes, "m1"));
        batch.add(slow(m_server.url("/slow"), false, outcomes, "m2"));
        std::atomic<bool> batchDone{false};
        // The start values are the opposite of what the test expects, so it can't pass unless the
        // callback has written both flags.
        std::atomic<bool> anyAborted{false};
        std::atomic<bool> allAborted{true};
        batch.results([&](Replies replies) {
            anyAborted = replies.isAnyAborted();
            allAborted = replies.isAborted();
            // Set last, because the test thread reads the other two flags as soon as it sees this
            // one.
            batchDone = true;
        });
        requests(batch);
        QVERIFY(m_server.waitForRequests(2));
        batch.abort(true);
        QVERIFY(tvc::test::waitFor([&] { return batchDone.load(); }));
        QVERIFY(anyAborted && !allAborted);
        QVERIFY(byName(outcomes, "m1").aborted);
        QVERIFY(byName(outcomes, "m2").ok);
    }

    void abortAfterCompletionChangesNothing()
    {
        auto outcomes = std::make_shared<Outcomes>();
        // Filled from the after callback, which runs before result. Once the outcome count is 1,
        // the optional is therefore sure to hold a reply.
        std::shared_ptr<std::optional<Reply>> kept = std::make_shared<std::optional<Reply>>();
        Request request = slow(m_server.url("/ok"), true, outcomes, "done");
        request.after([kept](Reply reply) { *kept = reply; });
        tvc::http::request(request);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        (*kept)->abort(false);
        // Even the form without the check must leave a finished request alone. The pause that
        // follows gives a late effect time to show.
        abortAll(false);
        tvc::test::spin(200);
        QVERIFY((*kept)->isOk());
        QVERIFY(!request.hasErrors());
        kept->reset(); // the request's own callback holds `kept`: break the cycle
    }

    void timeoutAfterAbortAddsNothing()
    {
        auto outcomes = std::make_shared<Outcomes>();
        const Request request = slow(m_server.url("/slow"), true, outcomes, "t");
        request.timeout(400);
        tvc::http::request(request);
        QVERIFY(m_server.waitForRequests(1));
        request.abort();
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        // 600 ms goes past the 400 ms timeout, so a timer that survived the abort would fire here
        // and add its text or a second result.
        tvc::test::spin(600);
        QVERIFY(outcomes->snapshots().first().aborted);
        // An exact comparison: a timeout message added behind the abort text would break it.
        QCOMPARE(request.errors(), QString("Manual termination"));
        QCOMPARE(outcomes->count(), 1);
    }

    void abortBeforeTheReplyExists()
    {
        // The send of a main-thread request is queued to this thread: an abort emitted before this
        // thread runs it still stops it, and nothing is sent.
        auto outcomes = std::make_shared<Outcomes>();
        const Request request = slow(m_server.url("/ok"), true, outcomes, "early");
        request.workInMainThread();
        tvc::http::request(request);
        request.abort(false);
        // Sleeping blocks this thread's event loop, so the queued send can't run before the abort
        // has been emitted. Spinning here would process the send and lose the case under test.
        QThread::msleep(200); // the client thread dispatches and emits; this thread runs no events
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        QVERIFY(outcomes->snapshots().first().aborted);
        // The /ok route has no delay, so a request that had been sent would show up in this count.
        QCOMPARE(m_server.requestCount(), 0);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, AbortTest)
#include "tst_abort.moc"
