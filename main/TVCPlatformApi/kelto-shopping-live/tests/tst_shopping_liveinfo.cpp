// The shopping-live live-info dialog in the real studio under X (portrait output, the publish
// policy, the local services and the shopping-live stand-in): which broadcast it shows and when
// OK and Rehearsal are allowed; the schedule menu; switching with the save prompt; the standby
// images rounded on the scale thread; and the submission chain read back from the requests the
// stand-in recorded.
#include "GoLiveStudio.h"
#include "KeltoShoppingTestChannel.h"
#include "ModalAnswerer.h"
#include "PointerState.h"
#include "ServicesStandIn.h"
#include "StandInParts.h"
#include "UrlCatcher.h"

#include "TVCApplication.h"
#include "TVCKeltoShoppingImageScaleProcessor.h"
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCLoadingComboBox.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCShoppingCalenderCombox.h"
#include "TVCShoppingConsentDialogs.h"
#include "TVCSyncServerManager.h"
#include "TVCThumbnailButton.h"
#include "TVCTranslator.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QLayout>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <util/config-file.h>

#include <atomic>
#include <memory>

using namespace shopping_test;
using tvc::test::GoLiveStudio;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using API = TVCKeltoShoppingLIVEAPI;
using Platform = TVCPlatformKeltoShoppingLIVE;
using Dialog = TVCLiveInfoKeltoShoppingLIVE;
using Info = Platform::PrepareInfo;

namespace {

// The same two addresses go into varno.json as the current terms and into the config as the agreed
// ones, so both places have to keep using these constants.
const QString kTerms = QStringLiteral("https://shop.example/terms");
const QString kPolicy = QStringLiteral("https://shop.example/policy");
// product() uses this account by default and platform() stores it as the user's store account, so
// a product made without an account counts as the seller's own. The stops() test passes 7777 to
// get a foreign one.
const qint64 kStore = 5501; // the seller's own store account

// QJsonDocument has no constructor for a plain QJsonValue, hence the choice between array and
// object. Any other value turns into an empty object and is written as {}.
QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A body that is not a JSON object gives an empty object, so a later comparison fails on the
// missing value and the test reports it instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// The service's start text `seconds` from now, whole minutes: the wall time of UTC+9.
QString startIn(qint64 seconds)
{
    // Integer division cuts the seconds off: an instant of 1100 s becomes 1100 / 60 * 60 = 1080 s.
    // The start can therefore be up to 59 seconds earlier than asked, which matters for offsets
    // close to a limit. The text itself carries no zone.
    const qint64 at = (QDateTime::currentSecsSinceEpoch() + seconds) / 60 * 60;
    return QDateTime::fromSecsSinceEpoch(at, Qt::OffsetFromUTC, 9 * 3600).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QJsonObject product(qint64 number, qint64 account = kStore, bool represent = false)
{
    return ProductCatalogue::instance().add(QJsonObject{{"productNo", number},     {"key", QStringLiteral("k%1").arg(number)},
                       {"accountNo", account},    {"productName", QStringLiteral("Coat %1").arg(number)},
                       {"represent", represent},  {"productStatus", "SALE"},
                       {"isMinorPurchasable", true}});
}

// The tests rely on values derived from the id: the title is "Schedule " plus the id and the share
// address ends in it. The category is "Food", which has no sub-categories, so no second choice is
// needed. The image is empty by default; tests that save or start a schedule pass one, since a
// record without an image is not valid. Each call also registers product 7.
QJsonObject schedule(const QString &id, qint64 startSeconds, const QString &level = QStringLiteral("REAL"),
                     const QString &image = QString())
{
    return QJsonObject{{"id", id},
                       {"presetting", true},
                       {"title", "Schedule " + id},
                       {"description", "Spring"},
                       {"broadcastType", "NORMAL"},
                       {"releaseLevel", level},
                       {"expectedStartDate", startIn(startSeconds)},
                       {"broadcastEndUrl", "https://shop.example/view/" + id},
                       {"standByImage", image},
                       {"displayCategory", QJsonObject{{"displayName", "Food"}}},
                       {"externalExposeAgreementStatus", "AGREED"},
                       {"searchable", true},
                       {"shoppingProducts", QJsonArray{product(7)}}};
}

// The search goes through all descendants and needs both the type and the object name to match. It
// returns null when nothing does, and testScheduleRehearsesOnly uses that to see the toast
// disappear.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The calendar's cell of a day of the shown month, in its table's viewport.
QModelIndex dayCell(QTableView *table, int day)
{
    // The search skips row 0 and starts counting at the first cell that shows 1, because the grid
    // also holds days of the months around it. With cells 30, 31, 1, 2 and day 2 wanted, 30 and 31
    // are passed, the cell with 1 counts as one and the next cell matches. Comparing the text
    // alone would return the previous month's 30 for day 30.
    QAbstractItemModel *model = table->model();
    for (int row = 1, seen = -1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (seen < 0 && index.data().toInt() == 1)
                seen = 0;
            if (seen >= 0 && ++seen == day)
                return index;
        }
    }
    return {};
}

// The brightest channel and the number of the chosen day's yellow pixels in a cell as painted.
std::pair<int, int> cellPaint(QTableView *table, const QModelIndex &index)
{
    // The pixels come from a grab of the viewport, so this measures what the calendar's painting
    // really produced and not the format stored in the model. White text is not counted as yellow,
    // because its blue channel is above 0x80.
    const QImage image = table->viewport()->grab(table->visualRect(index)).toImage();
    int brightest = 0;
    int yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            brightest = qMax(brightest, qMax(colour.red(), qMax(colour.green(), colour.blue())));
            yellow += colour.red() > 0xd0 && colour.green() > 0xd0 && colour.blue() < 0x80 ? 1 : 0;
        }
    }
    return {brightest, yellow};
}

} // namespace

class tst_shopping_liveinfo : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;
    KeltoShoppingStandIn m_shop;
    GoLiveStudio m_studio;
    // Installing a translator stores just a pointer to it, so it has to live as long as the
    // application uses it.
    TVCTranslator m_translator;
    QTemporaryDir m_dir;
    // Path of a local picture that initTestCase writes. newLive() sets this path without a service
    // address, which is why going live with it leads to an upload.
    QString m_image;
    // Owned here and replaced for each test. The dialogs keep a raw pointer to it, so a test's
    // dialog has to be gone before the next platform() call or cleanup() destroys it.
    std::unique_ptr<Platform> m_platform;

    // Takes an int because the data-driven tests carry the status in an int column.
    static void setStatus(int status) { TVCPlatformApi::instance()->setLiveStatus(TVCPlatformApi::LiveStatus(status)); }

    void serveSchedules(const QJsonArray &list)
    {
        // The whole list goes out as page 1 with a total equal to its length, so the reply
        // describes a complete list. An empty list is a valid answer and means that the service
        // has no schedules.
        m_shop.script("GET", "/v1/schedules", 200,
                      compact(QJsonObject{{"list", list}, {"page", 1}, {"totalCount", list.size()}}));
    }

    // A new platform object over the seeded channel, with the seller's record.
    Platform *platform()
    {
        // The old object is destroyed first. A plain assignment from make_unique would build the
        // new one while the old one still exists, and both would then work on the same channel.
        m_platform.reset();
        seedChannel();
        m_platform = std::make_unique<Platform>();
        m_platform->setInitData(shoppingRecord());
        // getUserInfo() gives a reference, so the fields are filled in place and no login request
        // is needed. The nickname goes into the default title, and the store account is what the
        // products' account numbers are checked against.
        API::KeltoShoppingUserInfo &user = m_platform->getUserInfo();
        user.broadcasterId = QString::fromLatin1(KeltoShoppingStandIn::kBroadcasterId);
        user.serviceId = QString::fromLatin1(KeltoShoppingStandIn::kServiceId);
        user.nickname = QStringLiteral("Stand-in Seller");
        user.storeAccountNo = QString::number(kStore);
        return m_platform.get();
    }

    // A complete broadcast that starts now.
    Info newLive() const
    {
        // Every field that validity() drops in turn is filled here. "Food" is chosen because it
        // has no sub-categories, and product 1 belongs to the seller's store, so the submission
        // checks pass without further setup.
        Info info;
        info.title = QStringLiteral("Winter coats");
        info.description = QStringLiteral("Warm ones");
        info.standByImagePath = m_image;
        info.firstCategoryName = QStringLiteral("Food");
        info.shoppingProducts = {API::ProductInfo(product(1))};
        return info;
    }

    // The dialog over the platform's record, once its opening requests are answered.
    std::unique_ptr<Dialog> open(const Info &info, int status = TVCPlatformApi::PrepareLive)
    {
        // The dialog's constructor receives neither the status nor the record. Both reach it
        // through shared objects, so they have to be in place before it is built.
        setStatus(status);
        m_platform->setPrepareInfo(info);
        auto dialog = std::make_unique<Dialog>(m_platform.get(), shoppingRecord());
        dialog->show();
        // No window manager gives it the focus. Without the focus a late focus change of the server
        // (the last dialog's window going) leaves the application inactive, and that closes the
        // schedule menu, whose list then is dropped; a user's click makes the dialog active.
        // The server refuses the focus for a window it has not mapped yet: asked again until given.
        bool active = tvc::test::waitForWindowExposed(dialog.get());
        for (int tries = 0; active && tries < 20; ++tries) {
            dialog->activateWindow();
            if ((active = QTest::qWaitForWindowActive(dialog.get(), 1000)))
                break;
        }
        if (!active)
            qWarning("the dialog did not become active");
        // The category list is a separate wait because validity depends on it: a first category
        // with sub-categories needs a second one, and that cannot be judged before the list has
        // arrived.
        const bool settled = waitFor([&dialog]() { return !dialog->getIsLoading(); }, 20000)
                             && waitFor([this]() { return !m_platform->getFirstCategoryNames().isEmpty(); }, 20000);
        // QVERIFY leaves its function without a value and so cannot be used in one that returns
        // the dialog. A wait that runs out is reported as a warning, and the calling test's own
        // checks then decide.
        if (!settled)
            qWarning("the dialog's opening requests were not answered");
        return dialog;
    }

    // A schedule of the service, made the platform's shown record.
    Info scheduleShown(const QString &id)
    {
        // The categories and the schedules as the menu would load them into the platform.
        std::optional<bool> categories;
        // The optional separates "no answer yet" from "answered with an error". The wait below
        // ends on either, so a refused request does not cost the full 20 seconds.
        m_platform->requestCategoryList(
            [&categories](TVCAPIKeltoShoppingType type, const QList<API::LiveCategory> &) {
                categories = type == TVCAPIKeltoShoppingType::Success;
            },
            m_platform.get(), [](const QObject *) { return true; });
        waitFor([&categories]() { return categories.has_value(); }, 20000);
        std::optional<bool> done;
        m_platform->requestScheduleList(
            [&done](TVCAPIKeltoShoppingType type, const QList<API::ScheduleInfo> &, int, int) {
                done = type == TVCAPIKeltoShoppingType::Success;
            },
            1, 1, QString::fromLatin1(Platform::kLiveInfoListKey), m_platform.get(), [](const QObject *) { return true; });
        waitFor([&done]() { return done.has_value(); }, 20000);
        // The lookup works on what the list request above stored in the platform, so a test must
        // serve its schedules before calling this function.
        const API::ScheduleInfo found = m_platform->findSchedule(id);
        Info info;
        // This flag together with the schedule id marks the record as a schedule. With the flag
        // set the dialog would treat it as New and hide the date row.
        info.isInstantLiving = false;
        info.scheduleId = found.id;
        info.title = found.title;
        info.description = found.description;
        info.standByImage = found.standByImage;
        info.standByImagePath = found.standByImagePath;
        info.releaseLevel = found.releaseLevel;
        info.broadcastEndUrl = found.broadcastEndUrl;
        info.externalExposeAgreementStatus = found.externalExposeAgreementStatus;
        info.searchable = found.searchable;
        info.shoppingProducts = found.shoppingProducts;
        // Fixed to match the category that schedule() writes into each entry. Changing one without
        // the other would make an untouched schedule differ from the service's copy.
        info.firstCategoryName = QStringLiteral("Food");
        return info;
    }

    // Creating a broadcast is the POST. Saving a schedule is a PUT and starting one is a PATCH,
    // each on an address with the id in it, so neither is counted here.
    QList<RecordedRequest> posts() const { return m_shop.requestsTo("/v1/broadcast", "POST"); }

private slots:
    void initTestCase()
    {
        // Checked first so that a run without a display ends with a readable message and not with
        // a failure inside the graphics start.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY(m_dir.isValid());
        // The servers start before the studio because their addresses have to be known when the
        // settings are written.
        QVERIFY2(m_services.start(QString()), qPrintable(m_services.error()));
        QVERIFY(m_shop.start());
        QVERIFY(GoLiveStudio::useServices(m_services));
        const QString user = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast");
        QVERIFY(m_shop.writeServiceSettings(user + QStringLiteral("/services.ini")));
        QCoreApplication::installTranslator(&m_translator);
        QVERIFY(m_studio.start());
        // This size and frame rate match the single entry put into the resolution table on the
        // next line. If the two differed, the output would be outside what that table lists for
        // this platform.
        m_studio.setOutput(720, 1280, "30");
        TVCSyncServerManager::instance()->getSupportedResolutionFPS() =
            QVariantMap{{"keltoshoppinglive", QVariantMap{{"720x1280", QVariantList{"30"}}}}};

        // The terms are agreed already; no notes.
        const QString key = Platform::versionKey();
        const QString varno = user + QStringLiteral("/user/varno.json");
        QVERIFY(QDir().mkpath(QFileInfo(varno).absolutePath()));
        QFile file(varno);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(compact(QJsonObject{{"KeltoShoppingLiveServiceTermsOfUse", QJsonObject{{key, kTerms}}},
                                       {"KeltoShoppingOperationPolicy", QJsonObject{{key, kPolicy}}}}));
        // Closed here and not left to the destructor, because the written bytes may still sit in
        // the buffer until then and the object lives to the end of this function.
        file.close();
        config_t *shopping = TVCApplication::Get()->ShoppingConfig();
        config_set_bool(shopping, "UseTermMessageInfo", "UseTermClickConfirmInfo", true);
        config_set_bool(shopping, "UseTermMessageInfo", "UseTermShowInfo", true);
        config_set_string(shopping, "UseTermMessageInfo", "UseTermURLInfo", kTerms.toUtf8().constData());
        config_set_string(shopping, "UseTermMessageInfo", "OperationPolicyURLInfo", kPolicy.toUtf8().constData());
        config_set_bool(shopping, "PrecautionMessageInfo", "PrecautionShowInfo", true);

        // The two entries cover both cases of the second category box: "Fashion" has the child
        // "Coats" and needs a second choice, "Food" has none and leaves the box off. cleanup()
        // repeats the same list, so a change here belongs there too.
        m_shop.script("GET", "/v1/categories", 200,
                      compact(QJsonArray{QJsonObject{{"id", "c1"},
                                                     {"displayName", "Fashion"},
                                                     {"children", QJsonArray{QJsonObject{{"id", "c11"},
                                                                                         {"displayName", "Coats"},
                                                                                         {"parentId", "c1"}}}}},
                                         QJsonObject{{"id", "c2"}, {"displayName", "Food"}}}));
        // The two-step upload: a key from the service, the file to the listed uploader.
        const QByteArray session = "sk-1";
        m_shop.api().route("GET", "/v1/upload-key/caster-9",
                           tvc::test::HttpTestResponse::json(compact(QJsonObject{
                               {"sessionKey", QString::fromLatin1(session)},
                               {"phinfInfo", QJsonObject{{"uploaderDomain", m_shop.uploader().urlString(QString())},
                                                         {"deliveryDomain", "https://img.example"}}}})));
        // The relative address in this XML comes back in the create request, where newBroadcast()
        // expects the image address to end in s1/up.png.
        m_shop.uploader().route("POST", "/" + session + "/simpleUpload/0",
                                tvc::test::HttpTestResponse::ok("<item><url>/s1/up.png</url></item>", "text/xml"));
        // Schedules that name this address get an image file when they are loaded. Without the
        // route their standByImagePath would stay empty and they could not be submitted.
        m_shop.api().route("GET", "/img/s1.png", tvc::test::HttpTestResponse::ok(tvc::test::standInPng(90, 120, 40), "image/png"));
        // The content of the picture does not matter, since the tests look at whether it was
        // uploaded and which address came back.
        m_image = m_dir.filePath(QStringLiteral("standby.png"));
        QVERIFY(QImage(QSize(90, 120), QImage::Format_RGB32).save(m_image));
        ProductCatalogue::instance().serve(m_shop.api());
        serveSchedules({});
    }

    void init()
    {
        // The platform is built before the recordings are cleared, so requests caused by building
        // it are not counted in the test.
        platform();
        m_shop.api().clear();
        m_shop.uploader().clear();
        m_shop.clearRefusals();
    }

    void cleanup()
    {
        // Runs after a failed test as well, so the status, lists and error replies that a test
        // left behind do not reach the next one.
        setStatus(TVCPlatformApi::Normal);
        serveSchedules({});
        // This drops the scripted replies, including the category list and the schedules that the
        // other tests expect, which is why both are set again right after it.
        m_shop.clearScripts();
        m_shop.script("GET", "/v1/categories", 200,
                      compact(QJsonArray{QJsonObject{{"id", "c1"},
                                                     {"displayName", "Fashion"},
                                                     {"children", QJsonArray{QJsonObject{{"id", "c11"},
                                                                                         {"displayName", "Coats"},
                                                                                         {"parentId", "c1"}}}}},
                                         QJsonObject{{"id", "c2"}, {"displayName", "Food"}}}));
        serveSchedules({});
        m_platform.reset();
        QVERIFY2(m_shop.refusals().isEmpty(), qPrintable(m_shop.refusals().join(QLatin1Char('|'))));
    }

    // Takes the seeded channel out of the studio, so the run does not leave it behind.
    void cleanupTestCase() { QVERIFY(GoLiveStudio::removeAllChannels()); }

    // Each required field, in the prepare step and outside it: OK and Rehearsal follow validity.
    void validity_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("valid");
        // Eight cases in two statuses give 16 rows. The suffix keeps the row names distinct, so a
        // failure shows in which status it happened.
        for (int status : {int(TVCPlatformApi::PrepareLive), int(TVCPlatformApi::Normal)}) {
            const QByteArray suffix = status == TVCPlatformApi::PrepareLive ? " prepare" : " saved";
            QTest::newRow("complete" + suffix) << QString() << status << true;
            QTest::newRow("no image" + suffix) << QStringLiteral("image") << status << false;
            QTest::newRow("blank title" + suffix) << QStringLiteral("title") << status << false;
            QTest::newRow("blank description" + suffix) << QStringLiteral("description") << status << false;
            QTest::newRow("no category" + suffix) << QStringLiteral("category") << status << false;
            QTest::newRow("category needs its second" + suffix) << QStringLiteral("second") << status << false;
            QTest::newRow("second chosen" + suffix) << QStringLiteral("both") << status << true;
            QTest::newRow("no products" + suffix) << QStringLiteral("products") << status << false;
        }
    }
    void validity()
    {
        QFETCH(QString, drop);
        QFETCH(int, status);
        QFETCH(bool, valid);
        // Each row starts from a complete record and spoils one field, so an invalid result can
        // come from that field alone.
        Info info = newLive();
        // The title and description rows below use spaces and not an empty text, which shows that
        // blank input does not count as filled in.
        if (drop == QLatin1String("image"))
            info.standByImagePath.clear();
        else if (drop == QLatin1String("title"))
            info.title = QStringLiteral("   ");
        else if (drop == QLatin1String("description"))
            info.description = QStringLiteral("  ");
        else if (drop == QLatin1String("category"))
            info.firstCategoryName.clear();
        else if (drop == QLatin1String("second"))
            info.firstCategoryName = QStringLiteral("Fashion");
        else if (drop == QLatin1String("both"))
            info.firstCategoryName = QStringLiteral("Fashion"), info.secondCategoryName = QStringLiteral("Coats");
        else if (drop == QLatin1String("products"))
            info.shoppingProducts.clear();
        auto dialog = open(info, status);
        // The dialog's own verdict is compared first and the buttons after it. That tells a wrong
        // rule apart from a button that was not updated.
        QCOMPARE(dialog->isInputValid(), valid);
        QCOMPARE(child<QPushButton>(dialog.get(), "okButton")->isEnabled(), valid);
        // Outside the prepare step there is nothing to rehearse, so the button is hidden there and
        // its enabled state is not looked at.
        QCOMPARE(child<QPushButton>(dialog.get(), "rehearsalButton")->isVisible(), status == TVCPlatformApi::PrepareLive);
        if (status == TVCPlatformApi::PrepareLive)
            QCOMPARE(child<QPushButton>(dialog.get(), "rehearsalButton")->isEnabled(), valid);
        // A first category without sub-categories leaves the second box off.
        if (drop.isEmpty())
            QVERIFY(!child<TVCLoadingCombox>(dialog.get(), "shareSecondObject")->isEnabled());
    }

    // Title and description are cut at 30 and 20 characters (an emoji is one) with a warning; an
    // empty title shows the seller's default.
    void lengthsAndDefaultTitle()
    {
        Info info = newLive();
        info.title.clear();
        auto dialog = open(info, TVCPlatformApi::Normal);
        auto *title = child<QLineEdit>(dialog.get(), "lineEditTitle");
        // The expected text has exactly 30 characters, so it shows that the length limit applies
        // to the generated default as well as to typed text.
        QCOMPARE(title->text(), QStringLiteral("Stand-in Seller's Shopping LIV"));
        // It has to exist before the text is set, because the length warning is a modal dialog
        // that waits for an answer.
        ModalAnswerer answerer;
        const QString emoji = QString::fromUtf8("\xF0\x9F\x9B\x8D"); // two UTF-16 units
        // The text has 31 characters but 32 UTF-16 units. The expected result keeps the emoji and
        // 29 letters, which is 30 characters in 31 units. Cutting at 30 units would leave 28
        // letters, and cutting inside the emoji would leave half a surrogate pair.
        title->setText(emoji + QString(30, QLatin1Char('a')));
        QTRY_COMPARE(title->text(), emoji + QString(29, QLatin1Char('a')));
        QTRY_VERIFY(answerer.said(QStringLiteral("at most 30 characters")));
        auto *summary = child<QLineEdit>(dialog.get(), "summaryLineEdit");
        summary->setText(QString(21, QLatin1Char('b')));
        QTRY_COMPARE(summary->text(), QString(20, QLatin1Char('b')));
        QTRY_VERIFY(answerer.said(QStringLiteral("at most 20 characters")));
    }

    // A test schedule in the prepare step: only Rehearsal, and the toast for five seconds.
    void testScheduleRehearsesOnly()
    {
        // The schedule is complete, image included. The disabled OK button can therefore come from
        // its "TEST" level and not from a missing field.
        serveSchedules({schedule("s-t", 2 * 86400, QStringLiteral("TEST"), m_shop.address() + "/img/s1.png")});
        const Info shown = scheduleShown(QStringLiteral("s-t"));
        QVERIFY(!shown.standByImagePath.isEmpty());
        auto dialog = open(shown);
        QVERIFY(!dialog->getCurrentInfo().isInstantLiving);
        QVERIFY(dialog->isInputValid());
        QVERIFY(!child<QPushButton>(dialog.get(), "okButton")->isEnabled());
        QVERIFY(child<QPushButton>(dialog.get(), "rehearsalButton")->isEnabled());
        QLabel *toast = child<QLabel>(dialog.get(), "labelToast");
        QVERIFY(toast && toast->text().contains(QLatin1String("test schedule")));
        // The label is looked up anew on each try, because it is deleted when its time is over and
        // the pointer above then dangles. The default limit of QTRY_VERIFY is five seconds, the
        // same as the toast's own time, so the wait is set to ten.
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLabel>(dialog.get(), "labelToast"), 10000);
    }

    // A schedule the service no longer has: the dialog shows New.
    void vanishedScheduleOpensNew()
    {
        serveSchedules({schedule("s-1", 86400, QStringLiteral("REAL"))});
        // The record is taken while the schedule still exists. The list is emptied before the
        // dialog opens, so the dialog learns of the loss from its own opening request.
        Info shown = scheduleShown(QStringLiteral("s-1"));
        serveSchedules({});
        auto dialog = open(shown, TVCPlatformApi::Normal);
        QTRY_VERIFY(dialog->getCurrentInfo().isInstantLiving);
        // The record in the platform has to change as well. If it did not, the next dialog would
        // start from the lost schedule again.
        QVERIFY(m_platform->getPrepareInfo().isInstantLiving);
        QVERIFY(!child<QWidget>(dialog.get(), "dateItemWidget")->isVisible());
    }

    // The menu: New first while a schedule shows, the coming schedules earliest first, then the
    // past ones up to 14 days back, marked expired; never the shown one.
    void menuOrder()
    {
        // The entries are deliberately out of order. "ago15d" lies beyond the 14 days and "shown"
        // is the displayed one, so both have to be missing. The rest is expected as in2d, in5d,
        // then ago3h before ago13d: coming ones by nearest start, past ones by latest start.
        serveSchedules({schedule("in5d", 5 * 86400), schedule("ago3h", -3 * 3600), schedule("in2d", 2 * 86400),
                        schedule("ago15d", -15 * 86400), schedule("ago13d", -13 * 86400), schedule("shown", 3 * 86400)});
        const Info shown = scheduleShown(QStringLiteral("shown"));
        auto dialog = open(shown, TVCPlatformApi::Normal);
        QTRY_VERIFY(!dialog->getCurrentInfo().isInstantLiving);
        auto *combo = child<TVCScheduleCombox>(dialog.get(), "scheCombox");
        dialog->scheduleButtonClicked(); // the combo's press
        // A single placeholder entry is there while the list loads, so more than one entry means
        // that the reply has been put in.
        QTRY_VERIFY(dialog->getScheduleItems().size() > 1);
        QStringList ids;
        QList<bool> expired;
        for (const TVCScheComboxItemData &item : dialog->getScheduleItems()) {
            ids << (item.type == TVCScheComboxItemType::Normal ? QStringLiteral("New") : item.id);
            expired << item.expired;
        }
        QCOMPARE(ids.join(QLatin1Char(',')), QStringLiteral("New,in2d,in5d,ago3h,ago13d"));
        QCOMPARE(expired, (QList<bool>{false, false, false, true, true}));
        combo->hideScheduleMenu();

        // New shown and no other schedule: the single no-schedule entry.
        serveSchedules({});
        auto fresh = open(newLive(), TVCPlatformApi::Normal);
        auto *freshCombo = child<TVCScheduleCombox>(fresh.get(), "scheCombox");
        fresh->scheduleButtonClicked();
        // The emptiness check comes first because front() on an empty container is undefined.
        QTRY_VERIFY(!fresh->getScheduleItems().empty()
                    && fresh->getScheduleItems().front().type == TVCScheComboxItemType::Empty);
        QCOMPARE(fresh->getScheduleItems().size(), size_t(1));
        freshCombo->hideScheduleMenu();
    }

    // A failed list says so; a list that arrives after the menu closed is dropped.
    void menuFailureAndLateReply()
    {
        auto dialog = open(newLive(), TVCPlatformApi::Normal);
        auto *combo = child<TVCScheduleCombox>(dialog.get(), "scheCombox");
        // Scripted after the dialog has opened, so the opening requests still succeed and the
        // error hits the menu's request alone.
        m_shop.script("GET", "/v1/schedules", 500, R"({"code":"ERROR"})");
        ModalAnswerer answerer;
        dialog->scheduleButtonClicked(); // the combo's press
        QTRY_VERIFY(!answerer.texts.isEmpty());
        // After the failure the loading entry stays, so no outdated schedules are offered.
        QCOMPARE(dialog->getScheduleItems().front().type, int(TVCScheComboxItemType::Loading));
        combo->hideScheduleMenu();

        serveSchedules({schedule("in2d", 2 * 86400)});
        // The earlier requests are forgotten here, so the count of one below belongs to the press
        // that follows.
        m_shop.api().clear();
        // No event is processed between the press and the hiding, so the reply cannot arrive while
        // the menu is still open.
        dialog->scheduleButtonClicked();
        combo->hideScheduleMenu();
        // The request reaching the server does not mean that its reply was handled in the dialog,
        // so this alone would be too early to check the items.
        QTRY_COMPARE(m_shop.requestsTo("/v1/schedules", "GET").size(), 1);
        // A request sent after it is answered: the menu's reply has come and gone by then.
        std::optional<bool> later;
        // It uses another list key than the menu's, so its result does not go into the list that
        // the menu reads.
        m_platform->requestScheduleList(
            [&later](TVCAPIKeltoShoppingType type, const QList<API::ScheduleInfo> &, int, int) {
                later = type == TVCAPIKeltoShoppingType::Success;
            },
            1, 1, QString::fromLatin1(Platform::kNoticeListKey), m_platform.get(), [](const QObject *) { return true; });
        QTRY_VERIFY(later.has_value());
        QCOMPARE(dialog->getScheduleItems().size(), size_t(1));
        QCOMPARE(dialog->getScheduleItems().front().type, int(TVCScheComboxItemType::Loading));

    }

    // New's values come back after a visit to a schedule; an unchanged schedule switches silently,
    // a changed one asks: No drops the edits, Yes with a gap warns, Yes saves first and switches
    // only when the save worked.
    void switching()
    {
        // Both schedules have an image, so they count as complete and can be saved later in this
        // test. Without one, answering Yes would stop at the warning for missing fields.
        serveSchedules({schedule("s-a", 2 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png"),
                        schedule("s-b", 3 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png")});
        // Called for its side effect: it loads the categories and schedules into the platform. The
        // returned record is not needed because the dialog opens on New.
        scheduleShown(QStringLiteral("s-a"));
        auto dialog = open(newLive(), TVCPlatformApi::Normal);
        auto *title = child<QLineEdit>(dialog.get(), "lineEditTitle");
        title->setText(QStringLiteral("Typed for New"));
        auto *combo = child<TVCScheduleCombox>(dialog.get(), "scheCombox");
        dialog->scheduleButtonClicked(); // the combo's press
        // With New shown the menu lists the two schedules. With a schedule shown it lists New and
        // the other schedule. Both cases give two entries, so menuThenPick can wait for the same
        // number.
        QTRY_VERIFY(dialog->getScheduleItems().size() == 2);
        dialog->scheduleItemClick(QStringLiteral("s-a"));
        combo->hideScheduleMenu();
        QCOMPARE(title->text(), QStringLiteral("Schedule s-a"));
        QCOMPARE(dialog->getCurrentInfo().scheduleId, QStringLiteral("s-a"));

        // The wait for the entries matters: a click on an id before the list has arrived would
        // find the loading entry only. An empty id stands for New.
        const auto menuThenPick = [&](const QString &id) {
            dialog->scheduleButtonClicked(); // the combo's press
            waitFor([&]() { return dialog->getScheduleItems().size() == 2; }, 20000);
            dialog->scheduleItemClick(id);
            combo->hideScheduleMenu();
        };
        // Back to New: the typed values return.
        menuThenPick(QString());
        QVERIFY(dialog->getCurrentInfo().isInstantLiving);
        QCOMPARE(title->text(), QStringLiteral("Typed for New"));

        // Changed schedule, No: switched, edits gone, nothing sent.
        menuThenPick(QStringLiteral("s-a"));
        title->setText(QStringLiteral("Edited A"));
        // The change is noticed with a delay. Picking another entry before that would count as
        // leaving an unchanged schedule and would not ask.
        QTRY_VERIFY(dialog->isScheduleModified());
        {
            // The answerer lives in its own block, so its answer and the texts it collected do not
            // carry over to the next step.
            ModalAnswerer no;
            no.answer = QDialogButtonBox::No;
            menuThenPick(QStringLiteral("s-b"));
            QCOMPARE(no.texts.size(), 1);
        }
        QCOMPARE(dialog->getCurrentInfo().scheduleId, QStringLiteral("s-b"));
        // The absence of a PUT shows that the edits were dropped and not saved silently.
        QVERIFY(m_shop.requestsTo("/v1/broadcast/s-a/edit", "PUT").isEmpty());

        // Changed and invalid, Yes: warned, stays.
        child<QLineEdit>(dialog.get(), "summaryLineEdit")->setText(QStringLiteral(" "));
        QTRY_VERIFY(!dialog->isInputValid());
        {
            ModalAnswerer yes;
            yes.answer = QDialogButtonBox::Yes;
            menuThenPick(QStringLiteral("s-a"));
            // Two dialogs are expected: the question whether to save, and after Yes the warning
            // about the missing field.
            QTRY_COMPARE(yes.texts.size(), 2);
            QVERIFY(yes.said(QStringLiteral("Fill in every required field")));
        }
        QCOMPARE(dialog->getCurrentInfo().scheduleId, QStringLiteral("s-b"));

        // A failed save stays; a working one saves, then switches.
        child<QLineEdit>(dialog.get(), "summaryLineEdit")->setText(QStringLiteral("Edited B"));
        QTRY_VERIFY(dialog->isInputValid());
        // Fails the save itself while everything before it works, which separates a refused save
        // from invalid input.
        m_shop.script("PUT", "/v1/broadcast/s-b/edit", 500, R"({"code":"ERROR"})");
        {
            ModalAnswerer yes;
            yes.answer = QDialogButtonBox::Yes;
            menuThenPick(QStringLiteral("s-a"));
            QTRY_VERIFY2_WITH_TIMEOUT(m_shop.requestsTo("/v1/broadcast/s-b/edit", "PUT").size() == 1,
                                      qPrintable(yes.texts.join(QLatin1Char('|'))), 20000);
            // The shown schedule is still s-b while the save runs, so the check below would pass
            // too early. It says something only after the chain has ended.
            QTRY_VERIFY(!dialog->isChainRunning());
        }
        QCOMPARE(dialog->getCurrentInfo().scheduleId, QStringLiteral("s-b"));
        // Removing the error reply also removes the schedule list, so the list is served again
        // before the second attempt.
        m_shop.clearScripts();
        serveSchedules({schedule("s-a", 2 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png"),
                        schedule("s-b", 3 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png")});
        {
            ModalAnswerer yes;
            yes.answer = QDialogButtonBox::Yes;
            menuThenPick(QStringLiteral("s-a"));
            QTRY_COMPARE_WITH_TIMEOUT(dialog->getCurrentInfo().scheduleId, QStringLiteral("s-a"), 20000);
        }
        const auto saved = m_shop.requestsTo("/v1/broadcast/s-b/edit", "PUT");
        // Two PUTs are counted, the refused one and the one that worked. The last carries the
        // edited text, so the edits survived the failed attempt.
        QCOMPARE(saved.size(), 2);
        QCOMPARE(bodyOf(saved.last()).value("description").toString(), QStringLiteral("Edited B"));
    }

    // a/b/img.png becomes a/b/img-scaled.png of the thumbnail's size with transparent rounded
    // corners, once across two dialogs; a dialog with jobs queued closes at once.
    void scaleThread()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("a/b")));
        const QString source = m_dir.filePath(QStringLiteral("a/b/img.png"));
        // The source has another size than the 170 by 226 target and a single colour, so scaling
        // and rounding can both be read from a few pixels.
        QImage red(QSize(200, 300), QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(source));
        const QString scaled = m_dir.filePath(QStringLiteral("a/b/img-scaled.png"));
        QCOMPARE(Platform::getScaledImagePath(source), scaled);
        {
            TVCTVCKeltoShoppingLIVEImageScaleThread thread;
            thread.setRunning(true);
            thread.start();
            thread.postJob({m_platform.get(), 1.0, source, QSize(170, 226)});
            // The worker writes the file on its own thread, so the test waits for the file to
            // appear.
            QTRY_VERIFY(QFileInfo::exists(scaled));
        }
        QString known;
        // The lookup asks the platform's record and not the disk. That record is what lets a later
        // dialog reuse the picture.
        QVERIFY(m_platform->findScaledImagePath(known, source));
        QCOMPARE(known, scaled);
        const QImage result(scaled);
        QCOMPARE(result.size(), QSize(170, 226));
        // Pixels (0, 0) and (169, 225) are the first and last of the 170 by 226 image, so two
        // opposite corners are checked for full transparency.
        QCOMPARE(qAlpha(result.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(result.pixel(169, 225)), 0);
        QCOMPARE(result.pixelColor(85, 113), QColor(Qt::red));
        // Just four pixels along the top edge the image is opaque red again, which keeps the
        // rounding small. A larger radius would fail here.
        QCOMPARE(result.pixelColor(4, 0), QColor(Qt::red));

        // Made once: a second dialog's job finds the record and leaves the file alone.
        const QDateTime written = QFileInfo(scaled).lastModified();
        // The file is removed while its record stays. Scaling again would write it anew, so its
        // absence after the second job shows that the record was used.
        QFile::remove(scaled);
        {
            TVCTVCKeltoShoppingLIVEImageScaleThread thread;
            thread.setRunning(true);
            thread.start();
            thread.postJob({m_platform.get(), 1.0, source, QSize(170, 226)});
            QTRY_COMPARE(thread.pendingJobs(), 0);
        }
        QVERIFY(!QFileInfo::exists(scaled));
        Q_UNUSED(written)

        // Many jobs queued: deleting the thread drops them and returns promptly.
        QElapsedTimer clock;
        // The clock covers starting the thread, queueing and deleting it, and its limit is five
        // seconds for 200 jobs.
        clock.start();
        {
            auto *thread = new TVCTVCKeltoShoppingLIVEImageScaleThread;
            thread->setRunning(true);
            thread->start();
            // The paths all differ, so the jobs stay separate and none can be answered by another
            // one's record.
            for (int i = 0; i < 200; ++i)
                thread->postJob({m_platform.get(), 1.0, m_dir.filePath(QStringLiteral("missing-%1.png").arg(i)), QSize(170, 226)});
            delete thread;
        }
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    // The seller-tool link opens a web address only, on a release inside it.
    void sellerToolLink_data()
    {
        // The first two rows share the same address and differ in the release point, and the last
        // two are released inside but name no web address. Each reason for not opening is
        // therefore tested alone.
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << QStringLiteral("https://seller.example/tool") << true << true;
        QTest::newRow("released outside") << QStringLiteral("https://seller.example/tool") << false << false;
        QTest::newRow("a local file") << QStringLiteral("file:///etc/hosts") << true << false;
        QTest::newRow("a program") << QStringLiteral("/usr/bin/xterm") << true << false;
    }
    void sellerToolLink()
    {
        QFETCH(QString, setting);
        QFETCH(bool, inside);
        QFETCH(bool, opens);
        // The setting is changed for the whole process, which is why the end of the test sets it
        // back to an empty text.
        tvc::test::setServiceSetting(QStringLiteral("KeltoShoppingSellerToolUrl"), setting);
        auto dialog = open(newLive(), TVCPlatformApi::Normal);
        // It stands in for the desktop's handler and collects the addresses, so a press does not
        // start a real browser.
        tvc::test::UrlCatcher catcher;
        auto *link = child<QWidget>(dialog.get(), "manageButton");
        QVERIFY(link);
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        // The point (-5, -5) lies outside the widget. Leaving it before the release is the usual
        // way to cancel a press.
        QTest::mouseRelease(link, Qt::LeftButton, {}, inside ? link->rect().center() : QPoint(-5, -5));
        QCOMPARE(catcher.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(catcher.urls.first(), QUrl(setting));
        tvc::test::setServiceSetting(QStringLiteral("KeltoShoppingSellerToolUrl"), QString());
    }

    // The calendar starts two weeks back: no paging before that month, no earlier day to pick;
    // week rows outside the month are hidden and the size follows. The hour list shows seven of
    // twelve around the current one; AM/PM both at once.
    void pickers()
    {
        TVCShoppingCalenderWidget calendar;
        const QDate earliest = QDate::currentDate().addDays(-14);
        QCOMPARE(calendar.getEarliestDate(), earliest);
        // The page of the earliest month is the last one that can be reached backwards, so the
        // button to the previous month has to be off here and on again one month later.
        calendar.setCurrentPage(earliest.year(), earliest.month());
        auto *previous = child<QPushButton>(&calendar, "CalendarLeftMonthBtn");
        QVERIFY(!previous->isEnabled());
        QCOMPARE(calendar.minimumDate(), qMax(earliest, QDate(earliest.year(), earliest.month(), 1)));
        // The day before the first of that month is always too early, whatever the current date
        // is. The calendar has to keep the selection at or after its minimum.
        calendar.setSelectedDate(QDate(earliest.year(), earliest.month(), 1).addDays(-1));
        QVERIFY(calendar.selectedDate() >= calendar.minimumDate());
        calendar.showNextMonth();
        QVERIFY(previous->isEnabled());

        // Moves to another month before the spy is connected, so the change to January is a real
        // page change and this one is not recorded.
        calendar.setCurrentPage(2027, 3);
        QSignalSpy sizes(&calendar, &TVCShoppingCalenderWidget::sizeChanged);
        // January 2027 begins on a Friday. With weeks starting on Sunday that is 5 days before it
        // plus 31, so 36 cells and six rows. February begins on a Monday: 1 + 28 = 29 cells, five
        // rows.
        calendar.setCurrentPage(2027, 1); // six week rows
        calendar.setCurrentPage(2027, 2); // five
        QVERIFY(sizes.size() >= 2);
        // The last two sizes are taken, and not the first two, because changing the page may emit
        // more signals than one per month.
        const QSize six = sizes.at(sizes.size() - 2).first().toSize();
        const QSize five = sizes.last().first().toSize();
        QCOMPARE(calendar.size(), five);
        // The two months differ by exactly one week row, which is 26 units high before scaling to
        // the screen.
        QCOMPARE(six.height() - five.height(), TVCDpiHelper::calculate(&calendar, 26));
        // A month that starts on a Sunday: the calendar puts the week before in the first row,
        // which is hidden; the last days stay in a shown row, each row and column at its size.
        calendar.setCurrentPage(2026, 11);
        // This is the object name that Qt gives to the table inside QCalendarWidget. The widget
        // has no public access to it.
        auto *days = calendar.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days->isRowHidden(1));
        QVERIFY(!days->isRowHidden(dayCell(days, 1).row()));
        QVERIFY(!days->isRowHidden(dayCell(days, 30).row()));
        QCOMPARE(calendar.size(), five);
        // Hiding a row must not hand its space to the others, so the row height and column width
        // are checked as well as the total size.
        QCOMPARE(days->rowHeight(dayCell(days, 30).row()), TVCDpiHelper::calculate(&calendar, 26));
        QCOMPARE(days->columnWidth(0), TVCDpiHelper::calculate(&calendar, 31));


        // The month title: English, or the Korean numbers with their units in normal weight.
        QCOMPARE(tvc_shopping_month_title(QDate(2026, 12, 1), false), QStringLiteral("December 2026"));
        QCOMPARE(tvc_shopping_month_title(QDate(2027, 3, 1), true),
                 QString::fromUtf8("2027<span style='font-weight:normal;'>\xeb\x85\x84</span> 3<span "
                                   "style='font-weight:normal;'>\xec\x9b\x94</span>"));

        TVCShoppingComboxMenu menu;
        // "09" is the ninth entry. With seven rows visible and the list at its top it would be out
        // of sight, so the check after show() proves that the list scrolls to the current hour.
        menu.showHourList(QStringLiteral("09"));
        QListWidget *list = menu.getListWidget();
        QCOMPARE(list->count(), 12);
        QCOMPARE(list->item(0)->text(), QStringLiteral("01"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("09"));
        const int row = TVCDpiHelper::calculate(&menu, 40);
        // Unscaled, seven rows of 40 give a height of 280, while all twelve would need 480.
        QCOMPARE(menu.size(), QSize(TVCDpiHelper::calculate(&menu, 46), 7 * row));
        menu.show();
        QTRY_VERIFY(list->visualItemRect(list->currentItem()).intersects(list->viewport()->rect()));
        menu.hide();
        TVCShoppingComboxMenu ap;
        // The last of the two names is passed in, so a selection that stayed on the first entry by
        // default would be noticed.
        ap.showApList(ap.getApNames().last());
        QCOMPARE(ap.getListWidget()->count(), 2);
        QCOMPARE(ap.size(), QSize(TVCDpiHelper::calculate(&ap, 52), 2 * row));
        QVERIFY(ap.getListWidget()->item(1)->isSelected());
    }

    // The consents: line breaks kept, 1 on agree, 0 when declined or closed by the frame; the
    // rhythmicity page area stays empty without a browser address.
    void consents()
    {
        QCOMPARE(tvc_shopping_consent_text(QStringLiteral("a\nb"), 18), QStringLiteral("<p style=\"line-height:18px\">a<br/>b<p>"));
        {
            TVCShoppingHostChannel consent;
            QVERIFY(child<QLabel>(&consent, "contentLabel")->text().contains(QLatin1String("<br/>")));
            // The click is queued before exec() blocks and is delivered by the dialog's own event
            // loop. Calling it directly would end the dialog before it had started.
            QTimer::singleShot(0, &consent, [&consent]() { child<QPushButton>(&consent, "agreeButton")->click(); });
            QCOMPARE(consent.exec(), 1);
        }
        {
            TVCShoppingHostChannel consent;
            QTimer::singleShot(0, &consent, [&consent]() { consent.close(); });
            QCOMPARE(consent.exec(), 0);
        }
        // Alt+F4 does not close either; the frame's close still does.
        for (auto *consent : std::initializer_list<TVCDialogView *>{new TVCShoppingHostChannel, new TVCShoppingRhythmicity}) {
            // The list holds plain pointers from new, so each turn takes ownership of its dialog.
            const std::unique_ptr<TVCDialogView> owner(consent);
            consent->show();
            QVERIFY(tvc::test::waitForWindowExposed(consent));
            QTest::keyPress(consent, Qt::Key_Alt, Qt::AltModifier);
            // The keys are still held when close() is called, which is the state the dialog sees
            // when Alt+F4 makes the system send a close. close() returns false when the dialog
            // refuses it, and after both keys are released the same call succeeds.
            QTest::keyPress(consent, Qt::Key_F4, Qt::AltModifier);
            QVERIFY2(!consent->close(), qPrintable(consent->objectName()));
            QVERIFY(consent->isVisible());
            QTest::keyRelease(consent, Qt::Key_F4, Qt::AltModifier);
            QTest::keyRelease(consent, Qt::Key_Alt, Qt::NoModifier);
            QVERIFY(consent->close());
        }
        {
            TVCShoppingRhythmicity consent;
            QTimer::singleShot(0, &consent, [&consent]() { child<QPushButton>(&consent, "declineButton")->click(); });
            QCOMPARE(consent.exec(), 0);
            // An empty layout means that no browser view was created for the page area.
            QCOMPARE(child<QWidget>(&consent, "cefBackView")->layout()->count(), 0);
        }
    }

    // The date and time pickers show whole, frames included: no parent cuts them. Their calendar
    // as painted: the days before the earliest dimmed and not to be picked, the chosen one on its
    // yellow disc, the others bright.
    void datePickers()
    {
        // The date row is shown for schedules and hidden for New, so a schedule is needed to see
        // the pickers.
        serveSchedules(QJsonArray{schedule(QStringLiteral("s-5"), 3 * 86400)});
        auto dialog = open(scheduleShown(QStringLiteral("s-5")), TVCPlatformApi::PrepareLive);
        QVERIFY(tvc::test::waitForWindowExposed(dialog.get()));
        for (const char *name : {"yearButton", "apButton", "hourButton", "minuteButton"}) {
            auto *picker = child<QWidget>(dialog.get(), name);
            QVERIFY(picker && picker->isVisible());
            // The visible region is what remains after the parents have clipped the widget. If it
            // covers the whole rectangle, nothing of the frame is cut off.
            QVERIFY2(picker->visibleRegion().boundingRect() == picker->rect(),
                     qPrintable(QStringLiteral("%1: %2x%3 shows %4 rows").arg(QLatin1String(name)).arg(picker->width())
                                    .arg(picker->height()).arg(picker->visibleRegion().boundingRect().height())));
        }

        const QDate earliest = QDate::currentDate().addDays(-14);
        auto *popup = child<TVCShoppingComboxMenu>(child<QWidget>(dialog.get(), "yearButton"), "TVCShoppingComboxMenu");
        QVERIFY(popup);
        // The calendar opens on the earliest allowed day, so the month shown holds a chosen day,
        // blocked days before it and free days after it, as far as that day's position in the
        // month allows.
        popup->showCalendar(earliest);
        popup->show();
        QVERIFY(tvc::test::waitForWindowExposed(popup));
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/shopping-live-calendar.png")));
        TVCShoppingCalenderWidget *shown = popup->getCalendar();
        // The calendar at its width inside the popup, both month buttons on it.
        QCOMPARE(shown->width(), 7 * TVCDpiHelper::calculate(shown, 31) + 2 * TVCDpiHelper::calculate(shown, 9));
        QVERIFY(popup->rect().contains(shown->geometry()));
        for (const char *name : {"CalendarLeftMonthBtn", "CalendarRightMonthBtn"}) {
            auto *button = child<QWidget>(shown, name);
            // The button's position is relative to its own parent, so it is mapped into the
            // calendar before the rectangles are compared.
            QVERIFY2(shown->rect().contains(QRect(button->mapTo(shown, QPoint()), button->size())), name);
        }
        auto *table = shown->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(table);
        QSignalSpy picked(shown, &QCalendarWidget::clicked);
        const auto chosen = cellPaint(table, dayCell(table, earliest.day()));
        QVERIFY2(chosen.second > 20, qPrintable(QString::number(chosen.second)));
        // On the first of a month there is no earlier day in that month to look at, so this part
        // depends on the date of the run. The check for a later day below is skipped on the last
        // of a month in the same way.
        if (earliest.day() > 1) {
            const QModelIndex before = dayCell(table, earliest.day() - 1);
            const auto dimmed = cellPaint(table, before);
            // The upper limit shows that the day is dimmed, the lower one that its number is still
            // painted at all.
            QVERIFY2(dimmed.first >= 0x50 && dimmed.first <= 0x80, qPrintable(QString::number(dimmed.first)));
            QCOMPARE(dimmed.second, 0);
            // A real click on the blocked cell has to stay without effect: no signal from the
            // calendar and the selection unchanged.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(before).center());
            QCOMPARE(picked.count(), 0);
            QCOMPARE(shown->selectedDate(), earliest);
        }
        if (earliest.day() < earliest.daysInMonth()) {
            const QModelIndex after = dayCell(table, earliest.day() + 1);
            const int bright = cellPaint(table, after).first;
            QVERIFY2(bright >= 0xb0, qPrintable(QString::number(bright)));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(after).center());
            // The count is one in total, so it also confirms that the click on the blocked day has
            // not been delivered late.
            QCOMPARE(picked.count(), 1);
            QCOMPARE(picked.first().first().toDate(), earliest.addDays(1));
        }
        popup->hide();
        // The same popup is used again, so this also covers the change from the calendar to a
        // list.
        popup->showHourList(QStringLiteral("09"));
        popup->show();
        QVERIFY(tvc::test::waitForWindowExposed(popup));
        QTRY_VERIFY(popup->getListWidget()->visualItemRect(popup->getListWidget()->currentItem())
                        .intersects(popup->getListWidget()->viewport()->rect()));
        // The popup as it paints itself: a screen grab right after it maps again may still show
        // the calendar.
        QVERIFY(popup->grab().save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/shopping-live-hours.png")));
        popup->hide();
    }

    // The share-address link completes a press whose release went to another window: once the
    // left button is up it leaves its pressed look, emits clicked(false) and copies the address.
    void linkCompletesALostRelease()
    {
        serveSchedules(QJsonArray{schedule(QStringLiteral("s-4"), 2 * 86400)});
        // Declared before the dialog and so destroyed after it. The query refers to this flag, and
        // the link may ask for it as long as the dialog exists.
        std::atomic<bool> up{false};
        tvc::platform::setLeftButtonUpQuery([&up]() { return up.load(); });
        auto dialog = open(scheduleShown(QStringLiteral("s-4")), TVCPlatformApi::PrepareLive);
        auto *link = child<QPushButton>(dialog.get(), "linkButton");
        QVERIFY(link && link->isVisible());
        // Emptied first, so a text left by an earlier copy cannot satisfy the check.
        QApplication::clipboard()->clear();
        QSignalSpy clicked(link, &QAbstractButton::clicked);
        // No release follows, just as when another window receives it. The button therefore stays
        // down until the query reports that the mouse button is up.
        QTest::mousePress(link, Qt::LeftButton, {}, link->rect().center());
        QVERIFY(link->isDown());
        up = true;
        QVERIFY(waitFor([&clicked]() { return clicked.count() == 1; }, 5000));
        QVERIFY(!link->isDown());
        QCOMPARE(clicked.first().first().toBool(), false);
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("https://shop.example/view/s-4"));
        // The query is reset before the late release is sent. That release then meets a link that
        // has already completed its click, and the count has to stay at one.
        tvc::platform::setLeftButtonUpQuery({});
        QTest::mouseRelease(link, Qt::LeftButton, {}, link->rect().center());
        QCOMPARE(clicked.count(), 1);
    }

    // Go live on New: the image uploaded once, the consent answered, one signed "REAL" broadcast
    // made now; Rehearsal makes "TEST" in start mode 2; saving New sends nothing and clears the
    // share address.
    void newBroadcast_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("status");
        // The same number is expected for broadcasts and for uploads: going live or rehearsing
        // needs one of each, saving New needs neither.
        QTest::addColumn<int>("posts");
        QTest::newRow("go live") << QStringLiteral("okButton") << int(TVCPlatformApi::PrepareLive) << 1;
        QTest::newRow("rehearsal") << QStringLiteral("rehearsalButton") << int(TVCPlatformApi::PrepareLive) << 1;
        QTest::newRow("save") << QStringLiteral("okButton") << int(TVCPlatformApi::Normal) << 0;
    }
    void newBroadcast()
    {
        QFETCH(QString, press);
        QFETCH(int, status);
        QFETCH(int, posts);
        auto dialog = open(newLive(), status);
        ModalAnswerer answerer; // the consent is declined, the follower question answered
        QTest::mouseClick(dialog->findChild<QPushButton *>(press), Qt::LeftButton);
        // The dialog closes when the chain has finished. If it stays open, the message lists the
        // texts of the dialogs that came up, which usually shows where it stopped.
        QTRY_VERIFY2_WITH_TIMEOUT(!dialog->isVisible(), qPrintable(answerer.texts.join(QLatin1Char('|'))), 20000);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // The local variable from the data row hides the method of the same name, hence this->.
        QCOMPARE(this->posts().size(), posts);
        QCOMPARE(m_shop.uploader().requestCount(), posts);
        if (posts) {
            const QJsonObject body = bodyOf(this->posts().first());
            const bool rehearsal = press == QLatin1String("rehearsalButton");
            QCOMPARE(body.value("releaseLevel").toString(), rehearsal ? QStringLiteral("TEST") : QStringLiteral("REAL"));
            QCOMPARE(m_platform->getPrepareInfo().liveStartMode, rehearsal ? 2 : 1);
            QCOMPARE(body.value("title").toString(), QStringLiteral("Winter coats"));
            QVERIFY2(body.value("standByImage").toString().endsWith(QLatin1String("s1/up.png")),
                     qPrintable(body.value("standByImage").toString()));
            if (!rehearsal) {
                // The consent was declined, and going live continues all the same: the refusal is
                // sent along with the broadcast as its status.
                QCOMPARE(body.value("externalExposeAgreementStatus").toString(), QStringLiteral("NOT_AGREED"));
                QVERIFY(answerer.names.contains(QStringLiteral("TVCShoppingHostChannel")));
            }
        } else {
            // Nothing was sent, so the platform's record is where the typed values have to be
            // found.
            QCOMPARE(m_platform->getPrepareInfo().title, QStringLiteral("Winter coats"));
            QVERIFY(GoLiveStudio::store()->getChannelInfo(kUuid).value(channel_data::g_shareUrl).toString().isEmpty());
        }
    }

    // OK twice and Enter while the create runs: one broadcast.
    void oneChainAtATime()
    {
        Info info = newLive();
        info.standByImage = QStringLiteral("https://img.example/s1/up.png"); // already uploaded
        auto dialog = open(info);
        ModalAnswerer answerer;
        auto *ok = child<QPushButton>(dialog.get(), "okButton");
        // The second click and the Enter key arrive before the first request is answered, since no
        // wait lies between them. Without a guard each would start its own chain and the service
        // would get several broadcasts.
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(!dialog->isVisible(), qPrintable(answerer.texts.join(QLatin1Char('|'))), 20000);
        QCOMPARE(posts().size(), 1);
        // The record already holds a service address for the image, so uploading the local file
        // again would be wasted work.
        QCOMPARE(m_shop.uploader().requestCount(), 0);
    }

    // The stops before anything is sent: products of another store, a start 15 days back (13
    // passes), a running broadcast left without products.
    void stops()
    {
        {
            Info info = newLive();
            // Account 7777 differs from the store account 5501 set in platform(). The record is
            // otherwise valid, so OK is enabled and the stop comes from the chain's own check.
            info.shoppingProducts = {API::ProductInfo(product(2, 7777))};
            auto dialog = open(info);
            ModalAnswerer answerer;
            QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
            QTRY_VERIFY(answerer.said(QStringLiteral("another store")));
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->isChainRunning());
        }
        serveSchedules({schedule("old", -15 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png"),
                        schedule("recent", -13 * 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png")});
        // The two schedules differ in their start alone. At 15 days back the limit of 14 applies
        // and the dialog stays, at 13 days back it closes.
        for (const char *id : {"old", "recent"}) {
            const Info shown = scheduleShown(QString::fromLatin1(id));
            auto dialog = open(shown, TVCPlatformApi::Normal);
            QTRY_VERIFY(!dialog->getCurrentInfo().isInstantLiving);
            ModalAnswerer answerer;
            QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
            if (qstrcmp(id, "old") == 0) {
                QTRY_VERIFY(answerer.said(QStringLiteral("more than 14 days")));
                QVERIFY(dialog->isVisible());
            } else {
                QTRY_VERIFY(!dialog->isVisible());
                QVERIFY(!answerer.said(QStringLiteral("more than 14 days")));
            }
        }
        QVERIFY(m_shop.requestsTo("/v1/broadcast/old/edit", "PUT").isEmpty());
        {
            // With this id and the Living status the dialog takes the broadcast as running. An
            // update would go to the edit address of b-77, which is checked at the end of the
            // block.
            m_platform->getLivingInfo().id = QStringLiteral("b-77");
            Info info = newLive();
            info.shoppingProducts.clear();
            auto dialog = open(info, TVCPlatformApi::Living);
            ModalAnswerer answerer;
            // Called directly, so the check inside the handler runs whatever state the button is
            // in.
            dialog->on_okButton_clicked();
            QTRY_VERIFY(answerer.said(QStringLiteral("at least one product")));
            QVERIFY(dialog->isVisible());
            QVERIFY(m_shop.requestsTo("/v1/broadcast/b-77/edit", "PUT").isEmpty());
        }
    }

    // A changed schedule at go live is saved first (PUT), then started (PATCH); a failed save
    // starts nothing; while live OK updates the running broadcast.
    void scheduleChain()
    {
        serveSchedules({schedule("s-1", 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png")});
        const Info shown = scheduleShown(QStringLiteral("s-1"));
        // The failing save comes first. Both passes start from the same unedited record, so the
        // second one shows that nothing of the failed attempt was kept.
        for (bool saveFails : {true, false}) {
            m_shop.clearScripts();
            serveSchedules({schedule("s-1", 86400, QStringLiteral("REAL"), m_shop.address() + "/img/s1.png")});
            m_shop.script("GET", "/v1/categories", 200, compact(QJsonArray{QJsonObject{{"id", "c2"}, {"displayName", "Food"}}}));
            if (saveFails)
                m_shop.script("PUT", "/v1/broadcast/s-1/edit", 500, R"({"code":"ERROR"})");
            // Cleared in each pass, so the counts of one below do not include the requests of the
            // pass before.
            m_shop.api().clear();
            auto dialog = open(shown);
            QTRY_VERIFY(!dialog->getCurrentInfo().isInstantLiving);
            child<QLineEdit>(dialog.get(), "lineEditTitle")->setText(QStringLiteral("Renamed"));
            QTRY_VERIFY(dialog->isScheduleModified());
            ModalAnswerer answerer;
            QTest::mouseClick(child<QPushButton>(dialog.get(), "okButton"), Qt::LeftButton);
            QTRY_VERIFY2(m_shop.requestsTo("/v1/broadcast/s-1/edit", "PUT").size() == 1,
                         qPrintable(answerer.texts.join(QLatin1Char('|'))));
            QCOMPARE(bodyOf(m_shop.requestsTo("/v1/broadcast/s-1/edit", "PUT").first()).value("title").toString(),
                     QStringLiteral("Renamed"));
            if (saveFails) {
                // The start request would come after the save, so its absence can be judged only
                // when the chain has ended.
                QTRY_VERIFY(!dialog->isChainRunning());
                QVERIFY(dialog->isVisible());
                QVERIFY(m_shop.requestsTo("/v1/broadcast/s-1/onair", "PATCH").isEmpty());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 20000);
                QCOMPARE(m_shop.requestsTo("/v1/broadcast/s-1/onair", "PATCH").size(), 1);
                // The schedule already exists at the service, so going live starts it and must not
                // create a second broadcast.
                QVERIFY(posts().isEmpty());
            }
        }
        m_platform->getLivingInfo().id = QStringLiteral("b-88");
        auto dialog = open(newLive(), TVCPlatformApi::Living);
        child<QLineEdit>(dialog.get(), "lineEditTitle")->setText(QStringLiteral("Now live"));
        ModalAnswerer answerer;
        QTRY_VERIFY(dialog->isInputValid());
        // While live the same handler leads to an update: one PUT for the running broadcast's id,
        // carrying the new title.
        dialog->on_okButton_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 20000);
        const auto updates = m_shop.requestsTo("/v1/broadcast/b-88/edit", "PUT");
        QCOMPARE(updates.size(), 1);
        QCOMPARE(bodyOf(updates.first()).value("title").toString(), QStringLiteral("Now live"));
    }
};

TVC_TEST_MAIN_STUDIO(tst_shopping_liveinfo)

#include "tst_shopping_liveinfo.moc"
