#pragma once
// Which monitor a view is on, its rectangles and DPI, the four show modes of a frameless
// top-level view and the two hooks that view calls from its native-event handler and after a drag.
//
// Monitors are the platform layer's monitors (TVCDpiHelper::Screen); screens are Qt's QScreen
// and a screen index counts in the platform's monitor list, which follows
// QGuiApplication::screens(). Functions taking a QWidget first look for its adapter.

#include "libdpiscale_global.h"
#include "TVCDpiHelper.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;
class TVCWidgetDpiAdapter;

// Monitors.
LIBDPISCALE_API TVCDpiHelper::Screen *getMonitor(const QPoint &globalPos);
LIBDPISCALE_API TVCDpiHelper::Screen *getMonitor(QWidget *widget);
LIBDPISCALE_API TVCDpiHelper::Screen *getMonitor(const TVCWidgetDpiAdapter *adapter);
LIBDPISCALE_API TVCDpiHelper::Screen *getPrimaryMonitor();
LIBDPISCALE_API QRect getMonitorRect(TVCDpiHelper::Screen *monitor);
LIBDPISCALE_API QRect getMonitorAvailableRect(TVCDpiHelper::Screen *monitor);
LIBDPISCALE_API double getMonitorDpi(TVCDpiHelper::Screen *monitor);

// Screens and rectangles; an index of -1 matches no screen.
LIBDPISCALE_API int getScreenIndex(const QPoint &globalPos);
LIBDPISCALE_API int getScreenIndex(QWidget *widget);
LIBDPISCALE_API int getScreenIndex(const TVCWidgetDpiAdapter *adapter);
LIBDPISCALE_API int getPrimaryScreenIndex();
LIBDPISCALE_API QScreen *getScreen(const QPoint &globalPos);
LIBDPISCALE_API QScreen *getScreen(QWidget *widget);
LIBDPISCALE_API QScreen *getScreen(const TVCWidgetDpiAdapter *adapter);
LIBDPISCALE_API QRect getScreenRect(QWidget *widget);
LIBDPISCALE_API QRect getScreenRect(const TVCWidgetDpiAdapter *adapter);
LIBDPISCALE_API QRect getScreenAvailableRect(const QPoint &globalPos);
LIBDPISCALE_API QRect getScreenAvailableRect(QWidget *widget);
LIBDPISCALE_API QRect getScreenAvailableRect(const TVCWidgetDpiAdapter *adapter);

// Geometry and show modes; normal is the view's normal geometry, corrected in place.
LIBDPISCALE_API void setGeometrySys(const TVCWidgetDpiAdapter *adapter, const QRect &geometry);
LIBDPISCALE_API void setGeometrySys(QWidget *widget, const QRect &geometry);
LIBDPISCALE_API void normalGeometry(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal);
LIBDPISCALE_API void centerGeometry(const QRect &available, QRect &normal);
LIBDPISCALE_API QRect centerShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal);
LIBDPISCALE_API QRect normalShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal);
LIBDPISCALE_API QRect maximizeShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal);
LIBDPISCALE_API QRect fullscreenShow(TVCWidgetDpiAdapter *adapter, const QRect &screenRect, QRect &normal);
LIBDPISCALE_API QRect centerShow(TVCWidgetDpiAdapter *adapter, QRect &normal);
LIBDPISCALE_API QRect normalShow(TVCWidgetDpiAdapter *adapter, QRect &normal);
LIBDPISCALE_API QRect maximizeShow(TVCWidgetDpiAdapter *adapter, QRect &normal);
LIBDPISCALE_API QRect fullscreenShow(TVCWidgetDpiAdapter *adapter, QRect &normal);
LIBDPISCALE_API QRect fullscreenShowForce(TVCWidgetDpiAdapter *adapter, QRect &normal);

// Hooks of the frameless top-level view. message is a tvc::platform::WindowMessage when
// eventType is its event type; a Size message snaps a maximised or full-screen view back.
LIBDPISCALE_API bool toplevelViewNativeEvent(const TVCWidgetDpiAdapter *adapter, const QByteArray &eventType,
                                             void *message, long *result,
                                             const std::function<bool(const QByteArray &, void *, long *)> &base,
                                             bool maxState, bool fullScreenState);
LIBDPISCALE_API QRect toplevelViewResizeEnd(QRect geometry, const QRect &titleBarRect, const QPoint &globalPos);
