/*
 * Shows the items of one scene as a flat list. The model holds them in display order, with the
 * members of an open group right below it, and the tree keeps one record per shown item, which
 * carries the row's state and carries out its toggles. Insertions and removals end with
 * syncSignals(), which matches records and libobs connections to the rows; a reset calls
 * releaseSignals() first. Clicks change libobs through the records, and selection changes are
 * passed on to the scene items. One line editor, laid over its row, serves for renaming.
 */
#include "SourceTree.h"

#include "SourceErrorTips.h"
#include "SourceTreeDelegate.h"
#include "SourceTreeItem.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "TVCMessageBox.h"
#include "invoke-if-present.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"
#include "qt-wrappers.h"
#include "tracelog.h"
#include "tvc-frontend-api.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextDocument>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char *kSourceModule = "main/source";

// The folded state is kept in the item's private settings. A group without the key counts as open,
// because obs_data_get_bool() gives false for it.
bool collapsed(obs_sceneitem_t *group)
{
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(group);
    return obs_data_get_bool(settings, "collapsed");
}

// A null scene gives an empty list. Each element holds a reference, so an item stays valid even
// after it has left its scene.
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

void uiStep(const QString &controls, const char *action)
{
    const QByteArray text = controls.toUtf8();
    tvc_ui_step(false, kSourceModule, text.constData(), action, __FILE__, __LINE__);
}

// The preset backgrounds of the colour menu, at 55 % opacity.
constexpr int kPresetAlpha = 140;
// Rows store a preset by its position here, so a new order would recolour the rows already saved.
const QRgb kPresetColors[] = {qRgb(255, 68, 68), qRgb(255, 255, 68), qRgb(68, 255, 68),  qRgb(68, 255, 255),
                              qRgb(68, 68, 255), qRgb(255, 68, 255), qRgb(68, 68, 68), qRgb(255, 255, 255)};

} // namespace

// ---- scroll bar

void QSourceScrollBar::showEvent(QShowEvent *event)
{
    QScrollBar::showEvent(event);
    // The tree answers by passing the new state to its row records and placing the editor again,
    // since the room for the rows has changed.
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
    // The callback is registered with a bare pointer to this model, so the destructor has to
    // remove the same pair of function and pointer.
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
        // The list holds references to scene items. Kept past this event, they would hold the old
        // items while the collection is taken down.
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
    // Rows of a list have no children, so a valid parent must give 0.
    return parent.isValid() ? 0 : int(items.size());
}

QVariant SourceTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= items.size())
        return QVariant();
    obs_sceneitem_t *item = items[index.row()];
    // Null between the insertion of a row and the syncSignals() call after it, when a view may
    // already ask for data; the name is then taken from the source.
    const SourceTreeItem *row = tree->ItemOf(item);
    switch (role) {
    case Qt::AccessibleTextRole:
        return QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
    case Qt::DisplayRole:
        return row ? row->Label().FullText() : SourceTree::displayName(item);
    case Qt::ToolTipRole:
        // Names come from users and phones: shown as typed, never as markup.
        return Qt::convertFromPlainText(row ? row->Label().FullText() : SourceTree::displayName(item));
    default:
        return QVariant();
    }
}

Qt::ItemFlags SourceTreeModel::flags(const QModelIndex &index) const
{
    // An invalid index stands for the space outside the rows. It must accept drops, or nothing
    // could be dropped between two rows; of the rows themselves, only groups add this flag.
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

// libobs walks a scene from the bottom item up, and each item is put in front, so the topmost
// comes first. Members are collected before their group, which then lands above them: A, G with B
// and C, then D give D, G, C, B, A. A collapsed group adds just its own row.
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
    // Records and connections belong to the old rows, so they go before the list is replaced.
    tree->releaseSignals();
    beginResetModel();
    items = enumerate(currentScene());
    endResetModel();
    RefreshHasGroups(false);
    // Has to come before the selection below: select() leads to selectionChanged(), which marks
    // the row records, and these are created here.
    tree->syncSignals();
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
    // An open group brings rows for its members as well, so the list is read anew from the scene.
    if (obs_sceneitem_is_group(item)) {
        ReloadFromScene();
        return;
    }
    // A reload may already have shown an item whose queued arrival comes later.
    if (items.contains(item))
        return;
    // libobs puts a new item on top of the scene, which is row 0 here.
    beginInsertRows(QModelIndex(), 0, 0);
    items.prepend(item);
    endInsertRows();
    tree->syncSignals();
}

void SourceTreeModel::Clear()
{
    tree->releaseSignals();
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
        // The members of an open group follow it directly and share its inner scene, so the run
        // ends at the first row of another scene. For rows G, B, C, D with B and C in G, start is
        // 0 and end becomes 2.
        while (end + 1 < items.size() && obs_sceneitem_get_scene(items[end + 1]) == groupScene)
            ++end;
    }
    // Sent while the rows are still there; the receivers get a copy that holds its own references.
    emit itemRemoves(items.mid(start, end - start + 1));
    beginRemoveRows(QModelIndex(), start, end);
    items.remove(start, end - start + 1);
    endRemoveRows();
    tree->syncSignals();
    if (group)
        RefreshHasGroups(true);
}

void SourceTreeModel::moveRowRange(int from, int count, int to)
{
    // to counts in the rows before the move, as beginMoveRows does.
    beginMoveRows(QModelIndex(), from, from + count - 1, QModelIndex(), to);
    // Taking the same row each time works because the rest of the range slides up into it. With
    // two rows from 0 to 3, A B C D becomes B C A D and then C A B D. This suits moves towards the
    // end of the list, the kind SyncOrderWithScene() asks for.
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
    // Each round finds the first row that differs, takes the longest run from there that stays
    // together in the new order, and moves it into place. With A B C D shown and C A B D wanted, A
    // is found at 1 and the run is A B, so two rows move from 0 to before row 3 and both lists
    // agree.
    for (;;) {
        int old = 0;
        while (old < items.size() && items[old] == now[old])
            ++old;
        if (old == items.size())
            return;
        // The rows before old already match, so the search can start behind it. An item not found
        // there means that the two lists hold different items, which no move can repair.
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
    // Tries the plain name first, then the numbered text from 2 upwards, and returns the first one
    // that no source has. A group is itself a source, so its name must differ from those of all
    // sources and not just of other groups.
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
        tree->syncSignals();
    }
    RefreshHasGroups(true);
    // Queued, so the editor opens after this call has returned to the event loop. Edit is found by
    // its name, so it has to stay invokable; its row is worked out now.
    QMetaObject::invokeMethod(tree, "Edit", Qt::QueuedConnection, Q_ARG(int, int(items.indexOf(OBSSceneItem(group)))));
}

// Needs the indexes in ascending row order, as GroupSelectedItems() delivers them: the first gives
// the place of the group's row, and the others are moved up behind it in turn.
void SourceTreeModel::GroupRows(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return;
    const QByteArray step = T("Basic.Main.GroupItems").toUtf8();
    tvc_ui_step(false, "main/main-frame", step.constData(), "Click", __FILE__, __LINE__);
    const QString name = NextGroupName();
    std::vector<obs_sceneitem_t *> chosen;
    // Collected backwards because the list shows the top item first, while libobs orders items
    // from the bottom.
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
        // The inserted group pushed the chosen rows down by one, hence rows[i] + 1, and each goes
        // to place i + 1 below the group. With B and D chosen from A B C D, the list is A G B C D;
        // B is already at 2, and D moves from 4 to 3, giving A G B D C. A move shifts only rows
        // above the next chosen one, so the later row numbers stay right.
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
    tree->syncSignals();
    tree->viewport()->update();
    obs_sceneitem_select(group, true);
    QMetaObject::invokeMethod(tree, "Edit", Qt::QueuedConnection, Q_ARG(int, target));
}

void SourceTreeModel::UngroupRows(const QModelIndexList &indexes)
{
    if (indexes.isEmpty())
        return;
    const QByteArray step = T("Basic.Main.Ungroup").toUtf8();
    tvc_ui_step(false, "main/main-frame", step.constData(), "Click", __FILE__, __LINE__);
    // The loop works on libobs and leaves the rows to the single reload at the end, so the row
    // numbers serve for the whole loop.
    for (int i = int(indexes.size()) - 1; i >= 0; --i) {
        obs_sceneitem_t *item = items[indexes[i].row()];
        if (obs_sceneitem_is_group(item)) {
            // Members of the two source types below are announced through itemRemoves before the
            // group is dissolved, while they can still be enumerated as its members.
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
    // Looks for the first and last row whose item lies in the group's inner scene. Members stand
    // together, so the span holds nothing else; the group's own row belongs to the outer scene and
    // stays.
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
    tree->syncSignals();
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
    // The members go directly below the group, top item first, as EnumSceneItem() collected them.
    // There is no check for members already shown, so the caller must insert them only while they
    // have no rows.
    beginInsertRows(QModelIndex(), row + 1, row + int(members.size()));
    for (int i = 0; i < members.size(); ++i)
        items.insert(row + 1 + i, members[i]);
    endInsertRows();
    tree->syncSignals();
}

// update asks for a repaint when the answer has changed. ReloadFromScene() passes false, since a
// model reset repaints the list anyway.
void SourceTreeModel::RefreshHasGroups(bool update)
{
    const bool now = std::any_of(items.begin(), items.end(),
                                 [](const OBSSceneItem &item) { return obs_sceneitem_is_group(item); });
    const bool changed = now != hasGroups;
    hasGroups = now;
    if (changed && update)
        tree->viewport()->update();
}

// ---- tree

SourceTree::SourceTree(QWidget *parent, TVCDpiHelper dpiHelper) : QListView(parent)
{
    // The rows are painted by the delegate: the list needs only its own sheet (the row height).
    dpiHelper.setCss(this, {TVCThemeManager::SourceTree});
    // Without tracking, Qt sends move events only while a button is held, and setHover() would
    // miss a pointer that just passes over the rows.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    m_model = new SourceTreeModel(this);
    setModel(m_model);
    m_delegate = new SourceTreeDelegate(this);
    setItemDelegate(m_delegate);
    // Every row is as tall as the theme's item rule.
    setUniformItemSizes(true);
    // Renaming goes through Edit, with its own editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_scrollBar = new QSourceScrollBar(this);
    setVerticalScrollBar(m_scrollBar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stays hidden: paintEvent() takes just the font from this label for the text of an empty
    // list, so a style rule for its object name changes that text.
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

    m_dpi = TVCDpiHelper::getDpi(this);
    // The rows leave room for the scroll bar while it shows.
    connect(m_scrollBar, &QSourceScrollBar::SourceScrollShow, this, [this](bool shown) {
        m_scrollVisible = shown;
        for (auto &row : m_rows)
            row.second.OnSourceScrollShow(shown);
        viewport()->update();
        placeEditor();
    });
    dpiHelper.notifyDpiChanged(this, [this](double dpi) {
        m_dpi = dpi;
        for (auto &row : m_rows)
            row.second.UpdateButtonSpacing();
        scheduleDelayedItemsLayout();
        viewport()->update();
    });

    connect(m_model, &SourceTreeModel::itemRemoves, this, &SourceTree::itemsRemove);
    connect(m_model, &SourceTreeModel::itemReorder, this, &SourceTree::itemsReorder);
    // An editor whose row went closes without renaming; one whose row moved follows it.
    auto follow = [this]() {
        // Queued because these signals arrive in the middle of a model change, before
        // syncSignals() has run and maybe before the rows are laid out. By the time placeEditor()
        // runs, the row's final rectangle is known, or the row is known to be gone.
        if (m_editor)
            QMetaObject::invokeMethod(this, [this]() { placeEditor(); }, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::rowsMoved, this, follow);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_model, &QAbstractItemModel::modelReset, this, follow);
    if (auto *app = TVCApplication::Get())
        connect(app, &TVCApplication::StyleChanged, this, [this]() { ReloadItems(); });
}

SourceTree::~SourceTree()
{
    // The libobs handlers hold a bare pointer to this tree, so they must be disconnected before it
    // goes.
    releaseSignals();
}

void SourceTree::connectSource(SourceSignals &entry)
{
    obs_source_t *source = entry.source;
    // Declared here so that the list hears the first report too.
    obs_source_declare_capture_state(source);
    if (signal_handler_t *handler = obs_source_get_signal_handler(source))
        signal_handler_connect(handler, "capture_state", OnCaptureStateSignal, this);
}

void SourceTree::disconnectSource(SourceSignals &entry)
{
    if (signal_handler_t *handler = obs_source_get_signal_handler(entry.source))
        signal_handler_disconnect(handler, "capture_state", OnCaptureStateSignal, this);
    // Given up after the disconnect, since the handler belongs to the source. The empty field also
    // marks the entry for erasing in syncSignals().
    entry.source = nullptr;
}

// Matches row records and "capture_state" connections to the model's items. It has to run after
// rows were inserted or removed; records and connections that still fit are kept.
void SourceTree::syncSignals()
{
    // One connection per source, however many rows show it.
    std::unordered_set<obs_source_t *> sources;
    std::unordered_set<obs_sceneitem_t *> shown;
    sources.reserve(size_t(m_model->items.size()));
    shown.reserve(size_t(m_model->items.size()));
    for (const OBSSceneItem &item : m_model->items) {
        shown.insert(item.Get());
        if (obs_source_t *own = obs_sceneitem_get_source(item))
            sources.insert(own);
    }
    // Drops the records of items no longer shown. m_hoverItem is a bare pointer, so it is cleared
    // along with its record.
    for (auto row = m_rows.begin(); row != m_rows.end();) {
        if (shown.count(row->first)) {
            ++row;
            continue;
        }
        if (row->first == m_hoverItem)
            m_hoverItem = nullptr;
        row = m_rows.erase(row);
    }
    m_rows.reserve(size_t(m_model->items.size()));
    for (const OBSSceneItem &item : m_model->items) {
        auto found = m_rows.find(item.Get());
        // piecewise_construct builds the record inside the map from the tree and the item, so no
        // temporary record has to be copied or moved.
        if (found == m_rows.end())
            m_rows.emplace(std::piecewise_construct, std::forward_as_tuple(item.Get()), std::forward_as_tuple(this, item));
        else
            found->second.RefreshKind(false);
    }

    // Connections still wanted stay as they are.
    for (SourceSignals &entry : m_sourceSignals) {
        // erase() gives 1 for a source that is still shown and takes it out of the set, so what
        // remains after the loop needs a new connection. With X and Y connected and Y and Z shown,
        // X is disconnected, Y stays and Z is left over.
        if (!sources.erase(entry.source.Get()))
            disconnectSource(entry);
    }
    m_sourceSignals.erase(std::remove_if(m_sourceSignals.begin(), m_sourceSignals.end(),
                                         [](const SourceSignals &entry) { return !entry.source; }),
                          m_sourceSignals.end());
    for (obs_source_t *source : sources) {
        SourceSignals entry{OBSSource(source)};
        connectSource(entry);
        m_sourceSignals.push_back(std::move(entry));
    }
}

void SourceTree::releaseSignals()
{
    m_rows.clear();
    // Its record has just been destroyed, and the item may follow.
    m_hoverItem = nullptr;
    for (SourceSignals &entry : m_sourceSignals)
        disconnectSource(entry);
    m_sourceSignals.clear();
}

namespace {

struct SceneSignal {
    const char *name;
    signal_callback_t callback;
};

const SceneSignal kSceneSignals[] = {{"remove", SourceTreeItem::OnRemovedSignal},
                                     {"item_remove", SourceTreeItem::OnRemovedSignal},
                                     {"item_visible", SourceTreeItem::OnVisibleSignal},
                                     {"item_locked", SourceTreeItem::OnLockedSignal}};

} // namespace

// Counts the rows that depend on a scene and connects the common signals for the first one, so
// many rows share one connection. "item_deselect" has its own count, for rows that join with
// member set. Each join needs one leaveScene() with the same member value, or the counts no longer
// match the rows.
void SourceTree::joinScene(obs_source_t *scene, bool member)
{
    SceneSignals &entry = m_sceneSignals[scene];
    signal_handler_t *handler = obs_source_get_signal_handler(scene);
    if (entry.rows++ == 0) {
        // This reference keeps the scene and its signal handler alive until the last row has left.
        entry.scene = OBSSource(scene);
        for (const SceneSignal &signal : kSceneSignals)
            signal_handler_connect(handler, signal.name, signal.callback, this);
    }
    if (member && entry.members++ == 0)
        signal_handler_connect(handler, "item_deselect", SourceTreeItem::OnDeselectSignal, this);
}

void SourceTree::leaveScene(obs_source_t *scene, bool member)
{
    const auto found = m_sceneSignals.find(scene);
    if (found == m_sceneSignals.end())
        return;
    SceneSignals &entry = found->second;
    signal_handler_t *handler = obs_source_get_signal_handler(scene);
    if (member && --entry.members == 0)
        signal_handler_disconnect(handler, "item_deselect", SourceTreeItem::OnDeselectSignal, this);
    if (--entry.rows > 0)
        return;
    for (const SceneSignal &signal : kSceneSignals)
        signal_handler_disconnect(handler, signal.name, signal.callback, this);
    // Reached when the last row has gone while members are still counted; without this, the
    // connection would outlast its entry.
    if (entry.members > 0)
        signal_handler_disconnect(handler, "item_deselect", SourceTreeItem::OnDeselectSignal, this);
    // Erasing releases the scene, so it comes after the last use of the handler.
    m_sceneSignals.erase(found);
}

void SourceTree::joinSource(obs_source_t *source)
{
    SourceRows &entry = m_renameSignals[source];
    // A source can stand in several rows; its rename signals are connected for the first of them
    // and dropped by leaveSource() with the last.
    if (entry.rows++ > 0)
        return;
    entry.source = OBSSource(source);
    // Declared here so that the rows hear the first suffix too.
    obs_source_declare_rename_ext(source);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    signal_handler_connect(handler, "rename", SourceTreeItem::OnRenamedSignal, this);
    signal_handler_connect(handler, "rename_ext", SourceTreeItem::OnRenamedExtSignal, this);
}

void SourceTree::leaveSource(obs_source_t *source)
{
    const auto found = m_renameSignals.find(source);
    // The second test also counts the row out, even when the function returns here. What follows
    // runs for the last row of the source.
    if (found == m_renameSignals.end() || --found->second.rows > 0)
        return;
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    signal_handler_disconnect(handler, "rename", SourceTreeItem::OnRenamedSignal, this);
    signal_handler_disconnect(handler, "rename_ext", SourceTreeItem::OnRenamedExtSignal, this);
    m_renameSignals.erase(found);
}

// The pointer is looked up and not followed, so it may name an item that is already gone. The
// record returned lasts until syncSignals() or releaseSignals() drops its row, so don't keep it
// across a change of the list.
SourceTreeItem *SourceTree::ItemOf(obs_sceneitem_t *item) const
{
    if (!item)
        return nullptr;
    const auto found = m_rows.find(item);
    // The records are the list's own; a const list hands them out as its rows.
    return found == m_rows.end() ? nullptr : const_cast<SourceTreeItem *>(&found->second);
}

SourceTreeItem *SourceTree::ItemAt(int row) const
{
    if (row < 0 || row >= m_model->items.size())
        return nullptr;
    return ItemOf(m_model->items[row]);
}

void SourceTree::updateRow(obs_sceneitem_t *item)
{
    const int row = RowOf(item);
    if (row >= 0)
        viewport()->update(visualRect(m_model->index(row, 0)));
}

obs_scene_t *SourceTree::CurrentScene() const
{
    // Borrowed: the scene panel's tile (or the caller of ReloadItems) keeps the scene alive.
    OBSSourceAutoRelease shown = obs_weak_source_get_source(m_shownScene);
    // Null once the scene is gone or when none was set; the main window's current scene is then
    // used.
    if (shown)
        return obs_scene_from_source(shown);
    TVCMainWindow *main = MainWindow();
    return main ? main->currentScene() : nullptr;
}

TVCMainWindow *SourceTree::MainWindow() const
{
    // The parents come first, so a tree inside a main window finds that one. The global instance
    // serves a tree without such a parent.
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
    // Held weakly, so the list does not keep a removed scene alive. It must be set before the
    // reload, which reads it back through CurrentScene().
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
    // Out of range gives an empty item, so callers can pass the row -1 of an invalid index and
    // test the result.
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
    // Compared only: the pointer may be of an item already gone.
    if (!item)
        return -1;
    const auto found = std::find_if(m_model->items.begin(), m_model->items.end(),
                                    [item](const OBSSceneItem &row) { return row.Get() == item; });
    return found == m_model->items.end() ? -1 : int(found - m_model->items.begin());
}

SourceTree::RowKind SourceTree::KindOf(int row) const
{
    if (row < 0 || row >= Count())
        return RowKind::None;
    obs_sceneitem_t *item = m_model->items[row];
    // The record's kind is preferred. Without one, the scene decides: an item of the shown scene
    // is an Item, and one that lies in another scene, the inner scene of a group, is a Member.
    if (const SourceTreeItem *record = ItemOf(item)) {
        if (record->Kind() != RowKind::None)
            return record->Kind();
    }
    if (obs_sceneitem_is_group(item))
        return RowKind::Group;
    return obs_sceneitem_get_scene(item) == CurrentScene() ? RowKind::Item : RowKind::Member;
}

bool SourceTree::GroupsSelected() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // std::all_of is true for an empty range, so an empty selection has to be ruled out first.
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
        // A group's members lie in the group's inner scene, so they fail the last comparison and
        // do not count as base items.
        const OBSSceneItem item = Get(index.row());
        return item && !obs_sceneitem_is_group(item) && obs_sceneitem_get_scene(item) == scene;
    });
}

QString SourceTree::displayName(obs_sceneitem_t *item)
{
    obs_source_t *source = obs_sceneitem_get_source(item);
    if (!source)
        return QString();
    return nameWithSuffix(QString::fromUtf8(obs_source_get_name(source)), source);
}

QString SourceTree::nameWithSuffix(const QString &name, obs_source_t *source)
{
    const QString suffix = QString::fromUtf8(obs_source_get_name_ext(source));
    // A space is added only between two texts that have none: "Cam" with "(2)" and "Cam" with "
    // (2)" both give "Cam (2)".
    if (suffix.isEmpty() || name.isEmpty() || suffix.front().isSpace())
        return name + suffix;
    return name + QLatin1Char(' ') + suffix;
}

// ---- row state, colours and icons

SourceTree::RowState SourceTree::StateOf(int row) const
{
    const SourceTreeItem *record = ItemAt(row);
    return record ? record->State() : RowState::Normal;
}

bool SourceTree::TogglesShown(int row) const
{
    const SourceTreeItem *record = ItemAt(row);
    return record && !record->ButtonsHidden() && !IsRenaming(row);
}

// Mode 2 takes a colour as text, mode 1 an index into the presets, and other modes give the
// default greys. A text or index that yields no valid colour falls back to the greys too. A chosen
// colour is used alike for the normal, hover and pressed states.
SourceTree::Background SourceTree::backgroundFor(int mode, const QVariant &value)
{
    QColor color;
    if (mode == 2 && value.isValid())
        color = QColor(value.toString());
    else if (mode == 1)
        color = PresetColor(value.toInt());
    if (color.isValid())
        return Background{color, color, color};
    return Background{QColor(0x27, 0x27, 0x27), QColor(0x44, 0x44, 0x44), QColor(0x2d, 0x2d, 0x2d)};
}

SourceTree::Background SourceTree::storedBackground(obs_sceneitem_t *item)
{
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
    // 1 stands for the free colour in "color", and from 2 up the value is the preset's index plus
    // 2: a stored 4 is index 2, qRgb(68, 255, 68). 0, which an unset key also gives, means the
    // default.
    const long long preset = obs_data_get_int(settings, "color-preset");
    if (preset == 1)
        return backgroundFor(2, QString::fromUtf8(obs_data_get_string(settings, "color")));
    if (preset >= 2)
        return backgroundFor(1, int(preset - 2));
    return backgroundFor(0, QVariant());
}

QColor SourceTree::PresetColor(int index)
{
    if (index < 0 || index >= int(std::size(kPresetColors)))
        return QColor();
    QColor color(kPresetColors[index]);
    color.setAlpha(kPresetAlpha);
    return color;
}

QColor SourceTree::RowColor(obs_sceneitem_t *item, RowState state) const
{
    if (const SourceTreeItem *record = ItemOf(item))
        return record->Background(state);
    const Background background = storedBackground(item);
    switch (state) {
    case RowState::Hover:
        return background.hover;
    case RowState::Pressed:
        return background.pressed;
    default:
        return background.normal;
    }
}

void SourceTree::SetRowColor(obs_sceneitem_t *item, int mode, const QVariant &value)
{
    if (SourceTreeItem *record = ItemOf(item))
        record->SetBgColor(mode, value);
}

void SourceTree::ApplyStoredColor(obs_sceneitem_t *item)
{
    if (SourceTreeItem *record = ItemOf(item))
        record->LoadBgColor();
}

// Packs the row's look into a dotted text that IconPath() takes apart again. A scene or group has
// three parts, such as "visible.select.group"; other sources have four, with "valid" or "invalid"
// in second place. IconPath() tells the two forms apart by the number of parts, so an icon name
// must not contain a dot.
QString SourceTree::IconType(int row) const
{
    const OBSSceneItem item = Get(row);
    obs_source_t *source = obs_sceneitem_get_source(item);
    const char *id = source ? obs_source_get_id(source) : nullptr;
    if (!id)
        return QString();
    const QString visible = obs_sceneitem_visible(item) ? QStringLiteral("visible") : QStringLiteral("invisible");
    const bool chosen = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
    const QString selected = chosen ? QStringLiteral("select") : QStringLiteral("unselect");
    if (strcmp(id, "scene") == 0 || strcmp(id, "group") == 0)
        return QStringLiteral("%1.%2.%3").arg(visible, selected, QString::fromLatin1(id));
    int code = 0;
    const bool valid = obs_source_get_capture_valid(source, &code);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(visible, valid ? QStringLiteral("valid") : QStringLiteral("invalid"), selected,
             SourceIconName(int(obs_source_get_icon_type(id))));
}

QString SourceTree::IconPath(int row) const
{
    // An empty type splits into a single empty part, so a row without a source ends at the size
    // check.
    const QStringList parts = IconType(row).split(QLatin1Char('.'));
    if (parts.size() < 3)
        return QString();
    const bool visible = parts[0] == QLatin1String("visible");
    QString look;
    if (parts.size() == 3) {
        look = !visible ? QStringLiteral("hidden") : parts[1] == QLatin1String("select") ? QStringLiteral("select")
                                                                                        : QStringLiteral("normal");
    } else if (parts[1] == QLatin1String("invalid")) {
        // An invalid source shows this look even when hidden or selected, and hidden in turn goes
        // before selected: "invisible.invalid.select.x" gives "x-invalid.svg", while
        // "invisible.valid.select.x" gives "x-hidden.svg".
        look = QStringLiteral("invalid");
    } else {
        look = !visible ? QStringLiteral("hidden") : parts[2] == QLatin1String("select") ? QStringLiteral("select")
                                                                                        : QStringLiteral("normal");
    }
    return QStringLiteral(":/images/source-rows/%1-%2.svg").arg(parts.last(), look);
}

QString SourceTree::IconTip(int row) const
{
    const OBSSceneItem item = Get(row);
    obs_source_t *source = obs_sceneitem_get_source(item);
    const char *id = source ? obs_source_get_id(source) : nullptr;
    if (!id || strcmp(id, "scene") == 0 || strcmp(id, "group") == 0)
        return QString();
    int code = 0;
    if (obs_source_get_capture_valid(source, &code))
        return QString();
    return GetSourceErrorTip(id, code);
}

void SourceTree::SetDropLine(int row, int where)
{
    obs_sceneitem_t *item = where ? Get(row).Get() : nullptr;
    if (item == m_dropItem && where == m_dropLine)
        return;
    // The row that loses the line is repainted before m_dropItem changes, the one that gains it
    // afterwards. The item is remembered instead of the row number, so the line stays with it when
    // rows shift.
    if (m_dropItem)
        updateRow(m_dropItem);
    m_dropItem = item;
    m_dropLine = item ? where : 0;
    if (m_dropItem)
        updateRow(m_dropItem);
}

int SourceTree::DropLine(int row) const
{
    return m_dropItem && Get(row).Get() == m_dropItem ? m_dropLine : 0;
}

// ---- the toggles

void SourceTree::uiRowStep(int row, const char *action) const
{
    const bool group = KindOf(row) == RowKind::Group;
    uiStep(QStringLiteral("%1[%2] item").arg(group ? QStringLiteral("group") : QStringLiteral("source"),
                                             displayName(Get(row))),
           action);
}

void SourceTree::SetRowVisible(int row, bool visible)
{
    if (SourceTreeItem *record = ItemAt(row))
        record->OnVisibleClicked(visible);
}

void SourceTree::SetRowLocked(int row, bool locked)
{
    if (SourceTreeItem *record = ItemAt(row))
        record->OnLockedClicked(locked);
}

void SourceTree::SetGroupCollapsed(int row, bool collapsed)
{
    if (SourceTreeItem *record = ItemAt(row))
        record->ExpandClicked(collapsed);
}

// Returns 1 for the eye, 2 for the lock, 3 for the expand box and 0 for none; the mouse handlers
// rely on these numbers. row is set in every case and is -1 outside the rows, because an invalid
// index has that row.
int SourceTree::toggleAt(const QPoint &pos, int &row) const
{
    const QModelIndex index = indexAt(pos);
    row = index.row();
    if (!index.isValid())
        return 0;
    const SourceTreeDelegate::Parts parts = m_delegate->PartsOf(visualRect(index), row);
    if (parts.eye.contains(pos))
        return 1;
    if (parts.lock.contains(pos))
        return 2;
    if (SourceTreeSubItemCheckBox{parts.expand}.Contains(pos))
        return 3;
    return 0;
}

// ---- selection

void SourceTree::MarkRowSelected(obs_sceneitem_t *item, bool selected)
{
    if (SourceTreeItem *record = ItemOf(item))
        record->SetSelected(selected);
}

void SourceTree::SelectItem(obs_sceneitem_t *item, bool select)
{
    const int row = RowOf(item);
    if (row < 0)
        return;
    // Marked here as well, because the selection model reports nothing when the index already has
    // the wanted state, and selectionChanged() would then not reach the record.
    MarkRowSelected(item, select);
    const QModelIndex index = m_model->index(row, 0);
    if (index.isValid())
        selectionModel()->select(index, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void SourceTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    {
        // Holds back this tree's own signals while the items and records are updated. The inner
        // block ends it before the base class gets the change.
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
    // The parameter holds a reference, so the item and its source can still be used after the row
    // has gone.
    m_model->RemoveItem(item);
    TVCMainWindow *main = MainWindow();
    if (!main)
        return;
    main->SaveProject();
    // While saving is disabled, the source's property and filter windows are left as they are and
    // nothing is logged.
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
    // selectedIndexes() promises no order, and GroupRows() depends on ascending rows.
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
    // One editor at a time: a request during a rename is dropped. So is a queued row number that
    // no longer exists, or the -1 of an item that was not in the list.
    if (idx < 0 || idx >= Count() || m_editor)
        return;
    if (SourceTreeItem *record = ItemAt(idx))
        record->EnterEditMode();
}

void SourceTree::OnCaptureStateSignal(void *data, calldata_t *params)
{
    // This may run on a thread of libobs. AutoConnection calls the slot directly on the tree's own
    // thread and queues it from another one. The pointer travels as a plain number without a
    // reference, so the source may be gone when the slot runs.
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    QMetaObject::invokeMethod(static_cast<SourceTree *>(data), "OnSourceStateChanged", Qt::AutoConnection,
                              Q_ARG(qulonglong, qulonglong(reinterpret_cast<uintptr_t>(source))));
}

void SourceTree::OnSourceStateChanged(qulonglong srcPtr)
{
    // Only compared at first: it is used as a source once it equals the source of a shown row,
    // whose item keeps that source alive.
    auto *source = reinterpret_cast<obs_source_t *>(uintptr_t(srcPtr));
    // Every row of the source reports.
    for (int row = 0; row < Count(); ++row) {
        const OBSSceneItem item = Get(row);
        if (obs_sceneitem_get_source(item) != source)
            continue;
        viewport()->update(visualRect(m_model->index(row, 0)));
        if (SourceTreeItem::isDshowSourceChangedState(source)) {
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

// ---- renaming

bool SourceTree::IsRenaming(int row) const
{
    // Compares the item and not a row number, so the answer stays right when rows shift during a
    // rename.
    return m_editor && row >= 0 && row < Count() && m_model->items[row] == m_editItem;
}

void SourceTree::enterEditMode(int row)
{
    m_editItem = Get(row);
    uiStep(QStringLiteral("enter rename source"), "Click");
    obs_source_t *source = obs_sceneitem_get_source(m_editItem);
    // A child of the viewport, so the row rectangles from visualRect() fit it unchanged. Edit()
    // has already made sure that no other editor is open.
    m_editor = new QLineEdit(source ? QString::fromUtf8(obs_source_get_name(source)) : QString(), viewport());
    m_editor->setObjectName(QStringLiteral("sourceRenameEditor"));
    m_editor->selectAll();
    // The tree sees the editor's events first and can end the rename through ExitEditMode() before
    // the line edit acts on them.
    m_editor->installEventFilter(this);
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
    updateRow(m_editItem);
}

void SourceTree::placeEditor()
{
    if (!m_editor)
        return;
    const int row = RowOf(m_editItem);
    if (row < 0) {
        // The row went: nothing to rename.
        ExitEditMode(false);
        return;
    }
    const QRect rect = visualRect(m_model->index(row, 0));
    // Within its row, whatever height the theme gives line edits.
    m_editor->ensurePolished();
    // Set after polishing, because applying the style sheet could put its own minimum height back
    // and make the editor taller than the row.
    m_editor->setMinimumHeight(0);
    m_editor->setGeometry(m_delegate->PartsOf(rect, row).name);
}

void SourceTree::ExitEditMode(bool save)
{
    if (!m_editor)
        return;
    uiStep(QStringLiteral("exit rename source"), "Click");
    // Trims the ends and joins inner white space, so "  My   cam " becomes "My cam" and a name of
    // blanks counts as empty.
    const QString newName = m_editor->text().simplified();
    QLineEdit *editor = m_editor;
    // Cleared before the editor is hidden: hiding takes the focus away, which may count as the end
    // of editing. With the member null and the filter removed, that cannot start a second exit.
    m_editor = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
    const OBSSceneItem item = m_editItem;
    m_editItem = nullptr;
    updateRow(item);
    // Without save, or when the row went during the rename, the source keeps its name. RowOf()
    // compares pointers, so an item already removed gives -1.
    if (!save || RowOf(item) < 0)
        return;
    QWidget *main = MainWindow();
    if (newName.isEmpty()) {
        TVCMessageBox::information(main, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
        return;
    }
    obs_source_t *source = obs_sceneitem_get_source(item);
    const char *current = source ? obs_source_get_name(source) : nullptr;
    const QByteArray name = newName.toUtf8();
    // An unchanged name has to stop here. The lookup below would find this very source and report
    // its own name as taken.
    if (!current || name == current)
        return;
    OBSSourceAutoRelease holder = obs_get_source_by_name(name.constData());
    if (holder) {
        TVCMessageBox::information(main, T("NameExists.Title"), T("NameExists.Text"));
        return;
    }
    obs_source_set_name(source, name.constData());
    if (SourceTreeItem *record = ItemOf(item))
        record->Renamed(newName);
}

bool SourceTree::eventFilter(QObject *object, QEvent *event)
{
    if (m_editor && object == m_editor) {
        if (IsEscapeKeyPress(event)) {
            // Queued because the editor is still handling this event. Should a second exit be
            // queued as well, it finds m_editor null and does nothing.
            QMetaObject::invokeMethod(this, [this]() { ExitEditMode(false); }, Qt::QueuedConnection);
            return true;
        }
        if (IsEditingFinishedEvent(event)) {
            QMetaObject::invokeMethod(this, [this]() { ExitEditMode(true); }, Qt::QueuedConnection);
            return true;
        }
        return false;
    }
    return QListView::eventFilter(object, event);
}

void SourceTree::updateGeometries()
{
    QListView::updateGeometries();
    // The editor's place is derived from its row, which a new size of the list can move or widen;
    // scrollContentsBy() does the same after scrolling.
    placeEditor();
}

void SourceTree::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeEditor();
}

// ---- mouse and painting

void SourceTree::setHover(const QModelIndex &index, const QPoint &pos)
{
    // An invalid index, as for a pointer that has left the list, ends the hover: the row left
    // behind returns to normal and no new one is marked.
    obs_sceneitem_t *item = index.isValid() ? Get(index.row()).Get() : nullptr;
    m_hoverPos = pos;
    if (item != m_hoverItem) {
        if (SourceTreeItem *left = ItemOf(m_hoverItem))
            left->SetItemState(QStringLiteral("normal"));
        m_hoverItem = item;
        if (m_hoverItem)
            placeEditor();
    }
    // A row goes to hover only from its normal state, so a pressed one keeps its look while the
    // pointer moves over it. It is still repainted, since the pointer may have moved onto or off
    // one of its toggles.
    SourceTreeItem *record = ItemOf(m_hoverItem);
    if (!record)
        return;
    // A row being renamed stays in its normal state.
    if (record->State() == RowState::Normal && !IsRenaming(index.row()))
        record->SetItemState(QStringLiteral("hover"));
    else
        updateRow(m_hoverItem);
}

void SourceTree::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    setHover(index, event->pos());
    int row = -1;
    const int toggle = toggleAt(event->pos(), row);
    // The expand box works even while the eye and lock are hidden; those two react only when they
    // are shown.
    if (toggle && (toggle == 3 || TogglesShown(row)) && event->button() == Qt::LeftButton) {
        // A toggle takes the click: the selection stays.
        m_pressedToggle = toggle;
        // The item is kept and not its row, because rows may shift before the button is released.
        m_pressedItem = Get(row).Get();
        event->accept();
        return;
    }
    if (index.isValid()) {
        if (event->buttons() & Qt::LeftButton)
            uiRowStep(index.row(), "Mouse Left Button Click");
        else if (event->buttons() & Qt::RightButton)
            uiRowStep(index.row(), "Mouse Right Button Click");
        SourceTreeItem *record = ItemAt(index.row());
        if (record && !IsRenaming(index.row()))
            record->SetItemState(QStringLiteral("pressed"));
    }
    QListView::mousePressEvent(event);
}

void SourceTree::mouseMoveEvent(QMouseEvent *event)
{
    setHover(indexAt(event->pos()), event->pos());
    // While a toggle is held, the base class does not see the move, so neither a drag nor a change
    // of selection begins.
    if (m_pressedToggle) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void SourceTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_pressedToggle) {
        const int pressed = m_pressedToggle;
        obs_sceneitem_t *pressedItem = m_pressedItem;
        // Cleared before the toggle acts, because folding a group changes the rows and nothing of
        // this press may remain by then.
        m_pressedToggle = 0;
        m_pressedItem = nullptr;
        int row = -1;
        // Acts only when the button is released over the same toggle of the same item, so sliding
        // off it cancels the click.
        if (toggleAt(event->pos(), row) == pressed && Get(row).Get() == pressedItem) {
            const OBSSceneItem item = Get(row);
            OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
            if (pressed == 1)
                SetRowVisible(row, !obs_sceneitem_visible(item));
            else if (pressed == 2)
                SetRowLocked(row, !obs_sceneitem_locked(item));
            else
                SetGroupCollapsed(row, !obs_data_get_bool(settings, "collapsed"));
        }
        event->accept();
        return;
    }
    SourceTreeItem *record = ItemOf(m_hoverItem);
    if (record && !IsRenaming(RowOf(m_hoverItem)))
        record->SetItemState(QStringLiteral("hover"));
    QListView::mouseReleaseEvent(event);
}

void SourceTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int row = -1;
    // Qt delivers the second press of a double click as this event and not as a press, so no
    // toggle is armed again: a fast double click on one switches it once.
    if (toggleAt(event->pos(), row)) {
        event->accept();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    // row comes from toggleAt() and is -1 when the click fell outside the rows.
    if (row < 0 || IsRenaming(row))
        return;
    const OBSSceneItem item = Get(row);
    if (obs_sceneitem_is_group(item)) {
        uiRowStep(row, "DbClick");
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        SetGroupCollapsed(row, !obs_data_get_bool(settings, "collapsed"));
        return;
    }
    uiRowStep(row, "DbClick");
    obs_source_t *source = obs_sceneitem_get_source(item);
    TVCMainWindow *main = MainWindow();
    if (source && main)
        main->CreatePropertiesWindow(OBSSource(source), false, main, 0);
}

bool SourceTree::viewportEvent(QEvent *event)
{
    // A pointer that has left sends no more moves, so the last row would keep its hover look
    // without this.
    if (event->type() == QEvent::Leave)
        setHover(QModelIndex(), QPoint(-1, -1));
    return QListView::viewportEvent(event);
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
    // Estimates how many lines fit, at least one, and allows the text that many line widths before
    // it is cut. With unscaled sizes, a height of 120, a width of 240 and a font height of 16,
    // that is 100 / 20 = 5 lines of 200, so 1000 pixels of text.
    const int lines = std::max(1, (h - px(20)) / (px(4) + metrics.height()));
    const QString text = metrics.elidedText(T("NoSources.Label"), Qt::ElideRight, (w - 2 * px(20)) * lines);
    painter.drawText(QRect(px(20), 0, w - 2 * px(20), h - px(20)), Qt::AlignCenter | Qt::TextWordWrap, text);
}
