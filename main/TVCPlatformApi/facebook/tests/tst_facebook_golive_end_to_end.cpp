// A Facebook page broadcast in the real studio under X: first run (studio mode), the local
// services, nginx and the Facebook stand-in on free ports, the record the Facebook sign-in leaves.
// The go-live opens the Facebook dialog, where the page target and the page are chosen from the
// list Facebook gives (screenshots are kept beside the test programs); the live video is created
// on the page with the page's token, the studio pushes to its stream URL, the figures are polled,
// the live information opened while living renames the live video, and the end of the broadcast
// ends the live video. A permission the token lacks is asked for again on the OAuth page in the
// browser view, which ends on the stand-in's redirect. Then a timeline live together with an
// AfreecaTV channel, each set in its own dialog: the services relay the broadcast, their start
// holding both platforms' entries.
#include "AfreecaTVDialogDriver.h"
#include "AfreecaTVTestChannel.h"
#include "FacebookDialogDriver.h"
#include "FacebookTestChannel.h"
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCLiveInfoBase.h"
#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformTalvo.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

using tvc::test::AfreecaTVStandIn;
using tvc::test::FacebookStandIn;
using tvc::test::GoLiveStudio;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 8000;

// While live, the dialog as the channel card opens it: once it has read the live back, a new
// title and OK.
class LivingEditDriver : public tvc::test::DialogStepper {
public:
    QString readTitle;
    bool targetLocked = false;
    // The texts of an alert that came instead; the dialog is then closed.
    QString failure;

private:
    void tick() override
    {
        QWidget *modal = QApplication::activeModalWidget();
        auto *view = qobject_cast<TVCLiveInfoFacebook *>(modal);
        if (modal && !view) {
            failure += closeStrayModal(modal);
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<TVCLiveInfoFacebook *>(widget))
                    dialog->reject();
            return;
        }
        if (!view)
            return;
        // The dialog runs inside the test's own call: one that stays is closed, and said.
        if (!m_open.isValid())
            m_open.start();
        if (m_open.elapsed() > tvc::test::kGoLivePatienceMs) {
            failure = QStringLiteral("the dialog stayed open at stage %1, loading %2").arg(stage).arg(view->getIsLoading());
            view->reject();
            return;
        }
        if (view->getIsLoading() || view->titleEdit()->text().isEmpty())
            return;
        if (stage == 0) {
            readTitle = view->titleEdit()->text();
            targetLocked = !view->firstCombo()->isEnabled() && !view->secondCombo()->isEnabled();
            view->titleEdit()->setText(QStringLiteral("Renamed while live"));
            stage = 1;
        } else if (stage == 1 && view->okButtonWidget()->isEnabled()) {
            view->okButtonWidget()->click();
            stage = 2;
        }
    }

    QElapsedTimer m_open;
};

} // namespace

class tst_facebook_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    FacebookStandIn m_facebook;
    AfreecaTVStandIn m_afreeca;
    QString m_facebookUuid;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;

    // The Facebook channel switched on, its user read by the store's refresh with the exchanged
    // token: added by the first case that runs.
    void ensureFacebookChannel()
    {
        if (!m_facebookUuid.isEmpty())
            return;
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        const QString uuid = tvc::test::addFacebookChannel({}, true);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY(waitFor([store, uuid]() {
            return store->getChannelInfo(uuid).value(channel_data::g_nickName).toString() == QLatin1String(FacebookStandIn::kUserName);
        }, tvc::test::kGoLivePatienceMs));
        m_facebookUuid = uuid;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        // nginx-rtmp has no TLS: the stand-in's stream URLs are plain RTMP.
        QVERIFY(m_facebook.start(m_peers.nginx.serverUrl()));
        m_facebook.setStatistics(23, 4, 5);
        QVERIFY(m_facebook.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_afreeca.start(m_peers.nginx.serverUrl()));
        QVERIFY(m_afreeca.writeServiceSettings(GoLiveStudio::servicesIni()));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void facebookPageGoesLive()
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        ensureFacebookChannel();
        if (QTest::currentTestFailed())
            return;
        TVCChannelDataAPI *store = GoLiveStudio::store();
        const QString uuid = m_facebookUuid;
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_accessToken).toString(), QString(FacebookStandIn::kLongToken));
        TVCPlatformFacebook *facebook = GoLiveStudio::coordinator()->getPlatformFacebook();
        QVERIFY(facebook);
        facebook->statisticsIntervalMs = 1000;

        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/facebook-live-info.png");
        tvc::test::FacebookDialogDriver driver(screenshot, 2, 0, QStringLiteral("First Facebook page live"));
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living),
                 qPrintable(QStringLiteral("%1 %2").arg(driver.stage).arg(driver.failure)));
        QVERIFY(driver.shot);
        QElapsedTimer live;
        live.start();

        // The page's live video, with the page's own token and the dialog's title.
        const QList<FacebookStandIn::LiveVideo> lives = m_facebook.liveVideos();
        QCOMPARE(lives.size(), 1);
        QCOMPARE(lives[0].target, QString(FacebookStandIn::kPageId));
        QCOMPARE(lives[0].token, QString(FacebookStandIn::kPageToken));
        QCOMPARE(lives[0].title, QStringLiteral("First Facebook page live"));
        QVERIFY(lives[0].privacy.isEmpty());
        QVERIFY(!m_facebook.graphRequests("me/permissions").isEmpty());
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), lives[0].streamKey);

        QVERIFY(waitFor([this, &lives]() { return QFileInfo(m_peers.nginx.recordingOf(lives[0].streamKey)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        // The card shows the page, the figures come from the polls.
        QVERIFY(waitFor([store, uuid]() { return store->getChannelInfo(uuid).value(channel_data::g_viewers) == "23"; }, 20000));
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_nickName).toString(), QString(FacebookStandIn::kPageName));

        // The card's live information while living: read back from Facebook, the target fixed,
        // and OK renames the running live video.
        {
            LivingEditDriver editor;
            const int result = showLiveInfo(store->getChannelInfo(uuid), main);
            QVERIFY2(editor.failure.isEmpty(), qPrintable(editor.failure));
            QCOMPARE(result, 1);
            QCOMPARE(editor.readTitle, QStringLiteral("First Facebook page live"));
            QVERIFY(editor.targetLocked);
        }
        QCOMPARE(m_facebook.liveVideos().constFirst().title, QStringLiteral("Renamed while live"));
        QCOMPARE(m_facebook.liveVideos().size(), 1);
        bool readBack = false;
        for (const RecordedRequest &request : m_facebook.graphRequests(lives[0].id.toUtf8(), "GET"))
            readBack = readBack || request.queryValue("fields") == QLatin1String("title,description");
        QVERIFY(readBack);

        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        // The end request reached Facebook; the platform is back at the timeline.
        QVERIFY(m_facebook.liveVideos().constFirst().ended);
        int ends = 0;
        for (const RecordedRequest &request : m_facebook.graphRequests(lives[0].id.toUtf8(), "POST"))
            ends += request.queryValue("end_live_video") == QLatin1String("true");
        QCOMPARE(ends, 1);
        QVERIFY(facebook->isTimeline());
        const QString pushed = m_peers.nginx.recordingOf(lives[0].streamKey);
        QVERIFY(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, nullptr));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
        const QJsonObject broadcast = m_peers.services.stateDocument(QStringLiteral("lives")).begin().value().toObject();
        QCOMPARE(broadcast.value("platforms").toArray().first().toObject().value("platform").toString(),
                 QStringLiteral("FACEBOOK"));
        QCOMPARE(broadcast.value("status").toString(), QStringLiteral("ended"));
    }

    // After the broadcast: a declined permission opens the OAuth page; its redirect grants it (a name in capitals
    // counts), or, without granted scopes, the check is denied.
    void permissionPage_data()
    {
        QTest::addColumn<QString>("scopes");
        QTest::addColumn<int>("result");
        QTest::newRow("granted") << "PUBLISH_VIDEO,public_profile" << int(TVCAPIFacebookPermissionGranted);
        QTest::newRow("no granted scopes") << "" << int(TVCAPIFacebookPermissionDenied);
    }
    void permissionPage()
    {
        QFETCH(QString, scopes);
        QFETCH(int, result);
        ensureFacebookChannel();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitFor([]() { return !GoLiveStudio::coordinator()->getPlatformFacebook()->getUserToken().isEmpty(); },
                        tvc::test::kGoLivePatienceMs));
        m_facebook.setPermissions({{"publish_video", "declined"}});
        m_facebook.setOAuthGrantedScopes(scopes);
        m_facebook.server().clear();
        int answer = -1;
        TVCAPIFacebook::instance()->checkPermissions(TVCAPIFacebook::TVCAPICheckTimelineLivingPermission,
                                                     {QStringLiteral("publish_video")},
                                                     [&answer](TVCAPIFacebookType r) { answer = int(r); }, m_studio.main);
        QVERIFY(waitFor([&answer]() { return answer >= 0; }, tvc::test::kGoLivePatienceMs));
        QCOMPARE(answer, result);
        const QList<RecordedRequest> pages = m_facebook.graphRequests("dialog/oauth");
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0].queryValue("scope"), QStringLiteral("publish_video"));
        QCOMPARE(pages[0].queryValue("response_type"), QStringLiteral("granted_scopes"));
        QCOMPARE(pages[0].queryValue("auth_type"), QStringLiteral("rerequest"));
        QCOMPARE(pages[0].queryValue("redirect_uri"), m_facebook.redirectUrl());
        QVERIFY(!QApplication::activeModalWidget());
        m_facebook.clearScripts();
        m_facebook.setPermissions({{"publish_video", "granted"}, {"pages_manage_posts", "granted"},
                                   {"pages_read_engagement", "granted"}, {"pages_read_user_content", "granted"},
                                   {"pages_show_list", "granted"}, {"publish_to_groups", "granted"}});
    }

    // A timeline live for friends, which Facebook keeps public, beside an AfreecaTV channel: both
    // dialogs in turn, one start at the services with both entries, one stream to the relaying
    // ingest; Facebook's end of its live leaves the broadcast running for AfreecaTV; then both ends.
    void relayedWithAfreecaTv()
    {
        ensureFacebookChannel();
        if (QTest::currentTestFailed())
            return;
        TVCChannelDataAPI *store = GoLiveStudio::store();
        const QString afreecaUuid = tvc::test::addAfreecaTVChannel({}, true);
        QVERIFY(waitFor([store, afreecaUuid]() {
            return store->getCurrentSelectedChannels().contains(afreecaUuid) && store->isIdle()
                   && store->getChannelInfo(afreecaUuid).value(channel_data::g_nickName).toString()
                          == QLatin1String(AfreecaTVStandIn::kNickname);
        }, tvc::test::kGoLivePatienceMs));
        // Facebook keeps the live public whatever was asked.
        m_facebook.setReportedPrivacy(QStringLiteral("EVERYONE"));
        tvc::test::LogCapture log;
        const int livesBefore = m_facebook.liveVideos().size();
        TVCPlatformFacebook *facebook = GoLiveStudio::coordinator()->getPlatformFacebook();

        tvc::test::FacebookDialogDriver facebookDriver(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/facebook-live-info-relayed.png"),
                                                       0, 1, QStringLiteral("Together on Facebook"));
        tvc::test::AfreecaTVDialogDriver afreecaDriver(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/afreecatv-live-info-relayed.png"),
                                                       QStringLiteral("Together on afreecaTV"));
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living),
                 qPrintable(QStringLiteral("%1 %2 %3").arg(facebookDriver.stage).arg(afreecaDriver.stage).arg(facebookDriver.failure)));
        QVERIFY(facebookDriver.shot && afreecaDriver.shot);
        QVERIFY(GoLiveStudio::coordinator()->isToTalvo);
        const int seq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
        QVERIFY(seq > 0);

        // Facebook made the live video on the timeline; AfreecaTV took the new title.
        const QList<FacebookStandIn::LiveVideo> lives = m_facebook.liveVideos();
        QCOMPARE(lives.size(), livesBefore + 1);
        const FacebookStandIn::LiveVideo &live = lives.constLast();
        QCOMPARE(live.target, QStringLiteral("me"));
        QCOMPARE(live.title, QStringLiteral("Together on Facebook"));
        QCOMPARE(live.privacy, TVCPlatformFacebook::kPrivacyAllFriends);
        // The privacy Facebook reports wins, and the difference is told once.
        QCOMPARE(log.count(QStringLiteral("a new toast message:Facebook shows this live video with a different privacy"),
                           "main/notice"),
                 1);
        QVERIFY(waitFor([store, facebook]() {
            return store->getChannelInfo(facebook->getChannelUUID()).value(channel_data::g_displayLine2).toString()
                   == QLatin1String("Public");
        }));
        QVERIFY(!facebook->getWebChatParams().value("isPrivate").toBool());
        QCOMPARE(m_afreeca.settings().title, QStringLiteral("Together on afreecaTV"));

        // One start with both entries: each platform's own ingest, its secrets named only.
        const QJsonObject started = m_peers.services.stateDocument(QStringLiteral("lives")).value(QString::number(seq)).toObject();
        QMap<QString, QJsonObject> entries;
        for (const QJsonValue &value : started.value("platforms").toArray())
            entries.insert(value.toObject().value("platform").toString(), value.toObject());
        QCOMPARE(entries.keys(), (QStringList{"AFREECATV", "FACEBOOK"}));
        const QJsonObject facebookEntry = entries.value("FACEBOOK");
        QCOMPARE(facebookEntry.value("streamUrl").toString(), m_peers.nginx.serverUrl());
        QCOMPARE(facebookEntry.value("target").toString(), QStringLiteral("TIMELINE"));
        QCOMPARE(facebookEntry.value("privacyStatus").toString(), QStringLiteral("PUBLIC"));
        QCOMPARE(facebookEntry.value("broadcastId").toString(), live.id);
        QCOMPARE(facebookEntry.value("simulcastChannel").toString(), QString(FacebookStandIn::kUserName));
        QVERIFY(facebookEntry.value("secretsGiven").toArray().contains("streamKey"));
        QVERIFY(facebookEntry.value("secretsGiven").toArray().contains("accessToken"));
        const QJsonObject afreecaEntry = entries.value("AFREECATV");
        QCOMPARE(afreecaEntry.value("streamUrl").toString(), m_peers.nginx.serverUrl());
        QCOMPARE(afreecaEntry.value("simulcastChannel").toString(), QString::fromLatin1(AfreecaTVStandIn::kNickname));
        QVERIFY(afreecaEntry.value("secretsGiven").toArray().contains("streamKey"));
        QVERIFY(afreecaEntry.value("secretsGiven").toArray().contains("cookie"));

        // The studio pushes once, to the relaying ingest.
        const QString relayed = m_peers.nginx.recordingOf(QStringLiteral("talvo-%1").arg(seq));
        QVERIFY(waitFor([&relayed]() { return QFileInfo(relayed).size() > 100000; }, tvc::test::kGoLivePatienceMs));
        QVERIFY(!QFileInfo::exists(m_peers.nginx.recordingOf(live.streamKey)));
        QVERIFY(!QFileInfo::exists(m_peers.nginx.recordingOf(QString::fromLatin1(AfreecaTVStandIn::kStreamKey))));
        TVCPlatformAfreecaTV *afreeca = GoLiveStudio::coordinator()->getPlatformAfreecaTV();
        QVERIFY(afreeca);
        QCOMPARE(afreeca->getShareUrl(), m_afreeca.address() + QStringLiteral("/play/tester01"));

        // Facebook ends its live: a toast, the Facebook channel leaves, and the broadcast goes on.
        const QString facebookUuid = facebook->getChannelUUID();
        m_facebook.setStatistics(30, 1, 2, QStringLiteral("LIVE_STOPPED"));
        QVERIFY(waitFor([&log]() {
            return log.contains(QStringLiteral("a new toast message:The broadcast to Facebook was stopped on its side."),
                                "main/notice");
        }, 20000));
        QVERIFY(waitFor([store, facebookUuid]() {
            return store->getChannelInfo(facebookUuid).value(channel_data::g_channelStatus).toInt() == ChannelData::Error;
        }));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(TVCPlatformApi::instance()->liveEndReason().isEmpty());
        const qint64 size = QFileInfo(relayed).size();
        QVERIFY(waitFor([&relayed, size]() { return QFileInfo(relayed).size() > size + 50000; }, tvc::test::kGoLivePatienceMs));
        QCOMPARE(GoLiveStudio::coordinator()->getLiveStatus(), int(TVCPlatformApi::Living));

        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(m_facebook.liveVideos().constLast().ended);
        const QJsonObject ended = m_peers.services.stateDocument(QStringLiteral("lives")).value(QString::number(seq)).toObject();
        QCOMPARE(ended.value("status").toString(), QStringLiteral("ended"));
        // Each channel's card is back at its rest form.
        QCOMPARE(store->getChannelInfo(afreecaUuid).value(channel_data::g_shareUrl).toString(),
                 m_afreeca.address() + QStringLiteral("/station/tester01"));
        QVERIFY(facebook->isTimeline());
        m_facebook.setStatistics(23, 4, 5);
        QVERIFY(tvc::test::hasH264AndAac(tvc::test::probeStreams(relayed), 1920, 1080, nullptr));
    }
};

TVC_TEST_MAIN_STUDIO(tst_facebook_golive_end_to_end)
#include "tst_facebook_golive_end_to_end.moc"
