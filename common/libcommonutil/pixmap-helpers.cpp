#include "pixmap-helpers.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QWidget>

QPixmap &tvc_shared_circle_mask_image(QPixmap &pixmap)
{
    const int width = pixmap.width();
    const int height = pixmap.height();
    QPixmap result(pixmap.size());
    result.fill(Qt::transparent);
    if (!result.isNull()) {
        QPainter painter(&result);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(0, 0, width, height, width * 0.5, height * 0.5, Qt::AbsoluteSize);
        painter.setClipPath(clip, Qt::ReplaceClip);
        painter.drawPixmap(0, 0, width, height, pixmap);
    }
    pixmap = result;
    return pixmap;
}

QPixmap &tvc_shared_get_cube_pix(QPixmap &pixmap)
{
    const int side = qMin(pixmap.width(), pixmap.height());
    pixmap = pixmap.copy((pixmap.width() - side) / 2, (pixmap.height() - side) / 2, side, side);
    return pixmap;
}

QPixmap tvc_shared_paint_svg(const QString &path, const QSize &size)
{
    QSvgRenderer renderer(path);
    return tvc_shared_paint_svg(renderer, size);
}

QPixmap tvc_shared_paint_svg(QSvgRenderer &renderer, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    if (!pixmap.isNull()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

QImage tvc_make_overlay(const QRect &rect, int xRadius, int yRadius, const QColor &color)
{
    QImage image(rect.size(), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(color);
    // Odd-even fill: the inside of the rounded rectangle cancels out, the corners stay.
    QPainterPath path;
    path.addRect(rect);
    path.addRoundedRect(rect, xRadius, yRadius, Qt::AbsoluteSize);
    painter.fillPath(path, QBrush(color, Qt::SolidPattern));
    return image;
}

QPixmap tvc_load_thumbnail(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    QPixmap pixmap;
    pixmap.loadFromData(QByteArray::fromBase64(file.readAll()));
    return pixmap;
}

void tvc_aligin_to_widget_center(QWidget *widget, const QWidget *reference)
{
    if (!widget || !reference)
        return;
    const QPoint center = reference->mapToGlobal(reference->rect().center());
    QPoint topLeft = center - widget->rect().center();
    // A child widget moves in its parent's coordinates.
    if (!widget->isWindow() && widget->parentWidget())
        topLeft = widget->parentWidget()->mapFromGlobal(topLeft);
    widget->move(topLeft);
}
