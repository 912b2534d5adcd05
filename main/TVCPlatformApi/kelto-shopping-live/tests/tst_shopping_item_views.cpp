// The pooled item views of the shopping-live lists: lending and returning (FIFO, single views past
// the preallocated ones, exit with views still lent), both product rows (status and price table,
// the name shortened and given back, the page opened only for a left release on a web address,
// a cached image without loading view, a late image dropped after the row was recycled), the
// thumbnail (never asks below 2 x 2, stale answers ignored, the placeholder's pixels), the
// keyword button and the store list.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "UrlCatcher.h"

#include "PlatformTestSetup.h"
#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCKeltoShoppingLIVEStoreNameList.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "TVCLoadingView.h"
#include "TestWindowWait.h"

#include <QBuffer>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using Manager = TVCKeltoShoppingLIVEDataManager;
using ProductInfo = TVCKeltoShoppingLIVEAPI::ProductInfo;
using LiveRow = TVCLiveInfoKeltoShoppingLIVEProductItemView;
using DialogRow = TVCKeltoShoppingLIVEProductItemView;
using Keyword = TVCKeltoShoppingLIVESearchKeywordItemView;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::LogCapture;
using tvc::test::UrlCatcher;

// Lets a whole ProductInfo travel through a QVariant, which addColumn<ProductInfo> and QFETCH in
// the price test need. The macro has to stand at global scope, before the type's first use as a
// test column.
Q_DECLARE_METATYPE(ProductInfo)

namespace {

// Encodes a one-colour picture in memory, so the same helper can fill the local image file and the
// bodies of the HTTP answers.
QByteArray png(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A rate or special price of 0 means the product has none, because both flags come from the value
// being above 0: product(4, "SALE", 7) has a price and neither flag. The image address stays
// unset, so a test that wants a picture has to set it itself.
ProductInfo product(qint64 no, const QString &status = QStringLiteral("SALE"), double price = 30000,
                    double rate = 0, double special = 0)
{
    ProductInfo info;
    info.productNo = no;
    info.productName = QStringLiteral("Product %1").arg(no);
    info.mallName = QStringLiteral("Mall");
    info.productStatus = status;
    info.price = price;
    info.discountRate = rate;
    info.hasDiscountRate = rate > 0;
    info.specialPrice = special;
    info.hasSpecialPrice = special > 0;
    info.productEndUrl = QStringLiteral("https://shop.example/p/%1").arg(no);
    return info;
}

// Paints only the widget and its children, without the window background, onto a transparent
// image. Pixels nobody painted therefore keep alpha 0, which placeholderPixels relies on.
QImage rendered(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Sends the release alone, with no press before it, to the centre of the widget.
void release(QWidget *widget, Qt::MouseButton button)
{
    QTest::mouseRelease(widget, button, Qt::NoModifier, widget->rect().center());
}

// Price texts with their number, whatever the program's texts say.
class PriceTexts : public QTranslator {
public:
    // The null string for any other key tells Qt to go on to the next translator, and finally to
    // the key itself, so only the two price frames are replaced.
    QString translate(const char *, const char *key, const char *, int) const override
    {
        const QByteArray text(key);
        if (text == "KeltoShoppingLive.ProductPrice")
            return QStringLiteral("price %1");
        if (text == "KeltoShoppingLive.ProductDiscountPrice")
            return QStringLiteral("special %1");
        return QString();
    }
    // A QTranslator with no loaded file calls itself empty by default. This one has its texts in
    // code, so it must say otherwise for installTranslator to report success and send the language
    // change.
    bool isEmpty() const override { return false; }
};

// Keeps the last answer the manager gave.
class Answers : public TVCKeltoShoppingLIVEImageProcessFinished {
public:
    int calls = 0;
    void processFinished(bool, QThread *, const QString &, const QPixmap &, const QPixmap &, const QPixmap &,
                         const QPixmap &) override
    {
        ++calls;
    }
};

} // namespace

// The slots run in the order they are declared and share the process-wide pools and the data
// manager. keywordPool counts the views made ahead, so it has to stay before any other test that
// borrows from that pool.
class tst_shopping_item_views : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    QString m_imagePath; // a real image file the data manager knows
    PriceTexts m_texts;

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_server.start() > 0);
        m_imagePath = QDir::temp().filePath(QStringLiteral("thumb.png"));
        QFile file(m_imagePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(QSize(80, 80), Qt::green));
        // Closing flushes the bytes, so the views that load this path later find a complete PNG.
        file.close();
        // Qt asks the translator installed last first, so these price frames win over texts
        // installed earlier. It has to happen before a row is filled.
        QCoreApplication::installTranslator(&m_texts);
        // First use: the pools get their views made ahead.
        QVERIFY(Manager::instance());
    }

    // ---- pools

    void keywordPool()
    {
        auto &pool = TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance();
        // This exact count holds only while nothing has been taken since the manager's first use
        // in initTestCase.
        QCOMPARE(pool.freeCount(), 15);
        QWidget parent;
        QList<Keyword *> lent;
        // One take more than the 15 free views, so the last one has to be made on demand.
        for (int i = 0; i < 16; ++i)
            lent.append(pool.take(&parent, QStringLiteral("k%1").arg(i)));
        QCOMPARE(pool.freeCount(), 0);
        // Each lent view is a child of the parent with its own id and keyword.
        QSet<qint64> ids;
        for (Keyword *view : lent) {
            QCOMPARE(view->parent(), &parent);
            ids.insert(view->itemId);
        }
        QCOMPARE(ids.size(), 16);
        QCOMPARE(lent.at(15)->getKeyword(), QStringLiteral("k15"));

        // First in, first out; a recycled view loses its owner's connections.
        int searches = 0;
        // The connection is stored in the view itself, which is how recycle can find and cut it.
        // Without that, the click below would still reach the former owner and searches would
        // become 1.
        lent.at(3)->searchConnection = connect(lent.at(3), &Keyword::searchButtonClicked, this, [&]() { ++searches; });
        // The queue is empty here, so after these two calls it holds view 3 and then view 7, and
        // the next two takes must return them in that order.
        pool.recycle(lent.at(3));
        pool.recycle(lent.at(7));
        // An itemId of -1 marks a view that is not lent; take gives it a non-negative one again.
        QCOMPARE(lent.at(3)->itemId, qint64(-1));
        QVERIFY(!lent.at(3)->parent());
        lent.at(3)->click();
        QCOMPARE(searches, 0);
        Keyword *again = pool.take(&parent, QStringLiteral("again"));
        QCOMPARE(again, lent.at(3));
        QVERIFY(again->itemId >= 0);
        QCOMPARE(pool.take(&parent, QStringLiteral("b")), lent.at(7));

        // preallocate only tops up.
        pool.recycle(lent.at(0));
        pool.recycle(lent.at(1));
        // Two views are free already, so asking for 2 adds none, while asking for 5 below adds the
        // missing three.
        pool.preallocate(2, true);
        QCOMPARE(pool.freeCount(), 2);
        pool.preallocate(5, true);
        QCOMPARE(pool.freeCount(), 5);

        // The release deletes free views only; lent ones go with their parent, once.
        QPointer<Keyword> freeView = pool.take(nullptr, QStringLiteral("x"));
        pool.recycle(freeView);
        QPointer<Keyword> lentView = lent.at(5);
        pool.release();
        QCOMPARE(pool.freeCount(), 0);
        QVERIFY(freeView.isNull());
        QVERIFY(!lentView.isNull());
        // The pool keeps working after a release.
        QVERIFY(pool.take(&parent, QStringLiteral("late")));
    }

    // An application that never runs its loop (a test's) still deletes the free views as it ends.
    void poolsReleasedAsTheApplicationEnds()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same executable again; main sees the argument and goes to poolEnd instead of
        // the tests. A separate process is needed because the application object has to end while
        // the result can still be read.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--pool-end")});
        QVERIFY(child.waitForFinished(60000));
        // Checked before the exit code, which means nothing after a crash. A crash during the
        // clean-up fails here, views left over fail on the next line.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void keywordButton()
    {
        Keyword button;
        button.resize(120, 30);
        button.show();
        QVERIFY(tvc::test::waitForWindowExposed(&button));
        QSignalSpy removes(&button, &Keyword::removeButtonClicked);
        QSignalSpy searches(&button, &Keyword::searchButtonClicked);
        button.removeButton()->click();
        QCOMPARE(removes.size(), 1);
        QCOMPARE(searches.size(), 0);
        // The point lies at the left edge, half way down the 30 pixel high button, away from the
        // remove button, so only the search signal may fire.
        QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 15));
        QCOMPARE(searches.size(), 1);
        QCOMPARE(removes.size(), 1);
        // A long keyword ends in an ellipsis once the label is sized; the keyword itself stays whole.
        const QString longText = QStringLiteral("a very long keyword that never fits in the button");
        button.setKeyword(longText);
        button.textLabel()->setFixedWidth(60);
        // The shortening may follow the resize through the event loop, hence the retry. After
        // updateElidedTexts below the text is checked at once, so that call has to do its work
        // directly.
        QTRY_VERIFY(button.textLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(button.getKeyword(), longText);
        button.setKeyword(longText);
        Keyword::updateElidedTexts({&button});
        QVERIFY(button.textLabel()->text().endsWith(QChar(0x2026)));
    }

    // ---- rows

    void pricesAndStatus_data()
    {
        // One table serves both kinds of row. Price and special hold just the formatted number;
        // the frame from PriceTexts is added when comparing.
        QTest::addColumn<ProductInfo>("info");
        QTest::addColumn<QString>("status");   // empty: hidden
        QTest::addColumn<QString>("discount"); // empty: hidden
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("special");
        // Whole numbers show no decimals and others show two: 1234.5 becomes 1,234.50 while 999
        // stays 999. With a rate of 0 the discount label is hidden although there is a special
        // price.
        QTest::newRow("special price, no rate") << product(1, "SALE", 1234.5, 0, 999) << "" << ""
                                                << "1,234.50" << "999";
        QTest::newRow("rate only") << product(2, "SALE", 30000, 12.5) << "" << "12.50%" << "30,000" << "";
        QTest::newRow("rate and special") << product(3, "SALE", 1234567.5, 15, 1000) << "" << "15%"
                                          << "1,234,567.50" << "1,000";
        QTest::newRow("plain sale") << product(4, "SALE", 7) << "" << "" << "7" << "";
        // The product has a rate of 10 and a special price of 5, yet a status other than SALE
        // hides all three price labels and leaves only the status text.
        QTest::newRow("out of stock") << product(5, "OUTOFSTOCK", 7, 10, 5)
                                      << "KeltoShoppingLive.LiveInfo.Product.Status.Outofstock" << "" << "" << "";
        QTest::newRow("unadmission") << product(6, "UNADMISSION", 7)
                                     << "KeltoShoppingLive.LiveInfo.Product.Status.Other" << "" << "" << "";
        QTest::newRow("empty status") << product(7, "", 7) << "KeltoShoppingLive.LiveInfo.Product.Status.Other" << ""
                                      << "" << "";
    }
    void pricesAndStatus()
    {
        QFETCH(ProductInfo, info);
        QFETCH(QString, status);
        QFETCH(QString, discount);
        QFETCH(QString, price);
        QFETCH(QString, special);
        LiveRow live;
        live.setInfo(nullptr, info, false);
        DialogRow dialog;
        dialog.setInfo(nullptr, info);
        for (QWidget *row : {static_cast<QWidget *>(&live), static_cast<QWidget *>(&dialog)}) {
            // isVisible is false for every child of a hidden window, so without this each label
            // would read as hidden.
            row->show();
            // Gives the text only of a label that is on screen. A hidden or missing one reads as
            // empty, which is what the empty cells of the table stand for.
            const auto shown = [row](const char *name) {
                auto *label = row->findChild<QLabel *>(QString::fromLatin1(name));
                return label && label->isVisible() ? label->text() : QString();
            };
            // Every string contains the empty one, so contains alone would pass when an unexpected
            // status is shown. The second half catches that: for a plain sale the label has to be
            // empty too.
            QVERIFY2(shown("statusLabel").contains(status) && shown("statusLabel").isEmpty() == status.isEmpty(),
                     qPrintable(shown("statusLabel")));
            QCOMPARE(shown("discountLabel"), discount);
            // The price texts carry the formatted number in their translated frame.
            QCOMPARE(shown("priceLabel"), price.isEmpty() ? QString() : "price " + price);
            QCOMPARE(shown("discountPriceLabel"), special.isEmpty() ? QString() : "special " + special);
            QCOMPARE(shown("storeLabel"), QStringLiteral("Mall"));
        }
    }

    // The name is shortened once it does not fit and given back in full by resetTitle.
    void nameElided()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *row = new LiveRow(&window);
        ProductInfo info = product(11);
        info.productName = QStringLiteral("An extremely long product name that needs far more room than this row has");
        row->setInfo(nullptr, info, false);
        // A fixed thumbnail leaves the remaining width to the name, so only the window width
        // decides whether it fits: 1400 is enough, 260 is not.
        row->imageView()->setFixedSize(40, 40);
        layout->addWidget(row);
        window.resize(1400, 80);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        row->resetTitle();
        QCOMPARE(row->titleText()->text(), info.productName);
        window.resize(260, 80);
        QTRY_VERIFY(row->titleText()->text().endsWith(QChar(0x2026)));
        row->resetTitle();
        QCOMPARE(row->titleText()->text(), info.productName);
    }

    // Only a left release on a web address opens the page; the step is logged under the row's module.
    void openPage_data()
    {
        QTest::addColumn<bool>("liveRow");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("opens");
        // Four cases for each of the two row kinds. The first shows that a page does open, so the
        // refusals after it mean something.
        for (bool liveRow : {true, false}) {
            const char *kind = liveRow ? "live row" : "dialog row";
            QTest::addRow("%s left", kind) << liveRow << "https://shop.example/p/1" << int(Qt::LeftButton) << true;
            QTest::addRow("%s right", kind) << liveRow << "https://shop.example/p/1" << int(Qt::RightButton) << false;
            QTest::addRow("%s javascript", kind) << liveRow << "javascript:alert(1)" << int(Qt::LeftButton) << false;
            QTest::addRow("%s file", kind) << liveRow << "file:///etc/passwd" << int(Qt::LeftButton) << false;
        }
    }
    void openPage()
    {
        QFETCH(bool, liveRow);
        QFETCH(QString, url);
        QFETCH(int, button);
        QFETCH(bool, opens);
        // The file and javascript schemes are caught as well, so an address opened by mistake
        // would appear in urls and fail the count.
        UrlCatcher catcher({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                            QStringLiteral("javascript")});
        LogCapture log;
        ProductInfo info = product(21);
        info.productEndUrl = url;
        LiveRow live;
        DialogRow dialog;
        // Both rows are filled with the same product, but only the one named by liveRow gets the
        // releases.
        live.setInfo(nullptr, info, false);
        dialog.setInfo(nullptr, info);
        QLabel *name = liveRow ? live.titleText() : dialog.nameText();
        release(name, Qt::MouseButton(button));
        QCOMPARE(catcher.urls.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(catcher.urls.first(), QUrl(url));
        const std::string module = liveRow ? "KeltoShoppingLIVE/LiveInfo" : "TVCKeltoShoppingLIVE/ProductManager";
        int steps = 0;
        for (const auto &record : log.records())
            steps += record.type == "uiStep" && record.module == module && record.controls == "Product Title";
        // The step depends on the button and not on the address: a left release on the javascript
        // address logs one step and opens nothing, a right release logs none.
        QCOMPARE(steps, button == int(Qt::LeftButton) ? 1 : 0);
        // The thumbnail opens the same way.
        catcher.urls.clear();
        // The two image views need one common type for the conditional, hence the cast to QWidget.
        release(liveRow ? static_cast<QWidget *>(live.imageView()) : dialog.imageView(), Qt::MouseButton(button));
        QCOMPARE(catcher.urls.size(), opens ? 1 : 0);
    }

    // A file downloaded in an earlier run shows without a loading view; a download shows one.
    void rowImages()
    {
        const QString cachedUrl = m_server.urlString("/cached.png");
        // Ties the address to the local file. The server has no route for it, so the picture can
        // only come from this entry.
        Manager::instance()->addDownloadImageCache(cachedUrl, m_imagePath);
        m_server.route("GET", "/fresh.png", HttpTestResponse::ok(png(QSize(50, 50), Qt::red), "image/png"));
        QWidget parent;
        auto &pool = TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance();
        ProductInfo cached = product(31);
        cached.image = cachedUrl;
        parent.resize(400, 300);
        parent.show();
        LiveRow *row = pool.take(&parent, nullptr, cached, false);
        row->show();
        QVERIFY(!row->findChild<TVCLoadingView *>());
        QCOMPARE(row->imageView()->getImageUrl(), cachedUrl);
        // The thumbnail was lent at 1 x 1: the images come once it has its size.
        row->imageView()->setFixedSize(60, 60);
        QTRY_VERIFY(row->imageView()->hasImages());

        ProductInfo fresh = product(32);
        fresh.image = m_server.urlString("/fresh.png");
        DialogRow *dialogRow = TVCKeltoShoppingLIVEProductItemViewPool::instance().take(&parent, nullptr, fresh);
        // Has to be checked straight after take, before the event loop runs, since the finished
        // download removes the loading view again.
        QVERIFY(dialogRow->findChild<TVCLoadingView *>());
        QTRY_VERIFY(!dialogRow->findChild<TVCLoadingView *>());
        QCOMPARE(dialogRow->imageView()->getImageUrl(), fresh.image);
        // Both rows are children of the local parent and would be deleted with it, so they go back
        // to their pools before it leaves scope.
        pool.recycle(row);
        TVCKeltoShoppingLIVEProductItemViewPool::instance().recycle(dialogRow);
    }

    // An image that arrives after the row was recycled and lent for another product is dropped.
    void lateImageDropped()
    {
        const QString slowUrl = m_server.urlString("/slow.png");
        // The delay leaves time to recycle the row and lend it again before the answer comes.
        m_server.route("GET", "/slow.png", HttpTestResponse::ok(png(QSize(50, 50), Qt::blue), "image/png").delayed(300));
        auto &pool = TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance();
        QWidget parent;
        ProductInfo first = product(41);
        first.image = slowUrl;
        LiveRow *row = pool.take(&parent, nullptr, first, false);
        QVERIFY(row->findChild<TVCLoadingView *>());
        pool.recycle(row);
        // The loading view goes with the recycling itself, not with the arrival of the image.
        QVERIFY(!row->findChild<TVCLoadingView *>());
        // First in, first out: the recycled row comes back after the free ones.
        ProductInfo second = product(42); // no image: the placeholder stays
        QList<LiveRow *> others;
        // Leaves exactly one free row. With 4 free the loop takes 3, and as the recycled row is
        // last in the queue, the next take must return it.
        for (int i = pool.freeCount(); i > 1; --i)
            others.append(pool.take(&parent, nullptr, product(43), false));
        QCOMPARE(pool.take(&parent, nullptr, second, false), row);
        pool.recycleAll(others, nullptr);
        QString path;
        // Waits until the slow image is in the manager's cache. Without this proof that the
        // download ended, the checks below could pass merely because nothing had arrived yet.
        QTRY_VERIFY_WITH_TIMEOUT(Manager::instance()->getCachedImagePath(path, slowUrl), 10000);
        // Lets answers still queued for the views be delivered, so a wrongly accepted one would
        // show.
        QCoreApplication::processEvents();
        QVERIFY(row->imageView()->getImageUrl().isEmpty());
        QVERIFY(!row->findChild<TVCLoadingView *>());
        QCOMPARE(row->productNo(), qint64(42));
        pool.recycle(row);
    }

    // ---- thumbnail

    void thumbnailAsksOnlyAtSize()
    {
        TVCKeltoShoppingLIVEProductImageView small;
        small.setFixedSize(1, 1);
        small.setImage(QString(), QStringLiteral("http://img/small"), m_imagePath, false, true);
        // Taller but still 1 wide: one side below 2 is enough to keep the view from asking.
        small.setFixedSize(1, 40);
        small.resize(1, 40);
        // Positive control: a view at its size gets its images.
        TVCKeltoShoppingLIVEProductImageView sized;
        sized.setFixedSize(40, 40);
        sized.setImage(QString(), QStringLiteral("http://img/sized"), m_imagePath, false, true);
        QTRY_VERIFY(sized.hasImages());
        // The retry above ran the event loop long enough for the sized view to be served from the
        // same file, so a request from the small one would have left its trace in the manager by
        // now.
        QVERIFY(!Manager::instance()->hasImage(QStringLiteral("http://img/small")));
        QVERIFY(!small.hasImages());

        // An answer for another address changes nothing.
        sized.setImage(QString(), QStringLiteral("http://img/other"), QString(), false, true);
        QPixmap green(40, 40);
        green.fill(Qt::green);
        TVCKeltoShoppingLIVEProductImageView fresh;
        // The view was never given an address, so an answer for this one cannot be its own, even
        // though it reports success and brings four valid pictures.
        fresh.processFinished(true, fresh.thread(), QStringLiteral("http://img/stale"), green, green, green, green);
        QVERIFY(!fresh.hasImages());
        // With the badge, the plain pair alone is no picture.
        fresh.setPixmaps(QString(), green, green, true, true);
        QVERIFY(!fresh.hasImages());
        fresh.setPixmaps(QString(), green, green, false, true);
        QVERIFY(fresh.hasImages());
    }

    void placeholderPixels()
    {
        TVCKeltoShoppingLIVEProductImageView view;
        view.setFixedSize(60, 60);
        view.hoverEnter();
        const QImage hovered = rendered(&view);
        // Three samples along the middle row of the 60 x 60 view: x = 0 on the hover frame, x = 4
        // on the area inside it, x = 30 on the picture in the centre.
        const QColor frame(hovered.pixel(0, 30)), inset(hovered.pixel(4, 30)), centre(hovered.pixel(30, 30));
        QCOMPARE(frame.rgb() & 0xffffff, QColor(Qt::yellow).rgb() & 0xffffff);
        QCOMPARE(inset.rgb() & 0xffffff, QColor(30, 30, 30).rgb() & 0xffffff);
        QVERIFY(centre != inset); // the loading picture
        view.hoverLeave();
        const QImage plain = rendered(&view);
        // Without hover neither frame nor inner area is painted, so these pixels keep the
        // transparent start of rendered and only the centre has any alpha.
        QCOMPARE(qAlpha(plain.pixel(0, 30)), 0);
        QCOMPARE(qAlpha(plain.pixel(4, 30)), 0);
        QVERIFY(qAlpha(plain.pixel(30, 30)) > 0);
    }

    // ---- store list

    void storeList()
    {
        QWidget dialog;
        dialog.resize(400, 300);
        auto *anchor = new QPushButton(QStringLiteral("Store"), &dialog);
        anchor->setGeometry(10, 10, 120, 30);
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));
        TVCKeltoShoppingLIVEStoreNameList::Stores stores;
        // Eight stores against five visible rows force a scroll bar. The seventh gets a long name
        // so that it must be shortened.
        for (int i = 0; i < 8; ++i)
            stores.append({QStringLiteral("s%1").arg(i), QStringLiteral("Store number %1").arg(i)});
        stores[6].second = QStringLiteral("A store whose name is much too long to be shown whole in the list");
        QList<QPair<QString, QString>> chosen;
        // The chosen store is the last one, so the list has to scroll down to show it, which the
        // scroll value below confirms.
        auto *list = TVCKeltoShoppingLIVEStoreNameList::popup(anchor, &dialog, stores, QStringLiteral("s7"),
                                                              [&](const QString &id, const QString &name) {
                                                                  chosen.append({id, name});
                                                              });
        QVERIFY(list);
        // The list deletes itself after a choice, so later checks go through this guard rather
        // than the raw pointer.
        QPointer<TVCKeltoShoppingLIVEStoreNameList> guard = list;
        QVERIFY(tvc::test::waitForWindowExposed(list));
        // Five rows and the two margins; the scroll bar widens the list.
        QTRY_VERIFY(list->scrollArea()->verticalScrollBar()->isVisible());
        const double dpi = TVCDpiHelper::getDpi(&dialog);
        // Without scaling this is 5 x 40 + 2 x 8 = 216. Row height and margin are each scaled on
        // their own before they are added.
        QCOMPARE(list->height(), 5 * TVCDpiHelper::calculate(dpi, 40) + 2 * TVCDpiHelper::calculate(dpi, 8));
        QVERIFY(list->width() >= TVCDpiHelper::calculate(dpi, 180));
        auto *selected = list->selectedRow();
        QVERIFY(selected);
        QCOMPARE(selected->getStoreId(), QStringLiteral("s7"));
        QVERIFY(selected->property("selected").toBool());
        QTRY_VERIFY(list->scrollArea()->verticalScrollBar()->value() > 0);
        const auto rows = list->findChildren<TVCKeltoShoppingLIVEStalloLabel *>();
        QCOMPARE(rows.size(), 8);
        QTRY_VERIFY(rows.at(6)->text().endsWith(QChar(0x2026)));

        // A second press of the store button while the list is open opens nothing.
        QVERIFY(TVCKeltoShoppingLIVEStoreNameList::isToggled());
        // The refused call returns null and also clears the toggled state, although the first list
        // still exists; the press after it may therefore open a list again.
        QVERIFY(!TVCKeltoShoppingLIVEStoreNameList::popup(anchor, &dialog, stores, QString(), {}));
        QVERIFY(!TVCKeltoShoppingLIVEStoreNameList::isToggled());
        QVERIFY(guard);
        // Choosing a store answers once and closes the list.
        QTest::mouseRelease(rows.at(2), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first, QStringLiteral("s2"));
        // The callback has run by the time the release returns, but the deletion comes later
        // through the event loop, hence the retry.
        QTRY_VERIFY(guard.isNull());
    }
};

// The child of poolsReleasedAsTheApplicationEnds: 0 when every free view went with the application.
int poolEnd(int argc, char *argv[])
{
    // Both references are fetched before the application exists and read after it has ended, so
    // the pools have to outlive it.
    auto &keywords = TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance();
    auto &rows = TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance();
    {
        // The inner block ends the application before the counts are read. The parent is declared
        // after it and so is destroyed first, as no widget may outlive the QApplication.
        QApplication app(argc, argv);
        keywords.preallocate(3, false);
        rows.preallocate(2, false);
        QWidget parent;
        // One view makes the round trip, so a returned view is covered as well as those made
        // ahead. No event loop is ever started here.
        keywords.recycle(keywords.take(&parent, QStringLiteral("k")));
    }
    return keywords.freeCount() == 0 && rows.freeCount() == 0 ? 0 : 1;
}

int main(int argc, char *argv[])
{
    // Comes before everything else because poolEnd makes its own QApplication, and a process can
    // hold only one application object at a time.
    if (argc == 2 && qstrcmp(argv[1], "--pool-end") == 0)
        return poolEnd(argc, argv);
    // Stands before the application object, so it is set up first and, being destroyed in reverse
    // order, goes last.
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    TVCApp app(argc, argv, nullptr);
    tst_shopping_item_views test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_shopping_item_views.moc"
