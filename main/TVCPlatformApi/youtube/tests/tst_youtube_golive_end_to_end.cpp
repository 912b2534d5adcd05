// A YouTube channel's broadcasts in the real studio under X: first run (studio mode), the local
// services, nginx and the YouTube stand-in on free ports, the record a YouTube sign-in leaves.
// First a new broadcast straight to YouTube: the go-live opens the YouTube dialog (a screenshot
// of it with the schedule menu open is kept beside the test programs), the broadcast is created
// and bound on the stand-in, the studio pushes to its ingest under the stream's name, polls the
// figures and completes the broadcast at the end. Then a scheduled broadcast beside a custom
// RTMP channel, relayed by the services: the start carries YouTube's entry, and the token is
// refreshed and handed to the services once the outputs run.
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "TVCLiveInfoYoutube.h"
#include "TVCPlatformTalvo.h"
#include "TVCThumbnailButton.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;

namespace {

constexpr qint64 kLiveMs = 10000;

// Drives the YouTube dialog from inside its modal loop: waits for the load, opens the schedule
// menu and keeps a screenshot of it once its list has come, then picks the scheduled broadcast
// (when one is given) or fills in the new one, and presses OK.
class DialogDriver : public tvc::test::DialogStepper {
public:
    DialogDriver(const QString &screenshot, const QString &scheduled) : m_screenshot(screenshot), m_scheduled(scheduled) {}
    QString failure;

private:
    void tick() override
    {
        auto *dialog = qobject_cast<TVCLiveInfoYoutube *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        auto *combo = dialog->findChild<TVCScheduleCombox *>(QStringLiteral("sPushButton"));
        switch (stage) {
        case 0:
            if (dialog->getIsLoading() || title->text().isEmpty())
                return;
            dialog->activateWindow();
            if (m_scheduled.isEmpty()) {
                title->setText(QStringLiteral("First YouTube broadcast"));
                dialog->findChild<QRadioButton *>(QStringLiteral("notKidsRadioButton"))->click();
                dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_normal"))->click();
            }
            dialog->scheduleButtonClicked();
            stage = 1;
            return;
        case 1:
            if (dialog->menuItems().empty() || dialog->menuItems().front().type == TVCScheComboxItemType::Loading
                || combo->isMenuHidden())
                return;
            shot = screenshot(m_screenshot);
            if (!m_scheduled.isEmpty())
                dialog->scheduleItemClick(m_scheduled);
            combo->hideScheduleMenu();
            stage = 2;
            return;
        case 2:
            if (!ok->isEnabled() || dialog->getIsLoading())
                return;
            // A scheduled broadcast's thumbnail comes from YouTube.
            if (!m_scheduled.isEmpty()
                && dialog->findChild<TVCSelectImageButton *>(QStringLiteral("thumbnailButton"))->getPixmap().isNull())
                return;
            if (!m_scheduled.isEmpty() && title->text() != QLatin1String("Scheduled with YouTube"))
                failure = QStringLiteral("the scheduled broadcast is not shown: ") + title->text();
            screenshot(m_screenshot.chopped(4) + QStringLiteral("-chosen.png"));
            // The rest of the form, scrolled into view.
            if (auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("scrollArea")))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            stage = 3;
            return;
        case 3:
            screenshot(m_screenshot.chopped(4) + QStringLiteral("-bottom.png"));
            ok->click();
            stage = 4;
            return;
        default:
            return;
        }
    }

    QString m_screenshot;
    QString m_scheduled;
};

} // namespace

class tst_youtube_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    YoutubeStandIn m_youtube;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QString m_uuid;
    QString m_scheduled;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_youtube.start(m_peers.nginx.serverUrl()));
        m_youtube.setStatistics(21, 4);
        YoutubeStandIn::Scheduled scheduled(QStringLiteral("Scheduled with YouTube"),
                                            QDateTime::currentDateTime().addSecs(2 * 3600));
        scheduled.privacy = QStringLiteral("unlisted");
        m_scheduled = m_youtube.addScheduled(scheduled);
        m_youtube.addScheduled({QStringLiteral("Next week's show"), QDateTime::currentDateTime().addDays(7)});
        const QString user = m_peers.userFolder();
        QVERIFY(m_youtube.writeServiceSettings(user + QStringLiteral("/services.ini")));
        // The program's texts, as its entry installs them.
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        m_uuid = tvc::test::addYoutubeChannel({}, true);
        QVERIFY(waitFor([store, this]() { return store->getCurrentSelectedChannels().contains(m_uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        QCOMPARE(store->getChannelStatus(m_uuid), ChannelData::Valid);
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    // A new broadcast, straight to YouTube.
    void newBroadcastGoesLiveDirect()
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        // The channel's object comes with its first refresh, on the coordinator's queue.
        TVCPlatformYoutube *youtube = nullptr;
        QVERIFY(waitFor([&youtube]() { return (youtube = GoLiveStudio::coordinator()->getPlatformYoutube(false)); },
                        tvc::test::kGoLivePatienceMs));
        youtube->statusIntervalMs = 1000;

        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/youtube-live-info.png");
        DialogDriver driver(screenshot, QString());
        m_youtube.server().clear();
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(QString::number(driver.stage)));
        QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
        QVERIFY(driver.shot);
        QElapsedTimer live;
        live.start();

        // The dialog's load, then the create sequence, each request checked by the stand-in.
        const QStringList lines = m_youtube.requestLines();
        for (const char *line : {"GET /videoCategories", "GET /liveBroadcasts", "POST /liveBroadcasts", "POST /liveStreams",
                                 "POST /liveBroadcasts/bind", "PUT /videos"})
            QVERIFY2(lines.contains(QLatin1String(line)), qPrintable(lines.join('|')));
        const TVCYoutubeBroadcastData &selected = youtube->getSelectData();
        QVERIFY(selected.isNormalLive && selected.id.startsWith("bc-"));
        const QJsonObject broadcast = m_youtube.broadcast(selected.id);
        QCOMPARE(broadcast["snippet"].toObject()["title"].toString(), QStringLiteral("First YouTube broadcast"));
        QCOMPARE(broadcast["contentDetails"].toObject()["boundStreamId"].toString(), selected.boundStreamId);
        QVERIFY(m_youtube.video(selected.id)["snippet"].toObject()["description"].toString().contains(
            QStringLiteral("This stream is created with #TalvoCast")));
        // The stock "YouTube / YouTube Gaming" service streams to the stand-in's ingest.
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), selected.streamName);
        QVERIFY(!GoLiveStudio::coordinator()->isToTalvo);

        const QString key = selected.streamName;
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store, this]() { return store->getChannelInfo(m_uuid).value(channel_data::g_viewers) == "21"; }, 20000));
        QCOMPARE(youtube->getShareUrl(), QStringLiteral("https://youtu.example/") + selected.id);

        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        const QString created = selected.id;
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        // Figures and life cycle were polled; the broadcast was completed at the end (a request
        // sent at the live's end without waiting for its answer, so it may land after the rest).
        QVERIFY(m_youtube.requestsTo("/videos", "GET").size() >= 3);
        QVERIFY(!m_youtube.requestsTo("/liveBroadcasts", "GET").isEmpty());
        QVERIFY(waitFor([this, &created]() {
            return m_youtube.broadcast(created)["status"].toObject()["lifeCycleStatus"].toString() == QLatin1String("complete");
        }, 20000));
        const QList<tvc::test::RecordedRequest> transitions = m_youtube.requestsTo("/liveBroadcasts/transition");
        QCOMPARE(transitions.size(), 1);
        QCOMPARE(transitions.first().queryValue("id"), created);
        // The selection is the new-broadcast template again.
        QVERIFY(youtube->getSelectData().id.isEmpty());

        const QString pushed = m_peers.nginx.recordingOf(key);
        QVERIFY(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, nullptr));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));

        // The tokens stay out of the channel cache file.
        QVERIFY(waitFor([]() { return QFileInfo::exists(ChannelData::getChannelCacheFilePath()); }, 20000));
        QFile cache(ChannelData::getChannelCacheFilePath());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const QByteArray cached = cache.readAll();
        QVERIFY(!cached.contains(YoutubeStandIn::kRefreshToken) && !cached.contains(YoutubeStandIn::kAccessToken));
    }

    // A scheduled broadcast beside a custom RTMP channel: relayed by the services.
    void scheduledBroadcastRelayed()
    {
        QVERIFY(!GoLiveStudio::addSyncedRtmpChannel(m_peers.nginx.serverUrl(), QStringLiteral("custom-key"), 2).isEmpty());
        const int tokensBefore = m_youtube.tokensIssued();
        DialogDriver driver(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/youtube-live-info-scheduled.png"), m_scheduled);
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(QString::number(driver.stage)));
        QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
        QVERIFY(GoLiveStudio::coordinator()->isToTalvo);
        const int seq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
        QVERIFY(seq > 0);

        // The start's YouTube entry, without its secrets but with their names.
        const QJsonObject lives = m_peers.services.stateDocument(QStringLiteral("lives"));
        QJsonObject entry;
        for (const QJsonValue &value : lives.value(QString::number(seq)).toObject().value("platforms").toArray())
            if (value.toObject().value("platform").toString() == QLatin1String("YOUTUBE"))
                entry = value.toObject();
        QCOMPARE(entry.value("broadcastId").toString(), m_scheduled);
        QCOMPARE(entry.value("privacyStatus").toString(), QStringLiteral("UNLISTED"));
        QCOMPARE(entry.value("scheduled").toBool(), true);
        QCOMPARE(entry.value("simulcastChannel").toString(), QString::fromLatin1(YoutubeStandIn::kChannelTitle));
        const QJsonArray secrets = entry.value("secretsGiven").toArray();
        QVERIFY(secrets.contains("refreshToken") && secrets.contains("accessToken"));

        // Once the outputs run: a forced refresh, then the new token goes to the services.
        QVERIFY(waitFor([this, tokensBefore]() { return m_youtube.tokensIssued() > tokensBefore; }, 20000));
        QVERIFY(waitFor([this, seq]() {
            const QJsonArray tokens = m_peers.services.stateDocument(QStringLiteral("lives")).value(QString::number(seq)).toObject().value("tokens").toArray();
            return !tokens.isEmpty() && tokens.first().toObject().value("livePlatform").toString() == QLatin1String("YOUTUBE");
        }, 20000));
        // The stream goes to the relaying ingest, not to YouTube's.
        QVERIFY(waitFor([this, seq]() { return QFileInfo(m_peers.nginx.recordingOf(QStringLiteral("talvo-%1").arg(seq))).size() > 50000; },
                        tvc::test::kGoLivePatienceMs));

        const int transitionsBefore = m_youtube.requestsTo("/liveBroadcasts/transition").size();
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        // Completed as the direct one is: sent at the end, its answer not waited for by the rest.
        QVERIFY(waitFor([this]() {
            return m_youtube.broadcast(m_scheduled)["status"].toObject()["lifeCycleStatus"].toString() == QLatin1String("complete");
        }, 20000));
        const QList<tvc::test::RecordedRequest> transitions = m_youtube.requestsTo("/liveBroadcasts/transition");
        QCOMPARE(transitions.size(), transitionsBefore + 1);
        QCOMPARE(transitions.last().queryValue("id"), m_scheduled);
    }
};

TVC_TEST_MAIN_STUDIO(tst_youtube_golive_end_to_end)

#include "tst_youtube_golive_end_to_end.moc"
