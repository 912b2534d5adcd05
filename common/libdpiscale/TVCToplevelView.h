/*
 * Lets a window drag, resize, maximise and restore itself while its size follows the DPI of its
 * monitor. Events handed to the mouse methods are first mapped to a CursorPosition zone; the zone
 * and the geometry at the press then drive the move or resize until release. DPI messages run
 * through the adapter base, which calls back into onDpiChanged for the new rectangle. These paths
 * share normalRect, the geometry to return to, and two mode flags, which must be set before the
 * window grows so that event() does not record a maximised size as normal.
 */
#pragma once
// Frameless top-level windows over a Qt widget class: T joined with its DPI adapter, and the
// borders, title-bar moves, show modes and DPI reactions that a window without a system frame
// must carry out by itself.

#include "libdpiscale_global.h"

#include "TVCDpiHelper.h"
#include "TVCWidgetDpiAdapter.h"
#include "dpi-screens.h"

#include <QByteArray>
#include <QCursor>
#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tvc::toplevel {

// Whether w, or one of its ancestors below view, is a button, combo box, line edit, text edit,
// spin box or list widget: a press there belongs to the control, not to a content drag.
LIBDPISCALE_API bool isInStandardControl(const QWidget *w, const QWidget *view);

// Hands a border or title-bar drag to the window system on platforms where a window cannot
// place itself (Wayland); returns false where the view moves and resizes itself.
// position is a TVCToplevelView CursorPosition value.
LIBDPISCALE_API bool startSystemDrag(QWidget *view, int position);

} // namespace tvc::toplevel

// T is the first base, so it is built before the adapter and outlives it on destruction. The
// adapter can therefore use the widget as the context of its connections and still disconnect from
// it in its own destructor. selfWidget() is the adapter's way back to the QWidget.
template<typename T>
class LIBDPISCALE_API TVCWidgetDpiAdapterHelper : public T, public TVCWidgetDpiAdapter {
public:
    explicit TVCWidgetDpiAdapterHelper(QWidget *parent = nullptr,
                                       Qt::WindowFlags flags = Qt::WindowFlags())
        : T(parent, flags)
    {
        TVCWidgetDpiAdapter::init(this);
    }

    QWidget *selfWidget() const override
    {
        return const_cast<TVCWidgetDpiAdapterHelper *>(this);
    }
    // QWidget's saveGeometry and restoreGeometry are not virtual, so a call through a QWidget
    // pointer runs Qt's version and not the adapter's format. Call them through this class or
    // through the adapter.
    QByteArray saveGeometry() const override
    {
        return TVCWidgetDpiAdapter::saveGeometry(selfWidget());
    }
    bool restoreGeometry(const QByteArray &geometry) override
    {
        return TVCWidgetDpiAdapter::restoreGeometry(selfWidget(), geometry);
    }

protected:
    bool event(QEvent *event) override
    {
        // The adapter receives the base handler as a function, so on a first show it can apply the
        // DPI factor before T sees the event. T::event is named in full because a plain event()
        // call would come back here and recurse.
        const bool result = TVCWidgetDpiAdapter::event(
            this, event, [this](QEvent *e) { return T::event(e); });
        // The hook runs after the base handling, so an override finds the Show or Hide already
        // processed by T.
        if (event->type() == QEvent::Show)
            visibleSignal(true);
        else if (event->type() == QEvent::Hide)
            visibleSignal(false);
        return result;
    }

    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override
    {
        // T::nativeEvent runs when the adapter calls the passed function; for a DPI message the
        // adapter may give the answer itself and leave T out.
        return TVCWidgetDpiAdapter::nativeEvent(
            this, eventType, message, result,
            [this](const QByteArray &type, void *msg, long *res) {
                return T::nativeEvent(type, msg, res);
            });
    }

    virtual void visibleSignal(bool visible) { Q_UNUSED(visible) }
};

// Abstract: a subclass supplies the title bar, the permissions, the resize signals and the style
// update. It must also feed mousePress, mouseMove, mouseRelease and mouseDbClick, because no mouse
// event handler is overridden here.
template<typename T>
class LIBDPISCALE_API TVCToplevelView : public TVCWidgetDpiAdapterHelper<T> {
    using Helper = TVCWidgetDpiAdapterHelper<T>;

public:
    // Top to BottomRight must stay one unbroken range: mouseMove and isForResize test it with >=
    // Top and <= BottomRight. The value also travels as a plain int to startSystemDrag.
    enum CursorPosition : int {
        None = 0,
        Top = 1,
        Bottom = 2,
        Left = 3,
        Right = 4,
        TopLeft = 5,
        TopRight = 6,
        BottomLeft = 7,
        BottomRight = 8,
        Title = 9,
        Client = 10,
    };

    // 96-DPI widths scaled for the view's monitor.
    int BORDER_WIDTH() const { return BORDER_WIDTH(selfQWidget()); }
    int CORNER_WIDTH() const { return CORNER_WIDTH(selfQWidget()); }
    int RESIZE_BORDER_WIDTH() const { return RESIZE_BORDER_WIDTH(selfQWidget()); }
    static int BORDER_WIDTH(QWidget *widget) { return TVCDpiHelper::calculate(widget, 1); }
    static int CORNER_WIDTH(QWidget *widget) { return TVCDpiHelper::calculate(widget, 5); }
    static int RESIZE_BORDER_WIDTH(QWidget *widget) { return TVCDpiHelper::calculate(widget, 5); }

    bool getResizeEnabled() const { return resizeEnabled; }
    void setResizeEnabled(bool enabled) { resizeEnabled = enabled; }
    bool getWidthResizeEnabled() const { return widthResizeEnabled; }
    void setWidthResizeEnabled(bool enabled) { widthResizeEnabled = enabled; }
    bool getHeightResizeEnabled() const { return heightResizeEnabled; }
    void setHeightResizeEnabled(bool enabled) { heightResizeEnabled = enabled; }
    bool getIsMoveInContent() const { return isMoveInContent; }
    void setIsMoveInContent(bool enabled) { isMoveInContent = enabled; }
    bool getMaxState() const { return maxState; }
    // Sets the flag alone; no geometry, style or callback follows. Use showMaximized() or
    // showNormal() to change the window itself.
    void setMaxState(bool state) { maxState = state; }
    bool getFullScreenState() const { return fullScreenState; }

    // Hands out the field itself, so a write through this reference changes where showNormal()
    // returns to without moving the window.
    QRect &geometryOfNormal() { return normalRect; }
    const QRect &geometryOfNormal() const { return normalRect; }
    void setGeometryOfNormal(const QRect &geometry) { normalRect = geometry; }

    // normalRect takes the size first, so the Resize event that follows finds it equal and leaves
    // the rectangle alone. QWidget::resize is not virtual: a call through a QWidget pointer skips
    // this step and relies on event() to catch up.
    void resize(const QSize &size)
    {
        normalRect.setSize(size);
        QWidget::resize(size);
    }
    void resize(int width, int height) { resize(QSize(width, height)); }

    void setPos(const QPoint &pos)
    {
        // move() can carry the view onto a monitor with another DPI. A DPI change that arrives
        // inside the call sees this flag, and onDpiChanged then keeps the suggested rectangle
        // instead of rescaling.
        settingPos = true;
        normalRect.moveTopLeft(pos);
        QWidget::move(pos);
        settingPos = false;
    }
    void setPos(int x, int y) { setPos(QPoint(x, y)); }

    void showMaximized()
    {
        if (maxState)
            return;
        // The geometry change can raise mouse events of its own; with handling off they are not
        // taken for a drag or a hover.
        MouseHandlingOff off(this);
        // Set before maximizeShow, so that a Resize event it causes is not stored by event() as
        // the normal size.
        maxState = true;
        flushMaxFullScreenStateStyle();
        onMaxFullScreenStateChanged();
        normalRect = this->geometry();
        maximizeShow(this, normalRect);
        onSaveNormalGeometry();
    }

    void showFullScreen()
    {
        if (fullScreenState)
            return;
        MouseHandlingOff off(this);
        fullScreenState = true;
        flushMaxFullScreenStateStyle();
        onMaxFullScreenStateChanged();
        // A maximised view keeps the normal geometry it had before.
        if (!maxState)
            normalRect = this->geometry();
        fullscreenShow(this, normalRect);
        onSaveNormalGeometry();
    }

    // Goes back one level at a time: full screen over maximised needs two calls to reach the
    // normal geometry. With neither flag set the window is left as it is.
    void showNormal()
    {
        MouseHandlingOff off(this);
        if (maxState && fullScreenState) {
            // Full screen over a maximised view returns to maximised.
            fullScreenState = false;
            flushMaxFullScreenStateStyle();
            onMaxFullScreenStateChanged();
            maximizeShow(this, normalRect);
            onSaveNormalGeometry();
        } else if (maxState || fullScreenState) {
            // Both flags go down before setGeometry, so the view counts as normal again when the
            // resulting Resize event reaches event().
            maxState = false;
            fullScreenState = false;
            onMaxFullScreenStateChanged();
            flushMaxFullScreenStateStyle();
            this->setGeometry(normalRect);
            this->activateWindow();
        }
    }

    void mousePress(QMouseEvent *event)
    {
        mousePos = event->globalPos();
        const QPoint pos = this->mapFromGlobal(mousePos);
        // The mousePressed test makes a second left press during a running drag harmless to the
        // stored press point and geometry.
        if (!mouseHandlingEnabled || !this->rect().contains(pos)
            || event->button() != Qt::LeftButton || mousePressed)
            return;

        checkCursorPosition(mousePos);
        updateCursor();
        if (cursorPosition == None)
            return;
        // A press on plain content starts a drag when isMoveInContent is set and the child under
        // the mouse is no control. With no child there, childAt gives null and isInControl answers
        // false, so the drag may start.
        if (cursorPosition == Client
            && (!isMoveInContent || isInControl(this->childAt(pos))))
            return;

        pressPos = mousePos;
        mousePressed = true;
        resizing = false;
        // The grip point in view coordinates. For a window at (400, 300) pressed at (500, 310) it
        // is (100, 10); with the mouse at (520, 330) the move code subtracts it again and puts the
        // window at (420, 320).
        pressLocalPos = this->mapFromGlobal(mousePos);
        pressGeometry = this->geometry();
        lastResizePos = mousePos;

        // Where only the window system may place windows, it carries out the drag.
        if (tvc::toplevel::startSystemDrag(this, cursorPosition))
            mousePressed = false;
    }

    void mouseMove(QMouseEvent *event)
    {
        mousePos = event->globalPos();
        // Taken before mousePressed may be cleared below. The early return for an unmoved mouse
        // keeps a mere press on the title bar from restoring a maximised view.
        const bool dragging = mousePressed && (event->buttons() & Qt::LeftButton);
        if (dragging && mousePos == pressPos)
            return;
        if (!(event->buttons() & Qt::LeftButton))
            mousePressed = false; // a release the view did not see ends the drag

        if (!mouseHandlingEnabled)
            return;
        // During a drag the zone must stay as it was at the press; checking again would turn a
        // resize into a move once the mouse left the border.
        if (!dragging) {
            checkCursorPosition(mousePos);
            updateCursor();
            if (!mouseHandlingEnabled)
                return;
        }
        if (!mousePressed)
            return;

        if (cursorPosition == Title || (cursorPosition == Client && isMoveInContent))
            mouseMoveForMove();
        else if (cursorPosition >= Top && cursorPosition <= BottomRight)
            mouseMoveForResize();
    }

    void mouseRelease(QMouseEvent *event)
    {
        // Must run before mousePressed is cleared, since isForMove() depends on it.
        if (isForMove()) {
            mousePos = event->globalPos();
            QRect r(mousePos - pressLocalPos, pressGeometry.size());
            // The title bar stays reachable inside the monitor's free area.
            r = toplevelViewResizeEnd(r, titleBarRect(), mousePos);
            if (r != this->geometry()) {
                normalRect = r;
                this->setGeometry(r);
            }
        }

        if (mouseHandlingEnabled && event->button() == Qt::LeftButton && mousePressed) {
            // resizing is already false when the mouse rested long enough for the timer to send
            // the end signal; the test keeps that signal from going out twice.
            if (resizing) {
                resizing = false;
                resizeEndTimer.stop();
                endResizeSignal();
            }
            mousePressed = false;
            cursorPosition = None;
            updateCursor();
            onSaveNormalGeometry();
        }
    }

    void mouseDbClick(QMouseEvent *event)
    {
        if (!mouseHandlingEnabled || event->button() != Qt::LeftButton || !canMaximized())
            return;
        // The same double click can reach the view through more than one filter.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // With events at 5000 ms and 5040 ms the second is dropped. Otherwise the first would
        // maximise the view and the second would restore it at once.
        if (now - lastDoubleClickTime <= 100)
            return;
        lastDoubleClickTime = now;

        checkCursorPosition(event->globalPos());
        updateCursor();
        if (cursorPosition != Title)
            return;
        if (maxState || fullScreenState)
            showNormal();
        else
            showMaximized();
    }

    // Works out the zone under a global point and stores it in cursorPosition; updateCursor() must
    // follow for the cursor shape to match. While handling is off the zone is None.
    void checkCursorPosition(const QPoint &globalPos)
    {
        if (!mouseHandlingEnabled) {
            cursorPosition = None;
            return;
        }
        const QPoint p = this->mapFromGlobal(globalPos);
        const bool canResize = resizeEnabled && (widthResizeEnabled || heightResizeEnabled)
                               && !maxState && !fullScreenState;
        // A view that cannot be resized has no border zones, so its title bar reaches right to the
        // window's edge.
        if (!canResize) {
            if (titleBarRect().contains(p))
                cursorPosition = Title;
            else if (this->rect().contains(p))
                cursorPosition = Client;
            else
                cursorPosition = None;
            return;
        }

        const int b = RESIZE_BORDER_WIDTH();
        // For an 800x600 view and a border of 5, inner spans 5 to 794 across and 5 to 594 down.
        // The comparisons below include these limits, so x from 0 to 5 is left border and x from
        // 794 is right border.
        const QRect inner(b, b, this->width() - 2 * b, this->height() - 2 * b);
        const int x = p.x();
        const int y = p.y();
        // Corners come first, because each corner point also satisfies the tests of two plain
        // edges further down.
        if (x <= inner.left() && y <= inner.top())
            cursorPosition = TopLeft;
        else if (x >= inner.right() && y >= inner.bottom())
            cursorPosition = BottomRight;
        else if (x >= inner.right() && y <= inner.top())
            cursorPosition = TopRight;
        else if (x <= inner.left() && y >= inner.bottom())
            cursorPosition = BottomLeft;
        else if (x <= inner.left())
            cursorPosition = widthResizeEnabled ? Left : None;
        else if (x >= inner.right())
            cursorPosition = widthResizeEnabled ? Right : None;
        else if (y <= inner.top())
            cursorPosition = heightResizeEnabled ? Top : None;
        else if (y >= inner.bottom())
            cursorPosition = heightResizeEnabled ? Bottom : None;
        else if (titleBarRect().contains(p))
            cursorPosition = Title;
        else if (inner.contains(p))
            cursorPosition = Client;
        else
            cursorPosition = None;
    }

    void updateCursor()
    {
        switch (cursorPosition) {
        case Top:
        case Bottom:
            this->setCursor(Qt::SizeVerCursor);
            break;
        case Left:
        case Right:
            this->setCursor(Qt::SizeHorCursor);
            break;
        case TopLeft:
        case BottomRight:
            this->setCursor(Qt::SizeFDiagCursor);
            break;
        case TopRight:
        case BottomLeft:
            this->setCursor(Qt::SizeBDiagCursor);
            break;
        default:
            this->setCursor(Qt::ArrowCursor);
            break;
        }
    }

    void mouseMoveForMove()
    {
        if (!maxState && !fullScreenState) {
            // Position follows the mouse less the grip point, while the size stays that of the
            // press. Computing from the press and not from the last step keeps errors from adding
            // up.
            const QRect r(mousePos - pressLocalPos, pressGeometry.size());
            if (r != this->geometry()) {
                normalRect = r;
                this->setGeometry(r);
            }
            return;
        }

        // Dragging the title bar of a maximised or full-screen view restores it under the cursor.
        maxState = false;
        fullScreenState = false;
        flushMaxFullScreenStateStyle();
        QRect n = normalRect;
        const QRect c = this->geometry();
        const QPoint q = this->mapFromGlobal(mousePos);
        // Keeps the grip at the same share of the width. Held at x 960 in a view 1920 wide that
        // returns to a width of 800, the grip becomes 960 * 800 / 1920 = 400. The height of the
        // grip is kept, as the title bar is at a fixed distance from the top.
        const int grabX = c.width() > 0 ? q.x() * n.width() / c.width() : q.x();
        pressLocalPos = QPoint(grabX, q.y());
        n.moveTopLeft(mousePos - pressLocalPos);
        this->setGeometry(n);
        pressPos = mousePos;
        // The drag goes on as if it had begun on the restored window, so later moves use its size
        // and not the maximised one.
        pressGeometry = n;
        onMaxFullScreenStateChanged();
    }

    void mouseMoveForResize()
    {
        // Sizes come from the geometry at the press, so a step that was clamped does not distort
        // the ones after it.
        const int w = pressGeometry.width();
        const int h = pressGeometry.height();
        const int dx = mousePos.x() - pressPos.x();
        const int dy = mousePos.y() - pressPos.y();

        QSize size;
        switch (cursorPosition) {
        case Top: size = QSize(w, h - dy); break;
        case Bottom: size = QSize(w, h + dy); break;
        case Left: size = QSize(w - dx, h); break;
        case Right: size = QSize(w + dx, h); break;
        case TopLeft: size = QSize(w - dx, h - dy); break;
        case TopRight: size = QSize(w + dx, h - dy); break;
        case BottomLeft: size = QSize(w - dx, h + dy); break;
        case BottomRight: size = QSize(w + dx, h + dy); break;
        default: return;
        }
        // Clamping comes before placement, so at the minimum size the dragged edge stops while the
        // opposite one stays put. Placing first would push the window along.
        size = size.expandedTo(this->minimumSize()).boundedTo(this->maximumSize());

        QRect r;
        // The corner opposite the drag is held. With 400x300 at (100, 100), dragging Left by 50
        // gives width 350 and keeps the right edge at 499, so the left edge goes to 150. A minimum
        // width of 380 would stop it at 120.
        switch (cursorPosition) {
        case Top:
        case TopRight: r = fromBottomLeftSize(pressGeometry.bottomLeft(), size); break;
        case Left:
        case BottomLeft: r = fromTopRightSize(pressGeometry.topRight(), size); break;
        case TopLeft: r = fromBottomRightSize(pressGeometry.bottomRight(), size); break;
        default: r = fromTopLeftSize(pressGeometry.topLeft(), size); break;
        }

        if (r == this->geometry())
            return;
        // The begin signal goes out on the first real step, and each further step restarts the
        // timer. If the mouse rests for its full interval the end signal is sent, so one drag can
        // produce several begin and end pairs.
        if (mousePos != lastResizePos) {
            lastResizePos = mousePos;
            if (!resizing) {
                resizing = true;
                resizeEndTimer.start();
                beginResizeSignal();
            } else {
                resizeEndTimer.stop();
                resizeEndTimer.start();
            }
        }
        normalRect = r;
        this->setGeometry(r);
    }

    // The title bar rectangle in view coordinates.
    virtual QRect titleBarRect() const = 0;
    // Asked by mouseDbClick; showMaximized() does not check it.
    virtual bool canMaximized() const = 0;
    virtual bool canFullScreen() const = 0;
    // Lets a view add its own widget types to the standard controls: true for the child under the
    // mouse keeps a content drag from starting there.
    virtual bool isInCustomControl(QWidget *widget) const
    {
        Q_UNUSED(widget)
        return false;
    }
    virtual void beginResizeSignal() = 0;
    virtual void endResizeSignal() = 0;
    // Runs once the flags hold the new mode and before the window takes its new geometry, so the
    // style may read the flags but not rely on the size.
    virtual void flushMaxFullScreenStateStyle() = 0;
    virtual void onMaxFullScreenStateChanged() {}
    virtual void onSaveNormalGeometry() {}

    QByteArray saveGeometry() const override
    {
        // Passes normalRect rather than the current geometry, so a maximised view still saves the
        // rectangle it would return to.
        return TVCWidgetDpiAdapter::saveGeometry(this->selfWidget(), normalRect);
    }

    bool restoreGeometry(const QByteArray &geometry) override
    {
        const bool restored = TVCWidgetDpiAdapter::restoreGeometry(this->selfWidget(), geometry);
        if (restored) {
            normalRect = this->geometry();
            setGeometrySys(this->selfWidget(), normalRect);
        }
        return restored;
    }

protected:
    explicit TVCToplevelView(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
        : Helper(parent, flags)
    {
        resizeEndTimer.setInterval(200);
        resizeEndTimer.setSingleShot(true);
        // The view is the context object, so the connection ends with it. The test of resizing
        // covers a release that ended the resize first.
        QObject::connect(&resizeEndTimer, &QTimer::timeout, selfQWidget(), [this]() {
            if (resizing) {
                resizing = false;
                resizeEndTimer.stop();
                endResizeSignal();
            }
        });
    }

    bool isCursorPosition(CursorPosition position) const { return cursorPosition == position; }
    bool isForMove() const
    {
        return mouseHandlingEnabled && mousePressed
               && (cursorPosition == Title || (isMoveInContent && cursorPosition == Client));
    }
    bool isForResize() const
    {
        return mouseHandlingEnabled && mousePressed && cursorPosition >= Top
               && cursorPosition <= BottomRight;
    }
    bool isInControl(QWidget *widget)
    {
        if (!widget || widget == selfQWidget())
            return false;
        return tvc::toplevel::isInStandardControl(widget, selfQWidget())
               || isInCustomControl(widget);
    }

    // Rectangles of a size whose named corner is the point, corners inclusive as QRect has them.
    static QRect fromTopLeftSize(const QPoint &corner, const QSize &size)
    {
        return QRect(corner, size);
    }
    // QRect's right edge is left + width - 1, hence the + 1 here: a right edge of 499 and a width
    // of 350 give a left edge of 150.
    static QRect fromTopRightSize(const QPoint &corner, const QSize &size)
    {
        return QRect(QPoint(corner.x() - size.width() + 1, corner.y()), size);
    }
    static QRect fromBottomLeftSize(const QPoint &corner, const QSize &size)
    {
        return QRect(QPoint(corner.x(), corner.y() - size.height() + 1), size);
    }
    static QRect fromBottomRightSize(const QPoint &corner, const QSize &size)
    {
        return QRect(QPoint(corner.x() - size.width() + 1, corner.y() - size.height() + 1), size);
    }

    // Keeps the grip point under the mouse while the window changes scale. From factor 1.0 to 1.5
    // a grip of (100, 10) becomes (150, 15) and 400x300 becomes 600x450; with the mouse at (2000,
    // 50) the window lands at (1850, 35). The press values are updated too, so the running drag
    // continues from them.
    void onDpiChangedForMove(QRect &rect, double dpi, double oldDpi)
    {
        const double ratio = dpi / oldDpi;
        pressLocalPos = (QPointF(pressLocalPos) * ratio).toPoint();
        const QSize size = (QSizeF(pressGeometry.size()) * ratio)
                               .toSize()
                               .expandedTo(this->minimumSize())
                               .boundedTo(this->maximumSize());
        pressGeometry.setSize(size);
        const QRect r(mousePos - pressLocalPos, size);
        if (r != this->geometry()) {
            normalRect = r;
            this->setGeometry(r);
            rect = r;
        }
    }

    void onDpiChangedSuggestedValid(QRect &rect, double dpi, double oldDpi, const QRect &suggested)
    {
        if (maxState || fullScreenState) {
            rect = reshowScaled(dpi, oldDpi);
        } else {
            const QSize size =
                suggested.size().expandedTo(this->minimumSize()).boundedTo(this->maximumSize());
            // The suggestion supplies the size, but a known normal position wins over its
            // position.
            const QPoint topLeft = normalRect.isValid() ? normalRect.topLeft() : suggested.topLeft();
            normalRect = QRect(topLeft, size);
            rect = normalShow(this, normalRect);
        }
        onSaveNormalGeometry();
    }

    void onDpiChangedSuggestedInvalid(QRect &rect, double dpi, double oldDpi)
    {
        if (maxState || fullScreenState) {
            rect = reshowScaled(dpi, oldDpi);
        } else {
            normalRect.setSize(scaledNormalSize(dpi, oldDpi));
            rect = normalShow(this, normalRect);
        }
        onSaveNormalGeometry();
    }

    bool event(QEvent *event) override
    {
        // Catches size changes that did not pass through this class, such as a layout or a call on
        // QWidget. In the two enlarged modes normalRect must keep the old geometry.
        if (event->type() == QEvent::Resize && !maxState && !fullScreenState) {
            const auto *resizeEvent = static_cast<QResizeEvent *>(event);
            if (normalRect.size() != resizeEvent->size())
                normalRect = this->geometry();
        }
        return Helper::event(event);
    }

    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override
    {
        return toplevelViewNativeEvent(
            this, eventType, message, result,
            [this](const QByteArray &type, void *msg, long *res) {
                return Helper::nativeEvent(type, msg, res);
            },
            maxState, fullScreenState);
    }

    using TVCWidgetDpiAdapter::onDpiChanged;
    QRect onDpiChanged(double dpi, double oldDpi, const QRect &suggested, bool firstShow) override
    {
        // During a first show, a resize drag or a setPos() the suggestion stands, as rescaling
        // would work against the size or position being set. An oldDpi of 0.0 must leave here too,
        // since the ratios below divide by it. An empty suggestion leaves normalRect untouched.
        if (firstShow || isForResize() || settingPos || oldDpi == 0.0) {
            if (suggested.isValid())
                normalRect = suggested;
            return suggested;
        }
        QRect r = normalRect;
        if (isForMove())
            onDpiChangedForMove(r, dpi, oldDpi);
        else if (suggested.isValid())
            onDpiChangedSuggestedValid(r, dpi, oldDpi, suggested);
        else
            onDpiChangedSuggestedInvalid(r, dpi, oldDpi);
        return r;
    }

    // Full screen is tested first because both flags are set when it lies over a maximised view.
    void onScreenAvailableGeometryChanged(const QRect &available) override
    {
        if (fullScreenState)
            fullscreenShowForce(this, normalRect);
        else if (maxState)
            maximizeShow(this, available, normalRect);
        else
            normalShow(this, available, normalRect);
        onSaveNormalGeometry();
    }

    // The adapter returns this for DPI changes it filters out, so such a message still gets the
    // view's own rectangle as its answer.
    QRect getSuggestedRect(const QRect &suggested) const override
    {
        Q_UNUSED(suggested)
        return normalRect;
    }

    bool mouseHandlingEnabled = true;
    bool isMoveInContent = false;
    // Master switch for the border zones; they also vanish when both the width and height switches
    // below are off.
    bool resizeEnabled = true;
    bool widthResizeEnabled = true;
    bool heightResizeEnabled = true;
    bool maxState = false;
    // May be set together with maxState: that pair means full screen over maximised, and
    // showNormal() then clears this one alone.
    bool fullScreenState = false;
    bool mousePressed = false;
    bool resizing = false;
    bool settingPos = false;
    // The zone of the last check, frozen during a drag and reset to None on release.
    CursorPosition cursorPosition = None;
    qint64 lastDoubleClickTime = 0;
    // Global coordinates, like pressPos and lastResizePos; pressLocalPos is in view coordinates.
    QPoint mousePos;
    QPoint pressPos;
    QPoint pressLocalPos;
    QRect pressGeometry;
    QPoint lastResizePos;
    QTimer resizeEndTimer;
    QRect normalRect; // the normal geometry, read through geometryOfNormal()

private:
    // Mouse handling is off while the view changes its own geometry, also when that throws.
    class MouseHandlingOff {
    public:
        explicit MouseHandlingOff(TVCToplevelView *view) : m_view(view)
        {
            m_view->mouseHandlingEnabled = false;
        }
        ~MouseHandlingOff() { m_view->mouseHandlingEnabled = true; }
        MouseHandlingOff(const MouseHandlingOff &) = delete;
        MouseHandlingOff &operator=(const MouseHandlingOff &) = delete;

    private:
        TVCToplevelView *m_view;
    };

    QWidget *selfQWidget() const { return const_cast<TVCToplevelView *>(this); }

    // 800x600 going from factor 1.0 to 1.25 becomes 1000x750; a maximum width of 900 would make it
    // 900x750. oldDpi must not be zero, which onDpiChanged sees to.
    QSize scaledNormalSize(double dpi, double oldDpi) const
    {
        return (QSizeF(normalRect.size()) * (dpi / oldDpi))
            .toSize()
            .expandedTo(this->minimumSize())
            .boundedTo(this->maximumSize());
    }

    // Scales the rectangle to return to, not the visible one, and then shows the current mode
    // again so that the window fills the monitor as before.
    QRect reshowScaled(double dpi, double oldDpi)
    {
        MouseHandlingOff off(this);
        flushMaxFullScreenStateStyle();
        onMaxFullScreenStateChanged();
        normalRect.setSize(scaledNormalSize(dpi, oldDpi));
        return fullScreenState ? fullscreenShowForce(this, normalRect)
                               : maximizeShow(this, normalRect);
    }
};

// The library's own instance; the dialog view derives from it.
extern template class LIBDPISCALE_API TVCWidgetDpiAdapterHelper<QDialog>;
// Matches the definitions in TVCToplevelView.cpp: users of the header refer to the library's
// QDialog code instead of creating their own.
extern template class LIBDPISCALE_API TVCToplevelView<QDialog>;
