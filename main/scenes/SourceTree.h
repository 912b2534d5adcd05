#pragma once
// The source list of the main window: a list view over the items of the current scene, top item
// first, with the members of an expanded group below their group row. Each row is a
// SourceTreeItem record painted by SourceTreeDelegate (no widget per row; a line edit only while
// a row is renamed); the rows follow libobs's selection, order and visibility both ways.

#include <QAbstractListModel>
#include <QColor>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QVector>

#include <obs.hpp>

#include "TVCDpiHelper.h"
#include "qt-wrappers.h"
#include "tvc-frontend-api.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QLineEdit;
class SourceTree;
class SourceTreeDelegate;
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
    friend class SourceTreeDelegate;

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
    friend class SourceTreeDelegate;
    friend class SourceTreeItem;

public:
    enum class RowKind { None, Item, Group, Member };
    enum class RowState { Normal, Hover, Pressed };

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
    // The record of a row or of a shown item; null outside the list.
    SourceTreeItem *ItemAt(int row) const;
    SourceTreeItem *ItemOf(obs_sceneitem_t *item) const;
    QVector<OBSSceneItem> GetItems() const;
    int GetSelectedCount() const;
    // The row of the item; -1 when it has none.
    int RowOf(obs_sceneitem_t *item) const;
    // A top-level item, a group or a member of an expanded group; None outside the list.
    RowKind KindOf(int row) const;
    bool GroupsSelected() const;
    bool BaseItemsSelected() const;
    void SelectItem(obs_sceneitem_t *item, bool select);
    bool IsReorderSuppressed() const { return m_reorderSuppressed; }
    bool IsReordering() const { return IsReorderSuppressed(); }

    // The row's pointer state: hovered (its toggles shown) or pressed.
    RowState StateOf(int row) const;
    bool TogglesShown(int row) const;
    // The background of the item's row in a state: the colour menu's choice while one is shown,
    // else the colour stored with the item.
    QColor RowColor(obs_sceneitem_t *item, RowState state = RowState::Normal) const;
    // mode 0: the default colours; 1: a preset, value its index (0 to 7); 2: value is a colour
    // text ("#AARRGGBB" or a colour name; an unreadable one gives the defaults).
    void SetRowColor(obs_sceneitem_t *item, int mode, const QVariant &value);
    // Back to the colour stored with the item.
    void ApplyStoredColor(obs_sceneitem_t *item);
    // Invalid outside 0 to 7.
    static QColor PresetColor(int index);
    // The row's icon as "visible.valid.select.image" (scenes and groups without the validity),
    // its picture and the error tip of a source that fails.
    QString IconType(int row) const;
    QString IconPath(int row) const;
    QString IconTip(int row) const;
    // 0 none, 1 the line above the row, 2 below.
    void SetDropLine(int row, int where);
    int DropLine(int row) const;

    // The eye, the padlock and a group's expand toggle.
    void SetRowVisible(int row, bool visible);
    void SetRowLocked(int row, bool locked);
    void SetGroupCollapsed(int row, bool collapsed);

    // Renaming in place: the editor exists only while a row is renamed.
    bool IsRenaming(int row) const;
    QLineEdit *RenameEditor() const { return m_editor; }
    // Closes the editor, renaming the item first when save is true.
    void ExitEditMode(bool save);
    // Typing selects nothing.
    void keyboardSearch(const QString &) override {}

    SourceTreeDelegate *Delegate() const { return m_delegate; }
    double Dpi() const { return m_dpi; }
    bool ScrollBarShown() const { return m_scrollVisible; }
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

signals:
    void DshowSourceStatusChanged(QString name, OBSSceneItem item, bool valid);
    void SelectItemChanged(OBSSceneItem item, bool selected);
    void VisibleItemChanged(OBSSceneItem item, bool visible);
    void itemsRemove(QVector<OBSSceneItem> items);
    void itemsReorder();

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    struct DropOrder;
    static void ApplyDropOrder(void *data, obs_scene_t *scene);
    // The row and indicator of a drop position; false on the empty area of an empty list.
    bool dropRow(const QPoint &pos, int &row, DropIndicatorPosition &indicator) const;
    // Called before the model drops all rows: every row's record and libobs connection goes.
    void releaseSignals();
    // After rows came or went: the records and the capture-state connections follow the rows.
    void syncSignals();
    void updateRow(obs_sceneitem_t *item);
    void setHover(const QModelIndex &index, const QPoint &pos);
    // The toggle under pos of a row showing its toggles: 1 eye, 2 padlock, 3 expand, 0 none.
    int toggleAt(const QPoint &pos, int &row) const;
    void enterEditMode(int row);
    void placeEditor();
    static QString displayName(obs_sceneitem_t *item);
    // The name followed by the source's name suffix (a phone's "(No phone)"), a space between.
    static QString nameWithSuffix(const QString &name, obs_source_t *source);
    void uiRowStep(int row, const char *action) const;

    // One connection per scene to its removal, visibility, lock and (for a group's scene)
    // deselect signals, kept while any row of the scene is connected; the rows take their part
    // from the list.
    struct SceneSignals {
        // Held while connected: a scene destroyed on libobs's own thread could not be
        // disconnected from any more.
        OBSSource scene;
        int rows = 0;
        int members = 0;
    };
    void joinScene(obs_source_t *scene, bool member);
    void leaveScene(obs_source_t *scene, bool member);
    // The same for a source's renames.
    struct SourceRows {
        OBSSource source;
        int rows = 0;
    };
    void joinSource(obs_source_t *source);
    void leaveSource(obs_source_t *source);

    // One capture-state connection for each source shown, however many rows show it.
    struct SourceSignals {
        OBSSource source;
    };
    void connectSource(SourceSignals &entry);
    void disconnectSource(SourceSignals &entry);

    // The background of each state: the defaults, or one colour for all three.
    struct Background {
        QColor normal;
        QColor hover;
        QColor pressed;
    };
    static Background backgroundFor(int mode, const QVariant &value);
    static Background storedBackground(obs_sceneitem_t *item);

    SourceTreeModel *m_model = nullptr;
    SourceTreeDelegate *m_delegate = nullptr;
    QSourceScrollBar *m_scrollBar = nullptr;
    QLabel *m_noSourceTips = nullptr;
    // Items are compared, never dereferenced: the rows hold the references.
    obs_sceneitem_t *m_dropItem = nullptr;
    int m_dropLine = 0;
    obs_sceneitem_t *m_hoverItem = nullptr;
    QPoint m_hoverPos;
    // The toggle a press started on and its row's item: the toggle acts on the release.
    int m_pressedToggle = 0;
    obs_sceneitem_t *m_pressedItem = nullptr;
    QLineEdit *m_editor = nullptr;
    OBSSceneItem m_editItem;
    double m_dpi = 1.0;
    bool m_scrollVisible = false;
    OBSWeakSource m_shownScene;
    bool m_reorderSuppressed = false;
    // Before the rows: a row leaves its scene's connection as it goes.
    std::unordered_map<obs_source_t *, SceneSignals> m_sceneSignals;
    std::unordered_map<obs_source_t *, SourceRows> m_renameSignals;
    // One node per row, the record inside it: its address stays while the row does.
    std::unordered_map<obs_sceneitem_t *, SourceTreeItem> m_rows;
    std::vector<SourceSignals> m_sourceSignals;
};
