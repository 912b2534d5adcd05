#include "HScrollArea.h"

#include <QResizeEvent>

HScrollArea::HScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void HScrollArea::resizeEvent(QResizeEvent *event)
{
    if (widget())
        widget()->setMaximumHeight(event->size().height());
    QScrollArea::resizeEvent(event);
}
