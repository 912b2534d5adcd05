#pragma once
// The source list of the main window: one row per item of the current scene, top item first,
// with the items of an expanded group below their group row. Rows follow libobs's
// selection and visibility both ways.

#include <QListWidget>
#include <QVector>

#include <obs.hpp>

#include "qt-wrappers.h"

#include <vector>

class SourceTree : public QListWidget {
    Q_OBJECT

public:
    explicit SourceTree(QWidget *parent = nullptr);

    // Reloads every row from the main window's current scene (or the one given).
    void ReloadItems(obs_scene_t *scene = nullptr);
    // Inserts a row for the item at the top; a group reloads the whole list.
    void Add(obs_sceneitem_t *item);
    // Removes every row.
    void Clear();
    // The item of a row (a new reference); empty for -1 or past the end.
    OBSSceneItem Get(int row) const;
    QVector<OBSSceneItem> GetItems() const;
    int Count() const { return count(); }
    int GetSelectedCount() const { return int(selectedItems().size()); }
    // The row of the item; -1 when it has none.
    int RowOf(obs_sceneitem_t *item) const;
    // Selects or deselects the item's row.
    void SelectItem(obs_sceneitem_t *item, bool select);
    // Starts the in-place rename of a row; the name it ends with renames the source unless it is
    // blank or taken.
    void Edit(int row);
    // Re-reads the item order of the scene shown from libobs.
    void ReorderItems();
    // Set while the list itself moves items in libobs, so that their reorder signal is not
    // answered by re-reading the order.
    bool IsReordering() const { return m_reordering; }

    // The scene's items as the list shows them, top first: each item, and below a group whose
    // private "collapsed" is false the group's own items.
    static std::vector<OBSSceneItem> ListItems(obs_scene_t *scene);

signals:
    void DshowSourceStatusChanged(QString name, OBSSceneItem item, bool invalid);
    void SelectItemChanged(OBSSceneItem item, bool selected);
    void VisibleItemChanged(OBSSceneItem item, bool visible);
    void itemsRemove(QVector<OBSSceneItem> items);
    void itemsReorder();

private:
    Q_INVOKABLE void onItemRemoved(OBSSceneItem item);
    static void OnSceneItemRemove(void *data, calldata_t *params);
    void watchScene(obs_scene_t *scene);
    void insertRow(int row, obs_sceneitem_t *item);
    void onSelectionChanged();
    void onRowChanged(QListWidgetItem *row);

    std::vector<OBSSceneItem> m_items;
    std::vector<obs_sceneitem_t *> m_selected;
    // The scene whose rows are shown and the removal signal of it and its groups.
    OBSWeakSource m_scene;
    std::vector<OBSSignal> m_removeSignals;
    bool m_reordering = false;
};
