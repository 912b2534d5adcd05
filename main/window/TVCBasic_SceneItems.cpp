// Scene items in the main window: libobs's per-scene item signals, the source list's rows and
// reactions, item removal with its clean-up, and the lookups of the selected item.
#include "TVCBasic.h"

#include "SourceTree.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBeautyDataMgr.h"
#include "TVCMediaController.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "app-state.h"
#include "invoke-if-present.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QItemSelectionModel>
#include <QMetaObject>

#include <cstring>

namespace {

const char *kModule = "main/scene";

// The pointer comes back from void, so the cast holds only if the handlers were connected with a
// TVCBasic pointer as their data, not with a pointer to one of its base classes.
TVCBasic *windowOf(void *data)
{
    return static_cast<TVCBasic *>(data);
}

// Tests what the source's type is able to output, so a silent or muted source still counts as
// audio.
bool hasAudio(obs_source_t *source)
{
    return (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0;
}

bool isCamera(obs_sceneitem_t *item)
{
    const char *id = obs_source_get_id(obs_sceneitem_get_source(item));
    return id && strcmp(id, "dshow_input") == 0;
}

// Goes through UTF-8 because libobs keeps its strings in that encoding, so non-Latin source names
// survive.
QString sourceNameOf(obs_sceneitem_t *item)
{
    return QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
}

// A null id becomes an empty QString, so the signals that carry the id need no null case.
QString sourceIdOf(obs_sceneitem_t *item)
{
    const char *id = obs_source_get_id(obs_sceneitem_get_source(item));
    return id ? QString::fromUtf8(id) : QString();
}

// Turns a pointer into a plain number for the window's signals. The number identifies the object
// but holds no reference, so it does not keep the item or source alive.
qlonglong pointerValue(const void *pointer)
{
    return qlonglong(reinterpret_cast<quintptr>(pointer));
}

// The guard of every call that arrives from libobs.
bool windowGone(const char *slot)
{
    if (!tvc_is_main_window_destroyed())
        return false;
    tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s", slot);
    return true;
}

// Camera items of a group and of its nested groups.
void collectGroupCameras(obs_sceneitem_t *group, std::vector<OBSSceneItem> &cameras)
{
    // The callback must be a plain function pointer, so the lambda captures nothing and the vector
    // travels through param. Each stored OBSSceneItem holds its own reference, which keeps the
    // cameras valid after the enumeration ends.
    obs_sceneitem_group_enum_items(
        group,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *list = static_cast<std::vector<OBSSceneItem> *>(param);
            if (obs_sceneitem_is_group(item))
                collectGroupCameras(item, *list);
            else if (isCamera(item))
                list->emplace_back(item);
            // Returning true continues the enumeration; false would stop at the first item.
            return true;
        },
        &cameras);
}

// Every item of the scene, groups' items included, is selected exactly when it is chosen.
void selectOnly(obs_scene_t *scene, obs_sceneitem_t *chosen)
{
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *target = static_cast<obs_sceneitem_t *>(param);
            // A group is compared like any other item, so when the chosen item sits inside a
            // group, the group itself is deselected and only the child stays selected.
            obs_sceneitem_select(item, item == target);
            if (obs_sceneitem_is_group(item))
                selectOnly(obs_sceneitem_group_get_scene(item), target);
            return true;
        },
        chosen);
}

} // namespace

// ---- libobs signal handlers

void TVCBasic::OnItemAddSignal(void *data, calldata_t *params)
{
    // Every item of a load passes here: the slot is found once.
    static TVCMethodBySignature slot("AddSceneItem(OBSSceneItem)");
    // The pointer in the signal's parameters is borrowed. Wrapping it takes a reference, so the
    // item outlives the signal if the call below is queued.
    OBSSceneItem item(static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item")));
    // With AutoConnection the slot runs at once when libobs signals on the window's thread and is
    // queued when it signals from another one.
    slot.of(windowOf(data)).invoke(windowOf(data), Qt::AutoConnection, Q_ARG(OBSSceneItem, item));
}

// Queued even on the window's own thread, so the clean-up runs after libobs has finished the
// removal that raised the signal. The reference held by the queued argument keeps the item valid
// until then.
void TVCBasic::OnItemRemoveSignal(void *data, calldata_t *params)
{
    OBSSceneItem item(static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item")));
    QMetaObject::invokeMethod(windowOf(data), "RemoveSceneItem", Qt::QueuedConnection, Q_ARG(OBSSceneItem, item));
}

namespace {

// Shared by the select and deselect handlers, which differ only in the flag. Both the scene and
// the item are held by reference, because the call may be queued to the window's thread.
void forwardSelection(void *data, calldata_t *params, bool select)
{
    OBSScene scene(static_cast<obs_scene_t *>(calldata_ptr(params, "scene")));
    OBSSceneItem item(static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item")));
    QMetaObject::invokeMethod(windowOf(data), "SelectSceneItem", Qt::AutoConnection, Q_ARG(OBSScene, scene),
                              Q_ARG(OBSSceneItem, item), Q_ARG(bool, select));
}

} // namespace

void TVCBasic::OnItemSelectSignal(void *data, calldata_t *params)
{
    forwardSelection(data, params, true);
}

void TVCBasic::OnItemDeselectSignal(void *data, calldata_t *params)
{
    forwardSelection(data, params, false);
}

// Queued, so the rows are refreshed from the event loop rather than inside the libobs call that is
// changing the order.
void TVCBasic::OnReorderSignal(void *data, calldata_t *params)
{
    OBSScene scene(static_cast<obs_scene_t *>(calldata_ptr(params, "scene")));
    QMetaObject::invokeMethod(windowOf(data), "ReorderSources", Qt::QueuedConnection, Q_ARG(OBSScene, scene));
}

// ---- items arriving and leaving

void TVCBasic::AddSceneItem(OBSSceneItem item)
{
    if (windowGone("TVCBasic::AddSceneItem") || !item)
        return;
    obs_scene_t *scene = obs_sceneitem_get_scene(item);
    obs_source_t *source = obs_sceneitem_get_source(item);

    // The beauty settings kept in the source come back before the panel hears of the item.
    bool isCurrent = false;
    const bool existConfig = LoadBeautyConfigFromSource(item, isCurrent);

    // Only items of the current scene get a row and reach the panels. An item added to another
    // scene still has its settings loaded above and the project saved below.
    if (scene && scene == currentScene()) {
        ui->sources->Add(item);
        tvc_invoke_if_present(this, "AddBgmItem(OBSSceneItem)", Qt::DirectConnection, Q_ARG(OBSSceneItem, item));
        // The virtual background and beauty calls are queued, so they run after this method has
        // returned, when the row exists and the selection below is settled. The Bgm call just
        // above runs at once.
        tvc_invoke_if_present(this, "AddVirtualBgItem(OBSSceneItem)", Qt::QueuedConnection, Q_ARG(OBSSceneItem, item));
        tvc_invoke_if_present(this, "AddBeautyItem(OBSSceneItem,bool,bool)", Qt::QueuedConnection,
                              Q_ARG(OBSSceneItem, item), Q_ARG(bool, existConfig), Q_ARG(bool, isCurrent));
        emit sceneItemAdded(pointerValue(item.Get()), pointerValue(source), sourceIdOf(item));
    }

    SaveProject();
    // True only when both hold: isCurrent as set by the load above, and a scene duplication in
    // progress. It is rewritten for each item added, so it describes the latest one only.
    selectDuplicatedBeautySource = isCurrent && sceneDuplicating;

    // While saving is disabled, an added item is neither logged as a user action nor selected, so
    // the existing selection stays as it was.
    if (!savingDisabled()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 3, "User added source '%s' (%s) to scene '%s'",
                 obs_source_get_name(source), obs_source_get_id(source),
                 obs_source_get_name(obs_scene_get_source(scene)));
        if (!selectDuplicatedBeautySource)
            selectOnly(scene, item);
    }
}

void TVCBasic::RemoveSceneItem(OBSSceneItem item)
{
    if (windowGone("TVCBasic::RemoveSceneItem"))
        return;
    CheckItemRemoved(item);
}

// Returns true when no interaction is open or when the removed item owned it, and false when
// another item owns it. With item A interacting, removing B returns false and leaves A alone;
// removing A sends the hide command and clears the field.
bool TVCBasic::CheckItemRemoved(const OBSSceneItem &item)
{
    if (!interactionItem)
        return true;
    if (interactionItem != item.Get())
        return false;
    SendBrowserInteract(obs_sceneitem_get_source(item), false);
    interactionItem = nullptr;
    return true;
}

// Talks to the browser source through its private data: a small settings object with a "method"
// string. Sources of other types, or without an id, are left untouched.
void TVCBasic::SendBrowserInteract(obs_source_t *source, bool show)
{
    const char *id = obs_source_get_id(source);
    if (!id || strcmp(id, "browser_source") != 0)
        return;
    // obs_data_create returns an owned reference, which the AutoRelease wrapper drops at the end
    // of the method.
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", show ? "ShowInteract" : "HideInterct");
    obs_source_set_private_data(source, command);
}

void TVCBasic::on_actionInteract_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Interact menu item", "Click", __FILE__, __LINE__);
    const OBSSceneItem item = GetCurrentSceneItem();
    if (!item)
        return;
    // One interaction window at a time: the other browser sources close theirs.
    HideBrowserInteractions(obs_sceneitem_get_source(item));
    SendBrowserInteract(obs_sceneitem_get_source(item), true);
    // Remembered so that CheckItemRemoved can recognise this item when it leaves its scene.
    interactionItem = item.Get();
}

void TVCBasic::OnSourceItemsRemove(QVector<OBSSceneItem> items)
{
    for (const OBSSceneItem &item : items) {
        OnRemoveSourceTreeItem(item);
        tvc_invoke_if_present(this, "RemoveBgmItem(OBSSceneItem)", Qt::DirectConnection, Q_ARG(OBSSceneItem, item));
    }
}

void TVCBasic::OnRemoveSourceTreeItem(const OBSSceneItem &item)
{
    if (!item)
        return;
    obs_source_t *source = obs_sceneitem_get_source(item);
    if (hasAudio(source)) {
        const QPair<int, bool> muted = CountMutedAudio(source, nullptr);
        // Removal can only switch the mute-all state on. A result of {2, true} sets it, while {2,
        // false} and {0, true} leave it as it is, so a count of zero is never taken for everything
        // being muted.
        if (muted.first > 0 && muted.second)
            UpdateMuteAllState(true);
    }
    emit sourceTreeItemRemoved(pointerValue(item.Get()), pointerValue(source), sourceIdOf(item));

    // A group is replaced by the cameras found inside it at any depth, and the group itself is not
    // listed. A single item is listed whatever its type, so the media controller below hears of it
    // even when it is not a camera.
    std::vector<OBSSceneItem> cleaned;
    if (obs_sceneitem_is_group(item))
        collectGroupCameras(item, cleaned);
    else
        cleaned.push_back(item);
    OBSScene current(currentScene());
    for (const OBSSceneItem &entry : cleaned) {
        const bool camera = isCamera(entry);
        // The beauty settings go only when no other scene still shows the same camera. With the
        // camera in scenes A and B, removing it from the current scene A finds it in B and keeps
        // them.
        if (camera && !ExistSameSource(entry, current))
            TVCBeautyDataMgr::instance()->DeleteBeautyConfig(entry);
        if (camera) {
            tvc_invoke_if_present(this, "ReorderBeautySourceList()", Qt::DirectConnection);
            tvc_invoke_if_present(this, "reorderVirtualSourceList()", Qt::DirectConnection);
        }
        if (mediaController)
            mediaController->OnSourceRemoved(entry);
    }
}

// The current scene is skipped, so a second item of the same source within it does not count. List
// entries that are not scene tiles, or whose source is not a scene, are passed over.
bool TVCBasic::ExistSameSource(const OBSSceneItem &item, const OBSScene &sceneCurrent)
{
    // By source, not by item: an item belongs to one scene, so only the source can show
    // elsewhere, and its camera settings are kept while it does.
    obs_source_t *source = obs_sceneitem_get_source(item);
    if (!source)
        return false;
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
        auto *tile = qobject_cast<TVCSceneItemView *>(entry.second);
        if (!tile)
            continue;
        const OBSSource sceneSource = tile->GetScene();
        obs_scene_t *scene = obs_scene_from_source(sceneSource);
        if (!scene || scene == sceneCurrent.Get())
            continue;
        for (const OBSSceneItem &other : SourceTree::ListItems(scene)) {
            if (obs_sceneitem_get_source(other) == source)
                return true;
        }
    }
    return false;
}

// ---- reactions to libobs and to the source list

void TVCBasic::SelectSceneItem(OBSScene scene, OBSSceneItem item, bool select)
{
    if (windowGone("TVCBasic::SelectSceneItem"))
        return;
    // Signals arrive from scenes other than the one on display, while the list shows rows of the
    // current scene only.
    if (!scene || scene.Get() != currentScene())
        return;
    // A selection from libobs is not echoed back to libobs.
    const bool blocked = ui->sources->blockSignals(true);
    ui->sources->SelectItem(item, select);
    // Restores the earlier state instead of unblocking outright, so a caller that had already
    // blocked the list's signals keeps them blocked.
    ui->sources->blockSignals(blocked);
}

void TVCBasic::ReorderSources(OBSScene scene)
{
    if (windowGone("TVCBasic::ReorderSources"))
        return;
    // While the list is itself reordering, the signal is dropped: the rows are not refreshed in
    // the middle of that change, and no save is made here.
    if (!scene || scene.Get() != currentScene() || ui->sources->IsReordering())
        return;
    ui->sources->ReorderItems();
    SaveProject();
}

void TVCBasic::OnSelectItemChanged(OBSSceneItem item, bool selected)
{
    if (windowGone("TVCBasic::OnSelectItemChanged"))
        return;
    if (mediaController) {
        // On a deselection the bar follows whatever is still selected. With rows A and B selected,
        // deselecting A hands it B; with nothing left, it gets an empty item.
        const OBSSceneItem target = selected ? item : GetCurrentSceneItem();
        QMetaObject::invokeMethod(
            mediaController, [bar = mediaController, target]() {
                // The call runs later from the event loop, so the controller is tested again then;
                // the captured item carries its own reference.
                if (bar)
                    bar->UpdateForSceneItem(target);
            },
            Qt::QueuedConnection);
    }
    tvc_invoke_if_present(this, "SetBgmItemSelected(OBSSceneItem,bool)", Qt::DirectConnection,
                          Q_ARG(OBSSceneItem, item), Q_ARG(bool, selected));
    tvc_invoke_if_present(this, "UpdateVirtualBgSelection()", Qt::DirectConnection);
    tvc_invoke_if_present(this, "SelectSceneItemForBeauty(OBSScene,OBSSceneItem,bool)", Qt::DirectConnection,
                    Q_ARG(OBSScene, OBSScene(currentScene())), Q_ARG(OBSSceneItem, item), Q_ARG(bool, selected));
    emit selectItemChanged(pointerValue(item.Get()), pointerValue(obs_sceneitem_get_source(item)), sourceIdOf(item),
                           selected);
}

void TVCBasic::OnVisibleItemChanged(OBSSceneItem item, bool visible)
{
    if (windowGone("TVCBasic::OnVisibleItemChanged"))
        return;
    obs_source_t *source = obs_sceneitem_get_source(item);
    emit sceneItemVisibleChanged(pointerValue(item.Get()), pointerValue(source), sourceIdOf(item), visible);
    SceneItemSetVisible(item, visible);
    tvc_invoke_if_present(this, "SetBgmItemVisible(OBSSceneItem,bool)", Qt::DirectConnection, Q_ARG(OBSSceneItem, item),
                    Q_ARG(bool, visible));
    tvc_invoke_if_present(this, "SceneItemVirtualBgSetVisible(OBSSceneItem,bool)", Qt::DirectConnection,
                    Q_ARG(OBSSceneItem, item), Q_ARG(bool, visible));

    if (!hasAudio(source))
        return;
    // An audio source shown while everything is muted is muted too, which keeps the mute-all state
    // true. The flag goes into the source's private settings, apart from its ordinary ones.
    if (visible && IsAllMuted()) {
        obs_source_set_muted(source, true);
        OBSDataAutoRelease settings = obs_source_get_private_settings(source);
        obs_data_set_bool(settings, "previous_muted", true);
    }
    // Comes after the muting above, so the display picks up the new state.
    RefreshVolumeMuteDisplay(source);
    // Hiding a source can change the answer in either direction, so unlike removal this passes on
    // true or false: {3, false} clears the mute-all state, and a count of zero leaves it
    // unchanged.
    if (!visible) {
        const QPair<int, bool> muted = CountMutedAudio(nullptr, nullptr);
        if (muted.first > 0)
            UpdateMuteAllState(muted.second);
    }
}

void TVCBasic::SceneItemSetVisible(OBSSceneItem item, bool isVisible)
{
    // The playback bar learns of every visibility change, not only while the beauty panel is
    // open: otherwise it would show a hidden item until the selection changes.
    // The beauty panel, which follows camera items too, is not part of this program yet.
    if (mediaController)
        mediaController->OnSceneItemVisibleChanged(item, isVisible);
}

// ---- commands on the selected item

void TVCBasic::RemoveSelectedSceneItem()
{
    // This copy holds a reference, so the item stays valid while the confirmation is open, even if
    // something else removes it meanwhile.
    const OBSSceneItem item = GetCurrentSceneItem();
    if (!item)
        return;
    QWidget *parent = mainView ? mainView : this;
    if (ConfirmSourceRemoval(obs_sceneitem_get_source(item), parent))
        obs_sceneitem_remove(item);
}

void TVCBasic::EditSceneItemName()
{
    ui->sources->Edit(FirstSelectedSourceRow());
    tvc_ui_step(false, "main/main-frame", TVCApplication::LocaleText("Rename Source").toUtf8().constData(), "Click",
                __FILE__, __LINE__);
}

void TVCBasic::OpenFilters()
{
    const OBSSceneItem item = GetCurrentSceneItem();
    OpenSourceFilters(OBSSource(obs_sceneitem_get_source(item)));
}

void TVCBasic::OpenSourceFilters(const OBSSource &source)
{
    tvc_ui_step(false, "main/main-frame", "Menu Open Source Filter", "Click", __FILE__, __LINE__);
    tvc_invoke_if_present(this, "OpenFiltersWindow(OBSSource)", Qt::DirectConnection, Q_ARG(OBSSource, source));
}

// ---- lookups

int TVCBasic::FirstSelectedSourceRow() const
{
    // Takes the first entry of the selection model's list, which Qt does not promise to sort by
    // row, so with several rows selected it need not be the topmost. Gives -1 when nothing is
    // selected.
    const QModelIndexList selected = ui->sources->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

// With no selection, row -1 is passed to the list, and callers test the result for an empty item
// before using it.
OBSSceneItem TVCBasic::GetCurrentSceneItem() const
{
    return ui->sources->Get(FirstSelectedSourceRow());
}

bool TVCBasic::isDshowSourceItem(obs_sceneitem_t *item) const
{
    return item && obs_sceneitem_get_source(item) && isCamera(item);
}

// Fills the list with the current scene's cameras, those in groups included. The list is not
// cleared first, and the name and item are written only when the selected item is a camera, so
// callers should pass in empty values.
void TVCBasic::GetSelectDshowSourceAndList(QString &selectSourceName, OBSSceneItem &item, DShowSourceVecType &dshowList)
{
    // A named static function rather than a lambda, because it has to pass itself on when it
    // descends into a group.
    struct Collector {
        static bool visit(obs_scene_t *, obs_sceneitem_t *entry, void *param)
        {
            auto *list = static_cast<DShowSourceVecType *>(param);
            if (obs_sceneitem_is_group(entry))
                obs_sceneitem_group_enum_items(entry, visit, param);
            // Inserting at the front reverses the enumeration: cameras visited as A, B, C end up
            // as C, B, A. libobs enumerates from the bottom item up, so the topmost camera comes
            // first.
            if (isCamera(entry))
                list->insert(list->begin(), {sourceNameOf(entry), OBSSceneItem(entry)});
            return true;
        }
    };
    if (obs_scene_t *scene = currentScene())
        obs_scene_enum_items(scene, Collector::visit, &dshowList);
    const OBSSceneItem selected = GetCurrentSceneItem();
    if (selected && isCamera(selected)) {
        selectSourceName = sourceNameOf(selected);
        item = selected;
    }
}
