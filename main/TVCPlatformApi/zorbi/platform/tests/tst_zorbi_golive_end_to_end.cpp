// A video-service channel's broadcasts in the real studio under X: first run (studio mode), the
// local services, nginx and the video-service stand-in on free ports, the record a sign-in leaves.
// The store's refresh turns it into the account's channel; the go-live opens the ZORBI dialog, in
// which the profile and the board are chosen from the service's lists (a screenshot with the
// board menu open is kept beside the test programs), a title typed and a thumbnail set; OK
// uploads the thumbnail, starts the live and posts it. The studio pushes to the stand-in's
// ingest, the statistics are polled, and the end ends the live on the service. A second
// broadcast is stopped by the service ("ENDED"), once, with its alert.
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "ZorbiStandIn.h"

#include "TVCLiveInfoZorbi.h"
#include "TVCPlatformZorbi.h"
#include "TVCThumbnailButton.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::waitFor;
using tvc::test::ZorbiStandIn;

namespace {

constexpr qint64 kLiveMs = 8000;
const QString kTitle = QStringLiteral("Zorbi evening live");

// Works the dialog: the profile and the board from their menus (a screenshot while the board
// menu is open), the title and a thumbnail, then OK.
class DialogDriver : public tvc::test::LiveInfoDriver {
public:
    DialogDriver(const QString &screenshot, bool withThumbnail)
        : m_screenshot(screenshot), m_withThumbnail(withThumbnail)
    {
    }
    bool shot = false;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoZorbi *>(modal); }

    void step(QDialog *modal) override
    {
        auto *dialog = static_cast<TVCLiveInfoZorbi *>(modal);
        if (dialog->getIsLoading())
            return;
        auto *zorbi = qobject_cast<TVCPlatformZorbi *>(dialog->getPlatform());
        if (!zorbi->selectedProfile.isChosen()) {
            if (dialog->profileCombox->isMenuHidden() && zorbi->profileList.isEmpty()) {
                emit dialog->profileCombox->pressed();
            } else if (!zorbi->profileList.isEmpty()) {
                dialog->profileCombox->hideScheduleMenu();
                dialog->profileMenuItemClick(zorbi->profileList.first().memberId);
            }
            return;
        }
        if (!zorbi->selectedBoard.isChosen()) {
            QListWidget *list = dialog->boardCombox->getMenuListWidget();
            if (dialog->boardCombox->isMenuHidden()) {
                zorbi->boardList.clear();
                emit dialog->boardCombox->pressed();
            } else if (list && list->count() == 3 && !zorbi->boardList.isEmpty()) {
                if (!m_screenshot.isEmpty() && !shot) {
                    QApplication::processEvents();
                    shot = QGuiApplication::primaryScreen()->grabWindow(0).save(m_screenshot);
                }
                dialog->boardCombox->hideScheduleMenu();
                dialog->boardMenuItemClick(QStringLiteral("11"));
            }
            return;
        }
        if (dialog->lineEditTitle->text() != kTitle) {
            dialog->lineEditTitle->setText(kTitle);
            if (m_withThumbnail) {
                QImage picture(320, 180, QImage::Format_RGB32);
                picture.fill(QColor(40, 120, 200));
                dialog->thumbnailButton->setPixmap(QPixmap::fromImage(picture));
            }
            return;
        }
        pressOk(dialog);
    }

private:
    QString m_screenshot;
    bool m_withThumbnail = false;
};

} // namespace

class tst_zorbi_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    ZorbiStandIn m_zorbi;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QString m_uuid;

    // The pushed key of the running live: the last part of its ingest address.
    QString pushedKey() const { return GoLiveStudio::streamingService().value(2); }

    static bool goLive()
    {
        GoLiveStudio::requestLive();
        const bool living = GoLiveStudio::waitForStatus(TVCPlatformApi::Living);
        if (!living && QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
        return living;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_zorbi.start(m_peers.nginx.serverUrl()));
        const QString ini = m_peers.servicesIni();
        QVERIFY(m_zorbi.writeServiceSettings(ini));
        {
            // The gateway is the stand-in's, which passes the other services on to the local
            // services program; polls every half second instead of every five.
            QSettings settings(ini, QSettings::IniFormat);
            m_zorbi.setRelay(settings.value(QStringLiteral("Services/GatewayAddress")).toString());
            settings.setValue(QStringLiteral("Services/GatewayAddress"), m_zorbi.address());
            settings.setValue(QStringLiteral("Services/DevGatewayAddress"), m_zorbi.address());
            settings.setValue(QStringLiteral("Services/PlatformTimerDivisor"), 10);
        }
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());

        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("ZORBI"), ChannelData::PlatformChannel);
        const QVariantMap signIn = ZorbiStandIn::signInRecord(record.value(channel_data::g_channelUUID).toString());
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        store->addChannelInfo(record, true);
        QVERIFY(waitFor([this, store]() {
            for (const QVariantMap &channel : store->getAllChannelInfo())
                if (channel.value(channel_data::g_channelName).toString() == QLatin1String("ZORBI")
                    && channel.value(channel_data::g_channelStatus).toInt() == ChannelData::Valid) {
                    m_uuid = channel.value(channel_data::g_channelUUID).toString();
                    return store->isIdle();
                }
            return false;
        }, tvc::test::kGoLivePatienceMs));
        QCOMPARE(store->getChannelInfo(m_uuid).value(channel_data::g_nickName).toString(),
                 QStringLiteral("Zorbi Test Channel"));
        store->setChannelUserStatus(m_uuid, ChannelData::Enabled);
        QVERIFY(waitFor([this, store]() { return store->getCurrentSelectedChannels().contains(m_uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void channelGoesLiveAndEnds()
    {
        m_zorbi.server().clear();
        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/zorbi-live-info.png");
        DialogDriver driver(screenshot, true);
        tvc::test::LogCapture log;
        const bool living = goLive();
        QVERIFY2(living, qPrintable(driver.others.join(QLatin1Char('|')) + QLatin1Char('|')
                                    + m_zorbi.requestLines().join(QLatin1Char(',')) + QLatin1Char('|')
                                    + log.messages("PlatformService").join(QLatin1Char('\n'))));
        QVERIFY(driver.shot);
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        QElapsedTimer live;
        live.start();

        // Upload, start and post, in that order, each signed and with the session cookie alone.
        const QStringList lines = m_zorbi.requestLines();
        const int upload = lines.indexOf(QStringLiteral("POST /old/uploadImg"));
        const int start = lines.indexOf(QStringLiteral("POST /video/v1.0/live"));
        const int post = lines.indexOf(QStringLiteral("POST /post/v1.0/board-11/posts"));
        QVERIFY2(upload >= 0 && upload < start && start < post, qPrintable(lines.join(QLatin1Char(','))));
        QCOMPARE(m_zorbi.refusals(), QStringList());
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        const QString key = pushedKey();
        QVERIFY(key.startsWith(QLatin1String("zorbi-key-")));

        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY(waitFor([this]() { return m_zorbi.requestLines().filter(QStringLiteral("GET /video/v1.0/video/")).size() >= 3; },
                        20000));
        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(waitFor([this]() { return m_zorbi.requestLines().filter(QStringLiteral("/_end")).size() == 1; }));

        const QString pushed = m_peers.nginx.recordingOf(key);
        QString streams;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, &streams), qPrintable(streams));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
    }

    // The service ends the second live: the broadcast stops once, with one alert.
    void serviceEndStopsTheBroadcastOnce()
    {
        m_zorbi.server().clear();
        m_zorbi.setVideoStatus(QStringLiteral("ON_AIR"));
        DialogDriver driver(QString(), false);
        QVERIFY2(goLive(), qPrintable(driver.others.join(QLatin1Char('|'))));
        QVERIFY(waitFor([this]() { return !m_zorbi.requestLines().filter(QStringLiteral("GET /video/v1.0/video/")).isEmpty(); },
                        20000));
        QVERIFY(m_zorbi.requestsTo("/old/uploadImg").isEmpty());
        m_zorbi.setVideoStatus(QStringLiteral("ENDED"));
        QVERIFY(GoLiveStudio::waitForRest());
        QCOMPARE(driver.others.size(), 1);
        QVERIFY2(driver.others.first().contains(QStringLiteral("ZORBI")), qPrintable(driver.others.first()));
        QVERIFY(GoLiveStudio::coordinator()->liveEndReason().contains(QStringLiteral("zorbi stop by remote")));
    }
};

TVC_TEST_MAIN_STUDIO(tst_zorbi_golive_end_to_end)

#include "tst_zorbi_golive_end_to_end.moc"
