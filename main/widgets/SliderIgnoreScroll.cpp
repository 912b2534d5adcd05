/*
 * Sets the value directly from the mouse position on a press or drag, bypassing the press handling
 * of QSlider. Hovering is kept in the "enter" property, which setEnter() changes and has the style
 * sheet read again.
 */
#include "SliderIgnoreScroll.h"

#include <QMouseEvent>
#include <QStyle>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

SliderIgnoreScroll::SliderIgnoreScroll(QWidget *parent) : QSlider(parent)
{
    // StrongFocus covers tab and click but not the wheel, so turning the wheel over the slider
    // cannot give it the focus.
    setFocusPolicy(Qt::StrongFocus);
    setProperty("enter", QVariant(false));
}

SliderIgnoreScroll::SliderIgnoreScroll(Qt::Orientation orientation, QWidget *parent) : SliderIgnoreScroll(parent)
{
    setOrientation(orientation);
}

void SliderIgnoreScroll::jumpToPosition(const QPoint &pos)
{
    const double span = static_cast<double>(maximum()) - minimum();
    double value = 0;
    // With a range of 0 to 100 and a width of 400, x = 55 gives 13.75, rounded to 14. The vertical
    // case truncates: at a height of 400, y = 55 gives 86.25 and so 86. There the fraction is
    // taken from 1 because y grows downwards while the maximum is at the top.
    if (orientation() == Qt::Horizontal) {
        const double f = std::max(0.0, width() > 0 ? double(pos.x()) / width() : 0.0);
        value = std::trunc(std::round(minimum() + span * f));
    } else {
        const double f = std::max(0.0, height() > 0 ? double(pos.y()) / height() : 0.0);
        value = std::trunc(minimum() + span * (1.0 - f));
    }
    // f is not capped at 1: positions past the end clamp here.
    value = std::clamp(value, double(minimum()), double(maximum()));
    setValue(static_cast<int>(value));
}

void SliderIgnoreScroll::mousePressEvent(QMouseEvent *event)
{
    // No base handling: the slider never enters its dragging state.
    jumpToPosition(event->pos());
}

void SliderIgnoreScroll::mouseReleaseEvent(QMouseEvent *event)
{
    emit mouseReleaseSignal();
    QSlider::mouseReleaseEvent(event);
}

void SliderIgnoreScroll::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no button held only arrive under mouse tracking; they are hovering, not dragging.
    if (event->buttons() != Qt::NoButton)
        jumpToPosition(event->pos());
    // Without a base press no handle counts as grabbed, so this call does not move the value a
    // second time.
    QSlider::mouseMoveEvent(event);
}

void SliderIgnoreScroll::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSlider::wheelEvent(event);
    else
        event->ignore();
}

void SliderIgnoreScroll::setEnter(bool enter)
{
    setProperty("enter", QVariant(enter));
    style()->unpolish(this);
    style()->polish(this);
}

void SliderIgnoreScroll::enterEvent(QEvent *event)
{
    QSlider::enterEvent(event);
    // A disabled slider shows no hover look. Leaving clears it unconditionally, which covers a
    // slider disabled while the mouse was over it.
    if (isEnabled())
        setEnter(true);
}

void SliderIgnoreScroll::leaveEvent(QEvent *event)
{
    setEnter(false);
    QSlider::leaveEvent(event);
}
