/*
 * Checks HttpTestServer from both ends: what arrives at a client and what the server records about
 * the request. A QNetworkAccessManager shows how a real client takes the answers, while RawClient
 * reads a plain socket to see framing, order and timing. A typical case sets a route or handler on
 * the shared server, sends a request, then compares the answer and the recorded request. init
 * resets the shared server before each case; cases that count connections or stop the server make
 * their own. The signature cases check the server's verdict against signUrl, a separate
 * implementation of the rule.
 */
#include "HttpTestServer.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;
using tvc::test::SignedUrlCheck;

using Items = QList<QPair<QString, QString>>;
// Lets a response travel through QVariant, which addColumn and QFETCH need for the data tables.
Q_DECLARE_METATYPE(HttpTestResponse)

namespace {

// Long enough for a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 30000;

// A response as it came over the wire, framing included.
struct WireResponse {
    // Set once the body has ended as its framing says. On a time-out it stays false and body keeps
    // what came so far, which stallsInsideBody relies on.
    bool complete = false;
    // Stays 0 when not even the header block arrived.
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Sizes as announced on the wire, without the closing zero chunk; empty for an answer that
    // isn't chunked.
    QList<qint64> chunkSizes;

    // Gives the first header of that name, ignoring case. A missing header and an empty one look
    // the same.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (qstricmp(h.first.constData(), name.constData()) == 0) {
                return h.second;
            }
        }
        return QByteArray();
    }
};

// A blocking HTTP client on a plain socket, to see exactly what the server writes and when.
class RawClient {
public:
    // Connecting and all later waits block the test's thread without running its event loop, so
    // the server has to do its work independently of that loop.
    explicit RawClient(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(kPatienceMs);
    }

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &data)
    {
        m_socket.write(data);
        m_socket.waitForBytesWritten(kPatienceMs);
    }

    // extra holds whole header lines, each with its own CRLF, because the blank line that ends the
    // headers follows directly.
    void get(const QByteArray &path, const QByteArray &extra = QByteArray())
    {
        send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n");
    }

    // Waits until `enough` holds for the bytes received; false when the time runs out or the
    // peer closes first.
    bool fill(const std::function<bool()> &enough, int timeoutMs = kPatienceMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!enough()) {
            // waitForReadyRead waits for new data, so bytes already held by the socket are looked
            // for first. The wait is at least 1 ms, so readFor(0) still gives the socket one look.
            if (m_socket.bytesAvailable() == 0
                && !m_socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
                // The wait also fails when the peer closes, and last bytes can come with the
                // close, so the condition is tested once more before giving up.
                m_buffer += m_socket.readAll();
                if (enough()) {
                    return true;
                }
                return false;
            }
            m_buffer += m_socket.readAll();
        }
        return true;
    }

    // Everything that arrives within ms (stops early when the peer closes).
    QByteArray readFor(int ms)
    {
        // The condition can't hold, so fill runs until the time is up or the peer closes.
        fill([] { return false; }, ms);
        return take(m_buffer.size());
    }

    bool waitForClose(int timeoutMs = kPatienceMs)
    {
        // Bytes that arrive before the close stay in m_buffer, where a following readFor(0) finds
        // them.
        fill([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

    // Reads one response and leaves the bytes behind it in m_buffer for the next call, so
    // pipelined answers can be read one by one. head says that the request was a HEAD. The
    // time-out applies to each wait, not to the whole response.
    WireResponse readResponse(bool head = false, int timeoutMs = kPatienceMs)
    {
        WireResponse r;
        if (!fill([this] { return m_buffer.contains("\r\n\r\n"); }, timeoutMs)) {
            return r;
        }
        // The +4 takes the blank line along. Splitting at '\n' leaves a '\r' on the lines, which
        // trimmed removes from the header values below; "HTTP/1.1 404 Not Found" gives the status
        // from its second word.
        const QList<QByteArray> lines = take(m_buffer.indexOf("\r\n\r\n") + 4).trimmed().split('\n');
        r.status = lines.value(0).split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        // Such answers have no body even if Content-Length names one; reading on would wait for
        // bytes that don't come.
        if (head || r.status == 204 || r.status == 304) {
            r.complete = true;
        } else if (r.header("Transfer-Encoding") == "chunked") {
            for (;;) {
                if (!fill([this] { return m_buffer.contains("\r\n"); }, timeoutMs)) {
                    return r;
                }
                // The size line is hexadecimal: "14" announces 20 bytes.
                const qint64 size = take(m_buffer.indexOf("\r\n") + 2).trimmed().toLongLong(nullptr, 16);
                // The 2 extra bytes are the CRLF behind the chunk's data. If they don't all come,
                // the part of the chunk that did is kept in body.
                if (!fill([&] { return m_buffer.size() >= size + 2; }, timeoutMs)) {
                    r.body += take(m_buffer.size());
                    return r;
                }
                r.body += take(int(size));
                take(2);
                // The zero chunk ends the body, and the take(2) above has already removed its
                // blank line. Trailer lines are not read here.
                if (size == 0) {
                    break;
                }
                r.chunkSizes.append(size);
            }
            r.complete = true;
        } else if (r.headers.size() && !r.header("Content-Length").isEmpty()) {
            const int size = r.header("Content-Length").toInt();
            r.complete = fill([&] { return m_buffer.size() >= size; }, timeoutMs);
            // Takes no more than the announced size, since the buffer may already hold the start
            // of the next answer.
            r.body = take(std::min(size, int(m_buffer.size())));
        } else {
            // With neither chunks nor a length, the close is the one sign that the body is over.
            r.complete = waitForClose(timeoutMs);
            r.body = take(m_buffer.size());
        }
        return r;
    }

    // The bytes up to and including the first `marker`; empty on timeout.
    QByteArray readThrough(const QByteArray &marker, int timeoutMs = kPatienceMs)
    {
        if (!fill([&] { return m_buffer.contains(marker); }, timeoutMs)) {
            return QByteArray();
        }
        return take(m_buffer.indexOf(marker) + marker.size());
    }

    // Returns fewer bytes when the time runs out or the peer closes, so callers compare the result
    // with what they expect.
    QByteArray readExactly(int size, int timeoutMs = kPatienceMs)
    {
        fill([&] { return m_buffer.size() >= size; }, timeoutMs);
        return take(size);
    }

    // Reading through this goes past m_buffer. Use it on a client whose buffered methods have not
    // read anything yet, or bytes would be missed.
    QTcpSocket &socket() { return m_socket; }

private:
    // Removes up to n bytes from the front of the buffer; if it holds fewer, all of them are
    // returned.
    QByteArray take(int n)
    {
        const QByteArray front = m_buffer.left(n);
        m_buffer.remove(0, n);
        return front;
    }

    QTcpSocket m_socket;
    // Bytes received but not yet handed out; they carry over from one call to the next.
    QByteArray m_buffer;
};

// Resident memory of the whole process in KiB, so client and server count together. It gives 0 if
// the status file can't be read or has no VmRSS line.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // From "VmRSS:   5120 kB" this cuts the 6-character label and the padding and takes
            // the number, 5120.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// The signer's rule, written out here with Qt's HMAC so the fixture's check has a reference.
QByteArray signUrl(const QByteArray &url, const QByteArray &key, const QByteArray &msgpad)
{
    // The digest covers the first 255 bytes of the URL followed by msgpad, which is added after
    // the cut and so counts however long the URL is.
    QByteArray md = QMessageAuthenticationCode::hash(url.left(255) + msgpad, key,
                                                     QCryptographicHash::Sha1)
                        .toBase64();
    // These three Base64 characters have meanings of their own in a query, so they are
    // percent-encoded.
    md.replace("+", "%2B").replace("/", "%2F").replace("=", "%3D");
    // md goes last, and the first added parameter is joined with '?' or '&' depending on whether
    // the URL already has a query.
    return url + (url.contains('?') ? "&" : "?") + "msgpad=" + msgpad + "&md=" + md;
}

} // namespace

// Qt Test calls each slot once per row of its _data function and runs init and cleanup around each
// row, so rows don't see each other's routes or records.
class HttpTestServerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordsRequests_data();
    void recordsRequests();
    void recordsRawRequest();
    void parsesMultipartBody();

    void framesAnswer_data();
    void framesAnswer();
    void answersHeadWithoutBody();
    void keepsConnectionsAlive();
    void answersPipelinedRequestsInOrder();
    void honoursConnectionClose_data();
    void honoursConnectionClose();
    void followsRedirect();

    void answersSlowly_data();
    void answersSlowly();
    void stallsInsideBody_data();
    void stallsInsideBody();
    void closesWithoutAnswer();
    void staysSilentUntilStopped();

    void streamsLargeBodyWithFlatMemory();
    void servesManySmallRequests();

    void verifiesSignedUrl_data();
    void verifiesSignedUrl();
    void verifiesSignedRequest();

private:
    QNetworkReply *send(const QByteArray &verb, const QUrl &url, const QByteArray &body = QByteArray(),
                        const QList<QPair<QByteArray, QByteArray>> &headers = {});
    static bool finish(QNetworkReply *reply);

    HttpTestServer m_server;
    // Keeps its connections open between cases, so connection numbers on the shared server depend
    // on what ran before.
    QNetworkAccessManager m_nam;
};

void HttpTestServerTest::initTestCase()
{
    // A proxy from the system settings could otherwise take the loopback requests.
    m_nam.setProxy(QNetworkProxy::NoProxy);
    QVERIFY2(m_server.start() != 0, qPrintable(m_server.errorString()));
    QVERIFY(m_server.urlString("/x").startsWith(QStringLiteral("http://127.0.0.1:")));
    QCOMPARE(m_server.url("/x").port(), int(m_server.port()));
}

void HttpTestServerTest::init()
{
    m_server.clear();
    m_server.clearRoutes();
    // An empty handler removes one that an earlier case such as recordsRequests installed.
    m_server.setHandler({});
    m_server.setDefaultResponse(HttpTestResponse::notFound());
}

// A failed check returns from a case at once, so replies are deleted here rather than at the end
// of each case.
void HttpTestServerTest::cleanup()
{
    qDeleteAll(m_nam.findChildren<QNetworkReply *>()); // replies belong to the manager
}

QNetworkReply *HttpTestServerTest::send(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                        const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(url);
    // The manager follows redirects itself, so a reply ends with the final target's answer;
    // followsRedirect depends on this.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    for (const auto &h : headers) {
        request.setRawHeader(h.first, h.second);
    }
    // A custom verb counts as an upload, which the manager may send twice around a redirect.
    return verb == "GET" && body.isEmpty() ? m_nam.get(request)
                                           : m_nam.sendCustomRequest(request, verb, body);
}

// A spy sees just the signals sent after it was made, so a reply that is already finished is
// checked for first. wait runs the event loop, which the manager needs to make progress.
bool HttpTestServerTest::finish(QNetworkReply *reply)
{
    return reply->isFinished() || QSignalSpy(reply, &QNetworkReply::finished).wait(kPatienceMs);
}

// The path is expected as it was encoded, while the query items are expected decoded.
void HttpTestServerTest::recordsRequests_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Items>("query");

    // "1%202" decodes to "1 2" and "%E2%82%AC" to the euro sign. The two y items both stay, in
    // order; '+' remains a plus sign, and flag, having no '=', gets an empty value.
    QTest::newRow("get with encoded query")
        << QByteArray("GET") << "/a%20b/c?x=1%202&y=%E2%82%AC&y=a+b&flag" << QByteArray()
        << QByteArray("/a%20b/c")
        << Items{{"x", "1 2"}, {"y", QString::fromUtf8("\u20ac")}, {"y", "a+b"}, {"flag", ""}};
    QTest::newRow("post form") << QByteArray("POST") << "/form" << QByteArray("f=1&g=a%26b")
                               << QByteArray("/form") << Items{};
    // The line breaks and spaces in this body have to arrive byte for byte.
    QTest::newRow("patch json") << QByteArray("PATCH") << "/j?id=7" << QByteArray("{\n    \"a\": 1\n}\n")
                                << QByteArray("/j") << Items{{"id", "7"}};
}

void HttpTestServerTest::recordsRequests()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, path);
    QFETCH(Items, query);

    // Echoing the body shows that the handler already sees the complete request when it is called.
    m_server.setHandler([](const RecordedRequest &r) { return HttpTestResponse::ok("echo:" + r.body); });
    QNetworkReply *reply = send(verb, m_server.url(target), body,
                                {{"Content-Type", "application/x-www-form-urlencoded"},
                                 {"X-First", "one"},
                                 {"x-second", "two  "}});
    QVERIFY(finish(reply));
    QCOMPARE(reply->readAll(), "echo:" + body);

    QVERIFY(m_server.waitForRequests(1));
    const RecordedRequest r = m_server.lastRequest();
    QCOMPARE(r.method, verb);
    QCOMPARE(r.path, path);
    QCOMPARE(r.queryItems, query);
    QCOMPARE(r.httpVersion, QByteArray("HTTP/1.1"));
    // The full URL has to match the one sent, with its escapes untouched, since signatures are
    // worked out over these bytes.
    QCOMPARE(r.url, m_server.url(target).toEncoded());
    QCOMPARE(r.body, body);
    QCOMPARE(r.bodySize, qint64(body.size()));
    // raw is the request as it came over the wire, from the request line to the last body byte.
    QVERIFY(r.raw.startsWith(verb + ' ' + r.target + " HTTP/1.1\r\n"));
    QVERIFY(r.raw.endsWith("\r\n\r\n" + body));
    QCOMPARE(r.header("x-FIRST"), QByteArray("one"));
    QCOMPARE(r.header("X-Second"), QByteArray("two"));
    QCOMPARE(r.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(m_server.port()));
    QVERIFY(!r.hasHeader("X-Missing"));
    QVERIFY(r.connection > 0);
    QVERIFY(r.received.isValid());
    if (verb == "POST") {
        // Pairs are split before they are decoded: the "%26" in "g=a%26b" becomes an '&' inside
        // the value and doesn't start a third item.
        QCOMPARE(r.formItems(), (Items{{"f", "1"}, {"g", "a&b"}}));
    }
}

void HttpTestServerTest::recordsRawRequest()
{
    RawClient client(m_server.port());
    // A hand-written request can hold what a library wouldn't send: a repeated header in two
    // spellings, odd spacing, a chunk extension and a trailer.
    const QByteArray wire = "POST /up HTTP/1.1\r\nHost: h\r\nX-Dup: 1\r\nTransfer-Encoding: chunked\r\n"
                            "x-dup:   2 \r\nExpect: 100-continue\r\n\r\n";
    client.send(wire);
    // The client holds its body back until the server invites it.
    QVERIFY(client.readFor(300).startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    // The chunks hold "hello", " " and "world", 5 + 1 + 5 = 11 bytes. The extension ";ext=1" must
    // not end up in the body.
    const QByteArray chunks = "5;ext=1\r\nhello\r\n1\r\n \r\n5\r\nworld\r\n0\r\nX-Trailer: t\r\n\r\n";
    client.send(chunks);
    // readFor has already taken the 100 Continue out of the buffer, so this reads the final
    // answer.
    const WireResponse response = client.readResponse();
    // No route is set, so the default answer from init comes back; the request is recorded all the
    // same.
    QCOMPARE(response.status, 404);

    const RecordedRequest r = m_server.lastRequest();
    QVERIFY(r.chunked);
    QCOMPARE(r.body, QByteArray("hello world"));
    QCOMPARE(r.bodySize, qint64(11));
    // raw keeps the chunk framing and the trailer, although body is decoded.
    QCOMPARE(r.raw, wire + chunks);
    QCOMPARE(r.header("X-Trailer"), QByteArray("t"));
    // Headers keep their order and spelling, the repeated one stays as two entries, and the
    // trailer is added at the end.
    const QList<QPair<QByteArray, QByteArray>> headers{{"Host", "h"},
                                                       {"X-Dup", "1"},
                                                       {"Transfer-Encoding", "chunked"},
                                                       {"x-dup", "2"},
                                                       {"Expect", "100-continue"},
                                                       {"X-Trailer", "t"}};
    QCOMPARE(r.headers, headers);
    QCOMPARE(r.headerValues("X-DUP"), (QList<QByteArray>{"1", "2"}));
}

void HttpTestServerTest::parsesMultipartBody()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("pic.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The CRLF followed by "--" looks like the start of a boundary, so a parser that doesn't
    // compare the whole boundary would cut the file here. The content is 24 bytes long.
    file.write(QByteArray("\x89PNG\r\n--not a boundary\r\n", 24));
    file.close();

    auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart text;
    text.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"title\"");
    text.setBody("a%20b");
    multi->append(text);
    QHttpPart filePart;
    filePart.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    filePart.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"upload\"; filename=\"pic.png\"");
    // The upload reads from the file while it is being sent, so the file belongs to multi and
    // lives as long as it does.
    auto *device = new QFile(file.fileName(), multi);
    QVERIFY(device->open(QIODevice::ReadOnly));
    filePart.setBodyDevice(device);
    multi->append(filePart);

    QNetworkReply *reply = m_nam.post(QNetworkRequest(m_server.url("/multi")), multi);
    // The parts must outlive the upload. Owned by the reply, they go when cleanup deletes it.
    multi->setParent(reply);
    QVERIFY(finish(reply));

    const auto parts = m_server.lastRequest().multipartParts();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].name, QStringLiteral("title"));
    // Tells a plain field from a file part, which an empty file name alone would leave open.
    QVERIFY(!parts[0].hasFilename);
    // Part bodies are not percent-decoded, unlike the values of a URL-encoded form.
    QCOMPARE(parts[0].body, QByteArray("a%20b"));
    QCOMPARE(parts[1].name, QStringLiteral("upload"));
    QCOMPARE(parts[1].filename, QStringLiteral("pic.png"));
    QCOMPARE(parts[1].header("content-type"), QByteArray("application/octet-stream"));
    QCOMPARE(parts[1].body, QByteArray("\x89PNG\r\n--not a boundary\r\n", 24));
}

void HttpTestServerTest::framesAnswer_data()
{
    QTest::addColumn<HttpTestResponse>("response");
    QTest::addColumn<QList<qint64>>("chunks"); // empty: not chunked

    // 20 bytes, the number that the chunk sizes in each chunked row add up to.
    const QByteArray body = "0123456789abcdefghij";
    QTest::newRow("content-length") << HttpTestResponse::ok(body, "text/plain") << QList<qint64>{};
    QTest::newRow("one chunk") << HttpTestResponse::ok(body).chunked() << QList<qint64>{20};
    // 3, then 5 repeated, makes 3 + 5 + 5 + 5 = 18; the last chunk holds the remaining 2.
    QTest::newRow("chunk sizes, last repeats")
        << HttpTestResponse::ok(body).chunked({3, 5}) << QList<qint64>{3, 5, 5, 5, 2};
    // A generated body of 20 bytes in chunks of 8 leaves 4 for the last one.
    QTest::newRow("generated, chunked")
        << HttpTestResponse::generated(20, body).chunked({8}) << QList<qint64>{8, 8, 4};
    QTest::newRow("until close") << HttpTestResponse::ok(body).untilClose() << QList<qint64>{};
}

void HttpTestServerTest::framesAnswer()
{
    QFETCH(HttpTestResponse, response);
    QFETCH(QList<qint64>, chunks);
    m_server.route("GET", "/r", response);

    RawClient client(m_server.port());
    client.get("/r");
    const WireResponse wire = client.readResponse();
    QVERIFY(wire.complete);
    QCOMPARE(wire.status, 200);
    QCOMPARE(wire.body, QByteArray("0123456789abcdefghij"));
    // The sizes on the wire prove the framing; the body alone would look the same with any split.
    QCOMPARE(wire.chunkSizes, chunks);
    if (response.framing == HttpTestResponse::Framing::ContentLength) {
        QCOMPARE(wire.header("Content-Length"), QByteArray("20"));
        QCOMPARE(wire.header("Content-Type"), QByteArray("text/plain"));
    } else if (response.framing == HttpTestResponse::Framing::UntilClose) {
        // Without a length the client has to learn from the Connection header and the close where
        // the body ends.
        QVERIFY(!wire.header("Connection").isEmpty());
        QCOMPARE(wire.header("Content-Length"), QByteArray());
    }

    // A real client reads the same body.
    QNetworkReply *reply = send("GET", m_server.url("/r"));
    QVERIFY(finish(reply));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("0123456789abcdefghij"));
}

void HttpTestServerTest::answersHeadWithoutBody()
{
    // The empty method lets this route answer the HEAD request below.
    m_server.route("", "/big", HttpTestResponse::generated(100000));
    RawClient client(m_server.port());
    client.send("HEAD /big HTTP/1.1\r\nHost: h\r\n\r\n");
    // true tells readResponse that no body follows; otherwise it would wait for the 100000
    // announced bytes.
    const WireResponse head = client.readResponse(true);
    QCOMPARE(head.status, 200);
    QCOMPARE(head.header("Content-Length"), QByteArray("100000"));
    // No body bytes came: the next answer on the connection starts right away.
    client.get("/none");
    const WireResponse next = client.readResponse();
    QCOMPARE(next.status, 404);
    // Stray body bytes would stand in front of this answer in the buffer and spoil its status
    // line.
    QCOMPARE(next.body, QByteArray("not found"));
}

void HttpTestServerTest::keepsConnectionsAlive()
{
    // A server of its own starts with no connections, so the counts below are exact.
    HttpTestServer server;
    QVERIFY(server.start());
    server.setHandler([](const RecordedRequest &r) { return HttpTestResponse::ok(r.path); });
    for (int i = 0; i < 3; ++i) {
        QNetworkReply *reply = send("GET", server.url(QStringLiteral("/n%1").arg(i)));
        // Each reply is awaited before the next request, since the manager would open further
        // connections for parallel ones.
        QVERIFY(finish(reply));
        QCOMPARE(reply->readAll(), QByteArray("/n") + QByteArray::number(i));
    }
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(requests[i].connection, requests[0].connection);
        // The index counts requests within their connection from 0, so three on one connection get
        // 0, 1 and 2.
        QCOMPARE(requests[i].indexInConnection, i);
    }
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(server.openConnectionCount(), 1);

    server.dropConnections();
    QCOMPARE(server.openConnectionCount(), 0);
    QNetworkReply *again = send("GET", server.url(QStringLiteral("/after")));
    QVERIFY(finish(again));
    QCOMPARE(again->readAll(), QByteArray("/after"));
    // connectionCount is a running total: the dropped connection and the new one make 2, while
    // openConnectionCount fell to 0 in between.
    QCOMPARE(server.connectionCount(), 2);
}

void HttpTestServerTest::answersPipelinedRequestsInOrder()
{
    // The first answer is held back for 150 ms, so a server that sent answers as soon as they were
    // ready would put "fast" first.
    m_server.route("GET", "/slow", HttpTestResponse::ok("slow").delayed(150));
    m_server.route("GET", "/fast", HttpTestResponse::ok("fast"));
    RawClient client(m_server.port());
    // The three requests go out in one write, so the server has to find where each one ends.
    client.send("GET /slow HTTP/1.1\r\nHost: h\r\n\r\nGET /fast HTTP/1.1\r\nHost: h\r\n\r\n"
                "GET /fast HTTP/1.1\r\nHost: h\r\n\r\n");
    QCOMPARE(client.readResponse().body, QByteArray("slow"));
    QCOMPARE(client.readResponse().body, QByteArray("fast"));
    QCOMPARE(client.readResponse().body, QByteArray("fast"));
    QCOMPARE(m_server.requestCount(), 3);
    QVERIFY(client.isConnected());
}

void HttpTestServerTest::honoursConnectionClose_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("closingAnswer");
    QTest::addColumn<bool>("closes");

    // Ends after the Host line; each row adds its own last headers and the blank line.
    const QByteArray get = "GET /c HTTP/1.1\r\nHost: h\r\n";
    QTest::newRow("client asks") << QByteArray(get + "Connection: close\r\n\r\n") << false << true;
    // HTTP/1.0 closes after the answer unless the client asks for keep-alive, the reverse of
    // HTTP/1.1.
    QTest::newRow("http/1.0") << QByteArray("GET /c HTTP/1.0\r\n\r\n") << false << true;
    QTest::newRow("http/1.0 keep-alive")
        << QByteArray("GET /c HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << false << false;
    QTest::newRow("answer closes") << QByteArray(get + "\r\n") << true << true;
    QTest::newRow("default keeps") << QByteArray(get + "\r\n") << false << false;
}

void HttpTestServerTest::honoursConnectionClose()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, closingAnswer);
    QFETCH(bool, closes);
    HttpTestResponse response = HttpTestResponse::ok("bye");
    if (closingAnswer) {
        response.closingConnection();
    }
    m_server.route("GET", "/c", response);

    RawClient client(m_server.port());
    client.send(request);
    const WireResponse wire = client.readResponse();
    QCOMPARE(wire.body, QByteArray("bye"));
    // Checks both directions: the header must announce a close exactly in the rows where one
    // follows.
    QCOMPARE(wire.header("Connection") == "close", closes);
    if (closes) {
        QVERIFY(client.waitForClose());
    } else {
        // That a connection stays open can be checked just for a limited time, here 100 ms.
        QVERIFY(!client.waitForClose(100));
    }
}

void HttpTestServerTest::followsRedirect()
{
    m_server.route("GET", "/old", HttpTestResponse::redirect(302, "/new?from=old"));
    m_server.route("GET", "/new", HttpTestResponse::ok("here"));
    RawClient client(m_server.port());
    // The raw client doesn't follow redirects, so it sees the 302 itself.
    client.get("/old");
    const WireResponse wire = client.readResponse();
    QCOMPARE(wire.status, 302);
    QCOMPARE(wire.header("Location"), QByteArray("/new?from=old"));
    // The explicit zero length tells a client on a kept connection that no body follows.
    QCOMPARE(wire.header("Content-Length"), QByteArray("0"));

    QNetworkReply *reply = send("GET", m_server.url("/old"));
    QVERIFY(finish(reply));
    QCOMPARE(reply->readAll(), QByteArray("here"));
    QCOMPARE(reply->url(), m_server.url("/new?from=old"));
    // Under load the manager now and then sends the first request twice, so only the last is fixed.
    QCOMPARE(m_server.lastRequest().queryValue("from"), QStringLiteral("old"));
}

void HttpTestServerTest::answersSlowly_data()
{
    QTest::addColumn<HttpTestResponse>("response");
    QTest::addColumn<int>("minimumMs");

    const QByteArray body(4000, 'p');
    QTest::newRow("delayed") << HttpTestResponse::ok(body).delayed(250) << 250;
    // 4000 bytes in pieces of 1000 are 4 pieces with 3 pauses between them: 3 * 70 = 210 ms.
    QTest::newRow("paced") << HttpTestResponse::ok(body).paced(1000, 70) << 210;
    // Chunks of 300 bytes don't change the least time: the pauses still go by 1000 bytes of body.
    QTest::newRow("paced chunks") << HttpTestResponse::ok(body).chunked({300}).paced(1000, 70) << 210;
    // At 16000 bytes a second, 4000 bytes take 250 ms; the minimum of 180 allows for a first
    // portion that is sent without waiting.
    QTest::newRow("throttled") << HttpTestResponse::ok(body).throttled(16000) << 180;
}

void HttpTestServerTest::answersSlowly()
{
    QFETCH(HttpTestResponse, response);
    QFETCH(int, minimumMs);
    m_server.route("GET", "/slow", response);

    QElapsedTimer timer;
    // Started before the request, so the measured time includes the whole delay.
    timer.start();
    QNetworkReply *reply = send("GET", m_server.url("/slow"));
    // The request is on record while its answer is still held back.
    QVERIFY(m_server.waitForRequests(1));
    QVERIFY(!reply->isFinished());
    QVERIFY(finish(reply));
    QCOMPARE(reply->readAll(), response.body);
    QVERIFY2(timer.elapsed() >= minimumMs, qPrintable(QString::number(timer.elapsed())));
    // Pauses taken per byte, or seconds for milliseconds, would take far longer.
    QVERIFY2(timer.elapsed() < minimumMs + 5000, qPrintable(QString::number(timer.elapsed())));
}

void HttpTestServerTest::stallsInsideBody_data()
{
    QTest::addColumn<HttpTestResponse>("response");
    QTest::addColumn<bool>("completes");
    QTest::addColumn<bool>("closes");

    const QByteArray body(1000, 's');
    // The columns say whether the rest of the body comes in the end and whether the server closes.
    // With no duration, the stall lasts until the server is stopped.
    QTest::newRow("until stopped") << HttpTestResponse::ok(body).stallAfter(100) << false << false;
    QTest::newRow("then close") << HttpTestResponse::ok(body).stallAfter(100, 2000, true) << false << true;
    QTest::newRow("then resume") << HttpTestResponse::ok(body).stallAfter(100, 2000) << true << false;
    QTest::newRow("chunked, then resume")
        << HttpTestResponse::ok(body).chunked({64}).stallAfter(100, 2000) << true << false;
}

void HttpTestServerTest::stallsInsideBody()
{
    QFETCH(HttpTestResponse, response);
    QFETCH(bool, completes);
    QFETCH(bool, closes);
    m_server.route("GET", "/stall", response);

    RawClient client(m_server.port());
    client.get("/stall");
    QElapsedTimer timer;
    timer.start();
    // A second for the bytes before the stall, which a loaded machine may need; the stall is
    // twice that, so none of the bytes after it come within the second.
    const WireResponse wire = client.readResponse(false, 1000);
    // Exactly the 100 bytes before the stall have arrived, and the connection is still up.
    QVERIFY(!wire.complete);
    QCOMPARE(wire.status, 200);
    QCOMPARE(wire.body.size(), 100);
    QVERIFY(client.isConnected());

    if (closes) {
        QVERIFY(client.waitForClose());
        // The close must not be preceded by any more of the body.
        QCOMPARE(client.readFor(0), QByteArray());
    } else if (!completes) {
        QCOMPARE(client.readFor(250), QByteArray());
    } else if (response.framing == HttpTestResponse::Framing::Chunked) {
        // The CRLF of the last data chunk followed by the zero chunk shows that the chunked body
        // was properly ended after the pause.
        QVERIFY(!client.readThrough("\r\n0\r\n\r\n").isEmpty());
    } else {
        // 1000 bytes less the 100 already read.
        QCOMPARE(client.readExactly(900), QByteArray(900, 's'));
    }
    if (completes) {
        // The timer started just after the request was sent, perhaps a little into the stall, so
        // 10 ms are allowed off the 2000.
        QVERIFY(timer.elapsed() >= 1990);
    }
    QCOMPARE(!client.isConnected(), closes);
}

void HttpTestServerTest::closesWithoutAnswer()
{
    m_server.route("POST", "/drop", HttpTestResponse::closeWithoutAnswer().delayed(100));
    RawClient client(m_server.port());
    client.send("POST /drop HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(client.waitForClose());
    // The delay is 100 ms, but the timer starts after the request was sent, hence the margin of
    // 10.
    QVERIFY(timer.elapsed() >= 90);
    // Not a single byte came before the close, not even a status line.
    QCOMPARE(client.readFor(0), QByteArray());
    // The request is recorded although it gets no answer.
    QCOMPARE(m_server.lastRequest().body, QByteArray("abc"));

    QNetworkReply *reply = send("POST", m_server.url("/drop"), "abc");
    QVERIFY(finish(reply));
    QCOMPARE(reply->error(), QNetworkReply::RemoteHostClosedError);
}

void HttpTestServerTest::staysSilentUntilStopped()
{
    // This case stops its server, which the shared one must not go through.
    HttpTestServer server;
    QVERIFY(server.start());
    server.route("GET", "/silent", HttpTestResponse::noAnswer());
    server.route("GET", "/stall", HttpTestResponse::generated(1000).stallAfter(10));
    RawClient silent(server.port());
    silent.get("/silent");
    // Sent on the same connection behind an answer that doesn't end, so this request is recorded
    // but gets nothing back either.
    silent.get("/silent-too");
    RawClient stalled(server.port());
    stalled.get("/stall");
    QVERIFY(server.waitForRequests(3));
    QCOMPARE(silent.readFor(300), QByteArray());
    QVERIFY(silent.isConnected());
    // Three requests on two connections, as the two silent ones share theirs.
    QCOMPARE(server.openConnectionCount(), 2);

    QElapsedTimer timer;
    timer.start();
    server.stop();
    // Nothing waits for the silent answers to end (they never do).
    QVERIFY(timer.elapsed() < 5000);
    QVERIFY(!server.isRunning());
    // Stopping has to close the connections that still owe an answer, both the silent one and the
    // one stalled in its body.
    QVERIFY(silent.waitForClose());
    QVERIFY(stalled.waitForClose());
    QCOMPARE(server.openConnectionCount(), 0);
}

void HttpTestServerTest::streamsLargeBodyWithFlatMemory()
{
    constexpr qint64 size = 64 * 1024 * 1024;
    const HttpTestResponse response = HttpTestResponse::generated(size);
    m_server.route("GET", "/stream", response);
    RawClient client(m_server.port());
    client.get("/stream");

    // The server lives in this process, so a body held in memory there would show in this figure.
    const qint64 before = residentKiB();
    qint64 peak = before;
    QElapsedTimer timer;
    timer.start();
    QByteArray head;
    // Reads from the socket directly, because readResponse would collect the whole 64 MiB in the
    // client and hide what the server holds.
    while (!head.contains("\r\n\r\n") && client.socket().waitForReadyRead(kPatienceMs)) {
        head += client.socket().readAll();
    }
    const int headEnd = head.indexOf("\r\n\r\n") + 4;
    QVERIFY(head.left(headEnd).contains("Content-Length: " + QByteArray::number(size)));
    // Body bytes that came together with the headers are the first piece for the loop below.
    QByteArray data = head.mid(headEnd);
    qint64 received = 0;
    bool matches = true;
    for (int round = 0; received < size; ++round) {
        if (data.isEmpty()) {
            if (!client.socket().waitForReadyRead(kPatienceMs)) {
                break;
            }
            data = client.socket().readAll();
        }
        // Each piece is compared with the same range of the expected body and then dropped, so the
        // client doesn't hold the body either.
        matches = matches && data == response.bodyBytes(received, data.size());
        received += data.size();
        data.clear();
        // Looks at the memory every 64 rounds, which keeps the cost of reading the status file
        // small.
        if (round % 64 == 0) {
            peak = std::max(peak, residentKiB());
        }
    }
    // At least 1, because the rate below divides by it.
    const qint64 ms = std::max<qint64>(1, timer.elapsed());
    // The loop also ends when no more data comes; the count then falls short and the case fails
    // here.
    QCOMPARE(received, size);
    QVERIFY(matches);
    qInfo("streamed %lld MiB in %lld ms (%lld MiB/s), resident growth %lld KiB", size >> 20, ms,
          (size >> 20) * 1000 / ms, peak - before);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in its quarantine (256 MiB by default): the resident size
    // grows with what the client read and let go, whatever the server holds.
    Q_UNUSED(peak)
#else
    QVERIFY2(peak - before < 24 * 1024, "the body was held in memory");
#endif
}

void HttpTestServerTest::servesManySmallRequests()
{
    // 20 connections with 100 requests in flight each, as a client pool would send them.
    m_server.route("GET", "/small", HttpTestResponse::ok("ok"));
    constexpr int connections = 20;
    constexpr int perConnection = 100;
    const QByteArray request = "GET /small HTTP/1.1\r\nHost: h\r\n\r\n";
    QByteArray expected;
    {
        RawClient probe(m_server.port());
        probe.send(request);
        // One answer is read first to learn its exact bytes. The comparison below needs the
        // answers to be identical, so they can't carry anything that changes, such as the time.
        expected = probe.readThrough("\r\n\r\nok");
        QVERIFY(!expected.isEmpty());
    }
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < connections; ++i) {
        clients.push_back(std::make_unique<RawClient>(m_server.port()));
    }
    QElapsedTimer timer;
    timer.start();
    // All 20 connections get their 100 requests before any answer is read, so the server has up to
    // 2000 requests waiting at once.
    for (auto &client : clients) {
        client->send(request.repeated(perConnection));
    }
    qint64 total = 0;
    for (auto &client : clients) {
        const int size = expected.size() * perConnection;
        QByteArray got;
        while (got.size() < size && client->socket().waitForReadyRead(kPatienceMs)) {
            got += client->socket().readAll();
        }
        // Comparing the whole stream finds a lost, doubled or mixed-up answer on any connection.
        QCOMPARE(got, expected.repeated(perConnection));
        total += perConnection;
    }
    const qint64 ms = std::max<qint64>(1, timer.elapsed());
    qInfo("%lld requests in %lld ms (%lld per second)", total, ms, total * 1000 / ms);
    // 2000 requests in less than 2 seconds, which is more than 1000 a second.
    QVERIFY2(ms < 2000, "the server is too slow to stay out of a benchmark's way");
}

// Each row gives a URL, the key, the start of the expected reason and the msgpad the check should
// report. An empty msgpad means it isn't compared.
void HttpTestServerTest::verifiesSignedUrl_data()
{
    QTest::addColumn<QByteArray>("signedUrl");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("failure"); // empty: valid
    QTest::addColumn<QByteArray>("msgpad");

    const QByteArray key = "k3y";
    const QByteArray pad = "1700000000123";
    const QByteArray url = "http://127.0.0.1:8080/api/v1/item?a=1&b=x%20y";
    const QByteArray signedUrl = signUrl(url, key, pad);
    // The part up to the path's slash is 22 bytes long, so the p's fill bytes 22 to 281 and
    // "?tail=1" lies behind the 255 signed bytes.
    const QByteArray longUrl = "http://127.0.0.1:8080/" + QByteArray(260, 'p') + "?tail=1";

    // Worked out apart from Qt: HMAC-SHA1("key", url + msgpad), its "/" and "=" encoded.
    QTest::newRow("known answer")
        << QByteArray("http://127.0.0.1:8080/path?a=1&msgpad=1700000000000&md=WoFt4nsL%2FytgHT9V4ZZ2Hl2rXvQ%3D")
        << QByteArray("key") << QString() << QByteArray("1700000000000");
    QTest::newRow("with query") << signedUrl << key << QString() << pad;
    // Here msgpad has to be joined with '?', since the URL has no query yet.
    QTest::newRow("without query") << signUrl("http://127.0.0.1:8080/p", key, pad) << key << QString() << pad;
    QTest::newRow("tampered query")
        << QByteArray(signedUrl).replace("a=1", "a=2") << key << QString("\"md\" does not match") << pad;
    // The changed msgpad is still reported, although the digest no longer fits it.
    QTest::newRow("tampered msgpad")
        << QByteArray(signedUrl).replace(pad, "1700000000124") << key << QString("\"md\" does not match")
        << QByteArray("1700000000124");
    QTest::newRow("wrong key") << signedUrl << QByteArray("other") << QString("\"md\" does not match") << pad;
    QTest::newRow("tail after 255 bytes changed")
        << signUrl(longUrl, key, pad).replace("tail=1", "tail=2") << key << QString() << pad;
    // Byte 255 (counted from 0) is the first one the digest leaves out.
    QTest::newRow("byte 255 changed")
        << signUrl(longUrl, key, pad).replace(255, 1, "q") << key << QString() << pad;
    // Byte 254 is the last one the digest covers, so this change must be noticed.
    QTest::newRow("byte 254 changed")
        << signUrl(longUrl, key, pad).replace(254, 1, "q") << key << QString("\"md\" does not match") << pad;
    QTest::newRow("byte 200 changed")
        << signUrl(longUrl, key, pad).replace(200, 1, "q") << key << QString("\"md\" does not match") << pad;
    // Turns the '?' in front of msgpad into '&', so the URL has parameters but no query.
    QTest::newRow("'&' without a query")
        << QByteArray(signUrl("http://h/p", key, pad)).replace("p?msgpad", "p&msgpad") << key
        << QString("\"msgpad\" follows '&'") << QByteArray();
    // A SHA-1 digest has 20 bytes, which makes 28 Base64 characters ending in one '=', so undoing
    // the encoding changes the URL whatever the digest is.
    QTest::newRow("md not encoded")
        << QByteArray(signedUrl).replace("%2B", "+").replace("%2F", "/").replace("%3D", "=") << key
        << QString("\"md\" does not match") << pad;
    QTest::newRow("unsigned") << url << key << QString("no \"md\"") << QByteArray();
    // The order matters: md has to be the last parameter.
    QTest::newRow("md before msgpad") << url + "&md=x&msgpad=" + pad << key
                                      << QString("\"md\" is not the last") << QByteArray();
}

void HttpTestServerTest::verifiesSignedUrl()
{
    QFETCH(QByteArray, signedUrl);
    QFETCH(QByteArray, key);
    QFETCH(QString, failure);
    QFETCH(QByteArray, msgpad);

    const SignedUrlCheck check = HttpTestServer::verifySignedUrl(signedUrl, key);
    QVERIFY2(check.valid == failure.isEmpty(), qPrintable(check.reason));
    // Rows give just the start of the reason, so the server may add details. An empty failure
    // matches any text; validity is settled in the line above.
    QVERIFY2(check.reason.startsWith(failure), qPrintable(check.reason));
    if (!msgpad.isEmpty()) {
        QCOMPARE(check.msgpad, msgpad);
    }
    if (check.valid) {
        QCOMPARE(check.msgpadMs(), msgpad.toLongLong());
        // Taking the signature off must give back the signed URL exactly. For ".../p" the
        // separator is '?', and the sum equals everything before "msgpad=".
        QCOMPARE(check.unsignedUrl + (check.unsignedUrl.contains('?') ? "&" : "?"),
                 signedUrl.left(signedUrl.indexOf("msgpad=")));
    }
}

// Sends a signed URL through a real client, so it also covers how the server rebuilds the URL from
// the request.
void HttpTestServerTest::verifiesSignedRequest()
{
    const QByteArray key = "gateway-key";
    const QByteArray pad = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // The escapes for the umlaut and the plus sign must come through unchanged; decoding either on
    // the way would alter the signed bytes.
    const QByteArray url = m_server.url("/gw/user?name=J%C3%BCrgen&x=a%2Bb").toEncoded();
    const QByteArray signedUrl = signUrl(url, key, pad);

    QVERIFY(finish(send("GET", QUrl::fromEncoded(signedUrl, QUrl::TolerantMode))));
    const RecordedRequest r = m_server.lastRequest();
    QCOMPARE(r.url, signedUrl);
    const SignedUrlCheck check = HttpTestServer::verifySignedUrl(r, key);
    QVERIFY2(check.valid, qPrintable(check.reason));
    QCOMPARE(check.msgpad, pad);
    QCOMPARE(r.queryValue("name"), QString::fromUtf8("J\u00fcrgen"));

    // The same request fails with another key, so the success above does depend on the key.
    QVERIFY(!HttpTestServer::verifySignedUrl(r, key + "x").valid);
}

TVC_TEST_GUILESS_MAIN(HttpTestServerTest)
#include "tst_http_test_server.moc"
