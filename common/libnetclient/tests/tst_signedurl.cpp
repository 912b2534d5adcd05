// Signed URLs: "msgpad" and "md" appended at build time and checked by the fixture's own HMAC.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QDateTime>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {
// Both the requests and the verifier use these 16 bytes, so a check passes only if the library
// signed with exactly this text.
const QByteArray kKey = "gateway-test-key";
}

// The server is started once and cleared before each test. Most tests let the library build and
// sign a URL, then hand the encoded text to HttpTestServer::verifySignedUrl(), which works the
// signature out on its own.
class SignedUrlTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

private slots:
    void initTestCase()
    {
        // A failure here fails initTestCase(), and Qt Test then runs none of the test functions.
        QVERIFY(m_server.start() != 0);
        m_server.setDefaultResponse(HttpTestResponse::ok("ok", "text/plain"));
    }

    // Qt Test calls init() before each data row as well as each function, so signedRequest() can
    // expect a request count of exactly 1 in every row.
    void init() { m_server.clear(); }

    void signedRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withParams");
        QTest::addColumn<QByteArray>("unsignedQuery");

        QTest::newRow("no query") << "/api/v1" << false << QByteArray();
        QTest::newRow("params come first") << "/api/v1" << true << QByteArray("a=1&b=x%20y");
        // The URL's own z=9 stays ahead of a and b although it sorts after them: only the added
        // params are put in name order.
        QTest::newRow("url query and params") << "/api?z=9" << true << QByteArray("z=9&a=1&b=x%20y");
        QTest::newRow("non-ASCII path is signed encoded") << QString::fromUtf8("/caf\xc3\xa9") << false << QByteArray();
    }

    void signedRequest()
    {
        QFETCH(QString, path);
        QFETCH(bool, withParams);
        QFETCH(QByteArray, unsignedQuery);

        // Read before the request is built, so it is the lower bound for the time carried in
        // msgpad; the upper bound is read after the exchange.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        Request request;
        request.hmacUrl(m_server.url(path), kKey);
        if (withParams) {
            // Set in the reverse of name order, so the expected a=1&b=x%20y shows that the params
            // are sorted, not just appended.
            request.urlParam("b", "x y").urlParam("a", "1");
        }
        const auto outcome = tvc::test::exchange(request);
        QVERIFY(outcome);
        QCOMPARE(m_server.requestCount(), 1);
        const auto received = m_server.lastRequest();
        const auto check = HttpTestServer::verifySignedUrl(received, kKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
        QVERIFY(check.msgpadMs() >= before && check.msgpadMs() <= QDateTime::currentMSecsSinceEpoch());
        // In a query a raw '+', '/' or '=' could be misread or changed on the way, so they may
        // appear only in percent form; the next check finds the closing '=' as %3D.
        QVERIFY(!check.md.contains('+') && !check.md.contains('/') && !check.md.contains('='));
        QVERIFY(check.md.endsWith("%3D"));

        const QByteArray signature = "msgpad=" + check.msgpad + "&md=" + check.md;
        // The signature comes after everything else. The third row ends up as
        // z=9&a=1&b=x%20y&msgpad=...&md=..., while a row without a query has no leading '&'.
        QCOMPARE(received.query, unsignedQuery.isEmpty() ? signature : unsignedQuery + "&" + signature);
        // The request keeps the unsigned URL as given and the signed one as sent.
        QCOMPARE(request.originalUrl(), m_server.url(path));
        QCOMPARE(request.url().toEncoded(), received.url);
        QCOMPARE(outcome->url.toEncoded(), received.url);
    }

    void emptyKeySendsUnsigned()
    {
        // An empty key is no error: the request still goes out, with its query exactly as given.
        const auto outcome = tvc::test::exchange(Request().hmacUrl(m_server.url("/u?a=1"), QByteArray()));
        QVERIFY(outcome);
        QCOMPARE(m_server.lastRequest().query, QByteArray("a=1"));
    }

    void eachBuildSignsAnew()
    {
        Request request;
        request.url(m_server.url("/again")).hmacKey(kKey);
        const QByteArray first = request.request().url().toEncoded();
        // request() only builds the network request. Nothing is sent, so the two results can be
        // compared without the server.
        QThread::msleep(3);
        // The pause before this build puts it in a later millisecond than the first. msgpad
        // carries a millisecond time, so the two values have to differ.
        const QByteArray second = request.request().url().toEncoded();
        const auto a = HttpTestServer::verifySignedUrl(first, kKey);
        const auto b = HttpTestServer::verifySignedUrl(second, kKey);
        QVERIFY(a.valid && b.valid);
        QVERIFY(a.msgpad != b.msgpad);
        // url() reports the most recent build, so each new build replaces the URL kept by the last
        // one.
        QCOMPARE(request.url().toEncoded(), second);
    }

    void buildHmacUrlDirectly_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("signedExpected");

        QTest::newRow("plain") << QUrl("http://127.0.0.1/p") << kKey << true;
        QTest::newRow("fragment") << QUrl("http://127.0.0.1/p?x=1#frag") << kKey << true;
        // With nothing to sign the URL comes back unchanged, even though a key is given.
        QTest::newRow("empty url") << QUrl() << kKey << false;
        QTest::newRow("empty key") << QUrl("http://127.0.0.1/p") << QByteArray() << false;
        // Bytes after an embedded zero are not part of the key.
        QTest::newRow("zero inside key") << QUrl("http://127.0.0.1/p") << QByteArray("gateway-test-key\0tail", 21)
                                         << true;
    }

    void buildHmacUrlDirectly()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, key);
        QFETCH(bool, signedExpected);

        const QUrl result = buildHmacUrl(url, key);
        if (!signedExpected) {
            QCOMPARE(result, url);
            return;
        }
        const QByteArray text = result.toEncoded();
        // The whole encoded input, fragment included, must remain a prefix of the result. The
        // plain row continues with "?msgpad=", the row ending in ?x=1#frag with "&msgpad=".
        QVERIFY(text.startsWith(url.toEncoded() + (url.hasQuery() || url.hasFragment() ? "&msgpad=" : "?msgpad=")));
        const auto check = HttpTestServer::verifySignedUrl(text, kKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
    }

    void batchIsSignedBeforeTheFirstSend()
    {
        Requests batch;
        QList<Request> members;
        for (int i = 0; i < 3; ++i) {
            members << Request().hmacUrl(m_server.url(QStringLiteral("/b%1").arg(i)), kKey);
            // The batch and the list hold handles to the same record, so members can later show
            // what happened to the requests inside the batch.
            batch.add(members.last());
        }
        QList<QByteArray> seenInBefore;
        std::atomic<bool> done{false};
        batch.before([&](QNetworkAccessManager *, Requests requests) {
            for (int i = 0; i < requests.count(); ++i) {
                seenInBefore << requests.get(i).url().toEncoded();
            }
        });
        // The test reads seenInBefore only after it has seen done become true. The atomic flag
        // makes the list's earlier writes visible to the waiting thread.
        batch.results([&](Replies) { done = true; });
        requests(batch);
        QVERIFY(tvc::test::waitFor([&] { return done.load(); }));
        QCOMPARE(seenInBefore.size(), 3);
        qint64 previous = 0;
        for (int i = 0; i < 3; ++i) {
            const auto check = HttpTestServer::verifySignedUrl(seenInBefore[i], kKey);
            QVERIFY2(check.valid, qPrintable(check.reason));
            // Equal times are allowed because several members can be signed within one
            // millisecond; only a step backwards fails.
            QVERIFY(check.msgpadMs() >= previous);
            previous = check.msgpadMs();
            // The URL after the transfer is still the one `before` saw, so a member is not signed
            // a second time when it is sent.
            QCOMPARE(members[i].url().toEncoded(), seenInBefore[i]);
        }
        QCOMPARE(m_server.requestCount(), 3);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, SignedUrlTest)
#include "tst_signedurl.moc"
