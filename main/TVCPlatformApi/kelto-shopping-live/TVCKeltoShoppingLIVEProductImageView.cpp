/*
 * Shows a product thumbnail and opens the product's page on a left click. setImage() stores the
 * addresses and asks the data manager for pixmaps, and resizeEvent() asks again for each new size
 * once the view has a real minimum size. The answer arrives in processFinished(), which keeps it
 * only if its address is still the current one and then schedules a repaint. paintEvent() picks a
 * pixmap by the badge and hover flags, or draws the placeholder while the chosen pair is
 * incomplete. setPixmaps() is the other way in: it takes ready pixmaps and asks the manager for
 * nothing.
 */
#include "TVCKeltoShoppingLIVEProductImageView.h"

#include "TVCDpiHelper.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QUrl>

TVCKeltoShoppingLIVEProductImageView::TVCKeltoShoppingLIVEProductImageView(QWidget *parent) : QLabel(parent)
{
    setMouseTracking(true);
}

void TVCKeltoShoppingLIVEProductImageView::setImage(const QString &productUrl_, const QString &imageUrl_,
                                                   const QString &imagePath_, bool showLivingBadge_, bool inLiveInfo_)
{
    productUrl = productUrl_;
    imageUrl = imageUrl_;
    imagePath = imagePath_;
    showLivingBadge = showLivingBadge_;
    inLiveInfo = inLiveInfo_;
    // A row shrinks its thumbnail to a fixed 1x1 while it is pooled, so a minimum below 2 means
    // that no real size is set yet. The request then waits for resizeEvent(), which applies the
    // same test.
    if (minimumWidth() >= 2 && minimumHeight() >= 2)
        requestImages(size());
}

void TVCKeltoShoppingLIVEProductImageView::setPixmaps(const QString &productUrl_, const QPixmap &normal,
                                                     const QPixmap &hovered_, bool showLivingBadge_, bool inLiveInfo_)
{
    productUrl = productUrl_;
    showLivingBadge = showLivingBadge_;
    inLiveInfo = inLiveInfo_;
    // With the address cleared, an answer still under way for the earlier image no longer matches
    // in processFinished() and can't replace these pixmaps.
    imageUrl.clear();
    imagePath.clear();
    normalPixmap = normal;
    hoveredPixmap = hovered_;
    update();
}

// The hover state is pushed in by the caller; the view's own event() doesn't look at hover events.
void TVCKeltoShoppingLIVEProductImageView::hoverEnter()
{
    hovered = true;
    setCursor(Qt::PointingHandCursor);
    update();
}

void TVCKeltoShoppingLIVEProductImageView::hoverLeave()
{
    hovered = false;
    setCursor(Qt::ArrowCursor);
    update();
}

void TVCKeltoShoppingLIVEProductImageView::requestImages(const QSize &size)
{
    TVCKeltoShoppingLIVEDataManager::instance()->loadImage(this, imageUrl, imagePath, size, TVCDpiHelper::getDpi(this));
}

void TVCKeltoShoppingLIVEProductImageView::processFinished(bool ok, QThread *thread, const QString &url,
                                                          const QPixmap &normal, const QPixmap &hovered_,
                                                          const QPixmap &living, const QPixmap &livingHovered)
{
    // The flag isn't needed to choose what to paint: a null pixmap stored below makes hasImages()
    // false, and the placeholder shows.
    Q_UNUSED(ok)
    // The manager answers on this view's thread only; a late answer for an earlier image is dropped.
    if (url != imageUrl)
        return;
    normalPixmap = normal;
    hoveredPixmap = hovered_;
    livingPixmap = living;
    livingHoveredPixmap = livingHovered;
    if (thread == this->thread())
        update();
    else
        QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

bool TVCKeltoShoppingLIVEProductImageView::hasImages() const
{
    // Both pixmaps of the pair must be there, so a hover can't switch between an image and the
    // placeholder.
    return showLivingBadge ? !livingPixmap.isNull() && !livingHoveredPixmap.isNull()
                           : !normalPixmap.isNull() && !hoveredPixmap.isNull();
}

void TVCKeltoShoppingLIVEProductImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect whole = rect();
    painter.fillRect(whole, Qt::transparent);
    if (hasImages()) {
        const QPixmap &plain = showLivingBadge ? livingPixmap : normalPixmap;
        const QPixmap &hover = showLivingBadge ? livingHoveredPixmap : hoveredPixmap;
        // The pixmap is stretched to the whole view, so one made for an earlier size still fills
        // it until the new one comes.
        painter.drawPixmap(whole, hovered ? hover : plain);
        return;
    }
    const double dpi = TVCDpiHelper::getDpi(this);
    // The hover frame is a yellow shape with a dark one on top, 2 pixels smaller on each side: in
    // a 100x100 view the dark part is 96x96. Only the corner radius follows the dpi; the rim stays
    // 2 pixels.
    if (hovered) {
        const double radius = 3 * dpi;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(Qt::yellow));
        painter.drawRoundedRect(QRectF(whole), radius, radius);
        painter.setBrush(QColor(30, 30, 30));
        painter.drawRoundedRect(QRectF(whole.adjusted(2, 2, -2, -2)), radius, radius);
    }
    const int side = TVCDpiHelper::calculate(dpi, 24);
    QRect square(0, 0, side, side);
    square.moveCenter(whole.center());
    TVCKeltoShoppingLIVEDataManager::instance()->getLoadingRenderer()->render(&painter, QRectF(square));
}

void TVCKeltoShoppingLIVEProductImageView::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (minimumWidth() >= 2 && minimumHeight() >= 2)
        requestImages(event->size());
}

bool TVCKeltoShoppingLIVEProductImageView::event(QEvent *event)
{
    // The click is acted on but not consumed: QLabel still gets the event afterwards.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        openProductPage(productUrl, inLiveInfo, "Product Thumbnail");
    return QLabel::event(event);
}

void TVCKeltoShoppingLIVEProductImageView::openProductPage(const QString &url, bool fromLiveInfo, const char *control)
{
    // The same module name goes to the click log and to the link opener. The click is logged even
    // when the address is empty and nothing opens.
    const char *module = fromLiveInfo ? "KeltoShoppingLIVE/LiveInfo" : "TVCKeltoShoppingLIVE/ProductManager";
    TVC_UI_STEP(module, control, "Click");
    // A page address comes from the service: only web pages are handed to the desktop.
    if (!url.isEmpty())
        tvc_open_web_link(url, module);
}
