// The result checks of the browser sign-ins and the shopping-live app links, as tables of the
// pages and cookies a browser hands them; the KELTO TV cookies kept in "keltoCookie" of
// global.ini, protected through gnome-keyring in a private D-Bus session, and not kept at all
// without a Secret Service (a child of this program without the bus); sign-ins whose service is
// not set up.
#include "LoginTestStudio.h"
#include "LogCapture.h"
#include "SecretServiceSession.h"
#include "TestChildProcess.h"

#include "TVCAfreecaTVLoginInfo.h"
#include "TVCCirkloLoginInfo.h"
#include "TVCFacebookLoginInfo.h"
#include "TVCKeltoShoppingLiveLoginInfo.h"
#include "TVCKeltoTVLoginInfo.h"
#include "TVCTwitchLoginInfo.h"
#include "TVCZorbiLoginInfo.h"
#include "UserDataProtection.h"

#include <QProcess>

using Cookies = QMap<QString, QString>;
using login_test::global;

// Lets the data tables carry this enum: addColumn and QFETCH need a type known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(TVCResultCheckingResult)

namespace {

// Each value contains "VALUE", so one search of global.ini for that word finds any of them written
// in clear. NID_X stands for a cookie that is not part of the sign-in.
const Cookies kKeltoCookies{{"KID_AUT", "aut-VALUE-1"}, {"KID_SES", "ses-VALUE-2"}, {"kid_inf", "inf-VALUE-3"},
                            {"NID_X", "other-VALUE-4"}};

// Lists which of the four test cookies the configuration holds. The order is that of the key array
// below, not of the file, so expected lists must be written as KID_AUT, KID_SES, kid_inf, NID_X. A
// section that does not exist gives an empty list.
QStringList keltoSection()
{
    QStringList keys;
    const size_t count = config_num_sections(global());
    for (size_t i = 0; i < count; ++i)
        if (QByteArray(config_get_section(global(), i)) == "keltoCookie")
            for (const char *key : {"KID_AUT", "KID_SES", "kid_inf", "NID_X"})
                if (config_has_user_value(global(), "keltoCookie", key))
                    keys << QLatin1String(key);
    return keys;
}

// Removes the cookies in memory only, without saving. It keeps one table row from seeing what the
// row before it stored.
void clearKeltoSection()
{
    for (const char *key : {"KID_AUT", "KID_SES", "kid_inf", "NID_X"})
        config_remove_value(global(), "keltoCookie", key);
}

// The child without a Secret Service: the sign-in succeeds, nothing is kept, one line says so.
int noSecretServiceChild()
{
    // Each way to fail has its own exit code, which is all the parent test gets to compare: 1 the
    // studio did not start, 2 the check or its result was wrong, 3 something was kept, 4 the log
    // line was missing or repeated.
    if (!login_test::startStudio())
        return 1;
    // Has to exist before checkResult runs, or the line counted at the end would be missed.
    tvc::test::LogCapture log;
    QJsonObject result;
    if (TVCKeltoTVLoginInfo::checkResult(result, "https://tv.example/home", kKeltoCookies) != TVC_RESULT_CHECKING_DONE
        || !result.value("cookie").toString().contains("ses-VALUE-2"))
        return 2;
    // Looks both at the configuration in memory and at the file on disk, since a value could be in
    // one and not yet in the other.
    if (!keltoSection().isEmpty() || login_test::globalFile().contains("VALUE"))
        return 3;
    return log.count(QStringLiteral("sign-in cookies not kept: no Secret Service")) == 1 ? 0 : 4;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and they share one global configuration
// and one services.ini, so a slot that changes a setting affects those after it.
class tst_login_checks : public QObject {
    Q_OBJECT

    tvc::test::SecretServiceSession m_secrets;

private slots:
    void initTestCase()
    {
        // The private session must be running and chosen for this process before any test stores
        // cookies, because their protection depends on it.
        QVERIFY2(m_secrets.start(), qPrintable(m_secrets.error()));
        m_secrets.useInThisProcess();
        QVERIFY(login_test::startStudio());
        // The login addresses of most services are left out on purpose, as notConfigured expects
        // them to be empty. The odd values are test input too: "id%2" for cirkloTemplate, and the
        // capitals and blanks in the host list for shopping.
        login_test::setServices({{"TwitchRedirectUri", "https://auth.example/twitch"},
                                 {"FacebookRedirectUrl", "https://auth.example/facebook"},
                                 {"CirkloRedirectUrl", "https://auth.example/cirklo"},
                                 {"AfreecaRedirectUrl", "https://login.afreeca.example/done"},
                                 {"CirkloLoginUrl", "https://cirklo.example/authorize?client=%1&redirect=%2&x=%3"},
                                 {"CirkloClientId", "id%2"},
                                 {"KeltoShoppingSignInHosts", " Nid.Kelto.Example , store.example "}});
    }

    void keltoTv_data()
    {
        QTest::addColumn<Cookies>("cookies");
        QTest::addColumn<TVCResultCheckingResult>("check");
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QStringList>("kept");
        // Two of the three cookies: the browser goes on, and neither the result nor the
        // configuration gets anything.
        QTest::newRow("no kid_inf") << Cookies{{"KID_AUT", "a"}, {"KID_SES", "s"}} << TVC_RESULT_CHECKING_CONTINUE
                                    << QJsonObject() << QStringList();
        // The fourth cookie is kept in the configuration but does not appear in the result's
        // cookie text.
        QTest::newRow("three and another")
            << kKeltoCookies << TVC_RESULT_CHECKING_DONE
            << QJsonObject{{"channel_name", "KELTO TV"}, {"cookie", "KID_SES=ses-VALUE-2\nkid_inf=inf-VALUE-3\nKID_AUT=aut-VALUE-1"}}
            << QStringList{"KID_AUT", "KID_SES", "kid_inf", "NID_X"};
        // Guards the rule that the check asks whether a cookie exists, not whether it has a value.
        QTest::newRow("present counts, empty values")
            << Cookies{{"KID_AUT", ""}, {"KID_SES", ""}, {"kid_inf", ""}} << TVC_RESULT_CHECKING_DONE
            << QJsonObject{{"channel_name", "KELTO TV"}, {"cookie", "KID_SES=\nkid_inf=\nKID_AUT="}}
            << QStringList{"KID_AUT", "KID_SES", "kid_inf"};
    }

    // Every cookie of the page kept under "keltoCookie", never in clear, and read back.
    void keltoTv()
    {
        QFETCH(Cookies, cookies);
        QFETCH(TVCResultCheckingResult, check);
        QFETCH(QJsonObject, result);
        QFETCH(QStringList, kept);
        // Without this the "no kid_inf" row, which expects nothing kept, would depend on what
        // earlier runs left behind.
        clearKeltoSection();
        QJsonObject got;
        QCOMPARE(TVCKeltoTVLoginInfo::checkResult(got, "https://tv.example/home?ticket=1", cookies), check);
        QCOMPARE(got, result);
        QCOMPARE(keltoSection(), kept);
        const QByteArray file = login_test::globalFile();
        for (auto it = cookies.cbegin(); it != cookies.cend(); ++it) {
            // Skips the cookies of a row that stores nothing, as there is no stored text to read
            // back for them.
            if (!kept.contains(it.key()))
                continue;
            // Three properties are tested on each stored text: it is marked as protected, it turns
            // back into the exact value, and the value itself is not in the file.
            const QString stored = QString::fromUtf8(config_get_string(global(), "keltoCookie", it.key().toUtf8()));
            QVERIFY2(tvc::platform::isProtectedText(stored), qPrintable(stored));
            QCOMPARE(tvc::platform::unprotectTextForUser(stored), std::optional<QString>(it.value()));
            // An empty text is contained in every file, so the search would fail for the row with
            // empty values.
            if (!it.value().isEmpty())
                QVERIFY(!file.contains(it.value().toUtf8()));
        }
    }

    // A sign-in starts by forgetting the three sign-in cookies; others stay until overwritten.
    void keltoTvStartForgetsTheSignIn()
    {
        QJsonObject got;
        // Fills the section with all four cookies first, so that the later comparison shows which
        // of them the start of a sign-in removes.
        QCOMPARE(TVCKeltoTVLoginInfo::checkResult(got, "https://tv.example/", kKeltoCookies), TVC_RESULT_CHECKING_DONE);
        login_test::setServices({{"KeltoTvLoginUrl", "https://tv.example/login"}});
        QJsonObject result;
        // No browser in this program: the sign-in ends there.
        QVERIFY(!keltoTvLoginInfo()->loginWithAccount(result, TVCLoginInfo::UseForChannel, nullptr));
        // The cookies are removed before the browser is opened, so they are gone although the
        // sign-in itself failed.
        QCOMPARE(keltoSection(), QStringList{"NID_X"});
        // Shows that the removal was also saved to disk and not only made in memory.
        QVERIFY(!login_test::globalFile().contains("KID_SES"));
    }

    void keltoTvWithoutSecretService()
    {
        // This process was pointed at the private session in initTestCase, so the case needs a
        // second process. It is the same program, started with the argument that main looks for.
        tvc::test::TestChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without the address the child has no session bus to reach a Secret Service through.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        child.setProcessEnvironment(env);
        // The child's output goes straight to this test's output, where its messages can be read
        // when the exit code is not 0.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--no-secret-service")});
        // Waits at most 60 seconds, so a child that hangs fails the test instead of blocking it.
        QVERIFY(child.waitForStarted() && child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
    }

    void zorbi_data()
    {
        QTest::addColumn<Cookies>("cookies");
        QTest::addColumn<TVCResultCheckingResult>("check");
        QTest::addColumn<QJsonObject>("result");
        // Quotes go from inside a value as well as from its ends: "s"1" becomes s1. The unrelated
        // cookie x is left out, and the three parts come in the order NEO_SES, snsToken, snsCd.
        QTest::newRow("quotes removed")
            << Cookies{{"NEO_SES", "\"s\"1\""}, {"snsToken", "\"t\""}, {"snsCd", "c"}, {"x", "y"}}
            << TVC_RESULT_CHECKING_DONE << QJsonObject{{"access_token", "NEO_SES=s1;snsToken=t;snsCd=c"}};
        QTest::newRow("no snsCd") << Cookies{{"NEO_SES", "s"}, {"snsToken", "t"}} << TVC_RESULT_CHECKING_CONTINUE
                                  << QJsonObject();
    }

    void zorbi()
    {
        QFETCH(Cookies, cookies);
        QFETCH(TVCResultCheckingResult, check);
        QFETCH(QJsonObject, result);
        QJsonObject got;
        QCOMPARE(TVCZorbiLoginInfo::checkResult(got, "https://zorbi.example/home", cookies), check);
        QCOMPARE(got, result);
    }

    void afreeca_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<TVCResultCheckingResult>("check");
        QTest::addColumn<QJsonObject>("result");
        // The page has a query that the configured redirect address lacks and still counts as the
        // redirect.
        QTest::newRow("redirect: a, b, c") << "https://login.afreeca.example/done?x=1" << TVC_RESULT_CHECKING_DONE
                                           << QJsonObject{{"cookie", "a=1;b=2;c=3"}};
        QTest::newRow("another page") << "https://login.afreeca.example/form" << TVC_RESULT_CHECKING_CONTINUE
                                      << QJsonObject();
    }

    void afreeca()
    {
        QFETCH(QString, page);
        QFETCH(TVCResultCheckingResult, check);
        QFETCH(QJsonObject, result);
        QJsonObject got;
        // The cookies are listed as b, a, c, but QMap keeps its keys sorted, which is why the
        // expected text reads a=1;b=2;c=3.
        QCOMPARE(TVCAfreecaTVLoginInfo::checkResult(got, page, Cookies{{"b", "2"}, {"a", "1"}, {"c", "3"}}), check);
        QCOMPARE(got, result);
    }

    void redirects_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("page");
        QTest::addColumn<TVCResultCheckingResult>("check");
        QTest::addColumn<QJsonObject>("result");
        QTest::newRow("Twitch token") << "Twitch" << "https://auth.example/twitch#access_token=tw1&scope=a"
                                      << TVC_RESULT_CHECKING_DONE
                                      << QJsonObject{{"channel_name", "Twitch"}, {"access_token", "tw1"}};
        // Reaching the redirect page without a token ends the sign-in instead of letting the
        // browser go on. The channel name is already in the result by then, unlike in the CIRKLO
        // row below.
        QTest::newRow("Twitch without token") << "Twitch" << "https://auth.example/twitch#error=denied"
                                              << TVC_RESULT_CHECKING_CANCEL << QJsonObject{{"channel_name", "Twitch"}};
        // The redirect address is compared with regard to letter case, so this page counts as any
        // other page.
        QTest::newRow("Twitch, another letter case") << "Twitch" << "https://AUTH.example/Twitch#access_token=tw1"
                                                     << TVC_RESULT_CHECKING_CONTINUE << QJsonObject();
        QTest::newRow("Twitch, a page before") << "Twitch" << "https://id.twitch.example/login"
                                               << TVC_RESULT_CHECKING_CONTINUE << QJsonObject();
        // The empty query before the fragment must not keep the page from being recognised.
        QTest::newRow("Facebook token") << "Facebook" << "https://auth.example/facebook?#access_token=fb1"
                                        << TVC_RESULT_CHECKING_DONE
                                        << QJsonObject{{"channel_name", "Facebook"}, {"access_token", "fb1"}};
        QTest::newRow("Facebook without token") << "Facebook" << "https://auth.example/facebook#state=1"
                                                << TVC_RESULT_CHECKING_CANCEL << QJsonObject{{"channel_name", "Facebook"}};
        QTest::newRow("CIRKLO code") << "CIRKLO" << "https://auth.example/cirklo?state=1&code=ck1"
                                     << TVC_RESULT_CHECKING_DONE << QJsonObject{{"channel_code", "ck1"}};
        // The code is looked for in the query here, not in the fragment, and a cancelled check
        // leaves the result empty.
        QTest::newRow("CIRKLO without code") << "CIRKLO" << "https://auth.example/cirklo?error=x"
                                             << TVC_RESULT_CHECKING_CANCEL << QJsonObject();
        QTest::newRow("CIRKLO, a page before") << "CIRKLO" << "https://cirklo.example/login"
                                               << TVC_RESULT_CHECKING_CONTINUE << QJsonObject();
    }

    void redirects()
    {
        QFETCH(QString, platform);
        QFETCH(QString, page);
        QFETCH(TVCResultCheckingResult, check);
        QFETCH(QJsonObject, result);
        const auto checkOf = [&platform]() -> TVCResultCheckingCallback {
            if (platform == QLatin1String("Twitch"))
                return TVCTwitchLoginInfo::checkResult;
            if (platform == QLatin1String("Facebook"))
                return TVCFacebookLoginInfo::checkResult;
            // Any platform other than the two above ends up here, so a row for a new service needs
            // its own branch.
            return TVCCirkloLoginInfo::checkResult;
        };
        QJsonObject got;
        // The cookie is there to show that these checks go by the address alone: no expected
        // result contains it.
        QCOMPARE(checkOf()(got, page, Cookies{{"KID_SES", "s"}}), check);
        QCOMPARE(got, result);
    }

    // %1 gets the client id, %2 the redirect, in one pass; "%2" inside the id stays.
    void cirkloTemplate()
    {
        QCOMPARE(TVCCirkloLoginInfo::loginUrl(),
                 QStringLiteral("https://cirklo.example/authorize?client=id%2&redirect=https://auth.example/cirklo&x=%3"));
    }

    void shopping_data()
    {
        QTest::addColumn<QString>("lastPage");
        QTest::addColumn<QString>("page");
        QTest::addColumn<Cookies>("cookies");
        QTest::addColumn<TVCResultCheckingResult>("check");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("relogin");
        const QString signIn = QStringLiteral("https://nid.kelto.example/login");
        // Both parameter names carry a token, and the last one in the query decides: "first" is
        // replaced by "second".
        QTest::newRow("later token wins") << signIn << "selective://close?liveCommerceToken=first&a=b&token=second"
                                          << Cookies() << TVC_RESULT_CHECKING_DONE << "second" << false;
        QTest::newRow("TOKEN= matches") << signIn << "keltoapp://livestream?TOKEN=caps" << Cookies()
                                        << TVC_RESULT_CHECKING_DONE << "caps" << false;
        // Only the first = separates name and value, so token=a=b gives "a=b".
        QTest::newRow("value after the first =") << "https://store.example/x" << "talvo://broadcastlogin?token=a=b"
                                                 << Cookies() << TVC_RESULT_CHECKING_DONE << "a=b" << false;
        QTest::newRow("empty token") << signIn << "selective://close?token=" << Cookies()
                                     << TVC_RESULT_CHECKING_CANCEL << "" << true;
        // The rule of the last one holds for an empty value too: x is dropped, and the sign-in is
        // to start over.
        QTest::newRow("later empty token") << signIn << "selective://close?token=x&liveCommerceToken=" << Cookies()
                                           << TVC_RESULT_CHECKING_CANCEL << "" << true;
        QTest::newRow("no query") << signIn << "keltoapp://livestream?" << Cookies() << TVC_RESULT_CHECKING_CANCEL
                                  << "" << true;
        // The link itself is well formed; it is refused because the page before it is not on a
        // sign-in host. The browser goes on and no new sign-in is asked for.
        QTest::newRow("foreign host") << "https://evil.example/phish" << "selective://close?token=stolen"
                                      << Cookies() << TVC_RESULT_CHECKING_CONTINUE << "" << false;
        // A scheme in capitals is not taken for an app link, so its token is ignored and the
        // cookies complete the sign-in.
        QTest::newRow("capital scheme: cookies") << signIn << "SELECTIVE://close?token=x" << kKeltoCookies
                                                 << TVC_RESULT_CHECKING_DONE << "" << false;
        // The same address with nothing else to go by: the check just goes on.
        QTest::newRow("capital scheme, no cookies") << signIn << "SELECTIVE://close?token=x" << Cookies()
                                                    << TVC_RESULT_CHECKING_CONTINUE << "" << false;
        QTest::newRow("cookies of the maker") << signIn << "https://nid.kelto.example/done" << kKeltoCookies
                                              << TVC_RESULT_CHECKING_DONE << "" << false;
    }

    void shopping()
    {
        QFETCH(QString, lastPage);
        QFETCH(QString, page);
        QFETCH(Cookies, cookies);
        QFETCH(TVCResultCheckingResult, check);
        QFETCH(QString, token);
        QFETCH(bool, relogin);
        TVCKeltoShoppingLiveLoginInfo::CheckState state;
        state.signInHosts = TVCKeltoShoppingLiveLoginInfo::signInHosts();
        // The setting was " Nid.Kelto.Example , store.example ", so this also tests that blanks
        // are trimmed and letters made small.
        QCOMPARE(state.signInHosts, (QStringList{"nid.kelto.example", "store.example"}));
        state.lastPage = lastPage;
        QJsonObject got;
        QCOMPARE(TVCKeltoShoppingLiveLoginInfo::checkResult(got, page, cookies, state), check);
        QCOMPARE(state.relogin, relogin);
        // The three kinds of outcome: an unfinished or cancelled check leaves the result
        // untouched, a token gives access_token, and a row that is done without a token must have
        // got there by the cookies.
        if (check != TVC_RESULT_CHECKING_DONE) {
            QCOMPARE(got, QJsonObject());
        } else if (!token.isEmpty()) {
            QCOMPARE(got, (QJsonObject{{"channel_name", "Kelto Shopping LIVE"}, {"access_token", token}}));
        } else {
            QCOMPARE(got, (QJsonObject{{"channel_name", "Kelto Shopping LIVE"},
                                       {"cookie", "KID_SES=ses-VALUE-2\nkid_inf=inf-VALUE-3\nKID_AUT=aut-VALUE-1"}}));
        }
    }

    // An app link counts from the page reached last, so a page of another host before it is
    // not enough, and a sign-in host's page after one is.
    void shoppingFollowsThePages()
    {
        // One state goes through all four calls, as in a real sign-in. Only the first lastPage is
        // set by hand; after that the check has to keep it up to date itself.
        TVCKeltoShoppingLiveLoginInfo::CheckState state;
        state.signInHosts = TVCKeltoShoppingLiveLoginInfo::signInHosts();
        state.lastPage = QStringLiteral("https://nid.kelto.example/login");
        QJsonObject got;
        QCOMPARE(TVCKeltoShoppingLiveLoginInfo::checkResult(got, "https://evil.example/", {}, state),
                 TVC_RESULT_CHECKING_CONTINUE);
        // Refused because evil.example was the last page, although the sign-in began on an
        // accepted host.
        QCOMPARE(TVCKeltoShoppingLiveLoginInfo::checkResult(got, "selective://close?token=t", {}, state),
                 TVC_RESULT_CHECKING_CONTINUE);
        QCOMPARE(TVCKeltoShoppingLiveLoginInfo::checkResult(got, "https://store.example/ok", {}, state),
                 TVC_RESULT_CHECKING_CONTINUE);
        // The same link as before is now accepted, since store.example came in between.
        QCOMPARE(TVCKeltoShoppingLiveLoginInfo::checkResult(got, "selective://close?token=t", {}, state),
                 TVC_RESULT_CHECKING_DONE);
        QCOMPARE(got.value("access_token").toString(), QStringLiteral("t"));
    }

    // A sign-in whose service is not set up ends at once with a line naming the platform, each
    // empty key (only those) and the file to set them in.
    void notConfigured_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("keys");
        QTest::newRow("KELTO TV") << "KELTO TV" << "KeltoTvLoginUrl";
        QTest::newRow("ZORBI") << "ZORBI" << "ZorbiLoginUrl";
        // TwitchRedirectUri got a value in initTestCase, so it is not among the keys expected
        // here.
        QTest::newRow("Twitch") << "Twitch" << "TwitchOAuthAddress, TwitchClientId";
        QTest::newRow("afreecaTV") << "afreecaTV" << "AfreecaLoginUrl";
        QTest::newRow("Facebook") << "Facebook" << "FacebookOAuthAddress, FacebookClientId";
    }

    void notConfigured()
    {
        QFETCH(QString, platform);
        QFETCH(QString, keys);
        // keltoTvStartForgetsTheSignIn gave this key a value, with which the KELTO TV row would
        // get past the settings check.
        login_test::setServices({{"KeltoTvLoginUrl", ""}});
        tvc::test::LogCapture log;
        // The casts give all branches one common type, which the conditional operator needs. A
        // platform not named here falls through to Facebook.
        const TVCLoginInfo *info = platform == "KELTO TV"    ? static_cast<TVCLoginInfo *>(keltoTvLoginInfo())
                                   : platform == "ZORBI"     ? static_cast<TVCLoginInfo *>(zorbiLoginInfo())
                                   : platform == "Twitch"    ? static_cast<TVCLoginInfo *>(twitchLoginInfo())
                                   : platform == "afreecaTV" ? static_cast<TVCLoginInfo *>(afreecaTvLoginInfo())
                                                             : static_cast<TVCLoginInfo *>(facebookLoginInfo());
        QJsonObject result;
        QVERIFY(!info->loginWithAccount(result, TVCLoginInfo::UseForChannel, nullptr));
        const QString file = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
        const QString line = QStringLiteral("%1 is not configured: [Services] %2 empty in %3").arg(platform, keys, file);
        QVERIFY2(log.contains(line), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(result.isEmpty());
    }

    void cleanupTestCase() { m_secrets.stop(); }
};

int main(int argc, char *argv[])
{
    // Read from argv directly, because the choice between test and child must not reach Qt Test's
    // own argument parsing.
    const bool child = argc >= 2 && qstrcmp(argv[1], "--no-secret-service") == 0;
    // The child too: a user folder of its own.
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    // Declared after the environment, so it is destroyed first and the user folder's owner
    // outlives the application.
    TVCApp app(argc, argv, nullptr);
    if (child)
        return noSecretServiceChild();
    tst_login_checks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_login_checks.moc"
