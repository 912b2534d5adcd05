// Real sign-ins of the loaded login modules in the studio's sign-in browser (the browser plug-in
// on Qt WebEngine) against pages of a loopback server: cookies a page sets (KELTO TV, whose
// cookies are not kept without a Secret Service), a token redirect (Twitch), a code redirect
// (CIRKLO), a window the user closes (Facebook), the shopping-live dialog with the store page
// and its app link, and a sign-in that starts over when the app link has no token. No cookie,
// token or code value reaches a log line or Qt's debug output.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "LoginTestStudio.h"
#include "ObsPluginModule.h"
#include "UrlCatcher.h"

#include "TVCBrowserPanels.h"
#include "TVCTranslator.h"
#include "browser-panel.h"
#include "frontkit.h"

#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QMutex>
#include <QPushButton>
#include <QUrlQuery>

// Xlib after Qt.
#include "ObsTestStartup.h"
#include "TestPaths.h"

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

constexpr int kSignInTimeoutMs = 60000;
const QStringList kSecrets{"ses-SECRET-1", "aut-SECRET-2", "inf-SECRET-3", "tw-SECRET-4", "ck-SECRET-5",
                           "store-SECRET-6"};

QMutex g_debugMutex;
QStringList g_debugLines;

void keepDebugLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_debugMutex);
    g_debugLines << message;
}

HttpTestResponse html(const QByteArray &body)
{
    return HttpTestResponse::ok("<!doctype html><html><body>" + body + "</body></html>", "text/html");
}

// A page that goes on to the address after a moment, as a sign-in page does.
HttpTestResponse pageGoingTo(const QByteArray &address)
{
    return html("<p>signing in</p><script>setTimeout(function () { location.href = '" + address + "'; }, 200);</script>");
}

struct Outcome {
    int answers = 0;
    bool ok = false;
    QJsonObject result;
};

QWidget *openBrowserView();

// A sign-in still open after the time limit is closed, so that the test fails instead of hanging.
Outcome signIn(const QString &platform, TVCLoginInfo::UseFor purpose)
{
    Outcome outcome;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
        if (QWidget *view = openBrowserView())
            view->close();
    });
    limit.start(kSignInTimeoutMs);
    tvc_login_async(
        [&outcome](bool ok, const QJsonObject &result) {
            ++outcome.answers;
            outcome.ok = ok;
            outcome.result = result;
        },
        platform, purpose, nullptr);
    return outcome;
}

QWidget *openBrowserView()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("TVCBrowserView") && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

class tst_browser_sign_in : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::ObsTestStartup m_obs;
    TVCTranslator m_translator;
    std::unique_ptr<tvc::test::LogCapture> m_log;
    QtMessageHandler m_previousHandler = nullptr;

    QList<tvc::test::RecordedRequest> requestsTo(const QByteArray &path) const
    {
        QList<tvc::test::RecordedRequest> found;
        for (const auto &request : m_server.requests())
            if (request.path == path)
                found << request;
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY(login_test::startStudio());
        QVERIFY(QCoreApplication::installTranslator(&m_translator));
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
        for (const char *library : {"keltotv-auth", "twitch-auth", "cirklo-auth", "facebook-auth", "keltoshop-auth"})
            QVERIFY2(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), library), library);

        QLibrary browser(tvc::test::treePath(TVC_BROWSER_MODULE));
        QVERIFY2(browser.load(), qPrintable(browser.errorString()));
        auto create = reinterpret_cast<obs_browser_create_qcef_t>(browser.resolve("obs_browser_create_qcef"));
        QVERIFY(create);
        cef = create();
        QVERIFY(cef && cef->initBrowser());
        cef->waitForBrowserInit();

        const QString base = m_server.urlString(QString());
        login_test::setServices({{"KeltoTvLoginUrl", base + "/kelto/login"},
                                 {"TwitchOAuthAddress", base + "/twitch"},
                                 {"TwitchClientId", "twitch-client"},
                                 {"TwitchRedirectUri", base + "/twitch/done"},
                                 {"CirkloLoginUrl", base + "/cirklo/authorize?client_id=%1&redirect_uri=%2"},
                                 {"CirkloClientId", "cirklo-client"},
                                 {"CirkloRedirectUrl", base + "/cirklo/done"},
                                 {"FacebookOAuthAddress", base + "/facebook"},
                                 {"FacebookClientId", "facebook-client"},
                                 {"FacebookRedirectUrl", base + "/facebook/done"},
                                 {"KeltoShoppingLoginUrl", base + "/shop/account"},
                                 {"KeltoShoppingStoreLoginUrl", base + "/shop/store?device=%1"},
                                 {"KeltoShoppingSignInHosts", "127.0.0.1"}});
        m_log = std::make_unique<tvc::test::LogCapture>();
        m_previousHandler = qInstallMessageHandler(keepDebugLine);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(m_previousHandler);
        m_log.reset();
        delete cef;
        cef = nullptr;
        m_obs.stop();
    }

    // The page sets the three cookies; the sign-in ends on the next page with their text. There
    // is no Secret Service here: the cookies are not kept, the sign-in still succeeds.
    void keltoTvCookiesOfThePage()
    {
        HttpTestResponse login = pageGoingTo("/kelto/home");
        login.addHeader("Set-Cookie", "KID_SES=ses-SECRET-1; Path=/")
            .addHeader("Set-Cookie", "KID_AUT=aut-SECRET-2; Path=/; HttpOnly")
            .addHeader("Set-Cookie", "kid_inf=inf-SECRET-3; Path=/")
            .addHeader("Set-Cookie", "NID_X=other; Path=/");
        m_server.route("GET", "/kelto/login", login);
        m_server.route("GET", "/kelto/home", html("<p>home</p>"));
        m_log->clear();
        const Outcome outcome = signIn(QStringLiteral("KELTO TV"), TVCLoginInfo::UseForChannel);
        QCOMPARE(outcome.answers, 1);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.result, (QJsonObject{{"channel_name", "KELTO TV"},
                                              {"cookie", "KID_SES=ses-SECRET-1\nkid_inf=inf-SECRET-3\nKID_AUT=aut-SECRET-2"}}));
        QCOMPARE(m_log->count(QStringLiteral("sign-in cookies not kept: no Secret Service")), 1);
        QVERIFY(!config_has_user_value(login_test::global(), "keltoCookie", "KID_SES"));
        QVERIFY(!login_test::globalFile().contains("SECRET"));
    }

    // The authorize page redirects with the token in the fragment.
    void twitchTokenRedirect()
    {
        m_server.route("GET", "/twitch/oauth2/authorize",
                       HttpTestResponse::redirect(302, m_server.urlString("/twitch/done#access_token=tw-SECRET-4&scope=chat").toUtf8()));
        m_server.route("GET", "/twitch/done", html("<p>done</p>"));
        const Outcome outcome = signIn(QStringLiteral("Twitch"), TVCLoginInfo::UseForChannel);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.result, (QJsonObject{{"channel_name", "Twitch"}, {"access_token", "tw-SECRET-4"}}));
        const auto requests = requestsTo("/twitch/oauth2/authorize");
        QCOMPARE(requests.size(), 1);
                const tvc::test::RecordedRequest &request = requests.first();
        QCOMPARE(request.queryValue("client_id"), QStringLiteral("twitch-client"));
        QCOMPARE(request.queryValue("redirect_uri"), m_server.urlString("/twitch/done"));
        QCOMPARE(request.queryValue("response_type"), QStringLiteral("token"));
        QCOMPARE(request.queryValue("force_verify"), QStringLiteral("true"));
    }

    // The authorisation page redirects with the code in the query.
    void cirkloCodeRedirect()
    {
        m_server.route("GET", "/cirklo/authorize",
                       HttpTestResponse::redirect(302, m_server.urlString("/cirklo/done?state=s&code=ck-SECRET-5").toUtf8()));
        m_server.route("GET", "/cirklo/done", html("<p>done</p>"));
        const Outcome outcome = signIn(QStringLiteral("CIRKLO"), TVCLoginInfo::UseForChannel);
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.result, (QJsonObject{{"channel_code", "ck-SECRET-5"}}));
        const tvc::test::RecordedRequest request = requestsTo("/cirklo/authorize").value(0);
        QCOMPARE(request.queryValue("client_id"), QStringLiteral("cirklo-client"));
        QCOMPARE(request.queryValue("redirect_uri"), m_server.urlString("/cirklo/done"));
    }

    // The user closes the sign-in window: false, once.
    void closedWindowFails()
    {
        m_server.route("GET", "/facebook/v13.0/dialog/oauth", html("<p>log in to Facebook</p>"));
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [this]() {
            QWidget *view = openBrowserView();
            if (view && !requestsTo("/facebook/v13.0/dialog/oauth").isEmpty())
                view->close();
        });
        closer.start(100);
        const Outcome outcome = signIn(QStringLiteral("Facebook"), TVCLoginInfo::UseForChannel);
        closer.stop();
        QCOMPARE(outcome.answers, 1);
        QVERIFY(!outcome.ok);
        const tvc::test::RecordedRequest request = requestsTo("/facebook/v13.0/dialog/oauth").value(0);
        QCOMPARE(request.queryValue("response_type"), QStringLiteral("token"));
        QCOMPARE(request.queryValue("auth_type"), QStringLiteral("rerequest"));
        QCOMPARE(request.queryValue("client_id"), QStringLiteral("facebook-client"));
    }

    // The store sign-in (purpose 4): the dialog in the module's texts, then the store page with
    // the device id, whose app link carries the token and is never followed.
    void shoppingStoreAppLink()
    {
        m_server.route("GET", "/shop/store", pageGoingTo("selective://close?liveCommerceToken=x&token=store-SECRET-6"));
        tvc::test::UrlCatcher outside({QStringLiteral("selective")});
        QStringList messages;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&messages]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits("TVCLoginDlg") || !modal->isVisible())
                return;
            messages << modal->findChild<QLabel *>("messageLabel")->text();
            // Its sheet (121) and size reached it.
            if (modal->styleSheet().contains(QStringLiteral("#keltoLoginButton")) && modal->maximumWidth() < 1000)
                messages << QStringLiteral("styled");
            modal->findChild<QPushButton *>("keltoLoginButton")->click();
        });
        chooser.start(50);
        const Outcome outcome = signIn(QStringLiteral("Kelto Shopping LIVE"), TVCLoginInfo::UseForStore);
        chooser.stop();
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.result, (QJsonObject{{"channel_name", "Kelto Shopping LIVE"}, {"access_token", "store-SECRET-6"}}));
        QCOMPARE(messages, (QStringList{"Sign in to start your shopping live.", "styled"}));
        QVERIFY(outside.urls.isEmpty());
        const auto requests = requestsTo("/shop/store");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().queryValue("device"), tvc_get_keltoshopping_deviceId());
        // The translation was taken back.
        QCOMPARE(QCoreApplication::translate("TVCLoginDlg", "message"), QStringLiteral("message"));
    }

    // An app link without a token starts the sign-in over with the dialog; closing it then ends
    // the sign-in with false.
    void shoppingStartsOverWithoutToken()
    {
        m_server.route("GET", "/shop/account", pageGoingTo("keltoapp://livestream?token="));
        int dialogs = 0;
        QTimer chooser;
        connect(&chooser, &QTimer::timeout, this, [&dialogs]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits("TVCLoginDlg") || !modal->isVisible() || modal->property("seen").toBool())
                return;
            modal->setProperty("seen", true);
            if (++dialogs == 1)
                modal->findChild<QPushButton *>("keltoLoginButton")->click();
            else
                modal->close();
        });
        chooser.start(50);
        const int before = requestsTo("/shop/account").size();
        const Outcome outcome = signIn(QStringLiteral("Kelto Shopping LIVE"), TVCLoginInfo::UseForChannel);
        chooser.stop();
        QCOMPARE(outcome.answers, 1);
        QVERIFY(!outcome.ok);
        QCOMPARE(dialogs, 2);
        QCOMPARE(requestsTo("/shop/account").size(), before + 1);
    }

    // Last: nothing of any sign-in's secrets in the log or in Qt's debug lines; the debug lines
    // were written, their addresses without query.
    void noSecretLogged()
    {
        QStringList lines = m_log->messages();
        {
            QMutexLocker lock(&g_debugMutex);
            lines += g_debugLines;
            QVERIFY(g_debugLines.filter("-----jump url-----").size() >= 1);
            QVERIFY(g_debugLines.filter("jump url http://127.0.0.1").size() >= 1);
        }
        for (const QString &secret : kSecrets)
            QVERIFY2(lines.filter(secret).isEmpty(), qPrintable(lines.filter(secret).join('\n')));
    }
};

TVC_TEST_MAIN_STUDIO(tst_browser_sign_in)

#include "tst_browser_sign_in.moc"
