#include "SourceTree.h"

#include "SourceTreeItem.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "invoke-if-present.h"
#include "obs-ext-capture.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

namespace {

constexpr const char *kSourceModule = "main/source";

bool collapsed(obs_sceneitem_t *group)
{
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(group);
    return obs_data_get_bool(settings, "collapsed");
}

QVector<OBSSceneItem> enumerate(obs_scene_t *scene)
{
    QVector<OBSSceneItem> items;
    if (scene)
        obs_scene_enum_items(scene, SourceTreeModel::EnumSceneItem, &items);
    return items;
}

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

} // namespace

// ---- scroll bar

void QSourceScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    emit SourceScrollShow(true);
}

void QSourceScrollBar::hideEvent(QHideEvent *event)
{
    QScrollBar::hideEvent(event);
    emit SourceScrollShow(false);
}

// ---- model

SourceTreeModel::SourceTreeModel(SourceTree *tree_) : QAbstractListModel(tree_), tree(tree_)
{
    obs_frontend_add_event_callback(OnFrontendEvent, this);
}

SourceTreeModel::~SourceTreeModel()
{
    obs_frontend_remove_event_callback(OnFrontendEvent, this);
}

void SourceTreeModel::OnFrontendEvent(obs_frontend_event event, void *data)
{
    auto *model = static_cast<SourceTreeModel *>(data);
    switch (event) {
    case OBS_FRONTEND_EVENT_PREVIEW_SCENE_CHANGED:
        model->tree->ReloadItems();
        break;
    case OBS_FRONTEND_EVENT_EXIT:
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP:
        model->Clear();
        break;
    default:
        break;
    }
}

obs_scene_t *SourceTreeModel::currentScene() const
{
    return tree->CurrentScene();
}

int SourceTreeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items.size());
}

QVariant SourceTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::AccessibleTextRole || !index.isValid() || index.row() >= items.size())
        return QVariant();
    return QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(items[index.row()])));
}

Qt::ItemFlags SourceTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= items.size())
        return QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    Qt::ItemFlags result = QAbstractListModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (obs_sceneitem_is_group(items[index.row()]))
        result |= Qt::ItemIsDropEnabled;
    return result;
}

Qt::DropActions SourceTreeModel::supportedDropActions() const
{
    return QAbstractListModel::supportedDropActions() | Qt::MoveAction;
}

bool SourceTreeModel::EnumSceneItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *list = static_cast<QVector<OBSSceneItem> *>(param);
    if (obs_sceneitem_is_group(item) && !collapsed(item))
        obs_scene_enum_items(obs_sceneitem_group_get_scene(item), EnumSceneItem, list);
    list->prepend(OBSSceneItem(item));
    return true;
}

void SourceTreeModel::ReloadFromScene()
{
    tree->releaseRowWidgets();
    beginResetModel();
    items = enumerate(currentScene());
    endResetModel();
    RefreshHasGroups(false);
    tree->RebuildRowWidgets();
    // One selection change for the whole list; each selected row reports itself through it.
    QItemSelection chosen;
    for (int row = 0; row < items.size(); ++row) {
        if (obs_sceneitem_selected(items[row]))
            chosen.select(index(row, 0), index(row, 0));
    }
    if (!chosen.isEmpty())
        tree->selectionModel()->select(chosen, QItemSelectionModel::Select);
}

void SourceTreeModel::Add(OBSSceneItem item)
{
    if (!item)
        return;
    if (obs_sceneitem_is_group(item)) {
        ReloadFromScene();
        return;
    }
    // A reload may already have shown an item whose queued arrival comes later.
    if (items.contains(item))
        return;
    beginInsertRows(QModelIndex(), 0, 0);
    items.prepend(item);
    endInsertRows();
    tree->CreateRowWidget(index(0, 0), item);
}

void SourceTreeModel::Clear()
{
    tree->releaseRowWidgets();
    beginResetModel();
    items.clear();
    endResetModel();
    hasGroups = false;
}

void SourceTreeModel::RemoveItem(obs_sceneitem_t *item)
{
    const int start = items.indexOf(OBSSceneItem(item));
    if (start < 0)
        return;
    int end = start;
    const bool group = obs_sceneitem_is_group(item);
    if (group) {
        obs_scene_t *groupScene = obs_sceneitem_group_get_scene(item);
        while (end + 1 < items.size() && obs_sceneitem_get_scene(items[end + 1]) == groupScene)
            ++end;
    }
    emit itemRemoves(items.mid(start, end - start + 1));
    beginRemoveRows(QModelIndex(), start, end);
    items.remove(start, end - start + 1);
    endRemoveRows();
    if (group) {
        tree->syncSceneSignals();
        RefreshHasGroups(true);
    }
}

void SourceTreeModel::moveRowRange(int from, int count, int to)
{
    // to counts in the rows before the move, as beginMoveRows does.
    beginMoveRows(QModelIndex(), from, from + count - 1, QModelIndex(), to);
    for (int i = 0; i < count; ++i)
        items.move(from, to - 1);
    endMoveRows();
}

void SourceTreeModel::SyncOrderWithScene()
{
    const QVector<OBSSceneItem> now = enumerate(currentScene());
    if (now.size() != items.size()) {
        ReloadFromScene();
        return;
    }
    for (;;) {
        int old = 0;
        while (old < items.size() && items[old] == now[old])
            ++old;
        if (old == items.size())
            return;
        const int found = now.indexOf(items[old], old + 1);
        if (found < 0) {
            ReloadFromScene();
            return;
        }
        int count = 0;
        while (found + count < now.size() && old + count < items.size() && now[found + count] == items[old + count])
            ++count;
        moveRowRange(old, std::max(count, 1), found + std::max(count, 1));
        emit itemReorder();
    }
}

QString SourceTreeModel::NextGroupName() const
{
    QString name = T("Group");
    QString numbered = T("Basic.Main.Group");
    // A text without its number would be taken for ever.
    if (!numbered.contains(QLatin1String("%1")))
        numbered += QStringLiteral(" %1");
    for (int i = 2;; ++i) {
        OBSSourceAutoRelease holder = obs_get_source_by_name(name.toUtf8().constData());
        if (!holder)
            return name;
        name = numbered.arg(i);
    }
}

void SourceTreeModel::CreateGroup()
{
    const QString name = NextGroupName();
    obs_sceneitem_t *group = obs_scene_add_group(currentScene(), name.toUtf8().constData());
    if (!group)
        return;
    // The main window's item-add handler may have reloaded the list already.
    if (!items.contains(OBSSceneItem(group))) {
        beginInsertRows(QModelIndex(), 0, 0);
        items.prepend(OBSSceneItem(group));
        endInsertRows();
        tree->CreateRowWidget(index(0, 0), group);
    }
    RefreshHasGroups(true);
    QMetaObject::invokeMethod(tree, "Edit", Qt::QueuedConnection, Q_ARG(int, int(items.indexOf(OBSSceneItem(group)))));
}

void SourceTreeModel::GroupRows(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return;
    const QByteArray step = T("Basic.Main.GroupItems").toUtf8();
    tvc_ui_step(false, "main/main-frame", step.constData(), "Click", __FILE__, __LINE__);
    const QString name = NextGroupName();
    std::vector<obs_sceneitem_t *> chosen;
    for (int i = int(indexes.size()) - 1; i >= 0; --i)
        chosen.push_back(items[indexes[i].row()]);
    obs_sceneitem_t *group = obs_scene_insert_group(currentScene(), name.toUtf8().constData(), chosen.data(),
                                                    chosen.size());
    if (!group)
        return;
    for (obs_sceneitem_t *item : chosen)
        obs_sceneitem_select(item, true);

    int target = indexes.first().row();
    if (items.contains(OBSSceneItem(group))) {
        // The main window's item-add handler reloaded the list in libobs's new order already.
        target = int(items.indexOf(OBSSceneItem(group)));
    } else {
        const QVector<int> rows = [&indexes]() {
            QVector<int> list;
            for (const QModelIndex &index : indexes)
                list.push_back(index.row());
            return list;
        }();
        beginInsertRows(QModelIndex(), target, target);
        items.insert(target, OBSSceneItem(group));
        endInsertRows();
        for (int i = 0; i < rows.size(); ++i) {
            const int from = rows[i] + 1;
            const int to = target + i + 1;
            if (from == to)
                continue;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
            items.move(from, to);
            endMoveRows();
        }
    }
    hasGroups = true;
    tree->RefreshRowWidgets(true);
    obs_sceneitem_select(group, true);
    QMetaObject::invokeMethod(tree, "Edit", Qt::QueuedConnection, Q_ARG(int, target));
}

void SourceTreeModel::UngroupRows(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return;
    const QByteArray step = T("Basic.Main.Ungroup").toUtf8();
    tvc_ui_step(false, "main/main-frame", step.constData(), "Click", __FILE__, __LINE__);
    for (int i = int(indexes.size()) - 1; i >= 0; --i) {
        obs_sceneitem_t *item = items[indexes[i].row()];
        if (obs_sceneitem_is_group(item)) {
            QVector<OBSSceneItem> leaving;
            obs_sceneitem_group_enum_items(
                item,
                [](obs_scene_t *, obs_sceneitem_t *member, void *param) {
                    const char *id = obs_source_get_id(obs_sceneitem_get_source(member));
                    if (id && (strcmp(id, "dshow_input") == 0 || strcmp(id, "talvo_bgm_source") == 0))
                        static_cast<QVector<OBSSceneItem> *>(param)->push_back(OBSSceneItem(member));
                    return true;
                },
                &leaving);
            if (!leaving.isEmpty())
                emit itemRemoves(leaving);
        }
        obs_sceneitem_group_ungroup(item);
    }
    ReloadFromScene();
}

void SourceTreeModel::RemoveGroupMembers(obs_sceneitem_t *group)
{
    obs_scene_t *groupScene = obs_sceneitem_group_get_scene(group);
    int first = -1;
    int last = -1;
    for (int row = 0; row < items.size(); ++row) {
        if (obs_sceneitem_get_scene(items[row]) != groupScene)
            continue;
        if (first < 0)
            first = row;
        last = row;
    }
    if (first < 0)
        return;
    beginRemoveRows(QModelIndex(), first, last);
    items.remove(first, last - first + 1);
    endRemoveRows();
    tree->syncSceneSignals();
}

void SourceTreeModel::InsertGroupMembers(obs_sceneitem_t *group)
{
    const int row = items.indexOf(OBSSceneItem(group));
    if (row < 0)
        return;
    QVector<OBSSceneItem> members;
    obs_scene_enum_items(obs_sceneitem_group_get_scene(group), EnumSceneItem, &members);
    if (members.isEmpty())
        return;
    beginInsertRows(QModelIndex(), row + 1, row + int(members.size()));
    for (int i = 0; i < members.size(); ++i)
        items.insert(row + 1 + i, members[i]);
    endInsertRows();
    tree->RefreshRowWidgets(false);
}

void SourceTreeModel::RefreshHasGroups(bool update)
{
    const bool now = std::any_of(items.begin(), items.end(),
                                 [](const OBSSceneItem &item) { return obs_sceneitem_is_group(item); });
    const bool changed = now != hasGroups;
    hasGroups = now;
    if (changed && update)
        tree->RefreshRowWidgets(true);
}

// ---- tree

SourceTree::SourceTree(QWidget *parent, TVCDpiHelper dpiHelper) : QListView(parent)
{
    dpiHelper.setCss(this, {TVCThemeManager::SourceTree, TVCThemeManager::SourceTreeItem});
    setMouseTracking(true);
    m_model = new SourceTreeModel(this);
    setModel(m_model);
    m_scrollBar = new QSourceScrollBar(this);
    setVerticalScrollBar(m_scrollBar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_noSourceTips = new QLabel(this);
    m_noSourceTips->setObjectName(QStringLiteral("noSourceTipsLabel"));
    m_noSourceTips->hide();

    // The drag set-up of the list.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setFrameShape(QFrame::NoFrame);
    setProperty("showDropIndicator", true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::DropAction(0x8002));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Once for every row: the scroll bar's showing and the DPI pass.
    connect(m_scrollBar, &QSourceScrollBar::SourceScrollShow, this, [this](bool shown) {
        for (int row = 0; row < Count(); ++row) {
            if (SourceTreeItem *widget = RowWidget(row))
                widget->OnSourceScrollShow(shown);
        }
    });
    dpiHelper.notifyDpiChanged(this, [this](double dpi) {
        for (int row = 0; row < Count(); ++row) {
            if (SourceTreeItem *widget = RowWidget(row))
                widget->ApplyDpi(dpi);
        }
    });

    connect(m_model, &SourceTreeModel::itemRemoves, this, &SourceTree::itemsRemove);
    connect(m_model, &SourceTreeModel::itemReorder, this, &SourceTree::itemsReorder);
    if (auto *app = TVCApplication::Get())
        connect(app, &TVCApplication::StyleChanged, this, [this]() { ReloadItems(); });
}

SourceTree::~SourceTree()
{
    for (SceneSignals &entry : m_sceneSignals)
        disconnectScene(entry);
}

namespace {

struct SceneSignal {
    const char *name;
    signal_callback_t callback;
};

} // namespace

void SourceTree::connectScene(SceneSignals &entry)
{
    signal_handler_t *handler = obs_source_get_signal_handler(entry.scene);
    if (!handler)
        return;
    const SceneSignal connected[] = {{"remove", OnSceneRemovedSignal},
                                     {"item_remove", OnItemRemovedSignal},
                                     {"item_visible", OnItemVisibleSignal},
                                     {"item_locked", OnItemLockedSignal}};
    for (const SceneSignal &signal : connected)
        signal_handler_connect(handler, signal.name, signal.callback, this);
    if (entry.deselect)
        signal_handler_connect(handler, "item_deselect", OnItemDeselectSignal, this);
}

void SourceTree::disconnectScene(SceneSignals &entry)
{
    signal_handler_t *handler = obs_source_get_signal_handler(entry.scene);
    if (handler) {
        signal_handler_disconnect(handler, "remove", OnSceneRemovedSignal, this);
        signal_handler_disconnect(handler, "item_remove", OnItemRemovedSignal, this);
        signal_handler_disconnect(handler, "item_visible", OnItemVisibleSignal, this);
        signal_handler_disconnect(handler, "item_locked", OnItemLockedSignal, this);
        if (entry.deselect)
            signal_handler_disconnect(handler, "item_deselect", OnItemDeselectSignal, this);
    }
    entry.scene = nullptr;
}

void SourceTree::syncSceneSignals()
{
    obs_scene_t *current = CurrentScene();
    std::vector<SceneSignals> wanted;
    for (const OBSSceneItem &item : m_model->items) {
        obs_scene_t *scene = obs_sceneitem_get_scene(item);
        obs_source_t *source = obs_scene_get_source(scene);
        if (!source)
            continue;
        const bool known = std::any_of(wanted.begin(), wanted.end(),
                                       [source](const SceneSignals &entry) { return entry.scene.Get() == source; });
        if (!known)
            wanted.push_back(SceneSignals{OBSSource(source), scene != current});
    }
    // Connections still wanted stay as they are.
    for (SceneSignals &entry : m_sceneSignals) {
        const auto same = std::find_if(wanted.begin(), wanted.end(), [&entry](const SceneSignals &next) {
            return next.scene.Get() == entry.scene.Get() && next.deselect == entry.deselect;
        });
        if (same != wanted.end())
            wanted.erase(same);
        else
            disconnectScene(entry);
    }
    m_sceneSignals.erase(std::remove_if(m_sceneSignals.begin(), m_sceneSignals.end(),
                                        [](const SceneSignals &entry) { return !entry.scene; }),
                         m_sceneSignals.end());
    for (SceneSignals &entry : wanted) {
        connectScene(entry);
        m_sceneSignals.push_back(std::move(entry));
    }
}

SourceTreeItem *SourceTree::rowWidgetOf(obs_sceneitem_t *item) const
{
    return item ? RowWidget(RowOf(item)) : nullptr;
}

// From libobs's threads: the rows are looked up on the list's thread, when the call arrives.
void SourceTree::OnSceneRemovedSignal(void *data, calldata_t *params)
{
    auto *tree = static_cast<SourceTree *>(data);
    auto *scene = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    QMetaObject::invokeMethod(
        tree,
        [tree, scene]() {
            for (int row = 0; row < tree->Count(); ++row) {
                SourceTreeItem *widget = tree->RowWidget(row);
                if (widget && widget->m_item && obs_scene_get_source(obs_sceneitem_get_scene(widget->m_item)) == scene)
                    widget->Clear();
            }
        },
        Qt::QueuedConnection);
}

void SourceTree::queueForRow(void *data, calldata_t *params, std::function<void(SourceTreeItem *)> action)
{
    auto *tree = static_cast<SourceTree *>(data);
    const OBSSceneItem item(static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item")));
    if (!item)
        return;
    QMetaObject::invokeMethod(
        tree,
        [tree, item, action = std::move(action)]() {
            if (SourceTreeItem *widget = tree->rowWidgetOf(item))
                action(widget);
        },
        Qt::QueuedConnection);
}

void SourceTree::OnItemRemovedSignal(void *data, calldata_t *params)
{
    auto *tree = static_cast<SourceTree *>(data);
    queueForRow(data, params, [tree](SourceTreeItem *row) {
        const OBSSceneItem item = row->SceneItem();
        row->Clear();
        tree->Remove(item);
    });
}

void SourceTree::OnItemVisibleSignal(void *data, calldata_t *params)
{
    const bool visible = calldata_bool(params, "visible");
    queueForRow(data, params, [visible](SourceTreeItem *row) { row->VisibilityChanged(visible); });
}

void SourceTree::OnItemLockedSignal(void *data, calldata_t *params)
{
    const bool locked = calldata_bool(params, "locked");
    queueForRow(data, params, [locked](SourceTreeItem *row) { row->LockedChanged(locked); });
}

void SourceTree::OnItemDeselectSignal(void *data, calldata_t *params)
{
    queueForRow(data, params, [](SourceTreeItem *row) { row->Deselect(); });
}

obs_scene_t *SourceTree::CurrentScene() const
{
    // Borrowed: the scene panel's tile (or the caller of ReloadItems) keeps the scene alive.
    OBSSourceAutoRelease shown = obs_weak_source_get_source(m_shownScene);
    if (shown)
        return obs_scene_from_source(shown);
    TVCMainWindow *main = MainWindow();
    return main ? main->currentScene() : nullptr;
}

TVCMainWindow *SourceTree::MainWindow() const
{
    for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *main = qobject_cast<TVCMainWindow *>(widget))
            return main;
    }
    return TVCMainWindow::Get();
}

std::vector<OBSSceneItem> SourceTree::ListItems(obs_scene_t *scene)
{
    const QVector<OBSSceneItem> items = enumerate(scene);
    return std::vector<OBSSceneItem>(items.begin(), items.end());
}

void SourceTree::ReloadItems(obs_scene_t *scene)
{
    if (!scene) {
        if (TVCMainWindow *main = MainWindow())
            scene = main->currentScene();
    }
    m_shownScene = scene ? OBSGetWeakRef(obs_scene_get_source(scene)) : OBSWeakSource();
    m_model->ReloadFromScene();
}

void SourceTree::Add(obs_sceneitem_t *item)
{
    if (item)
        m_model->Add(OBSSceneItem(item));
}

void SourceTree::Clear()
{
    m_model->Clear();
}

int SourceTree::Count() const
{
    return int(m_model->items.size());
}

OBSSceneItem SourceTree::Get(int row) const
{
    if (row < 0 || row >= m_model->items.size())
        return OBSSceneItem();
    return m_model->items[row];
}

QVector<OBSSceneItem> SourceTree::GetItems() const
{
    return m_model->items;
}

int SourceTree::GetSelectedCount() const
{
    return int(selectionModel()->selectedIndexes().size());
}

int SourceTree::RowOf(obs_sceneitem_t *item) const
{
    return int(m_model->items.indexOf(OBSSceneItem(item)));
}

SourceTreeItem *SourceTree::RowWidget(int row) const
{
    if (row < 0 || row >= Count())
        return nullptr;
    return qobject_cast<SourceTreeItem *>(indexWidget(m_model->index(row, 0)));
}

bool SourceTree::GroupsSelected() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    return std::all_of(selected.begin(), selected.end(),
                       [this](const QModelIndex &index) { return obs_sceneitem_is_group(Get(index.row())); });
}

bool SourceTree::BaseItemsSelected() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return false;
    obs_scene_t *scene = CurrentScene();
    return std::all_of(selected.begin(), selected.end(), [this, scene](const QModelIndex &index) {
        const OBSSceneItem item = Get(index.row());
        return item && !obs_sceneitem_is_group(item) && obs_sceneitem_get_scene(item) == scene;
    });
}

void SourceTree::CreateRowWidget(const QModelIndex &index, obs_sceneitem_t *item, bool dpiUpdate, double dpi)
{
    setIndexWidget(index, new SourceTreeItem(this, OBSSceneItem(item), dpi));
    if (dpiUpdate) {
        syncSceneSignals();
        TVCDpiHelper::dpiDynamicUpdate(this, true);
    }
}

void SourceTree::releaseRowWidgets()
{
    for (int row = 0; row < Count(); ++row) {
        if (SourceTreeItem *widget = RowWidget(row))
            widget->releaseAll();
    }
    for (SceneSignals &entry : m_sceneSignals)
        disconnectScene(entry);
    m_sceneSignals.clear();
}

void SourceTree::RebuildRowWidgets()
{
    m_model->RefreshHasGroups(false);
    // One DPI pass for the whole list, after its last row.
    const double dpi = TVCDpiHelper::getDpi(this);
    for (int row = 0; row < Count(); ++row)
        CreateRowWidget(m_model->index(row, 0), m_model->items[row], false, dpi);
    syncSceneSignals();
    TVCDpiHelper::dpiDynamicUpdate(this, true);
}

void SourceTree::RefreshRowWidgets(bool force)
{
    for (int row = 0; row < Count(); ++row) {
        if (SourceTreeItem *widget = RowWidget(row))
            widget->RefreshKind(force);
        else
            CreateRowWidget(m_model->index(row, 0), m_model->items[row], false);
    }
    syncSceneSignals();
    TVCDpiHelper::dpiDynamicUpdate(this, true);
}

void SourceTree::MarkRowSelected(obs_sceneitem_t *item, bool selected)
{
    for (int row = 0; row < Count(); ++row) {
        SourceTreeItem *widget = RowWidget(row);
        if (widget && widget->SceneItem() == item) {
            widget->SetSelected(selected);
            return;
        }
    }
}

void SourceTree::SelectItem(obs_sceneitem_t *item, bool select)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    MarkRowSelected(item, select);
    const QModelIndex index = m_model->index(row, 0);
    if (index.isValid())
        selectionModel()->select(index, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SourceTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    {
        const QSignalBlocker blocker(this);
        for (const QModelIndex &index : selected.indexes()) {
            const OBSSceneItem item = Get(index.row());
            if (!item)
                continue;
            obs_sceneitem_select(item, true);
            MarkRowSelected(item, true);
        }
        for (const QModelIndex &index : deselected.indexes()) {
            const OBSSceneItem item = Get(index.row());
            if (!item)
                continue;
            obs_sceneitem_select(item, false);
            MarkRowSelected(item, false);
        }
    }
    QListView::selectionChanged(selected, deselected);
}

// ---- slots

void SourceTree::ReorderItems()
{
    m_model->SyncOrderWithScene();
}

void SourceTree::Remove(OBSSceneItem item)
{
    m_model->RemoveItem(item);
    TVCMainWindow *main = MainWindow();
    if (!main)
        return;
    main->SaveProject();
    if (main->savingDisabled())
        return;
    obs_source_t *source = obs_sceneitem_get_source(item);
    main->ClosePropertiesWindowForSource(source);
    tvc_invoke_if_present(main, "CloseFiltersWindowForSource(OBSSource)", Qt::DirectConnection,
                          Q_ARG(OBSSource, OBSSource(source)));
    tvc_info(false, kSourceModule, __FILE__, __LINE__, 3, " User Removed source '%s' (%s) from scene '%s'",
             obs_source_get_name(source), obs_source_get_id(source),
             obs_source_get_name(obs_scene_get_source(CurrentScene())));
}

void SourceTree::GroupSelectedItems()
{
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    m_model->GroupRows(indexes);
}

void SourceTree::UngroupSelectedGroups()
{
    m_model->UngroupRows(selectionModel()->selectedIndexes());
}

void SourceTree::AddGroup()
{
    m_model->CreateGroup();
}

void SourceTree::Edit(int idx)
{
    SourceTreeItem *row = RowWidget(idx);
    if (!row || row->IsRenaming())
        return;
    row->EnterEditMode();
    edit(m_model->index(idx, 0));
}

void SourceTree::OnCaptureStateSignal(void *data, calldata_t *params)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    QMetaObject::invokeMethod(static_cast<SourceTree *>(data), "OnSourceStateChanged", Qt::AutoConnection,
                              Q_ARG(qulonglong, qulonglong(reinterpret_cast<uintptr_t>(source))));
}

void SourceTree::OnSourceStateChanged(qulonglong srcPtr)
{
    auto *source = reinterpret_cast<obs_source_t *>(uintptr_t(srcPtr));
    for (int row = 0; row < Count(); ++row) {
        SourceTreeItem *widget = RowWidget(row);
        const OBSSceneItem item = Get(row);
        if (!widget || obs_sceneitem_get_source(item) != source)
            continue;
        widget->UpdateIcon();
        const char *id = obs_source_get_id(source);
        if (id && strcmp(id, "dshow_input") == 0) {
            int code = 0;
            const bool valid = obs_source_get_capture_valid(source, &code);
            emit DshowSourceStatusChanged(QString::fromUtf8(obs_source_get_name(source)), item, valid);
        }
    }
}

void SourceTree::OnSourceItemRemove(qulonglong sceneItemPtr)
{
    m_model->RemoveItem(reinterpret_cast<obs_sceneitem_t *>(uintptr_t(sceneItemPtr)));
}

void SourceTree::OnSelectItemChanged(OBSSceneItem item, bool selected)
{
    emit SelectItemChanged(item, selected);
}

void SourceTree::OnVisibleItemChanged(OBSSceneItem item, bool visible)
{
    emit VisibleItemChanged(item, visible);
}

// ---- mouse and painting

void SourceTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseDoubleClickEvent(event);
}

void SourceTree::paintEvent(QPaintEvent *event)
{
    if (!model() || model()->rowCount() > 0) {
        QListView::paintEvent(event);
        return;
    }
    const double dpi = TVCDpiHelper::getDpi(this);
    auto px = [dpi](int n) { return TVCDpiHelper::calculate(dpi, n); };
    QPainter painter(viewport());
    painter.setPen(QColor(102, 102, 102, 255));
    const QFont font = m_noSourceTips->font();
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int w = width();
    const int h = height();
    const int lines = std::max(1, (h - px(20)) / (px(4) + metrics.height()));
    const QString text = metrics.elidedText(T("NoSources.Label"), Qt::ElideRight, (w - 2 * px(20)) * lines);
    painter.drawText(QRect(px(20), 0, w - 2 * px(20), h - px(20)), Qt::AlignCenter | Qt::TextWordWrap, text);
}
