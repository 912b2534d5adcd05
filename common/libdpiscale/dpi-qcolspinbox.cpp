/*
 * The silence holds only for calls through a QColSpinBox pointer, since QSpinBox::setValue is not
 * virtual.
 */
#include "dpi-qcolspinbox_p.h"

#include <QSignalBlocker>

QColSpinBox::QColSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    setRange(0, 255);
}

void QColSpinBox::setValue(int value)
{
    const QSignalBlocker blocker(this);
    QSpinBox::setValue(value);
}
