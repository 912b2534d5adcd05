#pragma once
// What the two product rows share: the price block by sale status, the thumbnail's download with
// its loading view, the hover state and the name shortened only once it no longer fits.

#include "TVCKeltoShoppingLIVEAPI.h"

#include <QString>

class QEvent;
class QLabel;
class QObject;
class QWidget;
class TVCKeltoShoppingLIVEItemViewBase;
class TVCKeltoShoppingLIVEProductImageView;
class TVCLoadingView;

namespace keltoshopping {

struct PriceLabels {
    QLabel *discount;
    QLabel *status;
    QLabel *price;
    QLabel *discountPrice;
};

void showPrices(const TVCKeltoShoppingLIVEAPI::ProductInfo &info, const PriceLabels &labels);

// Downloads the product's image for the row as it is lent now (its itemId): a later product of the
// same row drops the answer. The loading view covers the thumbnail while the download runs.
void loadRowImage(QWidget *row, TVCKeltoShoppingLIVEItemViewBase *base, TVCKeltoShoppingLIVEProductImageView *view,
                  TVCLoadingView **loading, const TVCKeltoShoppingLIVEAPI::ProductInfo &info, bool inLiveInfo);

void setRowHovered(QWidget *row, QLabel *name, TVCKeltoShoppingLIVEProductImageView *view, bool hovered);

// On the spacer squeezed to nothing, the name shown elided to the width of its line.
void elideNameOnSpacerResize(QEvent *event, QLabel *name, QWidget *line, const QString &fullName);

// A left-button release on a product name opens its page (http(s) only) and logs the step.
void openProductPage(QEvent *event, const QString &url, bool fromLiveInfo);

} // namespace keltoshopping
