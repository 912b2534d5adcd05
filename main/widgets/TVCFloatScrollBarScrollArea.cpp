/*
 * Replaces the visible vertical scroll bar of a scroll area with one that floats over the content.
 * The built-in bar stays hidden but still holds the real range and value; its changes are copied
 * to the floating bar, and dragging the floating bar sets the built-in one. Signal blockers on the
 * copying side keep the two from answering each other.
 */
#include "TVCFloatScrollBarScrollArea.h"

#include "TVCDpiHelper.h"

#include <QSignalBlocker>

TVCCommonScrollBar::TVCCommonScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

// Show and hide events also arrive when a parent is shown or hidden, so the signal follows real
// visibility.
void TVCCommonScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    emit isShowScrollBar(true);
}

void TVCCommonScrollBar::hideEvent(QHideEvent *event)
{
    QScrollBar::hideEvent(event);
    emit isShowScrollBar(false);
}

TVCFloatScrollBarScrollArea::TVCFloatScrollBarScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    floatBar = new QScrollBar(Qt::Vertical, this);
    floatBar->setObjectName(QStringLiteral("flatScrollBar"));
    // Hidden until the content overflows, so the first showing of the area reports no change.
    floatBar->hide();

    QScrollBar *builtIn = verticalScrollBar();
    // Queued, so the floating bar is adjusted only after the layout pass that changed the built-in
    // bar has finished.
    connect(builtIn, &QScrollBar::valueChanged, this, &TVCFloatScrollBarScrollArea::OnVerticalScrollBarValueChanged,
            Qt::QueuedConnection);
    connect(builtIn, &QScrollBar::rangeChanged, this, &TVCFloatScrollBarScrollArea::OnRangeChanged,
            Qt::QueuedConnection);
    connect(floatBar, &QScrollBar::valueChanged, builtIn, &QScrollBar::setValue);
    connect(floatBar, &QScrollBar::rangeChanged, this, [builtIn](int min, int max) {
        QSignalBlocker blocker(builtIn);
        builtIn->setRange(min, max);
    });
}

void TVCFloatScrollBarScrollArea::setTopMargin(int margin)
{
    m_topMargin = margin;
    placeFloatBar();
}

void TVCFloatScrollBarScrollArea::setBottomMargin(int margin)
{
    m_bottomMargin = margin;
    placeFloatBar();
}

void TVCFloatScrollBarScrollArea::placeFloatBar()
{
    // Before scaling, an area 300 high with margins 10 and 20 gets a bar at y = 10 that is 270
    // high.
    const int right = TVCDpiHelper::calculate(this, rightMargin);
    const int top = TVCDpiHelper::calculate(this, m_topMargin);
    const int vertical = TVCDpiHelper::calculate(this, m_topMargin + m_bottomMargin);
    floatBar->move(width() - floatBar->width() - right, top);
    floatBar->resize(floatBar->width(), height() - vertical);

    QScrollBar *builtIn = verticalScrollBar();
    const bool visible = builtIn->maximum() > 0;
    // The bar's own state, not its parent's: a hidden area reports changes just the same.
    if (visible == floatBar->isHidden())
        emit ScrollBarVisibleChanged(visible);
    floatBar->setVisible(visible);

    floatBar->setPageStep(builtIn->pageStep());
    floatBar->setSingleStep(builtIn->singleStep());
    floatBar->setMinimum(builtIn->minimum());
    floatBar->setMaximum(builtIn->maximum());
}

void TVCFloatScrollBarScrollArea::OnRangeChanged(int, int)
{
    QSignalBlocker blocker(floatBar);
    placeFloatBar();
    emit ScrollBarRangChanged();
}

void TVCFloatScrollBarScrollArea::OnVerticalScrollBarValueChanged(int value)
{
    QScrollBar *builtIn = verticalScrollBar();
    floatBar->setPageStep(builtIn->pageStep());
    floatBar->setSingleStep(builtIn->singleStep());
    {
        QSignalBlocker blocker(floatBar);
        floatBar->setValue(value);
    }
    // The maximum is tested first, so when the range is empty only ScrolledToEnd is sent.
    if (value == builtIn->maximum())
        emit ScrolledToEnd();
    else if (value == builtIn->minimum())
        emit ScrolledToTop();
}

void TVCFloatScrollBarScrollArea::resizeEvent(QResizeEvent *event)
{
    // This still sees the old range; if the base class then changes it, the queued OnRangeChanged
    // places the bar again.
    placeFloatBar();
    QScrollArea::resizeEvent(event);
}
