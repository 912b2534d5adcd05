#include "ClearListWithItemWidgets.h"

#include <QListWidget>

void ClearListWithItemWidgets(QListWidget *list)
{
    list->setCurrentItem(nullptr, QItemSelectionModel::Clear);
    for (int i = 0; i < list->count(); i++)
        delete list->itemWidget(list->item(i));
    list->clear();
}
