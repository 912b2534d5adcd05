/*
 * Hosts a libobs display in the widget's native window and ties the display's life to that window.
 * Show, paint, resize and the native window's expose event all lead to CreateDisplay, which
 * returns early until its conditions hold; the first call after that makes the display and later
 * ones do nothing. When the platform surface is about to be destroyed the display is released, and
 * the same paths can then build a new one.
 */
#include "TVCQTDisplay.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QVariant>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>
#include <QtMath>

#include <graphics/graphics.h>
#include <obs-nix-platform.h>

TVCQTDisplay::TVCQTDisplay(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Qt must neither erase nor buffer this area, since libobs renders straight into it.
    // WA_DontCreateNativeAncestors keeps the parents from turning native along with this widget.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
}

TVCQTDisplay::~TVCQTDisplay()
{
    display = nullptr;
}

QSize TVCQTDisplay::GetPixelSize() const
{
    const qreal ratio = devicePixelRatioF();
    // Rounds to whole device pixels: a width of 641 at a ratio of 1.5 gives 961.5, so 962.
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void TVCQTDisplay::CreateDisplay()
{
    // A display needs an X11 window that the server shows, and the graphics a video reset brings.
    obs_video_info ovi;
    if (display || !isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QWindow *native = windowHandle();
    if (!native || !native->isExposed() || !obs_initialized() || !obs_get_video_info(&ovi))
        return;
    const QSize size = GetPixelSize();
    gs_init_data info = {};
    // A side of zero is raised to 1, so the display is created with a real area.
    info.cx = uint32_t(qMax(size.width(), 1));
    info.cy = uint32_t(qMax(size.height(), 1));
    info.format = GS_BGRA;
    info.zsformat = GS_ZS_NONE;
    info.window.id = uint32_t(winId());
    info.window.display = obs_get_nix_platform_display();
    display = obs_display_create(&info, 0xFF4C4C4C);
    if (display)
        emit DisplayCreated(this);
}

void TVCQTDisplay::watchNativeWindow()
{
    QWindow *native = windowHandle();
    // The mark sits on the QWindow, not on this widget: a second show finds it and stops, while a
    // newly created QWindow has no mark and gets the filter.
    if (native && !native->property("tvcDisplayWatched").toBool()) {
        native->setProperty("tvcDisplayWatched", true);
        native->installEventFilter(this);
    }
}

bool TVCQTDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // The first expose of the native window is when the display can be made.
    if (event->type() == QEvent::Expose && watched == windowHandle())
        CreateDisplay();
    return QWidget::eventFilter(watched, event);
}

void TVCQTDisplay::paintEvent(QPaintEvent *event)
{
    CreateDisplay();
    QWidget::paintEvent(event);
}

void TVCQTDisplay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchNativeWindow();
    CreateDisplay();
}

void TVCQTDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CreateDisplay();
    if (display && isVisible()) {
        const QSize size = GetPixelSize();
        obs_display_resize(display, uint32_t(size.width()), uint32_t(size.height()));
    }
    emit DisplayResized();
}

bool TVCQTDisplay::event(QEvent *event)
{
    // The display draws into the native window: it goes before the window does.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        display = nullptr;
    return QWidget::event(event);
}
