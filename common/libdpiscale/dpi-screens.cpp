/*
 * Finds the monitor of a point, widget or adapter through the platform layer and places a view on
 * it in centred, normal, maximised or full-screen mode. Lookups run from widget to adapter to
 * window to monitor, and the monitor list is fetched again when it is needed, so nothing is cached
 * here. Given an adapter, a show function first corrects the caller's normal rectangle, then sets
 * the geometry of its mode, logs the rectangles and returns the one it asked for. The two hooks at
 * the end correct a view's rectangle after a size message or a drag.
 */
#include "dpi-screens.h"

#include "TVCWidgetDpiAdapter.h"

#include "Monitors.h"
#include "tracelog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

constexpr const char *kShowModule = "ToplevelView";
// The show lines belong to the dialog view's unit.
constexpr const char *kShowFile = "dialog-view.cpp";

using tvc::platform::Monitor;

// The first screen whose rectangle passes the test; -1 when none does.
template<typename Test>
int findScreenIndex(Test test)
{
    // The index counts in the list as it is at this moment; it goes stale once monitors are added,
    // removed or reordered.
    const QList<Monitor *> monitors = tvc::platform::monitors();
    for (int i = 0; i < monitors.size(); ++i) {
        if (test(tvc::platform::monitorRect(monitors.at(i))))
            return i;
    }
    return -1;
}

QScreen *screenAt(int index)
{
    const QList<Monitor *> monitors = tvc::platform::monitors();
    // An index of -1, one past the end and a monitor without a QScreen all end at the primary
    // screen, so callers may pass a failed search straight in.
    QScreen *screen = index >= 0 && index < monitors.size() ? tvc::platform::monitorScreen(monitors.at(index)) : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Right and bottom edges first, so a rectangle larger than the bounds keeps its left and top
// edges on the bounds.
void moveInside(QRect &rect, const QRect &bounds)
{
    // With bounds 0..1919, a 400 wide rectangle at x = 1800 ends at 2199 and moves to x = 1520.
    // One 2000 wide at x = 0 first moves to -80, and the left check then brings it back to 0. Only
    // the position changes, never the size.
    if (rect.right() > bounds.right())
        rect.moveRight(bounds.right());
    if (rect.bottom() > bounds.bottom())
        rect.moveBottom(bounds.bottom());
    if (rect.left() < bounds.left())
        rect.moveLeft(bounds.left());
    if (rect.top() < bounds.top())
        rect.moveTop(bounds.top());
}

// The format must take two strings and then eight ints, in the order of the arguments below.
void logShow(int line, const char *format, const QWidget *widget, const QRect &area, const QRect &normal)
{
    // Kept in a local so that the pointer from constData() stays valid during the log call.
    const QByteArray objectName = widget->objectName().toUtf8();
    tvc_debug(false, kShowModule, kShowFile, line, 10, format, widget->metaObject()->className(),
              objectName.constData(), area.x(), area.y(), area.width(), area.height(), normal.x(), normal.y(),
              normal.width(), normal.height());
}

} // namespace

// --- monitors --------------------------------------------------------------------------------

TVCDpiHelper::Screen *getMonitor(const QPoint &globalPos)
{
    return tvc::platform::monitorFromPoint(globalPos);
}

TVCDpiHelper::Screen *getMonitor(QWidget *widget)
{
    // A widget without an adapter counts as being on the primary monitor, whereas
    // getScreenIndex(QWidget *) answers -1 for it.
    const TVCWidgetDpiAdapter *adapter = TVCDpiHelper::findAdapter(widget);
    return adapter ? getMonitor(adapter) : getPrimaryMonitor();
}

TVCDpiHelper::Screen *getMonitor(const TVCWidgetDpiAdapter *adapter)
{
    return tvc::platform::monitorFromWindow(adapter ? adapter->selfWidget() : nullptr);
}

TVCDpiHelper::Screen *getPrimaryMonitor()
{
    return tvc::platform::primaryMonitor();
}

QRect getMonitorRect(TVCDpiHelper::Screen *monitor)
{
    return tvc::platform::monitorRect(monitor);
}

QRect getMonitorAvailableRect(TVCDpiHelper::Screen *monitor)
{
    return tvc::platform::monitorWorkArea(monitor);
}

double getMonitorDpi(TVCDpiHelper::Screen *monitor)
{
    // Without an answer the view keeps 96-DPI sizes.
    const int dpi = tvc::platform::monitorDpi(monitor);
    // The result is a scale factor, not dots per inch: 144 gives 1.5.
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// --- screens ---------------------------------------------------------------------------------

int getScreenIndex(const QPoint &globalPos)
{
    return findScreenIndex([&globalPos](const QRect &rect) { return rect.contains(globalPos); });
}

int getScreenIndex(QWidget *widget)
{
    const TVCWidgetDpiAdapter *adapter = TVCDpiHelper::findAdapter(widget);
    return adapter ? getScreenIndex(adapter) : -1;
}

int getScreenIndex(const TVCWidgetDpiAdapter *adapter)
{
    // The window's monitor is found first and then looked up by its exact rectangle, so a view
    // lying across two monitors still gets one index. Monitors with equal rectangles share the
    // index of the first.
    const QRect monitorRect = getMonitorRect(getMonitor(adapter));
    return findScreenIndex([&monitorRect](const QRect &rect) { return rect == monitorRect; });
}

int getPrimaryScreenIndex()
{
    Monitor *primary = tvc::platform::primaryMonitor();
    return primary ? tvc::platform::monitors().indexOf(primary) : -1;
}

QScreen *getScreen(const QPoint &globalPos)
{
    // A point outside all monitors gives -1 here and therefore the primary screen.
    return screenAt(getScreenIndex(globalPos));
}

QScreen *getScreen(QWidget *widget)
{
    return screenAt(getScreenIndex(widget));
}

QScreen *getScreen(const TVCWidgetDpiAdapter *adapter)
{
    return screenAt(getScreenIndex(adapter));
}

QRect getScreenRect(QWidget *widget)
{
    return getMonitorRect(getMonitor(widget));
}

QRect getScreenRect(const TVCWidgetDpiAdapter *adapter)
{
    return getMonitorRect(getMonitor(adapter));
}

QRect getScreenAvailableRect(const QPoint &globalPos)
{
    return getMonitorAvailableRect(getMonitor(globalPos));
}

QRect getScreenAvailableRect(QWidget *widget)
{
    return getMonitorAvailableRect(getMonitor(widget));
}

QRect getScreenAvailableRect(const TVCWidgetDpiAdapter *adapter)
{
    return getMonitorAvailableRect(getMonitor(adapter));
}

// --- geometry and show modes -----------------------------------------------------------------

void setGeometrySys(const TVCWidgetDpiAdapter *adapter, const QRect &geometry)
{
    if (!adapter)
        return;
    QWidget *widget = adapter->selfWidget();
    // Qt clamps this rectangle to the widget's minimum and maximum size, while the platform call
    // after it gets the rectangle as passed. Callers that need both to agree must clamp it first,
    // as toplevelViewNativeEvent does.
    widget->setGeometry(geometry);
    tvc::platform::moveWindow(widget, geometry, true);
}

void setGeometrySys(QWidget *widget, const QRect &geometry)
{
    if (const TVCWidgetDpiAdapter *adapter = TVCDpiHelper::findAdapter(widget))
        setGeometrySys(adapter, geometry);
    else if (widget)
        widget->setGeometry(geometry);
}

void normalGeometry(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal)
{
    if (normal.left() < available.left())
        normal.moveLeft(available.left());
    if (normal.top() < available.top())
        normal.moveTop(available.top());
    // Both sides must fit for the size to be kept. On a 1920 x 1040 area, 800 x 600 is only moved,
    // while 2000 x 900 goes on to the adapter's default size.
    if (available.width() >= normal.width() && available.height() >= normal.height()) {
        moveInside(normal, available);
        return;
    }
    if (adapter) {
        // A valid answer replaces position and size together; an invalid one leaves the oversized
        // rectangle, which moveInside then aligns to the left and top edges of the area.
        const QRect defaultGeometry = adapter->showAsDefaultSize(normal, available);
        if (defaultGeometry.isValid())
            normal = defaultGeometry;
    }
    moveInside(normal, available);
}

void centerGeometry(const QRect &available, QRect &normal)
{
    // An 800 x 600 rectangle on a 1920 x 1040 area at the origin lands at (560, 220). A 2000 wide
    // one would start at -40, which moveInside turns into 0.
    normal.moveTo(available.x() + (available.width() - normal.width()) / 2,
                  available.y() + (available.height() - normal.height()) / 2);
    moveInside(normal, available);
}

QRect centerShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal)
{
    if (!adapter)
        return normal;
    QWidget *widget = adapter->selfWidget();
    // This may change the size, so it has to come before the centring that is computed from it.
    normalGeometry(adapter, available, normal);
    centerGeometry(available, normal);
    widget->setGeometry(normal);
    logShow(__LINE__,
            "center show, className: %s, objectName: %s, screenAvailableGeometry: (%d, %d, %d, %d), "
            "geometryOfNormal: (%d, %d, %d, %d)",
            widget, available, normal);
    return normal;
}

QRect normalShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal)
{
    if (!adapter)
        return normal;
    QWidget *widget = adapter->selfWidget();
    normalGeometry(adapter, available, normal);
    widget->setGeometry(normal);
    logShow(__LINE__,
            "normal show, className: %s, objectName: %s, screenAvailableGeometry: (%d, %d, %d, %d), "
            "geometryOfNormal: (%d, %d, %d, %d)",
            widget, available, normal);
    return normal;
}

QRect maximizeShow(TVCWidgetDpiAdapter *adapter, const QRect &available, QRect &normal)
{
    if (!adapter)
        return available;
    QWidget *widget = adapter->selfWidget();
    // The normal rectangle is only corrected for the caller to keep; the widget itself gets the
    // whole available area.
    normalGeometry(adapter, available, normal);
    widget->setGeometry(available);
    logShow(__LINE__,
            "maximize show, className: %s, objectName: %s, screenAvailableRect: (%d, %d, %d, %d), "
            "geometryOfNormal: (%d, %d, %d, %d)",
            widget, available, normal);
    return available;
}

QRect fullscreenShow(TVCWidgetDpiAdapter *adapter, const QRect &screenRect, QRect &normal)
{
    if (!adapter)
        return screenRect;
    QWidget *widget = adapter->selfWidget();
    // The normal rectangle is fitted to the work area and not to screenRect. The area is read
    // before the widget moves, so it belongs to the monitor the view is on at the call.
    normalGeometry(adapter, getScreenAvailableRect(adapter), normal);
    widget->setGeometry(screenRect);
    logShow(__LINE__,
            "fullscreen show, className: %s, objectName: %s, screenRect: (%d, %d, %d, %d), "
            "geometryOfNormal: (%d, %d, %d, %d)",
            widget, screenRect, normal);
    return screenRect;
}

QRect centerShow(TVCWidgetDpiAdapter *adapter, QRect &normal)
{
    return centerShow(adapter, getScreenAvailableRect(adapter), normal);
}

QRect normalShow(TVCWidgetDpiAdapter *adapter, QRect &normal)
{
    return normalShow(adapter, getScreenAvailableRect(adapter), normal);
}

QRect maximizeShow(TVCWidgetDpiAdapter *adapter, QRect &normal)
{
    return maximizeShow(adapter, getScreenAvailableRect(adapter), normal);
}

QRect fullscreenShow(TVCWidgetDpiAdapter *adapter, QRect &normal)
{
    return fullscreenShow(adapter, getScreenRect(adapter), normal);
}

QRect fullscreenShowForce(TVCWidgetDpiAdapter *adapter, QRect &normal)
{
    // Without an adapter no screen rectangle is looked up, so the caller gets its normal rectangle
    // back.
    if (!adapter)
        return normal;
    QWidget *widget = adapter->selfWidget();
    const QRect screenRect = getScreenRect(adapter);
    normalGeometry(adapter, getScreenAvailableRect(adapter), normal);
    // A smaller rectangle first, so the last change is a real change even on the screen rectangle.
    widget->setGeometry(screenRect.adjusted(1, 1, -1, -1));
    // On a 1920 x 1080 screen at the origin the view goes from 1918 x 1078 at (1, 1) to the full
    // rectangle.
    widget->setGeometry(screenRect);
    logShow(__LINE__,
            "force fullscreen show, className: %s, objectName: %s, screenRect: (%d, %d, %d, %d), "
            "geometryOfNormal: (%d, %d, %d, %d)",
            widget, screenRect, normal);
    return screenRect;
}

// --- hooks of the frameless view -------------------------------------------------------------

bool toplevelViewNativeEvent(const TVCWidgetDpiAdapter *adapter, const QByteArray &eventType, void *message,
                             long *result, const std::function<bool(const QByteArray &, void *, long *)> &base,
                             bool maxState, bool fullScreenState)
{
    using tvc::platform::WindowMessage;
    // The base handler runs first, and its answer is returned on every path; the correction below
    // never marks the message as handled.
    const bool handled = base ? base(eventType, message, result) : false;
    auto *windowMessage = static_cast<WindowMessage *>(message);
    // The order of these tests matters: the kind may be read only once the pointer is known to be
    // non-null and the event type shows that it points to a WindowMessage.
    if (!adapter || !windowMessage || eventType != tvc::platform::windowMessageEventType()
        || windowMessage->kind != WindowMessage::Size)
        return handled;

    QRect target;
    // Full screen is tested first, so it wins when both states are set.
    if (fullScreenState)
        target = getScreenRect(adapter);
    else if (maxState)
        target = getScreenAvailableRect(adapter);
    else
        return handled;

    const QWidget *widget = adapter->selfWidget();
    // The target must be a size the widget can take. With a maximum of 1600 x 900 on a 1920 x 1080
    // screen, an unclamped target would differ from each size reported, and every Size message
    // would set the geometry again.
    target.setSize(target.size().expandedTo(widget->minimumSize()).boundedTo(widget->maximumSize()));
    // A message that already carries the target size changes nothing, so a correction does not
    // keep triggering further ones.
    if (windowMessage->width != target.width() || windowMessage->height != target.height())
        setGeometrySys(adapter, target);
    return handled;
}

QRect toplevelViewResizeEnd(QRect geometry, const QRect &titleBarRect, const QPoint &globalPos)
{
    // The monitor under the pointer decides, not the one the view was on before the drag.
    const QRect available = getScreenAvailableRect(globalPos);
    if (geometry.top() < available.top())
        geometry.moveTop(available.top());
    // Keeps the title bar within reach at the lower edge. With the area's bottom at 1039 and a bar
    // 40 high, a top of 1020 moves to 999. The rest of the view may hang below, and the horizontal
    // position is left alone.
    if (geometry.top() + titleBarRect.height() > available.bottom())
        geometry.moveTop(available.bottom() - titleBarRect.height());
    return geometry;
}
