/*
 * Turns mouse events into a "state" property that style sheets can match, and into a click signal.
 * Each handler lets QFrame act first, then picks pressed, hover or empty from the button and the
 * cursor position. A disabled frame ignores all of them and keeps its last state.
 */
#include "TVCBasicStatusBarButtonFrame.h"

#include "frontkit.h"

#include <QMouseEvent>

TVCBasicStatusBarButtonFrame::TVCBasicStatusBarButtonFrame(QWidget *parent) : QFrame(parent)
{
    setMouseTracking(true);
}

void TVCBasicStatusBarButtonFrame::setState(const char *state)
{
    if (!isEnabled())
        return;
    const QString value = QString::fromLatin1(state);
    setProperty("state", value);
    // Children get the value too, so style rules can select on them directly; Qt does not
    // re-evaluate rules when a property changes, hence the flush.
    for (QWidget *child : findChildren<QWidget *>())
        child->setProperty("state", value);
    tvc_flush_style_recursive(this);
}

bool TVCBasicStatusBarButtonFrame::containsGlobal(const QPoint &global) const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size()).contains(global);
}

void TVCBasicStatusBarButtonFrame::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    pressed = true;
    setState("pressed");
}

void TVCBasicStatusBarButtonFrame::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    pressed = false;
    // Qt keeps sending events to the pressed widget outside its bounds, so the position decides.
    if (containsGlobal(event->globalPos())) {
        setState("hover");
        emit clicked();
    } else {
        setState("");
    }
}

void TVCBasicStatusBarButtonFrame::mouseMoveEvent(QMouseEvent *event)
{
    QFrame::mouseMoveEvent(event);
    if (!isEnabled())
        return;
    // Clears a press whose release was never handled.
    pressed = pressed && (event->buttons() & Qt::LeftButton);
    if (containsGlobal(event->globalPos()))
        setState(pressed ? "pressed" : "hover");
    else
        setState("");
}

void TVCBasicStatusBarButtonFrame::enterEvent(QEvent *event)
{
    QFrame::enterEvent(event);
    setState("hover");
}

void TVCBasicStatusBarButtonFrame::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    setState("");
}
