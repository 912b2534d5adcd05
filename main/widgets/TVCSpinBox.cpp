/*
 * Both spin boxes ignore the wheel event without calling their base class, so the value stays
 * unchanged and Qt offers the event to the parent widget.
 */
#include "TVCSpinBox.h"

#include <QLineEdit>
#include <QWheelEvent>

TVCSpinBox::TVCSpinBox(QWidget *parent) : QSpinBox(parent) {}

void TVCSpinBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

TVCDoubleSpinBox::TVCDoubleSpinBox(QWidget *parent) : QDoubleSpinBox(parent) {}

void TVCDoubleSpinBox::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void SetChildLineEditMargins(QWidget *widget)
{
    if (auto *edit = widget->findChild<QLineEdit *>())
        edit->setContentsMargins(0, 0, 0, 1);
}
