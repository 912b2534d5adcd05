/*
 * On the Show event of a filtered widget, walks the model's rows under the view's root index and
 * gives each row label its text width and its rectangle. The event is then passed on and still
 * reaches the popup.
 */
#include "TVCComboBoxListViewResize.h"

#include "TVCComboBoxListView.h"
#include "TVCComboBoxListViewLabel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QWidget>

TVCComboBoxListViewResize::TVCComboBoxListViewResize(TVCComboBoxListView *view, QObject *parent)
    : QObject(parent), view(view)
{
}

bool TVCComboBoxListViewResize::eventFilter(QObject *watched, QEvent *event)
{
    // The popup window has its final width at its Show: every row is laid out to it.
    if (event->type() == QEvent::Show && watched->isWidgetType() && view->model()) {
        auto *popup = static_cast<QWidget *>(watched);
        const QModelIndex root = view->rootIndex();
        const int rows = view->model()->rowCount(root);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            auto *label = qobject_cast<TVCComboBoxListViewLabel *>(view->indexWidget(index));
            // Rows without an index widget, or with one of another class, keep their layout.
            if (!label)
                continue;
            QRect rect = view->visualRect(index);
            // Eliding is measured from the popup's width, but the label itself spans the view's
            // contents width.
            rect.setWidth(view->contentsRect().width());
            label->setItemWidth(popup->width());
            label->setGeometry(rect);
        }
    }
    return QObject::eventFilter(watched, event);
}
