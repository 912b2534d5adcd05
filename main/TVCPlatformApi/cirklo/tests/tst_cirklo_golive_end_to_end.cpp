// A community channel's broadcast in the real studio under X: first run (studio mode), the local
// services, nginx and the community stand-in on free ports, the record a sign-in leaves (only
// the code). The store's refresh turns it into the community's channel; the go-live opens the
// community dialog (a screenshot of it is kept beside the test programs), whose OK creates the
// live; the studio pushes to the stand-in's ingest under the live's key, the live is checked
// while it runs (the services setting shortens the checks), and at the end it is ended.
#include "CirkloStandIn.h"
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCLiveInfoCirklo.h"
#include "TVCPlatformCirklo.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QtTest>

using tvc::test::CirkloStandIn;
using tvc::test::GoLiveStudio;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 10000;
const QString kDescription = QStringLiteral("Our first community broadcast");

// Types the description into the dialog from inside its modal loop, keeps a screenshot and
// presses OK.
class DialogDriver : public tvc::test::LiveInfoDriver {
public:
    explicit DialogDriver(const QString &screenshot) : m_screenshot(screenshot) {}

private:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoCirklo *>(modal) != nullptr; }

    void step(QDialog *dialog) override
    {
        auto *edit = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
        if (edit->toPlainText() != kDescription) {
            dialog->activateWindow();
            edit->setFocus();
            edit->setPlainText(kDescription);
            return;
        }
        shot = screenshot(m_screenshot);
        pressOk(dialog);
    }

    QString m_screenshot;
};

} // namespace

class tst_cirklo_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    CirkloStandIn m_cirklo;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_cirklo.start(m_peers.nginx.serverUrl()));
        m_cirklo.setCommunities({{QStringLiteral("Night Owls"), QStringLiteral("owls"), QStringLiteral("/covers/owls.png")}});
        QVERIFY(m_cirklo.writeServiceSettings(m_peers.servicesIni()));
        // Checks every second instead of every ten.
        QVERIFY(m_peers.setServiceSetting(QStringLiteral("PlatformTimerDivisor"), 10));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void communityGoesLive()
    {
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("CIRKLO"), ChannelData::PlatformChannel);
        const QVariantMap signIn = CirkloStandIn::signInRecord();
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        store->addChannelInfo(record, true);
        // The refresh makes the sign-in's record the community's channel, which the user selects.
        QString uuid;
        QVERIFY(waitFor([store, &uuid]() {
            for (const QVariantMap &channel : store->getAllChannelInfo())
                if (channel.value(channel_data::g_subChannelId).toString() == QLatin1String("owls")
                    && channel.value(channel_data::g_channelStatus).toInt() == ChannelData::Valid) {
                    uuid = channel.value(channel_data::g_channelUUID).toString();
                    return store->isIdle();
                }
            return false;
        }, tvc::test::kGoLivePatienceMs));
        store->setChannelUserStatus(uuid, ChannelData::Enabled);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        QCOMPARE(store->getChanelInfosByPlatformName(QStringLiteral("CIRKLO")).size(), 1);
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_nickName).toString(), QStringLiteral("Night Owls"));
        QCOMPARE(m_cirklo.tokensIssued(), 1);

        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/cirklo-live-info.png");
        DialogDriver driver(screenshot);
        tvc::test::LogCapture log;
        GoLiveStudio::requestLive();
        const bool living = GoLiveStudio::waitForStatus(TVCPlatformApi::Living);
        QStringList where;
        for (TVCPlatformBase *platform : GoLiveStudio::coordinator()->getPlatformsByType(6))
            where << QStringLiteral("platform ") + platform->getChannelUUID() + QLatin1Char(' ')
                         + QStringList(platform->getInitData().keys()).join(QLatin1Char(','));
        where << QStringLiteral("store ") + QStringList(store->getAllChannelInfo().keys()).join(QLatin1Char(','))
              << QStringLiteral("uuid ") + uuid;
        if (!living && QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
        QVERIFY2(living, qPrintable(where.join(QLatin1Char('|')) + driver.others.join(QLatin1Char('|')) + QLatin1Char('|')
                                    + m_cirklo.requestLines().join(QLatin1Char(',')) + QLatin1Char('|')
                                    + log.messages().filter(QStringLiteral("irklo")).join(QLatin1Char('\n'))));
        QVERIFY(driver.shot);
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        QElapsedTimer live;
        live.start();

        // The live was created in the community after a forced refresh, with the description.
        const auto created = m_cirklo.requestsTo("/live/create", "POST");
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0].queryValue(QStringLiteral("cirklo_key")), QStringLiteral("owls"));
        QCOMPARE(created[0].queryValue(QStringLiteral("description")), kDescription);
        QCOMPARE(m_cirklo.tokensIssued(), 2);
        const int liveId = m_cirklo.runningLiveId();
        QVERIFY(liveId > 0);
        const QString key = QStringLiteral("cirklo-stream-%1").arg(liveId);
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), key);

        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/status").size() >= 3; }, 20000));
        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        // Ended on the service; every check confirmed the live.
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/off", "POST").size() == 1; }));
        QCOMPARE(m_cirklo.runningLiveId(), 0);
        for (const auto &check : m_cirklo.requestsTo("/live/status"))
            QCOMPARE(check.queryValue(QStringLiteral("live_id")), QString::number(liveId));

        const QString pushed = m_peers.nginx.recordingOf(key);
        QString streams;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, &streams), qPrintable(streams));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
    }
};

TVC_TEST_MAIN_STUDIO(tst_cirklo_golive_end_to_end)

#include "tst_cirklo_golive_end_to_end.moc"
