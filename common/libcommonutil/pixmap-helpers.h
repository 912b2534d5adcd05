#pragma once
// Shared drawing chores of the views: circular avatars, square crops, SVG rendering,
// rounded-corner overlays, Base64 thumbnails and centring a window over another.

#include "libcommonutil_global.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

class QSvgRenderer;
class QWidget;

// Clips the pixmap to the ellipse inscribed in it; returns the same pixmap.
LIBCOMMONUTIL_API QPixmap &tvc_shared_circle_mask_image(QPixmap &pixmap);
// Cuts the pixmap to its centred square; returns the same pixmap.
LIBCOMMONUTIL_API QPixmap &tvc_shared_get_cube_pix(QPixmap &pixmap);
// A pixmap of that size with the SVG drawn over transparency.
LIBCOMMONUTIL_API QPixmap tvc_shared_paint_svg(const QString &path, const QSize &size);
LIBCOMMONUTIL_API QPixmap tvc_shared_paint_svg(QSvgRenderer &renderer, const QSize &size);
// An image of the rectangle's size where only the corners outside the rounded rectangle are
// painted; pass a rectangle at the origin.
LIBCOMMONUTIL_API QImage tvc_make_overlay(const QRect &rect, int xRadius, int yRadius, const QColor &color);
// The image whose Base64 text the file holds; a null pixmap when unreadable.
LIBCOMMONUTIL_API QPixmap tvc_load_thumbnail(const QString &path);
// Moves the widget so that its centre lies on the reference widget's centre.
LIBCOMMONUTIL_API void tvc_aligin_to_widget_center(QWidget *widget, const QWidget *reference);
