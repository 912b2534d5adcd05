// The Facebook platform against the stand-in: the stream URL split, the live video started on each
// target with its token, the privacy check, the statistics polls, the remote end and an expired
// token while polling, the start parameters, and the channel refresh through the store's handler.
#include "FacebookTestChannel.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelPlatformHandlers.h"
#include "TVCAPIFacebook.h"
#include "TVCApp.h"
#include "TVCPlatformKinds.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>

using tvc::test::FacebookStandIn;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

Q_DECLARE_METATYPE(TVCAPIFacebookType)

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

} // namespace

class tst_facebook_platform : public QObject {
    Q_OBJECT

    FacebookStandIn m_facebook;
    QString m_uuid;
    TVCPlatformFacebook *m_platform = nullptr;

    void prepare(int target, const QString &secondId, const QString &secondName = QString())
    {
        tvc::test::prepareLive(m_platform, target, secondId, secondName, QStringLiteral("Stand-in live"));
    }

    TVCAPIFacebookType run(const std::function<void(const TVCPlatformFacebook::ResultCallback &)> &operation)
    {
        TVCAPIFacebookType result = TVCAPIFacebookType(-1);
        bool done = false;
        operation([&](TVCAPIFacebookType r) {
            result = r;
            done = true;
        });
        return waitFor([&]() { return done; }, 10000) ? result : TVCAPIFacebookType(-1);
    }

    QVariantMap stored() { return store()->getChannelInfo(m_uuid); }

private slots:
    void initTestCase()
    {
        m_platform = tvc::test::prepareFacebook(m_facebook, m_uuid);
        QVERIFY(m_platform);
    }

    void init()
    {
        m_facebook.clearScripts();
        m_facebook.server().clear();
        m_platform->pageList.clear();
        m_platform->lastPrivacyValue.clear();
    }

    // One object for every Facebook record, kept when its channel goes.
    void coordinatorBuildsTheSingleton()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byChannelName(QStringLiteral("Facebook"));
        QVERIFY(kind && kind->type == 3);
        QVERIFY(m_platform->isTypeSingleton);
        QCOMPARE(TVCPlatformApi::instance()->getPlatformFacebook(), m_platform);
        QCOMPARE(m_platform->getServiceType(), 3);
    }

    void splitStreamUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("key");
        QTest::newRow("key after the last slash") << "rtmp://h:1/rtmp/FB-1?s=2" << "rtmp://h:1/rtmp" << "FB-1?s=2";
        QTest::newRow("no slash") << "justakey" << "" << "justakey";
        QTest::newRow("ends in a slash") << "rtmp://h/live/" << "rtmp://h/live" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void splitStreamUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, server);
        QFETCH(QString, key);
        QString gotServer;
        QString gotKey;
        TVCPlatformFacebook::splitStreamUrl(url, gotServer, gotKey);
        QCOMPARE(gotServer, server);
        QCOMPARE(gotKey, key);
    }

    // A timeline live: "me" with the user token; the URL becomes server and key; Facebook's own
    // privacy (here SELF) replaces the requested one, and the card shows it.
    void timelineStart()
    {
        prepare(0, TVCPlatformFacebook::kPrivacyEveryone, m_platform->privacyItems[0].name);
        m_facebook.setReportedPrivacy(QStringLiteral("SELF"));
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        const FacebookStandIn::LiveVideo live = m_facebook.liveVideos().constLast();
        QCOMPARE(live.target, QStringLiteral("me"));
        QCOMPARE(live.token, QString(FacebookStandIn::kUserToken));
        QCOMPARE(live.privacy, TVCPlatformFacebook::kPrivacyEveryone);
        QCOMPARE(live.title, QStringLiteral("Stand-in live"));
        QCOMPARE(m_platform->streamUrl, std::string("rtmp://127.0.0.1:1935/live"));
        QCOMPARE(QString::fromStdString(m_platform->streamKey), live.streamKey);
        QCOMPARE(m_platform->prepareLiveInfo.secondObjectId, TVCPlatformFacebook::kPrivacySelf);
        QCOMPARE(m_platform->lastPrivacyValue, TVCPlatformFacebook::kPrivacySelf);
        QVERIFY(m_platform->isPrivate());
        QVERIFY(m_platform->prepareLiveInfo.shareLink.contains(live.videoId));
        QVERIFY(waitFor([this]() { return stored().value(channel_data::g_displayLine2).toString() == m_platform->privacyItems[2].name; }));
        QCOMPARE(stored().value(channel_data::g_nickName).toString(), QString(FacebookStandIn::kUserName));
        QCOMPARE(m_facebook.graphLines().mid(0, 3),
                 (QStringList{"POST me/live_videos", "GET " + live.videoId, "GET me"}));
    }

    // A page start uses the page's own token when the page is listed and the user's otherwise;
    // the start block then carries an empty token.
    void pageToken_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("token");
        QTest::newRow("listed page") << true << FacebookStandIn::kPageToken;
        QTest::newRow("unknown page") << false << FacebookStandIn::kUserToken;
    }
    void pageToken()
    {
        QFETCH(bool, listed);
        QFETCH(QString, token);
        if (listed)
            m_platform->pageList = {{FacebookStandIn::kPageId, FacebookStandIn::kPageName, FacebookStandIn::kPageToken}};
        prepare(2, FacebookStandIn::kPageId, FacebookStandIn::kPageName);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        QCOMPARE(m_facebook.liveVideos().constLast().target, QString(FacebookStandIn::kPageId));
        QCOMPARE(m_facebook.liveVideos().constLast().token, token);
        const QJsonObject params = m_platform->getLiveStartParams();
        QCOMPARE(params.value("target").toString(), QStringLiteral("PAGE"));
        QCOMPARE(params.value("accessToken").toString(), listed ? token : QString());
        QVERIFY(!params.contains("privacyStatus"));
    }

    // A page whose start Facebook refuses with 190 fails as an invalid request.
    void refusedPageStart()
    {
        prepare(2, FacebookStandIn::kPageId, FacebookStandIn::kPageName);
        m_facebook.setGraphError("POST", QByteArray(FacebookStandIn::kPageId) + "/live_videos", 190);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookInvalidRequest);
    }

    void startParams_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("targetText");
        QTest::addColumn<bool>("startPrivate");
        QTest::addColumn<bool>("chatPrivate");
        QTest::newRow("public") << 0 << TVCPlatformFacebook::kPrivacyEveryone << "PUBLIC" << "TIMELINE" << false << false;
        QTest::newRow("friends") << 0 << TVCPlatformFacebook::kPrivacyAllFriends << "FRIEND" << "TIMELINE" << false << true;
        QTest::newRow("self") << 0 << TVCPlatformFacebook::kPrivacySelf << "PRIVATE" << "TIMELINE" << true << true;
        QTest::newRow("group") << 1 << QString(FacebookStandIn::kGroupId) << "" << "GROUP" << false << true;
    }
    void startParams()
    {
        QFETCH(int, target);
        QFETCH(QString, privacy);
        QFETCH(QString, status);
        QFETCH(QString, targetText);
        QFETCH(bool, startPrivate);
        QFETCH(bool, chatPrivate);
        prepare(target, privacy);
        const QJsonObject params = m_platform->getLiveStartParams();
        QCOMPARE(params.value("privacyStatus").toString(), status);
        QCOMPARE(params.value("target").toString(), targetText);
        QCOMPARE(params.value("isPrivate").toBool(), startPrivate);
        QCOMPARE(params.value("accessToken").toString(), QString(FacebookStandIn::kUserToken));
        QCOMPARE(m_platform->getWebChatParams().value("isPrivate").toBool(), chatPrivate);
        QCOMPARE(m_platform->getWebChatParams().value("name").toString(), QStringLiteral("FACEBOOK"));
    }

    // Facebook ends the live while another platform broadcasts too: the Facebook channel leaves
    // (status 0), the broadcast goes on and no alert shows.
    void remoteEndWithTwoPlatforms()
    {
        prepare(0, TVCPlatformFacebook::kPrivacyEveryone);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        QVariantMap rtmp = ChannelData::createDefaultChannelInfoMap(QStringLiteral("Custom RTMP"), ChannelData::RtmpChannel);
        store()->addChannelInfo(rtmp, false);
        QVERIFY(tvc::test::storeSettled());
        const QString rtmpUuid = rtmp.value(channel_data::g_channelUUID).toString();
        TVCPlatformBase *other = TVCPlatformApi::instance()->getPlatformById(rtmpUuid, store()->getChannelInfo(rtmpUuid), false);
        QVERIFY(other && other != m_platform);
        other->isActive = true;
        m_platform->isActive = true;
        m_platform->statisticsIntervalMs = 50;
        m_facebook.setStatistics(1, 0, 0, QStringLiteral("LIVE_STOPPED"));
        tvc::test::ModalAnswerer answerer;
        m_platform->onAlLiveStarted(true);
        QVERIFY(waitFor([this]() { return stored().value(channel_data::g_channelStatus).toInt() == 0; }));
        QVERIFY(!m_platform->statisticsTimer);
        QVERIFY(TVCPlatformApi::instance()->liveEndReason().isEmpty());
        QVERIFY(answerer.texts.isEmpty());
        other->isActive = false;
        m_platform->isActive = false;
        store()->setChannelStatus(m_uuid, ChannelData::Valid);
    }

    // The token expires during the broadcast (190 on a poll): the polls stop and the store hears
    // the channel expired without a question; nothing ends the broadcast from here and no alert
    // shows (the store's own handling is the main window's).
    void tokenExpiredWhilePolling()
    {
        prepare(0, TVCPlatformFacebook::kPrivacyEveryone);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        const QByteArray liveId = m_platform->prepareLiveInfo.liveVideoId.toUtf8();
        m_platform->statisticsIntervalMs = 50;
        m_platform->isActive = true;
        m_facebook.setGraphError("GET", liveId, 190);
        QSignalSpy expired(store(), &TVCChannelDataAPI::channelExpired);
        tvc::test::ModalAnswerer answerer;
        m_platform->onAlLiveStarted(true);
        QVERIFY(waitFor([&expired]() { return !expired.isEmpty(); }));
        QCOMPARE(expired.size(), 1);
        QCOMPARE(expired[0][0].toString(), m_uuid);
        QCOMPARE(expired[0][1].toBool(), false);
        QVERIFY(!m_platform->statisticsTimer);
        QVERIFY(TVCPlatformApi::instance()->liveEndReason().isEmpty());
        QVERIFY(answerer.texts.isEmpty());
        m_platform->isActive = false;
    }

    // While live the figures are polled; "VOD" writes them, stops the polls and ends the
    // broadcast on this side (one platform: the broadcast stops, then the alert), while a network
    // error keeps the polls going.
    void statisticsPolls()
    {
        prepare(0, TVCPlatformFacebook::kPrivacyEveryone);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        const QString liveId = m_platform->prepareLiveInfo.liveVideoId;
        m_platform->statisticsIntervalMs = 50;
        m_platform->isActive = true;
        m_facebook.setStatistics(12, 3, 4);
        m_platform->onAlLiveStarted(true);
        QVERIFY(m_platform->statisticsTimer);
        QVERIFY(waitFor([this]() { return stored().value(channel_data::g_viewers).toString() == QLatin1String("12"); }));
        QCOMPARE(stored().value(channel_data::g_likes).toString(), QStringLiteral("4"));
        QCOMPARE(stored().value(channel_data::g_shareUrl).toString(), m_platform->prepareLiveInfo.shareLink);

        // A network error: the connections close without an answer for a while.
        m_facebook.setDropped("GET", liveId.toUtf8());
        const int before = m_facebook.graphRequests(liveId.toUtf8()).size();
        QVERIFY(waitFor([&]() { return m_facebook.graphRequests(liveId.toUtf8()).size() >= before + 2; }));
        QVERIFY(m_platform->statisticsTimer);

        m_facebook.clearScripts();
        m_facebook.setStatistics(20, 5, 6, QStringLiteral("VOD"));
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer;
        QVERIFY(waitFor([&]() { return answerer.said(QStringLiteral("LiveInfo.live.error.stoped.byRemote")); }, 10000));
        QVERIFY(!m_platform->statisticsTimer);
        QCOMPARE(stored().value(channel_data::g_viewers).toString(), QStringLiteral("20"));
        QVERIFY(log.contains(QStringLiteral("FinishedBy facebook stop streaming because reason"), "PlatformService"));
        QCOMPARE(TVCPlatformApi::instance()->liveEndReason(), QStringLiteral("end live because facebook web server end living"));
        m_platform->isActive = false;
    }

    // The end of the broadcast ends the live video, and the chain goes on whatever the answer.
    void liveEnded()
    {
        prepare(0, TVCPlatformFacebook::kPrivacyEveryone);
        QCOMPARE(run([this](const auto &done) { m_platform->startLive(done); }), TVCAPIFacebookSuccess);
        const QString liveId = m_platform->prepareLiveInfo.liveVideoId;
        m_platform->onLiveEnded();
        QVERIFY(waitFor([&]() { return m_facebook.liveVideos().constLast().ended; }));
        const RecordedRequest end = m_facebook.graphRequests(liveId.toUtf8(), "POST").constLast();
        QCOMPARE(end.queryValue("end_live_video"), QStringLiteral("true"));
    }

    // The store's refresh: a long-lived token and the user (status 7); an expired token (5); any
    // other failure 0 with error type 5, a network failure 0 with 2. Each refresh answers once.
    void refresh_data()
    {
        QTest::addColumn<QByteArray>("failPath");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("errorType");
        QTest::addColumn<QString>("token");
        QTest::newRow("success") << QByteArray() << 0 << 0 << 7 << -1 << FacebookStandIn::kLongToken;
        QTest::newRow("exchange expired") << QByteArray("oauth/access_token") << 190 << 400 << 5 << -1 << FacebookStandIn::kUserToken;
        QTest::newRow("user fails") << QByteArray("me") << 0 << 500 << 0 << 5 << FacebookStandIn::kLongToken;
        // Code -1: the connection closes without an answer.
        QTest::newRow("user unreachable") << QByteArray("me") << -1 << 0 << 0 << 2 << FacebookStandIn::kLongToken;
    }
    void refresh()
    {
        QFETCH(QByteArray, failPath);
        QFETCH(int, code);
        QFETCH(int, httpStatus);
        QFETCH(int, status);
        QFETCH(int, errorType);
        QFETCH(QString, token);
        if (code < 0)
            m_facebook.setDropped("GET", failPath);
        else if (!failPath.isEmpty())
            m_facebook.setGraphError("GET", failPath, code, httpStatus);
        TVCFacebookDataHandler handler;
        auto answers = std::make_shared<tvc::test::RefreshAnswers>();
        QVariantMap record = store()->getChannelInfo(m_uuid);
        record.insert(channel_data::g_accessToken, QString(FacebookStandIn::kUserToken));
        record.remove(channel_data::g_errorType);
        QVERIFY(handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(answers)));
        QVERIFY(waitFor([answers]() { return answers->count() > 0; }, 10000));
        QCOMPARE(answers->count(), 1);
        const QVariantMap answer = answers->at(0).value(0);
        QCOMPARE(answer.value(channel_data::g_channelStatus).toInt(), status);
        QCOMPARE(answer.value(channel_data::g_accessToken).toString(), token);
        if (errorType >= 0)
            QCOMPARE(answer.value(channel_data::g_errorType).toInt(), errorType);
        if (status == 7) {
            QCOMPARE(answer.value(channel_data::g_nickName).toString(), QString(FacebookStandIn::kUserName));
            QVERIFY(QFile::exists(answer.value(channel_data::g_userIconCachePath).toString()));
            QCOMPARE(m_platform->getWebChatParams().value("userId").toString(), QString(FacebookStandIn::kUserId));
        }
    }

    // A second refresh while the first waits: the first answers at once with status 0, the second
    // with its result; a record of no Facebook kind fails at once.
    void supersededRefresh()
    {
        m_facebook.setStall("GET", "oauth/access_token");
        TVCFacebookDataHandler handler;
        const QVariantMap record = store()->getChannelInfo(m_uuid);
        auto first = std::make_shared<tvc::test::RefreshAnswers>();
        auto second = std::make_shared<tvc::test::RefreshAnswers>();
        QVERIFY(handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(first)));
        QVERIFY(m_facebook.server().waitForRequests(1));
        m_facebook.clearScripts();
        QVERIFY(handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(second)));
        QVERIFY(waitFor([&]() { return first->count() == 1 && second->count() == 1; }, 10000));
        QCOMPARE(first->at(0).value(0).value(channel_data::g_channelStatus).toInt(), 0);
        QCOMPARE(second->at(0).value(0).value(channel_data::g_channelStatus).toInt(), 7);

        QVariantMap other = record;
        other.insert(channel_data::g_channelUUID, QStringLiteral("{not-a-channel}"));
        other.insert(channel_data::g_channelName, QStringLiteral("Custom RTMP"));
        // Answered at once at status 0, on the store's thread: the refresh's one end.
        auto failed = std::make_shared<std::atomic<int>>(-1);
        QVERIFY(handler.tryToUpdate(other, [failed](const QList<QVariantMap> &list) {
            *failed = list.value(0).value(channel_data::g_channelStatus).toInt();
        }));
        QVERIFY(waitFor([failed]() { return failed->load() == 0; }));
    }
};

TVC_TEST_MAIN_STUDIO(tst_facebook_platform)
#include "tst_facebook_platform.moc"
