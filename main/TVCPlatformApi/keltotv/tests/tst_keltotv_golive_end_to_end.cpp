// A TV channel's scheduled live in the real studio under X: first run (studio mode), the local
// services, the TV stand-in and nginx (which asks the stand-in before it takes a stream) on free
// ports, the record the sign-in leaves (only the login cookies). The store's refresh signs in
// and turns it into the account's channel; the go-live opens the TV dialog, where the scheduled
// live is picked from the schedule menu (screenshots of both are kept beside the test programs)
// and confirmed. The studio pushes to the stand-in's ingest under the channel's key, nginx's
// on_publish turns the stream "publishing", the live is opened and its status polled (the
// services setting shortens the timers), and at the end it is closed on the service.
#include "GoLiveStudio.h"
#include "KeltoTVStandIn.h"
#include "LiveInfoDriver.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCLiveInfoKeltoTV.h"
#include "TVCPlatformKeltoTV.h"
#include "TVCScheduleComboBox.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::KeltoTVStandIn;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 10000;
const QString kChannelId = QStringLiteral("ch-77");
constexpr int kOliveId = 4242;
const QString kScheduledTitle = QStringLiteral("Evening show with the studio");

const QString kNewTitle = QStringLiteral("Studio night, straight from the desk");

// From inside the dialog's modal loop: opens the schedule menu, keeps a screenshot of it, picks
// the scheduled live (or, for a new live, types its title), keeps a screenshot of the dialog and
// presses OK.
class DialogDriver : public tvc::test::LiveInfoDriver {
public:
    DialogDriver(const QString &menuShot, const QString &dialogShot, bool newLive = false)
        : m_menuShot(menuShot), m_dialogShot(dialogShot), m_newLive(newLive)
    {
    }
    bool menuShown = false;

private:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoTV *>(modal) != nullptr; }

    void step(QDialog *dialog) override
    {
        auto *combox = dialog->findChild<TVCScheduleCombox *>(QStringLiteral("scheCombox"));
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        if (!combox || !title)
            return;
        if (m_newLive && title->text() != kNewTitle) {
            if (!title->isEnabled())
                return;
            title->setText(kNewTitle);
            menuShown = true;
            return;
        }
        if (!m_newLive && title->text() != kScheduledTitle) {
            if (combox->isMenuHidden()) {
                if (combox->isEnabled())
                    combox->click();
                return;
            }
            QListWidget *list = combox->getMenuListWidget();
            for (int i = 0; list && i < list->count(); ++i) {
                QListWidgetItem *item = list->item(i);
                const auto data = item->data(Qt::UserRole).value<TVCScheComboxItemData>();
                if (data.id != QString::number(kOliveId))
                    continue;
                if (!menuShown) {
                    menuShown = screenshot(m_menuShot);
                    return;
                }
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
                combox->hideScheduleMenu();
                return;
            }
            return;
        }
        // The dialog confirms the entry with the service before it accepts.
        shot = screenshot(m_dialogShot);
        pressOk(dialog);
    }

    QString m_menuShot;
    QString m_dialogShot;
    bool m_newLive = false;
};

} // namespace

class tst_keltotv_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    KeltoTVStandIn m_tv;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QString m_uuid;

    // The signed-in KELTO TV record added and its channel switched on.
    void addChannel()
    {
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("KELTO TV"), ChannelData::PlatformChannel);
        const QVariantMap signIn = KeltoTVStandIn::signInRecord();
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        store->addChannelInfo(record, true);
        // The refresh signs in and makes the record the account's channel, which the user selects.
        QString uuid;
        QVERIFY2(waitFor([store, &uuid]() {
            for (const QVariantMap &channel : store->getAllChannelInfo())
                if (channel.value(channel_data::g_subChannelId).toString() == kChannelId
                    && channel.value(channel_data::g_channelStatus).toInt() == ChannelData::Valid) {
                    uuid = channel.value(channel_data::g_channelUUID).toString();
                    return store->isIdle();
                }
            return false;
        }, tvc::test::kGoLivePatienceMs), qPrintable(m_tv.requestLines().join(QLatin1Char(',')) + QLatin1Char('|') + m_tv.lastRefusal()));
        store->setChannelUserStatus(uuid, ChannelData::Enabled);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        m_uuid = uuid;
    }

    // The channel of the first case; a case run alone adds it itself.
    void ensureChannel()
    {
        if (m_uuid.isEmpty())
            addChannel();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY(m_tv.start(m_peers.services.key()));
        // nginx takes only the streams the service knows.
        m_peers.nginx.setOnPublish(m_tv.onPublishUrl());
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        m_tv.setRtmpBase(m_peers.nginx.serverUrl());
        m_tv.setChannels({{kChannelId, QStringLiteral("Kelto Studio"), QStringLiteral("/images/emblem.png")}});
        // Two hours ahead: in the dialog's window, not in the notice's half hour.
        m_tv.setScheduledLives({{kChannelId, kOliveId, kScheduledTitle,
                                 QDateTime::currentMSecsSinceEpoch() + 2 * 3600 * 1000,
                                 QStringLiteral("/images/evening.png")}});
        QVERIFY(m_tv.writeServiceSettings(m_peers.servicesIni()));
        // Polls and publishing checks every half second instead of every five.
        QVERIFY(m_peers.setServiceSetting(QStringLiteral("PlatformTimerDivisor"), 10));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void scheduledLiveGoesLive()
    {
        tvc::test::LogCapture log;
        TVCChannelDataAPI *store = GoLiveStudio::store();
        addChannel();
        if (QTest::currentTestFailed())
            return;
        const QString uuid = m_uuid;
        QCOMPARE(store->getChanelInfosByPlatformName(QStringLiteral("KELTO TV")).size(), 1);
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_nickName).toString(), QStringLiteral("Kelto Studio"));
        // The sign-in went through both authorize pages to the token, then the account.
        QCOMPARE(m_tv.requestsTo("/oauth2/authorize").size(), 1);
        QCOMPARE(m_tv.requestsTo("/oauth2/consent").size(), 1);
        QCOMPARE(m_tv.requestsTo("/oauth2/token").size(), 1);
        QVERIFY(!m_tv.requestsTo("/user").isEmpty());

        const QString menuShot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/keltotv-schedule-menu.png");
        const QString dialogShot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/keltotv-live-info.png");
        DialogDriver driver(menuShot, dialogShot);
        GoLiveStudio::requestLive();
        const bool living = GoLiveStudio::waitForStatus(TVCPlatformApi::Living);
        if (!living && QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
        QVERIFY2(living, qPrintable(driver.others.join(QLatin1Char('|')) + QLatin1Char('|')
                                    + m_tv.requestLines().join(QLatin1Char(',')) + QLatin1Char('|') + m_tv.lastRefusal()
                                    + QLatin1Char('|') + log.messages().filter(QStringLiteral("Kelto TV")).join(QLatin1Char('\n'))));
        QVERIFY(driver.menuShown);
        QVERIFY(driver.shot);
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        QElapsedTimer live;
        live.start();

        // The studio pushes under the channel's key to the ingest the service gave; nginx asked
        // the service, which then saw the stream publishing and let the live open.
        const QString key = KeltoTVStandIn::streamKeyOf(kChannelId);
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), key);
        QVERIFY(m_tv.isPublishing(kChannelId));
        const auto asked = m_tv.requestsTo(KeltoTVStandIn::kOnPublishPath, "POST");
        QVERIFY(!asked.isEmpty());
        QVERIFY(asked.first().formItems().contains(qMakePair(QStringLiteral("name"), key)));
        QCOMPARE(m_tv.requestsTo("/lives/4242/open", "POST").size(), 1);
        QCOMPARE(m_tv.requestsTo("/lives/4242/comment-options", "GET").size(), 1);
        QVERIFY(m_tv.requestsTo("/channels/ch-77/quick-start").isEmpty());
        QCOMPARE(m_tv.runningLiveId(), kOliveId);
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_shareUrl).toString(),
                 m_tv.address() + QStringLiteral("/site/lives/4242"));

        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY(waitFor([this]() { return m_tv.requestsTo("/lives/4242/status").size() >= 3; }, 20000));
        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        // Closed on the service; no request was refused, every poll had the live's comment ids.
        QVERIFY(waitFor([this]() { return m_tv.closedLives() == QList<int>{kOliveId}; }));
        QCOMPARE(m_tv.runningLiveId(), 0);
        QVERIFY2(m_tv.lastRefusal().isEmpty(), qPrintable(m_tv.lastRefusal()));
        for (const auto &request : m_tv.server().requests())
            if (!request.path.startsWith("/images/") && request.path != KeltoTVStandIn::kOnPublishPath)
                QVERIFY2(tvc::test::HttpTestServer::verifySignedUrl(request, m_peers.services.key()).valid,
                         request.target.constData());
        // The sign-in's code and secret and the cookies reached no log line.
        for (const QString &line : log.messages())
            for (const char *secret : {KeltoTVStandIn::kCode, KeltoTVStandIn::kClientSecret, "ktv-ses-1"})
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));

        const QString pushed = m_peers.nginx.recordingOf(key);
        QString streams;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, &streams), qPrintable(streams));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
    }

    // The same channel's next broadcast is a new live: the quick start creates it while the
    // broadcast prepares, its status is polled while it runs, and at the end it is closed.
    void newLiveGoesLive()
    {
        ensureChannel();
        if (QTest::currentTestFailed())
            return;
        m_tv.server().clear();
        const QList<int> closedBefore = m_tv.closedLives();
        const QString key = KeltoTVStandIn::streamKeyOf(kChannelId);
        // The first case's recording goes: this broadcast's is read alone.
        const QString recording = m_peers.nginx.recordingOf(key);
        QVERIFY(!QFile::exists(recording) || QFile::remove(recording));
        DialogDriver driver(QString(), tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/keltotv-live-info-new.png"), true);
        GoLiveStudio::requestLive();
        const bool living = GoLiveStudio::waitForStatus(TVCPlatformApi::Living);
        if (!living && QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
        QVERIFY2(living, qPrintable(driver.others.join(QLatin1Char('|')) + QLatin1Char('|')
                                    + m_tv.requestLines().join(QLatin1Char(',')) + QLatin1Char('|') + m_tv.lastRefusal()));
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        QElapsedTimer live;
        live.start();

        const auto started = m_tv.requestsTo("/channels/ch-77/quick-start", "POST");
        QCOMPARE(started.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(started.first().body).object();
        QCOMPARE(body.value(QStringLiteral("title")).toString(), kNewTitle);
        QCOMPARE(body.value(QStringLiteral("rehearsalYn")).toString(), QStringLiteral("N"));
        QCOMPARE(body.value(QStringLiteral("thumbnailImageUrl")).toString(), QStringLiteral("null"));
        const int liveId = m_tv.runningLiveId();
        QVERIFY(liveId > 0 && liveId != kOliveId);
        // A new live is not opened: the quick start made it.
        QVERIFY(m_tv.requestsTo(QStringLiteral("/lives/%1/open").arg(liveId).toUtf8()).isEmpty());

        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        const QByteArray status = QStringLiteral("/lives/%1/status").arg(liveId).toUtf8();
        QVERIFY(waitFor([this, &status]() { return m_tv.requestsTo(status).size() >= 3; }, 20000));
        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(waitFor([this, &closedBefore, liveId]() { return m_tv.closedLives() == closedBefore + QList<int>{liveId}; }));
        QVERIFY2(m_tv.lastRefusal().isEmpty(), qPrintable(m_tv.lastRefusal()));

        const QString pushed = m_peers.nginx.recordingOf(key);
        QString streams;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, &streams), qPrintable(streams));
    }
};

TVC_TEST_MAIN_STUDIO(tst_keltotv_golive_end_to_end)

#include "tst_keltotv_golive_end_to_end.moc"
