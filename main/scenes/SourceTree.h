#pragma once
// The source list of the main window: one row per item of the current scene, top item first.

#include <QListWidget>
#include <QVector>

#include <obs.hpp>

#include "qt-wrappers.h"

class SourceTree : public QListWidget {
    Q_OBJECT

public:
    explicit SourceTree(QWidget *parent = nullptr);

    // Reloads every row from the main window's current scene (or the one given).
    void ReloadItems(obs_scene_t *scene = nullptr);
    // The item of a row (a new reference); empty for -1 or past the end.
    OBSSceneItem Get(int row) const;
    int Count() const { return count(); }
    // Removes every row.
    void Clear()
    {
        clear();
        m_items.clear();
    }
    int GetSelectedCount() const { return int(selectedItems().size()); }

signals:
    void DshowSourceStatusChanged(QString name, OBSSceneItem item, bool invalid);
    void SelectItemChanged(OBSSceneItem item, bool selected);
    void VisibleItemChanged(OBSSceneItem item, bool visible);
    void itemsRemove(QVector<OBSSceneItem> items);
    void itemsReorder();

private:
    std::vector<OBSSceneItem> m_items;
};
