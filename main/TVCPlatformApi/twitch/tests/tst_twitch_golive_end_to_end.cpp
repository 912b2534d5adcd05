// A Twitch channel's broadcast in the real studio under X: first run (studio mode), the local
// services, nginx, mosquitto and the Twitch stand-in on free ports, the record a Twitch sign-in
// leaves. The go-live opens the Twitch dialog, which loads the channel and a category is picked
// from its list (a screenshot of it open is kept beside the test programs); the studio pushes to
// the stand-in's ingest under its key, polls the viewers, shows a chat item published over MQTT
// on the chat window's Twitch tab, and at the end reads the video link that the live service's
// end receives.
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "MediaProbe.h"
#include "MosquittoBroker.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "TwitchStandIn.h"
#include "TwitchTestChannel.h"
#include "WebPageScript.h"

#include "ChannelCommonFunctions.h"
#include "TVCChatDialog.h"
#include "TVCChatHelper.h"
#include "TVCLiveInfoTwitch.h"
#include "TVCMainView.h"
#include "TVCPlatformTalvo.h"
#include "TVCPlatformTwitch.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using tvc::test::GoLiveStudio;
using tvc::test::TwitchStandIn;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 10000;
const QString kVod = QStringLiteral("https://twitch.example/videos/1234567");
const QString kChatText = QStringLiteral("hello from the Twitch chat");

// Drives the Twitch dialog from inside its modal loop: waits for the load, searches, keeps a
// screenshot of the open list once its box art has come, picks the entry, changes the title and
// presses OK.
class DialogDriver : public tvc::test::DialogStepper {
public:
    explicit DialogDriver(const QString &screenshot) : m_screenshot(screenshot) {}
    QString failure;

private:
    void tick() override
    {
        auto *dialog = qobject_cast<TVCLiveInfoTwitch *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *category = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCategory"));
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
        TVCLiveInfoTwitchListWidget *list = dialog->getCategoryList();
        switch (stage) {
        case 0:
            if (dialog->getIsLoading() || title->text().isEmpty())
                return;
            dialog->activateWindow();
            category->setFocus();
            category->setText(QStringLiteral("Mine"));
            stage = 1;
            return;
        case 1: {
            if (!list->isVisible() || list->count() == 0 || !dialog->getCategoryIds().contains(QStringLiteral("Minecraft")))
                return;
            // The first entry's own box art, not the placeholder.
            auto *icon = list->itemWidget(list->item(0))->findChild<QLabel *>(QStringLiteral("categoryIconLabel"));
            const QImage art = icon->pixmap(Qt::ReturnByValue).toImage();
            if (art.isNull() || art.pixelColor(5, 5).rgb() != QColor::fromHsv((27471 * 47) % 360, 160, 200).rgb())
                return;
            shot = screenshot(m_screenshot);
            emit list->itemClicked(list->item(0));
            title->setText(QStringLiteral("First Twitch broadcast"));
            stage = 2;
            return;
        }
        case 2:
            // Leaving the field closes the list, so the server row shows.
            title->setFocus();
            stage = 3;
            return;
        case 3:
            if (!ok->isEnabled() || dialog->getIsLoading() || list->isVisible())
                return;
            if (category->text() != QLatin1String("Minecraft"))
                failure = QStringLiteral("category is ") + category->text();
            screenshot(m_screenshot.chopped(4) + QStringLiteral("-picked.png"));
            ok->click();
            stage = 4;
            return;
        default:
            return;
        }
    }

    QString m_screenshot;
};

} // namespace

class tst_twitch_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    tvc::test::MosquittoBroker m_broker;
    TwitchStandIn m_twitch;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY2(m_broker.start(), qPrintable(m_broker.error()));
        QVERIFY(m_twitch.start(m_peers.nginx.serverUrl()));
        m_twitch.setCategories({{"27471", "Minecraft"}, {"509658", "Just Chatting"}, {"32982", "Grand Theft Auto V"}});
        m_twitch.setChannel(QStringLiteral("Stand-in stream"), QStringLiteral("Just Chatting"));
        m_twitch.setIngests({{11, "Frankfurt"}, {12, "Warsaw"}});
        m_twitch.setViewers(17);
        m_twitch.setVideos({kVod});
        const QString user = m_peers.userFolder();
        QVERIFY(m_twitch.writeServiceSettings(user + QStringLiteral("/services.ini")));
        m_broker.writeClientSettings();
        // The program's texts, as its entry installs them.
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void twitchGoesLive()
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        const QString uuid = tvc::test::addTwitchChannel({}, true);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        TVCPlatformTwitch *twitch = GoLiveStudio::coordinator()->getPlatformTwitch();
        QVERIFY(twitch);
        twitch->statisticsIntervalMs = 1000;

        // The chat window, as the side bar's chat button opens it.
        TVCMainView *frame = App()->GetMainView();
        frame->showChatView(false, true, false);
        TVCChatDialog *chat = frame->chatDialog();
        QVERIFY(chat && chat->isVisible());

        const QString screenshot = tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/twitch-live-info.png");
        DialogDriver driver(screenshot);
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(QString::number(driver.stage)));
        QVERIFY2(driver.failure.isEmpty(), qPrintable(driver.failure));
        QVERIFY(driver.shot);
        QElapsedTimer live;
        live.start();

        // The dialog's load and save, with the Helix headers checked by the stand-in.
        QCOMPARE(m_twitch.requestsTo("/helix/channels", "GET").size() >= 1, true);
        const auto patch = m_twitch.requestsTo("/helix/channels", "PATCH");
        QCOMPARE(patch.size(), 1);
        QCOMPARE(patch.first().formItems(),
                 (QList<QPair<QString, QString>>{{"title", "First Twitch broadcast"}, {"game_id", "27471"},
                                                 {"broadcaster_language", "en"}}));
        QCOMPARE(m_twitch.title(), QStringLiteral("First Twitch broadcast"));
        QCOMPARE(m_twitch.gameId(), QStringLiteral("27471"));
        // Straight to the stand-in's ingest under its key.
        // rtmp-services' own "Twitch" entry streams to the address it is given.
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(0), QStringLiteral("rtmp_common"));
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), QString::fromLatin1(TwitchStandIn::kStreamKey));
        QVERIFY(!GoLiveStudio::coordinator()->isToTalvo);
        QCOMPARE(main->getChatPlatformCount(), 1);
        QVERIFY(main->hasChatPlatforms());

        const QString key = QString::fromLatin1(TwitchStandIn::kStreamKey);
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        // The viewers, polled from the stand-in, reach the record.
        QVERIFY(waitFor([store, uuid]() { return store->getChannelInfo(uuid).value(channel_data::g_viewers) == "17"; }, 20000));

        // The Twitch tab's page learns the broadcast and shows what arrives over MQTT.
        QVERIFY(waitFor([chat]() { return chat->tabInfos()[TVCChatHelper::Twitch].widget != nullptr; }, 20000));
        QWidget *page = chat->tabInfos()[TVCChatHelper::Twitch].widget;
        QVERIFY(waitFor([page]() {
            return tvc::test::runPageScript(page, "window.talvoChatState ? window.talvoChatState.platforms.join(',') : ''").toString()
                   == QLatin1String("TWITCH");
        }, 30000));
        const int seq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
        QVERIFY(seq > 0);
        const QByteArray item = QJsonDocument(QJsonArray{QJsonObject{{"livePlatform", "TWITCH"},
                                                                     {"nickname", "viewer_one"},
                                                                     {"message", kChatText}}})
                                    .toJson(QJsonDocument::Compact);
        const QString topic = QStringLiteral("talvo/live/%1/pub/chat").arg(seq);
        bool shown = false;
        // The client subscribes after the start: published until the page shows it.
        for (int attempt = 0; attempt < 60 && !shown; ++attempt) {
            QVERIFY(m_broker.publishAsService(topic, item));
            shown = waitFor([page]() {
                return tvc::test::runPageScript(page, "document.getElementById('messages').textContent").toString().contains(kChatText);
            }, 1000);
        }
        QVERIFY(shown);
        // The page draws through the GPU path: the screen holds what the window shows.
        chat->raise();
        tvc::test::spin(1500);
        const QRect area = chat->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/twitch-chat.png"));

        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sent = tvc::test::SentVideo::stream();
        QVERIFY(sent.active());
        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());

        // Polls ran while live; the video link was read and went with the live service's end.
        QVERIFY(m_twitch.requestsTo("/helix/streams").size() >= 2);
        QCOMPARE(m_twitch.requestsTo("/helix/videos").size(), 1);
        QCOMPARE(twitch->getVodUrl(), kVod);
        const QJsonObject lives = m_peers.services.stateDocument(QStringLiteral("lives"));
        const QJsonObject broadcast = lives.value(QString::number(seq)).toObject();
        QCOMPARE(broadcast.value("kind").toString(), QStringLiteral("direct"));
        QCOMPARE(broadcast.value("platforms").toArray().first().toObject().value("platform").toString(), QStringLiteral("TWITCH"));
        QCOMPARE(broadcast.value("status").toString(), QStringLiteral("ended"));
        QCOMPARE(broadcast.value("end").toObject().value("serviceLiveLink").toString(), kVod);

        const QString pushed = m_peers.nginx.recordingOf(key);
        QVERIFY(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 1920, 1080, nullptr));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sent.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 30,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));

        // The token stays out of the channel cache file.
        QVERIFY(waitFor([]() { return QFileInfo::exists(ChannelData::getChannelCacheFilePath()); }, 20000));
        QFile cache(ChannelData::getChannelCacheFilePath());
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QVERIFY(!cache.readAll().contains(TwitchStandIn::kToken));
    }
};

TVC_TEST_MAIN_STUDIO(tst_twitch_golive_end_to_end)

#include "tst_twitch_golive_end_to_end.moc"
