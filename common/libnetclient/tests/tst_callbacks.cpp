// The result callbacks: their fixed order, the receiver check, the success test, the JSON
// variants and what a reply reports inside and after its callbacks.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "ReusedObjectStorage.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QPointer>

#include <atomic>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::Outcomes;
using tvc::test::ReplySnapshot;

// Sends requests to a local test server and checks which callbacks run, in what order and with
// what values. traced() builds a request whose callbacks note their names in a shared Outcomes,
// with a snapshot added at the very end, and the tests compare these notes. Where a result is
// expected, finished() waits for the snapshot count; where the receiver check may hold it back,
// the tests wait for the after event or for the end of the Qt reply. The remaining tests cover the
// success test, the JSON setters and accessors, replies kept after their callbacks, and sending
// again.
class CallbacksTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

    // A request whose every callback notes its name.
    static Request traced(const QUrl &url, const std::shared_ptr<Outcomes> &outcomes)
    {
        Request request;
        request.url(url)
            .checkResult([outcomes](Reply reply) {
                outcomes->note("checkResult");
                // Inside the lambda this name is the library's free function, not the setter being
                // called. The library's own test still gives the verdict, and the wrapper merely
                // notes that it was asked.
                return checkResult(reply);
            })
            .before([outcomes](QNetworkAccessManager *, Request) { outcomes->note("before"); })
            .progress([outcomes](Reply reply) { outcomes->note(QStringLiteral("progress %1").arg(reply.percent())); })
            .after([outcomes](Reply) { outcomes->note("after"); })
            .okResult([outcomes](Reply) { outcomes->note("ok"); })
            .failResult([outcomes](Reply) { outcomes->note("fail"); })
            .result([outcomes](Reply reply) {
                // The note must come before add(): the test thread reads the events as soon as the
                // count moves and could otherwise miss "result".
                outcomes->note("result");
                outcomes->add(ReplySnapshot::of(reply));
            });
        return request;
    }

    static bool finished(const std::shared_ptr<Outcomes> &outcomes, int n = 1)
    {
        // Counts all deliveries since the Outcomes was made, so a test that sends twice has to ask
        // for 2 the second time.
        return tvc::test::waitFor([&] { return outcomes->count() >= n; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/ok", HttpTestResponse::json("{\"a\":1}"));
        m_server.route("GET", "/array", HttpTestResponse::json("[1,2]"));
        // Successful but without a body: it passes the success test and then fails to parse as
        // JSON, which the typed results rely on.
        m_server.route("GET", "/empty", HttpTestResponse(204));
        // The body is not JSON, so this route serves both as an HTTP failure and as a parse
        // failure.
        m_server.route("GET", "/html404", HttpTestResponse(404, "<html>nope</html>").setHeader("Content-Type", "text/html"));
        // The 400 ms leave time to destroy or replace a receiver after sending and before the
        // answer.
        m_server.route("GET", "/slow", HttpTestResponse::ok("late").delayed(400));
    }

    void fixedOrder_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("expected");
        // The two rows differ in a single place, the fifth event: ok or fail. The success test is
        // asked before after runs, and result always closes the list.
        QTest::newRow("ok") << QByteArray("/ok")
                            << QStringList{"before", "progress 100", "checkResult", "after", "ok", "result"};
        QTest::newRow("fail") << QByteArray("/html404")
                              << QStringList{"before", "progress 100", "checkResult", "after", "fail", "result"};
    }

    void fixedOrder()
    {
        QFETCH(QByteArray, path);
        QFETCH(QStringList, expected);
        auto outcomes = std::make_shared<Outcomes>();
        request(traced(m_server.url(QString::fromLatin1(path)), outcomes));
        QVERIFY(finished(outcomes));
        // Comparing the whole list also catches a callback that runs twice.
        QCOMPARE(outcomes->events(), expected);
    }

    void destroyedReceiverGetsNoResult()
    {
        auto outcomes = std::make_shared<Outcomes>();
        auto *receiver = new QObject;
        Request request = traced(m_server.url("/slow"), outcomes);
        // Receivers add up, and a null one does not cancel the earlier one: the request is still
        // tied to the object deleted below.
        request.receiver(receiver).receiver(nullptr);
        tvc::http::request(request);
        delete receiver;
        // The result callback must not run, so the snapshot count would never move. The after
        // callback runs whatever happened to the receiver.
        QVERIFY(tvc::test::waitFor([&] { return outcomes->events().contains("after"); }));
        tvc::test::spin(100);
        // The receiver check holds back ok and result, but not the success test or the after
        // callback. Those two must therefore not rely on the receiver being alive.
        QCOMPARE(outcomes->events(), (QStringList{"before", "progress 100", "checkResult", "after"}));
    }

    void replacedReceiverGetsNoResult_data()
    {
        QTest::addColumn<bool>("batch");
        // When true, a second object is made in the same storage after sending. When false, the
        // first one lives on and the results must arrive.
        QTest::addColumn<bool>("replaced");
        QTest::newRow("request, receiver alive") << false << false;
        QTest::newRow("request, another object made at the receiver's address") << false << true;
        QTest::newRow("batch, receiver alive") << true << false;
        QTest::newRow("batch, another object made at the receiver's address") << true << true;
    }

    // The answer comes after its receiver died and a new object took its place in memory.
    void replacedReceiverGetsNoResult()
    {
        QFETCH(bool, batch);
        QFETCH(bool, replaced);
        tvc::test::ReusedObjectStorage storage;
        // Makes the first object, which becomes the receiver. The later make() puts another object
        // at the same address.
        storage.make();

        auto outcomes = std::make_shared<Outcomes>();
        // The Qt reply goes right after the results: its end says the delivery is over.
        auto replyGone = std::make_shared<std::atomic<int>>(0);
        Request request;
        request.url(m_server.url("/slow"))
            .after([replyGone](Reply reply) {
                // Connected in the after callback because it runs even when the results are held
                // back, and because the Qt reply still exists there.
                QObject::connect(reply.reply(), &QObject::destroyed, [replyGone] { ++*replyGone; });
            })
            .result([outcomes](Reply) { outcomes->note("result"); });
        if (batch) {
            Requests requests;
            // The receiver is set on the batch and not on the member, yet it decides about the
            // member's result as well.
            requests.add(request).receiver(storage.object).results([outcomes](Replies) {
                outcomes->note("batch results");
            });
            tvc::http::requests(requests);
        } else {
            request.receiver(storage.object);
            tvc::http::request(request);
        }
        // Done after sending and before the 400 ms answer. A check that merely compared addresses
        // would take the new object for the old one and deliver to it.
        if (replaced)
            storage.make();
        // Works for all four rows: waiting for a result would never end in the replaced ones,
        // where none comes.
        QVERIFY(tvc::test::waitFor([&] { return replyGone->load() == 1; }));
        const QStringList delivered = batch ? QStringList{"result", "batch results"} : QStringList{"result"};
        // With a replaced receiver the list must be empty, so neither the member's result nor the
        // batch's results were delivered.
        QCOMPARE(outcomes->events(), replaced ? QStringList() : delivered);
    }

    void receiverChecks_data()
    {
        QTest::addColumn<bool>("nullOnly");
        QTest::addColumn<bool>("validatorResult");
        QTest::addColumn<bool>("delivered");
        // A request whose sole receiver is null counts as having none to lose, so its results are
        // delivered.
        QTest::newRow("only a null receiver") << true << true << true;
        QTest::newRow("live receiver, validator true") << false << true << true;
        QTest::newRow("live receiver, validator false") << false << false << false;
    }

    void receiverChecks()
    {
        QFETCH(bool, nullOnly);
        QFETCH(bool, validatorResult);
        QFETCH(bool, delivered);
        QObject receiver;
        auto outcomes = std::make_shared<Outcomes>();
        Request request = traced(m_server.url("/ok"), outcomes);
        // Ignores the object and gives a fixed answer, so delivery in the live rows depends on the
        // validator alone.
        const ReceiverValidator validator = [validatorResult](const QObject *) { return validatorResult; };
        if (nullOnly) {
            request.receiver(nullptr, validator);
        } else {
            request.receiver(&receiver, validator);
        }
        tvc::http::request(request);
        QVERIFY(tvc::test::waitFor([&] { return outcomes->events().contains("after"); }));
        // Gives a late delivery time to show up before its absence is checked.
        tvc::test::spin(50);
        QCOMPARE(outcomes->events().contains("result"), delivered);
        QCOMPARE(outcomes->events().contains("ok"), delivered);
    }

    void validatorDroppedByLaterReceiver()
    {
        QObject a;
        QObject b;
        Request request;
        // The second call has no validator and thereby drops the one that always says false, while
        // both objects stay registered as receivers.
        request.receiver(&a, [](const QObject *) { return false; }).receiver(&b);
        QCOMPARE(request.receiver(), (QSet<const QObject *>{&a, &b}));
        // Yields an empty outcome when no result is delivered, which is what the rejecting
        // validator would have caused.
        const auto outcome = tvc::test::exchange(request.url(m_server.url("/ok")));
        QVERIFY(outcome); // delivered: the validator is gone
    }

    void successTest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        // The rows sit on both sides of the limits: 199 and 300 are not ok, 200 and 299 are.
        QTest::newRow("199") << 199 << false;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("300") << 300 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }

    void successTest()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        const QByteArray path = "/status" + QByteArray::number(status);
        // Each row adds its own route, such as /status404 with the body "body-404", so a mixed-up
        // answer would be noticed.
        m_server.route("GET", path, HttpTestResponse(status, "body-" + QByteArray::number(status)));
        const auto outcome = tvc::test::exchange(Request().url(m_server.url(QString::fromLatin1(path))));
        QVERIFY(outcome);
        QCOMPARE(outcome->statusCode, status);
        QCOMPARE(outcome->ok, ok);
        // With no abort or timeout involved, failed is the exact opposite of ok.
        QCOMPARE(outcome->failed, !ok);
        if (status >= 200) { // a 1xx answer carries no body
            QCOMPARE(outcome->data, "body-" + QByteArray::number(status));
        }
        // Progress ends at 100 for failures too, so it says that the exchange is over and not that
        // it went well.
        QCOMPARE(outcome->percent, 100);
    }

    void checkResultFalseFails()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Request request = traced(m_server.url("/ok"), outcomes);
        request.checkResult([](Reply) { return false; });
        tvc::http::request(request);
        QVERIFY(finished(outcomes));
        const ReplySnapshot s = outcomes->snapshots().first();
        // A rejected success test makes the reply fail without recording an error. Code handling a
        // failure can therefore not count on an error text being there.
        QVERIFY(!s.ok && s.failed && !s.hasErrors);
        QCOMPARE(s.errors, QString());
        QVERIFY(outcomes->events().contains("fail"));
    }

    void notFoundReply()
    {
        const auto outcome = tvc::test::exchange(Request().url(m_server.url("/html404")));
        QVERIFY(outcome);
        QCOMPARE(outcome->statusCode, 404);
        // Qt reports an error for a 404, but the page sent with it stays readable through data().
        QVERIFY(outcome->error != QNetworkReply::NoError);
        QVERIFY(outcome->failed && outcome->hasErrors);
        QCOMPARE(outcome->data, QByteArray("<html>nope</html>"));
        QVERIFY(!outcome->errors.isEmpty());
    }

    void replyAfterCallbacks()
    {
        std::shared_ptr<std::optional<Reply>> kept = std::make_shared<std::optional<Reply>>();
        std::atomic<int> reads{0};
        Request request;
        request.url(m_server.url("/ok")).result([kept, &reads](Reply reply) {
            const QByteArray first = reply.data();
            const QByteArray second = reply.data();
            // Reading a network reply normally consumes it. Here the second data() call and the
            // JSON parsing still see the full body, because the first read is kept.
            if (first == second && first == "{\"a\":1}" && reply.object().value("a").toInt() == 1) {
                ++reads;
            }
            *kept = reply;
        });
        tvc::http::request(request);
        QVERIFY(tvc::test::waitFor([&] { return kept->has_value(); }));
        // The Qt reply goes shortly after the result callback returns. Without this pause the
        // checks below could still find it.
        tvc::test::spin(50);
        const Reply reply = **kept;
        QCOMPARE(reads.load(), 1);
        // The Qt reply is gone: its readers give safe empty values, the record keeps the rest.
        QVERIFY(reply.reply() == nullptr);
        // A kept reply therefore can't be judged by its status or error any more: 0 and NoError
        // are just the empty values. isOk() below still gives the verdict from the run.
        QCOMPARE(reply.statusCode(), 0);
        QCOMPARE(reply.error(), QNetworkReply::NoError);
        QVERIFY(!reply.header(QNetworkRequest::ContentTypeHeader).isValid());
        QCOMPARE(reply.rawHeader("Content-Type"), QByteArray());
        QCOMPARE(reply.data(), QByteArray("{\"a\":1}")); // cached while it ran
        QVERIFY(reply.isOk());
        QCOMPARE(reply.percent(), 100);
        // The kept reply leads to the same request that was sent, not to a copy with an
        // implementation of its own.
        QCOMPARE(reply.request().m_impl, request.m_impl);
        kept->reset(); // the request's own callback holds `kept`: break the cycle
    }

    void typedResults_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QStringList>("expected");

        // With no parse handler, an ok reply that isn't JSON goes to the fail callback instead,
        // and the parse error is recorded on the request.
        QTest::newRow("json ok, one callable, empty 204")
            << QByteArray("/empty") << "jsonOk1" << QStringList{"fail", "result", "errors"};
        // With a parse handler the failure goes there, so neither fail nor an error on the request
        // follows.
        QTest::newRow("json ok, two callables, empty 204")
            << QByteArray("/empty") << "jsonOk2" << QStringList{"parseError", "result"};
        QTest::newRow("object ok on an object") << QByteArray("/ok") << "objectOk1" << QStringList{"object a=1", "result"};
        // Valid JSON of the wrong kind is no parse error: the ok callback runs with an empty
        // object.
        QTest::newRow("object ok on an array gives an empty object")
            << QByteArray("/array") << "objectOk1" << QStringList{"object empty", "result"};
        QTest::newRow("array ok on an array") << QByteArray("/array") << "arrayOk1" << QStringList{"array 2", "result"};
        // On the fail side an unreadable body does not stop the callback, which gets an empty
        // array. Such a callback can't tell a bad body from an empty list.
        QTest::newRow("array fail, one callable, html page")
            << QByteArray("/html404") << "arrayFail1" << QStringList{"array 0", "result"};
        QTest::newRow("object fail, two callables, html page")
            << QByteArray("/html404") << "objectFail2" << QStringList{"parseError", "result"};
        // Plain and JSON setters share one slot, so the later call wins.
        QTest::newRow("plain ok replaces the json one") << QByteArray("/ok") << "jsonThenPlain"
                                                        << QStringList{"plain ok", "result"};
        QTest::newRow("empty ok clears the slot") << QByteArray("/ok") << "cleared" << QStringList{"result"};
    }

    void typedResults()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, setter);
        QFETCH(QStringList, expected);

        auto outcomes = std::make_shared<Outcomes>();
        auto note = [outcomes](const QString &text) { outcomes->note(text); };
        auto parseError = [note](Reply, const QJsonParseError &) { note("parseError"); };
        Request request;
        // These two are set for every row. The fail callback stays in place unless the row sets a
        // typed fail callback, which then takes its slot.
        request.url(m_server.url(QString::fromLatin1(path)))
            .failResult([note](Reply) { note("fail"); })
            .result([outcomes, note](Reply reply) {
                note("result");
                // Picks out errors that the library added while Qt saw none, such as a parse
                // failure on a 204. For the 404 page Qt has an error itself, so "errors" is not
                // noted.
                if (reply.request().hasErrors() && reply.error() == QNetworkReply::NoError) {
                    note("errors");
                }
                outcomes->add(ReplySnapshot::of(reply));
            });
        auto object = [note](Reply, const QJsonObject &o) {
            // The body {"a":1} gives "object a=1". An empty object is noted separately, because a
            // missing key would otherwise read as "a=0".
            note(o.isEmpty() ? "object empty" : QStringLiteral("object a=%1").arg(o.value("a").toInt()));
        };
        auto array = [note](Reply, const QJsonArray &a) { note(QStringLiteral("array %1").arg(a.size())); };
        if (setter == "jsonOk1") {
            request.jsonOkResult([note](Reply, const QJsonDocument &) { note("json"); });
        } else if (setter == "jsonOk2") {
            request.jsonOkResult([note](Reply, const QJsonDocument &) { note("json"); }, parseError);
        } else if (setter == "objectOk1") {
            request.objectOkResult(object);
        } else if (setter == "arrayOk1") {
            request.arrayOkResult(array);
        } else if (setter == "arrayFail1") {
            // The expected list for this row has no "fail", which shows that this setter replaced
            // the plain fail callback set above.
            request.arrayFailResult(array);
        } else if (setter == "objectFail2") {
            request.objectFailResult(object, parseError);
        } else if (setter == "jsonThenPlain") {
            request.jsonOkResult([note](Reply, const QJsonDocument &) { note("json"); });
            request.okResult([note](Reply) { note("plain ok"); });
        } else if (setter == "cleared") {
            request.okResult([note](Reply) { note("plain ok"); });
            // Passing nullptr removes the callback. The reply is still ok, and result runs as
            // before.
            request.okResult(nullptr);
        }
        tvc::http::request(request);
        QVERIFY(finished(outcomes));
        QCOMPARE(outcomes->events(), expected);
        // This is the row where the parse error has no handler, so its text must be found on the
        // request.
        if (setter == "jsonOk1") {
            QVERIFY(!outcomes->snapshots().first().requestErrors.isEmpty());
        }
    }

    void replyJsonAccessors()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Request request;
        request.url(m_server.url("/html404")).result([outcomes](Reply reply) {
            int errorsSeen = 0;
            // The first of the two parse errors: the handler is called and the returned document
            // is null.
            const QJsonDocument document = reply.json([&](const QJsonParseError &) { ++errorsSeen; });
            // The second parse error. The value callable must be skipped, or "value" would show up
            // in the events compared at the end.
            reply.object([&](const QJsonObject &) { outcomes->note("value"); },
                         [&](const QJsonParseError &) { ++errorsSeen; });
            // array() is called without a handler, so it adds nothing to the counter and just
            // returns an empty array. json() and object() each add one, which makes 2.
            if (document.isNull() && reply.array().isEmpty() && errorsSeen == 2) {
                outcomes->note("parse failed twice");
            }
            outcomes->add(ReplySnapshot::of(reply));
        });
        tvc::http::request(request);
        QVERIFY(finished(outcomes));
        QCOMPARE(outcomes->events(), QStringList{"parse failed twice"});
    }

    void droppedHandleStillDelivers()
    {
        auto outcomes = std::make_shared<Outcomes>();
        {
            // The inner block drops the sole handle right after sending, so the library has to
            // keep the request and its callbacks alive until delivery.
            Request request;
            request.url(m_server.url("/ok")).result([outcomes](Reply reply) { outcomes->add(ReplySnapshot::of(reply)); });
            tvc::http::request(request);
        }
        QVERIFY(finished(outcomes));
        QVERIFY(outcomes->snapshots().first().ok);
    }

    void resendRunsAgain()
    {
        auto outcomes = std::make_shared<Outcomes>();
        Request request;
        request.url(m_server.url("/ok")).urlParam("n", "1").result(
            [outcomes](Reply reply) { outcomes->add(ReplySnapshot::of(reply)); });
        tvc::http::request(request);
        // The first run must be over before the same request is sent again: this test covers
        // repeated use, not two runs at once.
        QVERIFY(finished(outcomes, 1));
        tvc::http::request(request);
        QVERIFY(finished(outcomes, 2));
        // The second run must send "n=1" again and not "n=1&n=1", so building the URL may not
        // change the stored parameters.
        QCOMPARE(outcomes->snapshots().at(1).url.query(), QString("n=1"));
    }
};

// The include that follows is needed because a class with Q_OBJECT is defined in a .cpp file: its
// generated meta-object code has to be compiled in here, after the class.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, CallbacksTest)
#include "tst_callbacks.moc"
