/*
 * Composes the icon away from the main thread and paints only finished images. The two pixmap
 * setters store their values and restart a short single-shot timer; when it fires,
 * startComposition copies the fields and the widget's geometry into two structs and hands them to
 * compose on the store's worker. The image returns through a queued call to the main thread, which
 * stores it and emits paintingFinished, and that signal asks for the repaint.
 */
#include "ComplexHeaderIcon.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCDpiHelper.h"
#include "channel-data.h"
#include "pixmap-helpers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

namespace {

// Fits the picture inside size without distortion, so one side can come out shorter: 200x100 into
// 34x34 gives 34x17. A null picture is returned as it is, and callers test for it afterwards.
QPixmap scaledTo(const QPixmap &pixmap, const QSize &size)
{
    if (pixmap.isNull() || pixmap.size() == size)
        return pixmap;
    return pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Lays a dark tint with alpha 50 of 255 over the ellipse inside rect. It draws no outline only
// because compose has set the painter to NoPen.
void dim(QPainter &painter, const QRect &rect)
{
    painter.setBrush(QColor(10, 10, 10, 50));
    painter.drawEllipse(rect);
}

} // namespace

ComplexHeaderIcon::ComplexHeaderIcon(QWidget *parent) : QLabel(parent), m_defaultPath(channel_data::g_defaultHeaderIcon)
{
    // Each start() begins the 100 ms again, so setting the main and the platform picture in a row
    // costs one composition instead of two.
    m_repaintTimer.setSingleShot(true);
    m_repaintTimer.setInterval(100);
    connect(&m_repaintTimer, &QTimer::timeout, this, &ComplexHeaderIcon::startComposition);
    connect(this, &ComplexHeaderIcon::paintingFinished, this, QOverload<>::of(&QWidget::update));
    TVCDpiHelper().notifyDpiChanged(this, [this](double) { m_repaintTimer.start(); });
}

void ComplexHeaderIcon::setMainPixmap(const QString &path, const QSize &size, bool round)
{
    m_mainPath = path;
    m_mainSize = size;
    m_mainRound = round;
    m_repaintTimer.start();
}

void ComplexHeaderIcon::setPlatformPixmap(const QString &path, const QSize &size, bool round)
{
    m_platformPath = path;
    m_platformSize = size;
    m_platformRound = round;
    m_repaintTimer.start();
}

void ComplexHeaderIcon::setImagePathOnly(const QString &path)
{
    m_mainPath = path;
}

void ComplexHeaderIcon::setPadding(int padding)
{
    m_padding = padding;
    // This repaints the image already composed. The new padding enters with the next composition,
    // so set it before calling a pixmap setter.
    update();
}

void ComplexHeaderIcon::setUseContentsRect(bool use)
{
    m_useContentsRect = use;
    update();
}

void ComplexHeaderIcon::setActive(bool active)
{
    m_active = active;
    ChannelData::refreshStyle(this);
}

void ComplexHeaderIcon::paintEvent(QPaintEvent *)
{
    if (m_composed.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), m_composed);
}

void ComplexHeaderIcon::startComposition()
{
    Snapshot snapshot;
    snapshot.enabled = isEnabled();
    snapshot.contentsRect = contentsRect();
    snapshot.rect = rect();
    snapshot.width = width();
    snapshot.height = height();
    // Size, enabled state and dpi are read here because widgets may be used on the main thread
    // only; the worker sees just these copies.
    snapshot.dpi = TVCDpiHelper::getDpi(this);
    const Source source{m_mainPath, m_platformPath, m_defaultPath, m_mainSize, m_platformSize,
                        m_mainRound, m_platformRound, m_useContentsRect, m_padding};
    QPointer<ComplexHeaderIcon> self(this);
    TVCChannelDataAPI::getInstance()->runInWorkThread([self, source, snapshot]() {
        if (!self)
            return;
        const QImage image = compose(source, snapshot);
        // The fields are written on the main thread only; a widget gone meanwhile gets nothing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image]() {
                // Tested on the main thread, where widgets are destroyed, so the widget cannot
                // vanish between this test and the write below.
                if (!self)
                    return;
                self->m_composed = image;
                emit self->paintingFinished();
            },
            Qt::QueuedConnection);
    });
}

QImage ComplexHeaderIcon::compose(const Source &source, const Snapshot &snapshot)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QSize mainSize = TVCDpiHelper::calculate(snapshot.dpi, source.mainSize);
    QPixmap main = store->getUserImage(source.mainPath, mainSize);
    // Without a user picture the default one stands in, loaded for the same scaled size.
    if (main.isNull())
        ChannelData::loadPixmap(main, source.defaultPath, mainSize);
    else
        main = scaledTo(main, mainSize);
    if (source.mainRound && !main.isNull()) {
        if (main.width() != main.height())
            tvc_shared_get_cube_pix(main);
        tvc_shared_circle_mask_image(main);
    }

    const QSize badgeSize = TVCDpiHelper::calculate(snapshot.dpi, source.platformSize);
    // An empty platform path gives a null badge, which passes through scaledTo unchanged and is
    // skipped when drawing.
    QPixmap badge = source.platformPath.isEmpty() ? QPixmap() : store->getUserImage(source.platformPath, badgeSize);
    badge = scaledTo(badge, badgeSize);
    if (source.platformRound && !badge.isNull())
        tvc_shared_circle_mask_image(badge);

    // At least 1x1, because an image with a zero side is null and cannot be painted on.
    QImage image(qMax(snapshot.width, 1), qMax(snapshot.height, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const QRect base = source.useContentsRect ? snapshot.contentsRect : snapshot.rect;
    const int pad = TVCDpiHelper::calculate(snapshot.dpi, source.padding);
    // With a pad of 6, a 34x34 base leaves a 22x22 area starting at 6,6.
    const QRect r = base.adjusted(pad, pad, -pad, -pad);
    if (!main.isNull()) {
        painter.drawPixmap(r, main.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        if (!snapshot.enabled)
            dim(painter, r);
    }
    if (!badge.isNull()) {
        // The badge is pushed right past the picture's edge. For that 22x22 area right() and
        // bottom() are 27, so with an offset of 6 an 18x18 badge starts at x 15 and y 9.
        const QRect target(r.right() + TVCDpiHelper::calculate(snapshot.dpi, 6) - badge.width(),
                           r.bottom() - badge.height(), badge.width(), badge.height());
        painter.drawPixmap(target, badge);
        if (!snapshot.enabled)
            dim(painter, target);
    }
    painter.end();
    return image;
}
