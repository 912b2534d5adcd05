/*
 * Places the items left to right in rows, each at its size hint, and starts a new row when the
 * next one would pass the right edge. The single pass in doLayout() both measures and places, so
 * heightForWidth() and rowCount() follow the same wrapping as setGeometry() for the same width.
 * The item list holds the items in display order and owns them until takeAt() hands one out.
 * Spacing comes from the layout's own values, then from the parent, then from the style of the
 * widget being placed.
 */
#include "FlowLayout.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), hSpace(hSpacing), vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing) : hSpace(hSpacing), vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. Deleting an item does not
    // delete the widget it holds; that belongs to its parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::showAllItems()
{
    for (QLayoutItem *item : itemList) {
        if (QWidget *widget = item->widget())
            widget->setVisible(true);
    }
}

void FlowLayout::addItem(QLayoutItem *item)
{
    itemList.append(item);
    if (!hideItemsOnAdd)
        return;
    // An item whose widget is hidden normally reports an empty size. Retaining the size makes the
    // hidden widget count in full, so the rows do not shift when showAllItems() reveals it.
    if (QWidget *widget = item->widget()) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        widget->hide();
    }
}

int FlowLayout::horizontalSpacing() const
{
    // A negative value means that no spacing was set here.
    return hSpace >= 0 ? hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpace >= 0 ? vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return itemList.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < itemList.size() ? itemList.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    // The caller owns the returned item. Null for an index out of range is what loops that empty a
    // layout rely on to stop.
    return index >= 0 && index < itemList.size() ? itemList.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    QWidget *parent = parentWidget();
    // Only a query for the parent's current width announces a layout; trial widths stay silent.
    // The signal is queued because this runs in the middle of a size query, and a receiver that
    // changed the layout now would disturb it.
    if (parent && width == parent->width()) {
        auto *self = const_cast<FlowLayout *>(this);
        QMetaObject::invokeMethod(self, [self] { emit self->LayoutFinished(); }, Qt::QueuedConnection);
    }
    return doLayout(QRect(0, 0, width, 0), true);
}

int FlowLayout::rowCount(int width) const
{
    int rows = 0;
    // An empty layout leaves rows untouched, so the answer is 0.
    doLayout(QRect(0, 0, width, 0), true, &rows);
    return rows;
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Width and height grow independently: items of 80x20 and 50x40 give 80x40, enough for any one
    // of them alone in a row.
    for (const QLayoutItem *item : itemList)
        size = size.expandedTo(item->minimumSize());
    const int margin = contentsMargins().left();
    return size + QSize(2 * margin, 2 * margin);
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly, int *rowsOut) const
{
    int left, top, right, bottom;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(left, top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;
    int rowBreaks = 0;

    for (QLayoutItem *item : itemList) {
        const QSize hint = item->sizeHint();
        QWidget *widget = item->widget();
        int spaceX = horizontalSpacing();
        // -1 means that neither this layout nor its parent gave a spacing; the widget's style is
        // then asked for the gap between two push buttons.
        if (spaceX == -1 && widget)
            spaceX = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                    Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && widget)
            spaceY = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                    Qt::Vertical);
        // With no margins, a width of 100, a spacing of 10 and items 40 wide and 20 high, the
        // first two start at 0 and 50, and the third, at 100, would end past the edge and wraps.
        // The lineHeight test keeps an item wider than the whole row where it is when the row is
        // still empty, instead of leaving a blank row above it.
        if (x + hint.width() > effective.right() && lineHeight > 0) {
            x = effective.x();
            y += lineHeight + spaceY;
            lineHeight = 0;
            ++rowBreaks;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spaceX;
        lineHeight = std::max(lineHeight, hint.height());
    }
    if (rowsOut && !itemList.isEmpty())
        *rowsOut = rowBreaks + 1;
    // The top margin is already in y, so only the bottom one is added.
    return y + lineHeight - rect.y() + bottom;
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *parentObject = parent();
    if (!parentObject)
        return -1;
    // A layout's parent is either a widget or another layout, which is what makes the cast below
    // valid. A nested layout takes over the spacing of the one around it.
    if (parentObject->isWidgetType()) {
        auto *parentWidget = static_cast<QWidget *>(parentObject);
        return parentWidget->style()->pixelMetric(metric, nullptr, parentWidget);
    }
    return static_cast<QLayout *>(parentObject)->spacing();
}
