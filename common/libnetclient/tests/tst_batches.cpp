// Batches: one manager, the batch's success test and receivers, progress and the end callbacks.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::Outcomes;

// Sends batches to a local test server and checks the order of member and batch callbacks, the
// combined state of the replies and how long the Qt replies live. traced() builds a batch whose
// callbacks write their names into a shared Outcomes, and the tests compare these event lists,
// often as a whole. That works because the routes answer after different delays, so the members
// finish in a known order. The last two tests build their batches by hand to look at replies
// inside and after the final callback.
class BatchesTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

    // A batch of members answered by the given paths; every callback notes itself.
    Requests traced(const QStringList &paths, const std::shared_ptr<Outcomes> &outcomes)
    {
        Requests batch;
        for (int i = 0; i < paths.size(); ++i) {
            // Members are named by position, not by path: for {"/b", "/c"} the events of /b start
            // with "r0" and those of /c with "r1".
            const QString name = QStringLiteral("r%1").arg(i);
            batch.add(Request()
                          .url(m_server.url(paths[i]))
                          .after([outcomes, name](Reply) { outcomes->note(name + " after"); })
                          .okResult([outcomes, name](Reply) { outcomes->note(name + " ok"); })
                          .failResult([outcomes, name](Reply) { outcomes->note(name + " fail"); })
                          .result([outcomes, name](Reply) { outcomes->note(name + " result"); }));
        }
        // percent() is noted as the whole batch's progress, so its steps depend on the number of
        // members.
        batch.progress([outcomes](Replies replies) { outcomes->note(QStringLiteral("progress %1").arg(replies.percent())); })
            .after([outcomes](Replies) { outcomes->note("batch after"); })
            .results([outcomes](Replies replies) {
                outcomes->note("batch results");
                // Each bool is written as 1 or 0. The plain forms ask whether the state holds for
                // the whole batch, the "any" forms whether at least one member has it.
                outcomes->note(QStringLiteral("ok=%1 anyOk=%2 timeout=%3 anyTimeout=%4 failed=%5 anyFailed=%6")
                                   .arg(replies.isOk())
                                   .arg(replies.isAnyOk())
                                   .arg(replies.isTimeout())
                                   .arg(replies.isAnyTimeout())
                                   .arg(replies.isFailed())
                                   .arg(replies.isAnyFailed()));
                // Counted last: the test thread reads the events as soon as the count moves.
                outcomes->add(tvc::test::ReplySnapshot());
            });
        return batch;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/a", HttpTestResponse::ok("a"));
        // The gaps of 150 ms between /a, /b and /c fix the order in which members finish. Tests
        // comparing exact event lists would become unstable if the delays came close together.
        m_server.route("GET", "/b", HttpTestResponse::ok("b").delayed(150));
        m_server.route("GET", "/c", HttpTestResponse::ok("c").delayed(300));
        // Never answered, so a member using this route needs a timeout of its own for the batch to
        // end.
        m_server.route("GET", "/silent", HttpTestResponse::noAnswer());
    }

    void threeMembers()
    {
        auto outcomes = std::make_shared<Outcomes>();
        // The batch is a temporary that is gone after this statement. The exchange has to go on
        // without the caller's handle.
        requests(traced({"/a", "/b", "/c"}, outcomes));
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        // One of three finished members gives 33, two give 66 and three give 100, rounded down.
        // Each member's progress comes between its after and its ok callback, and the batch's own
        // callbacks follow the last member's result.
        QCOMPARE(outcomes->events(), (QStringList{"r0 after", "progress 33", "r0 ok", "r0 result",
                                                  "r1 after", "progress 66", "r1 ok", "r1 result",
                                                  "r2 after", "progress 100", "r2 ok", "r2 result",
                                                  "batch after", "batch results",
                                                  "ok=1 anyOk=1 timeout=0 anyTimeout=0 failed=0 anyFailed=0"}));
    }

    void oneMemberTimesOut()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Requests batch = traced({"/a", "/silent", "/c"}, outcomes);
        // get() gives access to the member inside the batch, so setting the timeout here affects
        // the request that is sent.
        batch.get(1).timeout(500);
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        QVERIFY(outcomes->events().contains("r1 fail"));
        // r0 and r2 are ok and r1 timed out, hence anyOk=1 and ok=0. A timeout runs the member's
        // failResult, but it is not counted as failed, so anyFailed stays 0.
        QCOMPARE(outcomes->events().last(), QString("ok=0 anyOk=1 timeout=0 anyTimeout=1 failed=0 anyFailed=0"));
    }

    void batchSuccessTestWins()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Requests batch = traced({"/a", "/b"}, outcomes);
        // This member test would accept any reply. The batch's test below overrules it: r0 carries
        // "a", not "b", and so ends in its fail callback.
        batch.get(0).checkResult([](Reply) { return true; });
        batch.checkResult([](Reply reply) { return reply.data() == "b"; });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        QVERIFY(outcomes->events().contains("r0 fail"));
        QVERIFY(outcomes->events().contains("r1 ok"));
    }

    void batchReceivers()
    {
        auto outcomes = std::make_shared<Outcomes>();
        auto *receiver = new QObject;
        Requests batch = traced({"/b", "/c"}, outcomes);
        QObject memberReceiver; // alive, but a batch uses its own receivers
        batch.get(0).receiver(&memberReceiver);
        batch.receiver(receiver);
        // The member's receiver does not appear in the batch's set.
        QCOMPARE(batch.receiver(), QSet<const QObject *>{receiver});
        requests(batch);
        // Deleted right after sending, well before the 150 ms answer of /b, so the receiver is
        // gone when the first result is due.
        delete receiver;
        // Waits for an event instead of the count: the count moves in the batch's results
        // callback, which must not run here.
        QVERIFY(tvc::test::waitFor([&] { return outcomes->events().contains("batch after"); }));
        tvc::test::spin(100);
        // The after and progress callbacks run without a live receiver. The ok and result
        // callbacks of the members and the results of the batch are held back, although the
        // member's own receiver is alive.
        QCOMPARE(outcomes->events(),
                 (QStringList{"r0 after", "progress 50", "r1 after", "progress 100", "batch after"}));
    }

    void emptyBatch()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Requests batch = traced({}, outcomes);
        batch.before([outcomes](QNetworkAccessManager *manager, Requests requests) {
            outcomes->note(QStringLiteral("before %1 %2").arg(manager != nullptr).arg(requests.count()));
        });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return !outcomes->events().isEmpty(); }));
        tvc::test::spin(200);
        // An empty batch still gets a manager and its before callback, noted as "before 1 0", but
        // no progress, after or results. Code that waits for the results of a batch that may be
        // empty would wait forever.
        QCOMPARE(outcomes->events(), QStringList{"before 1 0"});
    }

    void membersKeepTheirQtRepliesUntilTheEnd()
    {
        std::atomic<int> statusSeenAtEnd{0};
        std::atomic<bool> nullAfterEnd{false};
        std::atomic<bool> done{false};
        auto firstMember = std::make_shared<std::optional<Reply>>();
        Requests batch;
        batch.add(Request().url(m_server.url("/a")).result([firstMember](Reply reply) { *firstMember = reply; }));
        // This answer comes about 300 ms after the first one. The first member's Qt reply must
        // outlive its own result callback for the status read at the end to be 200.
        batch.add(Request().url(m_server.url("/c")));
        batch.results([&, firstMember](Replies replies) {
            statusSeenAtEnd = (*firstMember)->statusCode();
            // Out-of-range indexes give an empty reply.
            const Reply none = replies.reply(5);
            // The empty reply still carries a request with an implementation behind it, so callers
            // may use request() without a null check.
            if (none.reply() == nullptr && none.statusCode() == 0 && !none.isOk() && none.request().m_impl) {
                done = true;
            }
            int visited = 0;
            replies.replies([&](Reply) { ++visited; });
            // Replies and requests share their indexes: reply(1) belongs to the same request that
            // get(1) returns.
            if (visited != 2 || replies.replies().size() != 2 || replies.reply(1).request().m_impl != replies.requests().get(1).m_impl) {
                done = false;
            }
        });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return done.load(); }));
        QCOMPARE(statusSeenAtEnd.load(), 200);
        // The Qt replies go away after the results callback has returned, so the test gives that a
        // moment before it looks for null.
        tvc::test::spin(50);
        nullAfterEnd = (*firstMember)->reply() == nullptr;
        QVERIFY(nullAfterEnd.load());
        firstMember->reset(); // the request's own callback holds it: break the cycle
    }

    void keptRepliesAfterTheEnd()
    {
        std::shared_ptr<std::optional<Replies>> kept = std::make_shared<std::optional<Replies>>();
        Requests batch;
        batch.add(Request().url(m_server.url("/a")));
        batch.results([kept](Replies replies) { *kept = replies; });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return kept->has_value(); }));
        tvc::test::spin(50);
        const Replies replies = **kept;
        QVERIFY(replies.isOk() && !replies.isFailed() && replies.isAnyOk() && !replies.isAnyAborted());
        QCOMPARE(replies.percent(), 100);
        // The Qt reply is gone, yet the states, the percentage and the manager can still be read
        // from the kept copy.
        QVERIFY(replies.reply(0).reply() == nullptr);
        QVERIFY(replies.manager() != nullptr);
        // The batch's results callback holds `kept`, and the kept replies lead back to the batch.
        // Emptying it breaks that cycle.
        kept->reset();
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, BatchesTest)
#include "tst_batches.moc"
