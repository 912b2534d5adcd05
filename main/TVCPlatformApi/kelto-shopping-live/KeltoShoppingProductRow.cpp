/*
 * Fills a product row that may be lent to one product after another, so each step replaces what
 * the previous product left behind. Prices are written straight to the labels, while the thumbnail
 * comes from the cache or a download whose answer may arrive after the row has moved on. The
 * base's itemId, set before the image is loaded, ties such an answer to its product. The remaining
 * functions serve the row's events: hover, the squeezed spacer and the click on the name.
 */
#include "KeltoShoppingProductRow_p.h"

#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCKeltoShoppingLIVEItemViewPool.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCLoadingView.h"
#include "frontkit-interface.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>

namespace keltoshopping {

namespace {

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVEProductItemView", key);
}

} // namespace

// Works out four visibility flags first and applies them all at the end, so a label used by the
// previous product is hidden again. A missing product shows only its status, whatever
// productStatus says.
void showPrices(const TVCKeltoShoppingLIVEAPI::ProductInfo &info, const PriceLabels &labels)
{
    using Manager = TVCKeltoShoppingLIVEDataManager;
    const auto priceText = [](const char *key, double value) { return text(key).arg(Manager::formatPrice(value), 0); };
    bool status = false, discount = false, price = false, discountPrice = false;
    if (info.missing) {
        labels.status->setText(text("KeltoShoppingLive.LiveInfo.Product.Status.Missing"));
        status = true;
    } else if (info.productStatus == QLatin1String("OUTOFSTOCK")) {
        labels.status->setText(text("KeltoShoppingLive.LiveInfo.Product.Status.Outofstock"));
        status = true;
    } else if (info.productStatus == QLatin1String("SALE")) {
        labels.discount->setText(Manager::formatDiscountRate(info.discountRate));
        labels.price->setText(priceText("KeltoShoppingLive.ProductPrice", info.price));
        // The discount text is set in any case but shown only with a sale rate; a SALE product
        // with neither rate nor special price shows the price alone.
        discount = info.hasSaleDiscountRate();
        price = true;
        if (info.hasSaleSpecialPrice()) {
            labels.discountPrice->setText(priceText("KeltoShoppingLive.ProductDiscountPrice", info.specialPrice));
            discountPrice = true;
        }
    } else {
        labels.status->setText(text("KeltoShoppingLive.LiveInfo.Product.Status.Other"));
        status = true;
    }
    labels.status->setVisible(status);
    labels.discount->setVisible(discount);
    labels.price->setVisible(price);
    labels.discountPrice->setVisible(discountPrice);
}

void loadRowImage(QWidget *row, TVCKeltoShoppingLIVEItemViewBase *base, TVCKeltoShoppingLIVEProductImageView *view,
                  TVCLoadingView **loading, const TVCKeltoShoppingLIVEAPI::ProductInfo &info, bool inLiveInfo)
{
    // Copied now because base->itemId changes with the row: if product 7 is requested and the row
    // then shows 8, the answer for 7 finds 8 and leaves image and loading view alone.
    const qint64 id = base->itemId;
    const bool badge = info.hasSaleSpecialPrice();
    // Runs only while the row lives (the receiver check), so its members are still there.
    const auto apply = [base, view, loading, id, badge, info, inLiveInfo](bool ok, const QString &path) {
        if (base->itemId != id)
            return; // the row shows another product now
        TVCLoadingView::deleteLoadingView(*loading);
        if (ok)
            view->setImage(info.productEndUrl, info.image, path, badge, inLiveInfo);
        else
            view->setPixmaps(info.productEndUrl, QPixmap(), QPixmap(), badge, inLiveInfo);
    };
    TVCKeltoShoppingLIVEDataManager *manager = TVCKeltoShoppingLIVEDataManager::instance();
    QString cached;
    if (info.image.isEmpty()) {
        // Going through apply also removes a loading view left by the previous product's
        // unfinished download.
        apply(false, QString());
        return;
    }
    if (manager->getCachedImagePath(cached, info.image)) {
        apply(true, cached);
        return;
    }
    TVCLoadingView::newLoadingView(*loading, view);
    manager->downloadImage(info.image, apply, row, [](const QObject *object) { return tvc_object_is_valid(object); },
                           -1);
}

void setRowHovered(QWidget *row, QLabel *name, TVCKeltoShoppingLIVEProductImageView *view, bool hovered)
{
    tvc_flush_style(row, "state", hovered ? QStringLiteral("hover") : QStringLiteral("none"));
    name->setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    tvc_flush_style(name, "hovered", hovered);
    if (hovered)
        view->hoverEnter();
    else
        view->hoverLeave();
}

void elideNameOnSpacerResize(QEvent *event, QLabel *name, QWidget *line, const QString &fullName)
{
    // The type is tested first, since the cast is valid only for a resize event.
    if (event->type() != QEvent::Resize || static_cast<QResizeEvent *>(event)->size().width() != 0)
        return;
    // Elides from the full name, not the label's text, so repeated squeezes don't shorten an
    // already shortened name.
    name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, line->width()));
}

void openProductPage(QEvent *event, const QString &url, bool fromLiveInfo)
{
    if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return;
    TVCKeltoShoppingLIVEProductImageView::openProductPage(url, fromLiveInfo, "Product Title");
}

} // namespace keltoshopping
