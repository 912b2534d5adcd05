// The Graph client against the Facebook stand-in: the wire form of the requests, the reply
// readers, the error classes, a request superseded under its key, the permission checks and the
// token exchange, and that no log line holds a token or the client secret.
#include "FacebookTestChannel.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "TVCAPIFacebook.h"
#include "TVCPlatformFacebook.h"
#include "channel-data.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::FacebookStandIn;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;
using Key = TVCAPIFacebook::TVCAPI;

// The data tables below carry these two enums in their columns, and Qt Test needs such a type
// declared as a metatype before addColumn and QFETCH can use it. Key is an alias of the first, so
// one declaration serves both names.
Q_DECLARE_METATYPE(TVCAPIFacebook::TVCAPI)
Q_DECLARE_METATYPE(TVCAPIFacebookType)

namespace {

// The client is a single shared instance, so a request still running when one test ends would
// still hold its key in the next.
TVCAPIFacebook *graph()
{
    return TVCAPIFacebook::instance();
}

// Builds the JSON error object that Graph puts in a failed reply. Message and type are fixed
// fillers, so rows built with it differ by the code alone.
QByteArray graphError(int code)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", "m"}, {"type", "OAuthException"}, {"code", code}}}})
        .toJson();
}

} // namespace

class tst_facebook_api : public QObject {
    Q_OBJECT

    FacebookStandIn m_facebook;
    QString m_uuid;
    // Null until initTestCase sets it. It comes from TVCPlatformApi's getPlatformById and is not
    // deleted here.
    TVCPlatformFacebook *m_platform = nullptr;

    // Turns the asynchronous privacy request into a call that returns its result. The value is
    // written by the callback, so it stays as the caller passed it when no answer comes.
    TVCAPIFacebookType privacyOf(QString &value)
    {
        TVCAPIFacebookType result = TVCAPIFacebookFailed;
        bool done = false;
        graph()->getLiveVideoPrivacyRequest(QStringLiteral("video1"), [&](TVCAPIFacebookType r, const QString &v) {
            result = r;
            value = v;
            done = true;
        });
        // The -1 keeps a timeout apart from a real answer: returning the initial
        // TVCAPIFacebookFailed would look like a reply that failed.
        return waitFor([&]() { return done; }) ? result : TVCAPIFacebookType(-1);
    }

    // A timeline live video on the stand-in, "live1", which the video requests read.
    bool startLiveVideo()
    {
        // Set only by a successful reply, so a refused start and a missing reply both end in a
        // timed-out wait and return false.
        bool started = false;
        // startLiving has no title argument; the title is placed in the platform's prepared live
        // before the call.
        m_platform->prepareLiveInfo.title = QStringLiteral("A");
        graph()->startLiving(Key::TVCAPIStartTimelineLiving, QStringLiteral("me"), TVCPlatformFacebook::kPrivacyEveryone,
                             FacebookStandIn::kUserToken,
                             [&](TVCAPIFacebookType r, const QString &, const QString &, const QString &, const QString &) {
                                 started = r == TVCAPIFacebookSuccess;
                             });
        return waitFor([&]() { return started; });
    }

private slots:
    void initTestCase()
    {
        m_platform = tvc::test::prepareFacebook(m_facebook, m_uuid);
        QVERIFY(m_platform);
    }

    // Qt Test calls this before each test function and again before each data row. Later checks
    // depend on it: lists expects one page although notAnObject scripts another body for the same
    // request, and permissionChecks compares the complete list of requests.
    void init()
    {
        m_facebook.clearScripts();
        m_facebook.server().clear();
    }

    // The first match wins: 200, 190 (but on a page start), 100, then a network error without a
    // status, then anything else.
    void errorClasses_data()
    {
        QTest::addColumn<Key>("key");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("network");
        QTest::addColumn<TVCAPIFacebookType>("result");
        // The 200 is the code inside the error body; the HTTP status of this row is 403. The
        // permission class therefore comes from the body.
        QTest::newRow("200") << Key::TVCAPIGetUserInfo << 403 << graphError(200) << 201 << TVCAPIFacebookPermissionDenied;
        QTest::newRow("190 group start") << Key::TVCAPIStartGroupLiving << 400 << graphError(190) << 302 << TVCAPIFacebookTokenExpired;
        // Status, body and network error equal those of the row above. Only the key differs, and
        // it alone turns an expired token into an invalid request.
        QTest::newRow("190 page start") << Key::TVCAPIStartPageLiving << 400 << graphError(190) << 302 << TVCAPIFacebookInvalidRequest;
        QTest::newRow("100") << Key::TVCAPIGetUserInfo << 400 << graphError(100) << 302 << TVCAPIFacebookInvalidRequest;
        // The status is 400, so the network rule, which needs a reply without a status, does not
        // apply and the row ends as a plain failure.
        QTest::newRow("400 without code") << Key::TVCAPIGetUserInfo << 400 << QByteArray() << 302 << TVCAPIFacebookFailed;
        // With neither status nor body the network number decides: 1 and 99 are network errors,
        // while the 101 passed in the next row is already a plain failure.
        QTest::newRow("network 99") << Key::TVCAPIGetUserInfo << 0 << QByteArray() << 99 << TVCAPIFacebookNetworkError;
        QTest::newRow("network 100") << Key::TVCAPIGetUserInfo << 0 << QByteArray() << 101 << TVCAPIFacebookFailed;
        QTest::newRow("refused") << Key::TVCAPIGetUserInfo << 0 << QByteArray() << 1 << TVCAPIFacebookNetworkError;
    }
    void errorClasses()
    {
        QFETCH(Key, key);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, network);
        QFETCH(TVCAPIFacebookType, result);
        // Capturing starts before getErrorType is called, because the classification itself writes
        // the line checked below.
        tvc::test::LogCapture log;
        QCOMPARE(TVCAPIFacebook::getErrorType(key, status, body, network), result);
        // The four rows without a body must also log the request's name and network number, even
        // where the result is not a network error. Rows with a body are not checked for a log
        // line.
        if (body.isEmpty())
            QVERIFY(log.contains(QStringLiteral("TVCAPIFacebook %1 request failed because network error: %2")
                                     .arg(TVCAPIFacebook::apiName(key))
                                     .arg(network),
                                 "PlatformService"));
    }

    // The same key sent again aborts the first request, which never answers; the second does.
    void sameKeyAborts()
    {
        // 999999 is the largest count that still fits six digits; the second half of this test
        // goes one higher.
        m_facebook.setStatistics(999999, 3, 4);
        QVERIFY(startLiveVideo());
        QStringList answers;
        // Both requests leave in one pass, without a return to the event loop, so the first is
        // still under way when the second takes its key. The lambda copies the name, since the
        // loop variable changes.
        for (const char *name : {"first", "second"})
            graph()->getLiveVideoStatisticRequest(QStringLiteral("live1"),
                                                  [&answers, name](TVCAPIFacebookType r, const QString &status,
                                                                   const QString &views, const QString &comments,
                                                                   const QString &reactions) {
                                                      answers << QStringLiteral("%1 %2 %3 %4 %5 %6")
                                                                     .arg(name)
                                                                     .arg(int(r))
                                                                     .arg(status, views, comments, reactions);
                                                  });
        QVERIFY(waitFor([&]() { return !answers.isEmpty(); }));
        // A later request of another key answers after the aborted one would have.
        QString privacy;
        QCOMPARE(privacyOf(privacy), TVCAPIFacebookSuccess);
        // Comparing the whole list proves two things at once: the second request answered exactly
        // once, and the first added nothing, not even a failure.
        QCOMPARE(answers, QStringList{"second 0 LIVE 999999 3 4"});
        // An aborted request must give up its key just as an answered one does.
        QVERIFY(graph()->runningKeys().isEmpty());

        // One more than 999999 needs seven digits, and the views then arrive in exponent form, as
        // a floating-point number written with six significant digits. This pins the text that
        // callers receive: "1e+06", not "1000000".
        m_facebook.setStatistics(1000000, 0, 0);
        graph()->getLiveVideoStatisticRequest(QStringLiteral("live1"),
                                              [&](TVCAPIFacebookType, const QString &, const QString &views, const QString &,
                                                  const QString &) { answers << views; });
        // The list already holds the answer of the second request, so the new one makes it two.
        QVERIFY(waitFor([&]() { return answers.size() == 2; }));
        QCOMPARE(answers.last(), QStringLiteral("1e+06"));
    }

    // Privacy is one of the three values; anything else, or none, reads as SELF.
    void privacyValues_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("value");
        QTest::newRow("everyone") << "EVERYONE" << TVCPlatformFacebook::kPrivacyEveryone;
        QTest::newRow("friends") << "ALL_FRIENDS" << TVCPlatformFacebook::kPrivacyAllFriends;
        // A setting outside the three falls back to the narrowest audience, so an unknown privacy
        // is not shown as wider than it is.
        QTest::newRow("custom") << "CUSTOM" << TVCPlatformFacebook::kPrivacySelf;
        QTest::newRow("missing") << "" << TVCPlatformFacebook::kPrivacySelf;
    }
    void privacyValues()
    {
        QFETCH(QString, reported);
        QFETCH(QString, value);
        if (m_facebook.liveVideos().isEmpty())
            QVERIFY(startLiveVideo());
        m_facebook.setReportedPrivacy(reported);
        QString privacy;
        QCOMPARE(privacyOf(privacy), TVCAPIFacebookSuccess);
        QCOMPARE(privacy, value);
    }

    // A 200 reply that is no JSON object fails as an invalid reply.
    void notAnObject()
    {
        // An array is valid JSON, so parsing succeeds and it is the check for an object that must
        // reject the reply.
        m_facebook.setBody("GET", "me/accounts", "[]");
        // Starts as success, the opposite of what is expected, so the comparison passes only if
        // the callback wrote the result.
        TVCAPIFacebookType result = TVCAPIFacebookSuccess;
        bool done = false;
        graph()->getMyPageListRequest([&](TVCAPIFacebookType r, const QList<FacebookPageInfo> &list) {
            result = r;
            done = list.isEmpty();
        });
        QVERIFY(waitFor([&]() { return done; }));
        QCOMPARE(result, TVCAPIFacebookInvalidReply);
    }

    // The lists read "data" in order; a group's picture is its first "url".
    void lists()
    {
        QList<FacebookGroupInfo> groups;
        QList<FacebookPageInfo> pages;
        // The two requests run under different keys, so neither aborts the other. Counting the
        // replies lets them arrive in either order.
        int answered = 0;
        graph()->getMyGroupListRequest([&](TVCAPIFacebookType, const QList<FacebookGroupInfo> &list) {
            groups = list;
            ++answered;
        });
        graph()->getMyPageListRequest([&](TVCAPIFacebookType, const QList<FacebookPageInfo> &list) {
            pages = list;
            ++answered;
        });
        QVERIFY(waitFor([&]() { return answered == 2; }));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].id, QString(FacebookStandIn::kGroupId));
        QCOMPARE(groups[0].url, m_facebook.address() + "/picture/" + FacebookStandIn::kGroupId + ".png");
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0].accessToken, QString(FacebookStandIn::kPageToken));
        // The picture must be asked for by name in "fields". Index 0 is this test's own request
        // because init cleared the record.
        QCOMPARE(m_facebook.graphRequests("me/groups")[0].queryValue("fields"), QStringLiteral("name,picture"));
    }

    // The share link is the "href" of a "src=" part, whatever the case of its name.
    void shareLink_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("link");
        // The address is percent-encoded because it travels as a query value inside another
        // address; the reader must return it decoded.
        const QString watch = QString::fromLatin1(QUrl::toPercentEncoding("https://www.facebook.com/me/videos/9/"));
        QTest::newRow("href") << "<iframe src=\"https://www.facebook.com/plugins/video.php?href=" + watch + "&width=1\"></iframe>"
                              << "https://www.facebook.com/me/videos/9/";
        // Besides the capitals, the link here ends at the closing quote, while in the row above it
        // ends at the next parameter.
        QTest::newRow("HREF") << "<iframe src=\"https://www.facebook.com/plugins/video.php?HREF=" + watch + "\" width=1></iframe>"
                              << "https://www.facebook.com/me/videos/9/";
        QTest::newRow("no src") << "<iframe width=1></iframe>" << "";
    }
    void shareLink()
    {
        QFETCH(QString, html);
        QFETCH(QString, link);
        QCOMPARE(TVCAPIFacebook::shareLinkFromEmbedHtml({{"embed_html", html}}), link);
    }

    // The redirect is its setting's address; granted scopes are whole names, case ignored.
    void redirectCheck_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("isRedirect");
        QTest::addColumn<bool>("granted");
        const QString redirect = QStringLiteral("%1/connect/login_success.html");
        // %2C is an encoded comma, so the scope list has to be decoded before it is split into
        // names.
        QTest::newRow("granted") << redirect + "?granted_scopes=publish_video%2Cpublic_profile" << true << true;
        QTest::newRow("capitals") << redirect + "?granted_scopes=PUBLISH_VIDEO" << true << true;
        // A plain substring search would find publish_video in this longer name and wrongly accept
        // it.
        QTest::newRow("longer name") << redirect + "?granted_scopes=publish_video_extra" << true << false;
        QTest::newRow("no scopes") << redirect + "?denied_scopes=publish_video" << true << false;
        // The host merely begins with the local address, so a comparison by prefix would accept
        // it. The scopes still count as granted, which shows that isRedirectGranted does not judge
        // the address: a caller needs isRedirectUrl as well.
        QTest::newRow("look-alike host") << QStringLiteral("http://127.0.0.1.evil.example/connect/login_success.html?granted_scopes=publish_video")
                                         << false << true;
        QTest::newRow("other path") << QStringLiteral("%1/connect/login_success.html.x?granted_scopes=publish_video")
                                    << false << true;
    }
    void redirectCheck()
    {
        QFETCH(QString, url);
        QFETCH(bool, isRedirect);
        QFETCH(bool, granted);
        const QUrl address(url.contains(QLatin1String("%1")) ? url.arg(m_facebook.address()) : url);
        QCOMPARE(TVCAPIFacebook::isRedirectUrl(address), isRedirect);
        QCOMPARE(TVCAPIFacebook::isRedirectGranted(address, {QStringLiteral("publish_video")}), granted);
        // An empty list of wanted scopes counts as not granted, whatever the address carries.
        QVERIFY(!TVCAPIFacebook::isRedirectGranted(address, {}));
    }

    // Granted permissions answer at once; a failed check reaches the list callback with an
    // empty list and no list request goes out.
    void permissionChecks()
    {
        TVCAPIFacebookType result = TVCAPIFacebookFailed;
        bool done = false;
        graph()->checkPermissions(Key::TVCAPICheckTimelineLivingPermission, {QStringLiteral("publish_video")},
                                  [&](TVCAPIFacebookType r) {
                                      result = r;
                                      done = true;
                                  },
                                  nullptr);
        QVERIFY(waitFor([&]() { return done; }));
        QCOMPARE(result, TVCAPIFacebookPermissionGranted);
        // One permissions request is the entire traffic: a permission already granted leads to no
        // further request.
        QCOMPARE(m_facebook.graphLines(), QStringList{"GET me/permissions"});

        // Code 190 is read as an expired token, as in the error class table, and that result must
        // pass unchanged from the permission check to the list callback.
        m_facebook.setGraphError("GET", "me/permissions", 190);
        done = false;
        graph()->checkMyPageListPermission(
            [&](TVCAPIFacebookType r, const QList<FacebookPageInfo> &list) {
                result = r;
                done = list.isEmpty();
            },
            nullptr);
        QVERIFY(waitFor([&]() { return done; }));
        QCOMPARE(result, TVCAPIFacebookTokenExpired);
        QVERIFY(m_facebook.graphRequests("me/accounts").isEmpty());
    }

    // The exchange sends the client's id and secret with the user token; without a token in the
    // answer it fails. Neither token nor secret reaches a log line.
    // A new avatar replaces the one the channel's record names only when that one lies in the
    // store's folders: a record naming any other file leaves it alone.
    void avatarRefreshDeletesOnlyItsOwn_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::newRow("the store's own avatar") << true;
        QTest::newRow("a file the record names elsewhere") << false;
    }
    // Puts an old avatar file in one of two places, names it in the channel's record, then fetches
    // the user info, which stores a new avatar. What happened to the old file is the result.
    void avatarRefreshDeletesOnlyItsOwn()
    {
        QFETCH(bool, inside);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString old = (inside ? ChannelData::getTmpCacheDir() : elsewhere.path()) + QStringLiteral("/old-avatar.png");
        {
            // The inner block closes the file before the request runs, so its content is written
            // and no open handle hinders the deletion.
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        m_platform->facebookChannelInfo.insert(channel_data::g_userIconCachePath, old);
        QString path;
        bool done = false;
        graph()->getUserInfo([&](TVCAPIFacebookType, const QString &, const QString &icon, const QString &) {
            path = icon;
            done = true;
        });
        QVERIFY(waitFor([&]() { return done; }));
        // A new path shows that an avatar really was stored; without this, the row with the
        // outside file could pass because nothing had been replaced.
        QVERIFY(!path.isEmpty());
        QVERIFY(path != old);
        // Inside the store's folder the old file must be gone, elsewhere it must still exist,
        // hence the negation.
        QCOMPARE(QFile::exists(old), !inside);
    }

    void tokenExchange()
    {
        tvc::test::LogCapture log;
        QString token;
        TVCAPIFacebookType result = TVCAPIFacebookFailed;
        bool done = false;
        // Used for two rounds, so it resets done first; otherwise the second wait would end at
        // once on the first round's flag.
        const auto exchange = [&]() {
            done = false;
            graph()->getLongLiveUserAccessToken([&](TVCAPIFacebookType r, const QString &t) {
                result = r;
                token = t;
                done = true;
            });
            return waitFor([&]() { return done; });
        };
        QVERIFY(exchange());
        QCOMPARE(result, TVCAPIFacebookSuccess);
        QCOMPARE(token, QString(FacebookStandIn::kLongToken));
        // Copied by value, since the list it comes from is a temporary that ends with this
        // statement.
        const RecordedRequest sent = m_facebook.graphRequests("oauth/access_token").constFirst();
        QCOMPARE(sent.queryValue("client_secret"), QString(FacebookStandIn::kClientSecret));
        QCOMPARE(sent.queryValue("fb_exchange_token"), QString(FacebookStandIn::kUserToken));

        m_facebook.setExchangeWithoutToken(true);
        QVERIFY(exchange());
        QCOMPARE(result, TVCAPIFacebookFailed);
        // The token still held the first round's value, so an empty one proves that the failing
        // callback passed an empty string.
        QVERIFY(token.isEmpty());
        QVERIFY(log.contains(QStringLiteral("get long time access token is false")));
        // The capture began before the first exchange, so this searches the messages of both the
        // successful and the failed round.
        for (const QString &message : log.messages())
            for (const char *secret : {FacebookStandIn::kClientSecret, FacebookStandIn::kUserToken, FacebookStandIn::kLongToken})
                QVERIFY2(!message.contains(QLatin1String(secret)), qPrintable(message));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below.
TVC_TEST_MAIN_STUDIO(tst_facebook_api)
#include "tst_facebook_api.moc"
