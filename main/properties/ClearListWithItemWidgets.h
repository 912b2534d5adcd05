#pragma once
// Empties a list widget together with the widgets shown in its rows.

class QListWidget;

void ClearListWithItemWidgets(QListWidget *list);
