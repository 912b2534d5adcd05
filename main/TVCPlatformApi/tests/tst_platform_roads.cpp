// Each platform's road as a user walks it, through the real main window's widgets under X, one
// row per platform on one studio start: the platform's button in the channel area signs in
// through its login plug-in (the sign-in browser on the platform stand-in's sign-in page), the
// channel's card comes with the account's name and avatar and is switched on, GO LIVE opens the
// platform's live-info dialog, whose OK starts the broadcast; nginx receives H.264 and AAC under the platform's key; END LIVE and
// the live-end summary. Then a simulcast: a custom RTMP channel and two platforms go live from
// one encode through the live service's relay, which forwards the stream to each ingest.
#include "AfreecaTVStandIn.h"
#include "CirkloStandIn.h"
#include "DockDoubleClick.h"
#include "FacebookStandIn.h"
#include "GoLiveStudio.h"
#include "KeltoShoppingTestChannel.h"
#include "KeltoTVStandIn.h"
#include "LiveInfoDriver.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "RoadSteps.h"
#include "ShoppingGoLiveSetup.h"
#include "TwitchStandIn.h"
#include "UrlCatcher.h"
#include "YoutubeStandIn.h"
#include "ZorbiStandIn.h"

#include "ChannelCard.h"
#include "ComplexHeaderIcon.h"
#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoFacebook.h"
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoYoutube.h"
#include "TVCLiveInfoZorbi.h"
#include "TVCMainView.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCPlatformZorbi.h"
#include "TVCScheduleComboBox.h"
#include "TVCSyncServerManager.h"
#include "TVCTranslator.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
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
        {QStringLiteral("afreecaTV"), "TVCLiveInfoAfreecaTV", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             // The settings page's title comes with the load; the user's own replaces it.
             auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
             const QString text = QStringLiteral("A road to afreecaTV");
             if (title->text() == text)
                 return dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled();
             if (!title->text().isEmpty())
                 title->setText(text);
             return false;
         }},
        {QStringLiteral("KELTO TV"), "TVCLiveInfoKeltoTV", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             // A new live: no schedule is chosen, the title is typed.
             auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
             const QString text = QStringLiteral("A road through the TV channel");
             if (title->text() == text)
                 return dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled();
             if (title->isEnabled())
                 title->setText(text);
             return false;
         }},
        {QStringLiteral("Kelto Shopping LIVE"), "TVCLiveInfoKeltoShoppingLIVE", QStringLiteral("okButton"),
         [](QDialog *dialog) {
             // The seller's standby image, description, category and product came with the
             // preparation; the title is typed.
             auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
             const QString text = QStringLiteral("A road through the shop");
             if (title->text() == text)
                 return dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled();
             title->setText(text);
             return false;
         }},
        {QStringLiteral("ZORBI"), "TVCLiveInfoZorbi", QStringLiteral("okButton"),
         [](QDialog *modal) {
             // The profile and the board from their menus, then the title.
             auto *dialog = static_cast<TVCLiveInfoZorbi *>(modal);
             auto *zorbi = qobject_cast<TVCPlatformZorbi *>(dialog->getPlatform());
             if (!zorbi->selectedProfile.isChosen()) {
                 if (dialog->profileCombox->isMenuHidden() && zorbi->profileList.isEmpty()) {
                     emit dialog->profileCombox->pressed();
                 } else if (!zorbi->profileList.isEmpty()) {
                     dialog->profileCombox->hideScheduleMenu();
                     dialog->profileMenuItemClick(zorbi->profileList.first().memberId);
                 }
                 return false;
             }
             if (!zorbi->selectedBoard.isChosen()) {
                 if (dialog->boardCombox->isMenuHidden()) {
                     emit dialog->boardCombox->pressed();
                 } else if (!zorbi->boardList.isEmpty()) {
                     dialog->boardCombox->hideScheduleMenu();
                     dialog->boardMenuItemClick(QStringLiteral("11"));
                 }
                 return false;
             }
             const QString text = QStringLiteral("A road on the board");
             if (dialog->lineEditTitle->text() == text)
                 return dialog->okButton->isEnabled();
             dialog->lineEditTitle->setText(text);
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
    // The shopping go-live's host-channel consent is agreed to, its followers' notification
    // declined and its copyright reminder read, as a seller answers them.
    bool answerOther(QWidget *modal, const QString &text) override
    {
        if (modal->objectName() == QLatin1String("TVCShoppingHostChannel")) {
            others.removeLast();
            modal->findChild<QPushButton *>(QStringLiteral("agreeButton"))->click();
            return true;
        }
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (text.contains(QLatin1String("that you have the rights to")) && buttons && buttons->button(QDialogButtonBox::Ok)) {
            others.removeLast();
            buttons->button(QDialogButtonBox::Ok)->click();
            return true;
        }
        if (text.contains(QLatin1String("followers")) && buttons && buttons->button(QDialogButtonBox::No)) {
            others.removeLast();
            buttons->button(QDialogButtonBox::No)->click();
            return true;
        }
        return false;
    }
    void step(QDialog *dialog) override
    {
        const Road *road = nullptr;
        for (const Road &each : roads())
            if (dialog->inherits(each.dialogClass))
                road = &each;
        if (!road || qobject_cast<TVCLiveInfoBase *>(dialog)->getIsLoading() || !road->fill(dialog))
            return;
        if (m_pressing == dialog)
            return;
        seen << QString::fromLatin1(dialog->metaObject()->className());
        // A picture of the filled dialog, when asked for.
        if (qEnvironmentVariableIsSet("TVC_SCREENSHOT_DIR"))
            dialog->grab().save(QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR"))
                                    .filePath(QStringLiteral("%1.png").arg(seen.last())));
        // From a call of its own: the boxes its checks open run their loops there, and this
        // driver's ticks go on answering them.
        m_pressing = dialog;
        const QString button = road->okButton;
        QTimer::singleShot(0, dialog, [this, dialog, button] { pressOk(dialog, button); });
    }
    QPointer<QDialog> m_pressing;
};

// Answers what a sign-in opens besides its browser, as a new user does: the shopping account's
// sign-in choice, then the service's terms (all agreed) and notes (read) once their pages show.
class SignInAnswerer : public tvc::test::DialogStepper {
public:
    int terms = 0;
    int notes = 0;

private:
    void tick() override
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal->inherits("TVCLoginDlg")) {
            modal->findChild<QPushButton *>(QStringLiteral("keltoLoginButton"))->click();
        } else if (modal->objectName() == QLatin1String("TVCKeltoShoppingUseTerm")) {
            auto *confirm = modal->findChild<QPushButton *>(QStringLiteral("confirmButton"));
            modal->findChild<QCheckBox *>(QStringLiteral("allSelectedCheckBox"))->setChecked(true);
            if (confirm->isEnabled()) {
                ++terms;
                confirm->click();
            }
        } else if (modal->objectName() == QLatin1String("TVCKeltoShoppingNotice")) {
            ++notes;
            modal->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
        }
    }
};

} // namespace

class tst_platform_roads : public QObject {
    Q_OBJECT

    tvc::test::NginxRtmpServer m_nginx;
    // Its nginx is the live service's relaying ingest, for the simulcast.
    tvc::test::LivePeers m_peers;
    tvc::test::TwitchStandIn m_twitch;
    tvc::test::CirkloStandIn m_cirklo;
    tvc::test::FacebookStandIn m_facebook;
    tvc::test::YoutubeStandIn m_youtube;
    tvc::test::AfreecaTVStandIn m_afreeca;
    tvc::test::ZorbiStandIn m_zorbi;
    tvc::test::KeltoShoppingStandIn m_shop;
    QTemporaryDir m_dir;
    tvc::test::KeltoTVStandIn m_keltoTv;
    // The TV service's own ingest: its nginx takes only the streams the service knows.
    tvc::test::NginxRtmpServer m_keltoTvIngest;
    // The system browser: the addresses the studio opens.
    tvc::test::UrlCatcher m_browser;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QWidget *m_frame = nullptr;
    // Why the last step did not come through.
    QString m_why;

    // The ingest a platform's stream goes to.
    const tvc::test::NginxRtmpServer &ingestOf(const QString &platform) const
    {
        return platform == QLatin1String("KELTO TV") ? m_keltoTvIngest : m_nginx;
    }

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
                card = cardOf(uuid);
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

    // The channel's card as it shows the account: its name (as the store holds it) and the
    // avatar's path; null when no card shows.
    ChannelCapsule *cardOf(const QString &uuid) const
    {
        for (auto *capsule : m_frame->findChildren<ChannelCapsule *>())
            if (capsule->isVisible() && capsule->getChannelID() == uuid)
                return capsule;
        return nullptr;
    }
    bool cardShowsName(const QString &uuid)
    {
        const bool shown = waitFor([this, uuid] {
            ChannelCapsule *card = cardOf(uuid);
            if (!card)
                return false;
            const QString name = GoLiveStudio::store()->getChannelInfo(uuid).value(channel_data::g_displayLine1).toString();
            QString text = card->findChild<QLabel *>(QStringLiteral("UserName"))->text();
            m_why = QStringLiteral("name '%1' shown as '%2'").arg(name, text);
            if (text.endsWith(QChar(0x2026)))
                text.chop(1);
            return !name.isEmpty() && !text.isEmpty() && name.startsWith(text);
        }, kRoadPatienceMs);
        return shown;
    }
    // The account's own avatar, not the platform's default picture of the program's resources.
    bool cardShowsOwnAvatar(const QString &uuid)
    {
        return waitFor([this, uuid] {
            ChannelCapsule *card = cardOf(uuid);
            const QString avatar = card ? card->findChild<ComplexHeaderIcon *>(QStringLiteral("UserIcon"))->mainPath() : QString();
            m_why = QStringLiteral("avatar '%1'").arg(avatar);
            return !avatar.isEmpty() && !avatar.startsWith(QLatin1Char(':'));
        }, kRoadPatienceMs);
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

    // The shopping seller's portrait output, the one the service's publish policy allows (the
    // local services send none), before the sign-in: the seller's record would offer it otherwise.
    bool portrait()
    {
        m_studio.setOutput(720, 1280, "30");
        config_t *profile = m_studio.main->GetProfileConfig();
        config_set_uint(profile, "Video", "BaseCX", 720);
        config_set_uint(profile, "Video", "BaseCY", 1280);
        TVCSyncServerManager::instance()->getSupportedResolutionFPS() =
            QVariantMap{{"keltoshoppinglive", QVariantMap{{"720x1280", QVariantList{"30"}}}}};
        return m_studio.main->ResetVideo() == OBS_VIDEO_SUCCESS;
    }
    // What the seller chose before the go-live: the standby image, description, category and a
    // product.
    bool prepareShopping(const QString &uuid)
    {
        auto *shop = qobject_cast<TVCPlatformKeltoShoppingLIVE *>(GoLiveStudio::coordinator()->getPlatformById(
            uuid, GoLiveStudio::store()->getChannelInfo(uuid), false));
        if (!shop || !m_dir.isValid())
            return false;
        const QString image = m_dir.filePath(QStringLiteral("standby.png"));
        QImage standby(QSize(720, 1280), QImage::Format_RGB32);
        standby.fill(QColor(40, 90, 160));
        if (!standby.save(image))
            return false;
        TVCPlatformKeltoShoppingLIVE::PrepareInfo &prepare = shop->getPrepareInfo();
        prepare.standByImagePath = image;
        prepare.description = QStringLiteral("Warm ones");
        prepare.firstCategoryName = QStringLiteral("Food");
        // A product of the seller's own store.
        shop->getUserInfo().storeAccountNo = QStringLiteral("5501");
        prepare.shoppingProducts = {TVCKeltoShoppingLIVEAPI::ProductInfo(shopping_test::ProductCatalogue::instance().add(
            QJsonObject{{"productNo", 11}, {"key", "k11"}, {"accountNo", 5501}, {"productName", "Coat"},
                        {"isMinorPurchasable", true}}))};
        return true;
    }
    // The roads' landscape canvas again.
    bool landscape()
    {
        m_studio.setOutput(640, 360, "30");
        config_t *profile = m_studio.main->GetProfileConfig();
        config_set_uint(profile, "Video", "BaseCX", 640);
        config_set_uint(profile, "Video", "BaseCY", 360);
        return m_studio.main->ResetVideo() == OBS_VIDEO_SUCCESS;
    }

    // The outro that each stream's end plays, cut by its policies' time-out at half a second (the
    // clip runs three): the end goes the same way, sooner. Set while live, once the policies are in.
    static void shortenOutros()
    {
        for (QVariantMap &policy : TVCSyncServerManager::instance()->getOutroPolicyMap())
            policy.insert(QStringLiteral("timeoutMs"), 500);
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
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_twitch.start(m_nginx.serverUrl()));
        m_twitch.setIngests({{11, "Frankfurt"}});
        QVERIFY(m_cirklo.start(m_nginx.serverUrl()));
        m_cirklo.setCommunities({{QStringLiteral("Night Owls"), QStringLiteral("owls"), QStringLiteral("/covers/owls.png")}});
        // nginx-rtmp has no TLS: the stand-in's stream URLs are plain RTMP.
        QVERIFY(m_facebook.start(m_nginx.serverUrl()));
        QVERIFY(m_facebook.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_youtube.start(m_nginx.serverUrl()));
        QVERIFY(m_youtube.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_twitch.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_cirklo.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_afreeca.start(m_nginx.serverUrl()));
        QVERIFY(m_afreeca.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_keltoTv.start(m_peers.services.key()));
        m_keltoTvIngest.setOnPublish(m_keltoTv.onPublishUrl());
        QVERIFY2(m_keltoTvIngest.start(), qPrintable(m_keltoTvIngest.error()));
        m_keltoTv.setRtmpBase(m_keltoTvIngest.serverUrl());
        m_keltoTv.setChannels({{QStringLiteral("ch-77"), QStringLiteral("Kelto Studio"), QStringLiteral("/images/emblem.png")}});
        QVERIFY(m_keltoTv.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(m_zorbi.start(m_nginx.serverUrl()));
        QVERIFY(m_zorbi.writeServiceSettings(GoLiveStudio::servicesIni()));
        // The shopping service signs with the local services' key.
        QVERIFY(m_shop.start(m_nginx.serverUrl()));
        QVERIFY(m_shop.writeServiceSettings(GoLiveStudio::servicesIni()));
        QVERIFY(shopping_test::seedRemoteConfiguration(m_peers.services, m_peers.userFolder() + QStringLiteral("/user/varno.json")));
        shopping_test::serveGoLive(m_shop);
        {
            // The video service is the gateway, which passes the studio's other services on to
            // the local services; the platforms poll every half second instead of every five.
            QSettings settings(GoLiveStudio::servicesIni(), QSettings::IniFormat);
            m_zorbi.setRelay(settings.value(QStringLiteral("Services/GatewayAddress")).toString());
            settings.setValue(QStringLiteral("Services/GatewayAddress"), m_zorbi.address());
            settings.setValue(QStringLiteral("Services/DevGatewayAddress"), m_zorbi.address());
            settings.setValue(QStringLiteral("Services/PlatformTimerDivisor"), 10);
        }
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.startApplication());
        config_t *profile = m_studio.main->GetProfileConfig();
        // A small canvas: the roads' time goes into the steps, not into encoding 1080p.
        m_studio.setOutput(640, 360, "30");
        config_set_uint(profile, "Video", "BaseCX", 640);
        config_set_uint(profile, "Video", "BaseCY", 360);
        QCOMPARE(m_studio.main->ResetVideo(), OBS_VIDEO_SUCCESS);
        QVERIFY(m_studio.addPicture());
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

        const bool shopping = platform == QLatin1String("Kelto Shopping LIVE");
        if (shopping)
            QVERIFY(portrait());
        std::unique_ptr<SignInAnswerer> answerer = std::make_unique<SignInAnswerer>();
        QVERIFY2(signIn(platform), qPrintable(m_why));
        const QStringList uuids = validChannels(platform);
        QCOMPARE(uuids.size(), 1);
        QVERIFY2(cardShowsName(uuids.first()), qPrintable(m_why));
        QVERIFY2(cardShowsOwnAvatar(uuids.first()), qPrintable(m_why));
        QVERIFY(switchOn(uuids.first()));
        if (shopping) {
            // A new seller: the service's terms, then its notes, as the channel's refresh reads
            // the seller.
            QVERIFY(waitFor([&answerer] { return answerer->terms == 1 && answerer->notes == 1; }, kRoadPatienceMs));
            QVERIFY(prepareShopping(uuids.first()));
        }
        answerer.reset();

        RoadDialogDriver driver;
        QString why;
        QVERIFY2(goLive(driver, &why), qPrintable(why));
        QCOMPARE(driver.seen, QStringList{QString::fromLatin1(road->dialogClass)});
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        // One platform goes straight to its ingest under its key.
        QVERIFY(!GoLiveStudio::coordinator()->isToTalvo);
        const tvc::test::NginxRtmpServer &ingest = ingestOf(platform);
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), ingest.serverUrl());
        const QString key = service.value(2);
        QVERIFY2(arrives(ingest, key, &why), qPrintable(why));

        shortenOutros();
        QVERIFY2(tvc::test::endLiveThroughSummary(goLiveButton(), &why), qPrintable(QStringLiteral("waiting for ") + why));
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY2(probedWhole(ingest, key, &why), qPrintable(why));
        if (shopping)
            QVERIFY(landscape());
    }

    // Three channels on, one encode: the live service relays it and forwards the relay's stream
    // to each platform's address, so it reaches every ingest; END LIVE ends all three.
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
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        const QString relayed = service.value(2);
        QVERIFY2(arrives(m_peers.nginx, relayed, &why), qPrintable(why));

        // The live service forwards the relay's stream to each live channel's address.
        QStringList keys;
        for (const QString &uuid : GoLiveStudio::coordinator()->liveChannelUuids)
            if (TVCPlatformBase *platform = GoLiveStudio::coordinator()->findPlatformByUuid(uuid)) {
                const QString destination = platform->getStreamUrlWithKey();
                QVERIFY2(destination.startsWith(m_nginx.serverUrl() + QLatin1Char('/')), qPrintable(destination));
                keys << destination.mid(m_nginx.serverUrl().size() + 1);
            }
        QCOMPARE(keys.size(), 3);
        QVERIFY(keys.contains(rtmpKey));
        QVERIFY(keys.contains(QString::fromLatin1(tvc::test::TwitchStandIn::kStreamKey)));
        for (const QString &key : keys)
            QVERIFY2(arrives(m_nginx, key, &why), qPrintable(why));

        shortenOutros();
        QVERIFY2(tvc::test::endLiveThroughSummary(goLiveButton(), &why), qPrintable(QStringLiteral("waiting for ") + why));
        QVERIFY(GoLiveStudio::waitForRest());
        for (const QString &key : keys)
            QVERIFY2(probedWhole(m_nginx, key, &why), qPrintable(why));
        QVERIFY(waitFor([this] { return m_cirklo.runningLiveId() == 0; }, kRoadPatienceMs));
    }
};

TVC_TEST_MAIN_STUDIO(tst_platform_roads)

#include "tst_platform_roads.moc"
