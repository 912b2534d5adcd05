#pragma once
// Lays the row labels of a combo popup list over their rows each time the popup window shows.

#include <QObject>

class QEvent;
class TVCComboBoxListView;

class TVCComboBoxListViewResize : public QObject {
public:
    TVCComboBoxListViewResize(TVCComboBoxListView *view, QObject *parent);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TVCComboBoxListView *view;
};
