/*
 * Turns mouse positions over the bar into values and emits them as clicked, moved, hovered and
 * released signals. A press starts a drag only while hoverFlag is on; mouseMoveEvent() then
 * compares each value with lastValue to tell a drag step from hovering, and the release ends the
 * drag.
 */
#include "MediaSlider.h"

#include "frontkit.h"

#include <QMouseEvent>
#include <QVariant>
#include <QWheelEvent>

#include <algorithm>

MediaSlider::MediaSlider(QWidget *parent) : SliderIgnoreScroll(parent)
{
    setMouseTracking(true);
}

int MediaSlider::valueAt(int x) const
{
    // A slider not laid out yet has no positions: report its start rather than divide by zero.
    if (width() <= 0)
        return minimum();
    // The product is taken in 64 bits, since a long range times a pixel position can exceed an
    // int. With a range of 0 to 1000 and a width of 200, x = 50 gives 250; x = -10 gives -50,
    // which is clamped to 0.
    const long long span = static_cast<long long>(maximum()) - minimum();
    const long long value = minimum() + span * x / width();
    return static_cast<int>(std::clamp<long long>(value, minimum(), maximum()));
}

void MediaSlider::setEnter(bool enter)
{
    setProperty("enter", QVariant(enter));
    tvc_flush_style(this);
}

void MediaSlider::SetHoverFlag(bool on)
{
    hoverFlag = on;
    // The mouse may already be inside when seeking is turned on, and no new enter event would
    // come.
    if (entered && on)
        setEnter(true);
}

void MediaSlider::mousePressEvent(QMouseEvent *event)
{
    if (!hoverFlag)
        return;
    if (event->button() == Qt::LeftButton) {
        lastValue = valueAt(event->pos().x());
        emit mediaSliderClicked(lastValue);
        event->accept();
    }
    pressed = true;
}

void MediaSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit mediaSliderReleased(valueAt(event->pos().x()));
        event->accept();
    }
    pressed = false;
    SliderIgnoreScroll::mouseReleaseEvent(event);
}

void MediaSlider::mouseMoveEvent(QMouseEvent *event)
{
    // The release may have gone elsewhere; a move without the left button ends the drag.
    if (pressed && !(event->buttons() & Qt::LeftButton))
        pressed = false;
    const int value = valueAt(event->pos().x());
    if (pressed && value != lastValue) {
        emit mediaSliderMoved(value);
        lastValue = value;
    } else {
        emit mediaSliderHovered(value);
    }
    event->accept();
    SliderIgnoreScroll::mouseMoveEvent(event);
}

void MediaSlider::wheelEvent(QWheelEvent *event)
{
    // Skips both slider base classes, so the wheel does not change the value even with focus.
    QWidget::wheelEvent(event);
}

void MediaSlider::keyPressEvent(QKeyEvent *event)
{
    // An ignored key goes on to the parent widget, so arrow keys do not step the slider.
    if (hasFocus()) {
        event->ignore();
        return;
    }
    SliderIgnoreScroll::keyPressEvent(event);
}

void MediaSlider::focusOutEvent(QFocusEvent *event)
{
    emit mediaSliderFocusOut();
    SliderIgnoreScroll::focusOutEvent(event);
}

void MediaSlider::enterEvent(QEvent *event)
{
    if (isEnabled())
        setEnter(true);
    entered = true;
    SliderIgnoreScroll::enterEvent(event);
}

void MediaSlider::leaveEvent(QEvent *event)
{
    setEnter(false);
    entered = false;
    SliderIgnoreScroll::leaveEvent(event);
}
