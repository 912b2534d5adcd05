#pragma once
// The popup list of the library's combo boxes: one label per row carries the dynamic properties
// that the theme colours rows by, mouse and keys never change the selection, and type-ahead is off.

#include "libdpiscale_global.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListView>
#include <QVector>

class QEvent;

class LIBDPISCALE_API TVCComboBoxListView : public QListView {
    Q_OBJECT
    Q_PROPERTY(bool scrollBarShow READ scrollBarShow)

public:
    explicit TVCComboBoxListView(QWidget *parent = nullptr);

    // Whether the vertical scroll bar is there and visible.
    bool scrollBarShow() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void verticalScrollbarValueChanged(int value) override;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
};
