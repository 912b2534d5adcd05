/*
 * Limits the content to the viewport's width on each resize; an area without a content widget is
 * left to the base class.
 */
#include "VScrollArea.h"

#include "TVCFloatScrollBarScrollArea.h"

#include <QResizeEvent>

VScrollArea::VScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setVerticalScrollBar(new TVCCommonScrollBar());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void VScrollArea::resizeEvent(QResizeEvent *event)
{
    if (widget())
        widget()->setMaximumWidth(event->size().width());
    QScrollArea::resizeEvent(event);
}
