// Each platform's road as a user walks it, through the real main window's widgets under X, one
// row per platform on one studio start: the platform's button in the channel area signs in
// through its login plug-in (the sign-in browser on the platform stand-in's sign-in page), the
// channel's card comes and is switched on, GO LIVE opens the platform's live-info dialog, whose
// OK starts the broadcast; nginx receives H.264 and AAC under the platform's key; END LIVE and
// the live-end summary. Then a simulcast: a custom RTMP channel and two platforms go live from
// one encode through the live service's relay, which forwards the stream to each ingest.
#include "CirkloStandIn.h"
#include "DockDoubleClick.h"
#include "FacebookStandIn.h"
#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"
#include "MediaProbe.h"
#include "NginxRtmpServer.h"
#include "RoadSteps.h"
#include "ServicesStandIn.h"
#include "TestChildProcess.h"
#include "TwitchStandIn.h"
#include "UrlCatcher.h"
#include "YoutubeStandIn.h"

#include "ChannelCard.h"
#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoFacebook.h"
#include "TVCLiveInfoYoutube.h"
#include "TVCMainView.h"
#include "TVCTranslator.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using tvc::test::GoLiveStudio;
using tvc::test::kRoadPatienceMs;
using tvc::test::visibleChild;
using tvc::test::waitFor;

namespace {

// What differs between the platforms' roads: the platform's name (its button's and its
// channels'), its live-info dialog's class and OK button, one step of filling the dialog (true
// once OK may be pressed), and whether the sign-in goes through the system browser instead of
// the sign-in browser.
struct Road {
    QString platform;
    const char *dialogClass;
    QString okButton;
    std::function<bool(QDialog *)> fill;
    bool systemBrowser = false;
};

const QList<Road> &roads()
{
    static const QList<Road> table{
        {QStringLiteral("Twitch"), "TVCLiveInfoTwitch", QStringLiteral("pushButtonOk"),
         [](QDialog *dialog) {
             // The channel's title and category come with the load.
             auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
             return title && !title->text().isEmpty()
                    && dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->isEnabled();
         }},
        {QStringLiteral("YouTube"), "TVCLiveInfoYoutube", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             // A new broadcast, not made for children.
             auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
             const QString text = QStringLiteral("A road to YouTube");
             if (title->text() == text)
                 return dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled();
             title->setText(text);
             dialog->findChild<QRadioButton *>(QStringLiteral("notKidsRadioButton"))->click();
             dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_normal"))->click();
             return false;
         },
         true},
        {QStringLiteral("Facebook"), "TVCLiveInfoFacebook", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             // On the user's own timeline.
             auto *facebook = static_cast<TVCLiveInfoFacebook *>(dialog);
             const QString title = QStringLiteral("A road on the timeline");
             if (facebook->titleEdit()->text() == title)
                 return facebook->okButtonWidget()->isEnabled();
             facebook->chooseTarget(0);
             facebook->chooseSecondObject(0);
             facebook->titleEdit()->setText(title);
             return false;
         }},
        {QStringLiteral("CIRKLO"), "TVCLiveInfoCirklo", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             auto *edit = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
             const QString description = QStringLiteral("A road through the community");
             if (edit->toPlainText() == description)
                 return true;
             edit->setFocus();
             edit->setPlainText(description);
             return false;
         }},
    };
    return table;
}

const Road *roadOf(const QString &platform)
{
    for (const Road &road : roads())
        if (road.platform == platform)
            return &road;
    return nullptr;
}

// Fills the live-info dialog of any of the roads' platforms as it opens and presses its OK;
// `seen` keeps the classes of the dialogs it filled.
class RoadDialogDriver : public tvc::test::LiveInfoDriver {
public:
    QStringList seen;

private:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoBase *>(modal) != nullptr; }
    void step(QDialog *dialog) override
    {
        const Road *road = nullptr;
        for (const Road &each : roads())
            if (dialog->inherits(each.dialogClass))
                road = &each;
        if (!road || qobject_cast<TVCLiveInfoBase *>(dialog)->getIsLoading() || !road->fill(dialog))
            return;
        seen << QString::fromLatin1(dialog->metaObject()->className());
        // A picture of the filled dialog, when asked for.
        if (qEnvironmentVariableIsSet("TVC_SCREENSHOT_DIR"))
            dialog->grab().save(QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR"))
                                    .filePath(QStringLiteral("%1.png").arg(seen.last())));
        pressOk(dialog, road->okButton);
    }
};

} // namespace

class tst_platform_roads : public QObject {
    Q_OBJECT

    tvc::test::NginxRtmpServer m_nginx;
    // The live service's relaying ingest, for the simulcast.
    tvc::test::NginxRtmpServer m_relay;
    tvc::test::ServicesStandIn m_services;
    tvc::test::TwitchStandIn m_twitch;
    tvc::test::CirkloStandIn m_cirklo;
    tvc::test::FacebookStandIn m_facebook;
    tvc::test::YoutubeStandIn m_youtube;
    // The system browser: the addresses the studio opens.
    tvc::test::UrlCatcher m_browser;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QWidget *m_frame = nullptr;
    // Why the last step did not come through.
    QString m_why;

    QAbstractButton *goLiveButton() const { return visibleChild<QAbstractButton>(m_frame, QStringLiteral("GoLiveShift")); }

    // The uuids of the platform's channels that the store holds as valid.
    static QStringList validChannels(const QString &platform)
    {
        QStringList uuids;
        for (const QVariantMap &channel : GoLiveStudio::store()->getAllChannelInfo())
            if (channel.value(channel_data::g_channelName).toString() == platform
                && channel.value(channel_data::g_channelStatus).toInt() == ChannelData::Valid)
                uuids << channel.value(channel_data::g_channelUUID).toString();
        return uuids;
    }

    // The platform's button of the channel area (the empty store's strip), or of the add window
    // that the channel menu opens; null when none shows.
    QToolButton *addButton(const QString &platform)
    {
        QToolButton *button = nullptr;
        if (GoLiveStudio::store()->isEmpty()) {
            waitFor([this, &button, platform] {
                button = visibleChild<QToolButton>(
                    visibleChild<QWidget>(m_frame, QStringLiteral("DefaultPlatformsAddList")), platform);
                return button != nullptr;
            }, kRoadPatienceMs);
            return button;
        }
        auto *menu = m_frame->findChild<QMenu *>(QStringLiteral("MyChannelsMenu"));
        if (!menu || menu->actions().size() < 2)
            return nullptr;
        QWidget *window = tvc::test::visibleTopLevel("ChannelsAddWin");
        if (!window)
            menu->actions().at(1)->trigger();
        if (!waitFor([&window] { return (window = tvc::test::visibleTopLevel("ChannelsAddWin")) != nullptr; },
                     kRoadPatienceMs))
            return nullptr;
        return visibleChild<QToolButton>(window, platform);
    }

    // The platform's add button pointed at and clicked: it signs in through the login plug-in.
    // The sign-in browser follows the stand-in's sign-in page by itself; the system browser's
    // part is played here.
    bool signIn(const QString &platform)
    {
        // The pointer over the button shows its add button. The area is built anew when the store
        // changes: a button that went is looked up again.
        QPointer<QToolButton> hover;
        for (int attempt = 0; attempt < 3 && (!hover || !hover->isVisible()); ++attempt) {
            QToolButton *button = addButton(platform);
            if (!button) {
                m_why = QStringLiteral("no button of ") + platform;
                return false;
            }
            hover = button->findChild<QToolButton *>(QStringLiteral("hoverBtn"));
            if (hover)
                tvc::test::pointAt(button, [hover] { return hover && hover->isVisible(); });
        }
        // Where the X server's hover did not reach it (a window just laid out), the add button
        // over the platform's button is clicked where it lies.
        if (!hover) {
            m_why = QStringLiteral("no add button over ") + platform;
            return false;
        }
        const int opened = m_browser.urls.size();
        QTest::mouseClick(hover, Qt::LeftButton);
        if (roadOf(platform) && roadOf(platform)->systemBrowser) {
            if (!waitFor([this, opened] { return m_browser.urls.size() > opened; }, kRoadPatienceMs)
                || !browse(m_browser.urls.last())) {
                m_why = QStringLiteral("the system browser's sign-in did not end");
                return false;
            }
        }
        const bool added = waitFor(
            [platform] { return !validChannels(platform).isEmpty() && GoLiveStudio::store()->isIdle(); }, kRoadPatienceMs);
        if (!added)
            m_why = QStringLiteral("no valid channel after the sign-in");
        // The add window, where it stays, is closed as a user closes it.
        if (QWidget *window = tvc::test::visibleTopLevel("ChannelsAddWin"))
            window->close();
        return added;
    }

    // As the system browser opens the address: the platform's consent page and the redirect it
    // answers with, to the studio's local callback. Whether the last page answered 200.
    static bool browse(const QUrl &address)
    {
        QNetworkAccessManager browser;
        browser.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(address);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = browser.get(request);
        const bool finished = waitFor([reply] { return reply->isFinished(); }, kRoadPatienceMs);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return finished && status == 200;
    }

    // The channel's card in the channel area, switched on through its panel's switch.
    bool switchOn(const QString &uuid)
    {
        QWidget *card = nullptr;
        if (!waitFor([this, &card, uuid] {
                for (auto *capsule : m_frame->findChildren<ChannelCapsule *>())
                    if (capsule->isVisible() && capsule->getChannelID() == uuid)
                        card = capsule;
                return card != nullptr && GoLiveStudio::store()->isIdle();
            }, kRoadPatienceMs))
            return false;
        auto *enable = card->findChild<QPushButton *>(QStringLiteral("EnableSwitch"));
        if (!enable)
            return false;
        if (!enable->isChecked()) {
            if (!tvc::test::pointAt(card, [enable] { return enable->isVisible(); }))
                return false;
            QTest::mouseClick(enable, Qt::LeftButton);
        }
        return waitFor([uuid] { return GoLiveStudio::store()->getCurrentSelectedChannels().contains(uuid); },
                       kRoadPatienceMs);
    }

    // GO LIVE with the dialogs filled; false (with what happened in `why`) when the broadcast
    // does not start.
    bool goLive(RoadDialogDriver &driver, QString *why)
    {
        QAbstractButton *button = goLiveButton();
        if (!button || !waitFor([button] { return button->isEnabled(); }, kRoadPatienceMs)) {
            *why = QStringLiteral("no enabled GO LIVE");
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        if (GoLiveStudio::waitForStatus(TVCPlatformApi::Living))
            return true;
        *why = driver.seen.join(QLatin1Char(',')) + QLatin1Char('|') + driver.others.join(QLatin1Char('|'));
        return false;
    }

    // Once the ingest has received a good part of the key's stream.
    static bool arrives(const tvc::test::NginxRtmpServer &ingest, const QString &key, QString *why)
    {
        if (!waitFor([&ingest, key] { return QFileInfo(ingest.recordingOf(key)).size() > 100000; }, kRoadPatienceMs)) {
            *why = key + QStringLiteral(": nothing arrived");
            return false;
        }
        return true;
    }
    // Whether the ingest's file of the key holds H.264 at the canvas size and AAC.
    static bool probedWhole(const tvc::test::NginxRtmpServer &ingest, const QString &key, QString *why)
    {
        obs_video_info video;
        if (!obs_get_video_info(&video))
            return false;
        return tvc::test::hasH264AndAac(tvc::test::probeStreams(ingest.recordingOf(key)), int(video.base_width),
                                        int(video.base_height), why);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(tvc::test::hasXdotool(), "xdotool is needed (scripts/setup.sh installs it)");
        QVERIFY2(m_nginx.start(), qPrintable(m_nginx.error()));
        QVERIFY2(m_relay.start(), qPrintable(m_relay.error()));
        QVERIFY2(m_services.start(m_relay.serverUrl()), qPrintable(m_services.error()));
        QVERIFY(m_twitch.start(m_nginx.serverUrl()));
        m_twitch.setIngests({{11, "Frankfurt"}});
        QVERIFY(m_cirklo.start(m_nginx.serverUrl()));
        m_cirklo.setCommunities({{QStringLiteral("Night Owls"), QStringLiteral("owls"), QStringLiteral("/covers/owls.png")}});
        // nginx-rtmp has no TLS: the stand-in's stream URLs are plain RTMP.
        QVERIFY(m_facebook.start(m_nginx.serverUrl()));
        QVERIFY(GoLiveStudio::useServices(m_services));
        QVERIFY(m_facebook.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_youtube.start(m_nginx.serverUrl()));
        QVERIFY(m_youtube.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_twitch.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_cirklo.writeServiceSettings(GoLiveStudio::servicesIni()));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.startApplication());
        QVERIFY(m_studio.addPicture());
        config_t *profile = m_studio.main->GetProfileConfig();
        config_set_uint(profile, "Output", "MaxRetries", 0);
        config_set_uint(profile, "SimpleOutput", "VBitrate", 2500);
        m_studio.main->ResetOutputs();
        m_frame = App()->GetMainView();
        QVERIFY(tvc::test::showWholeFrame(m_frame));
        QVERIFY(waitFor([] { return GoLiveStudio::store()->initialized.load() && GoLiveStudio::store()->isIdle(); },
                        kRoadPatienceMs));
    }

    void cleanupTestCase()
    {
        QVERIFY(GoLiveStudio::removeAllChannels());
        if (m_frame)
            m_frame->hide();
    }

    void road_data()
    {
        QTest::addColumn<QString>("platform");
        for (const Road &road : roads())
            QTest::newRow(qPrintable(road.platform)) << road.platform;
    }
    void road()
    {
        QFETCH(QString, platform);
        const Road *road = roadOf(platform);
        QVERIFY(road);
        // Each road starts from an empty channel area, as a new user's.
        QVERIFY(GoLiveStudio::removeAllChannels());
        QVERIFY(waitFor([] { return GoLiveStudio::store()->isEmpty() && GoLiveStudio::store()->isIdle(); }, kRoadPatienceMs));

        QVERIFY2(signIn(platform), qPrintable(m_why));
        const QStringList uuids = validChannels(platform);
        QCOMPARE(uuids.size(), 1);
        QVERIFY(switchOn(uuids.first()));

        RoadDialogDriver driver;
        QString why;
        QVERIFY2(goLive(driver, &why), qPrintable(why));
        QCOMPARE(driver.seen, QStringList{QString::fromLatin1(road->dialogClass)});
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        // One platform goes straight to its ingest under its key.
        QVERIFY(!GoLiveStudio::coordinator()->isToTalvo);
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_nginx.serverUrl());
        const QString key = service.value(2);
        QVERIFY2(arrives(m_nginx, key, &why), qPrintable(why));

        QVERIFY2(tvc::test::endLiveThroughSummary(goLiveButton(), &why), qPrintable(QStringLiteral("waiting for ") + why));
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY2(probedWhole(m_nginx, key, &why), qPrintable(why));
    }

    // Three channels on, one encode: the live service relays it, and its forwarding (ffmpeg
    // copying the relay's stream to each platform's address, as the service pushes it on) reaches
    // every ingest; END LIVE ends all three.
    void simulcast()
    {
        QVERIFY(GoLiveStudio::removeAllChannels());
        QVERIFY(waitFor([] { return GoLiveStudio::store()->isEmpty() && GoLiveStudio::store()->isIdle(); }, kRoadPatienceMs));
        QVERIFY2(signIn(QStringLiteral("Twitch")), qPrintable(m_why));
        QVERIFY2(signIn(QStringLiteral("CIRKLO")), qPrintable(m_why));
        const QString rtmpKey = QStringLiteral("simulcast-rtmp");
        QVERIFY(!GoLiveStudio::addSyncedRtmpChannel(m_nginx.serverUrl(), rtmpKey, 9).isEmpty());
        QStringList uuids = validChannels(QStringLiteral("Twitch")) + validChannels(QStringLiteral("CIRKLO"))
                            + validChannels(QStringLiteral("Custom RTMP"));
        QCOMPARE(uuids.size(), 3);
        for (const QString &uuid : uuids)
            QVERIFY(switchOn(uuid));
        QCOMPARE(GoLiveStudio::store()->getCurrentSelectedChannels().size(), 3);

        RoadDialogDriver driver;
        QString why;
        QVERIFY2(goLive(driver, &why), qPrintable(why));
        QCOMPARE(driver.seen.size(), 2);
        // One stream, to the relay.
        QVERIFY(GoLiveStudio::coordinator()->isToTalvo);
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_relay.serverUrl());
        const QString relayed = service.value(2);
        QVERIFY2(arrives(m_relay, relayed, &why), qPrintable(why));

        // The relay forwards to each live channel's address.
        QStringList destinations;
        for (const QString &uuid : GoLiveStudio::coordinator()->liveChannelUuids)
            if (TVCPlatformBase *platform = GoLiveStudio::coordinator()->findPlatformByUuid(uuid))
                destinations << platform->getStreamUrlWithKey();
        QCOMPARE(destinations.size(), 3);
        std::vector<std::unique_ptr<tvc::test::TestChildProcess>> forwards;
        QStringList keys;
        for (const QString &destination : destinations) {
            QVERIFY2(destination.startsWith(m_nginx.serverUrl() + QLatin1Char('/')), qPrintable(destination));
            keys << destination.mid(m_nginx.serverUrl().size() + 1);
            auto forward = std::make_unique<tvc::test::TestChildProcess>();
            forward->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            forward->start(QStringLiteral("ffmpeg"),
                           {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-i"), m_relay.serverUrl() + QLatin1Char('/') + relayed,
                            QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("flv"),
                            destination});
            QVERIFY(forward->waitForStarted());
            forwards.push_back(std::move(forward));
        }
        QVERIFY(keys.contains(rtmpKey));
        QVERIFY(keys.contains(QString::fromLatin1(tvc::test::TwitchStandIn::kStreamKey)));
        for (const QString &key : keys)
            QVERIFY2(arrives(m_nginx, key, &why), qPrintable(why));

        QVERIFY2(tvc::test::endLiveThroughSummary(goLiveButton(), &why), qPrintable(QStringLiteral("waiting for ") + why));
        QVERIFY(GoLiveStudio::waitForRest());
        // The relay's stream has ended; the forwards, which wait for it to come back, are ended.
        for (const auto &forward : forwards) {
            forward->kill();
            QVERIFY(forward->waitForFinished(kRoadPatienceMs));
        }
        for (const QString &key : keys)
            QVERIFY2(probedWhole(m_nginx, key, &why), qPrintable(why));
        QVERIFY(waitFor([this] { return m_cirklo.runningLiveId() == 0; }, kRoadPatienceMs));
    }
};

TVC_TEST_MAIN_STUDIO(tst_platform_roads)

#include "tst_platform_roads.moc"
