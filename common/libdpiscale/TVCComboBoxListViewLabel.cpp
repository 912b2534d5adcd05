/*
 * The uncut text stays in fullText while the QLabel text holds what is drawn, so each new width
 * elides from the whole text and a widened row gets its letters back. The enter and leave handlers
 * switch isHover and flush the style; itemPosition is worked out from the label's place over the
 * view.
 */
#include "TVCComboBoxListViewLabel.h"

#include "TVCComboBoxListView.h"
#include "TVCDpiHelper.h"
#include "dpi-modal-views.h"

#include <QFontMetrics>
#include <QRect>
#include <QScrollBar>

TVCComboBoxListViewLabel::TVCComboBoxListViewLabel(TVCComboBoxListView *view, const QString &text)
    : QLabel(text), view(view), fullText(text)
{
    setAttribute(Qt::WA_MouseTracking);
    setObjectName(QStringLiteral("itemLabel"));
    setProperty("isCurrent", false);
    setProperty("isHover", false);
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

// Compares in global coordinates, since label and view have different origins. In a view 100 high
// with labels 20 high the strips cover y 0-19 and 80-99: a label at y 0 has its centre at 9 and is
// Top, one at y 20 is Middle. In a view 20 high the strips coincide, giving TopAndBottom.
int TVCComboBoxListViewLabel::itemPosition() const
{
    const QSize labelSize = size();
    const QRect topStrip(view->mapToGlobal(QPoint(0, 0)), labelSize);
    const QRect bottomStrip(view->mapToGlobal(QPoint(0, view->height() - labelSize.height())), labelSize);
    const QPoint centre = mapToGlobal(rect().center());

    const bool top = topStrip.contains(centre);
    const bool bottom = bottomStrip.contains(centre);
    if (top && bottom)
        return TopAndBottom;
    if (top)
        return Top;
    if (bottom)
        return Bottom;
    return Middle;
}

int TVCComboBoxListViewLabel::itemWidth() const
{
    return rowWidth;
}

void TVCComboBoxListViewLabel::setItemWidth(int width)
{
    rowWidth = width;
    const int scrollBar = view->scrollBarShow() ? view->verticalScrollBar()->width() : 0;
    const int available = width - scrollBar - 2 * TVCDpiHelper::calculate(this, 13);
    const QString shown = fontMetrics().elidedText(fullText, Qt::ElideRight, available);
    setText(shown);
    setToolTip(shown == fullText ? QString() : fullText);
}

void TVCComboBoxListViewLabel::setFullText(const QString &text)
{
    fullText = text;
    setText(text);
}

void TVCComboBoxListViewLabel::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    tvc::flushStyle(this, "isHover", true);
}

void TVCComboBoxListViewLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    tvc::flushStyle(this, "isHover", false);
}
