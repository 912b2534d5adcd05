// Shopping-live broadcasts in the real studio under X: first run (studio mode) with a portrait
// output, the local services (their remote configuration in the cache, as a launcher leaves it),
// nginx and the shopping-live stand-in on free ports, the record a seller's sign-in leaves. The
// store's refresh reads the seller, who agrees to the terms and reads the notes (the services'
// pages in real browser views). Then: a new broadcast goes live (a product added from each page
// of the product dialog and one fixed, image upload, host-channel
// consent, signed create, follower notification declined, stream to the reply's publish URL,
// a product removed while live, stopped when the service says END); a rehearsal of a schedule from a two-page menu, edited
// while live and saved to the schedule at the finish; a real schedule goes live (upload, PUT,
// PATCH) and is stopped when the service ends it. Screenshots are left beside the test programs.
#include "GoLiveStudio.h"
#include "KeltoShoppingTestChannel.h"
#include "ShoppingGoLiveSetup.h"
#include "LiveInfoDriver.h"
#include "MediaProbe.h"
#include "LivePeers.h"
#include "NginxRtmpServer.h"
#include "StandInParts.h"

#include "ChannelCommonFunctions.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEProductDialogView.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCPlatformTalvo.h"
#include "TVCScheduleComboBox.h"
#include "TVCThumbnailButton.h"
#include "TVCApplication.h"
#include "TVCSyncServerManager.h"
#include "TVCTranslator.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <util/config-file.h>

#include <memory>

using tvc::test::GoLiveStudio;
using tvc::test::KeltoShoppingStandIn;
using tvc::test::waitFor;

namespace {

constexpr qint64 kLiveMs = 8000;
const QString kTitle = QStringLiteral("Winter coats, live");
const QString kLivingId = QStringLiteral("b-500");

// The browser views of a sheet that show their page with some text painted on screen (each view is held
// back until its page loaded).
int paintedPages(QWidget *sheet)
{
    int painted = 0;
    for (QWidget *child : sheet->findChildren<QWidget *>()) {
        if (!child->inherits("QWebEngineView") || !child->isVisible())
            continue;
        // As the screen shows it: the screenshot that follows has the same.
        const QPoint at = child->mapToGlobal(QPoint());
        const QImage page =
            QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), child->width(), child->height()).toImage();
        const QRgb ground = page.pixel(0, 0);
        int differing = 0;
        for (int y = 0; y < page.height(); y += 2)
            for (int x = 0; x < page.width(); x += 2)
                differing += qAbs(qGray(page.pixel(x, y)) - qGray(ground)) > 60 ? 1 : 0;
        painted += differing > 50 ? 1 : 0;
    }
    return painted;
}

// The live-info dialog gets its title and OK; the follower question is answered No (with a
// screenshot); every other box is closed and its texts kept.
class ShoppingDriver : public tvc::test::LiveInfoDriver {
public:
    bool dialogShot = false;
    bool pushShot = false;
    bool consentShot = false;
    bool okQueued = false;
    int termsSheets = 0;
    int notesSheets = 0;
    bool productsShot = false;
    bool addQueued = false;
    bool productsChosen = false;
    bool fixedOne = false;
    int pickStep = 0;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal); }

    void step(QDialog *dialog) override
    {
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        if (title->text() != kTitle) {
            title->setText(kTitle);
            return;
        }
        // One product from each page of the product dialog, then one of them fixed.
        auto *list = dialog->findChild<TVCLiveInfoKeltoShoppingLIVEProductList *>(QStringLiteral("productWidget"));
        if (!productsChosen) {
            if (!addQueued && list->isProductsLoaded() && !list->rows().isEmpty()) {
                addQueued = true;
                QTimer::singleShot(0, list, [list]() { list->findChild<QPushButton *>(QStringLiteral("ppAddButton"))->click(); });
            }
            return;
        }
        if (!fixedOne) {
            for (auto *row : list->rows())
                if (row->productNo() == 31 && !row->isFixed()) {
                    row->findChild<QPushButton *>(QStringLiteral("fixButton"))->click();
                    fixedOne = true;
                }
            return;
        }
        if (!dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->isEnabled())
            return;
        if (okQueued)
            return;
        dialogShot = save("shopping-live-info.png");
        // From its own call: the chain's alerts and consent run their loops there, and this tick
        // must go on answering them.
        okQueued = true;
        QTimer::singleShot(0, dialog, [this, dialog]() { pressOk(dialog); });
    }

    bool answerOther(QWidget *modal, const QString &text) override
    {
        if (auto *products = qobject_cast<TVCKeltoShoppingLIVEProductDialogView *>(modal)) {
            others.removeLast(); // expected, not a stray box
            pick(products);
            return true;
        }
        const bool terms = modal->objectName() == QLatin1String("TVCKeltoShoppingUseTerm");
        if (terms || modal->objectName() == QLatin1String("TVCKeltoShoppingNotice")) {
            // Expected, not a stray box; answered once their pages show.
            others.removeLast();
            if (paintedPages(modal) < (terms ? 2 : 1))
                return true;
            if (terms) {
                ++termsSheets;
                save("shopping-live-terms.png");
                modal->findChild<QCheckBox *>(QStringLiteral("allSelectedCheckBox"))->setChecked(true);
                modal->findChild<QPushButton *>(QStringLiteral("confirmButton"))->click();
            } else {
                ++notesSheets;
                save("shopping-live-notes.png");
                modal->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            }
            return true;
        }
        if (modal->objectName() == QLatin1String("TVCShoppingHostChannel")) {
            consentShot = save("shopping-live-host-channel.png");
            modal->findChild<QPushButton *>(QStringLiteral("agreeButton"))->click();
            return true;
        }
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (!text.contains(QLatin1String("followers")) || !buttons || !buttons->button(QDialogButtonBox::No))
            return false;
        pushShot = save("shopping-live-push-question.png");
        buttons->button(QDialogButtonBox::No)->click();
        return true;
    }

private:
    static bool save(const char *name) { return screenshot(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/") + QLatin1String(name)); }

    void pick(TVCKeltoShoppingLIVEProductDialogView *products)
    {
        using Dialog = TVCKeltoShoppingLIVEProductDialogView;
        const auto button = [products](const char *name) { return products->findChild<QPushButton *>(QLatin1String(name)); };
        const auto add = [products](Dialog::Tab tab, qint64 number) {
            for (auto *row : products->rowsOf(tab))
                if (row->productNo() == number) {
                    if (!row->isAdded())
                        row->findChild<QPushButton *>(QStringLiteral("addRemoveButton"))->click();
                    return true;
                }
            return false;
        };
        if (pickStep == 0 && add(Dialog::RecentTab, 21)) {
            pickStep = 1;
            button("storeButton")->click();
        } else if (pickStep == 1 && add(Dialog::StoreTab, 31)) {
            pickStep = 2;
            button("searchButton")->click();
            products->findChild<QLineEdit *>(QStringLiteral("searchSearchBarLineEdit"))->setText(QStringLiteral("coat"));
            button("searchSearchBarSearchButton")->click();
        } else if (pickStep == 2 && add(Dialog::SearchTab, 41)) {
            pickStep = 3;
            productsShot = save("shopping-product-dialog.png");
            productsChosen = true;
            button("okButton")->click();
        }
    }
};


// The live-info dialog while live: once its products have loaded, one is removed, then OK.
class ProductEditDriver : public tvc::test::LiveInfoDriver {
public:
    bool removed = false;
    bool okQueued = false;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal); }

    void step(QDialog *dialog) override
    {
        auto *list = dialog->findChild<TVCLiveInfoKeltoShoppingLIVEProductList *>(QStringLiteral("productWidget"));
        if (!list->isProductsLoaded() || okQueued)
            return;
        if (!removed) {
            // All four loaded before one goes; after it, the rest are three.
            if (list->rows().size() < 4)
                return;
            for (auto *row : list->rows())
                if (row->productNo() == 21) {
                    row->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
                    removed = true;
                }
            return;
        }
        okQueued = true;
        QTimer::singleShot(0, dialog, [this, dialog]() { pressOk(dialog); });
    }
};

// The second broadcast: a schedule chosen from the menu (filled from two pages), its title
// changed, then Rehearsal.
class RehearsalDriver : public tvc::test::LiveInfoDriver {
public:
    bool menuAsked = false;
    bool chosen = false;
    bool rehearsalQueued = false;
    bool menuShot = false;
    QStringList menuIds;
    QString dateText;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal); }

    void step(QDialog *modal) override
    {
        auto *dialog = static_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal);
        if (dialog->getIsLoading() || rehearsalQueued)
            return;
        if (!menuAsked) {
            menuAsked = true;
            dialog->scheduleButtonClicked();
            return;
        }
        if (!chosen) {
            const auto &items = dialog->getScheduleItems();
            if (items.size() < 4)
                return;
            for (const auto &item : items)
                menuIds << item.id;
            menuShot = screenshot(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/shopping-live-schedule-menu.png"));
            chosen = true;
            dialog->findChild<TVCScheduleCombox *>(QStringLiteral("scheCombox"))->hideScheduleMenu();
            dialog->scheduleItemClick(QStringLiteral("s-9"));
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"))->setText(QStringLiteral("Rehearsal coats"));
            return;
        }
        auto *rehearsal = dialog->findChild<QPushButton *>(QStringLiteral("rehearsalButton"));
        if (!rehearsal->isEnabled() || !dialog->isScheduleModified())
            return;
        shot = screenshot(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/shopping-live-info-schedule.png"));
        dateText = dialog->findChild<QPushButton *>(QStringLiteral("yearButton"))->text();
        rehearsalQueued = true;
        pressed = true;
        QTimer::singleShot(0, dialog, [rehearsal]() { rehearsal->click(); });
    }
};

// The dialog opened while the rehearsal runs: a new title and OK; at the finish, the question
// whether the schedule takes the rehearsal's details is answered Yes.
class LiveEditDriver : public tvc::test::LiveInfoDriver {
public:
    bool okQueued = false;
    bool saveAnswered = false;
    QString dateText;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal); }

    void step(QDialog *modal) override
    {
        auto *dialog = static_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal);
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        if (dialog->getIsLoading() || okQueued)
            return;
        if (title->text() != QLatin1String("Edited while live")) {
            title->setText(QStringLiteral("Edited while live"));
            return;
        }
        shot = screenshot(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/shopping-live-info-living.png"));
        dateText = dialog->findChild<QPushButton *>(QStringLiteral("yearButton"))->text();
        okQueued = true;
        QTimer::singleShot(0, dialog, [this, dialog]() { pressOk(dialog); });
    }

    bool answerOther(QWidget *modal, const QString &text) override
    {
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (!text.contains(QLatin1String("changed the broadcast's details")) || !buttons
            || !buttons->button(QDialogButtonBox::Yes))
            return false;
        saveAnswered = true;
        buttons->button(QDialogButtonBox::Yes)->click();
        return true;
    }
};

// Go live on a real schedule from the menu: a new title and standby image, OK; the host-channel
// consent is agreed and the follower notification declined.
class ScheduleLiveDriver : public tvc::test::LiveInfoDriver {
public:
    QString image;
    bool chosen = false;
    bool menuAsked = false;
    bool okQueued = false;
    bool consentAgreed = false;

protected:
    bool isDriven(QWidget *modal) const override { return qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal); }

    void step(QDialog *modal) override
    {
        auto *dialog = static_cast<TVCLiveInfoKeltoShoppingLIVE *>(modal);
        if (dialog->getIsLoading() || okQueued)
            return;
        if (!menuAsked) {
            menuAsked = true;
            dialog->scheduleButtonClicked();
            return;
        }
        if (!chosen) {
            const auto &items = dialog->getScheduleItems();
            if (items.empty() || items.front().id != QLatin1String("s-7"))
                return;
            chosen = true;
            dialog->findChild<TVCScheduleCombox *>(QStringLiteral("scheCombox"))->hideScheduleMenu();
            dialog->scheduleItemClick(QStringLiteral("s-7"));
            dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"))->setText(QStringLiteral("Autumn coats"));
            dialog->findChild<TVCSelectImageButton *>()->setImagePath(image);
            return;
        }
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        if (!ok->isEnabled() || !dialog->isScheduleModified())
            return;
        okQueued = true;
        QTimer::singleShot(0, dialog, [this, dialog]() { pressOk(dialog); });
    }

    bool answerOther(QWidget *modal, const QString &text) override
    {
        if (modal->objectName() == QLatin1String("TVCShoppingHostChannel")) {
            consentAgreed = true;
            modal->findChild<QPushButton *>(QStringLiteral("agreeButton"))->click();
            return true;
        }
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (!text.contains(QLatin1String("followers")) || !buttons || !buttons->button(QDialogButtonBox::No))
            return false;
        buttons->button(QDialogButtonBox::No)->click();
        return true;
    }
};

} // namespace

class tst_shopping_golive_end_to_end : public QObject {
    Q_OBJECT

    tvc::test::LivePeers m_peers;
    KeltoShoppingStandIn m_shop;
    GoLiveStudio m_studio;
    TVCTranslator m_translator;
    QTemporaryDir m_dir;
    QString m_image;
    QString m_uuid;

    // The portrait output at a rate the publish policy allows and the seller's channel added and
    // switched on: the new seller's terms and notes answered by the driver.
    void addChannel(ShoppingDriver &driver)
    {
        TVCBasic *main = m_studio.main;
        QVERIFY(main->IsPreviewProgramMode());
        // A portrait output at a rate the publish policy allows, before the seller's record
        // arrives (it would offer the preferred resolution otherwise).
        m_studio.setOutput(720, 1280, "30");
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCX", 720);
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCY", 1280);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        // The publish policy allows that output (the local services send none).
        TVCSyncServerManager::instance()->getSupportedResolutionFPS() =
            QVariantMap{{"keltoshoppinglive", QVariantMap{{"720x1280", QVariantList{"30"}}}}};

        TVCChannelDataAPI *store = GoLiveStudio::store();
        QVERIFY(waitFor([store]() { return store->initialized.load() && store->isIdle(); }, tvc::test::kGoLivePatienceMs));
        QVariantMap record =
            ChannelData::createDefaultChannelInfoMap(QStringLiteral("Kelto Shopping LIVE"), ChannelData::PlatformChannel);
        const QVariantMap signIn = KeltoShoppingStandIn::signInRecord();
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        const QString uuid = record.value(channel_data::g_channelUUID).toString();
        m_uuid = uuid;
        store->addChannelInfo(record, true);
        QVERIFY(waitFor([store, uuid]() { return store->getCurrentSelectedChannels().contains(uuid) && store->isIdle(); },
                        tvc::test::kGoLivePatienceMs));
        // The store's refresh read the seller through the platform, with the channel's token.
        QVERIFY(waitFor([this]() { return !m_shop.requestsTo("/v1/broadcaster", "GET").isEmpty(); },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY2(waitFor([store, uuid]() {
            return store->getChannelInfo(uuid).value(channel_data::g_nickName).toString() == QLatin1String("Stand-in Seller");
        }, tvc::test::kGoLivePatienceMs), qPrintable(driver.others.join(QLatin1Char('|'))));
        // A new seller: the terms, then the notes, each with the services' own pages.
        QVERIFY2(waitFor([&driver]() { return driver.termsSheets == 1 && driver.notesSheets == 1; },
                         tvc::test::kGoLivePatienceMs),
                 qPrintable(driver.others.join(QLatin1Char('|'))));
        // The seller's own store, whose products its broadcasts may sell.
        auto *shop = qobject_cast<TVCPlatformKeltoShoppingLIVE *>(
            GoLiveStudio::coordinator()->getPlatformById(uuid, store->getChannelInfo(uuid), false));
        QVERIFY(shop);
        shop->getUserInfo().storeAccountNo = QStringLiteral("5501");
    }

    // The channel of the first case; a case run alone adds it itself.
    void ensureChannel()
    {
        if (!m_uuid.isEmpty())
            return;
        ShoppingDriver driver;
        addChannel(driver);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_peers.start(), qPrintable(m_peers.error()));
        QVERIFY(m_shop.start(m_peers.nginx.serverUrl()));
        const QString user = m_peers.userFolder();
        QVERIFY(m_shop.writeServiceSettings(user + QStringLiteral("/services.ini")));
        QVERIFY(shopping_test::seedRemoteConfiguration(m_peers.services, user + QStringLiteral("/user/varno.json")));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());

        // The service's categories, its two-step image upload and its products.
        shopping_test::serveGoLive(m_shop);
        QVERIFY(m_dir.isValid());
        m_image = m_dir.filePath(QStringLiteral("standby.png"));
        QImage standby(QSize(720, 1280), QImage::Format_RGB32);
        standby.fill(QColor(40, 90, 160));
        QVERIFY(standby.save(m_image));
    }

    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    void shoppingGoesLive()
    {
        // Answers whatever opens from here on, so a surprise shows in its texts instead of blocking.
        ShoppingDriver driver;
        addChannel(driver);
        if (QTest::currentTestFailed())
            return;
        TVCChannelDataAPI *store = GoLiveStudio::store();
        const QString uuid = m_uuid;
        const QString pages = m_peers.services.baseUrl() + QStringLiteral("/pages/shopping-");
        config_t *shopping = TVCApplication::Get()->ShoppingConfig();
        QVERIFY(config_get_bool(shopping, "UseTermMessageInfo", "UseTermClickConfirmInfo"));
        QCOMPARE(QString::fromUtf8(config_get_string(shopping, "UseTermMessageInfo", "UseTermURLInfo")),
                 pages + QStringLiteral("terms.html"));
        QCOMPARE(QString::fromUtf8(config_get_string(shopping, "UseTermMessageInfo", "OperationPolicyURLInfo")),
                 pages + QStringLiteral("policy.html"));
        QCOMPARE(QString::fromUtf8(config_get_string(shopping, "PrecautionMessageInfo", "PrecautionUrlInfo")),
                 pages + QStringLiteral("notes.html"));
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|')) + m_shop.requestLines().join(QLatin1Char(','))
                                                     + m_shop.refusals().join(QLatin1Char(','))));

        // What the seller chose before: the standby image, description, category and a product of
        // the own store (products are added in their own dialog).
        auto *shop = qobject_cast<TVCPlatformKeltoShoppingLIVE *>(
            GoLiveStudio::coordinator()->getPlatformById(uuid, store->getChannelInfo(uuid), false));
        QVERIFY(shop);
        TVCPlatformKeltoShoppingLIVE::PrepareInfo &prepare = shop->getPrepareInfo();
        prepare.standByImagePath = m_image;
        prepare.description = QStringLiteral("Warm ones");
        prepare.firstCategoryName = QStringLiteral("Food");
        shop->getUserInfo().storeAccountNo = QStringLiteral("5501");
        prepare.shoppingProducts = {TVCKeltoShoppingLIVEAPI::ProductInfo(shopping_test::ProductCatalogue::instance().add(QJsonObject{
            {"productNo", 11}, {"key", "k11"}, {"accountNo", 5501}, {"productName", "Coat"}, {"isMinorPurchasable", true}}))};

        // A selective account with its store; a recent product, one in the store, one found by keyword.
        shop->getUserInfo().serviceId = QStringLiteral("SELECTIVE");
        TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
        manager->setStalloInfo(QStringLiteral("st-1"), QStringLiteral("Winter store"));
        manager->setStalloAccessToken(QStringLiteral("store-token"));
        manager->clearRecentProducts();
        manager->addRecentProduct(21);
        manager->setLatestUseTab(0);
        m_shop.api().route("GET", "/img/p.png", tvc::test::HttpTestResponse::ok(tvc::test::standInPng(80, 80, 160), "image/png"));
        const auto catalogued = [this](qint64 number, const char *name) {
            return shopping_test::ProductCatalogue::instance().add(QJsonObject{
                {"productNo", number}, {"key", QStringLiteral("k%1").arg(number)}, {"accountNo", 5501},
                {"channelNo", "st-1"}, {"productName", QLatin1String(name)}, {"productStatus", "SALE"},
                {"price", 39000}, {"mallName", "Winter store"}, {"image", m_shop.address() + "/img/p.png"},
                {"productEndUrl", "https://shop.example/p/" + QString::number(number)}, {"isMinorPurchasable", true}});
        };
        catalogued(21, "Scarf");
        const auto page = [](const QJsonObject &product) {
            return QJsonDocument(QJsonObject{{"list", QJsonArray{product}}, {"page", 1}, {"totalCount", 1}}).toJson();
        };
        m_shop.api().route("GET", "/v1/stores/st-1/products", tvc::test::HttpTestResponse::json(page(catalogued(31, "Gloves"))));
        m_shop.api().route("GET", "/v1/products/search", tvc::test::HttpTestResponse::json(page(catalogued(41, "Wool hat"))));

        m_shop.setNextLivingId(kLivingId);
        m_shop.setLivingStatus(QStringLiteral("READY"));
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(driver.others.join(QLatin1Char('|'))));
        QElapsedTimer live;
        live.start();
        QVERIFY(driver.dialogShot);
        QVERIFY(driver.consentShot);
        QVERIFY(driver.pushShot);
        // Agreed already: the go-live's own checks ask nothing again.
        QCOMPARE(driver.termsSheets, 1);
        QCOMPARE(driver.notesSheets, 1);

        // One signed broadcast made now, with the dialog's title; no notification was asked for.
        const auto made = m_shop.requestsTo("/v1/broadcast", "POST");
        QCOMPARE(made.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(made.first().body).object();
        QCOMPARE(body.value("title").toString(), kTitle);
        QCOMPARE(body.value("releaseLevel").toString(), QStringLiteral("REAL"));
        QCOMPARE(body.value("broadcasterId").toString(), QString::fromLatin1(KeltoShoppingStandIn::kBroadcasterId));
        QCOMPARE(body.value("externalExposeAgreementStatus").toString(), QStringLiteral("AGREED"));
        QCOMPARE(body.value("description").toString(), QStringLiteral("Warm ones"));
        QCOMPARE(body.value("displayCategoryId").toString(), QStringLiteral("c2"));
        QVERIFY2(body.value("standByImage").toString().endsWith(shopping_test::kUploadedImage),
                 qPrintable(body.value("standByImage").toString()));
        // The products in the list's order, the fixed one first and marked.
        const QJsonArray sent = body.value("shoppingProducts").toArray();
        QCOMPARE(sent.size(), 4);
        const QStringList keys{"k31", "k11", "k21", "k41"};
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent.at(i).toObject().value("key").toString(), keys.at(i));
            QCOMPARE(sent.at(i).toObject().value("represent").toBool(), i == 0);
        }
        QVERIFY(driver.productsShot);
        QCOMPARE(manager->getAllRecentProductNos().mid(0, 3), (QList<qint64>{41, 31, 21}));
        QCOMPARE(m_shop.uploader().requestCount(), 1);
        QVERIFY(m_shop.requestsTo("/v1/broadcast/" + kLivingId.toUtf8() + "/push").isEmpty());
        // Straight to the reply's publish URL.
        const QString key = QStringLiteral("shop-key-") + kLivingId;
        const QStringList service = GoLiveStudio::streamingService();
        QCOMPARE(service.value(1), m_peers.nginx.serverUrl());
        QCOMPARE(service.value(2), key);
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        const int seq = TVCPlatformTalvo::instance()->getVideoSeq().toInt();
        QVERIFY(seq > 0);

        // While live the seller removes a product: OK sends the rest with the update.
        {
            ProductEditDriver edit;
            QCOMPARE(shop->showLiveInfo(nullptr), 1);
            QVERIFY(edit.removed);
            const auto updates = m_shop.requestsTo("/v1/broadcast/" + kLivingId.toUtf8() + "/edit", "PUT");
            QCOMPARE(updates.size(), 1);
            const QJsonArray kept = QJsonDocument::fromJson(updates.first().body).object().value("shoppingProducts").toArray();
            QCOMPARE(kept.size(), 3);
            const QStringList keptKeys{"k31", "k11", "k41"};
            for (int i = 0; i < kept.size(); ++i) {
                QCOMPARE(kept.at(i).toObject().value("key").toString(), keptKeys.at(i));
                QCOMPARE(kept.at(i).toObject().value("represent").toBool(), i == 0);
            }
        }

        // The service ends the broadcast: the next poll stops the stream, then says so.
        QVERIFY(waitFor([&live]() { return live.elapsed() >= kLiveMs; }, kLiveMs + 5000));
        // The output ran until the end was asked; the file holds what it sent.
        tvc::test::SentVideo sentVideo = tvc::test::SentVideo::stream();
        QVERIFY(sentVideo.active());
        const int alertsBefore = driver.others.size();
        m_shop.setLivingStatus(QStringLiteral("END"));
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(waitFor([&driver, alertsBefore]() { return driver.others.size() > alertsBefore; }, 20000));
        QVERIFY2(driver.others.last().contains(QLatin1String("ended this broadcast")), qPrintable(driver.others.last()));
        QVERIFY(m_shop.requestsTo("/v1/broadcast/" + kLivingId.toUtf8(), "GET").size() >= 2);
        QVERIFY(waitFor([this]() { return m_shop.requestsTo("/v1/broadcast/" + kLivingId.toUtf8() + "/end/1", "PATCH").size() == 1; },
                        20000));
        QVERIFY2(m_shop.refusals().isEmpty(), qPrintable(m_shop.refusals().join(QLatin1Char('|'))));

        // The live service kept the shopping start without the seller's token.
        const QJsonObject broadcast = m_peers.services.stateDocument(QStringLiteral("lives")).value(QString::number(seq)).toObject();
        const QJsonObject platform = broadcast.value("platforms").toArray().first().toObject();
        QCOMPARE(platform.value("platform").toString(), QStringLiteral("SHOPPINGLIVE"));
        QCOMPARE(platform.value("liveId").toString(), kLivingId);
        QVERIFY(platform.value("secretsGiven").toArray().contains(QStringLiteral("authToken")));
        QCOMPARE(broadcast.value("status").toString(), QStringLiteral("ended"));

        const QString pushed = m_peers.nginx.recordingOf(key);
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(pushed), 720, 1280, &why), qPrintable(why));
        const double seconds = tvc::test::probeDuration(pushed);
        const double sentSeconds = sentVideo.takeSeconds();
        QVERIFY2(tvc::test::SentVideo::held(seconds, sentSeconds) && seconds < 60,
                 qPrintable(QStringLiteral("file %1 s, sent %2 s").arg(seconds).arg(sentSeconds)));
    }

    // A rehearsal of a real schedule picked from the menu of two pages: the changed schedule is
    // saved (PUT), then the rehearsal made now as "TEST"; its stream reaches nginx and is a real
    // recording. The title edited while live goes to the running broadcast (PUT); at the finish
    // the seller has it saved to the schedule too (PUT), which gets its share address back.
    void rehearsalOfSchedule()
    {
        ensureChannel();
        if (QTest::currentTestFailed())
            return;
        const qint64 start = (QDateTime::currentSecsSinceEpoch() + 86400) / 60 * 60;
        const QString startText = QDateTime::fromSecsSinceEpoch(start, Qt::OffsetFromUTC, 9 * 3600)
                                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        const QJsonObject schedule{{"id", "s-9"},
                                   {"presetting", true},
                                   {"title", "Spring coats"},
                                   {"description", "Light ones"},
                                   {"broadcastType", "NORMAL"},
                                   {"releaseLevel", "REAL"},
                                   {"expectedStartDate", startText},
                                   {"broadcastEndUrl", "https://shop.example/view/s-9"},
                                   {"standByImage", m_shop.address() + "/img/s9.png"},
                                   {"displayCategory", QJsonObject{{"displayName", "Food"}}},
                                   {"externalExposeAgreementStatus", "AGREED"},
                                   {"searchable", true},
                                   {"shoppingProducts", QJsonArray{shopping_test::ProductCatalogue::instance().add(QJsonObject{
                                       {"productNo", 12}, {"key", "k12"}, {"accountNo", 5501}, {"productName", "Coat"},
                                       {"isMinorPurchasable", true}})}}};
        m_shop.api().route("GET", "/img/s9.png", tvc::test::HttpTestResponse::ok(tvc::test::standInPng(72, 128, 20), "image/png"));
        // Three more, later, on the first page; the one to pick on the second.
        QJsonArray first;
        for (int i = 1; i <= 3; ++i) {
            QJsonObject later = schedule;
            later.insert("id", QStringLiteral("s-%1").arg(i));
            later.insert("title", QStringLiteral("Later %1").arg(i));
            later.insert("expectedStartDate", QDateTime::fromSecsSinceEpoch(start + i * 86400, Qt::OffsetFromUTC, 9 * 3600)
                                                  .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")));
            first.append(later);
        }
        m_shop.script("GET", "/v1/schedules?pageNum=1", 200,
                      QJsonDocument(QJsonObject{{"list", first}, {"page", 1}, {"totalCount", 21}}).toJson());
        m_shop.script("GET", "/v1/schedules?pageNum=2", 200,
                      QJsonDocument(QJsonObject{{"list", QJsonArray{schedule}}, {"page", 2}, {"totalCount", 21}}).toJson());
        const int postsBefore = m_shop.requestsTo("/v1/broadcast", "POST").size();
        m_shop.setNextLivingId(QStringLiteral("b-501"));
        m_shop.setLivingStatus(QStringLiteral("READY"));
        auto rehearsalDriver = std::make_unique<RehearsalDriver>();
        RehearsalDriver &driver = *rehearsalDriver;
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(driver.others.join(QLatin1Char('|'))));
        QVERIFY(driver.shot);
        QVERIFY(driver.menuShot);
        QCOMPARE(driver.menuIds.size(), 4);
        QCOMPARE(driver.menuIds.first(), QStringLiteral("s-9"));
        QVERIFY(!m_shop.requestsTo("/v1/schedules").isEmpty());
        const auto saved = m_shop.requestsTo("/v1/broadcast/s-9/edit", "PUT");
        QCOMPARE(saved.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(saved.first().body).object().value("title").toString(), QStringLiteral("Rehearsal coats"));
        const auto made = m_shop.requestsTo("/v1/broadcast", "POST");
        QCOMPARE(made.size(), postsBefore + 1);
        QCOMPARE(QJsonDocument::fromJson(made.last().body).object().value("releaseLevel").toString(), QStringLiteral("TEST"));
        const QString key = QStringLiteral("shop-key-b-501");
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));
        QVERIFY2(driver.others.isEmpty(), qPrintable(driver.others.join(QLatin1Char('|'))));
        const QString scheduleDate = driver.dateText;
        QVERIFY(!scheduleDate.isEmpty());
        rehearsalDriver.reset();

        LiveEditDriver editor;
        QCOMPARE(showLiveInfo(GoLiveStudio::store()->getChannelInfo(m_uuid), m_studio.main), 1);
        QVERIFY(editor.shot);
        // The schedule's own start, though the service's reply to its edit held no schedule.
        QCOMPARE(editor.dateText, scheduleDate);
        const auto edits = m_shop.requestsTo("/v1/broadcast/b-501/edit", "PUT");
        QCOMPARE(edits.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(edits.first().body).object().value("title").toString(),
                 QStringLiteral("Edited while live"));
        QCOMPARE(m_shop.requestsTo("/v1/broadcast/s-9/edit", "PUT").size(), 1);

        GoLiveStudio::requestFinish();
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY2(editor.saveAnswered, qPrintable(editor.others.join(QLatin1Char('|'))));
        QVERIFY(waitFor([this]() { return m_shop.requestsTo("/v1/broadcast/s-9/edit", "PUT").size() == 2; }, 20000));
        // The requests in their order tell which answer carried another title.
        QVERIFY2(QJsonDocument::fromJson(m_shop.requestsTo("/v1/broadcast/s-9/edit", "PUT").last().body)
                         .object()
                         .value("title")
                         .toString()
                     == QLatin1String("Edited while live"),
                 qPrintable(m_shop.requestLines().join(QLatin1Char('|'))));
        QVERIFY2(waitFor([this]() {
            return GoLiveStudio::store()->getChannelInfo(m_uuid).value(channel_data::g_shareUrl).toString()
                   == QLatin1String("https://shop.example/view/s-9");
        }, 20000), qPrintable(GoLiveStudio::store()->getChannelInfo(m_uuid).value(channel_data::g_shareUrl).toString()));
        QVERIFY2(m_shop.refusals().isEmpty(), qPrintable(m_shop.refusals().join(QLatin1Char('|'))));
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(m_peers.nginx.recordingOf(key)), 720, 1280, &why), qPrintable(why));
    }

    // Go live on a real schedule with a new title and standby image: the image goes up in two
    // steps, the schedule is saved (PUT, its start as the service's UTC+9 wall time) and started
    // (PATCH); the stream reaches nginx; when the service ends it the broadcast is stopped.
    void scheduleGoesLive()
    {
        ensureChannel();
        if (QTest::currentTestFailed())
            return;
        // The schedule's standby image, as the service serves it.
        m_shop.api().route("GET", "/img/s9.png", tvc::test::HttpTestResponse::ok(tvc::test::standInPng(72, 128, 20), "image/png"));
        const qint64 start = (QDateTime::currentSecsSinceEpoch() + 2 * 86400) / 60 * 60;
        const QString startText = QDateTime::fromSecsSinceEpoch(start, Qt::OffsetFromUTC, 9 * 3600)
                                      .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        const QJsonObject schedule{{"id", "s-7"},
                                   {"presetting", true},
                                   {"title", "Summer coats"},
                                   {"description", "Thin ones"},
                                   {"broadcastType", "NORMAL"},
                                   {"releaseLevel", "REAL"},
                                   {"expectedStartDate", startText},
                                   {"broadcastEndUrl", "https://shop.example/view/s-7"},
                                   {"standByImage", m_shop.address() + "/img/s9.png"},
                                   {"displayCategory", QJsonObject{{"displayName", "Food"}}},
                                   {"externalExposeAgreementStatus", "NONE"},
                                   {"searchable", true},
                                   {"shoppingProducts", QJsonArray{shopping_test::ProductCatalogue::instance().add(QJsonObject{
                                       {"productNo", 13}, {"key", "k13"}, {"accountNo", 5501}, {"productName", "Coat"},
                                       {"isMinorPurchasable", true}})}}};
        m_shop.script("GET", "/v1/schedules?pageNum=1", 200,
                      QJsonDocument(QJsonObject{{"list", QJsonArray{schedule}}, {"page", 1}, {"totalCount", 1}}).toJson());
        const int postsBefore = m_shop.requestsTo("/v1/broadcast", "POST").size();
        const int uploadsBefore = m_shop.uploader().requestCount();
        m_shop.setLivingStatus(QStringLiteral("READY"));
        ScheduleLiveDriver driver;
        driver.image = m_image;
        GoLiveStudio::requestLive();
        QVERIFY2(GoLiveStudio::waitForStatus(TVCPlatformApi::Living), qPrintable(driver.others.join(QLatin1Char('|'))));
        QVERIFY(driver.consentAgreed);
        QCOMPARE(m_shop.uploader().requestCount(), uploadsBefore + 1);
        const auto saved = m_shop.requestsTo("/v1/broadcast/s-7/edit", "PUT");
        QCOMPARE(saved.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(saved.first().body).object();
        QCOMPARE(body.value("title").toString(), QStringLiteral("Autumn coats"));
        QCOMPARE(body.value("expectedStartDate").toString(), startText + QStringLiteral(".000"));
        QCOMPARE(body.value("externalExposeAgreementStatus").toString(), QStringLiteral("AGREED"));
        QVERIFY2(body.value("standByImage").toString().endsWith(shopping_test::kUploadedImage),
                 qPrintable(body.value("standByImage").toString()));
        QCOMPARE(m_shop.requestsTo("/v1/broadcast/s-7/onair", "PATCH").size(), 1);
        QCOMPARE(m_shop.requestsTo("/v1/broadcast", "POST").size(), postsBefore);
        const QString key = QStringLiteral("shop-key-s-7");
        QCOMPARE(GoLiveStudio::streamingService().value(2), key);
        QVERIFY(waitFor([this, &key]() { return QFileInfo(m_peers.nginx.recordingOf(key)).size() > 100000; },
                        tvc::test::kGoLivePatienceMs));

        m_shop.setLivingStatus(QStringLiteral("END"));
        QVERIFY(GoLiveStudio::waitForRest());
        QVERIFY(waitFor([this]() { return m_shop.requestsTo("/v1/broadcast/s-7/end/1", "PATCH").size() == 1; }, 20000));
        QVERIFY2(m_shop.refusals().isEmpty(), qPrintable(m_shop.refusals().join(QLatin1Char('|'))));
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(m_peers.nginx.recordingOf(key)), 720, 1280, &why), qPrintable(why));
    }
};

TVC_TEST_MAIN_STUDIO(tst_shopping_golive_end_to_end)

#include "tst_shopping_golive_end_to_end.moc"
