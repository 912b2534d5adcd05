/*
 * Builds and fills one row of the product list: thumbnail, name, prices, store and the fix and
 * remove buttons. The widgets are made once in the constructor; after that a row is refilled in
 * place by setInfo() or passes through onTake() and onRecycle() as the pool lends it out and gets
 * it back. The row keeps its own copy of the product, which title resets, name shortening and page
 * opening read again later. It changes no product list itself: a button click is emitted with the
 * row as argument, and the receiver decides what happens.
 */
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"

#include "KeltoShoppingProductRow_p.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCLoadingView.h"
#include "frontkit-interface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVEProductItemView", key);
}

QLabel *label(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TVCLiveInfoKeltoShoppingLIVEProductItemView::TVCLiveInfoKeltoShoppingLIVEProductItemView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TVCLiveInfoKeltoShoppingLIVEProductItemView"));
    auto *root = new QHBoxLayout(this);
    root->setSpacing(10);
    root->setContentsMargins(0, 0, 20, 0);
    iconLabel = new TVCKeltoShoppingLIVEProductImageView(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setScaledContents(true);
    root->addWidget(iconLabel);

    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    column->setContentsMargins(5, 0, 5, 0);
    column->addStretch(1);
    titleWidget = new QWidget(this);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    auto *titleLine = new QHBoxLayout(titleWidget);
    titleLine->setSpacing(0);
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLabel = label("titleLabel", titleWidget);
    titleLabel->setMinimumWidth(1); // squeezed past its text, so the name can be shortened
    titleSpacer = new QWidget(titleWidget);
    titleSpacer->setObjectName(QStringLiteral("titleSpacer"));
    titleLine->addWidget(titleLabel);
    titleLine->addWidget(titleSpacer, 1);
    column->addWidget(titleWidget);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    auto *priceLine = new QHBoxLayout(widget);
    priceLine->setSpacing(5);
    priceLine->setContentsMargins(0, 0, 0, 0);
    discountLabel = label("discountLabel", widget);
    statusLabel = label("statusLabel", widget);
    priceLabel = label("priceLabel", widget);
    priceLine->addWidget(discountLabel);
    priceLine->addWidget(statusLabel);
    priceLine->addWidget(priceLabel);
    priceLine->addStretch(1);
    column->addWidget(widget);
    discountPriceLabel = label("discountPriceLabel", this);
    storeLabel = label("storeLabel", this);
    column->addWidget(discountPriceLabel);
    column->addWidget(storeLabel);
    column->addStretch(1);
    root->addLayout(column, 1);

    fixButton = new QPushButton(this);
    fixButton->setObjectName(QStringLiteral("fixButton"));
    removeButton = new QPushButton(this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    root->addWidget(fixButton);
    root->addWidget(removeButton);

    // With this attribute Qt sends the HoverEnter and HoverLeave events that event() passes on as
    // the row's hovered state.
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    titleLabel->setMouseTracking(true);
    // Both filters end in eventFilter(): the label's events can open the product page, the
    // spacer's resize shortens the name.
    titleLabel->installEventFilter(this);
    titleSpacer->installEventFilter(this);
    fixButton->setToolTip(text("KeltoShoppingLive.LiveInfo.FixButton.Tooltip"));
    removeButton->setToolTip(text("Delete"));
    connect(fixButton, &QPushButton::clicked, this, [this]() { emit fixButtonClicked(this); });
    connect(removeButton, &QPushButton::clicked, this, [this]() { emit removeButtonClicked(this); });
}

TVCLiveInfoKeltoShoppingLIVEProductItemView::~TVCLiveInfoKeltoShoppingLIVEProductItemView()
{
    TVCLoadingView::deleteLoadingView(imageLoadingView);
}

// Works on the row's own copy, so the substitute title of a missing product also reaches
// resetTitle() and the name shortening. For product number 42 the %1 in the translated text
// becomes 42. The name has to be replaced before the label is filled.
void TVCLiveInfoKeltoShoppingLIVEProductItemView::setInfo(TVCPlatformKeltoShoppingLIVE *platform,
                                                          const ProductInfo &info, bool fixed_)
{
    Q_UNUSED(platform)
    record = info;
    setFixed(fixed_);
    // A product the service no longer has shows its number, to be removed.
    if (record.missing)
        record.productName = QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVEProductItemView",
                                                         "KeltoShoppingLive.LiveInfo.Product.Missing.Title")
                                 .replace(QLatin1String("%1"), QString::number(record.productNo));
    titleLabel->setText(record.productName);
    storeLabel->setText(record.mallName);
    keltoshopping::showPrices(record, {discountLabel, statusLabel, priceLabel, discountPriceLabel});
    keltoshopping::loadRowImage(this, this, iconLabel, &imageLoadingView, record, true);
}

void TVCLiveInfoKeltoShoppingLIVEProductItemView::setFixed(bool fixed_)
{
    fixed = fixed_;
    tvc_flush_style(fixButton, "fixed", fixed);
}

// Reads record.missing, so it belongs after setInfo(); called earlier, the fix button would follow
// the row's previous product. The loop treats both buttons alike, then the last line overrides the
// fix button: for a missing product it stays visible but disabled.
void TVCLiveInfoKeltoShoppingLIVEProductItemView::setButtonsHidden(bool hidden)
{
    for (QPushButton *button : {fixButton, removeButton}) {
        button->setEnabled(!hidden);
        button->setVisible(!hidden);
    }
    // Nothing to fix on top of a product that is gone.
    fixButton->setEnabled(!hidden && !record.missing);
}

void TVCLiveInfoKeltoShoppingLIVEProductItemView::resetTitle()
{
    titleLabel->setText(record.productName);
}

// The thumbnail goes back to 1 by 1 after filling, so a size left from the row's earlier use does
// not carry over into the new list.
void TVCLiveInfoKeltoShoppingLIVEProductItemView::onTake(TVCPlatformKeltoShoppingLIVE *platform,
                                                         const ProductInfo &info, bool fixed_)
{
    setInfo(platform, info, fixed_);
    iconLabel->setFixedSize(1, 1);
}

// Cuts the two connections the list stored in the row. Without this a reused row would still call
// the slots of the list that held it before.
void TVCLiveInfoKeltoShoppingLIVEProductItemView::onRecycle()
{
    disconnect(fixConnection);
    disconnect(removeConnection);
    TVCLoadingView::deleteLoadingView(imageLoadingView);
    iconLabel->setFixedSize(1, 1);
}

// The base class handles the event first and its result is returned unchanged; the hover handling
// only adds to it.
bool TVCLiveInfoKeltoShoppingLIVEProductItemView::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::HoverEnter)
        keltoshopping::setRowHovered(this, titleLabel, iconLabel, true);
    else if (event->type() == QEvent::HoverLeave)
        keltoshopping::setRowHovered(this, titleLabel, iconLabel, false);
    return result;
}

// The helpers' outcome does not decide the return value: the base class answers, and it filters
// nothing, so the label and the spacer still receive their events.
bool TVCLiveInfoKeltoShoppingLIVEProductItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == titleLabel)
        keltoshopping::openProductPage(event, record.productEndUrl, true);
    else if (watched == titleSpacer)
        keltoshopping::elideNameOnSpacerResize(event, titleLabel, titleWidget, record.productName);
    return QWidget::eventFilter(watched, event);
}
