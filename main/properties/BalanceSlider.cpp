#include "BalanceSlider.h"

#include <QMouseEvent>

BalanceSlider::BalanceSlider(QWidget *parent) : QSlider(parent) {}

void BalanceSlider::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    const double r = orientation() == Qt::Horizontal ? double(event->pos().x()) / width()
                                                     : 1.0 - double(event->pos().y()) / height();
    setValue(int(minimum() + (maximum() - minimum()) * r));
}

void BalanceSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    event->accept();
}
