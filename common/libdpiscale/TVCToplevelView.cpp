/*
 * Decides whether a press belongs to a child control, passes window drags to the window system on
 * Wayland, and holds the QDialog instances of the two view templates. mousePress in the header
 * calls both functions: the control test can refuse a content drag, and startSystemDrag then
 * either takes the drag over or returns false, which leaves it to the view's own move and resize
 * code.
 */
#include "TVCToplevelView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QWindow>

template class TVCWidgetDpiAdapterHelper<QDialog>;
template class TVCToplevelView<QDialog>;

namespace {

// The walk stops before view, so the type of view itself does not count. A label nested in a
// button passes the test through its parent.
template<typename Control>
bool chainHas(const QWidget *w, const QWidget *view)
{
    for (; w && w != view; w = w->parentWidget()) {
        if (qobject_cast<const Control *>(w))
            return true;
    }
    return false;
}

} // namespace

namespace tvc::toplevel {

bool isInStandardControl(const QWidget *w, const QWidget *view)
{
    if (!w || w == view)
        return false;
    return chainHas<QAbstractButton>(w, view) || chainHas<QComboBox>(w, view)
           || chainHas<QLineEdit>(w, view) || chainHas<QTextEdit>(w, view)
           || chainHas<QAbstractSpinBox>(w, view) || chainHas<QListWidget>(w, view);
}

bool startSystemDrag(QWidget *view, int position)
{
    // X11, Windows and the offscreen platform let the view place itself, which keeps the
    // title-bar check, the resize signals and the DPI handling of a drag; Wayland does not.
    if (!view || !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    // A widget has no QWindow until its native window exists; the false result then keeps the drag
    // with the view.
    QWindow *window = view->windowHandle();
    if (!window)
        return false;

    using View = TVCToplevelView<QDialog>;
    Qt::Edges edges;
    switch (position) {
    case View::Title:
    case View::Client:
        return window->startSystemMove();
    case View::Top: edges = Qt::TopEdge; break;
    case View::Bottom: edges = Qt::BottomEdge; break;
    case View::Left: edges = Qt::LeftEdge; break;
    case View::Right: edges = Qt::RightEdge; break;
    case View::TopLeft: edges = Qt::TopEdge | Qt::LeftEdge; break;
    case View::TopRight: edges = Qt::TopEdge | Qt::RightEdge; break;
    case View::BottomLeft: edges = Qt::BottomEdge | Qt::LeftEdge; break;
    case View::BottomRight: edges = Qt::BottomEdge | Qt::RightEdge; break;
    default: return false;
    }
    return window->startSystemResize(edges);
}

} // namespace tvc::toplevel
