/*
 * Holds the products of the live-info form as two ordered groups, fixed and normal, and shows them
 * as pooled rows or as one of several empty and error pages. Each group exists twice: as product
 * numbers, which survive a failed reload, and as full records, which fill the rows. Products come
 * in through setProducts(), a reload by number or the add dialog, and pass through updateItems(),
 * which matches the rows to the records. It decides a row's fixed state from the numbers, so these
 * must be set first. User edits emit productChangedOrUpdated(true), a finished reload emits it
 * with false.
 */
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"

#include "TVCAlertView.h"
#include "TVCDpiHelper.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEProductDialogView.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "TVCLoadingView.h"
#include "TVCNetworkMonitor.h"
#include "frontkit-interface.h"
#include "frontkit.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *kModule = "KeltoShoppingLIVE/LiveInfo";
// A failed reload shows its page no sooner than this after the reload started.
constexpr qint64 kMinLoadingNs = 300000000;

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVEProductList", key);
}

bool internetAvailable()
{
    return TVCNetworkMonitor::Instance()->IsInternetAvailable();
}

// Nanoseconds since the first call, independent of changes to the system time. Only the difference
// between two readings means anything, as in refreshStart and onRefreshFinished().
qint64 steadyNs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// Keeps the order of the products, which matters because setProductNos() compares number lists
// element by element.
QList<qint64> numbersOf(const QList<TVCKeltoShoppingLIVEAPI::ProductInfo> &products)
{
    QList<qint64> numbers;
    for (const auto &product : products)
        numbers.append(product.productNo);
    return numbers;
}

QWidget *page(const char *name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *label(const char *name, const QString &value, QWidget *parent)
{
    auto *widget = new QLabel(value, parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *button(const char *name, const QString &value, QWidget *parent)
{
    auto *widget = new QPushButton(value, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setProperty("lang", tvc_get_current_language());
    return widget;
}

} // namespace

// ---- badge

TVCLiveInfoKeltoShoppingLIVEProductCountBadge::TVCLiveInfoKeltoShoppingLIVEProductCountBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("productCountBadge"));
}

// The textLength property carries the number of digits, so the style can depend on it: a count of
// 12 gives 2. A zero count or a lost connection hides the badge even when the caller asks for it.
void TVCLiveInfoKeltoShoppingLIVEProductCountBadge::setCount(int count, bool visible)
{
    countText = QString::number(count);
    tvc_flush_style(this, "textLength", int(countText.size()));
    setVisible(visible && count > 0 && internetAvailable());
    update();
}

void TVCLiveInfoKeltoShoppingLIVEProductCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::transparent);
    QPainterPath path;
    // Half the height as radius rounds the ends fully, so a badge 16 high gets a radius of 8. The
    // clip must be set before the second fill, or the colour would cover the corners too.
    const int radius = height() / 2;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(path);
    painter.fillRect(rect(), QColor(239, 252, 53, 255));
    painter.setPen(palette().color(QPalette::WindowText));
    // Only the top edge moves up, by 2 scaled pixels, so the centred text sits about 1 pixel
    // higher.
    painter.drawText(rect().adjusted(0, TVCDpiHelper::calculate(this, -2), 0, 0), Qt::AlignCenter, countText);
}

// ---- list

TVCLiveInfoKeltoShoppingLIVEProductList::TVCLiveInfoKeltoShoppingLIVEProductList(QWidget *parent) : QWidget(parent)
{
    // The form has to exist first, since the calls after it use its labels and pages. The filter
    // on hline2 lets the loading view follow the line when the layout moves it.
    buildForm();
    updateFixTip();
    showPage(false, false, false, true);
    placeholder->hide();
    hline2->installEventFilter(this);
}

TVCLiveInfoKeltoShoppingLIVEProductList::~TVCLiveInfoKeltoShoppingLIVEProductList()
{
    // The rows belong to their pool: they leave with their layout entries before Qt's children go.
    recycleRows();
    TVCLoadingView::deleteLoadingView(loadingView);
    delete productDialog;
}

// Creates the pages as siblings in one column. There is no stacked widget: showPage() picks the
// page by hiding and showing them, so a new page must be handled in each of its branches.
void TVCLiveInfoKeltoShoppingLIVEProductList::buildForm()
{
    setObjectName(QStringLiteral("productWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Keeps the widget's minimum size equal to that of its layout, so the list cannot be squeezed
    // below the height its visible page and rows need.
    column->setSizeConstraint(QLayout::SetMinimumSize);

    // The title sits above the pages, outside every layout; the style sheet places it.
    titleWidget = page("titleWidget", this);
    auto *titleLine = new QHBoxLayout(titleWidget);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    auto *labelBox = new QHBoxLayout;
    labelBox->setContentsMargins(0, 0, 0, 1);
    labelBox->setSpacing(0);
    titleLabel = label("titleLabel",
                       QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                                      "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
                           .arg(text("keltoshopping.product.title")),
                       titleWidget);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    labelBox->addWidget(titleLabel);
    auto *badgeBox = new QHBoxLayout;
    badgeBox->setContentsMargins(0, 2, 0, 0);
    badgeBox->setSpacing(0);
    countBadge = new TVCLiveInfoKeltoShoppingLIVEProductCountBadge(titleWidget);
    countBadge->hide();
    badgeBox->addWidget(countBadge);
    titleLine->addLayout(labelBox);
    titleLine->addLayout(badgeBox);
    titleLine->addStretch(1);
    auto *titleSpace = page("titleSpace", this);
    column->addWidget(titleSpace);

    noProductPage = page("noProductPage", this);
    auto *npp = new QVBoxLayout(noProductPage);
    noProductTipLabel = label("noProductTipLabel", text("KeltoShoppingLive.LiveInfo.Product.NoProductTip"), noProductPage);
    noProductTipLabel->setAlignment(Qt::AlignCenter);
    nppAddButton = button("nppAddButton", text("KeltoShoppingLive.LiveInfo.Product.NoProductAdd"), noProductPage);
    npp->addWidget(noProductTipLabel);
    npp->addWidget(nppAddButton, 0, Qt::AlignHCenter);
    column->addWidget(noProductPage);

    noNetPage = page("noNetPage", this);
    auto *nnp = new QVBoxLayout(noNetPage);
    noNetTipLabel = label("noNetTipLabel", QString(), noNetPage);
    noNetTipLabel->setAlignment(Qt::AlignCenter);
    noNetRetryButton = button("noNetRetryButton", text("Retry"), noNetPage);
    nnp->addWidget(noNetTipLabel);
    nnp->addWidget(noNetRetryButton, 0, Qt::AlignHCenter);
    column->addWidget(noNetPage);

    scheNoProductWidget = page("scheNoProductWidget", this);
    scheNoProductWidget->setMinimumHeight(100);
    auto *snp = new QVBoxLayout(scheNoProductWidget);
    auto *scheTip = label("gotoKeltoShoppingToolTipLabel1", text("KeltoShoppingLive.LiveInfo.Product.NoProductTip"),
                          scheNoProductWidget);
    scheTip->setAlignment(Qt::AlignCenter);
    gotoKeltoShoppingToolButton = button("gotoKeltoShoppingToolButton",
                                         text("KeltoShoppingLive.LiveInfo.Product.NoProductAdd"), scheNoProductWidget);
    snp->addWidget(scheTip);
    snp->addWidget(gotoKeltoShoppingToolButton, 0, Qt::AlignHCenter);
    column->addWidget(scheNoProductWidget);

    productPage = page("productPage", this);
    auto *pp = new QVBoxLayout(productPage);
    pp->setContentsMargins(0, 0, 0, 0);
    pp->setSpacing(0);
    auto *guideWidget = page("guideWidget", productPage);
    auto *guide = new QHBoxLayout(guideWidget);
    guide->setContentsMargins(0, 0, 0, 0);
    guide->addWidget(label("fixGuideIcon", QString(), guideWidget));
    fixGuideText = label("fixGuideText", QString(), guideWidget);
    guide->addWidget(fixGuideText, 1);
    ppAddButton = button("ppAddButton", text("KeltoShoppingLive.LiveInfo.Product.NoProductAdd"), guideWidget);
    guide->addWidget(ppAddButton);
    pp->addWidget(guideWidget);
    hline2 = page("hline2", productPage);
    pp->addWidget(hline2);
    products = page("products", productPage);
    productsLayout = new QVBoxLayout(products);
    productsLayout->setContentsMargins(0, 20, 0, 20);
    productsLayout->setSpacing(20);
    pp->addWidget(products);
    column->addWidget(productPage);

    placeholder = page("placeholder", this);
    column->addWidget(placeholder);

    connect(nppAddButton, &QPushButton::clicked, this, &TVCLiveInfoKeltoShoppingLIVEProductList::on_nppAddButton_clicked);
    connect(ppAddButton, &QPushButton::clicked, this, &TVCLiveInfoKeltoShoppingLIVEProductList::on_ppAddButton_clicked);
    connect(gotoKeltoShoppingToolButton, &QPushButton::clicked, this,
            &TVCLiveInfoKeltoShoppingLIVEProductList::on_gotoKeltoShoppingToolButton_clicked);
    connect(noNetRetryButton, &QPushButton::clicked, this,
            &TVCLiveInfoKeltoShoppingLIVEProductList::on_noNetRetryButton_clicked);
    // The title was created before the pages and overlaps them as a sibling, so it has to be
    // raised to be painted on top.
    titleWidget->raise();
}

int TVCLiveInfoKeltoShoppingLIVEProductList::titleLabelY() const
{
    return titleWidget->y();
}

void TVCLiveInfoKeltoShoppingLIVEProductList::setTitleLabelY(int y)
{
    titleWidget->move(0, y);
    placeTitle();
}

void TVCLiveInfoKeltoShoppingLIVEProductList::placeTitle()
{
    // Outside the layouts, the title takes the list's width and its own height.
    titleWidget->resize(width(), titleWidget->sizeHint().height());
}

void TVCLiveInfoKeltoShoppingLIVEProductList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitle();
}

// Looks up the parent chain for the live-info dialog and takes its platform. A list placed
// elsewhere falls back to ownPlatform. The lookup runs on each call, so a changed parent needs no
// update here.
TVCPlatformKeltoShoppingLIVE *TVCLiveInfoKeltoShoppingLIVEProductList::platform() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget())
        if (auto *dialog = qobject_cast<TVCLiveInfoKeltoShoppingLIVE *>(widget))
            return dialog->getPlatform();
    return ownPlatform;
}

// ---- pages

void TVCLiveInfoKeltoShoppingLIVEProductList::showPage(bool hasProducts, bool failed, bool apiFailed,
                                                       bool showProducts)
{
    // Each page change hides the placeholder, so refreshProducts() has to show it after its own
    // call of showPage().
    placeholder->hide();
    const bool online = internetAvailable();
    // Being offline leads to the error page even when the caller reports no failure.
    if (!failed && online) {
        if (hasProducts) {
            noProductPage->hide();
            scheNoProductWidget->hide();
            noNetPage->hide();
            products->setVisible(showProducts);
            productPage->show();
        } else {
            productPage->hide();
            noNetPage->hide();
            // Three outcomes for an empty list: while products are pending neither empty page is
            // shown, a schedule gets its own page, and otherwise the page with the normal add
            // button appears.
            if (isScheduled || productsPending) {
                noProductPage->hide();
                scheNoProductWidget->setVisible(!productsPending);
            } else {
                scheNoProductWidget->hide();
                noProductPage->show();
            }
        }
        return;
    }
    // The request is blamed only when it failed while the connection is up; an offline machine
    // gets the network text, whatever apiFailed says.
    noNetTipLabel->setText(apiFailed && online ? text("KeltoShoppingLive.LiveInfo.ProductInfoUpdateApiFailedTip")
                                               : text("KeltoShoppingLive.LiveInfo.Product.NoNetTip"));
    noProductPage->hide();
    scheNoProductWidget->hide();
    productPage->hide();
    noNetPage->show();
}

// Does nothing while numbers are held, so that a change of a flag does not replace the product
// page or the error page of a failed reload.
void TVCLiveInfoKeltoShoppingLIVEProductList::showEmptyPageIfNoProducts()
{
    if (fixedProductNos.isEmpty() && normalProductNos.isEmpty())
        showPage(false, false, false, true);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::setIsScheduled(bool value)
{
    isScheduled = value;
    showEmptyPageIfNoProducts();
}

// While pending is set, an empty list shows no empty page, so the user is not told there are no
// products before they have arrived. setProducts() clears the flag.
void TVCLiveInfoKeltoShoppingLIVEProductList::setProductsPending(bool pending)
{
    productsPending = pending;
    showEmptyPageIfNoProducts();
}

// ---- products in and out

void TVCLiveInfoKeltoShoppingLIVEProductList::setProducts(const QList<ProductInfo> &list, bool refresh)
{
    QList<ProductInfo> fixed, normal;
    // The represent flag sorts each product into its group; the order within a group stays as
    // given.
    for (const ProductInfo &product : list)
        (product.represent ? fixed : normal).append(product);
    productsPending = false;
    showEmptyPageIfNoProducts();
    // With refresh only the numbers are taken over and the records are fetched again. If the
    // numbers are the same as before, setProductNos() returns at once and nothing is reloaded.
    if (refresh) {
        setProductNos(numbersOf(fixed), numbersOf(normal));
        return;
    }
    reloadPending = false;
    // The numbers must be in place before updateItems(), which reads fixedProductNos to mark the
    // fixed rows.
    fixedProductNos = numbersOf(fixed);
    normalProductNos = numbersOf(normal);
    fixedProducts.clear();
    normalProducts.clear();
    if (fixed.isEmpty() && normal.isEmpty()) {
        recycleRows();
        showPage(false, false, false, true);
        updateCountBadge(true);
        updateFixTip();
    } else {
        showPage(true, false, false, true);
        updateItems(fixed, normal);
        // The question comes after the rows are shown, so the user sees the list it is about. On
        // true both local lists and the stored numbers have been reduced, and the rows must be
        // matched to them again.
        if (removeAgeLimitProducts(fixed, normal)) {
            if (fixed.isEmpty() && normal.isEmpty())
                clearProducts();
            else
                updateItems(fixed, normal);
        }
    }
    updateAddButtons(true);
}

// Replaces both groups by number and reloads them. Order counts in the comparison: held numbers 1,
// 2 against new numbers 2, 1 are a change and cause a reload. The old records are dropped first
// because they no longer belong to the numbers.
void TVCLiveInfoKeltoShoppingLIVEProductList::setProductNos(const QList<qint64> &fixed, const QList<qint64> &normal)
{
    if (fixed == fixedProductNos && normal == normalProductNos)
        return;
    fixedProductNos = fixed;
    normalProductNos = normal;
    fixedProducts.clear();
    normalProducts.clear();
    recycleRows();
    updateCountBadge(true);
    updateFixTip();
    refreshProducts();
}

// Returns fixed products first and sets represent from the group a product is in now, since moving
// a row between groups does not touch that flag. Missing products are left out, so the result can
// be shorter than getProductNos().
QList<TVCLiveInfoKeltoShoppingLIVEProductList::ProductInfo> TVCLiveInfoKeltoShoppingLIVEProductList::getProducts() const
{
    QList<ProductInfo> list;
    for (ProductInfo product : fixedProducts) {
        product.represent = true;
        if (!product.missing)
            list.append(product);
    }
    for (ProductInfo product : normalProducts) {
        product.represent = false;
        if (!product.missing)
            list.append(product);
    }
    return list;
}

// Gives exactly one entry per requested number, in the order of the numbers and not of the answer.
// With numbers 5, 7, 9 and found products 9, 5 the result is 5, a missing 7, then 9. The missing
// entry lets the user see and remove the product.
QList<TVCLiveInfoKeltoShoppingLIVEProductList::ProductInfo>
TVCLiveInfoKeltoShoppingLIVEProductList::withMissing(const QList<qint64> &numbers, const QList<ProductInfo> &found)
{
    QList<ProductInfo> list;
    for (qint64 number : numbers) {
        const auto it = std::find_if(found.cbegin(), found.cend(),
                                     [number](const ProductInfo &product) { return product.productNo == number; });
        if (it != found.cend()) {
            list.append(*it);
            continue;
        }
        ProductInfo gone;
        gone.productNo = number;
        gone.missing = true;
        list.append(gone);
    }
    return list;
}

QList<qint64> TVCLiveInfoKeltoShoppingLIVEProductList::getProductNos() const
{
    return fixedProductNos + normalProductNos;
}

// ---- reload by number

void TVCLiveInfoKeltoShoppingLIVEProductList::on_noNetRetryButton_clicked()
{
    if (internetAvailable())
        refreshProducts();
}

// Fetches the records for the held numbers. The rows go back to the pool first, the add buttons
// are off until an outcome is shown, and the loading view covers the area below the title. Without
// numbers there is nothing to ask for, so the empty page appears at once.
void TVCLiveInfoKeltoShoppingLIVEProductList::refreshProducts()
{
    recycleRows();
    if (fixedProductNos.isEmpty() && normalProductNos.isEmpty()) {
        reloadPending = false;
        showPage(false, false, false, true);
        updateAddButtons(true);
        return;
    }
    // Stays true after a failed reload, because the records still do not match the numbers. A
    // successful reload, new products or clearing the list reset it.
    reloadPending = true;
    showPage(true, false, false, true);
    updateAddButtons(false);
    placeholder->show();
    TVCLoadingView::newLoadingView(loadingView, this, 65, [this](QRect &rect, TVCLoadingView *) {
        return loadingViewRect(rect);
    });
    // The loading view is a newer sibling and would otherwise cover the title.
    titleWidget->raise();
    refreshStart = steadyNs();
    // Numbers this reload. If a second one starts before the first has answered, refreshSeq is 2
    // when the answer with seq 1 arrives, and that answer is dropped.
    const qint64 seq = ++refreshSeq;
    TVCKeltoShoppingLIVEAPI::productSearchByProductNos(
        platform(), fixedProductNos, normalProductNos,
        [this, seq](bool ok, const QList<ProductInfo> &fixed, const QList<ProductInfo> &normal) {
            if (seq == refreshSeq) // a later reload answers for itself
                onRefreshFinished(ok, fixed, normal);
        },
        this, [](const QObject *object) { return tvc_object_is_valid(object); });
}

// On success the answer is completed with missing entries and applied. On failure the numbers are
// kept, so that the retry button can ask again, and only the moment at which the error page
// appears differs between the two branches.
void TVCLiveInfoKeltoShoppingLIVEProductList::onRefreshFinished(bool ok, const QList<ProductInfo> &fixed,
                                                                const QList<ProductInfo> &normal)
{
    if (ok) {
        applyRefreshResult(withMissing(fixedProductNos, fixed), withMissing(normalProductNos, normal));
    } else if (steadyNs() - refreshStart > kMinLoadingNs) {
        TVCLoadingView::deleteLoadingView(loadingView);
        showPage(false, true, true, true);
        updateCountBadge(false);
        updateFixTip();
        updateAddButtons(true);
    } else {
        updateCountBadge(false);
        updateFixTip();
        const qint64 seq = refreshSeq;
        // Waits a full 300 ms from here, not just the rest of the minimum. A failure after 120 ms
        // shows its page at about 420 ms, one after 500 ms shows it at once.
        QTimer::singleShot(kMinLoadingNs / 1000000, this, [this, seq]() {
            // A reload started during the wait owns the loading view now, so this older timer must
            // leave it alone.
            if (seq != refreshSeq)
                return;
            TVCLoadingView::deleteLoadingView(loadingView);
            showPage(false, true, true, true);
            updateAddButtons(true);
        });
    }
    emit productChangedOrUpdated(false);
}

// Takes the lists by value because removeAgeLimitProducts() edits them. withMissing() returns one
// entry per number, so both lists are empty only if no numbers are held any more when the answer
// arrives.
void TVCLiveInfoKeltoShoppingLIVEProductList::applyRefreshResult(QList<ProductInfo> fixed, QList<ProductInfo> normal)
{
    reloadPending = false;
    TVCLoadingView::deleteLoadingView(loadingView);
    if (fixed.isEmpty() && normal.isEmpty()) {
        showPage(false, false, false, true);
    } else {
        showPage(true, false, false, true);
        updateItems(fixed, normal);
        // If the user declines, false comes back and the restricted products stay in the list.
        if (removeAgeLimitProducts(fixed, normal)) {
            if (fixed.isEmpty() && normal.isEmpty())
                clearProducts();
            else
                updateItems(fixed, normal);
        }
    }
    updateAddButtons(true);
}

// Computes the part of the list below hline2 that is visible in the scroll area. Both rectangles
// are built in global coordinates, since the viewport and the list have different origins, and the
// result is mapped back. With a viewport from 100 to 500, the list at 50 and the line ending at
// 120 within it, the overlap runs from 170 to 500 and becomes y 120, height 330. Without a scroll
// area it returns false and leaves rect alone.
bool TVCLiveInfoKeltoShoppingLIVEProductList::loadingViewRect(QRect &rect) const
{
    if (!scrollArea)
        return false;
    const int top = mapFromGlobal(hline2->mapToGlobal(QPoint(0, hline2->height()))).y();
    QWidget *viewport = scrollArea->viewport();
    const QRect visible(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const QRect below(mapToGlobal(QPoint(0, top)), size());
    rect = visible.intersected(below);
    rect.moveTopLeft(mapFromGlobal(rect.topLeft()));
    return true;
}

bool TVCLiveInfoKeltoShoppingLIVEProductList::eventFilter(QObject *watched, QEvent *event)
{
    // The loading view starts at the lower edge of hline2, so it has to be placed anew when the
    // line moves or changes size.
    if (watched == hline2 && loadingView && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        loadingView->updateViewGeometry();
    return QWidget::eventFilter(watched, event);
}

// ---- rows

void TVCLiveInfoKeltoShoppingLIVEProductList::recycleRows()
{
    TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance().recycleAll(itemViews, productsLayout);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::updateItems(const QList<ProductInfo> &fixed,
                                                          const QList<ProductInfo> &normal)
{
    // Stores the records before the badge and the tip are updated, as the tip counts
    // fixedProducts. The lists passed in become the new state, so callers that drop products hand
    // over already reduced lists.
    fixedProducts = fixed;
    normalProducts = normal;
    updateCountBadge(true);
    updateFixTip();
    if (scrollArea)
        scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Row i shows entry i of this joined list, fixed products first. moveRow() keeps the same
    // order when a single row moves.
    const QList<ProductInfo> shown = fixed + normal;
    const int n = int(shown.size());
    auto &pool = TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance();
    pool.preallocate(n, true);
    TVCPlatformKeltoShoppingLIVE *shop = platform();
    const auto isFixed = [this](const ProductInfo &product) { return fixedProductNos.contains(product.productNo); };
    int held = int(itemViews.size());
    // Rows already held are refilled instead of replaced. With 3 rows and 5 products, rows 0 to 2
    // are refilled and two more are taken; with 5 rows and 3 products, the last two go back to the
    // pool.
    for (int i = 0; i < qMin(held, n); ++i) {
        itemViews.at(i)->setInfo(shop, shown.at(i), isFixed(shown.at(i)));
        itemViews.at(i)->setButtonsHidden(false);
    }
    if (held < n) {
        for (int i = held; i < n; ++i) {
            ItemView *row = pool.take(products, shop, shown.at(i), isFixed(shown.at(i)));
            // The connections are stored in the row so that onRecycle() can cut them when the row
            // leaves this list.
            row->fixConnection = connect(row, &ItemView::fixButtonClicked, this,
                                         &TVCLiveInfoKeltoShoppingLIVEProductList::onFixButtonClicked);
            row->removeConnection = connect(row, &ItemView::removeButtonClicked, this,
                                            &TVCLiveInfoKeltoShoppingLIVEProductList::onRemoveButtonClicked);
            row->setButtonsHidden(false);
            productsLayout->addWidget(row);
            // Style and scaling are applied once the row sits in this list's layout, and before it
            // is shown.
            tvc_flush_style_recursive(row, -1);
            TVCDpiHelper::updateLayout(row);
            itemViews.append(row);
            row->show();
        }
        productPage->layout()->invalidate();
        return;
    }
    bool returned = false;
    // Takes rows from the end, so the refilled ones at the front keep their positions. Each row
    // leaves the layout before the pool gets it back.
    while (itemViews.size() > n) {
        ItemView *row = itemViews.takeLast();
        productsLayout->removeWidget(row);
        pool.recycle(row);
        returned = true;
    }
    if (returned)
        productPage->layout()->invalidate();
}

// Asks whether to delete the products that minors may not buy. Returns true only if the user
// agreed; then the numbers and the caller's two lists are already reduced, while the stored
// records and rows are not, so the caller must follow with updateItems() or clearProducts(). With
// no restricted product no question appears.
bool TVCLiveInfoKeltoShoppingLIVEProductList::removeAgeLimitProducts(QList<ProductInfo> &fixed,
                                                                     QList<ProductInfo> &normal)
{
    QList<qint64> restricted;
    for (const ProductInfo &product : fixed + normal)
        if (!product.isMinorPurchasable)
            restricted.append(product.productNo);
    if (restricted.isEmpty())
        return false;
    const TVCAlertView::ButtonTexts buttons{{QDialogButtonBox::Close, text("Close")},
                                            {QDialogButtonBox::Apply, text("Delete")}};
    const auto answer = TVCAlertView::question(tvc_get_toplevel_view(this), text("Alert.Title"),
                                               text("KeltoShoppingLive.LiveInfo.RemoveAgeLimitProducts"), buttons);
    // Closing the question in some other way than with Delete counts as a refusal.
    if (answer != QDialogButtonBox::Apply)
        return false;
    const auto drop = [&restricted](QList<ProductInfo> &list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&restricted](const ProductInfo &p) { return restricted.contains(p.productNo); }),
                   list.end());
    };
    for (qint64 number : restricted) {
        fixedProductNos.removeAll(number);
        normalProductNos.removeAll(number);
    }
    drop(fixed);
    drop(normal);
    return true;
}

// Moves the row in itemViews and in the layout alike, because updateItems() relies on both having
// the same order. The index is bounded after the row has been taken out: with 4 rows, 3 remain and
// the valid targets are 0 to 3.
void TVCLiveInfoKeltoShoppingLIVEProductList::moveRow(ItemView *row, int index)
{
    itemViews.removeOne(row);
    index = qBound(0, index, int(itemViews.size()));
    itemViews.insert(index, row);
    productsLayout->removeWidget(row);
    productsLayout->insertWidget(index, row);
}

// The button toggles. Releasing a fixed product is not limited, while fixing one is refused with a
// message once kMaxFixedProducts numbers are fixed.
void TVCLiveInfoKeltoShoppingLIVEProductList::onFixButtonClicked(ItemView *row)
{
    TVC_UI_STEP(kModule, "Fix Product Button", "Click");
    if (row->isFixed()) {
        if (fixedProductNos.contains(row->productNo()))
            setProductFixed(row, false);
        return;
    }
    if (fixedProductNos.size() >= kMaxFixedProducts) {
        TVCAlertView::information(this, text("Alert.Title"), text("KeltoShoppingLive.LiveInfo.FixProduct.Limit"),
                                  QDialogButtonBox::Ok);
        return;
    }
    setProductFixed(row, true);
}

// Moves a product to the front of the other group. With fixed 1, 2 and normal 3, 4, 5, fixing 4
// gives fixed 4, 1, 2 and normal 3, 5, with the row at index 0. Releasing 1 next gives fixed 4, 2
// and normal 1, 3, 5, with the row at index 2, just behind the fixed ones.
void TVCLiveInfoKeltoShoppingLIVEProductList::setProductFixed(ItemView *row, bool fix)
{
    const qint64 number = row->productNo();
    const ProductInfo record = row->info();
    const auto without = [number](QList<ProductInfo> &list) {
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).productNo == number) {
                list.removeAt(i);
                return;
            }
    };
    if (fix) {
        // A product already at the front of the fixed group stays there, and no change is emitted.
        if (!fixedProductNos.isEmpty() && fixedProductNos.first() == number)
            return;
        fixedProductNos.removeAll(number);
        without(fixedProducts);
        fixedProductNos.prepend(number);
        fixedProducts.prepend(record);
        normalProductNos.removeAll(number);
        without(normalProducts);
        // The tip counts fixedProducts, so it is updated after the records have moved.
        updateFixTip();
        row->setFixed(true);
        moveRow(row, 0);
    } else {
        normalProductNos.removeAll(number);
        without(normalProducts);
        normalProductNos.prepend(number);
        normalProducts.prepend(record);
        fixedProductNos.removeAll(number);
        without(fixedProducts);
        updateFixTip();
        row->setFixed(false);
        // The number has already left the fixed group, so the size of that group is the index of
        // the first normal row.
        moveRow(row, int(fixedProductNos.size()));
    }
    emit productChangedOrUpdated(true);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::onRemoveButtonClicked(ItemView *row)
{
    TVC_UI_STEP(kModule, "Remove Product Button", "Click");
    // A running broadcast has to keep at least one product, so its last one cannot be removed.
    if (isLiving && productNoCount() == 1) {
        TVCAlertView::information(this, text("Alert.Title"), text("KeltoShoppingLive.LiveInfo.Product.AtLeastOne"),
                                  QDialogButtonBox::Ok);
        return;
    }
    removeProduct(row);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::removeProduct(ItemView *row)
{
    const qint64 number = row->productNo();
    fixedProductNos.removeAll(number);
    normalProductNos.removeAll(number);
    const auto drop = [number](QList<ProductInfo> &list) {
        list.erase(std::remove_if(list.begin(), list.end(), [number](const ProductInfo &p) { return p.productNo == number; }),
                   list.end());
    };
    // The reduced lists are copies, and updateItems() makes them the stored records. The numbers
    // were reduced above, so both views of the list agree again.
    QList<ProductInfo> fixed = fixedProducts, normal = normalProducts;
    drop(fixed);
    drop(normal);
    // The clicked row goes back to its pool, which keeps it alive through its own click.
    updateItems(fixed, normal);
    updateAddButtons(true);
    // The count is by number, so the empty page appears only when no product is left in either
    // group.
    if (productNoCount() == 0)
        showPage(false, false, false, true);
    emit productChangedOrUpdated(true);
}

// ---- adding

void TVCLiveInfoKeltoShoppingLIVEProductList::addProducts()
{
    TVC_UI_STEP(kModule, "Add Product Button", "Click");
    // Drops a dialog left from an earlier call; the new one stays in productDialog so that
    // closeProductDialog() can reach it.
    delete productDialog;
    productDialog = new TVCKeltoShoppingLIVEProductDialogView(platform(), getProducts(), isLiving, isPlanning,
                                                              tvc_get_toplevel_view(this), TVCDpiHelper());
    // exec() runs its own event loop, during which the dialog or this list can be deleted. The
    // guarded pointers become null in that case, and nothing of either is touched afterwards.
    QPointer<TVCKeltoShoppingLIVEProductDialogView> dialog = productDialog;
    QPointer<TVCLiveInfoKeltoShoppingLIVEProductList> self = this;
    const int result = dialog->exec();
    if (!self || !dialog || result != 1)
        return;
    QList<qint64> selected = dialog->selectedProductNos();
    QList<qint64> held = getProductNos();
    // Both lists are sorted so that only the set of products counts: a selection of 3, 1 against
    // held 1, 3 is no change and leaves the rows and their order alone. The sorted copies are not
    // stored.
    std::sort(selected.begin(), selected.end());
    std::sort(held.begin(), held.end());
    if (selected == held)
        return;
    QList<ProductInfo> fixedNew, normalNew;
    // Products that were fixed before stay fixed, and newly selected ones go to the normal group.
    for (const ProductInfo &product : dialog->selectedProducts())
        (fixedProductNos.contains(product.productNo) ? fixedNew : normalNew).append(product);
    // The first products of an empty list always have one fixed.
    if (productCount() <= 0 && fixedNew.isEmpty() && !normalNew.isEmpty())
        fixedNew.append(normalNew.takeLast());
    // An accepted dialog with nothing selected empties the list.
    if (fixedNew.isEmpty() && normalNew.isEmpty()) {
        clearProducts();
    } else {
        showPage(true, false, false, false);
        updateAddButtons(false);
        showPage(true, false, false, true);
        TVCKeltoShoppingLIVEDataManager::instance()->addRecentProducts(dialog->addedProductNos());
        reloadPending = false;
        // Set before updateItems(), which looks up each row's fixed state in these numbers.
        fixedProductNos = numbersOf(fixedNew);
        normalProductNos = numbersOf(normalNew);
        updateItems(fixedNew, normalNew);
        updateAddButtons(true);
    }
    emit productChangedOrUpdated(true);
}

// Empties numbers, records and rows together. The page, buttons, tip and badge are updated last
// because they depend on the emptied lists. It emits nothing itself; addProducts() and
// onRefreshFinished() do so after calling it.
void TVCLiveInfoKeltoShoppingLIVEProductList::clearProducts()
{
    recycleRows();
    fixedProductNos.clear();
    normalProductNos.clear();
    fixedProducts.clear();
    normalProducts.clear();
    reloadPending = false;
    showPage(false, false, false, true);
    updateAddButtons(true);
    updateFixTip();
    updateCountBadge(true);
}

// Ends a dialog that addProducts() may still be running. After reject() and the deletion, exec()
// returns there, the guarded dialog pointer is null and the selection is ignored.
void TVCLiveInfoKeltoShoppingLIVEProductList::closeProductDialog()
{
    if (!productDialog)
        return;
    productDialog->reject();
    delete productDialog;
    productDialog = nullptr;
}

// Takes the fixed size off the thumbnails' demands on the layout by reducing each to 1 by 1, the
// same size a row has when it comes from the pool.
void TVCLiveInfoKeltoShoppingLIVEProductList::shrinkItemImages()
{
    for (ItemView *row : qAsConst(itemViews))
        row->imageView()->setFixedSize(1, 1);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::resetItemTitles()
{
    for (ItemView *row : qAsConst(itemViews))
        row->resetTitle();
}

// ---- small updates

void TVCLiveInfoKeltoShoppingLIVEProductList::updateAddButtons(bool allowed)
{
    // The limit counts numbers, not loaded records, so products whose reload failed still take up
    // places. Passing true therefore does not enable the buttons on a full list.
    const bool enabled = allowed && productNoCount() < kMaxProducts;
    ppAddButton->setEnabled(enabled);
    nppAddButton->setEnabled(enabled);
}

void TVCLiveInfoKeltoShoppingLIVEProductList::updateFixTip()
{
    fixGuideText->setText(text("KeltoShoppingLive.LiveInfo.Product.FixProductTip").arg(fixedProducts.size()));
}

void TVCLiveInfoKeltoShoppingLIVEProductList::updateCountBadge(bool visible)
{
    // The title is placed again afterwards because showing or hiding the badge can change the
    // height the title asks for, and no layout does this for it.
    countBadge->setCount(productCount(), visible);
    placeTitle();
}
