// The TV platform against a loopback server: the request layer's error envelopes and service
// codes with their alerts, signals and error records, the token-expired handling, the signed
// URL and cookies, the browserless sign-in with its redirects, the token kept protected in the
// cookie configuration through a private keyring, and the account's channel refresh, user
// information, comment options and thumbnail upload. No query value reaches a log line.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "SecretServiceSession.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformKeltoTV.h"
#include "UserDataProtection.h"
#include "channel-data.h"
#include "paths.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <util/config-file.h>

#include <memory>
#include <optional>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

// Lets HttpTestResponse travel in a QVariant, which QTest::addColumn and QFETCH need for the
// refreshFailures, userInfoDefaults and upload tables. It stands at global scope because the macro
// specialises a Qt template, and before the class so that the specialisation is known where those
// tables use it.
Q_DECLARE_METATYPE(tvc::test::HttpTestResponse)

namespace {

// Shared by both ends: initTestCase writes it to services.ini for the platform to sign with, and
// verifySignedUrl recomputes the signature from it. A change on one side alone makes the signature
// checks fail.
const QByteArray kKey = "keltotv-test-key";
const QString kClientId = QStringLiteral("Qa7Lm2Vx9Rt4Kp1Yc8Wd");
const QString kClientSecret = QStringLiteral("Hd4Tq9Lz2B");
// Newline-separated name=value pairs, as a channel record stores them. The request tests look for
// each pair in the Cookie header, while the refresh tests expect this whole text back in the
// records.
const QString kCookie = QStringLiteral("KID_SES=ses-4711\nkid_inf=inf-4711\nKID_AUT=aut-4711");
// Given to the platform as its channel's id and expected back as the first argument of
// channelExpired in tokenExpiry.
const QString kUuid = QStringLiteral("{keltotv-channel-1}");

config_t *cookies()
{
    // The static_cast relies on qApp being a TVCApp, so these helpers work only under a test main
    // that creates one.
    return static_cast<TVCApp *>(qApp)->CookiesConfig();
}

// Reads the text as it is stored, without the decoding that Token::load does, so a test can tell a
// protected value from a plain one.
QString savedText(const char *key)
{
    // config_get_string gives null for a key with no value. Turning it into "" makes a removed key
    // and an empty one look alike, which is what the "token is gone" checks rely on.
    const char *value = config_get_string(cookies(), "KeltoTVToken", key);
    return QString::fromUtf8(value ? value : "");
}

HttpTestResponse json(int status, const QByteArray &body)
{
    return HttpTestResponse::json(body, status);
}

// What one JSON request reported.
struct Outcome {
    // Set by whichever callback runs. Still false after the wait, it tells a request that never
    // answered from one that failed.
    bool done = false;
    bool ok = false;
    bool expired = false;
    // 0 on success, but a failure can report 0 too, as the "code as a string" row shows, so look
    // at ok before reading this.
    int code = 0;
    QJsonDocument doc;
};

} // namespace

// Qt Test runs each private slot without arguments as a test, and a slot named with the _data
// suffix as its table. The helpers that come first are therefore plain private methods, which lets
// signIn(tv) share its name with the signIn test. The server and the keyring serve the whole run,
// while the platform is made anew by the tests that need one.
class tst_keltotv_platform : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    // Started once in initTestCase and kept as a member so that it lasts as long as the tests that
    // save and load tokens.
    tvc::test::SecretServiceSession m_keyring;
    // Owns the platform under test. The raw pointers that platform() hands out are valid until the
    // next platform() call or cleanup().
    std::unique_ptr<TVCPlatformKeltoTV> m_platform;

    void setService(const char *key, const QString &value)
    {
        // The QSettings object is local on purpose: its destructor writes pending changes out, so
        // the value is in services.ini when this returns.
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Services/") + QLatin1String(key), value);
    }

    // Builds a fresh platform with the same channel data each time, so no token, nickname or
    // opened live carries over from an earlier one. The previous platform is destroyed by the
    // assignment, and pointers to it must not be used afterwards.
    TVCPlatformKeltoTV *platform()
    {
        m_platform = std::make_unique<TVCPlatformKeltoTV>();
        // Two of these values show up in requests: the cookie becomes the Cookie header, and
        // "chan-77" fills the %1 of the upload address, which upload() routes as
        // /channels/chan-77/images.
        m_platform->setInitData({{channel_data::g_channelUUID, kUuid},
                                 {channel_data::g_channelName, QStringLiteral("KELTO TV")},
                                 {channel_data::g_nickName, QStringLiteral("Kelto Tester")},
                                 {QStringLiteral("cookie"), kCookie},
                                 {channel_data::g_subChannelId, QStringLiteral("chan-77")}});
        return m_platform.get();
    }

    // Turns the callback interface into a plain return value: it sends the request, runs until one
    // callback has filled the Outcome, and returns a copy. Both alert flags and notify go straight
    // through to the platform.
    Outcome getJson(TVCPlatformKeltoTV *tv, const QString &path, bool showAlert, bool alertOther, bool notify = false,
                    QObject *receiver = nullptr)
    {
        // Shared with the callbacks by value, so a reply that comes after the wait has given up
        // still writes to living memory and not to a dead stack frame.
        auto outcome = std::make_shared<Outcome>();
        tv->getJson({m_server.url(path), QString(), true}, "Kelto TV test request",
                    [outcome](const QJsonDocument &doc) { *outcome = {true, true, false, 0, doc}; },
                    [outcome](bool expired, int code) { *outcome = {true, false, expired, code, {}}; }, receiver, 0,
                    {}, notify, showAlert, alertOther);
        // The wait's own result is dropped. On a timeout the caller gets an Outcome whose done is
        // false and has to check it, or compare a code that differs from the default 0.
        waitFor([outcome]() { return outcome->done; }, 15000);
        return *outcome;
    }

    // The sign-in's result, with the requests the server saw.
    std::optional<bool> signIn(TVCPlatformKeltoTV *tv)
    {
        // The optional inside keeps three results apart: true, false, and no answer within 15
        // seconds. Comparing with std::optional<bool>(ok) therefore fails on a timeout as well as
        // on the wrong result.
        auto result = std::make_shared<std::optional<bool>>();
        tv->requestToken([result](bool ok, QNetworkReply::NetworkError) { *result = ok; });
        waitFor([result]() { return result->has_value(); }, 15000);
        return *result;
    }

    void routeToken(const QByteArray &body)
    {
        // The answer is 200 whatever the query holds, so a token request with an empty or odd code
        // still gets this body. The "code=a=b" row of signIn depends on that.
        m_server.route("GET", "/oauth/token", json(200, body));
    }

    // An authorize page whose script goes on to `next`, in the quote given.
    static HttpTestResponse page(const QString &next, char quote = '"')
    {
        // The address goes into the script unescaped, so it must not contain the quote in use. For
        // example, page("/a", '\'') gives location.replace('/a').
        HttpTestResponse response(200);
        response.setHeader("Content-Type", "text/html");
        // The leading QByteArray is needed: a bare string literal plus a char would be pointer
        // arithmetic, not joining of text.
        response.body = QByteArray("<html><script>location.replace(") + quote + next.toUtf8() + quote
                        + ");</script></html>";
        return response;
    }

    // Worked out at each call because the address depends on the running server. It must equal the
    // KeltoTvAuthorizeRedirectUrl set in initTestCase, since the sign-in recognises its end by it.
    // None of the tests registers a route for it.
    QString redirectUrl() const { return m_server.urlString(QStringLiteral("/signed-in")); }

    // A sign-in that succeeds with the token "fresh-token".
    void routeSignIn()
    {
        // The authorize page leads straight to the redirect address, without hops. "expires_in" is
        // a string below because a number is not counted, as tokenReplies shows.
        m_server.route("GET", "/oauth/authorize", page(redirectUrl() + QStringLiteral("?code=c1")));
        routeToken(R"({"access_token":"fresh-token","expires_in":"3600"})");
    }

    // Refreshes the account through getChannelList and waits for the records. An empty list can
    // also mean that the wait ran out, so the tests compare the size before they read a record.
    QList<QVariantMap> refresh(TVCPlatformKeltoTV *tv, const QVariantMap &record)
    {
        // Held by a shared pointer for the same reason as in getJson: the callback may outlive
        // this call.
        auto list = std::make_shared<std::optional<QList<QVariantMap>>>();
        tv->getChannelList(QStringLiteral("KELTO TV"), record,
                           [list](const QList<QVariantMap> &records) { *list = records; }, false);
        waitFor([list]() { return list->has_value(); }, 15000);
        return list->value_or(QList<QVariantMap>());
    }

    // The account record that a refresh starts from. Its status 7 differs from the 0, 4 and 5 that
    // refreshFailures expects, so a status left untouched shows up there, while
    // refreshThreeChannels expects the 7 to be carried into each channel's record.
    QVariantMap seededRecord() const
    {
        return {{channel_data::g_channelUUID, kUuid},
                {channel_data::g_channelName, QStringLiteral("KELTO TV")},
                {QStringLiteral("cookie"), kCookie},
                {channel_data::g_channelStatus, 7}};
    }

private slots:
    // The order matters: the keyring is in use before a token is saved, the server runs before its
    // addresses are written to services.ini, and InitGlobalConfig comes last, when the folders and
    // settings are in place. If a check here fails, Qt Test runs none of the tests.
    void initTestCase()
    {
        // Makes the type known to Qt's meta-object system at run time, which queued signals and
        // signal spies need to carry a value of it.
        qRegisterMetaType<QNetworkReply::NetworkError>();
        QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error()));
        m_keyring.useInThisProcess();
        // mkpath also succeeds for a folder that exists already, so a reused user folder does no
        // harm.
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(m_server.start());
        setService("TVC_PC_HMAC_KEY_ACT", QString::fromLatin1(kKey));
        setService("KeltoTvAuthorizeUrl", m_server.urlString(QStringLiteral("/oauth/authorize")));
        setService("KeltoTvAuthorizeRedirectUrl", redirectUrl());
        setService("KeltoTvTokenUrl", m_server.urlString(QStringLiteral("/oauth/token")));
        setService("KeltoTvClientId", kClientId);
        setService("KeltoTvClientSecret", kClientSecret);
        setService("KeltoTvChannelsUrl", m_server.urlString(QStringLiteral("/channels")));
        setService("KeltoTvUserInfoUrl", m_server.urlString(QStringLiteral("/user")));
        // refreshThreeChannels compares the Referer with the server's address for an empty path,
        // not with this text, so the two have to be kept in step.
        setService("KeltoTvSiteAddress", m_server.urlString(QStringLiteral("/")));
        // Not on the loopback server: userInfoDefaults only compares it as text with the head
        // image the platform falls back to.
        setService("KeltoTvDefaultHeadImageUrl", QStringLiteral("https://tv.example/default-head.png"));
        // %1 takes the live's id; with no live opened it is -1, so commentOptions routes
        // /lives/-1/comment-options.
        setService("KeltoTvCommentOptionsUrl", m_server.urlString(QStringLiteral("/lives/%1/comment-options")));
        setService("KeltoTvUploadImageUrl", m_server.urlString(QStringLiteral("/channels/%1/images")));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitGlobalConfig());
    }

    // Qt Test runs this before each test and each data row. Clearing the recorded requests makes
    // request counts and lastRequest() speak of the current row only.
    void init()
    {
        m_server.clearRoutes();
        m_server.clear();
        // A sign-in that worked leaves its token saved. Without this, the "nothing saved" rows of
        // refreshFailures could find the token of an earlier row and go on to ask for the
        // channels.
        TVCPlatformKeltoTV::Token::remove();
    }

    // Runs after each test or row, also when a check in it failed, so a platform does not live on
    // into the next one.
    void cleanup() { m_platform.reset(); }

    // A 2xx JSON body is a success whatever it holds, the signed URL carries the channel's
    // login cookies.
    void successIsAnyJsonOfA2xx()
    {
        TVCPlatformKeltoTV *tv = platform();
        // The body holds an "errorCode" next to a 200 to show that the HTTP status decides: the
        // document reaches the success callback unchanged, and nothing is taken for a service
        // error.
        m_server.route("GET", "/lives", json(200, R"({"errorCode":10003,"errorMessage":"looks like an error"})"));
        // A spy records only what is emitted after it is made, so it has to come before the
        // request.
        QSignalSpy failed(tv, &TVCPlatformKeltoTV::apiRequestFailed);
        const Outcome outcome = getJson(tv, QStringLiteral("/lives"), true, true);
        QVERIFY(outcome.done && outcome.ok);
        QCOMPARE(outcome.doc.object().value("errorCode").toInt(), 10003);
        QVERIFY(failed.isEmpty());
        const RecordedRequest request = m_server.lastRequest();
        // The signature is checked on the request as the server received it, with the same key the
        // platform read from services.ini.
        QVERIFY(HttpTestServer::verifySignedUrl(request, kKey).valid);
        const QByteArray cookie = request.header("Cookie");
        for (const char *pair : {"KID_SES=ses-4711", "kid_inf=inf-4711", "KID_AUT=aut-4711"})
            QVERIFY2(cookie.contains(pair), cookie.constData());
    }

    // Envelope form x status -> code, alert, signal; tokenExpired only for 401 with 10001.
    void failures_data()
    {
        // The expected code depends on the top-level "code" member. A number is reported as it is,
        // a string gives 0, and a body without that member or without JSON gives -10000. Error
        // texts under other names, such as "errorCode" or "rtn_cd", thus count as having no code.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("signal"); // apiRequestFailed's argument
        // The general text, used where a code has no alert of its own. failures() compares with
        // the same literal to know which rows fall silent when alertOther is off, so both places
        // must change together.
        const QString unknown = QStringLiteral("main.message.error.keltotv.service.unknown");
        QTest::newRow("2xx not JSON") << 200 << QByteArray("<html>") << -10000 << unknown << 0;
        QTest::newRow("2xx empty") << 200 << QByteArray() << -10000 << unknown << 0;
        // The only row with signal 1. The next two rows each change one half of the pair, the
        // status or the code, and neither counts as expired.
        QTest::newRow("401 10001 expired") << 401 << QByteArray(R"({"code":10001,"message":"expired"})") << 10001
                                           << QStringLiteral("Live.Check.LiveInfo.Refresh.KeltoTV.Expired") << 1;
        QTest::newRow("400 10001 not expired") << 400 << QByteArray(R"({"code":10001,"message":"m"})") << 10001
                                               << unknown << 0;
        QTest::newRow("401 other code") << 401 << QByteArray(R"({"code":10004,"message":"m"})") << 10004 << unknown
                                        << 0;
        QTest::newRow("10002") << 400 << QByteArray(R"({"code":10002,"message":"m"})") << 10002
                               << QStringLiteral("broadcast.invalid.schedule") << 0;
        QTest::newRow("10006") << 400 << QByteArray(R"({"code":10006,"message":"m"})") << 10006
                               << QStringLiteral("broadcast.no.longer.valid") << 0;
        QTest::newRow("10010") << 409 << QByteArray(R"({"code":10010,"message":"m"})") << 10010
                               << QStringLiteral("main.message.error.keltotv.service.10010") << 0;
        // "code" is there but is not a number, so it reads as 0 and not as -10000; the text
        // "10003" is not converted.
        QTest::newRow("code as a string") << 500 << QByteArray(R"({"code":"10003","message":"m"})") << 0 << unknown
                                          << 0;
        QTest::newRow("errorCode 10003") << 400 << QByteArray(R"({"errorCode":10003,"errorMessage":"m"})") << -10000
                                         << unknown << 0;
        QTest::newRow("rtn form") << 400 << QByteArray(R"({"rtn_cd":1,"rtn_msg":"m"})") << -10000 << unknown << 0;
        QTest::newRow("header form") << 400 << QByteArray(R"({"header":{"code":3,"message":"m"}})") << -10000
                                     << unknown << 0;
        QTest::newRow("404 HTML") << 404 << QByteArray("<html>gone</html>") << -10000 << unknown << 0;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, alert);
        QFETCH(int, signal);
        TVCPlatformKeltoTV *tv = platform();
        m_server.route("GET", "/lives", json(status, body));
        QSignalSpy failed(tv, &TVCPlatformKeltoTV::apiRequestFailed);
        // Expected to fire once for an expired token and not at all for the other failures, unlike
        // apiRequestFailed, which fires for each row with true or false.
        QSignalSpy closeDialog(tv, &TVCPlatformKeltoTV::closeDialogByExpired);
        {
            // Kept in a block of its own so that this answerer is gone before the second one below
            // takes over; each then counts only its own alerts.
            ModalAnswerer alerts;
            const Outcome outcome = getJson(tv, QStringLiteral("/lives"), true, true);
            QVERIFY(outcome.done && !outcome.ok);
            QCOMPARE(outcome.code, code);
            QCOMPARE(outcome.expired, signal == 1);
            QCOMPARE(alerts.texts.size(), 1);
            QVERIFY2(alerts.said(alert), qPrintable(alerts.texts.join(QLatin1Char('|'))));
        }
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toBool(), signal == 1);
        QCOMPARE(closeDialog.size(), signal == 1 ? 1 : 0);
        // The error type in the selected schedule is 1 for an expired token and 0 otherwise. A
        // missing value also reads as 0, so the other rows accept both. The third value, 2,
        // belongs to networkFailure.
        QCOMPARE(tv->getSelectedSchedule().value(channel_data::g_errorType).toInt(), signal == 1 ? 1 : 0);

        // alertOther off: only the codes with a text of their own still speak.
        ModalAnswerer quiet;
        // The call to platform() replaces the one that tv points to, so tv must not be used from
        // here on.
        const Outcome silent = getJson(platform(), QStringLiteral("/lives"), true, false);
        QCOMPARE(silent.code, code);
        // Silence is expected exactly for the general text: code 10004 says nothing here, while
        // 10002 and the expired token still show their own alert.
        QCOMPARE(quiet.texts.isEmpty(), alert == QLatin1String("main.message.error.keltotv.service.unknown"));
    }

    // A refused connection: -10001, the network alert and error record, no signal.
    void networkFailure()
    {
        // Starting and stopping a server yields a port that was free a moment ago and has no
        // listener now, so the connection is refused at once and the test need not sit through a
        // timeout.
        HttpTestServer closed;
        const quint16 port = closed.start();
        QVERIFY(port);
        closed.stop();
        TVCPlatformKeltoTV *tv = platform();
        QSignalSpy failed(tv, &TVCPlatformKeltoTV::apiRequestFailed);
        ModalAnswerer alerts;
        // The getJson helper is not used here, because this test needs postJson and an address
        // outside m_server.
        auto outcome = std::make_shared<Outcome>();
        tv->postJson({QUrl(QStringLiteral("http://127.0.0.1:%1/lives").arg(port)), QString(), true}, {},
                     "Kelto TV test request", [outcome](const QJsonDocument &) { *outcome = {true, true, false, 0, {}}; },
                     [outcome](bool expired, int code) { *outcome = {true, false, expired, code, {}}; }, nullptr, 1, {},
                     true, true, true);
        QVERIFY(waitFor([outcome]() { return outcome->done; }, 15000));
        // -10001 marks a request that got no HTTP answer, as opposed to the -10000 of an answer
        // without a usable code.
        QCOMPARE(outcome->code, -10001);
        QVERIFY(!outcome->expired);
        QVERIFY(failed.isEmpty());
        QVERIFY(alerts.said(QStringLiteral("login.check.note.network")));
        QCOMPARE(tv->getSelectedSchedule().value(channel_data::g_errorType).toInt(), 2);
    }

    // A receiver gone before its reply: no callback, no alert.
    void goneReceiverGetsNothing()
    {
        TVCPlatformKeltoTV *tv = platform();
        // The 300 ms delay leaves time to destroy the receiver while the reply is still on its
        // way.
        m_server.route("GET", "/slow", json(500, R"({"code":10002,"message":"m"})").delayed(300));
        auto receiver = std::make_unique<QObject>();
        bool called = false;
        ModalAnswerer alerts;
        tv->getJson({m_server.url(QStringLiteral("/slow")), QString(), true}, "Kelto TV test request",
                    [&called](const QJsonDocument &) { called = true; }, [&called](bool, int) { called = true; },
                    receiver.get(), 0, {}, false, true, true);
        // Makes sure that the request has reached the server before the receiver goes. Otherwise
        // the test could pass because nothing had been sent.
        QVERIFY(m_server.waitForRequests(1));
        receiver.reset();
        // The positive control: a later request on the same road is answered.
        const Outcome control = getJson(tv, QStringLiteral("/slow"), false, false);
        // The control uses the same delayed route and was sent later, so once its answer is in,
        // the first reply has had its time too. Only then does "not called" mean something. Its
        // alerts are off, which leaves the list checked below to the first request alone.
        QCOMPARE(control.code, 10002);
        QVERIFY(!called);
        QVERIFY(alerts.texts.isEmpty());
    }

    // Token expiry: showAlert off still removes the saved token and asks the store to ask; an
    // alert closed without OK tells the store nothing; the token held stays.
    void tokenExpiry_data()
    {
        // With an alert, the answer decides: OK emits channelExpired with toAsk false, closing it
        // emits nothing. Without an alert the signal goes out with toAsk true. The toAsk of the
        // last row is not read, since there is no signal to compare it with.
        QTest::addColumn<bool>("showAlert");
        QTest::addColumn<bool>("closeOnly");
        QTest::addColumn<int>("notices"); // channelExpired emitted
        QTest::addColumn<bool>("toAsk");
        QTest::newRow("no alert") << false << false << 1 << true;
        QTest::newRow("alert, OK") << true << false << 1 << false;
        QTest::newRow("alert closed") << true << true << 0 << false;
    }
    void tokenExpiry()
    {
        QFETCH(bool, showAlert);
        QFETCH(bool, closeOnly);
        QFETCH(int, notices);
        QFETCH(bool, toAsk);
        TVCPlatformKeltoTV *tv = platform();
        // The same token is put in memory and in the store, so that the end of the test can tell
        // which of the two copies was removed.
        tv->token.accessToken = QStringLiteral("held-token");
        tv->token.save();
        // Proves that there was something to remove; without it, the check for an empty saved
        // token could pass when the save did nothing.
        QVERIFY(!savedText("access_token").isEmpty());
        m_server.route("GET", "/lives", json(401, R"({"code":10001,"message":"expired"})"));
        QSignalSpy expired(TVCChannelDataAPI::getInstance(), &TVCChannelDataAPI::channelExpired);
        ModalAnswerer alerts;
        alerts.closeOnly = closeOnly;
        // The last argument turns notify on, which the other getJson calls leave off. alertOther
        // is off and the expired alert still shows, because that code has a text of its own.
        const Outcome outcome = getJson(tv, QStringLiteral("/lives"), showAlert, false, true);
        QCOMPARE(outcome.code, 10001);
        QCOMPARE(alerts.texts.size(), showAlert ? 1 : 0);
        QCOMPARE(expired.size(), notices);
        // Calling first() on an empty list is not allowed, so the arguments are read only where a
        // signal is expected.
        if (notices) {
            QCOMPARE(expired.first().at(0).toString(), kUuid);
            QCOMPARE(expired.first().at(1).toBool(), toAsk);
        }
        QVERIFY(savedText("access_token").isEmpty());
        QCOMPARE(tv->token.accessToken, QStringLiteral("held-token"));
    }

    // The sign-in follows script redirects in either quote, and a "code=" address that is not
    // the redirect one; the token request carries the code and the client.
    void signIn_data()
    {
        // The limit is eleven pages, counting the authorize page. Ten hops need 1 + 10 = 11 and
        // succeed; eleven would need 12 and fail. For "code=a=b" the second "=" leaves the code
        // empty, and the sign-in still succeeds because the token route answers regardless of the
        // query.
        QTest::addColumn<int>("hops");    // pages between the authorize page and the redirect
        QTest::addColumn<QString>("query"); // of the redirect address
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("code"); // sent to the token request
        QTest::newRow("direct") << 0 << QStringLiteral("state=1&code=abc") << true << QStringLiteral("abc");
        QTest::newRow("two hops") << 2 << QStringLiteral("code=xyz") << true << QStringLiteral("xyz");
        QTest::newRow("code=a=b") << 0 << QStringLiteral("code=a=b") << true << QString();
        QTest::newRow("ten hops") << 10 << QStringLiteral("code=ten") << true << QStringLiteral("ten");
        QTest::newRow("eleven hops") << 11 << QStringLiteral("code=eleven") << false << QString();
    }
    void signIn()
    {
        QFETCH(int, hops);
        QFETCH(QString, query);
        QFETCH(bool, ok);
        QFETCH(QString, code);
        // /oauth/authorize -> /hop/1 ... /hop/N -> the redirect; odd hops use single quotes and
        // the first names an address with "code=" that is not the redirect.
        auto next = [this, hops](int index) {
            // The page at index i leads to hop i + 1, and the last one to the redirect address.
            // With two hops: authorize goes to /hop/1, that to /hop/2, and that to the redirect.
            // The query is left off here and added by the callers for the last page only.
            return index == hops ? redirectUrl() + QLatin1Char('?')
                                 : m_server.urlString(QStringLiteral("/hop/%1?code=decoy").arg(index + 1));
        };
        // With no hops the authorize page is itself the last page, so it carries the query;
        // otherwise the loop adds it to page number hops.
        m_server.route("GET", "/oauth/authorize", page(next(0) + (hops == 0 ? query : QString())));
        for (int i = 1; i <= hops; ++i)
            m_server.route("GET", QStringLiteral("/hop/%1").arg(i).toUtf8(),
                           page(next(i) + (i == hops ? query : QString()), i % 2 ? '\'' : '"'));
        routeToken(R"({"access_token":"at-1","refresh_token":"rt-1","token_type":"bearer","expires_in":"3600"})");
        TVCPlatformKeltoTV *tv = platform();
        // Made before the sign-in starts, so that its whole log is captured.
        tvc::test::LogCapture log;
        QCOMPARE(signIn(tv), std::optional<bool>(ok));
        // Holds all the requests of the sign-in, not just the authorize one; on success the token
        // request is among them.
        const QList<RecordedRequest> authorize = m_server.requests();
        const RecordedRequest first = authorize.first();
        QCOMPARE(first.queryValue("client_id"), kClientId);
        QCOMPARE(first.queryValue("response_type"), QStringLiteral("code"));
        QCOMPARE(first.queryValue("redirect_url"), redirectUrl());
        QVERIFY(first.header("Cookie").contains("KID_SES=ses-4711"));
        QVERIFY(HttpTestServer::verifySignedUrl(first, kKey).valid);
        if (!ok) {
            // The authorize page and hops 1 to 10. The count also shows that neither the eleventh
            // hop nor the token address was asked for.
            QCOMPARE(authorize.size(), 11);
            QVERIFY(log.contains(QStringLiteral("reason: location url not found.")));
            QVERIFY(tv->token.accessToken.isEmpty());
            return;
        }
        const RecordedRequest token = m_server.lastRequest();
        QCOMPARE(token.path, QByteArray("/oauth/token"));
        QCOMPARE(token.queryValue("code"), code);
        QCOMPARE(token.queryValue("grant_type"), QStringLiteral("authorization_code"));
        QCOMPARE(token.queryValue("client_id"), kClientId);
        QCOMPARE(token.queryValue("client_secret"), kClientSecret);
        QCOMPARE(tv->token.accessToken, QStringLiteral("at-1"));
        QCOMPARE(tv->token.expiresIn, 3600);
        // Neither the client, the code nor the token is written anywhere in the log.
        for (const auto &record : log.lines()) {
            const QString message = QString::fromStdString(record.message);
            for (const QString &secret : {kClientId, kClientSecret, QStringLiteral("at-1"), QStringLiteral("rt-1")})
                QVERIFY2(!message.contains(secret), qPrintable(message));
            // With an empty code the search would be for a bare "code=". The prefix is there
            // because values as short as "abc" could turn up in a log line by chance.
            if (!code.isEmpty())
                QVERIFY2(!message.contains(QLatin1String("code=") + code), qPrintable(message));
        }
    }

    // "expires_in" counts only as a string; a reply without "access_token" is no sign-in and
    // keeps the token held and saved; a reply that is not JSON fails.
    void tokenReplies_data()
    {
        // The expected expiresIn tells what became of the token held before, whose value is 99.
        // The number row expects 0, so a token that is taken does not inherit the old value. The
        // failing rows expect 99, even where the reply has a readable "60".
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("expiresIn");
        QTest::newRow("string") << QByteArray(R"({"access_token":"n","expires_in":"3600"})") << true << qint64(3600);
        QTest::newRow("number") << QByteArray(R"({"access_token":"n","expires_in":3600})") << true << qint64(0);
        QTest::newRow("no access_token") << QByteArray(R"({"refresh_token":"r","expires_in":"60"})") << false
                                         << qint64(99);
        QTest::newRow("not JSON") << QByteArray("<html>") << false << qint64(99);
    }
    void tokenReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(qint64, expiresIn);
        m_server.route("GET", "/oauth/authorize", page(redirectUrl() + QStringLiteral("?code=c1")));
        routeToken(reply);
        TVCPlatformKeltoTV *tv = platform();
        // Held and saved alike, so that the test can see both whether the token in memory changed
        // and whether the saved one did.
        tv->token.accessToken = QStringLiteral("old");
        tv->token.expiresIn = 99;
        tv->token.save();
        QCOMPARE(signIn(tv), std::optional<bool>(ok));
        QCOMPARE(tv->token.expiresIn, expiresIn);
        // Loaded into a separate Token, so the comparison is with what the store holds and not
        // with what the platform has in memory.
        TVCPlatformKeltoTV::Token saved;
        saved.load();
        QCOMPARE(saved.accessToken, ok ? QStringLiteral("n") : QStringLiteral("old"));
    }

    // A failed token request logs the reply's error text, which names the URL: its code and
    // client secret are hidden there too.
    void failedTokenRequestHidesItsQuery()
    {
        // A long, unusual code, so that finding it in a log line can only mean that the query was
        // written there.
        m_server.route("GET", "/oauth/authorize", page(redirectUrl() + QStringLiteral("?code=leaky-code-99")));
        m_server.route("GET", "/oauth/token", HttpTestResponse(500));
        TVCPlatformKeltoTV *tv = platform();
        tvc::test::LogCapture log;
        QCOMPARE(signIn(tv), std::optional<bool>(false));
        // Together with the next check this gives the search below its weight: the code was really
        // sent, and the failure was really logged.
        QCOMPARE(m_server.lastRequest().queryValue("code"), QStringLiteral("leaky-code-99"));
        QVERIFY(log.contains(QStringLiteral("Kelto TV get token failed")));
        for (const auto &record : log.lines()) {
            const QString message = QString::fromStdString(record.message);
            for (const QString &secret : {QStringLiteral("leaky-code-99"), kClientSecret})
                QVERIFY2(!message.contains(secret), qPrintable(message));
        }
    }

    // Three channels: three records in order with the account's token and cookie, one emblem
    // failing leaves only that record without its icon; the user information is read with the
    // site as Referer, once.
    void refreshThreeChannels()
    {
        routeSignIn();
        // The three addresses go in through one arg() call, which replaces %1 to %3 in a single
        // pass, so an address is not itself searched for place markers. The third channelId is a
        // number on purpose.
        m_server.route("GET", "/channels", json(200, QStringLiteral("{\"meta\":["
                                                                  "{\"channelId\":\"c1\",\"channelName\":\"First\",\"channelEmblem\":\"%1\"},"
                                                                  "{\"channelId\":\"c2\",\"channelName\":\"Second\",\"channelEmblem\":\"%2\"},"
                                                                  "{\"channelId\":3,\"channelName\":\"Third\",\"channelEmblem\":\"%3\"}]}")
                                                   .arg(m_server.urlString(QStringLiteral("/emblem/1")),
                                                        m_server.urlString(QStringLiteral("/emblem/2")),
                                                        m_server.urlString(QStringLiteral("/emblem/3")))
                                                   .toUtf8()));
        m_server.route("GET", "/emblem/1", HttpTestResponse(200, "png-1"));
        m_server.route("GET", "/emblem/2", HttpTestResponse(404));
        m_server.route("GET", "/emblem/3", HttpTestResponse(200, "png-3"));
        m_server.route("GET", "/user", json(200, "{\"nick_name\":\"Kelto Nick\",\"image_url\":\"https://tv.example/me.png\"}"));
        TVCPlatformKeltoTV *tv = platform();
        const QList<QVariantMap> records = refresh(tv, seededRecord());
        QCOMPARE(records.size(), 3);
        // The third id is empty because a channelId given as the number 3 is not read as text; the
        // channel is still listed.
        const QStringList ids{"c1", "c2", ""};
        const QStringList names{"First", "Second", "Third"};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap &record = records.at(i);
            QCOMPARE(record.value(channel_data::g_channelStatus).toInt(), 7);
            QCOMPARE(record.value(channel_data::g_subChannelId).toString(), ids.at(i));
            QCOMPARE(record.value(channel_data::g_nickName).toString(), names.at(i));
            QCOMPARE(record.value(QStringLiteral("access_token")).toString(), QStringLiteral("fresh-token"));
            // Each record gets the account's cookie and the new token, so a channel can be used
            // without going back to the account's record.
            QCOMPARE(record.value(QStringLiteral("cookie")).toString(), kCookie);
            QCOMPARE(record.value(channel_data::g_channelName).toString(), QStringLiteral("KELTO TV"));
            QCOMPARE(record.value(channel_data::g_viewers).toString(), QStringLiteral("0"));
            QCOMPARE(record.value(channel_data::g_shareUrl).toString(), QString());
            // For the failed emblem the key is missing altogether, not present with an empty path.
            QCOMPARE(record.contains(channel_data::g_userIconCachePath), i != 1);
        }
        // The bytes show that the third record points to its own emblem, so the failed download
        // before it did not shift the icons.
        QFile icon(records.at(2).value(channel_data::g_userIconCachePath).toString());
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QCOMPARE(icon.readAll(), QByteArray("png-3"));
        // Counts the user information requests, because one per channel would give three here
        // instead of one.
        int userRequests = 0;
        for (const RecordedRequest &request : m_server.requests()) {
            if (request.path != "/user")
                continue;
            ++userRequests;
            QCOMPARE(request.header("Referer"), m_server.urlString(QString()).toUtf8());
            QVERIFY(HttpTestServer::verifySignedUrl(request, kKey).valid);
        }
        QCOMPARE(userRequests, 1);
        QCOMPARE(tv->nickName, QStringLiteral("Kelto Nick"));
        QCOMPARE(tv->headImageUrl, QStringLiteral("https://tv.example/me.png"));
        QVERIFY(tv->isAccountSource);
    }

    // A refresh that yields no channel gives the refreshed record back with its status changed.
    void refreshFailures_data()
    {
        QTest::addColumn<HttpTestResponse>("authorize");
        QTest::addColumn<HttpTestResponse>("channels");
        QTest::addColumn<bool>("savedToken");
        QTest::addColumn<int>("status");
        const HttpTestResponse signedIn = page(QStringLiteral("/signed-in?code=c1"));
        const HttpTestResponse none = json(200, R"({"meta":[]})");
        // Status 4 is expected for an empty list and for code 10003, whether it comes with 400 or
        // 401; 5 for an expired token and for a sign-in refused with 500; 0 for other failures and
        // for a sign-in whose connection is cut.
        QTest::newRow("empty meta") << signedIn << none << false << 4;
        QTest::newRow("10003") << signedIn << json(400, R"({"code":10003,"message":"no channel"})") << false << 4;
        QTest::newRow("401 10003") << signedIn << json(401, R"({"code":10003,"message":"no channel"})") << false << 4;
        QTest::newRow("401 10001") << signedIn << json(401, R"({"code":10001,"message":"expired"})") << false << 5;
        QTest::newRow("other failure") << signedIn << json(500, R"({"code":10004,"message":"m"})") << false << 0;
        QTest::newRow("sign-in cut, nothing saved") << HttpTestResponse::closeWithoutAnswer() << none << false << 0;
        QTest::newRow("sign-in refused, nothing saved") << HttpTestResponse(500) << none << false << 5;
        // With a token saved, a refused sign-in is not the end: the refresh goes on to the channel
        // list with that token, gets the empty list, and so ends with 4 where the row before ends
        // with 5.
        QTest::newRow("sign-in refused, saved token") << HttpTestResponse(500) << none << true << 4;
    }
    void refreshFailures()
    {
        QFETCH(HttpTestResponse, authorize);
        QFETCH(HttpTestResponse, channels);
        QFETCH(bool, savedToken);
        QFETCH(int, status);
        // The authorize page's redirect is relative to nothing: give it the server's address.
        if (authorize.body.contains("/signed-in?code=c1"))
            authorize = page(redirectUrl() + QStringLiteral("?code=c1"));
        m_server.route("GET", "/oauth/authorize", authorize);
        routeToken(R"({"access_token":"fresh-token","expires_in":"3600"})");
        m_server.route("GET", "/channels", channels);
        // Stored through a separate Token before the platform exists, as if left by an earlier
        // run.
        if (savedToken) {
            TVCPlatformKeltoTV::Token saved;
            saved.accessToken = QStringLiteral("saved-token");
            saved.save();
        }
        TVCPlatformKeltoTV *tv = platform();
        ModalAnswerer alerts;
        const QList<QVariantMap> records = refresh(tv, seededRecord());
        QCOMPARE(records.size(), 1);
        // The whole map is compared, so the refresh may not add keys such as a token or a nickname
        // to the record; only the status may differ.
        QVariantMap expected = seededRecord();
        expected.insert(channel_data::g_channelStatus, status);
        QCOMPARE(records.first(), expected);
        int listRequests = 0;
        for (const RecordedRequest &request : m_server.requests())
            listRequests += request.path == "/channels" ? 1 : 0;
        // The list is asked for once if there is a token to ask with, saved or from a completed
        // sign-in, and otherwise not at all. The condition groups as (savedToken || contains) ? 1
        // : 0.
        QCOMPARE(listRequests, savedToken || authorize.body.contains("code=c1") ? 1 : 0);
        if (savedToken)
            QCOMPARE(m_server.lastRequest().path, QByteArray("/channels"));
        QVERIFY(alerts.texts.isEmpty());
    }

    // A user information without a nickname, or not JSON, gives the defaults.
    void userInfoDefaults_data()
    {
        // The ok column is the callback's result, which is separate from the defaults: an empty
        // nickname is still a successful read, while the other two rows fail, and all three end
        // with the same name and image.
        QTest::addColumn<HttpTestResponse>("answer");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty nick") << json(200, R"({"nick_name":"","image_url":""})") << true;
        QTest::newRow("not JSON") << HttpTestResponse(200, "<html>") << false;
        QTest::newRow("failure") << json(500, R"({"code":1,"message":"m"})") << false;
    }
    void userInfoDefaults()
    {
        QFETCH(HttpTestResponse, answer);
        QFETCH(bool, ok);
        m_server.route("GET", "/user", answer);
        TVCPlatformKeltoTV *tv = platform();
        // A name set beforehand shows that the default replaces an old value and does not merely
        // fill an empty one.
        tv->nickName = QStringLiteral("old");
        auto result = std::make_shared<std::optional<bool>>();
        tv->getUserInfo([result](bool done) { *result = done; });
        QVERIFY(waitFor([result]() { return result->has_value(); }));
        // The first star goes through the shared pointer, the second through the optional; the
        // wait above has made sure that it holds a value.
        QCOMPARE(**result, ok);
        QCOMPARE(tv->nickName, QStringLiteral("No Name"));
        QCOMPARE(tv->headImageUrl, QStringLiteral("https://tv.example/default-head.png"));
    }

    // The comment options of no opened live ask for "-1" and create the opened live's record.
    void commentOptions()
    {
        m_server.route("GET", "/lives/-1/comment-options",
                       json(200, R"({"groupId":"g","ticketId":"t","objectId":"o","templateId":"tp","idNo":"id","manager":true})"));
        TVCPlatformKeltoTV *tv = platform();
        QCOMPARE(tv->getOpenedLiveId(), -1);
        // Must be empty beforehand, so that the check after the request proves that the reply
        // created the record.
        QVERIFY(!tv->openedLiveInfo);
        auto result = std::make_shared<std::optional<int>>();
        // Success and code are folded into one number: a failure becomes -1, so the 0 expected
        // below means success with code 0.
        tv->getLiveCommentOptions([result](bool ok, int code) { *result = ok ? code : -1; });
        QVERIFY(waitFor([result]() { return result->has_value(); }));
        QCOMPARE(**result, 0);
        QVERIFY(tv->openedLiveInfo);
        QCOMPARE(tv->openedLiveInfo->groupId, QStringLiteral("g"));
        QCOMPARE(tv->openedLiveInfo->idNo, QStringLiteral("id"));
        QVERIFY(tv->openedLiveInfo->manager);
        // Filling in the options does not invent a live: the new record keeps the -1 that the
        // request was made with.
        QCOMPARE(tv->openedLiveInfo->liveId, -1);
    }

    // The upload sends the file as "imageFile"; a 2xx answer that is not JSON is no upload.
    void upload_data()
    {
        QTest::addColumn<HttpTestResponse>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("imageUrl");
        QTest::newRow("uploaded") << json(200, "{\"imageUrl\":\"https://tv.example/thumb.png\"}") << true
                                  << QStringLiteral("https://tv.example/thumb.png");
        QTest::newRow("2xx not JSON") << HttpTestResponse(200, "<html>") << false << QString();
        QTest::newRow("failure") << HttpTestResponse(500) << false << QString();
    }
    void upload()
    {
        QFETCH(HttpTestResponse, answer);
        QFETCH(bool, ok);
        QFETCH(QString, imageUrl);
        m_server.route("POST", "/channels/chan-77/images", answer);
        // Removes the folder with the file when the test ends, which is after the wait, so the
        // file is there while the upload reads it.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("thumb.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("thumbnail-bytes");
        // Writes the buffered bytes to disk; the upload opens the file by its name and could
        // otherwise find it empty.
        file.close();
        TVCPlatformKeltoTV *tv = platform();
        auto result = std::make_shared<std::optional<QPair<bool, QString>>>();
        tv->uploadImage(file.fileName(), [result](bool done, const QString &url) { *result = qMakePair(done, url); });
        QVERIFY(waitFor([result]() { return result->has_value(); }));
        QCOMPARE((*result)->first, ok);
        QCOMPARE((*result)->second, imageUrl);
        // Checked in the failing rows too: the form of the request does not depend on how the
        // server answers it.
        const QList<tvc::test::MultipartPart> parts = m_server.lastRequest().multipartParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().name, QStringLiteral("imageFile"));
        QCOMPARE(parts.first().body, QByteArray("thumbnail-bytes"));
    }

    // The saved token goes through the keyring: cookies.ini holds no clear token bytes, and a
    // value saved plain before protection still reads.
    void tokenThroughTheKeyring()
    {
        TVCPlatformKeltoTV::Token token;
        token.accessToken = QStringLiteral("secret-access-0042");
        token.refreshToken = QStringLiteral("secret-refresh-0042");
        token.tokenType = QStringLiteral("bearer");
        token.expiresIn = 7200;
        token.save();
        // Read straight from disk and not through the config functions, so the test sees the bytes
        // that save() left in the file.
        QFile file(tvc_get_talvo_subpath(QStringLiteral("Cache/cookies.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Shows that this is the right file and that the token section was written. Without it,
        // the search for clear text could pass on an unrelated or empty file.
        QVERIFY(bytes.contains("[KeltoTVToken]"));
        QVERIFY(!bytes.contains("secret-access-0042") && !bytes.contains("secret-refresh-0042"));
        QVERIFY(tvc::platform::isProtectedText(savedText("access_token")));
        TVCPlatformKeltoTV::Token read;
        read.load();
        QCOMPARE(read.accessToken, token.accessToken);
        QCOMPARE(read.refreshToken, token.refreshToken);
        QCOMPARE(read.tokenType, token.tokenType);
        QCOMPARE(read.expiresIn, qint64(7200));

        // Changes the value in the open configuration only, which is enough here because load() is
        // expected to read from there.
        config_set_string(cookies(), "KeltoTVToken", "access_token", "plain-before");
        TVCPlatformKeltoTV::Token plain;
        plain.load();
        QCOMPARE(plain.accessToken, QStringLiteral("plain-before"));
        // Saving a token that was read as plain text stores it protected, so old values are
        // converted at the next save.
        plain.save();
        QVERIFY(tvc::platform::isProtectedText(savedText("access_token")));
    }
};

// The class is declared with Q_OBJECT inside a .cpp file, so the moc output has to be included
// here, after the full declaration, or its meta-object code would be missing at link time.
TVC_TEST_MAIN_STUDIO(tst_keltotv_platform)

#include "tst_keltotv_platform.moc"
