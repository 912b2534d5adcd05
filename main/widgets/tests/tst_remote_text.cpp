/*
 * Tests FetchRemoteFile against an HTTP server that lives in the test process. Each server test
 * sets a route on the shared m_server, runs the fetch, then checks the return value, the output
 * strings and, in some tests, the request the server recorded. The fetch blocks and the server
 * needs this thread's event loop, so those fetches go through fetchOffThread; called directly they
 * would wait for a reply nobody sends. init() empties the server before each test, so a route or
 * request from one cannot reach the next.
 */
#include "TestEnvironment.h"

#include "HttpTestServer.h"
#include "TVCApp.h"
#include "remote-text.h"

#include <QTcpServer>

#include <algorithm>
#include <thread>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

// Lets a response be a column in a test's data table, since QTest keeps the values in QVariant.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tvc::test::HttpTestResponse)

namespace {

// Runs the fetch on its own thread, as ExecuteBlocking would, while this thread keeps serving.
template <typename F> bool fetchOffThread(F fetch)
{
    // A plain bool is enough: the worker writes it before it sets done, and this thread reads it
    // only after the join.
    bool result = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = fetch();
        done = true;
    });
    // processEvents returns early when nothing is pending, so this polls; 20 is the upper limit in
    // milliseconds for one pass.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    return result;
}

} // namespace

class TestRemoteText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_server.clearRoutes(); m_server.clear(); }

    void formPostSendsExactlyItsHeaders()
    {
        m_server.route("POST", "/token", HttpTestResponse::ok("done"));
        std::string body, error;
        long code = 0;
        const std::string url = m_server.urlString("/token").toStdString();
        QVERIFY(fetchOffThread([&] {
            // Passing post data makes this a POST; the GET test passes null for both the content
            // type and the data.
            return FetchRemoteFile(url.c_str(), body, error, &code,
                                   "application/x-www-form-urlencoded", "a=1&b=2", {}, nullptr, 5);
        }));
        QCOMPARE(code, 200L);
        QCOMPARE(body, std::string("done"));
        QVERIFY(error.empty());

        const auto request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray("a=1&b=2"));
        // Names are lowered and sorted because neither case nor order matters in HTTP. The list
        // compare is exact, so an additional or repeated header fails the test.
        QByteArrayList names;
        for (const auto &header : request.headers)
            names << header.first.toLower();
        std::sort(names.begin(), names.end());
        // libcurl's own: Host, Accept, Accept-Encoding, Content-Length.
        QCOMPARE(names, (QByteArrayList{"accept", "accept-encoding", "content-length",
                                        "content-type", "host", "user-agent"}));
        QCOMPARE(request.header("User-Agent"),
                 QByteArray("obs-basic ") + QByteArray::fromStdString(TVCApp::GetVersionString()));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    }

    void getWithExtraHeadersAndSignature_data()
    {
        QTest::addColumn<QByteArray>("headerName");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact spelling") << QByteArray("X-Signature") << true;
        // The signature name is matched case-sensitively: this spelling leaves the caller's string
        // as it was.
        QTest::newRow("other case") << QByteArray("x-signature") << false;
    }

    void getWithExtraHeadersAndSignature()
    {
        QFETCH(QByteArray, headerName);
        QFETCH(bool, matches);
        HttpTestResponse response = HttpTestResponse::ok("{}");
        response.addHeader(headerName, "abc");
        m_server.route("GET", "/file", response);
        // The text is not empty at the start, to show that the reply is appended: "kept:" and "{}"
        // give "kept:{}".
        std::string body = "kept:", error, signature = "untouched";
        const std::string url = m_server.urlString("/file").toStdString();
        QVERIFY(fetchOffThread([&] {
            return FetchRemoteFile(url.c_str(), body, error, nullptr, nullptr, nullptr,
                                   {"X-One: 1", "X-Two: 2"}, &signature, 0);
        }));
        QCOMPARE(body, std::string("kept:{}"));
        QCOMPARE(signature, std::string(matches ? "abc" : "untouched"));
        const auto request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!request.hasHeader("Content-Type"));
        QCOMPARE(request.header("X-One"), QByteArray("1"));
        QCOMPARE(request.header("X-Two"), QByteArray("2"));
    }

    // An HTTP error status still counts as a successful fetch: the result is true, the error is
    // empty and the page lands in body. A caller that cares must look at the code.
    void notFoundIsATransfer()
    {
        m_server.route("GET", "/missing", HttpTestResponse(404, "no such page"));
        std::string body, error;
        long code = 0;
        const std::string url = m_server.urlString("/missing").toStdString();
        QVERIFY(fetchOffThread([&] { return FetchRemoteFile(url.c_str(), body, error, &code); }));
        QCOMPARE(code, 404L);
        QCOMPARE(body, std::string("no such page"));
        QVERIFY(error.empty());
    }

    // A body past the cap fails, announced or not, and leaves the caller's text as it was.
    void replyPastTheCapFails_data()
    {
        QTest::addColumn<HttpTestResponse>("response");
        // One byte more than the cap is the smallest reply that has to fail; the "/fits" route
        // below sits exactly on the cap.
        const qint64 over = qint64(kRemoteFileMaxBytes) + 1;
        QTest::newRow("announced") << HttpTestResponse::generated(over);
        // A chunked reply carries no Content-Length, so the excess shows only as the bytes arrive.
        QTest::newRow("chunked") << HttpTestResponse::generated(over).chunked({1 << 20});
    }
    void replyPastTheCapFails()
    {
        QFETCH(HttpTestResponse, response);
        m_server.route("GET", "/big", response);
        m_server.route("GET", "/fits", HttpTestResponse::generated(qint64(kRemoteFileMaxBytes)));
        std::string body = "before", error;
        const std::string url = m_server.urlString("/big").toStdString();
        QVERIFY(!fetchOffThread([&] { return FetchRemoteFile(url.c_str(), body, error); }));
        QVERIFY2(QString::fromStdString(error).contains("larger than"), error.c_str());
        QCOMPARE(body, std::string("before"));
        // Up to the cap is a whole transfer.
        body.clear();
        const std::string fits = m_server.urlString("/fits").toStdString();
        QVERIFY(fetchOffThread([&] { return FetchRemoteFile(fits.c_str(), body, error); }));
        QCOMPARE(body.size(), kRemoteFileMaxBytes);
    }

    void refusedPortFails()
    {
        // A port that was free a moment ago and has no listener now.
        QTcpServer probe;
        // No port is given, so the system picks a free one.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        std::string body, error;
        long code = -1;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        // Called straight from this thread, as no server here has to answer.
        QVERIFY(!FetchRemoteFile(url.c_str(), body, error, &code));
        // The code began as -1, so 0 shows that the failed fetch wrote it.
        QCOMPARE(code, 0L);
        QVERIFY2(!error.empty(), error.c_str());
        QVERIFY(body.empty());
    }

    void stallFailsWithTheTimeout()
    {
        // The server goes quiet after 10 of the 100 bytes, so the timeout of 1 passed below is
        // what ends the fetch.
        m_server.route("GET", "/stall", HttpTestResponse::ok(QByteArray(100, 'y')).stallAfter(10));
        std::string body, error;
        const std::string url = m_server.urlString("/stall").toStdString();
        QVERIFY(!fetchOffThread([&] {
            return FetchRemoteFile(url.c_str(), body, error, nullptr, nullptr, nullptr, {},
                                   nullptr, 1);
        }));
        QVERIFY2(QString::fromStdString(error).contains("timed out", Qt::CaseInsensitive),
                 error.c_str());
    }

private:
    HttpTestServer m_server;
};

TVC_TEST_GUILESS_MAIN(TestRemoteText)
#include "tst_remote_text.moc"
