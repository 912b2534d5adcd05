#pragma once
// Monitor queries and window-system messages of top-level windows, on Qt's QScreen, with test
// monitors that replace the screens for the queries of this file.

#include "tvcplatform_global.h"

#include <QByteArray>
#include <QList>
#include <QRect>

#include <functional>

class QScreen;
class QWidget;

namespace tvc::platform {

// Opaque monitor handle: names one QScreen, or one test monitor while test monitors are set.
// A handle of a monitor that went away names no monitor; queries then report zero values.
struct Monitor;

// One test monitor: what the queries report for it.
struct MonitorDesc {
    QRect geometry;
    QRect availableGeometry; // the work area; geometry when left invalid
    int dpi = 96;            // effective horizontal and vertical DPI
    bool primary = false;
};

struct MonitorInfo {
    QRect rect;     // the whole monitor
    QRect workArea; // the monitor without the panels
    bool primary = false;
};

// The monitors in the order of QGuiApplication::screens() (or of the test list).
TVCPLATFORM_API QList<Monitor *> monitors();
// The first monitor marked primary; null when there is none.
TVCPLATFORM_API Monitor *primaryMonitor();
// The monitor that contains the point; the primary monitor when none does.
TVCPLATFORM_API Monitor *monitorFromPoint(const QPoint &point);
// The monitor holding the largest part of the rectangle; the primary monitor when it touches none.
TVCPLATFORM_API Monitor *monitorFromRect(const QRect &rect);
// monitorFromRect of a top-level window's frame geometry, or of a child widget's rectangle on
// the desktop.
TVCPLATFORM_API Monitor *monitorFromWindow(const QWidget *window);

// False, with zero values in info, when the handle names no monitor.
TVCPLATFORM_API bool monitorInfo(Monitor *monitor, MonitorInfo *info);
TVCPLATFORM_API QRect monitorRect(Monitor *monitor);
TVCPLATFORM_API QRect monitorWorkArea(Monitor *monitor);
TVCPLATFORM_API bool isPrimaryMonitor(Monitor *monitor);
// Effective horizontal DPI (the screen's logical DPI); 0 when the handle names no monitor.
TVCPLATFORM_API int monitorDpi(Monitor *monitor);
// The screen behind the handle; null for test monitors and gone screens.
TVCPLATFORM_API QScreen *monitorScreen(Monitor *monitor);

// Height of a system caption bar at 96 DPI.
TVCPLATFORM_API int captionHeight();
// Places a top-level window's frame on the rectangle, or a child widget on the rectangle in its
// parent's coordinates; repaint asks for a repaint.
TVCPLATFORM_API void moveWindow(QWidget *window, const QRect &rect, bool repaint);

// A window rectangle as the window system passes it: right and bottom exclusive.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A message of the window system to a top-level window. It reaches the widget's native-event
// hook (QWidget::nativeEvent) with the event type windowMessageEventType().
struct WindowMessage {
    enum Kind : unsigned {
        Size = 0x0005,       // the window's size changed: width and height
        DpiChanged = 0x02E0, // the window's DPI changed: dpiX, dpiY and the suggested rectangle
    };
    unsigned kind = 0;
    int width = 0;
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
    // DpiChanged: the suggested rectangle, which the receiver may rewrite; the window is placed
    // there unless the message is consumed.
    WindowRect rect;
};

TVCPLATFORM_API QByteArray windowMessageEventType();

// Hands one message to the window's native-event hook; returns true when the hook consumed it.
using WindowMessageSink = std::function<bool(QWidget *window, WindowMessage *message)>;

// Watches the widget while it lives: whenever it is a top-level window, every size change sends
// a Size message, and while it is visible a change of the DPI of the monitor that holds it (a
// move to another monitor, a screen change, a DPI change of its screen) sends a DpiChanged
// message whose suggested rectangle is its frame geometry scaled about its top-left by
// new / old DPI. A window that is shown takes its monitor's DPI without a message.
// Watching again replaces the sink.
TVCPLATFORM_API void watchWindowMessages(QWidget *window, const WindowMessageSink &sink);
TVCPLATFORM_API void unwatchWindowMessages(QWidget *window);
// The DPI last reported to a watched window (the DPI of its monitor when watching began); 0 when
// the window is not watched.
TVCPLATFORM_API int watchedWindowDpi(const QWidget *window);

// Test hooks. setTestMonitors replaces what the monitor queries report (an empty list returns to
// the screens) and re-checks the DPI of every watched window; injectDpiChange sends a DpiChanged
// message for newDpi to a watched window now. It returns whether the message was consumed.
TVCPLATFORM_API void setTestMonitors(const QList<MonitorDesc> &monitors);
TVCPLATFORM_API bool hasTestMonitors();
TVCPLATFORM_API bool injectDpiChange(QWidget *window, int newDpi);

} // namespace tvc::platform
