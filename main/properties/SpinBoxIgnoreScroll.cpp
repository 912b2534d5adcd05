/*
 * Filters wheel turns by focus, with a focus policy that the wheel itself cannot trigger.
 */
#include "SpinBoxIgnoreScroll.h"

#include <QWheelEvent>

SpinBoxIgnoreScroll::SpinBoxIgnoreScroll(QWidget *parent) : QSpinBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void SpinBoxIgnoreScroll::wheelEvent(QWheelEvent *event)
{
    if (hasFocus())
        QSpinBox::wheelEvent(event);
    else
        event->ignore();
}
