#pragma once
// The filters of one source as a list of rows: it tracks the current row itself, confirms and
// performs removal, validates and performs renaming, and reports drops as row moves; the window
// moves the filter in libobs and follows libobs's reorder signal.

#include "ClearListWithItemWidgets.h"
#include "FilterTypeList.h"
#include "FocusList.h"
#include "TVCPropertiesView.h"
#include "VScrollArea.h"
#include "VisibilityCheckBox.h"
#include "TVCBasicMetaTypes.h"

#include <QLine>
#include <QPoint>

#include <obs.hpp>

class QListWidgetItem;
class TVCFiltersItemView;

class TVCFiltersListView : public FocusList {
    Q_OBJECT

public:
    explicit TVCFiltersListView(QWidget *parent = nullptr);

    void SetSource(OBSSource source);
    void AddFilterItem(OBSSource filter, bool reorder);
    // A row for the filter at that place; the row widget of a moved row is made anew there.
    TVCFiltersItemView *InsertFilterItem(int row, OBSSource filter);
    void RemoveFilterItem(OBSSource filter);
    int CurrentRow() const;
    OBSSource FilterAt(int row) const;
    void SetCurrentRow(int row);
    void RenameCurrentFilter();
    OBSSource MovingFilter() const { return movingFilter; }
    TVCFiltersItemView *ItemViewAt(int row) const;

    // The row a drop at pos (viewport coordinates) moves the filter of dragRow to.
    int DropTargetRow(const QPoint &pos, int dragRow) const;

    static bool ConfirmRemoveFilter(QWidget *parent, OBSSource filter);

signals:
    void RowChanged(int pre, int next);
    void CurrentItemIndexChanged(int row);

public slots:
    void OnFilterRenameTriggered(const TVCFiltersItemView *item);
    void OnCurrentItemChanged(const TVCFiltersItemView *item);
    void OnFilterRemoveTriggered(const TVCFiltersItemView *item);
    void OnFinishingEditName(QString text, TVCFiltersItemView *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void MakeCurrent(const TVCFiltersItemView *item);

    OBSSource source;
    OBSSource movingFilter;
    QPoint pressPosition;
    QListWidgetItem *pressedItem = nullptr;
    int dragSourceRow = -1;
    bool dropLineVisible = false;
    QLine dropLine;
};
