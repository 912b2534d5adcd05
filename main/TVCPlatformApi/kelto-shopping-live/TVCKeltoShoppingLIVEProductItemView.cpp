/*
 * Builds and runs one product row: thumbnail, text column and add/remove button. setInfo() copies
 * the product into the record, and the labels, the image loading, the button's signal and the name
 * click all read from that copy. Hover events of the row restyle the name and the thumbnail
 * together, while an event filter on the name and the spacer beside it handles opening the page
 * and shortening the name. For pooling, onTake() fills the row and onRecycle() cuts its connection
 * and drops its loading view; both leave the thumbnail at 1x1 until the user of the row gives it a
 * size.
 */
#include "TVCKeltoShoppingLIVEProductItemView.h"

#include "KeltoShoppingProductRow_p.h"
#include "TVCKeltoShoppingLIVEProductImageView.h"
#include "TVCLoadingView.h"
#include "frontkit-interface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *label(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

TVCKeltoShoppingLIVEProductItemView::TVCKeltoShoppingLIVEProductItemView(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCKeltoShoppingLIVEProductItemView"));
    auto *root = new QHBoxLayout(this);
    root->setSpacing(15);
    root->setContentsMargins(0, 0, 0, 0);
    iconLabel = new TVCKeltoShoppingLIVEProductImageView(this);
    iconLabel->setObjectName(QStringLiteral("iconLabel"));
    iconLabel->setScaledContents(true);
    root->addWidget(iconLabel);

    auto *infoWidget = new QWidget(this);
    infoWidget->setObjectName(QStringLiteral("infoWidget"));
    auto *column = new QVBoxLayout(infoWidget);
    column->setSpacing(5);
    column->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one at the end of the column share the spare height, which keeps the
    // text lines centred vertically.
    column->addStretch(1);
    nameWidget = new QWidget(infoWidget);
    nameWidget->setObjectName(QStringLiteral("nameWidget"));
    auto *nameLine = new QHBoxLayout(nameWidget);
    nameLine->setSpacing(0);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLabel = label("nameLabel", nameWidget);
    nameLabel->setMinimumWidth(1); // squeezed past its text, so the name can be shortened
    nameSpacer = new QWidget(nameWidget);
    nameSpacer->setObjectName(QStringLiteral("nameSpacer"));
    nameLine->addWidget(nameLabel);
    // The spacer takes all the width the name leaves over, so its resize tells eventFilter() that
    // the room for the name has changed.
    nameLine->addWidget(nameSpacer, 1);
    column->addWidget(nameWidget);
    auto *priceWidget = new QWidget(infoWidget);
    priceWidget->setObjectName(QStringLiteral("priceWidget"));
    auto *priceLine = new QHBoxLayout(priceWidget);
    priceLine->setSpacing(5);
    priceLine->setContentsMargins(0, 0, 0, 0);
    discountLabel = label("discountLabel", priceWidget);
    statusLabel = label("statusLabel", priceWidget);
    priceLabel = label("priceLabel", priceWidget);
    priceLine->addWidget(discountLabel);
    priceLine->addWidget(statusLabel);
    priceLine->addWidget(priceLabel);
    priceLine->addStretch(1);
    column->addWidget(priceWidget);
    discountPriceLabel = label("discountPriceLabel", infoWidget);
    storeLabel = label("storeLabel", infoWidget);
    column->addWidget(discountPriceLabel);
    column->addWidget(storeLabel);
    column->addStretch(1);
    root->addWidget(infoWidget, 1);

    addRemoveButton = new QPushButton(this);
    addRemoveButton->setObjectName(QStringLiteral("addRemoveButton"));
    root->addWidget(addRemoveButton);

    setAttribute(Qt::WA_Hover);
    nameLabel->setMouseTracking(true);
    // The two filters serve different ends: the label's is for opening the page, the spacer's for
    // shortening the name.
    nameLabel->installEventFilter(this);
    nameSpacer->installEventFilter(this);
    // The product number is read at the moment of the click, so a reused row reports the product
    // it shows now and not an earlier one.
    connect(addRemoveButton, &QPushButton::clicked, this,
            [this]() { emit addRemoveButtonClicked(this, record.productNo); });
}

TVCKeltoShoppingLIVEProductItemView::~TVCKeltoShoppingLIVEProductItemView()
{
    // A row can be destroyed without passing through onRecycle(), so the loading view is dropped
    // here too.
    TVCLoadingView::deleteLoadingView(loadingView);
}

void TVCKeltoShoppingLIVEProductItemView::setInfo(const TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info)
{
    Q_UNUSED(platform)
    record = info;
    // The record must be set before this point, as the texts, the prices and the image are all
    // taken from it.
    nameLabel->setText(record.productName);
    storeLabel->setText(record.mallName);
    keltoshopping::showPrices(record, {discountLabel, statusLabel, priceLabel, discountPriceLabel});
    // The address of the loadingView pointer is passed because this class doesn't create the view
    // itself, yet deletes it in onRecycle() and in the destructor.
    keltoshopping::loadRowImage(this, this, iconLabel, &loadingView, record, false);
}

void TVCKeltoShoppingLIVEProductItemView::setAdded(bool added)
{
    tvc_flush_style(addRemoveButton, "added", added);
}

bool TVCKeltoShoppingLIVEProductItemView::isAdded() const
{
    // The button's dynamic property is the only place the state is kept. Before the first
    // setAdded() the property doesn't exist, and the empty variant reads as false.
    return addRemoveButton->property("added").toBool();
}

void TVCKeltoShoppingLIVEProductItemView::setStoreNameVisible(bool visible)
{
    storeLabel->setVisible(visible);
}

void TVCKeltoShoppingLIVEProductItemView::resetTitle()
{
    // The label may hold a shortened name; the record keeps the whole one, so it can be put back.
    nameLabel->setText(record.productName);
}

void TVCKeltoShoppingLIVEProductItemView::onTake(const TVCPlatformKeltoShoppingLIVE *platform, const ProductInfo &info)
{
    setInfo(platform, info);
    // A fixed size of 1x1 also makes the minimum 1, below the 2 that the image view asks for, so
    // no image is requested at this size. The request follows when a real fixed size is set and
    // the thumbnail is resized.
    iconLabel->setFixedSize(1, 1);
}

void TVCKeltoShoppingLIVEProductItemView::onRecycle()
{
    // The connection belongs to whoever took the row. Left in place, a later use of the same row
    // would still reach the earlier receiver.
    disconnect(connection);
    TVCLoadingView::deleteLoadingView(loadingView);
    iconLabel->setFixedSize(1, 1);
}

bool TVCKeltoShoppingLIVEProductItemView::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged: the hover
    // styling is an addition and consumes nothing.
    const bool result = QFrame::event(event);
    if (event->type() == QEvent::HoverEnter)
        keltoshopping::setRowHovered(this, nameLabel, iconLabel, true);
    else if (event->type() == QEvent::HoverLeave)
        keltoshopping::setRowHovered(this, nameLabel, iconLabel, false);
    return result;
}

bool TVCKeltoShoppingLIVEProductItemView::eventFilter(QObject *watched, QEvent *event)
{
    // No event type is tested here. Every event of the label or the spacer is handed on, so the
    // choice of which ones count lies in the helpers.
    if (watched == nameLabel)
        keltoshopping::openProductPage(event, record.productEndUrl, false);
    else if (watched == nameSpacer)
        keltoshopping::elideNameOnSpacerResize(event, nameLabel, nameWidget, record.productName);
    return QFrame::eventFilter(watched, event);
}
