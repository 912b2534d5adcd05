// frontkit's sign-in services without the studio: the token and code of redirect addresses,
// addresses as log lines show them, the local callback server over real loopback requests, the
// shopping-live device id and store sign-in page from a loopback server, and the registry and
// browser without the studio's object.
#include "frontkit.h"

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "Registry.h"
#include "TestEnvironment.h"
#include "application.h"
#include "paths.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

Q_DECLARE_METATYPE(tvc::test::HttpTestResponse)

namespace {

struct Answer {
    int status = 0;
    QByteArray body;
};

Answer get(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(10000))
        return {};
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return answer;
}

void setService(const QString &key, const QString &value)
{
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Services/") + key, value);
}

} // namespace

class tst_frontkit_login : public QObject {
    Q_OBJECT

private slots:
    void tokenAndCode_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        QTest::newRow("token in the fragment") << "http://r/cb#access_token=t1&scope=a" << "t1" << "";
        QTest::newRow("token in the query") << "http://r/cb?access_token=t2" << "t2" << "";
        QTest::newRow("fragment before query") << "http://r/cb?access_token=q#access_token=f" << "f" << "";
        QTest::newRow("code in the query") << "http://r/cb?state=1&code=abc" << "" << "abc";
        QTest::newRow("code in the fragment") << "http://r/cb#code=xyz" << "" << "xyz";
        QTest::newRow("query before fragment") << "http://r/cb?code=q#code=f" << "" << "q";
        QTest::newRow("decoded") << "http://r/cb?code=a%2Fb%20c#access_token=x%3Dy" << "x=y" << "a/b c";
        QTest::newRow("empty values") << "http://r/cb?code=#access_token=" << "" << "";
        QTest::newRow("neither") << "http://r/cb?error=access_denied" << "" << "";
        QTest::newRow("no address") << "" << "" << "";
    }

    void tokenAndCode()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, code);
        QCOMPARE(tvc_get_oauth_token_from_url(url), token);
        QCOMPARE(tvc_get_code_from_url(url), code);
    }

    void urlsForLogs_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logged");
        QTest::newRow("query and fragment") << "https://a.example/p/q?token=s#access_token=t" << "https://a.example/p/q";
        QTest::newRow("user info") << "https://user:pw@a.example/p" << "https://a.example/p";
        QTest::newRow("app link") << "selective://close?token=s" << "selective://close";
        QTest::newRow("not an address") << "::bad?token=s" << "::bad";
    }

    void urlsForLogs()
    {
        QFETCH(QString, url);
        QFETCH(QString, logged);
        QCOMPARE(tvc_url_for_log(url), logged);
    }

    // Only GETs of the path reach the callback, on the main thread; a request it does not await
    // gets an error page and the server waits on; the awaited one ends the server.
    void callbackServer()
    {
        QList<QJsonObject> queries;
        QList<QString> addresses;
        QString address;
        const bool started = tvc_run_http_server("/oauth2/cb", address, [&](const QString &at, const QJsonObject &query) {
            if (QThread::currentThread() != qApp->thread())
                return false;
            queries << query;
            addresses << at;
            return query.value("state").toString() == QLatin1String("ok");
        });
        QVERIFY(started);
        QVERIFY2(QRegularExpression("^127\\.0\\.0\\.1:[0-9]+$").match(address).hasMatch(), qPrintable(address));
        const QString base = QStringLiteral("http://") + address;

        QCOMPARE(get(base + "/other?code=1").status, 404);
        QCOMPARE(get(base + "/oauth2/cb/more?state=ok").status, 404);
        QVERIFY(queries.isEmpty());

        const Answer refused = get(base + "/oauth2/cb?state=forged&code=x");
        QCOMPARE(refused.status, 400);
        QCOMPARE(queries.size(), 1);

        const Answer accepted = get(base + "/oauth2/cb?state=ok&code=a%2Fb%20c&code=second");
        QCOMPARE(accepted.status, 200);
        QVERIFY(accepted.body.contains("<html>"));
        QCOMPARE(queries.size(), 2);
        QCOMPARE(queries.last(), (QJsonObject{{"state", "ok"}, {"code", "a/b c"}}));
        QCOMPARE(addresses.last(), address);

        // Done: the port no longer answers.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(address.section(':', 1).toUInt()));
        QVERIFY(!socket.waitForConnected(2000) || !socket.waitForReadyRead(2000));
    }

    void callbackServerStopped()
    {
        QString address;
        int calls = 0;
        QVERIFY(tvc_run_http_server("/cb", address, [&](const QString &, const QJsonObject &) { return ++calls > 0; }));
        tvc_stop_http_server(address);
        QCOMPARE(get(QStringLiteral("http://") + address + "/cb").status, 0);
        QCOMPARE(calls, 0);
        QString untouched = QStringLiteral("kept");
        QVERIFY(!tvc_run_http_server("", untouched, [](const QString &, const QJsonObject &) { return true; }));
        QCOMPARE(untouched, QStringLiteral("kept"));
    }

    // Random, kept in the user's registry, the same on every call.
    void shoppingDeviceId()
    {
        const QString id = tvc_get_keltoshopping_deviceId();
        QVERIFY(QUuid(id).isNull() == false);
        QCOMPARE(tvc_get_keltoshopping_deviceId(), id);
        QCOMPARE(tvc::platform::registryValue(tvc_product_registry_key(), "KeltoShoppingDeviceId").toString(), id);
        QVERIFY(tvc::platform::removeRegistryValue(tvc_product_registry_key(), "KeltoShoppingDeviceId"));
        QVERIFY(tvc_get_keltoshopping_deviceId() != id);
    }

    // The store page is the studio's request: without the studio it fails once, on the main
    // thread, and nothing is sent.
    void storeLoginUrlWithoutTheStudio()
    {
        HttpTestServer server;
        QVERIFY(server.start());
        server.route("GET", "/store-login", HttpTestResponse::json("{\"stalloLoginUrl\":\"https://s.example\"}"));
        setService("KeltoShoppingStoreLoginApi", server.urlString("/store-login"));
        QStringList answers;
        tvc_keltoshopping_get_store_login_url(
            nullptr, [&answers](const QString &url) { answers << url; },
            [&answers]() { answers << (QThread::currentThread() == qApp->thread() ? "fail" : "off fail"); });
        QVERIFY(answers.isEmpty());
        QVERIFY(QTest::qWaitFor([&answers] { return !answers.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        QCOMPARE(answers, QStringList{"fail"});
        QCOMPARE(server.requestCount(), 0);
    }

    // Without the studio's object nothing registers, no sign-in runs and no browser opens.
    void withoutTheStudio()
    {
        QVERIFY(!tvc_register_login_info(nullptr));
        QCOMPARE(tvc_get_login_info_count(), 0);
        QVERIFY(!tvc_find_login_info(QStringLiteral("Twitch")));
        QList<bool> answers;
        tvc::test::LogCapture log;
        QVERIFY(!tvc_login_async([&answers](bool ok, const QJsonObject &result) { answers << (ok || !result.isEmpty()); },
                                 QStringLiteral("Twitch"), TVCLoginInfo::UseForChannel, nullptr));
        QCOMPARE(answers, QList<bool>{false});
        QVERIFY(log.contains(QStringLiteral("no sign-in available for platform Twitch")));
        QJsonObject result;
        QVERIFY(!tvc_browser_view(result, QUrl("http://127.0.0.1:9/"), {}, QStringLiteral("x"),
                                  [](QJsonObject &, const QString &, const QMap<QString, QString> &) {
                                      return TVC_RESULT_CHECKING_DONE;
                                  },
                                  nullptr, false));
        QVERIFY(!tvc_get_global_config());
    }
};

// The HTTP client runs with an application object of the common library's kind.
using App = tvc::Application<QApplication>;
TVC_TEST_MAIN_APP(App, tst_frontkit_login)

#include "tst_frontkit_login.moc"
