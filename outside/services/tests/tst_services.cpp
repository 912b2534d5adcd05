// The local services program against real requests: the gateway signature, sessions, bodies,
// state across a restart, the custom RTMP channels, the resource catalogue and the live forms.
#include "HttpFunctions.h"
#include "MediaProbe.h"
#include "MosquittoBroker.h"
#include "NginxRtmpServer.h"
#include "PackageSignature.h"
#include "ServicesStandIn.h"
#include "SignedUrlCheck.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <minizip/unzip.h>


using tvc::test::MosquittoBroker;
using tvc::test::MosquittoSubscriber;
using tvc::test::ServicesStandIn;
using tvc::test::SignedUrlCheck;

namespace {

// What a test needs of one reply, copied out before the reply object goes. The accessors parse the
// body at each call and give empty values when it has another shape: the channel list is an array,
// so its code() is 0, which is why accepted requests are compared with code 0.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QList<QByteArray> setCookies;
    int code() const { return QJsonDocument::fromJson(body).object().value("code").toInt(); }
    QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
    QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
};

// Every entry of a zip file by name.
QMap<QString, QByteArray> unzipAll(const QString &path)
{
    // A file that cannot be opened gives an empty map, so callers notice a broken package by the
    // entries they miss and not by an error from here.
    QMap<QString, QByteArray> entries;
    unzFile zip = unzOpen64(path.toLocal8Bit().constData());
    if (!zip)
        return entries;
    // Any status other than UNZ_OK ends the walk, the regular end of the list as well as an error.
    // Entries read until then stay in the map.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        // Leaves the loop instead of returning, so that unzClose() below still runs.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(zip) != UNZ_OK)
            break;
        // The buffer has the size the zip's directory states, and the entry counts only when
        // exactly that many bytes come out. An entry of 0 bytes reads 0 and is kept with an empty
        // value, while a truncated one is left out.
        QByteArray bytes(int(info.uncompressed_size), '\0');
        const int read = unzReadCurrentFile(zip, bytes.data(), unsigned(bytes.size()));
        unzCloseCurrentFile(zip);
        if (read == bytes.size())
            entries.insert(QString::fromUtf8(name), bytes);
    }
    unzClose(zip);
    return entries;
}

// The entries of a lab's package when it matches the digest and the signature its catalogue
// entry names ("sha256", "signature" of named; made with the services' package key, here the
// build's test key); none when it does not.
QMap<QString, QByteArray> signedEntries(const QByteArray &zip, const QJsonObject &named)
{
    // toHex() writes small letters and the comparison minds the case, so the catalogue has to name
    // its digest in small letters as well. A missing "sha256" is an empty string and never
    // matches.
    if (named.value("sha256").toString() != QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Sha256).toHex()))
        return {};
    // The signature check and the unzipping both take a file name, so the bytes go into a
    // temporary folder first. It is removed when this function returns, after the entries have
    // been read into memory.
    QTemporaryDir dir;
    QFile file(dir.filePath("package.zip"));
    if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
        return {};
    // Closing writes out what QFile still buffers. Without it the two readers below, which open
    // the file by name, could find it incomplete.
    file.close();
    // The catalogue carries the signature as hex text, while the check takes the raw bytes.
    if (!tvc::platform::verifyPackageSignature(file.fileName(), QByteArray::fromHex(named.value("signature").toString().toLatin1())))
        return {};
    return unzipAll(file.fileName());
}

// How signedUrl() treats a request: rightly signed, not at all, with an altered md, or with an md
// made from another key. The data tables hold it as an int and the tests cast it back.
enum class Signing { Right, None, WrongMd, WrongKey };

// Signs as a correct client does, independently of the program's own signer.
QByteArray signedUrl(const QByteArray &url, const QByteArray &key, Signing signing = Signing::Right)
{
    // An unsigned address goes out as it came, with neither of the two parameters.
    if (signing == Signing::None)
        return url;
    // The md covers the address without msgpad and md, together with the msgpad, so both are
    // computed first and appended afterwards. For WrongKey the key gets an "x" at its end, which
    // leaves the form of the md right and only its value wrong.
    const QByteArray msgpad = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QByteArray md = SignedUrlCheck::expectedMd(url, msgpad, signing == Signing::WrongKey ? key + "x" : key);
    // Changes one character and keeps the length: an md starting with 'A' now starts with 'B', any
    // other with 'A'. Writing a fixed 'A' would leave some md as it was, and the test would fail
    // now and then.
    if (signing == Signing::WrongMd)
        md[0] = md[0] == 'A' ? 'B' : 'A';
    // The separator depends on a query being there: "/api/rtmp" goes on with "?msgpad=",
    // "/reset?email=a" with "&msgpad=". A second "?" would become part of the email's value.
    return url + (url.contains('?') ? "&" : "?") + "msgpad=" + msgpad + "&md=" + md;
}

} // namespace

// Each test function, and each row of a data table, runs against a program of its own: init()
// starts it and cleanup() ends it, so state and request log do not carry over. The helpers above
// the "private slots" line are plain members because Qt Test runs the private slots as tests.
class ServicesTest : public QObject {
    Q_OBJECT

    ServicesStandIn *m_services = nullptr;
    // Shared by all tests, while the program's address changes with each one. Requests therefore
    // take the address from m_services when they are sent.
    QNetworkAccessManager m_network;

    // Signs the path on the program's current address, sends the request and blocks in a local
    // event loop until the reply has finished. A refusal is an ordinary result here: the caller
    // compares status and code. With a form given, `body` is not used.
    Answer send(const QByteArray &method, const QString &path, const QByteArray &body = QByteArray(),
                const QByteArray &cookie = QByteArray(), Signing signing = Signing::Right,
                QHttpMultiPart *form = nullptr, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        // The base address is asked for at every call because restart() can bring the program up
        // on another port.
        const QByteArray url = signedUrl((m_services->baseUrl() + path).toUtf8(), m_services->key(), signing);
        // The signature was made over the encoded bytes, so the address is taken in its encoded
        // form. Sequences such as "%2F" in the paths below must reach the server as they are
        // written.
        QNetworkRequest request(QUrl::fromEncoded(url));
        // A multipart form gets its content type from Qt, together with the boundary that
        // separates the parts. A JSON type set here would take that away from the server.
        if (!form)
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!cookie.isEmpty())
            request.setRawHeader("Cookie", cookie);
        // Set last, so a header given by the caller replaces one of the same name set above.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply *reply = form ? m_network.sendCustomRequest(request, method, form)
                                    : m_network.sendCustomRequest(request, method, body);
        // Qt reads the form while it sends, so the form has to live as long as the reply. The
        // reply owns it from here on: callers create it with new and neither delete nor reuse it.
        if (form)
            form->setParent(reply);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The signal comes once. If the reply had finished already, the loop would wait for a
        // signal that does not come again.
        if (!reply->isFinished())
            loop.exec();
        Answer answer;
        // Without an HTTP answer, for instance when the connection fails, the attribute is empty
        // and the status becomes 0, which no test expects.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->rawHeader("Content-Type");
        // HTTP header names have no fixed case, hence the comparison that ignores it.
        for (const auto &pair : reply->rawHeaderPairs())
            if (pair.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                answer.setCookies << pair.second;
        // Deletes the form along with the reply, once control is back in an event loop. The answer
        // holds copies and stays valid.
        reply->deleteLater();
        return answer;
    }

    // An empty object still goes out as the body "{}", not as an empty body. The signature is the
    // right one; tests of other signatures call send() themselves. The cookie has no default, so
    // each caller states whose request it is.
    Answer sendJson(const QByteArray &method, const QString &path, const QJsonObject &body, const QByteArray &cookie)
    {
        return send(method, path, QJsonDocument(body).toJson(QJsonDocument::Compact), cookie);
    }

    // The session cookie alone is enough for the channel and password routes, but not for starting
    // a live: the row "live without check cookie" gets 401 and code 3000 for it. Such requests
    // take the cookies of live().
    QByteArray session() const { return m_services->sessionCookie(); }
    QByteArray live() const { return m_services->liveCookies(); }

    // A plain form field: name and value, with no file name and no content type. The form takes a
    // copy of the part, so the local one may go.
    static void addText(QHttpMultiPart *form, const QByteArray &name, const QByteArray &value)
    {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
        part.setBody(value);
        form->append(part);
    }

    // The file name in the disposition makes this part a file rather than a text field. contact()
    // depends on it, because there the name's ending decides whether the request is accepted.
    static void addFile(QHttpMultiPart *form, const QByteArray &name, const QByteArray &fileName, const QByteArray &bytes)
    {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       "form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"");
        part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        part.setBody(bytes);
        form->append(part);
    }

    // Fetched without a signature or cookie. Any status but 200 gives an empty list, so a failed
    // download shows up in the callers as a lab they cannot find.
    QJsonArray labCatalogue()
    {
        const Answer catalogue = send("GET", "/res/labs/Laboratory.json", {}, {}, Signing::None);
        return catalogue.status == 200 ? catalogue.array() : QJsonArray();
    }

    // The catalogue's lab of this id (empty when it has none).
    QJsonObject labOf(const QString &id)
    {
        // Takes the first match. That no lab is listed twice is checked in faceMakerLab(), by
        // comparing the whole list of ids.
        for (const QJsonValue &entry : labCatalogue())
            if (entry.toObject().value("id").toString() == id)
                return entry.toObject();
        return QJsonObject();
    }

    // A direct live of the seeded user (or of the user of these cookies); its videoSeq.
    qint64 startDirectLive(const QByteArray &cookies = QByteArray())
    {
        // "livePlatform" is a single object here, while the relayed start in liveService() takes a
        // "livePlatformList". The stream address need not lead anywhere, since no test sends a
        // stream to it.
        const Answer started = sendJson("POST", "/talvo_pc/api/live/direct/v2/start",
                                        {{"title", "t"}, {"livePlatform", QJsonObject{{"platform", "CUSTOM"},
                                                                                      {"streamUrl", "rtmp://x/live"},
                                                                                      {"streamKey", "k"}}}},
                                        cookies.isEmpty() ? live() : cookies);
        // The number is read as a double, which holds every 32-bit value exactly. A refused start
        // gives -1 and an answer without the field gives 0, so callers test for a value above 0.
        return started.status == 200 ? qint64(started.object().value("videoSeq").toDouble()) : -1;
    }

    // A broker whose readers' rights these services keep, with an account for the seeded user.
    bool brokerForTheServices(MosquittoBroker &broker)
    {
        // The account is made before the broker starts, and tests with a second reader add that
        // account before they call this. The "mqtt" document comes last, so the services learn of
        // a broker only when it runs. False means that one of the steps failed.
        if (broker.addUser(m_services->userCode()).isEmpty() || !broker.start())
            return false;
        return m_services->writeStateDocument("mqtt", broker.servicesDocument());
    }

    // In the form send() takes for extra headers. Tests mostly combine it with Signing::None, so
    // that the admin key alone has to carry the request.
    QList<QPair<QByteArray, QByteArray>> adminHeader(const QByteArray &key) const
    {
        return {{"Authorization", "Bearer " + key}};
    }

private slots:
    // Nothing has to listen at this RTMP address: liveService() only looks for it in the
    // publishUrl. relayedSimulcastReachesEveryKey() replaces the program by one that is given a
    // running server.
    void init()
    {
        m_services = new ServicesStandIn;
        QVERIFY2(m_services->start("rtmp://127.0.0.1:1/live"), qPrintable(m_services->error()));
    }

    // Works on whatever m_services points to at the end, so a test may replace the object as long
    // as it stores the new one in the same member.
    void cleanup()
    {
        delete m_services;
        m_services = nullptr;
    }

    // Each row spoils one thing about a request and names the answer expected for it. The first
    // row is the control: the same request with nothing wrong has to pass, or the refusals after
    // it would prove little.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("signing");
        QTest::addColumn<int>("cookie"); // 0 none, 1 the seeded session, 2 unknown
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        const QString rtmp = "/talvo_pc/api/rtmp";
        QTest::newRow("signed") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::Right) << 1 << 200 << 0;
        // The three signature rows carry a valid session, so a refusal can only come from the
        // signature. Their code 9401 differs from the 3000 of a bad session, although the status
        // is 401 in both cases.
        QTest::newRow("no signature") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::None) << 1 << 401 << 9401;
        QTest::newRow("wrong md") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::WrongMd) << 1 << 401 << 9401;
        QTest::newRow("other key") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::WrongKey) << 1 << 401 << 9401;
        QTest::newRow("no session") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::Right) << 0 << 401 << 3000;
        QTest::newRow("unknown session") << QByteArray("GET") << rtmp << QByteArray() << int(Signing::Right) << 2 << 401 << 3000;
        // A body that cannot be parsed, one that is an array instead of an object, and one without
        // the needed field all give the same 400 with code 9400.
        QTest::newRow("broken JSON") << QByteArray("POST") << rtmp << QByteArray("{\"rtmpUrl\":") << int(Signing::Right) << 1 << 400 << 9400;
        QTest::newRow("array body") << QByteArray("POST") << rtmp << QByteArray("[]") << int(Signing::Right) << 1 << 400 << 9400;
        QTest::newRow("no rtmpUrl") << QByteArray("POST") << rtmp << QByteArray("{\"streamName\":\"a\"}") << int(Signing::Right) << 1 << 400 << 9400;
        // This body has no rtmpUrl and no channel 1 was made, yet the answer is 3000: the session
        // is judged before the rest of the request.
        QTest::newRow("change, unknown session") << QByteArray("PUT") << rtmp + "/1" << QByteArray("{}") << int(Signing::Right) << 2 << 401 << 3000;
        QTest::newRow("change, no channel") << QByteArray("PUT") << rtmp + "/77" << QByteArray("{\"rtmpUrl\":\"rtmp://a/b\"}") << int(Signing::Right) << 1 << 404 << 9000;
        QTest::newRow("delete, no channel") << QByteArray("DELETE") << rtmp + "/77" << QByteArray() << int(Signing::Right) << 1 << 404 << 9000;
        // The same order for a deletion: channel 77 does not exist, but without a session the
        // answer is 401 and not the 404 of the row before.
        QTest::newRow("delete, no session") << QByteArray("DELETE") << rtmp + "/77" << QByteArray() << int(Signing::Right) << 0 << 401 << 3000;
        QTest::newRow("catalogue unsigned") << QByteArray("GET") << QString("/talvo_pc/talvo-sync-api/resource/v3/latest/categories")
                                            << QByteArray() << int(Signing::None) << 0 << 401 << 9401;
        // Sends the session cookie alone to the start of a live. The empty body does not matter,
        // as the missing cookie is answered first.
        QTest::newRow("live without check cookie") << QByteArray("POST") << QString("/talvo_pc/api/live/direct/v2/start")
                                                   << QByteArray("{}") << int(Signing::Right) << 1 << 401 << 3000;
    }

    // Checks the answer and also the line the program logged for it, because other tests use that
    // log as evidence.
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, signing);
        QFETCH(int, cookie);
        QFETCH(int, status);
        QFETCH(int, code);
        // Indexed by the "cookie" column, so the order here has to follow the numbers given there:
        // 0 none, 1 the seeded session, 2 one nobody has.
        const QByteArray cookies[] = {QByteArray(), session(), "NEO_SES=not-a-session"};
        const Answer answer = send(method, path, body, cookies[cookie], Signing(signing));
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.code(), code);
        // The last entry for this path and method is the request just sent. Refused requests are
        // logged too, so the list must not be empty for any row.
        const QList<QJsonObject> log = m_services->requestsTo(path, method);
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.last().value("status").toInt(), status);
        // The log states whether the signature was right, independently of the status: a rightly
        // signed request with an unknown session is refused and still has signatureOk true.
        QCOMPARE(log.last().value("signatureOk").toBool(), Signing(signing) == Signing::Right);
        // Three cases are told apart: nothing logged without a cookie, "unknown" for a cookie that
        // belongs to nobody, and another value for a known session. This holds even in the rows
        // refused for their signature.
        const QString logged = log.last().value("session").toString();
        QCOMPARE(logged.isEmpty(), cookie == 0);
        QCOMPARE(logged == "unknown", cookie == 2);
    }

    // URLs signed by the studio's own HTTP library, sent as it sends them.
    void clientLibrarySignature_data()
    {
        // A wrong signature would give 401 here. The expected 404 of the two notice rows therefore
        // still shows a signature that was accepted: the services have no notices at this point.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("reset address") << "/talvo_pc/api/user/password/reset" << "email=tester@talvo.test" << 200;
        // Blank, plus sign and accented letters are where two ways of encoding an address can
        // differ. The signer and the server have to work on the same bytes.
        QTest::newRow("space, plus, non-ASCII") << "/talvo_pc/api/notices" << QString::fromUtf8("x=a b+c&y=\u00e9t\u00e9") << 404;
        // The value alone has 300 characters, so the whole address is longer than that. It covers
        // signers and checkers that treat long addresses differently.
        QTest::newRow("long URL") << "/talvo_pc/api/notices" << "pad=" + QString(300, 'p') << 404;
    }

    // Unlike send(), which signs with the tests' own signedUrl(), this uses
    // tvc::http::buildHmacUrl. Both are checked by the same program, so a mistake shared by test
    // signer and server would show here.
    void clientLibrarySignature()
    {
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(int, status);
        QUrl url(m_services->baseUrl() + path);
        // Going through QUrlQuery leaves the encoding to Qt's own rules.
        url.setQuery(QUrlQuery(query));
        const QUrl signedAddress = tvc::http::buildHmacUrl(url, m_services->key());
        QNetworkRequest request(signedAddress);
        QNetworkReply *reply = m_network.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        reply->deleteLater();
        // The status alone could come from another cause, so the log has to confirm the signature
        // as well.
        QVERIFY(m_services->requestsTo(path).last().value("signatureOk").toBool());
    }

    // The status bar posts its quality and volume reports in the same instant, and an edit's
    // report goes out with its action record: requests signed at once, answered on the server's
    // threads at once, are each checked against their own signature.
    void simultaneousSignedRequests()
    {
        // All requests are posted before the first one is waited for, so many of them are under
        // way together. One refusal among the 400 fails the test.
        constexpr int kRequests = 400;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < kRequests; ++i) {
            // Odd numbers share a single path, even ones have the number in theirs: 3 goes to
            // ".../volume", 4 to ".../quality/4". Equal and different addresses are thus signed
            // and checked side by side.
            const QString path = i % 2 ? QStringLiteral("/talvo_pc/stat/talvopc/volume")
                                       : QStringLiteral("/talvo_pc/stat/talvo/output/quality/%1").arg(i);
            QNetworkRequest request(QUrl::fromEncoded(signedUrl((m_services->baseUrl() + path).toUtf8(), m_services->key())));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            replies << m_network.post(request, QByteArray("{\"n\":") + QByteArray::number(i) + "}");
        }
        QList<int> refused;
        // Waits for the replies in the order they were sent. Others may finish during an earlier
        // wait, and those are passed without entering a loop, as their signal has already gone.
        for (QNetworkReply *reply : replies) {
            if (!reply->isFinished()) {
                QEventLoop loop;
                connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
            }
            // Failures are collected and judged after the loop, so that the message gives their
            // number, such as "refused: 3 of 400", instead of stopping at the first.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                refused << replies.indexOf(reply);
            reply->deleteLater();
        }
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("refused: %1 of %2").arg(refused.size()).arg(kRequests)));
    }

    // Follows two channels through adding, changing, a restart, deletion and another addition. The
    // steps build on each other: the numbers expected at the end depend on both additions made at
    // the start.
    void rtmpChannelsAcrossRestart()
    {
        const QJsonObject channel{{"streamName", "Home"}, {"rtmpUrl", "rtmp://127.0.0.1:1935/live"},
                                  {"streamKey", "key-1"}, {"username", ""}, {"publishService", "CUSTOM"},
                                  {"description", ""}, {"resolution", "720"}, {"bitrate", "2000"},
                                  {"framerate", "30"}, {"interval", 2}};
        const Answer added = sendJson("POST", "/talvo_pc/api/rtmp", channel, session());
        QCOMPARE(added.status, 200);
        const int seq = added.object().value("rtmpSeq").toInt();
        QVERIFY(seq > 0);
        // Only rtmpUrl is given: the other fields are optional. The new number follows directly on
        // the first one.
        const Answer second = sendJson("POST", "/talvo_pc/api/rtmp", QJsonObject{{"rtmpUrl", "rtmp://b/live"}}, session());
        QCOMPARE(second.object().value("rtmpSeq").toInt(), seq + 1);
        // Only the number comes back: the key stays out of the client's merged record.
        QCOMPARE(second.object().keys(), QStringList{"rtmpSeq"});

        // Sends two of the fields. After the restart the key, service, bitrate and interval must
        // still be those of the first request, so a change is merged into the channel and does not
        // replace it.
        const Answer changed = sendJson("PUT", QString("/talvo_pc/api/rtmp/%1").arg(seq),
                                        QJsonObject{{"streamName", "Studio"}, {"rtmpUrl", "rtmp://c/live"}}, session());
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.object(), (QJsonObject{{"rtmpSeq", seq}}));

        // Stops the program and starts it on the same state folder. What is listed afterwards can
        // only come from the files.
        QVERIFY2(m_services->restart(), qPrintable(m_services->error()));
        const Answer listed = send("GET", "/talvo_pc/api/rtmp", {}, session());
        QCOMPARE(listed.status, 200);
        QCOMPARE(listed.array().size(), 2);
        const QJsonObject first = listed.array().at(0).toObject();
        QCOMPARE(first.value("rtmpSeq").toInt(), seq);
        QCOMPARE(first.value("streamName").toString(), QString("Studio"));
        QCOMPARE(first.value("rtmpUrl").toString(), QString("rtmp://c/live"));
        QCOMPARE(first.value("streamKey").toString(), QString("key-1"));
        QCOMPARE(first.value("publishService").toString(), QString("CUSTOM"));
        QCOMPARE(first.value("bitrate").toString(), QString("2000"));
        // The types stay as they were sent: the bitrate is a text and the interval a number.
        QCOMPARE(first.value("interval").toInt(), 2);

        // The second deletion of the same number finds nothing and gives code 9000, while the
        // other channel remains listed.
        QCOMPARE(send("DELETE", QString("/talvo_pc/api/rtmp/%1").arg(seq), {}, session()).status, 200);
        QCOMPARE(send("DELETE", QString("/talvo_pc/api/rtmp/%1").arg(seq), {}, session()).code(), 9000);
        QCOMPARE(send("GET", "/talvo_pc/api/rtmp", {}, session()).array().size(), 1);
        // The log spans both runs, and a fresh number follows the restart.
        QCOMPARE(m_services->requestsTo("/talvo_pc/api/rtmp", "POST").size(), 2);
        // Numbers are not used again. If the first two channels got 5 and 6 and 5 was deleted,
        // this one must be 7, even though one channel is left and the program was restarted in
        // between.
        const Answer third = sendJson("POST", "/talvo_pc/api/rtmp", QJsonObject{{"rtmpUrl", "rtmp://d/live"}}, session());
        QCOMPARE(third.object().value("rtmpSeq").toInt(), seq + 2);
    }

    // Exercises the path in ServicesState::load() for a document that does not parse: the file is
    // renamed, the fallback takes its place, and the program goes on working.
    void unusableStateKeptAside()
    {
        QCOMPARE(sendJson("POST", "/talvo_pc/api/rtmp", QJsonObject{{"rtmpUrl", "rtmp://a/live"}}, session()).status, 200);
        // Stopped first, so that the running program does not touch the file while it is being
        // damaged.
        m_services->stop();
        const QString path = m_services->stateFolder() + "/rtmp.json";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // JSON cut off in the middle, as an interrupted copy would leave it. Only the channels are
        // damaged, so the session used below still counts.
        file.write("{\"channels\": {\"u1\": [");
        file.close();
        QVERIFY2(m_services->restart(), qPrintable(m_services->error()));
        // This request is the first to read the damaged document. It answers an empty list and, as
        // a side effect, moves the file aside.
        QCOMPARE(send("GET", "/talvo_pc/api/rtmp", {}, session()).array().size(), 0);
        // Writing has to work again too: the new document is created beside the one set aside.
        QCOMPARE(sendJson("POST", "/talvo_pc/api/rtmp", QJsonObject{{"rtmpUrl", "rtmp://b/live"}}, session()).status, 200);
        QFile aside(path + ".unusable");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // Byte for byte what was written above, as a rename does not touch the content.
        QCOMPARE(aside.readAll(), QByteArray("{\"channels\": {\"u1\": ["));
    }

    // Proves that the settings written for a studio are enough to reach the services: address,
    // path template and key are all taken from the file, not from the test object.
    void settingsForAStudio()
    {
        const QString ini = QDir(m_services->stateFolder()).filePath("../services.ini");
        QVERIFY(m_services->writeServiceSettings(ini));
        QSettings settings(ini, QSettings::IniFormat);
        const QString gateway = settings.value("Services/GatewayAddress").toString();
        QCOMPARE(gateway, m_services->baseUrl());
        // A template and the key make a request the services accept.
        const QString list = settings.value("Services/TVC_RTMP_LIST_ACT").toString().arg(gateway);
        // The template has a place for the gateway address, filled by arg() above. The key is read
        // from the file as well, so a wrong key there would give 401 here.
        const QUrl url = tvc::http::buildHmacUrl(QUrl(list), settings.value("Services/TVC_PC_HMAC_KEY_ACT").toByteArray());
        QNetworkRequest request(url);
        // The record's value goes into the header as it stands; nothing is put before it.
        request.setRawHeader("Cookie", m_services->userRecord().value("NEO_SES").toString().toUtf8());
        QNetworkReply *reply = m_network.get(request);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        // For a known session the log holds the user's code, so this also shows that the cookie
        // led to the right user.
        QCOMPARE(m_services->requestsTo("/talvo_pc/api/rtmp").last().value("session").toString(),
                 m_services->userRecord().value("userCode").toString());
    }

    // The music module names a catalogue whose songs are real MP3s with their tags.
    void musicCatalogue()
    {
        // The list of categories needs a signature, while the catalogue and the songs it names are
        // fetched without one, as the Signing::None below shows.
        const Answer categories = send("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories");
        QString musicUrl;
        for (const QJsonValue &entry : categories.array())
            if (entry.toObject().value("categoryId").toString() == "music")
                musicUrl = entry.toObject().value("resourceUrl").toString();
        QVERIFY(musicUrl.startsWith(m_services->baseUrl()));
        // send() puts the base address in front itself, so only the path of the full address is
        // passed on.
        const Answer catalogue = send("GET", QUrl(musicUrl).path(), {}, {}, Signing::None);
        QCOMPARE(catalogue.status, 200);
        // Goes down from groups to songs to their "properties", where each cut has an address of
        // its own. One song can therefore add several addresses to the list.
        QStringList urls;
        for (const QJsonValue &group : catalogue.object().value("group").toArray())
            for (const QJsonValue &song : group.toObject().value("items").toArray())
                for (const QJsonValue &cut : song.toObject().value("properties").toObject())
                    urls << cut.toObject().value("url").toString();
        QCOMPARE(urls.size(), 10);
        QTemporaryDir dir;
        for (const QString &url : urls) {
            QVERIFY2(url.startsWith(m_services->baseUrl() + "/res/music/"), qPrintable(url));
            const Answer song = send("GET", QUrl(url).path(), {}, {}, Signing::None);
            QCOMPARE(song.status, 200);
            // "ID3" opens the tag block at the start of an MP3 file, so a file without tags or an
            // error page would fail here.
            QVERIFY2(song.body.startsWith("ID3"), qPrintable(url));
            // Only this song goes through ffprobe; for the others the opening bytes have to do.
            if (!url.endsWith("/zephyr-run-30.mp3"))
                continue;
            QFile file(dir.filePath("song.mp3"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(song.body);
            file.close();
            QProcess probe;
            // ffprobe must be installed on the machine. If it cannot be started, the wait below
            // returns false and the test fails there.
            probe.start("ffprobe", {"-v", "error", "-show_entries", "format=duration:format_tags=title,artist", "-of",
                                    "json", file.fileName()});
            QVERIFY(probe.waitForFinished(30000));
            const QJsonObject format = QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("format").toObject();
            QCOMPARE(format.value("tags").toObject().value("title").toString(), QString("Zephyr Run"));
            QCOMPARE(format.value("tags").toObject().value("artist").toString(), QString("Northline"));
            // MP3 comes in whole frames with some padding from the encoder, so the length is
            // compared within a second and not exactly.
            QVERIFY(qAbs(format.value("duration").toString().toDouble() - 30.0) < 1.0);
        }
        // "%2F" is an encoded slash, so the address is not shortened on its way to the server.
        // Decoded, it would read "../music.json" and leave the music folder; the services must
        // answer 404.
        QCOMPARE(send("GET", "/res/music/..%2Fmusic.json", {}, {}, Signing::None).status, 404);
    }

    // The beauty module: one package per built-in preset, each unpacking into one folder with
    // its preset file and its icons.
    void beautyCatalogue()
    {
        // The package address is not assumed but followed from the categories to the catalogue to
        // each item, the way a client has to find it.
        const Answer categories = send("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories");
        QString beautyUrl;
        for (const QJsonValue &entry : categories.array())
            if (entry.toObject().value("categoryId").toString() == "beauty")
                beautyUrl = entry.toObject().value("resourceUrl").toString();
        QVERIFY(beautyUrl.startsWith(m_services->baseUrl()));
        const Answer catalogue = send("GET", QUrl(beautyUrl).path(), {}, {}, Signing::None);
        QCOMPARE(catalogue.status, 200);
        const QJsonArray items = catalogue.object().value("items").toArray();
        QCOMPARE(items.size(), 3);
        QTemporaryDir dir;
        QStringList ids;
        for (const QJsonValue &value : items) {
            const QString itemId = value.toObject().value("itemId").toString();
            const Answer package = send("GET", QUrl(value.toObject().value("resourceUrl").toString()).path(), {}, {},
                                        Signing::None);
            QCOMPARE(package.status, 200);
            QFile file(dir.filePath(itemId + ".zip"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(package.body);
            file.close();
            const QMap<QString, QByteArray> entries = unzipAll(file.fileName());
            // The folder and the preset file both bear the item's id, as in "x/x.json" for an item
            // "x". A package laid out differently gives an empty object here and fails on
            // "models".
            const QJsonObject preset =
                QJsonDocument::fromJson(entries.value(itemId + "/" + itemId + ".json")).object();
            QVERIFY2(preset.contains("models"), qPrintable(itemId));
            ids << preset.value("ID").toString();
            // Four icons, numbered 0 to 3. A missing one is an empty value in the map and fails
            // the comparison with the opening bytes of a PNG.
            for (int column = 0; column < 4; ++column)
                QVERIFY(entries.value(QStringLiteral("%1/thumb x3/icon_%2@3x.png").arg(itemId).arg(column))
                            .startsWith("\x89PNG"));
        }
        // The order counts as well: QCOMPARE on lists fails when the same presets come in another
        // sequence.
        QCOMPARE(ids, (QStringList{"Sharp", "Natural", "Round"}));
        QCOMPARE(send("GET", "/res/beauty/..%2Fmusic.json", {}, {}, Signing::None).status, 404);
    }

    // Starts at the categories and goes through the policy package to its watermark picture, then
    // restarts the program to see the version follow the address, and ends with the program's
    // configuration.
    void policyPackage()
    {
        const Answer categories = send("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories");
        QCOMPARE(categories.status, 200);
        // Read by position, so the library has to stay the first category.
        const QJsonObject library = categories.array().at(0).toObject();
        QCOMPARE(library.value("categoryId").toString(), QString("library"));
        const QString libraryUrl = library.value("resourceUrl").toString();
        QVERIFY(libraryUrl.startsWith(m_services->baseUrl()));

        // Kept for the comparison after the restart further down.
        const int version = library.value("version").toInt();
        QVERIFY(version > 0);
        const Answer items = send("GET", QUrl(libraryUrl).path(), {}, {}, Signing::None);
        QCOMPARE(items.status, 200);
        QString zipUrl;
        for (const QJsonValue &item : items.object().value("items").toArray())
            if (item.toObject().value("itemId").toString() == "LIBRARY_1225")
                zipUrl = item.toObject().value("resourceUrl").toString();
        QVERIFY(zipUrl.endsWith("/library_policy_pc.zip"));
        const Answer zip = send("GET", QUrl(zipUrl).path(), {}, {}, Signing::None);
        QCOMPARE(zip.status, 200);
        // These four bytes open the first entry of a zip file. An empty archive or an error page
        // starts otherwise.
        QVERIFY(zip.body.startsWith("PK\x03\x04"));

        QTemporaryDir dir;
        QFile file(dir.filePath("p.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zip.body);
        file.close();
        const QMap<QString, QByteArray> entries = unzipAll(file.fileName());
        for (const char *name : {"library_policy_pc/Policy_Outro_PC_v2.6.0.json", "library_policy_pc/Policy_Publish_v3.0.1.json"})
            QVERIFY2(entries.contains(name), qPrintable(QStringList(entries.keys()).join(' ')));
        // The resolution guide has every platform's row (the program's built-in list) and the
        // services' own; the portrait-only platform's is portrait.
        QMap<QString, QString> preferred;
        // Later rows of the same channel_name replace earlier ones in the map, so each platform is
        // judged by its last row.
        for (const QJsonValue &row : QJsonDocument::fromJson(entries.value("library_policy_pc/ResolutionGuide.json")).array())
            preferred.insert(row.toObject().value("channel_name").toString(), row.toObject().value("PreferResolution").toString());
        for (const char *platform : {"Twitch", "Youtube", "Facebook", "Kelto Shopping LIVE", "KELTO TV", "ZORBI", "CIRKLO",
                                     "afreecaTV", "Custom RTMP"})
            QVERIFY2(preferred.contains(platform), qPrintable(QStringList(preferred.keys()).join(',')));
        QCOMPARE(preferred.value("Kelto Shopping LIVE"), QString("720x1280 /30PFS"));
        const QJsonObject watermark =
            QJsonDocument::fromJson(entries.value("library_policy_pc/Policy_Watermark_PC_2.6.0.json")).object();
        // The package holds full addresses that contain the program's own port. That is why its
        // content, and with it the version, depends on the run.
        const QString image = watermark.value("resource").toArray().at(0).toObject().value("resourceUrl").toString();
        QVERIFY2(image.startsWith(m_services->baseUrl() + "/res/assets/"), qPrintable(image));

        // Assets are unsigned downloads; names that leave the folder are not served.
        const Answer png = send("GET", QUrl(image).path(), {}, {}, Signing::None);
        QCOMPARE(png.status, 200);
        QVERIFY(png.body.startsWith("\x89PNG"));
        // Another run has another address in its package, and so another version.
        const quint16 port = m_services->port();
        QVERIFY2(m_services->restart(), qPrintable(m_services->error()));
        const int next = send("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories").array().at(0).toObject().value("version").toInt();
        QVERIFY(next > 0);
        // Covers both outcomes: another port must come with another version, and the same port
        // with the same version. Expecting a change in every case would fail whenever the port is
        // given out again.
        QCOMPARE(next != version, m_services->port() != port);
        // The encoded slash would lead from the assets folder to the file above it, so 404 is the
        // expected answer.
        QCOMPARE(send("GET", "/res/assets/..%2Fvarno.json", {}, {}, Signing::None).status, 404);
        QCOMPARE(send("GET", "/pages/update.html", {}, {}, Signing::None).status, 200);

        const Answer config = send("GET", "/talvo_pc/config/varno.json", {}, {}, Signing::None);
        QCOMPARE(config.object().value("win64").toObject().value("version").toString(), QString("3.0.1"));
        QCOMPARE(config.object().value("connection").toObject().value("apis").toObject().value("url").toString(),
                 m_services->baseUrl());
        // The shopping terms, policy and notes: our own pages, named for the program's version.
        QStringList keys;
        for (const char *name : {"KeltoShoppingLiveServiceTermsOfUse", "KeltoShoppingOperationPolicy",
                                 "KeltoShoppingLiveServiceNotes"}) {
            // Each of the three entries is an object with a single pair: the program's version as
            // the key and the page's address as the value.
            const QJsonObject pages = config.object().value(QLatin1String(name)).toObject();
            QCOMPARE(pages.size(), 1);
            keys << pages.keys();
            const QString page = pages.begin().value().toString();
            QVERIFY2(page.startsWith(m_services->baseUrl() + "/pages/shopping-"), qPrintable(page));
            const Answer served = send("GET", QUrl(page).path(), {}, {}, Signing::None);
            QCOMPARE(served.status, 200);
            QVERIFY2(served.body.contains("<h1>"), name);
        }
        // All three keys must be the same: the list has three elements and the first one occurs
        // three times.
        QCOMPARE(keys.count(keys.first()), 3);
        // "v3.0.1" fits, while "3.0.1" or "v3.0" does not.
        QVERIFY2(QRegularExpression(QStringLiteral("^v\\d+\\.\\d+\\.\\d+$")).match(keys.first()).hasMatch(),
                 qPrintable(keys.first()));
    }

    // The module "reaction": its catalogue in the categories, groups with their stickers, each
    // package a zip of its config and PNG sequences, each thumbnail a PNG; unknown ids are 404.
    void reactionModule()
    {
        QString catalogueUrl;
        for (const QJsonValue &category : send("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories").array())
            if (category.toObject().value("categoryId").toString() == "reaction")
                catalogueUrl = category.toObject().value("resourceUrl").toString();
        QVERIFY(catalogueUrl.startsWith(m_services->baseUrl()));
        // A failed download would give an empty array and so an empty list of ids, which the
        // comparison below reports.
        const QJsonArray groups = send("GET", QUrl(catalogueUrl).path(), {}, {}, Signing::None).object().value("group").toArray();
        QStringList ids;
        for (const QJsonValue &group : groups)
            ids << group.toObject().value("groupId").toString();
        QCOMPARE(ids, (QStringList{"Cheer", "RandomTouch"}));
        // Position 1 is "RandomTouch", as the comparison of the ids has just established.
        const QJsonObject pop = groups.at(1).toObject().value("items").toArray().at(0).toObject();
        QCOMPARE(pop.value("itemId").toString(), QString("pop_1"));

        const Answer zip = send("GET", QUrl(pop.value("resourceUrl").toString()).path(), {}, {}, Signing::None);
        QCOMPARE(zip.status, 200);
        QTemporaryDir dir;
        QFile file(dir.filePath("pop_1.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(zip.body);
        file.close();
        const QMap<QString, QByteArray> entries = unzipAll(file.fileName());
        QVERIFY2(entries.contains("pop_1/pop_1.json"), qPrintable(QStringList(entries.keys()).join(' ')));
        // The pictures of a sequence lie in a folder of their own inside the sticker's folder.
        QVERIFY(entries.value("pop_1/burst/frame_001.png").startsWith("\x89PNG"));
        QCOMPARE(QJsonDocument::fromJson(entries.value("pop_1/pop_1.json")).object().value("randomItems").toArray().size(), 2);
        QVERIFY(send("GET", QUrl(pop.value("thumbnailUrl").toString()).path(), {}, {}, Signing::None).body.startsWith("\x89PNG"));
        // An id the catalogue does not know has no package, and the program must not answer with
        // an empty one.
        QCOMPARE(send("GET", "/res/reaction/nothing.zip", {}, {}, Signing::None).status, 404);
    }

    void remoteChatLab()
    {
        // The lab catalogue names this run's package with its digest and signature, which the
        // package matches.
        const QJsonObject lab = labOf("lab_remote_chat");
        QCOMPARE(lab.value("type").toString(), QString("ZIPType"));
        QVERIFY(lab.value("needInstall").toBool());
        const QJsonObject settings = lab.value("settings").toObject();
        const QString url = settings.value("downloadUrl").toString();
        // Spelled out in full: the name has to point to this very run, whose port is only known
        // now.
        QCOMPARE(url, m_services->baseUrl() + "/res/labs/remoteChat.zip");
        const Answer zip = send("GET", QUrl(url).path(), {}, {}, Signing::None);
        QCOMPARE(zip.status, 200);
        const QMap<QString, QByteArray> entries = signedEntries(zip.body, settings);
        // QMap keeps its keys sorted, so the list can be compared whole. A surplus file in the
        // package fails as surely as a missing one, and so does an empty map after a wrong digest
        // or signature.
        QCOMPARE(QStringList(entries.keys()),
                 (QStringList{"remoteChat/commonTerms.json", "remoteChat/guidePage.html", "remoteChat/index.html"}));
        QVERIFY(entries.value("remoteChat/index.html").contains("localChatMessageSend"));
        // A broken JSON file gives a null document, for which isObject() is false.
        QVERIFY(QJsonDocument::fromJson(entries.value("remoteChat/commonTerms.json")).isObject());
        // The detail page's button asks the program to open the chat.
        const Answer page = send("GET", QUrl(lab.value("detailPage").toString()).path(), {}, {}, Signing::None);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(R"(data-page="remoteChat" data-info="openRemoteChat")"));
        QVERIFY(page.body.contains("labDetail.js"));
        // A name that leaves the pages folder is not served.
        QCOMPARE(send("GET", "/res/labs/pages/..%2Fsecret", {}, {}, Signing::None).status, 404);
    }

    // Each lab's detail page comes as a package of its own, signed like a lab's: the page with the
    // files it loads, in a folder named after it.
    void labDetailPackages_data()
    {
        // Both rows follow one pattern: the page's file, its package and the folder inside the
        // package share the name in the second column.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("page");
        QTest::newRow("remote chat") << "lab_remote_chat" << "remoteChatDetail";
        QTest::newRow("face maker") << "lab_face_maker" << "faceMakerDetail";
    }

    void labDetailPackages()
    {
        QFETCH(QString, id);
        QFETCH(QString, page);
        const QJsonObject lab = labOf(id);
        QCOMPARE(QUrl(lab.value("detailPage").toString()).fileName(), page + ".html");
        // The digest and signature of the page's package stand in "detailPackage". Those of the
        // lab's own package are in "settings", so the two must not be mixed up when calling
        // signedEntries().
        const QJsonObject package = lab.value("detailPackage").toObject();
        const QString url = package.value("url").toString();
        QCOMPARE(url, m_services->baseUrl() + "/res/labs/pages/" + page + ".zip");
        const Answer zip = send("GET", QUrl(url).path(), {}, {}, Signing::None);
        QCOMPARE(zip.status, 200);
        const QMap<QString, QByteArray> entries = signedEntries(zip.body, package);
        QStringList expected{page + "/labDetail.css", page + "/labDetail.js", page + "/" + page + ".html"};
        // Sorted like the keys of the map. The place of the page differs: "faceMakerDetail.html"
        // comes before "labDetail.css", but "remoteChatDetail.html" after "labDetail.js".
        expected.sort();
        QCOMPARE(QStringList(entries.keys()), expected);
        const QString pagePath = QUrl(lab.value("detailPage").toString()).path();
        // The packaged page must equal the one served at its own address byte for byte, so that
        // both ways show the same page.
        QCOMPARE(entries.value(page + "/" + page + ".html"), send("GET", pagePath, {}, {}, Signing::None).body);
        QCOMPARE(send("GET", "/res/labs/pages/nothing.zip", {}, {}, Signing::None).status, 404);
    }

    void faceMakerLab()
    {
        // The face maker is built in: nothing to install, and its page's button asks the program
        // to open the dialog once the lab is on.
        const QJsonObject lab = labOf("lab_face_maker");
        // Compared as JSON values, not through toBool(): a missing field would also read as false
        // there, while here it is undefined and fails.
        QCOMPARE(lab.value("needInstall"), QJsonValue(false));
        QCOMPARE(lab.value("openRestart"), QJsonValue(false));
        QCOMPARE(lab.value("closeRestart"), QJsonValue(false));
        QVERIFY(!lab.value("title").toObject().value("en").toString().isEmpty());
        const QUrl pageUrl(lab.value("detailPage").toString());
        // RemoveFilename keeps the slash at the end, so the expected folder has one too.
        QCOMPARE(pageUrl.toString(QUrl::RemoveFilename), m_services->baseUrl() + "/res/labs/pages/");
        const Answer page = send("GET", pageUrl.path(), {}, {}, Signing::None);
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(R"(data-page="faceMaker" data-info="openFaceMaker")"));
        // Both detail pages take their look and their button's script from the pages beside them.
        for (const char *shared : {"labDetail.css", "labDetail.js"})
            QVERIFY2(page.body.contains(shared), shared);
        // The page names these files relative to itself, so they have to be served from the same
        // folder, and with a type the browser engine accepts for scripts and style sheets.
        const Answer script = send("GET", "/res/labs/pages/labDetail.js", {}, {}, Signing::None);
        QCOMPARE(script.status, 200);
        QVERIFY(script.contentType.startsWith("text/javascript"));
        QVERIFY(script.body.contains("action: 'clickButton'") && script.body.contains("enableButton"));
        const Answer sheet = send("GET", "/res/labs/pages/labDetail.css", {}, {}, Signing::None);
        QCOMPARE(sheet.status, 200);
        QVERIFY(sheet.contentType.startsWith("text/css"));
        // Both labs, each once: the laboratory lists them in this order.
        QStringList ids;
        for (const QJsonValue &entry : labCatalogue())
            ids << entry.toObject().value("id").toString();
        // Compares the whole list, so an additional or repeated lab fails, and so does another
        // order.
        QCOMPARE(ids, (QStringList{"lab_remote_chat", "lab_face_maker"}));
    }

    // Takes one live through its picture and its end. The refused requests stand between the
    // accepted ones on purpose: after each of them the live has to be as it was.
    void thumbnailAndDirectEnd()
    {
        const qint64 seq = startDirectLive();
        QVERIFY(seq > 0);
        // The length is given as 13: 8 bytes of PNG signature and 5 of "thumb". This is no picture
        // that could be shown, which is enough because the bytes are only stored and compared.
        const QByteArray png("\x89PNG\r\n\x1a\nthumb", 13);

        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        addFile(form, "thumbnailFile", "thumbnail.png", png);
        addText(form, "video.title", "Title");
        addText(form, "video.channel", "CUSTOM");
        addText(form, "video.videoSeq", QByteArray::number(seq));
        QCOMPARE(send("POST", "/talvo_pc/api/live/thumbnail", {}, session(), Signing::Right, form).status, 200);
        // The live's number is the file's name, which is how the test finds the picture.
        QFile stored(m_services->stateFolder() + QString("/thumbnails/%1.png").arg(seq));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), png);

        // Neither a picture nor a live's number: refused as an incomplete request, code 9400.
        form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        addText(form, "video.title", "Title");
        QCOMPARE(send("POST", "/talvo_pc/api/live/thumbnail", {}, session(), Signing::Right, form).code(), 9400);

        // Another user's picture for this live is refused and the live keeps its own.
        const ServicesStandIn::User other = m_services->addUser("other@talvo.test");
        form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        addFile(form, "thumbnailFile", "thumbnail.png", "not the owner's");
        addText(form, "video.title", "Other");
        addText(form, "video.channel", "CUSTOM");
        addText(form, "video.videoSeq", QByteArray::number(seq));
        QCOMPARE(send("POST", "/talvo_pc/api/live/thumbnail", {}, "NEO_SES=" + other.session, Signing::Right, form).code(), 106);
        // Back to the start, since the first readAll() left the position at the end.
        stored.seek(0);
        QCOMPARE(stored.readAll(), png);

        // The end form without its file part (no frame of this live) is accepted once.
        const auto endForm = [&](qint64 fieldSeq) {
            // The path names the true live in every call and only the form's field varies, so the
            // two can be made to disagree. Each call builds a new form, because send() gives the
            // old one away.
            auto *end = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            addText(end, "videoSeq", QByteArray::number(fieldSeq));
            addText(end, "endAt", QByteArray::number(QDateTime::currentSecsSinceEpoch() * 1000));
            addText(end, "reason", "Click finish button");
            addText(end, "viewCount", "3");
            return send("POST", QString("/talvo_pc/api/live/direct/%1/end").arg(seq), {}, session(), Signing::Right, end);
        };
        // Path and field name different lives: refused with 9400. The live must still be running
        // afterwards, otherwise the next line could not succeed.
        QCOMPARE(endForm(seq + 1).code(), 9400);
        QCOMPARE(endForm(seq).status, 200);
        // The same form again. An ended live cannot be ended once more and gives status 500 with
        // code 106.
        const Answer again = endForm(seq);
        QCOMPARE(again.status, 500);
        QCOMPARE(again.code(), 106);
        // The document is an object whose keys are the numbers as text, as JSON allows no other
        // keys.
        const QJsonObject ended = m_services->stateDocument("lives").value(QString::number(seq)).toObject();
        QCOMPARE(ended.value("status").toString(), QString("ended"));
        QCOMPARE(ended.value("reason").toString(), QString("Click finish button"));
        // Kept as the text the form sent, so it is compared with "3" and not with a number.
        QCOMPARE(ended.value("end").toObject().value("viewCount").toString(), QString("3"));
        // No secret of the start is kept, only that its key came.
        const QJsonObject platform = ended.value("platforms").toArray().first().toObject();
        QVERIFY(!platform.contains("streamKey"));
        QCOMPARE(platform.value("secretsGiven").toArray(), QJsonArray{"streamKey"});
    }

    // Walks through a relayed live, then a shopping live and a direct one, and looks at the state
    // files in between: tokens and keys may go out in answers but must not be stored.
    void liveService()
    {
        // An empty list is answered with code 152 and not with the 9400 of an incomplete request.
        const Answer noPlatform = sendJson("POST", "/talvo_pc/api/live/start", {{"livePlatformList", QJsonArray()}}, live());
        QCOMPARE(noPlatform.code(), 152);
        const Answer relayed = sendJson("POST", "/talvo_pc/api/live/start",
                                        {{"title", "r"},
                                         {"livePlatformList", QJsonArray{QJsonObject{{"platform", "CUSTOM"}, {"streamUrl", "rtmp://a/live"}, {"streamKey", "ka"}},
                                                                         QJsonObject{{"platform", "YOUTUBE"}, {"streamUrl", "rtmp://b/live"}, {"streamKey", "kb"},
                                                                                     {"accessToken", "tok"}, {"refreshToken", "rtok"}}}}},
                                        live());
        QCOMPARE(relayed.status, 200);
        const QJsonObject started = relayed.object();
        const qint64 seq = qint64(started.value("videoSeq").toDouble());
        // Made of the RTMP base given in init(), then "/talvo-" and the live's number: number
        // 123456789 gives ".../live/talvo-123456789".
        QCOMPARE(started.value("publishUrl").toString(), QString("rtmp://127.0.0.1:1/live/talvo-%1").arg(seq));
        const QJsonArray platforms = started.value("livePlatformList").toArray();
        QCOMPARE(platforms.size(), 2);
        // The client gets its keys back in the answer, although the state file checked below must
        // not contain them.
        QCOMPARE(platforms.at(1).toObject().value("streamKey").toString(), QString("kb"));
        // The two targets need different numbers, because the later token and chat requests name a
        // target by its simulcastSeq.
        QVERIFY(platforms.at(0).toObject().value("simulcastSeq").toInt() != platforms.at(1).toObject().value("simulcastSeq").toInt());

        const QString at = QString("/talvo_pc/api/live/%1").arg(seq);
        QCOMPARE(sendJson("POST", at + "/token", {{"simulcastSeq", 1}, {"livePlatform", "YOUTUBE"}, {"accessToken", "tok"}}, live()).status, 200);
        // The same request without the token: there is nothing to renew, so it is refused as
        // incomplete.
        QCOMPARE(sendJson("POST", at + "/token", {{"simulcastSeq", 1}, {"livePlatform", "YOUTUBE"}}, live()).code(), 9400);
        // Chat is accepted with the session cookie alone, unlike the live routes around it.
        QCOMPARE(sendJson("PUT", QString("/talvo_pc/api/chat/%1/write").arg(seq),
                          {{"messages", QJsonArray{QJsonObject{{"platform", "YOUTUBE"}, {"simulcastSeq", 1}, {"message", "hi"}, {"accessToken", "tok"}}}}},
                          session()).status, 200);
        QCOMPARE(sendJson("POST", at + "/end", {{"reason", "done"}}, live()).status, 200);
        // As with a direct live, the second end is refused with code 106.
        QCOMPARE(sendJson("POST", at + "/end", {{"reason", "done"}}, live()).code(), 106);
        QFile lives(m_services->stateFolder() + "/lives.json"), chat(m_services->stateFolder() + "/chat.json");
        QVERIFY(lives.open(QIODevice::ReadOnly) && chat.open(QIODevice::ReadOnly));
        // Both files in one buffer, so a secret in either of them fails the line below.
        const QByteArray kept = lives.readAll() + chat.readAll();
        // Searched with their quotes, as whole JSON values. Without them "tok" would also be found
        // inside other words and the test would fail for no reason.
        QVERIFY(!kept.contains("\"tok\"") && !kept.contains("\"kb\"") && !kept.contains("\"rtok\""));
        // Only the names of the secrets that came stay.
        const QJsonArray entries = m_services->stateDocument("lives").value(QString::number(seq)).toObject().value("platforms").toArray();
        QCOMPARE(entries.at(0).toObject().value("secretsGiven").toArray(), QJsonArray{"streamKey"});
        // The names come in a fixed order, key first and then the tokens, and the comparison
        // depends on it.
        QCOMPARE(entries.at(1).toObject().value("secretsGiven").toArray(), (QJsonArray{"streamKey", "accessToken", "refreshToken"}));

        // A shopping-live start keeps its broadcast and kind, never the seller's token.
        const Answer shopping = sendJson("POST", "/talvo_pc/api/live/direct/v2/start",
                                         {{"title", "s"},
                                          {"livePlatform", QJsonObject{{"platform", "SHOPPINGLIVE"}, {"streamUrl", "rtmp://s/live"},
                                                                       {"streamKey", "ks"}, {"accessToken", "stok"}, {"liveId", "b-7"},
                                                                       {"authToken", "seller-token"}, {"deviceId", "TalvoCast"},
                                                                       {"isRehearsal", false}, {"scheduled", false},
                                                                       {"simulcastChannel", "Seller"}}}},
                                         live());
        QCOMPARE(shopping.status, 200);
        // The number goes from a double to an integer before it becomes the key. Turned into text
        // directly, a large double could come out in exponent form and miss the entry.
        const QJsonObject shop = m_services->stateDocument("lives")
                                     .value(QString::number(qint64(shopping.object().value("videoSeq").toDouble())))
                                     .toObject().value("platforms").toArray().first().toObject();
        QCOMPARE(shop.value("liveId").toString(), QString("b-7"));
        QCOMPARE(shop.value("simulcastChannel").toString(), QString("Seller"));
        // The seller's authToken is listed by name like the other secrets, while liveId and
        // simulcastChannel stay readable in the same record.
        QCOMPARE(shop.value("secretsGiven").toArray(), (QJsonArray{"streamKey", "accessToken", "authToken"}));
        QFile shopLives(m_services->stateFolder() + "/lives.json");
        QVERIFY(shopLives.open(QIODevice::ReadOnly));
        // Searched without quotes, so the token would be found even inside a longer value.
        QVERIFY(!shopLives.readAll().contains("seller-token"));

        const qint64 direct = startDirectLive();
        const QString beat = QString("/talvo_pc/api/live/direct/v2/%1/heartbeat").arg(direct);
        QCOMPARE(sendJson("POST", beat, {}, live()).status, 200);
        QCOMPARE(sendJson("POST", QString("/talvo_pc/api/live/direct/v2/%1/end").arg(direct), {{"reason", "x"}}, live()).status, 200);
        // A heartbeat does not revive a live that has ended.
        QCOMPARE(sendJson("POST", beat, {}, live()).code(), 106);
    }

    // A simulcast of two custom RTMP keys and one platform, relayed as the run command's
    // services relay it (the relaying nginx is also the ingest of the three keys): each key is
    // pulled back from nginx with H.264 and AAC while live, and the copies end with the live.
    void relayedSimulcastReachesEveryKey()
    {
        // Needs nginx with its RTMP module and ffmpeg on the machine, and runs at real speed, so
        // it takes longer than the other tests.
        tvc::test::NginxRtmpServer nginx;
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));
        // The program started by init() points to an address where nothing listens. It is replaced
        // by one that relays through this nginx; cleanup() deletes the new one.
        delete m_services;
        m_services = new ServicesStandIn;
        QVERIFY2(m_services->start(nginx.serverUrl()), qPrintable(m_services->error()));
        const QStringList keys{"first-key", "second-key", "live_twitch_key"};
        // The second target's address ends in a slash and the first one's does not. Both must
        // reach "live" with their key, so the services have to join the two parts with exactly one
        // slash.
        const Answer started = sendJson(
            "POST", "/talvo_pc/api/live/start",
            {{"title", "three"},
             {"livePlatformList",
              QJsonArray{QJsonObject{{"platform", "CUSTOM"}, {"streamUrl", nginx.serverUrl()}, {"streamKey", keys[0]}},
                         QJsonObject{{"platform", "CUSTOM"}, {"streamUrl", nginx.serverUrl() + "/"}, {"streamKey", keys[1]}},
                         QJsonObject{{"platform", "TWITCH"}, {"streamUrl", nginx.serverUrl()}, {"streamKey", keys[2]},
                                     {"accessToken", "tok"}}}}},
            live());
        QCOMPARE(started.status, 200);
        const QString publishUrl = started.object().value("publishUrl").toString();
        const qint64 seq = qint64(started.object().value("videoSeq").toDouble());
        // The studio's stream goes to a name of its own on the same server, apart from the three
        // keys it is copied to.
        QVERIFY(publishUrl.startsWith(nginx.serverUrl() + "/talvo-"));

        // The studio's one encode, to the relay.
        tvc::test::TestChildProcess studio;
        studio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The two sources have no end and "-re" feeds them at real speed, so the stream lasts
        // until it is killed. That matters at the end, where it must outlive the copies.
        studio.start("ffmpeg", {"-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=30",
                                "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-c:v", "libx264", "-preset",
                                "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "flv", publishUrl});
        QVERIFY(studio.waitForStarted());
        QString why;
        for (const QString &key : keys) {
            // Waits up to 60 seconds for each key's recording to pass 50000 bytes. Probing earlier
            // could meet a stream that has hardly begun.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(nginx.recordingOf(key)).size() > 50000, 60000);
            // Pulled from nginx under the target's key, so this sees what a platform would
            // receive. The size must be the 320x180 sent above.
            const QJsonArray streams = tvc::test::probeStreams(nginx.serverUrl() + "/" + key);
            QVERIFY2(tvc::test::hasH264AndAac(streams, 320, 180, &why), qPrintable(key + ": " + why));
        }
        // No copy has ended yet: nginx logs a publishing session when it ends.
        const auto endedPublishes = [&nginx](const QString &key) {
            // Opened anew at each call, because nginx keeps appending while the test waits. A log
            // that cannot be opened counts as no ended session.
            QFile log(nginx.accessLogPath());
            if (!log.open(QIODevice::ReadOnly))
                return 0;
            // The closing quote belongs to the search, so a key is not counted when another one
            // merely begins with it.
            return int(log.readAll().count(QByteArray("PUBLISH \"live\" \"") + key.toUtf8() + "\""));
        };
        // The zero before the end is needed for the check after it: only then does a count of 1
        // show that the end request closed the copy.
        for (const QString &key : keys)
            QCOMPARE(endedPublishes(key), 0);

        QCOMPARE(sendJson("POST", QString("/talvo_pc/api/live/%1/end").arg(seq), {{"reason", "done"}}, live()).status, 200);
        // The copies end with the live, while the studio's stream still runs.
        for (const QString &key : keys)
            QTRY_COMPARE_WITH_TIMEOUT(endedPublishes(key), 1, 30000);
        // The source is still running, so the copies were ended by the request and not because
        // their input dried up.
        QCOMPARE(studio.state(), QProcess::Running);
        studio.kill();
        QVERIFY(studio.waitForFinished(30000));
    }

    // The steps share one account and their order matters: the password changes early on, and the
    // sign-out at the end makes the session useless for anything after it.
    void account()
    {
        const QString password = "/talvo_pc/api/user/password";
        const QString old = ServicesStandIn::kPassword;
        // Code 5050 is the wrong old password; the next line gives the right one but changes
        // nothing, which is code 5060.
        QCOMPARE(sendJson("PUT", password, {{"oldPw", "wrong"}, {"newPw", "New!2345"}}, session()).code(), 5050);
        QCOMPARE(sendJson("PUT", password, {{"oldPw", old}, {"newPw", old}}, session()).code(), 5060);
        QCOMPARE(sendJson("PUT", password, {{"oldPw", old}}, session()).code(), 9400);
        QCOMPARE(sendJson("PUT", password, {{"oldPw", old}, {"newPw", "New!2345"}}, session()).status, 200);
        // The former password is refused now, so the change has really taken effect.
        QCOMPARE(sendJson("PUT", password, {{"oldPw", old}, {"newPw", "Other!2345"}}, session()).code(), 5050);
        // Passes when there is no users.json. If there is one, neither the new password nor the
        // session's token may stand in it as readable text.
        QVERIFY(!QFile::exists(m_services->stateFolder() + "/users.json") || [&] {
            QFile users(m_services->stateFolder() + "/users.json");
            users.open(QIODevice::ReadOnly);
            const QByteArray bytes = users.readAll();
            return !bytes.contains("New!2345") && !bytes.contains(m_services->sessionToken());
        }());

        const Answer unknown = send("GET", "/talvo_pc/api/user/password/reset?email=nobody%40talvo.test");
        QCOMPARE(unknown.code(), 9010);
        // A reset for a known address sets no cookie: knowing an address must not sign anybody in.
        const Answer reset = send("GET", "/talvo_pc/api/user/password/reset?email=tester%40talvo.test");
        QCOMPARE(reset.status, 200);
        QVERIFY(reset.setCookies.isEmpty());

        // Nothing is on offer yet, which is code 1002 rather than an empty offer.
        QCOMPARE(send("GET", "/talvo_pc/api/app/update?platformType=WIN64&version=3.0.1").code(), 1002);
        // Without an offer the latest version is the one the user has: its page says so.
        const Answer latest = send("GET", "/talvo_pc/api/app/update/latest?platformType=WIN64");
        QCOMPARE(latest.object().value("platformType").toString(), QStringLiteral("WIN64"));
        const QString latestPage = latest.object().value("updateInfoUrlList").toObject().value("en").toString();
        QCOMPARE(latestPage, m_services->baseUrl() + "/pages/latest.html");
        // The pages the help menu and the replies name are served.
        for (const QString &page : {latestPage, m_services->baseUrl() + "/pages/licence.html",
                                    m_services->baseUrl() + "/site/en_us/faq/faq.html?app=pcapp",
                                    m_services->baseUrl() + "/site/ko_kr/pcapp/"}) {
            // Sent without a signature and outside send(), as these are full addresses, one of
            // them with a query. A plain browser request must be enough for them.
            QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(page)));
            QEventLoop loop;
            connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            QVERIFY2(reply->readAll().contains("<h1>"), qPrintable(page));
            reply->deleteLater();
        }
        // No notices at all give 404, not an empty list.
        QCOMPARE(send("GET", "/talvo_pc/api/notices", {}, {}, Signing::Right, nullptr, {{"gcc", "US"}}).status, 404);
        // Offers and notices put into the state count from the next request.
        const QJsonObject notice{{"noticeSeq", 7}, {"validUntilAt", 4102444800000.0}, {"title", "t"}, {"content", "c"},
                                 {"detailLink", m_services->baseUrl() + "/pages/notice.html"}, {"gcc", "KR"}};
        QVERIFY(m_services->writeStateDocument("notices", {{"notices", QJsonArray{notice}}}));
        // The notice is meant for KR, so a request from US gets the same 404 as if there were
        // none. The next one, with gcc KR, receives it.
        QCOMPARE(send("GET", "/talvo_pc/api/notices", {}, {}, Signing::Right, nullptr, {{"gcc", "US"}}).status, 404);
        const Answer notices = send("GET", "/talvo_pc/api/notices", {}, {}, Signing::Right, nullptr, {{"gcc", "KR"}});
        QCOMPARE(notices.array().at(0).toObject().value("noticeSeq").toInt(), 7);
        const QJsonObject offer{{"version", "3.0.2"}, {"updateType", "FORCE"}, {"fileUrl", m_services->baseUrl() + "/res/assets/x"},
                                {"updateInfoUrlList", QJsonObject{{"kr", "k"}, {"en", "e"}}}};
        // The document's keys are the platform types, so this offer applies to requests with
        // platformType=WIN64.
        QVERIFY(m_services->writeStateDocument("update", {{"WIN64", offer}}));
        // An older version gets the offer exactly as it was stored. A user who already has 3.0.2
        // gets 1002, even though the offer is marked FORCE.
        QCOMPARE(send("GET", "/talvo_pc/api/app/update?platformType=WIN64&version=3.0.1").object(), offer);
        QCOMPARE(send("GET", "/talvo_pc/api/app/update?platformType=WIN64&version=3.0.2").code(), 1002);
        QCOMPARE(sendJson("POST", "/talvo_pc/stat/talvopc/liverecord", {{"live", true}}, session()).status, 200);

        QCOMPARE(send("POST", "/talvo_pc/api/auth/signout", {}, session()).status, 200);
        // The cookie is the one that worked before the sign-out; the services no longer know its
        // session and answer 3000.
        QCOMPARE(send("GET", "/talvo_pc/api/rtmp", {}, session()).code(), 3000);
    }

    void contact_data()
    {
        QTest::addColumn<QByteArray>("email");
        QTest::addColumn<QList<QByteArray>>("files");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        // "shot.PNG" is in capitals on purpose: the ending has to be accepted in either case.
        QTest::newRow("accepted") << QByteArray("a@b.test") << QList<QByteArray>{"log.txt", "shot.PNG"} << 200 << 0;
        QTest::newRow("address") << QByteArray("not-an-address") << QList<QByteArray>{} << 400 << 1001;
        QTest::newRow("file type") << QByteArray("a@b.test") << QList<QByteArray>{"run.exe"} << 400 << 1203;
        // Six files of an accepted type, so the refusal is about their number alone and has a code
        // of its own, 1200.
        QTest::newRow("file count") << QByteArray("a@b.test") << QList<QByteArray>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"} << 400 << 1200;
    }

    // Sent without a session, as a user who cannot sign in must be able to write as well. An empty
    // file list gives a form of two text fields.
    void contact()
    {
        QFETCH(QByteArray, email);
        QFETCH(QList<QByteArray>, files);
        QFETCH(int, status);
        QFETCH(int, code);
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const QByteArray &name : files)
            addFile(form, "attachedFiles", name, "bytes");
        addText(form, "replyEmailAddress", email);
        addText(form, "question", "Why?");
        const Answer answer = send("POST", "/talvo_pc/api/contact", {}, {}, Signing::Right, form);
        QCOMPARE(answer.status, status);
        // An accepted form is expected to give 0, which is also what code() returns when the
        // answer has no such field.
        QCOMPARE(answer.code(), code);
    }

    // Runs the program directly, because ServicesStandIn supplies a key. The folder and port are
    // valid, so only the key is missing; the program then ends by itself with the exit code 2 of
    // its usage message.
    void refusesWithoutKey()
    {
        QProcess program;
        QTemporaryDir state;
        program.start(ServicesStandIn::programPath(), {"--port", "0", "--state", state.path()});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 2);
        QVERIFY(program.readAllStandardError().contains("gateway key"));
    }

    // ---- live-status messages published under the service's own broker account: a live's
    // first heartbeat, the admin route and who may post there, and who may read what
    void liveStatusMessages()
    {
        // Uses a live of the seeded user, whose cookies are also good for the admin route of that
        // live.
        const qint64 seq = startDirectLive();
        QVERIFY(seq > 0);
        const QString route = QString("/talvo_pc/admin/live/%1/").arg(seq);
        const QByteArray end = R"({"statusType":"REQUEST_BROADCAST_END","statusList":[{"simulcastSeq":1}]})";
        // No broker configured yet.
        QCOMPARE(send("POST", route + "status", end, live()).code(), 9503);

        // The program is already running. It needs no restart, because it reads the "mqtt"
        // document when it has something to publish.
        MosquittoBroker broker;
        QVERIFY2(brokerForTheServices(broker), qPrintable(broker.error()));
        MosquittoSubscriber watcher(broker.port(), m_services->userCode(), broker.passwordOf(m_services->userCode()),
                                    "talvo/live/#");
        // Waits until the broker has confirmed the subscription. A message published before that
        // could pass unseen and the test would time out.
        QVERIFY(watcher.waitSubscribed());
        const QString topic = QString("talvo/live/%1/priv/status").arg(seq);

        // Nobody posts a status here: the first heartbeat alone makes the services announce that
        // the live is on air.
        QCOMPARE(sendJson("POST", QString("/talvo_pc/api/live/direct/v2/%1/heartbeat").arg(seq), {}, live()).status, 200);
        QByteArray onAir;
        QVERIFY(watcher.waitForMessage(topic, "BROADCAST_STATUS", &onAir));
        const QJsonObject entry = QJsonDocument::fromJson(onAir).object().value("statusList").toArray().at(0).toObject();
        QCOMPARE(entry.value("broadcastStatus").toString(), QString("ON_BROADCAST"));
        QCOMPARE(entry.value("livePlatform").toString(), QString("CUSTOM"));
        QVERIFY(entry.value("simulcastSeq").toInt() > 0);

        // A status has to be an object. The chat route below does take an array, so the check
        // belongs to the route.
        QCOMPARE(send("POST", route + "status", "[]", live()).code(), 9400);
        // No live has this number. The admin key is right, which leaves the number as the only
        // reason for code 106.
        QCOMPARE(send("POST", QString("/talvo_pc/admin/live/%1/status").arg(seq + 1), end, {}, Signing::None, nullptr,
                      adminHeader(m_services->adminKey())).code(), 106);
        QCOMPARE(send("POST", route + "status", end, {}, Signing::None, nullptr, adminHeader(m_services->adminKey())).status, 200);
        QByteArray published;
        QVERIFY(watcher.waitForMessage(topic, "REQUEST_BROADCAST_END", &published));
        // Compared byte for byte: the body is passed on as it came, not parsed and written again.
        QCOMPARE(published, end);
        // Chat is published under "pub", the status under "priv".
        QCOMPARE(send("POST", route + "chat", R"([{"livePlatform":"CUSTOM"}])", live()).status, 200);
        QVERIFY(watcher.waitForMessage(QString("talvo/live/%1/pub/chat").arg(seq), "CUSTOM"));

        // A wrong password of the service's account: the broker takes nothing.
        QFile password(broker.servicesDocument().value("passwordFile").toString());
        // Overwrites the file the services take the password from. The next publishing has to fail
        // with 9503, so the request must not be reported as delivered when the broker refuses the
        // login.
        QVERIFY(password.open(QIODevice::WriteOnly | QIODevice::Truncate) && password.write("wrong") > 0);
        password.close();
        QCOMPARE(send("POST", route + "stat", "{}", live()).code(), 9503);
    }

    // Who may post a broadcast's status: a studio's gateway key alone (every studio has it) or
    // another user's session ends nobody's live; the services' own key and the live's own user do.
    void adminRouteCredentials_data()
    {
        // Each row combines three credentials: gateway signature, user cookies and admin key. The
        // first five must not get through, the last two must.
        QTest::addColumn<int>("signing");
        QTest::addColumn<int>("cookies"); // 0 none, 1 the live's own user, 2 another user
        QTest::addColumn<QByteArray>("adminKey"); // "own": the services' key
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("the studio's gateway key only") << int(Signing::Right) << 0 << QByteArray() << 401 << 3000;
        // Signed and logged in, but the live belongs to somebody else: 106, as if there were no
        // such live for this user.
        QTest::newRow("another user's session") << int(Signing::Right) << 2 << QByteArray() << 500 << 106;
        QTest::newRow("the gateway key as admin key") << int(Signing::Right) << 0 << QByteArray("gateway") << 401 << 9403;
        // Not signed either, yet the code is 9403 and not 9401: once an admin key is given, it is
        // the key that is judged.
        QTest::newRow("a wrong admin key") << int(Signing::None) << 0 << QByteArray("0123456789abcdef") << 401 << 9403;
        QTest::newRow("nothing") << int(Signing::None) << 0 << QByteArray() << 401 << 9401;
        QTest::newRow("the live's own user") << int(Signing::Right) << 1 << QByteArray() << 200 << 0;
        // The admin key replaces both the signature and the session.
        QTest::newRow("the services' own key") << int(Signing::None) << 0 << QByteArray("own") << 200 << 0;
    }
    // Looks at the answer and at what reached the owner's studio through the broker, since a
    // refusal is worth nothing if the message was sent all the same.
    void adminRouteCredentials()
    {
        QFETCH(int, signing);
        QFETCH(int, cookies);
        QFETCH(QByteArray, adminKey);
        QFETCH(int, status);
        QFETCH(int, code);
        MosquittoBroker broker;
        QVERIFY2(brokerForTheServices(broker), qPrintable(broker.error()));
        const ServicesStandIn::User other = m_services->addUser("other@talvo.test");
        const qint64 seq = startDirectLive();
        QVERIFY(seq > 0);
        // The other user has a running live too, so the refusal cannot come from having none.
        QVERIFY(startDirectLive(other.liveCookies()) > 0);
        // Subscribes only to the topics of this one live, with the account of its owner.
        MosquittoSubscriber owner(broker.port(), m_services->userCode(), broker.passwordOf(m_services->userCode()),
                                  QString("talvo/live/%1/#").arg(seq));
        QVERIFY(owner.waitSubscribed());

        // Indexed by the "cookies" column: 0 none, 1 the live's own user, 2 the other user.
        const QByteArray cookie[] = {QByteArray(), live(), other.liveCookies()};
        QList<QPair<QByteArray, QByteArray>> headers;
        // The table holds the words "own" and "gateway" because its rows are made before init()
        // starts a program, when neither key is known. Any other text is sent as the key itself.
        if (adminKey == "own")
            headers = adminHeader(m_services->adminKey());
        else if (adminKey == "gateway")
            headers = adminHeader(m_services->key());
        else if (!adminKey.isEmpty())
            headers = adminHeader(adminKey);
        const QByteArray end = R"({"statusType":"NOTICE_LONG_BROADCAST","notice":{"leftMinutes":0}})";
        const QString route = QString("/talvo_pc/admin/live/%1/status").arg(seq);
        const Answer answer = send("POST", route, end, cookie[cookies], Signing(signing), nullptr, headers);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.code(), code);
        // What reached the live's own studio: the notice only when it was taken; the services'
        // marker after it shows the broker delivered everything before.
        QVERIFY(send("POST", route, R"({"statusType":"marker"})", {}, Signing::None, nullptr,
                     adminHeader(m_services->adminKey())).status == 200);
        const QString topic = QString("talvo/live/%1/priv/status").arg(seq);
        // The marker is posted after the tested message on the same topic. Once it has arrived, a
        // missing notice was not sent, and no arbitrary waiting time is needed.
        QVERIFY(owner.waitForMessage(topic, "marker"));
        bool noticed = false;
        for (const auto &message : owner.messages())
            noticed = noticed || message.second.contains("NOTICE_LONG_BROADCAST");
        // Both directions count: an accepted notice must arrive, and a refused one must not.
        QCOMPARE(noticed, status == 200);
    }

    // Each user's broker account reads the topics of that user's running lives only, from the
    // start's answer on and until the live ends.
    void brokerReadersOwnLivesOnly()
    {
        // Two users, each with a running live and a broker account. The services decide who may
        // read what, and the test observes it through real subscriptions.
        MosquittoBroker broker;
        const ServicesStandIn::User other = m_services->addUser("other@talvo.test");
        // Added before the broker starts, as brokerForTheServices() does for the seeded user.
        QVERIFY(!broker.addUser(other.userCode).isEmpty());
        QVERIFY2(brokerForTheServices(broker), qPrintable(broker.error()));
        const QString a = m_services->userCode();
        const qint64 seqA = startDirectLive();
        const qint64 seqB = startDirectLive(other.liveCookies());
        QVERIFY(seqA > 0 && seqB > 0);
        const QString statusA = QString("talvo/live/%1/priv/status").arg(seqA);
        const QString statusB = QString("talvo/live/%1/priv/status").arg(seqB);
        // Both readers ask for every live at once. They must still receive only their own, so the
        // rights have to be applied to each message and not to the pattern they subscribed to.
        MosquittoSubscriber readerA(broker.port(), a, broker.passwordOf(a), "talvo/live/#");
        MosquittoSubscriber readerB(broker.port(), other.userCode, broker.passwordOf(other.userCode), "talvo/live/#");
        // The same account asks for the foreign topic by its exact name, in case a pattern and a
        // full name are treated differently.
        MosquittoSubscriber exactB(broker.port(), other.userCode, broker.passwordOf(other.userCode), statusA);
        // The foreign subscription is confirmed as well. What is denied shows later, in the
        // message that does not come.
        QVERIFY(readerA.waitSubscribed() && readerB.waitSubscribed() && exactB.waitSubscribed());

        // Published past the services, straight through the broker, so that only the reading
        // rights are under test.
        QVERIFY(broker.publishAsService(statusA, "for A"));
        QVERIFY(broker.publishAsService(statusB, "for B"));
        QVERIFY(readerA.waitForMessage(statusA, "for A"));
        QVERIFY(readerB.waitForMessage(statusB, "for B"));
        // B's messages came after A's: B's account would have had A's by now.
        QVERIFY(!readerB.waitForMessage(statusA, "for A", nullptr, 0));
        QVERIFY(!exactB.waitForMessage(statusA, "for A", nullptr, 0));
        // The last argument is a waiting time of 0: it asks only what has arrived by now.
        QVERIFY(!readerA.waitForMessage(statusB, "for B", nullptr, 0));

        // An ended live is read by nobody; the user's other live still is.
        const qint64 seqA2 = startDirectLive();
        QVERIFY(seqA2 > 0);
        // Ends the first live while the second one of the same user goes on, so the right to read
        // has to be withdrawn for one number and not for the whole user.
        QCOMPARE(sendJson("POST", QString("/talvo_pc/api/live/direct/v2/%1/end").arg(seqA), {{"reason", "x"}}, live()).status, 200);
        QVERIFY(broker.publishAsService(statusA, "after the end"));
        // Sent after the message to the ended live and read by the same subscriber. When this one
        // has come, the earlier one would have come before it.
        QVERIFY(broker.publishAsService(QString("talvo/live/%1/priv/status").arg(seqA2), "second live"));
        QVERIFY(readerA.waitForMessage(QString("talvo/live/%1/priv/status").arg(seqA2), "second live"));
        QVERIFY(!readerA.waitForMessage(statusA, "after the end", nullptr, 0));
    }

    // Lives are numbered at random within what the studio holds (32 bits), not one after another.
    void videoSeqsAreRandom()
    {
        // Six lives of one user, none of them ended in between, so several can run at once.
        QList<qint64> seqs;
        for (int i = 0; i < 6; ++i)
            seqs << startDirectLive();
        for (int i = 0; i < seqs.size(); ++i) {
            // The upper bound is the greatest signed 32-bit number, the lower one makes nine
            // digits the least. A start that failed gives -1 and is caught here as well.
            QVERIFY2(seqs[i] >= 100000000 && seqs[i] <= 2147483647, qPrintable(QString::number(seqs[i])));
            // Compares each number with all earlier ones. A distance of 0 or 1 fails, so 500 and
            // 501 would be refused as a sequence, while 500 and 502 pass.
            for (int j = 0; j < i; ++j)
                QVERIFY2(qAbs(seqs[i] - seqs[j]) > 1, qPrintable(QString("%1 %2").arg(seqs[i]).arg(seqs[j])));
        }
    }
};

TVC_TEST_GUILESS_MAIN(ServicesTest)
#include "tst_services.moc"
