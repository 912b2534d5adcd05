// The plain and the signed request builder, checked on the raw requests a loopback server records.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TVCHmacNetworkReplyBuilder.h"
#include "TVCNetworkReplyBuilder.h"

#include <Registry.h>
#include <paths.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(std::function<void(TVCNetworkReplyBuilder &)>)

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

namespace {

const QByteArray kProdKey = "P1aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const QByteArray kDevKey = "D2bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const QByteArray kServiceKey = "S3cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc";

void setSetupValue(const QString &key, const QString &value)
{
    QSettings settings(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("setup/") + key, value);
}

void setDevServer(bool on)
{
    tvc::platform::setRegistryValue(tvc_product_registry_key(), QStringLiteral("DevServer"), on);
}

// Sends with the builder and waits for the reply's end; the reply is deleted.
QNetworkReply::NetworkError finish(QNetworkReply *reply, int *status = nullptr)
{
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!reply->isFinished()) {
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!done.wait(10000))
            return QNetworkReply::TimeoutError;
    }
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error();
}

// The names of the query items in the order they were sent.
QStringList itemNames(const RecordedRequest &request)
{
    QStringList names;
    for (const auto &item : request.queryItems)
        names << item.first;
    return names;
}

} // namespace

class TestRequestBuilders : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_server.start() != 0);
        m_server.clear();
        m_server.setDefaultResponse(HttpTestResponse::ok("ok"));
        setSetupValue("GatewayKey", kProdKey);
        setSetupValue("DevGatewayKey", kDevKey);
        setSetupValue("ServiceKey", kServiceKey);
        setDevServer(false);
    }
    void cleanup() { m_server.stop(); }

    void queryItemsReplaceTheUrlQuery_data()
    {
        QTest::addColumn<QVariantMap>("items");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("no items: own query kept") << QVariantMap() << QByteArray("/p?keep=1&z=2");
        QTest::newRow("items replace it, sorted and encoded")
            << QVariantMap{{"b", "x y"}, {"a", "1&2"}, {"c", QString::fromUtf8("é~-._")}}
            << QByteArray("/p?a=1%262&b=x%20y&c=%C3%A9~-._");
    }
    void queryItemsReplaceTheUrlQuery()
    {
        QFETCH(QVariantMap, items);
        QFETCH(QByteArray, target);
        TVCNetworkReplyBuilder builder(m_server.urlString("/p?keep=1&z=2"));
        // Set in reverse order: the output order comes from the keys.
        for (auto it = items.end(); it != items.begin();) {
            --it;
            builder.addQuery(it.key(), it.value());
        }
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        QCOMPARE(m_server.lastRequest().target, target);
    }

    void bodyForms_data()
    {
        QTest::addColumn<std::function<void(TVCNetworkReplyBuilder &)>>("fill");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("raw wins over form and json") << std::function<void(TVCNetworkReplyBuilder &)>(
            [](TVCNetworkReplyBuilder &b) {
                b.setBody("raw").addFormData("a", "1").addJsonField("j", 1);
            }) << QByteArray("raw");
        QTest::newRow("form wins over json, sorted, %20 %26") << std::function<void(TVCNetworkReplyBuilder &)>(
            [](TVCNetworkReplyBuilder &b) {
                b.addFormData("z", "x y").addFormData("a", "1&2").addJsonField("j", 1);
            }) << QByteArray("a=1%262&z=x%20y");
        QTest::newRow("empty object, array sent") << std::function<void(TVCNetworkReplyBuilder &)>(
            [](TVCNetworkReplyBuilder &b) {
                b.setJsonObject(QJsonObject()).appendJsonArray(1).appendJsonArray("two");
            }) << QJsonDocument(QJsonArray{1, "two"}).toJson(QJsonDocument::Indented);
        QTest::newRow("nothing set") << std::function<void(TVCNetworkReplyBuilder &)>(
            [](TVCNetworkReplyBuilder &) {}) << QByteArray();
    }
    void bodyForms()
    {
        QFETCH(std::function<void(TVCNetworkReplyBuilder &)>, fill);
        QFETCH(QByteArray, body);
        TVCNetworkReplyBuilder builder(m_server.url("/body"));
        fill(builder);
        builder.setContentType("application/x-test");
        QCOMPARE(finish(builder.post()), QNetworkReply::NoError);
        const RecordedRequest sent = m_server.lastRequest();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-test"));
    }

    void headersAndCookies()
    {
        TVCNetworkReplyBuilder builder(m_server.url("/h"));
        builder.setHeaders({{"X-Both", "first"}, {"X-Only-First", 1}})
            .setRawHeader("X-Both", "second")
            .setCookie(QStringLiteral("a=1; b=two"));
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        RecordedRequest sent = m_server.lastRequest();
        QCOMPARE(sent.header("X-Both"), QByteArray("second"));
        QCOMPARE(sent.header("X-Only-First"), QByteArray("1"));
        QCOMPARE(sent.header("Cookie"), QByteArray("a=1; b=two"));

        // A list that yields no cookie removes the header set before.
        builder.setCookie(QList<QVariant>{QVariant(3), QVariant(QStringLiteral(""))});
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        QVERIFY(!m_server.lastRequest().hasHeader("Cookie"));
        // The manager's own cookie store adds nothing either.
        TVCNetworkReplyBuilder::sharedManager()->cookieJar()->insertCookie(QNetworkCookie("jar", "1"));
        builder.setCookie(QList<QVariant>{QByteArray("c=3"), QStringLiteral("d=4")});
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        QCOMPARE(m_server.lastRequest().header("Cookie"), QByteArray("c=3; d=4"));
    }

    void redirectsOnlyToTheSameOrigin()
    {
        m_server.route("GET", "/same", HttpTestResponse::redirect(302, "/landed"));
        m_server.route("GET", "/other",
                       HttpTestResponse::redirect(302, QStringLiteral("http://localhost:%1/landed")
                                                           .arg(m_server.port()).toUtf8()));
        m_server.route("GET", "/landed", HttpTestResponse::ok("here"));

        // The paths asked, in order; Qt may send a request again on a fresh connection when the
        // server closed the kept one, so a repeat right after itself counts once.
        const auto paths = [this] {
            QList<QByteArray> asked;
            for (const RecordedRequest &request : m_server.requests())
                if (asked.isEmpty() || asked.last() != request.path)
                    asked << request.path;
            return asked;
        };
        m_server.clear();
        int status = 0;
        QCOMPARE(finish(TVCNetworkReplyBuilder(m_server.url("/same")).get(), &status), QNetworkReply::NoError);
        QCOMPARE(status, 200);
        QCOMPARE(paths(), (QList<QByteArray>{"/same", "/landed"}));

        m_server.clear();
        QVERIFY(finish(TVCNetworkReplyBuilder(m_server.url("/other")).get()) != QNetworkReply::NoError);
        QCOMPARE(paths(), QList<QByteArray>{"/other"});
    }

    void signedModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("devServer");
        QTest::addColumn<QByteArray>("key"); // empty: unsigned
        QTest::newRow("mode 1, production") << 1 << false << kProdKey;
        QTest::newRow("mode 1, DevServer") << 1 << true << kDevKey;
        QTest::newRow("mode 2") << 2 << false << kServiceKey;
        QTest::newRow("mode 2, DevServer: same key") << 2 << true << kServiceKey;
        QTest::newRow("mode 0") << 0 << false << QByteArray();
        QTest::newRow("mode 7") << 7 << true << QByteArray();
    }
    void signedModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, devServer);
        QFETCH(QByteArray, key);
        setDevServer(devServer);
        TVCHmacNetworkReplyBuilder builder(m_server.urlString("/gw?old=1"), mode);
        builder.addQuery("z", "last item").addQuery("a", "first")
            .setHeaders({{"X-Caller", "mine"}})
            .setRawHeader("X-talvo-device", "raw wins");
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        const RecordedRequest sent = m_server.lastRequest();

        if (key.isEmpty()) {
            QCOMPARE(sent.target, QByteArray("/gw?a=first&z=last%20item"));
        } else {
            const auto check = HttpTestServer::verifySignedUrl(sent, key);
            QVERIFY2(check.valid, qPrintable(check.reason));
            QCOMPARE(itemNames(sent), QStringList({"a", "z", "msgpad", "md"}));
        }
        QCOMPARE(sent.header("X-talvo-device"), QByteArray("raw wins"));
        if (mode == 1) {
            QVERIFY(!sent.hasHeader("X-Caller"));
            QCOMPARE(sent.header("Accept-Language"), QByteArray("en_US"));
            QVERIFY(sent.hasHeader("X-talvo-usercode"));
            QCOMPARE(sent.header("X-talvo-usercode"), QByteArray());
        } else {
            QCOMPARE(sent.header("X-Caller"), QByteArray("mine"));
            QVERIFY(!sent.hasHeader("X-talvo-usercode"));
        }
    }

    void eachSendSignsAnew()
    {
        TVCHmacNetworkReplyBuilder builder(m_server.url("/gw"), 1);
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        const auto first = HttpTestServer::verifySignedUrl(m_server.lastRequest(), kProdKey);
        QVERIFY(first.valid);
        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > first.msgpadMs());
        QCOMPARE(finish(builder.get()), QNetworkReply::NoError);
        const auto second = HttpTestServer::verifySignedUrl(m_server.lastRequest(), kProdKey);
        QVERIFY2(second.valid, qPrintable(second.reason));
        QVERIFY(second.msgpadMs() > first.msgpadMs());
        QCOMPARE(m_server.lastRequest().queryValues("msgpad").size(), 1);
    }

    void signingModeWithoutKeySendsNothing()
    {
        tvc::test::LogCapture log;
        setSetupValue("GatewayKey", QString());
        QVERIFY(finish(TVCHmacNetworkReplyBuilder(m_server.url("/gw"), 1).get()) != QNetworkReply::NoError);
        setSetupValue("ServiceKey", QString());
        QVERIFY(finish(TVCHmacNetworkReplyBuilder(m_server.url("/gw"), 2).get()) != QNetworkReply::NoError);
        QCOMPARE(m_server.requestCount(), 0);
        QCOMPARE(log.count("not configured", "TalvoSetup"), 2);
        // Control: the development key is still there and the same request goes out.
        setDevServer(true);
        QCOMPARE(finish(TVCHmacNetworkReplyBuilder(m_server.url("/gw"), 1).get()), QNetworkReply::NoError);
        QCOMPARE(m_server.requestCount(), 1);
    }

private:
    HttpTestServer m_server;
};

TVC_TEST_MAIN_APP(QCoreApplication, TestRequestBuilders)
#include "tst_request_builders.moc"
