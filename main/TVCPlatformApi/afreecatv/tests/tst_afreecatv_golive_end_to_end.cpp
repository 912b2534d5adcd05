// An AfreecaTV channel's broadcast in the real studio under X: first run (studio mode), the
// local services, nginx, mosquitto and the AfreecaTV stand-in on free ports, the record the
// AfreecaTV sign-in leaves. The go-live opens the AfreecaTV dialog, which loads the settings
// page (a screenshot of it is kept beside the test programs); the changed title is posted, the
// studio pushes to the page's ingest under its key, and a chat-disabled live status over MQTT
// makes the channel's chat private.
#include "AfreecaTVDialogDriver.h"
#include "AfreecaTVStandIn.h"
#include "AfreecaTVTestChannel.h"
#include "GoLiveStudio.h"
#include "MediaProbe.h"
#include "MosquittoBroker.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"

#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformTalvo.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

using tvc::test::AfreecaTVStandIn;
using tvc::test::GoLiveStudio;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 8000;
const QString kTitle = QStringLiteral("First afreecaTV broadcast");

} // namespace

class tst_afreecatv_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    tvc::test::MosquittoBroker m_broker;
    AfreecaTVStandIn m_afreeca;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY2(m_broker.start(), qPrintable(m_broker.error()));
        QVERIFY(m_afreeca.start(m_peers.nginx.serverUrl()));
        QVERIFY(m_afreeca.writeServiceSettings(GoLiveStudio::servicesIni()));
        m_broker.writeClientSettings();
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void afreecaTvGoesLive()
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        const QString uuid = tvc::test::addAfreecaTVChannel({}, true);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        // The store's refresh of the new channel ran through the platform.
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_nickName).toString(),
                 QString::fromLatin1(AfreecaTVStandIn::kNickname));

        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/afreecatv-live-info.png");
        tvc::test::AfreecaTVDialogDriver driver(screenshot, kTitle);
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(QString::number(driver.stage)));
        QVERIFY(driver.shot);
        QCOMPARE(driver.loadedCategory, QStringLiteral("Talk > Cooking"));
        QElapsedTimer live;
        live.start();

        // The title went back through the settings form, with the login cookie.
        const auto posts = m_afreeca.requestsTo(AfreecaTVStandIn::kUpdatePath, "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().header("Cookie"), QByteArray(AfreecaTVStandIn::kCookie));
        QCOMPARE(m_afreeca.settings().title, kTitle);
        // Straight to the page's ingest under its key.
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), QString::fromLatin1(AfreecaTVStandIn::kStreamKey));
        QVERIFY(!GoLiveStudio::coordinator()->isToTalvo);
        const QString key = QString::fromLatin1(AfreecaTVStandIn::kStreamKey);
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        TVCPlatformAfreecaTV *afreeca = GoLiveStudio::coordinator()->getPlatformAfreecaTV();
        QVERIFY(afreeca);
        QCOMPARE(afreeca->getShareUrl(), m_afreeca.address() + QStringLiteral("/play/tester01"));

        // The live service's status says the AfreecaTV chat is disabled.
        const int seq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
        QVERIFY(seq > 0);
        const QString topic = QStringLiteral("talvo/live/%1/priv/status").arg(seq);
        bool disabled = false;
        // The client subscribes after the start: published until it arrives.
        for (int attempt = 0; attempt < 60 && !disabled; ++attempt) {
            QVERIFY(m_broker.publishAsService(
                topic, QByteArrayLiteral("{\"statusType\":\"AFREECATV_LIVE_CHAT_DISABLED\",\"n\":") + QByteArray::number(attempt) + '}'));
            disabled = waitFor([afreeca]() { return afreeca->m_IsChatDisabled; }, 1000);
        }
        QVERIFY(disabled);
        QCOMPARE(afreeca->getWebChatParams().value("isPrivate").toBool(), true);

        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        const QJsonObject lives = m_peers.services.stateDocument(QStringLiteral("lives"));
        const QJsonObject broadcast = lives.value(QString::number(seq)).toObject();
        QCOMPARE(broadcast.value("platforms").toArray().first().toObject().value("platform").toString(),
                 QStringLiteral("AFREECATV"));
        QCOMPARE(broadcast.value("status").toString(), QStringLiteral("ended"));
        QCOMPARE(store->getChannelInfo(uuid).value(channel_data::g_shareUrl).toString(),
                 m_afreeca.address() + QStringLiteral("/station/tester01"));
        const QString pushed = m_peers.nginx.recordingOf(key);
        QVERIFY(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, nullptr));
        // The login cookie stays out of the channel cache file.
        QVERIFY(waitFor([]() { return QFileInfo::exists(ChannelData::getChannelCacheFilePath()); }, 20000));
        QFile cache(ChannelData::getChannelCacheFilePath());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QVERIFY(!cache.readAll().contains("afreeca-test-ticket"));
    }
};

TVC_TEST_MAIN_STUDIO(tst_afreecatv_golive_end_to_end)

#include "tst_afreecatv_golive_end_to_end.moc"
