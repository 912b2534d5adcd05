#pragma once
// The source list of the main window: a list view over the items of the current scene, top item
// first, with the members of an expanded group below their group row. Every row is drawn by a
// SourceTreeItem; the rows follow libobs's selection, order and visibility both ways.

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QVector>

#include <obs.hpp>

#include "TVCDpiHelper.h"
#include "qt-wrappers.h"
#include "tvc-frontend-api.h"

#include <functional>
#include <vector>

class SourceTree;
class SourceTreeItem;
class TVCMainWindow;

// The source list's scroll bar: reports when it shows and hides, so that rows make room for it.
class QSourceScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit QSourceScrollBar(QWidget *parent = nullptr) : QScrollBar(parent) {}

signals:
    void SourceScrollShow(bool isShow);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

class SourceTreeModel : public QAbstractListModel {
    Q_OBJECT

    friend class SourceTree;
    friend class SourceTreeItem;

public:
    explicit SourceTreeModel(SourceTree *tree);
    ~SourceTreeModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;

    // Rebuilds every row from the current scene.
    void ReloadFromScene();
    // A new item goes to row 0; a group rebuilds the list.
    void Add(OBSSceneItem item);
    void Clear();
    // Removes the item's row (a group with its member rows), reporting them first.
    void RemoveItem(obs_sceneitem_t *item);
    // Brings the rows in line with libobs's order by moving runs of rows; a list that cannot be
    // matched is rebuilt.
    void SyncOrderWithScene();
    void InsertGroupMembers(obs_sceneitem_t *group);
    void RemoveGroupMembers(obs_sceneitem_t *group);

    QString NextGroupName() const;
    void CreateGroup();
    // The indexes sorted by row.
    void GroupRows(const QModelIndexList &indexes);
    void UngroupRows(const QModelIndexList &indexes);
    void RefreshHasGroups(bool update);

    // Collects an enumerated scene top first; an expanded group stands above its members.
    static bool EnumSceneItem(obs_scene_t *scene, obs_sceneitem_t *item, void *param);

signals:
    void itemRemoves(QVector<OBSSceneItem> items);
    void itemReorder();

private:
    static void OnFrontendEvent(enum obs_frontend_event event, void *data);
    obs_scene_t *currentScene() const;
    void moveRowRange(int from, int count, int to);

    SourceTree *tree;
    QVector<OBSSceneItem> items;
    bool hasGroups = false;
};

class SourceTree : public QListView {
    Q_OBJECT

    friend class SourceTreeModel;
    friend class SourceTreeItem;

public:
    explicit SourceTree(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~SourceTree() override;

    SourceTreeModel *GetStm() const { return m_model; }
    QSourceScrollBar *ScrollBar() const { return m_scrollBar; }

    // The scene the list shows: the main window's current scene, or, without a main window, the
    // one last given to ReloadItems.
    obs_scene_t *CurrentScene() const;
    // The main window that holds the list (TVCMainWindow::Get() when the list has none above it).
    TVCMainWindow *MainWindow() const;

    // Rebuilds every row (from the scene given, when there is no main window to ask).
    void ReloadItems(obs_scene_t *scene = nullptr);
    // Inserts a row for a new item at the top; a group rebuilds the whole list.
    void Add(obs_sceneitem_t *item);
    void Clear();
    int Count() const;
    int count() const { return Count(); }
    // The item of a row (a new reference); empty for any row outside the list.
    OBSSceneItem Get(int row) const;
    QVector<OBSSceneItem> GetItems() const;
    int GetSelectedCount() const;
    // The row of the item; -1 when it has none.
    int RowOf(obs_sceneitem_t *item) const;
    // The row widget of a row; null outside the list.
    SourceTreeItem *RowWidget(int row) const;
    bool GroupsSelected() const;
    bool BaseItemsSelected() const;
    void SelectItem(obs_sceneitem_t *item, bool select);
    bool IsReorderSuppressed() const { return m_reorderSuppressed; }
    bool IsReordering() const { return IsReorderSuppressed(); }

    // dpi: the list's scale when the caller has it (made rows in a run share it).
    void CreateRowWidget(const QModelIndex &index, obs_sceneitem_t *item, bool dpiUpdate = true, double dpi = 0);
    void RebuildRowWidgets();
    void RefreshRowWidgets(bool force);
    void MarkRowSelected(obs_sceneitem_t *item, bool selected);

    // The scene's items as the list shows them, top first.
    static std::vector<OBSSceneItem> ListItems(obs_scene_t *scene);
    static void OnCaptureStateSignal(void *data, calldata_t *params);

    // Drag and drop.
    void ClearDropLine();
    // The group a drop at pos would put the rows into (null: the top level); false when the
    // position takes no drop.
    bool FindDropGroup(const QPoint &pos, OBSSceneItem &group);
    bool CanMoveSelectionTo(obs_sceneitem_t *target, const QVector<OBSSceneItem> &rows) const;
    static bool SceneContainsSource(obs_sceneitem_t *item, obs_sceneitem_t *group);

public slots:
    void ReorderItems();
    void Remove(OBSSceneItem item);
    void GroupSelectedItems();
    void UngroupSelectedGroups();
    void AddGroup();
    void Edit(int idx);
    void OnSourceStateChanged(qulonglong srcPtr);
    void OnSourceItemRemove(qulonglong sceneItemPtr);
    void OnSelectItemChanged(OBSSceneItem item, bool selected);
    void OnVisibleItemChanged(OBSSceneItem item, bool visible);

signals:
    void DshowSourceStatusChanged(QString name, OBSSceneItem item, bool valid);
    void SelectItemChanged(OBSSceneItem item, bool selected);
    void VisibleItemChanged(OBSSceneItem item, bool visible);
    void itemsRemove(QVector<OBSSceneItem> items);
    void itemsReorder();

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct DropOrder;
    static void ApplyDropOrder(void *data, obs_scene_t *scene);
    // The row and indicator of a drop position; false on the empty area of an empty list.
    bool dropRow(const QPoint &pos, int &row, DropIndicatorPosition &indicator) const;
    // Called before the model drops all rows: the row widgets let go of libobs at once.
    void releaseRowWidgets();
    // The row widget of an item; null when it has none.
    SourceTreeItem *rowWidgetOf(obs_sceneitem_t *item) const;

    // One connection per scene whose items the list shows (the current scene and its groups'
    // scenes), made again as rows come and go; the rows take their part from the list.
    struct SceneSignals {
        // Held while connected: a scene destroyed on libobs's own thread could not be
        // disconnected from any more.
        OBSSource scene;
        bool deselect = false;
    };
    void syncSceneSignals();
    void connectScene(SceneSignals &entry);
    void disconnectScene(SceneSignals &entry);
    // Calls action with the row of the call's "item" on the list's thread, if it still has one.
    static void queueForRow(void *data, calldata_t *params, std::function<void(SourceTreeItem *)> action);
    static void OnSceneRemovedSignal(void *data, calldata_t *params);
    static void OnItemRemovedSignal(void *data, calldata_t *params);
    static void OnItemVisibleSignal(void *data, calldata_t *params);
    static void OnItemLockedSignal(void *data, calldata_t *params);
    static void OnItemDeselectSignal(void *data, calldata_t *params);

    SourceTreeModel *m_model = nullptr;
    QSourceScrollBar *m_scrollBar = nullptr;
    QLabel *m_noSourceTips = nullptr;
    QPointer<SourceTreeItem> m_dropTarget;
    OBSWeakSource m_shownScene;
    bool m_reorderSuppressed = false;
    std::vector<SceneSignals> m_sceneSignals;
};
