#include "TVCComboBoxListView.h"

#include "TVCComboBoxListViewLabel.h"
#include "dpi-modal-views.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QScrollBar>

TVCComboBoxListView::TVCComboBoxListView(QWidget *parent) : QListView(parent)
{
    installEventFilter(this);
}

bool TVCComboBoxListView::scrollBarShow() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar && bar->isVisible();
}

bool TVCComboBoxListView::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own key handling (cursor moves, type-ahead) never runs; Return and Enter reach
    // the popup so that it can pick the row.
    if (watched == this && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void TVCComboBoxListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QVector<int> &roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = topLeft.siblingAtRow(row);
        auto *label = qobject_cast<TVCComboBoxListViewLabel *>(indexWidget(index));
        if (!label)
            continue;
        label->setFullText(index.data(Qt::DisplayRole).toString());
        if (label->itemWidth() > 0)
            label->setItemWidth(label->itemWidth());
        // Only ever set to false: re-enabling the row later leaves the mark.
        if (index.flags() == Qt::NoItemFlags)
            label->setProperty("enable", false);
    }
}

void TVCComboBoxListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    // Rows below another parent are not shown by this list.
    if (!model() || parent != rootIndex())
        return;
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        if (!index.isValid() || indexWidget(index))
            continue;
        setIndexWidget(index, new TVCComboBoxListViewLabel(this, index.data(Qt::DisplayRole).toString()));
    }
}

void TVCComboBoxListView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    const QModelIndexList selectedIndexes = selected.indexes();
    if (!selectedIndexes.isEmpty()) {
        if (QWidget *label = indexWidget(selectedIndexes.first()))
            tvc::flushStyle(label, "isCurrent", true);
    }
    const QModelIndexList deselectedIndexes = deselected.indexes();
    if (!deselectedIndexes.isEmpty()) {
        if (QWidget *label = indexWidget(deselectedIndexes.first()))
            tvc::flushStyle(label, "isCurrent", false);
    }
}

void TVCComboBoxListView::verticalScrollbarValueChanged(int value)
{
    QListView::verticalScrollbarValueChanged(value);
    if (!model())
        return;
    // Rows that reached the top or bottom read their position again.
    const int rows = model()->rowCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        if (QWidget *label = indexWidget(model()->index(row, 0, rootIndex())))
            tvc::flushStyle(label);
    }
}

QItemSelectionModel::SelectionFlags TVCComboBoxListView::selectionCommand(const QModelIndex &index,
                                                                          const QEvent *event) const
{
    Q_UNUSED(index)
    Q_UNUSED(event)
    // The selection stays the combo box's current item; the mouse only marks hover.
    return QItemSelectionModel::NoUpdate;
}
