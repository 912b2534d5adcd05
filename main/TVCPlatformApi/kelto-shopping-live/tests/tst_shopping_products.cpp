// The live-info product list and the product dialog against the shopping-live stand-in: fixing
// (limit, positions), removing (never the last while live), the 30 limit, reloads by number (an
// unchanged set sends nothing, a quick failure keeps the indicator and leaves the list not
// loaded until a retry), minors, the first add fixing the last product and a reordered set
// changing nothing; the dialog's tabs by account type and stored tab, the Recent page of a store
// seller, stale store answers, address or keyword, clearing mid-search, its 30 limit and its OK
// checks.
#include "KeltoShoppingTestChannel.h"
#include "ModalAnswerer.h"

#include "TVCApp.h"
#include "TVCTranslator.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEProductDialogView.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCLoadingView.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using namespace shopping_test;
using tvc::test::ModalAnswerer;
using API = TVCKeltoShoppingLIVEAPI;
using Platform = TVCPlatformKeltoShoppingLIVE;
using List = TVCLiveInfoKeltoShoppingLIVEProductList;
using Dialog = TVCKeltoShoppingLIVEProductDialogView;
using Manager = TVCKeltoShoppingLIVEDataManager;
using ProductInfo = API::ProductInfo;

namespace {

// The account number that productJson() uses by default and that platform() stores as the user's
// storeAccountNo, so a product made without an explicit account belongs to the signed-in store.
// Tests that need a foreign product use account 7777 instead.
constexpr qint64 kOwnStore = 5501;

QJsonObject productJson(qint64 number, qint64 account = kOwnStore, bool minors = true)
{
    return QJsonObject{{"productNo", number},
                       {"key", QStringLiteral("k%1").arg(number)},
                       {"accountNo", account},
                       {"channelNo", QStringLiteral("ch-%1").arg(account)},
                       {"productName", QStringLiteral("Coat %1").arg(number)},
                       {"productStatus", "SALE"},
                       {"price", 1000 + number},
                       {"isMinorPurchasable", minors}};
}

// Goes through the same JSON constructor as a service reply. The represent flag is set afterwards
// because productJson() carries no such field; here it marks a product as fixed.
ProductInfo product(qint64 number, bool represent = false, bool minors = true)
{
    ProductInfo info(productJson(number, kOwnStore, minors));
    info.represent = represent;
    return info;
}

// Fixed products come first, then the normal ones, in the given order: ({4, 2}, {7}) yields 4 and
// 2 with represent set, then 7 without it.
QList<ProductInfo> products(std::initializer_list<qint64> fixed, std::initializer_list<qint64> normal)
{
    QList<ProductInfo> list;
    for (qint64 n : fixed)
        list.append(product(n, true));
    for (qint64 n : normal)
        list.append(product(n));
    return list;
}

// Reduces a list to its numbers in list order, so comparing the result checks the order as well as
// the contents.
QList<qint64> numbers(const QList<ProductInfo> &list)
{
    QList<qint64> out;
    for (const ProductInfo &p : list)
        out.append(p.productNo);
    return out;
}

// Returns the first value under the name. A missing parameter gives a null string, which reads as
// 0 through toInt() and splits into no product numbers.
QString query(const RecordedRequest &request, const QString &name)
{
    for (const auto &item : request.queryItems)
        if (item.first == name)
            return item.second;
    return QString();
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The answer to a numbers request: every asked product the account range knows.
HttpTestResponse byNumbers(const RecordedRequest &request, qint64 otherStoreFrom = 1000)
{
    QJsonObject found;
    for (const QString &text : query(request, "productNos").split(',', Qt::SkipEmptyParts)) {
        // The number itself picks the owner: with the default limit of 1000, product 5 belongs to
        // kOwnStore and product 1001 to account 7777. Tests get a foreign product just by choosing
        // a number from 1000 up.
        const qint64 number = text.toLongLong();
        // The reply is an object keyed by the number as text, not an array, so a test can make a
        // product disappear by removing its key.
        found.insert(text, productJson(number, number >= otherStoreFrom ? 7777 : kOwnStore));
    }
    return HttpTestResponse::json(compact(found));
}

// A page of results as the store and search requests receive it. The total is whatever the caller
// claims and is not counted from the numbers, so 20 products with a total of 60 announce that more
// pages follow.
QJsonObject page(const QList<qint64> &numbers, int pageNo, int total)
{
    QJsonArray list;
    for (qint64 n : numbers)
        list.append(productJson(n));
    return QJsonObject{{"list", list}, {"page", pageNo}, {"totalCount", total}};
}

// Looks through the whole tree below the parent and gives null unless both type and object name
// match. The object names of the widgets are therefore part of what these tests depend on.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// A picture of the widget for a person to look at, when TVC_SHOTS_DIR names a folder.
void shot(QWidget *widget, const char *name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("TVC_SHOTS_DIR"));
    if (!dir.isEmpty())
        widget->grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Runs `body` with the dialog once it is the active modal window.
void whenDialogOpens(const std::function<void(Dialog *)> &body)
{
    // Has to be called before the click that opens the dialog: that click returns only after the
    // modal dialog has closed, so the body can run only from a timer fired inside the dialog's own
    // event loop.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, body]() {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // Null means that no modal window is up yet or that it is another kind of window, such as
        // a message box; the timer then simply tries again.
        if (!dialog)
            return;
        // Stopped before the body runs, because the body waits with QTRY macros that process
        // events; a timer still running would find the same dialog and start the body a second
        // time. The timer is still emitting its signal here, hence deleteLater() instead of
        // delete.
        poll->stop();
        poll->deleteLater();
        body(dialog);
    });
    poll->start(20);
}

// The same button adds and removes: a click on a row that is already added takes the product out
// again.
QPushButton *addButtonOf(Dialog::Row *row)
{
    return row->findChild<QPushButton *>(QStringLiteral("addRemoveButton"));
}

// Searches the rows of one tab, since a product can have a row on several tabs. Gives null when
// the tab has no row for the number.
Dialog::Row *rowOf(Dialog *dialog, Dialog::Tab tab, qint64 number)
{
    for (Dialog::Row *row : dialog->rowsOf(tab))
        if (row->productNo() == number)
            return row;
    return nullptr;
}

} // namespace

class tst_shopping_products : public QObject {
    Q_OBJECT

    KeltoShoppingStandIn m_service;
    // Owned here, while lists and dialogs are handed the raw pointer. They are locals of the test
    // functions and so are gone before cleanup() frees the platform.
    std::unique_ptr<Platform> m_platform;
    // A member because installTranslator() does not take ownership, so the translator has to stay
    // alive while it is installed.
    TVCTranslator m_translator;

    // Replaces the current platform, so a list or dialog built on the previous one must be
    // destroyed before the next call. The service id selects the account type: "STORE" is a store
    // seller, the default "SELECTIVE" is not.
    Platform *platform(const QString &serviceId = QStringLiteral("SELECTIVE"))
    {
        m_platform.reset();
        seedChannel();
        m_platform = std::make_unique<Platform>();
        m_platform->setInitData(shoppingRecord());
        // Taken by reference on purpose: the assignments below have to change the platform's own
        // user record, not a copy.
        API::KeltoShoppingUserInfo &user = m_platform->getUserInfo();
        user.broadcasterId = QString::fromLatin1(KeltoShoppingStandIn::kBroadcasterId);
        user.serviceId = serviceId;
        user.nickname = QStringLiteral("Seller");
        user.storeAccountNo = QString::number(kOwnStore);
        return m_platform.get();
    }

    // The list is shown because isVisible() of a child is false as long as its window is hidden,
    // and many checks ask which page, badge or label is visible.
    std::unique_ptr<List> list(bool living = false)
    {
        auto made = std::make_unique<List>();
        made->setPlatform(platform());
        made->setIsLiving(living);
        made->resize(600, 800);
        made->show();
        return made;
    }

    // Counts requests whose path matches exactly since init() cleared the record, so
    // "/v1/products/search" does not count towards "/v1/products". The comparison adds 1 for a
    // match and 0 otherwise.
    int requests(const QByteArray &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : m_service.api().requests())
            count += request.path == path;
        return count;
    }

    // Names the page on display by trying the four candidates in turn. Null means that none of
    // them is visible, which is what a pending list is expected to show.
    static QWidget *visiblePage(List *list)
    {
        for (const char *name : {"productPage", "noProductPage", "scheNoProductWidget", "noNetPage"}) {
            QWidget *page = child<QWidget>(list, name);
            if (page && page->isVisible())
                return page;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_service.start());
        // Pictures carry the program's own texts.
        if (!qEnvironmentVariableIsEmpty("TVC_SHOTS_DIR")) {
            QDir::setCurrent(tvc::test::treePath(TVC_PROGRAM_DIR));
            QVERIFY(static_cast<TVCApp *>(qApp)->InitLocale());
            QCoreApplication::installTranslator(&m_translator);
        }
    }

    // Qt Test runs this before each test function and again before each data row. The data manager
    // is a singleton, so recent products, keywords and the stored tab would otherwise leak from
    // one test into the next.
    void init()
    {
        m_service.api().clearRoutes();
        m_service.api().clear();
        // The fallback for paths without a route of their own: an empty object instead of an
        // error.
        m_service.answerAll(HttpTestResponse::json("{}"));
        QVERIFY(writeSettings(m_service));
        // The default answer for product numbers. Tests that need deleted products or a failure
        // register another route for the same path, which takes the place of this one.
        m_service.api().route("GET", "/v1/products", [](const RecordedRequest &r) { return byNumbers(r); });
        Manager::instance()->clearRecentProducts();
        Manager::instance()->clearSearchKeywords();
        Manager::instance()->clearLatestUseTab(true);
    }

    // Runs after the locals of the test function are gone, so no list or dialog still points at
    // the platform.
    void cleanup() { m_platform.reset(); }

    // ---- list

    void splitAndBadge()
    {
        // Passing false to setProducts() shows the given products as they are, without asking the
        // service, so the result can be checked straight away.
        auto shown = list();
        shown->setProducts(products({4, 2}, {7, 9, 1}), false);
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{4, 2, 7, 9, 1}));
        QCOMPARE(shown->getProducts().at(1).represent, true);
        QCOMPARE(shown->getProducts().at(2).represent, false);
        const auto rows = shown->rows();
        QCOMPARE(rows.size(), 5);
        QVERIFY(rows.at(0)->isFixed() && rows.at(1)->isFixed() && !rows.at(2)->isFixed());
        QCOMPARE(visiblePage(shown.get())->objectName(), QStringLiteral("productPage"));
        QVERIFY(shown->badge()->isVisible());
        QCOMPARE(shown->badge()->text(), QStringLiteral("5"));
        // The property holds the number of digits in the badge: 1 for "5", and 2 for the twelve
        // products set below.
        QCOMPARE(shown->badge()->property("textLength").toInt(), 1);
        QList<ProductInfo> many;
        for (int i = 1; i <= 12; ++i)
            many.append(product(i));
        shown->setProducts(many, false);
        QCOMPARE(shown->badge()->property("textLength").toInt(), 2);
        // Rows already lent are refilled in place, surplus ones go back.
        QCOMPARE(shown->rows().mid(0, 5), rows);
        shown->setProducts({}, false);
        QVERIFY(shown->rows().isEmpty());
        QVERIFY(!shown->badge()->isVisible());
        QCOMPARE(visiblePage(shown.get())->objectName(), QStringLiteral("noProductPage"));
        // A scheduled empty list shows its own page, a pending one none.
        shown->setIsScheduled(true);
        QCOMPARE(visiblePage(shown.get())->objectName(), QStringLiteral("scheNoProductWidget"));
        shown->setProductsPending(true);
        QVERIFY(!visiblePage(shown.get()));
    }

    void fixAndUnfix()
    {
        // Has to exist before the clicks, since it answers the modal message that would otherwise
        // block the test, and it records the message text. Starting from 1, 2, 3 fixed and 4, 5
        // normal, the test refuses 5, unfixes 2 and then fixes 5, which fits because only 1 and 3
        // are still fixed.
        ModalAnswerer answerer;
        auto shown = list();
        shown->setProducts(products({1, 2, 3}, {4, 5}), false);
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        const auto rowFor = [&](qint64 n) {
            for (auto *row : shown->rows())
                if (row->productNo() == n)
                    return row;
            // The cast gives both returns the same type; a bare nullptr would make the lambda's
            // deduced return type ambiguous.
            return static_cast<List::ItemView *>(nullptr);
        };
        // Looks the row up again for each click, because the order changes after a move and a
        // remembered row may by then show another product.
        const auto fixButton = [&](qint64 n) { return rowFor(n)->findChild<QPushButton *>("fixButton"); };
        // A fourth is refused.
        fixButton(5)->click();
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{1, 2, 3, 4, 5}));
        // A refused click must not announce a change, so the two signals counted at the end belong
        // to the unfix and the fix.
        QCOMPARE(changes.size(), 0);
        // The fix button of a fixed row unfixes it, wherever it is: it becomes the first normal.
        fixButton(2)->click();
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{1, 3, 2, 4, 5}));
        QCOMPARE(shown->rows().at(2)->productNo(), qint64(2));
        QVERIFY(!shown->rows().at(2)->isFixed());
        // A fixed one goes to the top.
        fixButton(5)->click();
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{5, 1, 3, 2, 4}));
        QCOMPARE(shown->rows().at(0)->productNo(), qint64(5));
        QVERIFY(shown->rows().at(0)->isFixed());
        // Index 2 is product 3, the last of the fixed group 5, 1, 3: putting 5 on top must not
        // push another product out of that group.
        QCOMPARE(shown->getProducts().at(2).represent, true);
        QCOMPARE(changes.size(), 2);
        // The signal's argument is true for a change made by the user; a finished reload sends
        // false, as reloadByNumbers() checks.
        QVERIFY(changes.at(0).at(0).toBool() && changes.at(1).at(0).toBool());
    }

    void removeProducts_data()
    {
        QTest::addColumn<bool>("living");
        QTest::newRow("live") << true;
        QTest::newRow("not live") << false;
    }
    void removeProducts()
    {
        // Two products are removed one after the other. The first removal succeeds in both rows
        // and gives one signal. The second is refused with a message while live, leaving one
        // signal and one product; otherwise it gives a second signal and an empty list.
        QFETCH(bool, living);
        ModalAnswerer answerer;
        auto shown = list(living);
        shown->setProducts(products({1}, {2}), false);
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        shown->rows().at(1)->findChild<QPushButton *>("removeButton")->click();
        QCOMPARE(numbers(shown->getProducts()), QList<qint64>{1});
        // The last one stays while live; otherwise the empty page follows.
        shown->rows().at(0)->findChild<QPushButton *>("removeButton")->click();
        QCOMPARE(shown->productNoCount(), living ? 1 : 0);
        QCOMPARE(answerer.texts.size(), living ? 1 : 0);
        QCOMPARE(changes.size(), living ? 1 : 2);
        QCOMPARE(visiblePage(shown.get())->objectName(),
                 living ? QStringLiteral("productPage") : QStringLiteral("noProductPage"));
    }

    void thirtyDisablesAdding()
    {
        auto shown = list();
        QList<ProductInfo> thirty;
        for (int i = 1; i <= 30; ++i)
            thirty.append(product(i, i == 1));
        shown->setProducts(thirty, false);
        auto *add = child<QPushButton>(shown.get(), "ppAddButton");
        QVERIFY(!add->isEnabled());
        // The add button of the empty page is checked too, although that page is hidden: the limit
        // has to hold for both buttons, not just for the visible one.
        QVERIFY(!child<QPushButton>(shown.get(), "nppAddButton")->isEnabled());
        // Leaves 29 products, one below the limit, so adding has to become possible again.
        shown->rows().last()->findChild<QPushButton *>("removeButton")->click();
        QVERIFY(add->isEnabled());
    }

    void reloadByNumbers()
    {
        auto shown = list();
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        // Passing true asks the service for these numbers. The list counts as not loaded until the
        // answer is in, and productChangedOrUpdated marks that moment.
        shown->setProducts(products({3}, {8, 9}), true);
        QVERIFY(!shown->isProductsLoaded());
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QVERIFY(shown->isProductsLoaded());
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{3, 8, 9}));
        QCOMPARE(requests("/v1/products"), 1);
        // The same numbers: rows stay, nothing is asked.
        const auto rows = shown->rows();
        // Nothing is waited for here; the proof comes with the request count at the end. Had this
        // repeat sent a request, the total would be 3 instead of 2.
        shown->setProducts(products({3}, {8, 9}), true);
        QCOMPARE(shown->rows(), rows);
        // Positive control: a changed set is asked for.
        shown->setProducts(products({3}, {8}), true);
        QTRY_COMPARE(changes.size(), 2);
        QCOMPARE(requests("/v1/products"), 2);
    }

    // Products the service no longer has fail nothing: the others load, each deleted one is a
    // marked row in its place, never sent, and removed like any other.
    void deletedProductsAreMarked()
    {
        // Starts from the normal reply and takes 3 and 8 out of it, so the request succeeds but
        // leaves two of the three asked products unanswered.
        m_service.api().route("GET", "/v1/products", [](const RecordedRequest &r) {
            QJsonObject found = QJsonDocument::fromJson(byNumbers(r).body).object();
            found.remove(QStringLiteral("3"));
            found.remove(QStringLiteral("8"));
            return HttpTestResponse::json(compact(found));
        });
        auto shown = list();
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        shown->setProducts(products({3}, {8, 9}), true);
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(shown->isProductsLoaded());
        QCOMPARE(visiblePage(shown.get())->objectName(), QStringLiteral("productPage"));
        const auto rows = shown->rows();
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            // Rows keep the order 3, 8, 9, so the first two are the deleted ones: one fixed and
            // one normal, which covers both groups.
            const bool gone = i < 2;
            QCOMPARE(rows.at(i)->productNo(), (QList<qint64>{3, 8, 9}).at(i));
            QCOMPARE(rows.at(i)->info().missing, gone);
            QLabel *status = child<QLabel>(rows.at(i), "statusLabel");
            QCOMPARE(status->isVisible(), gone);
            if (gone)
                QVERIFY(status->text().contains(QLatin1String("Status.Missing")));
            QCOMPARE(child<QPushButton>(rows.at(i), "fixButton")->isEnabled(), !gone);
            QVERIFY(child<QPushButton>(rows.at(i), "removeButton")->isEnabled());
        }
        QVERIFY(rows.at(0)->isFixed());
        // The two getters differ here: getProducts() leaves out the deleted products, while
        // getProductNos() still names them until their rows are removed.
        QCOMPARE(numbers(shown->getProducts()), QList<qint64>{9});
        QCOMPARE(shown->getProductNos(), (QList<qint64>{3, 8, 9}));
        // Taken before the removals, so the last check shows that removing deleted products sends
        // no new request.
        const int asked = requests("/v1/products");
        rows.at(1)->findChild<QPushButton *>("removeButton")->click();
        shown->rows().at(0)->findChild<QPushButton *>("removeButton")->click();
        QCOMPARE(shown->getProductNos(), QList<qint64>{9});
        QCOMPARE(shown->rows().size(), 1);
        QCOMPARE(requests("/v1/products"), asked);
    }

    // A reload failing quickly keeps its indicator 300 ms; the list is not loaded until a retry.
    void reloadFailure()
    {
        // The 50 ms delay is well below the 300 ms the indicator stays, so the failure arrives
        // while the indicator still has to be on screen.
        m_service.api().route("GET", "/v1/products", HttpTestResponse::json(R"({"code":500})", 500).delayed(50));
        auto shown = list();
        // Both start at the value that fails the checks below, so the test cannot pass unless the
        // slot has really run.
        bool indicatorAtFailure = false, failedPageAtFailure = true;
        // The state is captured at the moment of the signal. Reading it after QTRY_COMPARE would
        // be too late to be reliable, since that macro processes events while it waits and the
        // indicator may be gone by then.
        connect(shown.get(), &List::productChangedOrUpdated, this, [&]() {
            indicatorAtFailure = shown->findChild<TVCLoadingView *>() != nullptr;
            failedPageAtFailure = child<QWidget>(shown.get(), "noNetPage")->isVisible();
        });
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        shown->setProducts(products({3}, {8}), true);
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(indicatorAtFailure);
        QVERIFY(!failedPageAtFailure);
        QTRY_VERIFY(child<QWidget>(shown.get(), "noNetPage")->isVisible());
        QVERIFY(!shown->findChild<TVCLoadingView *>());
        QVERIFY(child<QLabel>(shown.get(), "noNetTipLabel")->text().contains("ProductInfoUpdateApiFailedTip")
                || !child<QLabel>(shown.get(), "noNetTipLabel")->text().isEmpty());
        QVERIFY(shown->getProducts().isEmpty());
        QVERIFY(!shown->isProductsLoaded());
        // The numbers survive the failure although no products are held; they are what the retry
        // button asks for.
        QCOMPARE(shown->getProductNos(), (QList<qint64>{3, 8}));
        // The retry asks for the same numbers.
        m_service.api().route("GET", "/v1/products", [](const RecordedRequest &r) { return byNumbers(r); });
        child<QPushButton>(shown.get(), "noNetRetryButton")->click();
        QTRY_VERIFY(shown->isProductsLoaded());
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{3, 8}));
    }

    void minorsRestricted_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QList<qint64>>("left");
        // Product 2 is the one minors may not buy. Closing the message keeps 1 and 2; Apply stands
        // for deleting and leaves just 1.
        QTest::newRow("close keeps") << int(QDialogButtonBox::Close) << QList<qint64>{1, 2};
        QTest::newRow("delete removes") << int(QDialogButtonBox::Apply) << QList<qint64>{1};
    }
    void minorsRestricted()
    {
        QFETCH(int, answer);
        QFETCH(QList<qint64>, left);
        ModalAnswerer answerer;
        // Set before setProducts(), because the question comes up inside that call, even without a
        // reload.
        answerer.answer = QDialogButtonBox::StandardButton(answer);
        auto shown = list();
        QList<ProductInfo> given{product(1, true), product(2, false, false)};
        shown->setProducts(given, false);
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(numbers(shown->getProducts()), left);
        QCOMPARE(shown->getProductNos(), left);
        QCOMPARE(shown->rows().size(), left.size());
    }

    // The first add to an empty list fixes the last chosen; the same set in another order is no change.
    void addThroughDialog()
    {
        // Fills the Recent page, and the stored tab 0 makes the dialog open on it. The product
        // details come from the default numbers route set in init().
        Manager::instance()->addRecentProducts({3, 2, 1});
        Manager::instance()->setLatestUseTab(0);
        auto shown = list();
        QSignalSpy changes(shown.get(), &List::productChangedOrUpdated);
        whenDialogOpens([](Dialog *dialog) {
            QTRY_COMPARE(dialog->rowsOf(Dialog::RecentTab).size(), 3);
            addButtonOf(rowOf(dialog, Dialog::RecentTab, 2))->click();
            addButtonOf(rowOf(dialog, Dialog::RecentTab, 3))->click();
            shot(dialog, "product-dialog-recent.png");
            child<QPushButton>(dialog, "okButton")->click();
        });
        // Returns only after the dialog has been closed by OK, so the results can be checked
        // without waiting. Product 2 was added first and 3 last, so 3 becomes the fixed one and
        // the list reads 3, 2.
        child<QPushButton>(shown.get(), "nppAddButton")->click();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{3, 2}));
        QVERIFY(shown->rows().at(0)->isFixed());
        QVERIFY(!shown->rows().at(1)->isFixed());
        QCOMPARE(Manager::instance()->getAllRecentProductNos().first(), qint64(3));

        whenDialogOpens([](Dialog *dialog) {
            QTRY_COMPARE(dialog->rowsOf(Dialog::RecentTab).size(), 3);
            addButtonOf(rowOf(dialog, Dialog::RecentTab, 3))->click(); // off
            addButtonOf(rowOf(dialog, Dialog::RecentTab, 3))->click(); // on again, now last
            child<QPushButton>(dialog, "okButton")->click();
        });
        child<QPushButton>(shown.get(), "ppAddButton")->click();
        // Still 1: taking 3 out and adding it again changes the order of choice but not the set,
        // so no signal is sent and 3 stays fixed in front.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(numbers(shown->getProducts()), (QList<qint64>{3, 2}));
    }

    // ---- dialog

    void firstTab_data()
    {
        // Tabs are numbered 0 for Recent, 1 for Store and 2 for Search; a stored value of -1 means
        // none. A store seller has no Search tab, so a stored 2 falls back to 1. With nothing
        // stored, the dialog opens on Recent if there are recent products and on Store if there
        // are none.
        QTest::addColumn<QString>("serviceId");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("recent");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("search");
        QTest::newRow("selective, stored search") << "SELECTIVE" << 2 << false << 2 << true;
        QTest::newRow("store seller, stored search") << "STORE" << 2 << true << 1 << false;
        QTest::newRow("none stored, recent exist") << "SELECTIVE" << -1 << true << 0 << true;
        QTest::newRow("none stored, no recent") << "SELECTIVE" << -1 << false << 1 << true;
        QTest::newRow("stored store") << "STORE" << 1 << true << 1 << false;
    }
    void firstTab()
    {
        QFETCH(QString, serviceId);
        QFETCH(int, stored);
        QFETCH(bool, recent);
        QFETCH(int, tab);
        QFETCH(bool, search);
        if (recent)
            Manager::instance()->addRecentProduct(5);
        Manager::instance()->clearLatestUseTab(false);
        Manager::instance()->setLatestUseTab(stored);
        Dialog dialog(platform(serviceId), {}, false, false);
        QCOMPARE(dialog.currentTab(), tab);
        // Asks isHidden() because this dialog is not shown: isVisible() would be false for the
        // button in both cases, while isHidden() tells whether the button itself was hidden.
        QCOMPARE(!child<QPushButton>(&dialog, "searchButton")->isHidden(), search);
        // Opening the dialog also stores the tab it settled on, so the stored 2 of a store seller
        // is replaced by 1.
        QCOMPARE(Manager::instance()->getLatestUseTab(), tab);
    }

    void recentOfStoreSeller()
    {
        // By the rule in byNumbers(), 1001 and 1002 come back with account 7777 and are left out
        // for a store seller. The other two appear with the latest added first: 6, then 5.
        Manager::instance()->addRecentProducts({1001, 5, 1002, 6});
        Dialog dialog(platform(QStringLiteral("STORE")), {}, false, false);
        QTRY_COMPARE(dialog.rowsOf(Dialog::RecentTab).size(), 2);
        QCOMPARE(dialog.rowsOf(Dialog::RecentTab).at(0)->productNo(), qint64(6));
        QCOMPARE(dialog.rowsOf(Dialog::RecentTab).at(1)->productNo(), qint64(5));
    }

    // Every change of the store field searches; only the latest answer fills the list.
    void storeTypingStaleDropped()
    {
        Manager::instance()->setLatestUseTab(1);
        // Each search text has its own answer size: three products for the empty field, one for
        // "c" and two for "co". The row count therefore tells which answer filled the list, and
        // the 400 ms delay makes the answer for "c" arrive last.
        m_service.api().route("GET", "/v1/stores/caster-9/products", [](const RecordedRequest &r) {
            const QString name = query(r, "productName");
            if (name == QLatin1String("co"))
                return HttpTestResponse::json(compact(page({21, 22}, 1, 2)));
            if (name == QLatin1String("c"))
                return HttpTestResponse::json(compact(page({11}, 1, 1))).delayed(400);
            return HttpTestResponse::json(compact(page({1, 2, 3}, 1, 3)));
        });
        Dialog dialog(platform(QStringLiteral("STORE")), {}, false, false);
        QTRY_COMPARE(dialog.rowsOf(Dialog::StoreTab).size(), 3);
        auto *field = child<QLineEdit>(&dialog, "storeSearchBarLineEdit");
        field->setText(QStringLiteral("c"));
        field->setText(QStringLiteral("co"));
        QTRY_COMPARE(dialog.rowsOf(Dialog::StoreTab).size(), 2);
        // The slow answer for "c" comes later and is dropped.
        QTRY_VERIFY(m_service.api().requestCount() > 0);
        // Longer than the 400 ms delay, so the late answer has had its chance to arrive; had it
        // been used, the list would now hold one row, product 11.
        QTest::qWait(600);
        QCOMPARE(dialog.rowsOf(Dialog::StoreTab).size(), 2);
        QCOMPARE(dialog.rowsOf(Dialog::StoreTab).at(0)->productNo(), qint64(21));
        QCOMPARE(dialog.storeState(), Dialog::StoreState::List);
        dialog.show();
        shot(&dialog, "product-dialog-store.png");
    }

    void addressOrKeyword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("address") << "https://shop.example/p/1" << QByteArray("/v1/products/url") << false;
        QTest::newRow("capitals") << "HTTPS://shop.example/p/1" << QByteArray("/v1/products/search") << true;
        QTest::newRow("leading space") << " https://shop.example/p/1" << QByteArray("/v1/products/search") << true;
        QTest::newRow("keyword") << "coat" << QByteArray("/v1/products/search") << true;
    }
    void addressOrKeyword()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, path);
        QFETCH(bool, remembered);
        Manager::instance()->setLatestUseTab(2);
        // The address request answers with a single bare product, the keyword request with a page
        // of two. The row count checked below thus also shows which kind of reply was read.
        m_service.api().route("GET", "/v1/products/url", HttpTestResponse::json(compact(productJson(41))));
        m_service.api().route("GET", "/v1/products/search", HttpTestResponse::json(compact(page({51, 52}, 1, 2))));
        Dialog dialog(platform(), {}, false, false);
        dialog.show();
        auto *field = child<QLineEdit>(&dialog, "searchSearchBarLineEdit");
        field->setText(typed);
        QCOMPARE(requests("/v1/products/search") + requests("/v1/products/url"), 0); // typing never searches
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(requests(path), 1);
        QTRY_VERIFY(!dialog.rowsOf(Dialog::SearchTab).isEmpty());
        QCOMPARE(dialog.rowsOf(Dialog::SearchTab).size(), path == "/v1/products/url" ? 1 : 2);
        if (typed == QLatin1String("coat"))
            shot(&dialog, "product-dialog-search.png");
        // The keyword is looked up exactly as typed, so the entry with a leading space must have
        // been stored with that space.
        QCOMPARE(Manager::instance()->getSearchKeywords().contains(typed), remembered);
    }

    // Clearing while a search runs: its answer is dropped and the keywords show.
    void clearMidSearch()
    {
        Manager::instance()->setLatestUseTab(2);
        Manager::instance()->addSearchKeyword(QStringLiteral("hat"));
        m_service.api().route("GET", "/v1/products/search",
                              HttpTestResponse::json(compact(page({51}, 1, 1))).delayed(300));
        Dialog dialog(platform(), {}, false, false);
        dialog.show();
        QCOMPARE(dialog.searchState(), Dialog::SearchState::Keywords);
        QCOMPARE(dialog.keywordButtons().size(), 1);
        shot(&dialog, "product-dialog-keywords.png");
        auto *field = child<QLineEdit>(&dialog, "searchSearchBarLineEdit");
        field->setText(QStringLiteral("coat"));
        QTest::keyClick(field, Qt::Key_Return);
        // The state changes on Return itself, before the answer delayed by 300 ms, and the keyword
        // is stored just as early: "coat" joins "hat", which makes two buttons.
        QCOMPARE(dialog.searchState(), Dialog::SearchState::Results);
        QCOMPARE(dialog.keywordButtons().size(), 2);
        child<QPushButton>(&dialog, "searchSearchBarClearButton")->click();
        QCOMPARE(dialog.searchState(), Dialog::SearchState::Keywords);
        // Clearing does not take the request back: it still reaches the service, and only its
        // answer is ignored. The 500 ms wait below outlasts the 300 ms delay.
        QTRY_COMPARE(requests("/v1/products/search"), 1);
        QTest::qWait(500);
        QVERIFY(dialog.rowsOf(Dialog::SearchTab).isEmpty());
        QCOMPARE(dialog.searchState(), Dialog::SearchState::Keywords);
        // A keyword button searches again.
        m_service.api().route("GET", "/v1/products/search", HttpTestResponse::json(compact(page({61}, 1, 1))));
        // The newest keyword comes first, so index 1 is the older "hat". The route was replaced
        // just above, so this search gets product 61 without a delay.
        dialog.keywordButtons().at(1)->click();
        QTRY_COMPARE(dialog.rowsOf(Dialog::SearchTab).size(), 1);
        QCOMPARE(field->text(), QStringLiteral("hat"));
    }

    void nextPageAndRetry()
    {
        Manager::instance()->setLatestUseTab(2);
        // The number of failures still to give, counted down by the route below, which captures it
        // by reference.
        int failSecond = 1;
        m_service.api().route("GET", "/v1/products/search", [&failSecond](const RecordedRequest &r) {
            const int asked = query(r, "page").toInt();
            QList<qint64> numbers;
            // Twenty numbers per page that do not overlap: page 0 gives 100 to 119, page 1 gives
            // 200 to 219.
            for (int i = 0; i < 20; ++i)
                numbers.append(100 * (asked + 1) + i);
            // The order of the two conditions matters: the first page must not use up the failure.
            // Page 0 skips the countdown, the first request for page 1 finds 1 and fails, and the
            // retry finds 0 and is answered.
            if (asked >= 1 && failSecond-- > 0)
                return HttpTestResponse::json(R"({"code":500})", 500);
            // The reply names the page to ask for next, so the answer to page 0 says 1. The total
            // of 60 stands for three pages and keeps the dialog asking for more after the first 20
            // rows.
            return HttpTestResponse::json(compact(page(numbers, asked + 1, 60)));
        });
        Dialog dialog(platform(), {}, false, false);
        dialog.show();
        auto *field = child<QLineEdit>(&dialog, "searchSearchBarLineEdit");
        field->setText(QStringLiteral("coat"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(dialog.rowsOf(Dialog::SearchTab).size(), 20);
        auto *bar = child<QScrollArea>(&dialog, "searchScrollArea")->verticalScrollBar();
        // The rows need to be laid out before there is a range to scroll; with a maximum of 0 the
        // next step would not move the bar.
        QTRY_VERIFY(bar->maximum() > 0);
        // The next page is the one the reply named; its failure sets no state, a new end retries.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(requests("/v1/products/search"), 2);
        QCOMPARE(query(m_service.api().lastRequest(), "page"), QStringLiteral("1"));
        // The failure arms a new watcher for the same page.
        auto *area = child<QScrollArea>(&dialog, "searchScrollArea");
        QTRY_VERIFY(area->findChild<TVCLoadNextPage *>());
        QCOMPARE(dialog.searchState(), Dialog::SearchState::Results);
        QCOMPARE(dialog.rowsOf(Dialog::SearchTab).size(), 20);
        // The bar has to leave the end first: setting a slider to the value it already has emits
        // no signal, so the dialog would not notice a second arrival at the end.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTRY_COMPARE(dialog.rowsOf(Dialog::SearchTab).size(), 40);
        QCOMPARE(query(m_service.api().lastRequest(), "page"), QStringLiteral("1"));
    }

    void limitOfThirty()
    {
        // Products 1 to 30 are already chosen when the dialog opens, so the choice is full, while
        // the recent products 31 and 32 are not part of it. Adding 32 brings one message and
        // changes neither the selection nor the row.
        ModalAnswerer answerer;
        Manager::instance()->addRecentProducts({31, 32});
        Manager::instance()->setLatestUseTab(0);
        QList<ProductInfo> thirty;
        for (int i = 1; i <= 30; ++i)
            thirty.append(product(i));
        Dialog dialog(platform(), thirty, false, false);
        QTRY_COMPARE(dialog.rowsOf(Dialog::RecentTab).size(), 2);
        Dialog::Row *row = rowOf(&dialog, Dialog::RecentTab, 32);
        addButtonOf(row)->click();
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(!dialog.isProductSelected(32));
        QVERIFY(!row->isAdded());
        // A product added on one page shows as added on the others.
        Dialog::Row *first = rowOf(&dialog, Dialog::RecentTab, 31);
        QVERIFY(!first->isAdded());
        QCOMPARE(dialog.selectedProductNos().size(), 30);
    }

    void okChecks()
    {
        ModalAnswerer answerer;
        // Live with nothing chosen: told, the dialog stays.
        {
            // The third argument opens the dialog as live. The block around it matters: this
            // dialog must be gone before platform() is called again below, because that call
            // destroys the platform it uses.
            Dialog dialog(platform(), {}, true, false);
            QSignalSpy accepted(&dialog, &QDialog::accepted);
            child<QPushButton>(&dialog, "okButton")->click();
            QCOMPARE(answerer.texts.size(), 1);
            QCOMPARE(accepted.size(), 0);
        }
        // A store seller live with another store's product: warned, deselected, stays; then accepted.
        Manager::instance()->addRecentProducts({1001, 5});
        Manager::instance()->setLatestUseTab(0);
        // Number 1001 with account 7777, the same owner byNumbers() gives it, so the chosen
        // product and the service's answer agree that it belongs to another store.
        ProductInfo other(productJson(1001, 7777));
        Dialog dialog(platform(QStringLiteral("STORE")), {other, product(5)}, true, false);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        child<QPushButton>(&dialog, "okButton")->click();
        // The answerer keeps counting across both dialogs: one message from the empty choice above
        // and one for the foreign product.
        QCOMPARE(answerer.texts.size(), 2);
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(dialog.selectedProductNos(), QList<qint64>{5});
        // With 1001 deselected, just product 5 of the user's own store is left, so the second OK
        // passes the same checks and closes the dialog.
        child<QPushButton>(&dialog, "okButton")->click();
        QCOMPARE(accepted.size(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_shopping_products)
#include "tst_shopping_products.moc"
