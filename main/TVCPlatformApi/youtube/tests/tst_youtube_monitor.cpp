// A YouTube broadcast while it runs, against the YouTube stand-in and a scripted own service:
// the poll cadence, the figures, the end of the live when YouTube ends or drops the broadcast,
// the expired token during the polls, the token hand-over to the own service, and the notice
// about YouTube's auto-start.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "UrlCatcher.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "TVCApp.h"
#include "TVCPlatformTalvo.h"
#include "TVCStudioAPI.h"
#include "paths.h"

#include <QDir>
#include <QJsonDocument>
#include <QtTest>

#include <cstdlib>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;
using Failure = YoutubeStandIn::Failure;

// Lets Failure be the type of a data column, for addColumn and QFETCH in
// expiredTokenDuringPolls(). The macro has to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(Failure)

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

} // namespace

// Two local servers take part: m_youtube answers for YouTube, and m_service records what the
// program sends to its own service. No go-live is run; startLive() puts the program straight into
// the running state, and the tests then call the platform's entry points themselves. cleanup()
// takes that state apart again, because the platform, the API object and the channel store are
// shared by all tests.
class tst_youtube_monitor : public QObject {
    Q_OBJECT

    YoutubeStandIn m_youtube;
    // Answers with an empty JSON object by default, so tests only look at the requests that reach
    // it.
    HttpTestServer m_service;
    QString m_uuid;
    TVCPlatformYoutube *m_platform = nullptr;

    // A live broadcast of the stand-in, selected and going straight to YouTube.
    QString startLive()
    {
        const QString id = m_youtube.addScheduled({QStringLiteral("Running"), QDateTime::currentDateTime()});
        m_youtube.setLifeCycle(id, QStringLiteral("live"));
        TVCYoutubeBroadcastData data;
        data.id = id;
        data.isNormalLive = true;
        data.privacyStatus = QStringLiteral("public");
        // The polls and the share link work on the selected broadcast, so its id has to be in
        // place before a test triggers any of them.
        m_platform->setSelectData(data);
        m_platform->isActive = true;
        api()->setActivePlatforms({m_platform});
        api()->liveChannelUuids = {m_uuid};
        // Direct is the default here; tests of a relayed live set the flag after this call, since
        // an earlier value would be overwritten.
        api()->isToTalvo = false;
        api()->liveStatus = TVCPlatformApi::Living;
        return id;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start() != 0);
        m_service.setDefaultResponse(HttpTestResponse::json("{}"));
        // Points the program's own service at m_service. The /api part returns at the front of the
        // token path that tokenHandOver() checks.
        tvc::test::setServiceSetting(QStringLiteral("TALVO_API_BASE_ACT"), m_service.urlString(QStringLiteral("/api")));
        // The same key is used by tokenHandOver() to verify the signature of the recorded request.
        tvc::test::setServiceSetting(QStringLiteral("TVC_PC_HMAC_KEY_ACT"), QStringLiteral("monitor-key"));
        m_platform = tvc::test::setUpYoutubeStudio(m_youtube, m_uuid);
        QVERIFY(m_platform);
    }

    void init()
    {
        m_youtube.clearFailures();
        m_youtube.server().clear();
        m_service.clear();
        m_platform = tvc::test::youtubeFor(m_uuid);
        // pollCadence() shortens the interval, so it is set back before each test.
        m_platform->statusIntervalMs = 5000;
        // A failed refresh leaves this at 2, and from then on refresh requests are answered false
        // without asking YouTube. Without the reset, one test's failure would decide the next
        // test's result.
        m_platform->tokenRefreshState = 0;
    }

    void cleanup()
    {
        // Comes first so that no poll fires while the rest of the live's state is being taken
        // down.
        m_platform->statusTimer.stop();
        m_platform->isActive = false;
        api()->setActivePlatforms({});
        api()->liveChannelUuids.clear();
        api()->isToTalvo = false;
        api()->liveStatus = TVCPlatformApi::Normal;
        // Some tests end with the channel expired; the next one needs it valid again.
        store()->setChannelStatus(m_uuid, ChannelData::Valid);
        tvc::test::storeSettled();
    }

    // A direct live polls the figures every tick and the life cycle every third; the figures
    // reach the record. A relayed live polls nothing.
    void pollCadence()
    {
        // Read from a fresh object, because init() has already written to the shared platform and
        // its value would prove nothing about the default.
        QCOMPARE(TVCPlatformYoutube().statusTimer.interval(), 5000);
        startLive();
        m_youtube.setStatistics(15, 3);
        api()->isToTalvo = true;
        // Relayed first: the same call that starts the polls further down must leave the timer off
        // here.
        m_platform->onAlLiveStarted(true);
        QVERIFY(!m_platform->statusTimer.isActive());
        api()->isToTalvo = false;
        // Short enough that twelve ticks take about 0.7 seconds. It has to be set before the next
        // call starts the timer.
        m_platform->statusIntervalMs = 60;
        m_youtube.server().clear();
        m_platform->onAlLiveStarted(true);
        QVERIFY(m_platform->statusTimer.isActive());
        QVERIFY(waitFor([this]() { return m_youtube.requestsTo("/videos").size() >= 12; }, 20000));
        m_platform->statusTimer.stop();
        // Requests already under way still arrive after the timer has stopped; both counts are
        // read once they are in.
        tvc::test::spin(300);
        const int figures = m_youtube.requestsTo("/videos").size();
        const int lifeCycles = m_youtube.requestsTo("/liveBroadcasts", "GET").size();
        // Three figure polls go with one life-cycle poll, but the stop can fall anywhere within a
        // group of three. 12 figures with 4 life cycles differ by 0, 14 with 4 by 2, and 13 with 5
        // also by 2, so up to 2 is normal.
        QVERIFY2(std::abs(3 * lifeCycles - figures) <= 2, qPrintable(QStringLiteral("%1 %2").arg(figures).arg(lifeCycles)));
        QCOMPARE(m_youtube.requestsTo("/videos").first().queryValue("part"), QStringLiteral("statistics, liveStreamingDetails"));
        const QVariantMap record = store()->getChannelInfo(m_uuid);
        QCOMPARE(record.value(channel_data::g_viewers).toString(), QStringLiteral("15"));
        QCOMPARE(record.value(channel_data::g_likes).toString(), QStringLiteral("3"));
        QCOMPARE(record.value(channel_data::g_shareUrlTemp).toString(),
                 QStringLiteral("https://youtu.example/") + m_platform->getSelectData().id);
    }

    // Only an ended, revoked or vanished broadcast acts; while live it stops the program's live
    // with its reason and 9020; after the live stopped only the alert comes; an answer that
    // cannot be read is a failed poll.
    void lifeCycle_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("liveStatus");
        // Stopping and alerting are separate columns because a broadcast that ends after the
        // program's live has stopped still alerts but has nothing left to stop.
        QTest::addColumn<bool>("stops");
        QTest::addColumn<bool>("alert");
        QTest::newRow("live") << "live" << int(TVCPlatformApi::Living) << false << false;
        QTest::newRow("testing") << "testing" << int(TVCPlatformApi::Living) << false << false;
        QTest::newRow("complete while living") << "complete" << int(TVCPlatformApi::Living) << true << true;
        QTest::newRow("revoked after the live stopped") << "revoked" << int(TVCPlatformApi::LiveStopped) << false << true;
        QTest::newRow("no items") << "gone" << int(TVCPlatformApi::Living) << true << true;
        QTest::newRow("not JSON") << "not JSON" << int(TVCPlatformApi::Living) << false << false;
    }
    void lifeCycle()
    {
        QFETCH(QString, state);
        QFETCH(int, liveStatus);
        QFETCH(bool, stops);
        QFETCH(bool, alert);
        const QString id = startLive();
        // An interval of a minute never elapses within a row. The timer only has to be running, so
        // that the check below can tell whether the poll's answer stopped it.
        m_platform->statusTimer.start(60000);
        if (state == QLatin1String("gone"))
            m_youtube.removeBroadcast(id);
        else if (state == QLatin1String("not JSON"))
            m_youtube.setFailure("GET", "/youtube/v3/liveBroadcasts", Failure::NotJson);
        else
            m_youtube.setLifeCycle(id, state);
        // Written after startLive(), which always sets Living.
        api()->liveStatus = liveStatus;
        // Clears a reason left by an earlier row, so that the text compared at the end was written
        // by this poll.
        api()->setLiveEndReason(QString(), 3);
        QSignalSpy stop(store(), &TVCChannelDataAPI::toStopBroadcast);
        tvc::test::LogCapture log;
        ModalAnswerer alerts;
        // Called directly, so the outcome belongs to one life-cycle poll and does not depend on
        // the timer.
        m_platform->requestLiveBroadcastStatus();
        QVERIFY(m_youtube.server().waitForRequests(1));
        if (stops)
            QVERIFY(waitFor([&stop]() { return stop.count() > 0; }));
        if (alert)
            QVERIFY(waitFor([&alerts]() { return !alerts.texts.isEmpty(); }));
        // This row changes nothing visible, so the log line is the only sign that the answer has
        // been handled.
        if (state == QLatin1String("not JSON"))
            QVERIFY(waitFor([&log]() { return log.contains(QStringLiteral("no readable answer")); }));
        // Rows that expect no stop or no alert have no event to wait for; this pause gives a wrong
        // one time to show up.
        tvc::test::spin(400);
        QCOMPARE(stop.count(), stops ? 1 : 0);
        QCOMPARE(alerts.texts.size(), alert ? 1 : 0);
        if (alert)
            QVERIFY(alerts.said(QStringLiteral("LiveInfo.live.error.stoped.byRemote")));
        // The polls end exactly in the rows with an alert, including the one where the live had
        // already stopped.
        QCOMPARE(m_platform->statusTimer.isActive(), !alert);
        QCOMPARE(log.contains(QStringLiteral("live result: success false, code 9020")), stops);
        if (!stops)
            return;
        // A vanished broadcast has no state to report, so the reason and the log carry
        // remote_empty in its place.
        const QString shown = state == QLatin1String("gone") ? QStringLiteral("remote_empty") : state;
        QCOMPARE(api()->liveEndReason(), QStringLiteral("end live because youtube server stop streaming with status is ") + shown);
        QVERIFY(log.contains(QStringLiteral("FinishedBy youtube because toStopBroadcast with status:") + shown));
    }

    // A refused token during the polls stops them, marks the channel expired and tells the user;
    // another failure changes nothing.
    void expiredTokenDuringPolls_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<bool>("expires");
        // Only a refused token says something about the channel's login. The 500 row guards
        // against expiring a channel over a passing server error.
        QTest::newRow("401") << Failure::Unauthorized << true;
        QTest::newRow("500") << Failure::ServerError << false;
    }
    void expiredTokenDuringPolls()
    {
        QFETCH(Failure, failure);
        QFETCH(bool, expires);
        startLive();
        m_youtube.setFailure("GET", "/youtube/v3/videos", failure);
        // Runs without ticking during the test, so it shows whether the failed poll stopped it.
        m_platform->statusTimer.start(60000);
        tvc::test::LogCapture log;
        ModalAnswerer alerts;
        m_platform->requestStatisticsInfo();
        QVERIFY(m_youtube.server().waitForRequests(1));
        // Expiry is a change that can be waited for; for the other failure only a pause can show
        // that nothing happened.
        if (expires)
            QVERIFY(waitFor([this]() { return store()->getChannelStatus(m_uuid) == ChannelData::Expired; }));
        else
            tvc::test::spin(400);
        QCOMPARE(m_platform->statusTimer.isActive(), !expires);
        QCOMPARE(store()->getChannelStatus(m_uuid) == ChannelData::Expired, expires);
        QCOMPARE(log.contains(QStringLiteral("youtube toast: MQTT.Token.Expired")), expires);
        // The user is told by a toast, seen here through its log line, and no modal alert may
        // interrupt the live.
        QVERIFY(alerts.texts.isEmpty());
    }

    // Relayed: the forced refresh once the outputs run, then the token to the own service;
    // direct: every refresh of the token goes there too.
    void tokenHandOver()
    {
        startLive();
        api()->isToTalvo = true;
        // The number comes back in the path of the request to the own service, /api/live/77/token.
        TVCPlatformTalvo::instance()->videoSeq = 77;
        // With the platform's own simulcastSeq at 0, the request must carry this 5 instead.
        // tokenRequestsOfTheService() covers the other case, where the platform's 3 is sent.
        TVCPlatformTalvo::instance()->directSimulcastSeq = 5;
        m_platform->simulcastSeq = 0;
        m_platform->onAlLiveStarted(true);
        QVERIFY(m_service.waitForRequests(1, 10000));
        // The refresh is the only thing YouTube sees: a relayed live sends no polls from here.
        QCOMPARE(m_youtube.requestLines(), QStringList{"POST /oauth2/v4/token"});
        const tvc::test::RecordedRequest posted = m_service.lastRequest();
        QCOMPARE(posted.path, QByteArray("/api/live/77/token"));
        QCOMPARE(posted.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        const QJsonObject body = QJsonDocument::fromJson(posted.body).object();
        QCOMPARE(body.value("simulcastSeq").toInt(), 5);
        QCOMPARE(body.value("livePlatform").toString(), QStringLiteral("YOUTUBE"));
        // The token posted and the token stored must be the same one, or the own service would go
        // on with a token the program has already replaced.
        QCOMPARE(body.value("accessToken").toString(),
                 store()->getChannelInfo(m_uuid).value(channel_data::g_accessToken).toString());
        QVERIFY(body.value("accessToken").toString() != QLatin1String(YoutubeStandIn::kAccessToken));
        QVERIFY(HttpTestServer::verifySignedUrl(posted, "monitor-key").valid);

        // Direct: a refresh during the live hands the new token over without another refresh.
        api()->isToTalvo = false;
        // Both logs are emptied so that the direct case is counted by itself.
        m_service.clear();
        m_youtube.server().clear();
        m_platform->forceToRefreshToken(m_platform, nullptr);
        QVERIFY(m_service.waitForRequests(1, 10000));
        // One refresh and no more: handing the token over must not start a refresh again, which
        // would go round in a loop.
        QCOMPARE(m_youtube.requestLines(), QStringList{"POST /oauth2/v4/token"});
        QCOMPARE(QJsonDocument::fromJson(m_service.lastRequest().body).object().value("accessToken").toString(),
                 store()->getChannelInfo(m_uuid).value(channel_data::g_accessToken).toString());
    }

    // The own service's request for a token: two at once refresh once, and the second gets no
    // answer; a refresh that fails marks the channel expired and answers false from then on.
    void tokenRequestsOfTheService()
    {
        startLive();
        TVCPlatformTalvo::instance()->videoSeq = 78;
        m_platform->simulcastSeq = 3;
        QList<bool> answers;
        // Both calls are made before the event loop runs again, so the second finds the first
        // still under way.
        TVCPlatformTalvo::instance()->refreshPlatformToken(m_platform, [&answers](bool ok) { answers << ok; });
        TVCPlatformTalvo::instance()->refreshPlatformToken(m_platform, [&answers](bool ok) { answers << ok; });
        QVERIFY(waitFor([&answers]() { return !answers.isEmpty(); }));
        // Time for a second answer or a second refresh to turn up; the next two checks expect
        // exactly one of each.
        tvc::test::spin(300);
        QCOMPARE(answers, QList<bool>{true});
        QCOMPARE(m_youtube.requestsTo("/oauth2/v4/token").size(), 1);
        QCOMPARE(QJsonDocument::fromJson(m_service.lastRequest().body).object().value("simulcastSeq").toInt(), 3);
        // Back at 0 after a success, which is what allows the refresh below to be tried at all.
        QCOMPARE(m_platform->tokenRefreshState, 0);

        m_youtube.setFailure("POST", "/oauth2/v4/token", Failure::InvalidGrant);
        answers.clear();
        tvc::test::LogCapture log;
        TVCPlatformTalvo::instance()->refreshPlatformToken(m_platform, [&answers](bool ok) { answers << ok; });
        QVERIFY(waitFor([&answers]() { return !answers.isEmpty(); }));
        QCOMPARE(answers, QList<bool>{false});
        // 2 marks the failed refresh; the next request is decided by this value alone.
        QCOMPARE(m_platform->tokenRefreshState, 2);
        QVERIFY(waitFor([this]() { return store()->getChannelStatus(m_uuid) == ChannelData::Expired; }));
        // Answered before the call returns, so the list is compared without waiting.
        TVCPlatformTalvo::instance()->refreshPlatformToken(m_platform, [&answers](bool ok) { answers << ok; });
        QCOMPARE(answers, (QList<bool>{false, false}));
        // The successful refresh and the failed one make two; the last request added none.
        QCOMPARE(m_youtube.requestsTo("/oauth2/v4/token").size(), 2);
    }

    // The auto-start notice: whether there is one, its text, and alert or toast by the number
    // of channels in the broadcast.
    void autoStartNotice_data()
    {
        QTest::addColumn<bool>("youtube");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("rtmp");
        QTest::addColumn<int>("channels");
        // The message depends on two questions: whether YouTube's auto-start is off, and whether
        // an RTMP output runs too. Off alone gives the channel text, off with RTMP the text for
        // both, on with RTMP the RTMP text, and on alone nothing. The number of channels does not
        // change the text, only the way it is shown.
        QTest::addColumn<QString>("message"); // empty: no notice
        QTest::addColumn<bool>("studio");
        const QString channel = QStringLiteral("LiveInfo.live.Check.AutoStart.Channel");
        const QString both = QStringLiteral("LiveInfo.live.Check.AutoStart.Both.ChannelAndRtmp");
        const QString rtmp = QStringLiteral("LiveInfo.live.Check.AutoStart.Rrmp");
        QTest::newRow("on, one, no RTMP") << true << true << false << 1 << "" << false;
        QTest::newRow("on, one, RTMP") << true << true << true << 1 << rtmp << false;
        QTest::newRow("on, two, RTMP") << true << true << true << 2 << rtmp << false;
        QTest::newRow("on, two, no RTMP") << true << true << false << 2 << "" << false;
        QTest::newRow("off, one, no RTMP") << true << false << false << 1 << channel << true;
        QTest::newRow("off, two, no RTMP") << true << false << false << 2 << channel << true;
        QTest::newRow("off, one, RTMP") << true << false << true << 1 << both << true;
        QTest::newRow("off, two, RTMP") << true << false << true << 2 << both << true;
        // YouTube itself is not active in this row, so the auto-start value plays no part.
        QTest::newRow("RTMP only") << false << true << true << 1 << rtmp << false;
    }
    void autoStartNotice()
    {
        QFETCH(bool, youtube);
        QFETCH(bool, autoStart);
        QFETCH(bool, rtmp);
        QFETCH(int, channels);
        QFETCH(QString, message);
        QFETCH(bool, studio);
        QList<TVCPlatformBase *> active;
        if (youtube) {
            startLive();
            // getSelectData() gives access to the platform's own data, so this assignment changes
            // the selected broadcast in place.
            m_platform->getSelectData().enableAutoStart = autoStart;
            active << m_platform;
        }
        // A second platform entry that stands for a custom RTMP output named YouTube. It lives on
        // the stack and the active list keeps its address.
        TVCPlatformBase custom({{channel_data::g_channelUUID, QStringLiteral("rtmp-youtube")},
                                {channel_data::g_channelName, QStringLiteral("YouTube")},
                                {channel_data::g_data_type, 3}});
        custom.isActive = true;
        if (rtmp)
            active << &custom;
        api()->setActivePlatforms(active);
        api()->liveChannelUuids.clear();
        // Invented ids will do, since only their number matters for choosing between alert and
        // toast.
        for (int i = 0; i < channels; ++i)
            api()->liveChannelUuids.push_back(QStringLiteral("channel-%1").arg(i));
        // The content is checked first, apart from the display, so a failure tells whether the
        // text or the way of showing it is wrong.
        const TVCYoutubeAutoStartNotice notice = TVCPlatformYoutube::buildAutoStartNotice();
        QVERIFY2(message.isEmpty() ? notice.message.isEmpty() : notice.message.contains(message), qPrintable(notice.message));
        // In the RTMP-only row startLive() is not called and the id may come from an earlier row;
        // that does no harm, since no studio address is expected there.
        const QString url = QStringLiteral("https://studio.youtube.example/video/%1/livestreaming").arg(m_platform->getSelectData().id);
        QCOMPARE(notice.studioUrl, studio ? url : QString());

        tvc::test::LogCapture log;
        tvc::test::UrlCatcher urls;
        ModalAnswerer alerts;
        // The alert is answered with Open, so a row whose alert offers the studio page must lead
        // to a caught address.
        alerts.answer = QDialogButtonBox::Open;
        TVCPlatformYoutube::showAutoStartNotice();
        tvc::test::spin(100);
        // Takes the address of custom out of the list while the object still exists; cleanup()
        // runs only after this function has returned.
        api()->setActivePlatforms({});
        // One channel gives an alert and more than one a toast. "off, two, RTMP" therefore expects
        // the toast's log line, no alert and no opened page, although its notice has a studio
        // address.
        const bool toast = !message.isEmpty() && channels > 1;
        QCOMPARE(log.contains(QStringLiteral("youtube toast: auto start notice")), toast);
        QCOMPARE(alerts.texts.size(), !message.isEmpty() && !toast ? 1 : 0);
        // Open is offered with the studio page only; answered, it opens the page.
        QCOMPARE(urls.urls.size(), !message.isEmpty() && !toast && studio ? 1 : 0);
        if (!urls.urls.isEmpty())
            QCOMPARE(urls.urls.first(), QUrl(url));
    }
};

TVC_TEST_MAIN_STUDIO(tst_youtube_monitor)

#include "tst_youtube_monitor.moc"
