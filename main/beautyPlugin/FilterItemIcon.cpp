/*
 * Paints a preset's picture as a push button. SetPixmapPath loads the picture and asks for a
 * repaint, and paintEvent draws it clipped, veiled with the layer colour while disabled, before
 * the normal button painting goes on top.
 */
#include "FilterItemIcon.h"

#include "TVCDpiHelper.h"
#include "tracelog.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace {
const char *kBeautyModule = "main/beauty";
}

FilterItemIcon::FilterItemIcon(QWidget *parent) : QPushButton(parent) {}

void FilterItemIcon::setLayerColor(const QColor &color)
{
    layerColor_ = color;
    update();
}

void FilterItemIcon::SetPixmapPath(const QString &path)
{
    if (path.isEmpty())
        return;
    // The log messages carry the file name alone, not the whole path.
    const QByteArray fileName = QFileInfo(path).fileName().toUtf8();
    if (!QFileInfo::exists(path)) {
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Pixmap [%s] does not exist", fileName.constData());
        return;
    }
    if (!picture.load(path)) {
        picture = QPixmap();
        tvc_error(false, kBeautyModule, __FILE__, __LINE__, 1, "Load pixmap [%s] failed", fileName.constData());
    }
    update();
}

void FilterItemIcon::paintEvent(QPaintEvent *event)
{
    if (!picture.isNull()) {
        // The painter lives only inside this block, so it has ended before the base class paints
        // on the same widget.
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const double radius = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), 3.0);
        QPainterPath path;
        path.addRoundedRect(rect(), radius, radius, Qt::AbsoluteSize);
        painter.setClipPath(path);
        const QRect target = path.boundingRect().toRect();
        // The picture is stretched to the button's size without keeping its proportions.
        painter.drawPixmap(target, picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (!isEnabled())
            painter.fillRect(target, layerColor_);
    }
    QPushButton::paintEvent(event);
}
