/*
 * Reads one desktop pixel by grabbing a 1 x 1 area of the screen under the point, unless a test
 * source is set, which then answers alone.
 */
#include "ScreenColorPicker.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

namespace tvc::platform {

namespace {

ScreenColorSource &testSource()
{
    static ScreenColorSource source;
    return source;
}

} // namespace

QColor screenColorAt(const QPoint &globalPos)
{
    if (const ScreenColorSource &source = testSource())
        return source(globalPos);

    QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QColor();
    // Window 0 is the whole screen; the offset is taken in the screen's own coordinates.
    const QPoint origin = screen->geometry().topLeft();
    // On a screen whose left edge is at x = 1920, the global point (1930, 5) becomes offset (10,
    // 5) if its top is at 0.
    const QImage pixel = screen->grabWindow(0, globalPos.x() - origin.x(), globalPos.y() - origin.y(), 1, 1)
                             .toImage();
    if (pixel.isNull())
        return QColor();
    // Constructing a QColor from a QRgb ignores the alpha part, which makes the result opaque.
    return QColor(pixel.pixel(0, 0));
}

void setScreenColorSource(const ScreenColorSource &source)
{
    testSource() = source;
}

} // namespace tvc::platform
