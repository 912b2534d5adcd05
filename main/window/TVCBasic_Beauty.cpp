// Camera beauty and virtual background in the main window: the two panels made on first use,
// the scene's camera items handed to them, each camera's beauty settings restored from its
// source, and selection, visibility and camera status passed between the source list and them.
#include "TVCBasic.h"

#include "SourceTree.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFilterView.h"
#include "TVCBeautyHelper.h"
#include "TVCBeautySourceSetting.h"
#include "TVCMainView.h"
#include "TVCVirtualBackgroundDialog.h"
#include "frontkit-sidebar.h"
#include "tracelog.h"

#include <QItemSelectionModel>

#include <cstring>

namespace {

// Keeps two long-lived panels in step with the scene's DirectShow cameras, and the source list in
// step with the panels. Changes flow outward as whole-list refreshes, when items are added,
// reordered or grouped, or as single-item calls for visibility and selection. A choice made in
// either panel comes back through OnBeautyCurrentSourceChanged, which rewrites the selection in
// the source tree. Both panel pointers may still be null, so handlers test them first. The beauty
// panel toggles on its own visibility, while the virtual background panel follows a flag saved in
// the global config.
const char *kBeautyModule = "main/beauty";

// Decides by the source type id, so a renamed camera still counts. A null source is simply not a
// camera.
bool isCameraSource(const obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && std::strcmp(id, "dshow_input") == 0;
}

// A null item ends as an empty string, because libobs returns null for its source and then for its
// name. OnVirtualBgClicked relies on this when no camera is selected.
QString itemName(obs_sceneitem_t *item)
{
    const char *name = obs_source_get_name(obs_sceneitem_get_source(item));
    return QString::fromUtf8(name ? name : "");
}

// The camera items of a scene, groups included, top of the source list first.
DShowSourceVecType cameraList(obs_scene_t *scene)
{
    struct Collector {
        // Has the signature of a libobs enumeration callback, so the same function serves the
        // scene and, by recursion, the items inside a group.
        static bool visit(obs_scene_t *, obs_sceneitem_t *item, void *param)
        {
            auto *list = static_cast<DShowSourceVecType *>(param);
            if (obs_sceneitem_is_group(item))
                obs_sceneitem_group_enum_items(item, visit, param);
            // libobs enumerates from the bottom item up, so inserting at the front turns the order
            // round: cameras met as A, B, C end as C, B, A.
            if (isCameraSource(obs_sceneitem_get_source(item)))
                list->insert(list->begin(), {itemName(item), OBSSceneItem(item)});
            // Returning false would stop the enumeration and lose the cameras above this item.
            return true;
        }
    };
    DShowSourceVecType list;
    if (scene)
        obs_scene_enum_items(scene, Collector::visit, &list);
    return list;
}

// Null when there is no application object; OnVirtualBgClicked then falls back to the dialog's
// visibility.
config_t *globalConfigOf()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

} // namespace

TVCBeautyFilterView *TVCBasic::beautyPanel() const
{
    return beautyView;
}

TVCVirtualBackgroundDialog *TVCBasic::virtualBackgroundPanel() const
{
    return virtualBackgroundDialog;
}

// Returns a copy of the row numbers, so callers can change the selection while looping over them.
// The order is that of the selection model, not necessarily top to bottom.
QList<int> TVCBasic::GetSelectedSourceRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : ui->sources->selectionModel()->selectedIndexes())
        rows.append(index.row());
    return rows;
}

// May be called again at any time: the panel and its connections are made once, but the camera
// list and selection are handed over on each call. It does not show the panel.
void TVCBasic::CreateBeautyView()
{
    QString name;
    OBSSceneItem item;
    DShowSourceVecType list;
    GetSelectDshowSourceAndList(name, item, list);
    if (!beautyView) {
        beautyView = new TVCBeautyFilterView(name);
        connect(beautyView, &TVCBeautyFilterView::currentSourceChanged, this, &TVCBasic::OnBeautyCurrentSourceChanged);
        // The side bar's beauty button shows whether the panel is open.
        connect(beautyView, &TVCBeautyFilterView::beautyViewVisibleChanged, this, [this](bool visible) {
            if (auto *frame = qobject_cast<TVCMainView *>(GetMainView()))
                frame->setSidebarButtonShowMode(TVCBeautyFilterView::kFeatureId, visible);
        });
        // A top-level panel without a parent: it ends with the main window.
        connect(this, &QObject::destroyed, beautyView, [view = beautyView]() { delete view; });
    }
    beautyView->SelectSource(name, item, list);
}

void TVCBasic::InitBeautyView()
{
    CreateBeautyView();
    beautyView->show();
}

void TVCBasic::CreateWindowInstance()
{
    CreateBeautyView();
}

// Without a panel, the click creates and shows one. With a panel made hidden by
// CreateWindowInstance, the first click makes it visible.
void TVCBasic::OnBeautyClicked()
{
    if (beautyView)
        SetBeautyViewVisible(!beautyView->isVisible());
    else
        InitBeautyView();
}

// Hiding a panel that does not exist does nothing, so none is built just to be hidden. Showing
// goes through OnBeautyClicked, which cannot toggle here because beautyView is null and so creates
// the panel.
void TVCBasic::OnSetBeautyVisible(bool state)
{
    if (beautyView)
        SetBeautyViewVisible(state);
    else if (state)
        OnBeautyClicked();
}

void TVCBasic::SetBeautyViewVisible(bool visible)
{
    if (beautyView)
        beautyView->setVisible(visible);
}

// Gives two answers: the return value is the result of ReadSourceSetting, and isCurrent is
// overwritten whatever the caller put in it.
bool TVCBasic::LoadBeautyConfigFromSource(OBSSceneItem item, bool &isCurrent)
{
    isCurrent = TVCBeautySourceSetting::IsCurrentSource(item);
    return TVCBeautySourceSetting::ReadSourceSetting(item);
}

void TVCBasic::AddBeautyItem(OBSSceneItem item, bool existConfig, bool isCurrent)
{
    if (isDshowSourceItem(item)) {
        if (beautyView)
            beautyView->AddSourceName(itemName(item), item);
        else if (!existConfig)
            TVCBeautyDataMgr::instance()->HasBeautyConfig(item);
    }
    // A group can bring several cameras at once, so the whole list is read again instead of adding
    // one name.
    if (item && obs_sceneitem_is_group(item) && beautyView) {
        QString name;
        OBSSceneItem selected;
        DShowSourceVecType list;
        GetSelectDshowSourceAndList(name, selected, list);
        beautyView->SelectSource(name, selected, list);
    }
    // Moves the source list selection to this item even when no panel exists.
    if (isCurrent)
        OnBeautyCurrentSourceChanged(itemName(item), item);
}

void TVCBasic::CleanBeautySourceConfig(obs_scene_t *scene)
{
    if (!scene)
        return;
    const DShowSourceVecType list = cameraList(scene);
    for (const auto &entry : list)
        TVCBeautyDataMgr::instance()->DeleteBeautyConfig(entry.second);
    if (beautyView) {
        // Worked out now, because the current scene may have changed by the time the queued call
        // runs.
        const bool isCurrentScene = scene == currentScene();
        // The call is found by name at run time, so renaming the slot or changing its parameters
        // still compiles but stops the removal. The queued copy of the list holds references to
        // the scene items, keeping them alive until the panel has handled them.
        QMetaObject::invokeMethod(beautyView, "RemoveSourceNameList", Qt::QueuedConnection, Q_ARG(bool, isCurrentScene),
                                  Q_ARG(DShowSourceVecType, list));
    }
}

void TVCBasic::ReorderBeautySourceList()
{
    if (!beautyView)
        return;
    QString name;
    OBSSceneItem item;
    DShowSourceVecType list;
    GetSelectDshowSourceAndList(name, item, list);
    beautyView->UpdateSourceItems(name, item, list);
}

// Picks which camera the panel shows when a scene item is selected or deselected. With several
// cameras selected, the topmost one wins, except that another item of the same source may replace
// it.
void TVCBasic::SelectSceneItemForBeauty(OBSScene scene, OBSSceneItem item, bool select)
{
    if (!beautyView)
        return;
    const DShowSourceVecType list = cameraList(scene);
    // Reads the selected flag held by libobs, not the select argument, so the result depends on
    // whether that flag was updated before this call.
    const auto firstSelected = [&list]() -> const std::pair<QString, OBSSceneItem> * {
        for (const auto &entry : list) {
            if (obs_sceneitem_selected(entry.second))
                return &entry;
        }
        return nullptr;
    };
    if (!select) {
        // With cameras A and B selected, deselecting A turns A off in the panel and then hands the
        // panel to B.
        beautyView->SetSourceSelect(itemName(item), item, false);
        if (const auto *next = firstSelected())
            beautyView->SetSourceSelect(next->first, next->second, true);
        return;
    }
    if (!isDshowSourceItem(item))
        return;
    const auto *current = firstSelected();
    if (!current) {
        // No camera in this scene is flagged as selected, so the new item is taken only if
        // selectDuplicatedBeautySource is set.
        if (selectDuplicatedBeautySource)
            beautyView->SetSourceSelect(itemName(item), item, true);
    } else if (obs_sceneitem_get_source(current->second) == obs_sceneitem_get_source(item)) {
        // Compares sources, not items, since one camera can appear in a scene more than once. If
        // items 1 and 2 share a source and 1 is on top, selecting 2 passes item 2 to the panel.
        beautyView->SetSourceSelect(itemName(item), item, true);
    } else {
        beautyView->SetSourceSelect(current->first, current->second, true);
    }
}

// Works in two passes. The first looks for the item among the selected rows and, if it is a
// camera, deselects the others; finding it ends the work. Otherwise the second pass goes through
// all rows, selecting the match and deselecting the other plain rows.
void TVCBasic::OnBeautyCurrentSourceChanged(QString, OBSSceneItem item)
{
    SourceTree *tree = ui->sources;
    const bool camera = isCameraSource(obs_sceneitem_get_source(item));
    bool found = false;
    for (int row : GetSelectedSourceRows()) {
        OBSSceneItem rowItem = tree->Get(row);
        if (rowItem.Get() == item.Get())
            found = true;
        else if (camera)
            tree->SelectItem(rowItem, false);
    }
    if (found)
        return;
    for (int row = 0; row < tree->Count(); ++row) {
        OBSSceneItem rowItem = tree->Get(row);
        if (!rowItem)
            continue;
        if (obs_sceneitem_is_group(rowItem)) {
            // libobs takes a plain function pointer, so the lambda cannot capture anything and its
            // context travels through this struct.
            struct Walk {
                SourceTree *tree;
                obs_sceneitem_t *target;
                obs_sceneitem_t *group;
            } walk{tree, item, rowItem};
            obs_sceneitem_group_enum_items(
                rowItem,
                [](obs_scene_t *, obs_sceneitem_t *child, void *param) {
                    auto *w = static_cast<Walk *>(param);
                    if (!isCameraSource(obs_sceneitem_get_source(child)))
                        return true;
                    w->tree->SelectItem(child, child == w->target);
                    // In a group with cameras X and Y and target Y, X is deselected together with
                    // the group, and Y is selected.
                    if (child != w->target)
                        w->tree->SelectItem(w->group, false);
                    return true;
                },
                &walk);
        } else {
            tree->SelectItem(rowItem, rowItem.Get() == item.Get());
        }
    }
}

void TVCBasic::UpdateBeautySourceStatus(const obs_source_t *source, OBSSceneItem item, bool status)
{
    if (obs_sceneitem_get_source(item) != source || !isDshowSourceItem(item))
        return;
    const QString name = itemName(item);
    // A working camera whose scene item is hidden still counts as unavailable in both panels.
    const bool usable = status && obs_sceneitem_visible(item);
    if (beautyView) {
        beautyView->SetSourceVisible(name, item, usable);
        if (status && GetCurrentSceneItem().Get() == item.Get())
            beautyView->SetSourceSelect(name, item, true);
    }
    if (virtualBackgroundDialog)
        virtualBackgroundDialog->setSourceVisible(name, item, usable);
}

// The lookup by name returns an added reference, which OBSSourceAutoRelease gives back on return.
// One source may sit in several rows or groups, so the loop does not stop at the first match.
void TVCBasic::OnBeautySourceStatusChanged(QString sourceName, bool status)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(sourceName.toUtf8().constData());
    if (!source)
        return;
    for (int row = 0; row < ui->sources->Count(); ++row) {
        OBSSceneItem rowItem = ui->sources->Get(row);
        if (!rowItem)
            continue;
        if (!obs_sceneitem_is_group(rowItem)) {
            UpdateBeautySourceStatus(source, rowItem, status);
            continue;
        }
        for (const auto &entry : cameraList(obs_sceneitem_group_get_scene(rowItem)))
            UpdateBeautySourceStatus(source, entry.second, status);
    }
}

void TVCBasic::OnBeautySourceDownloadFinished()
{
    tvc_info(false, kBeautyModule, __FILE__, __LINE__, 1, "TRACK BEAUTY %s beauty icons download and uncompressed finished",
             "TVCBasic::OnBeautySourceDownloadFinished");
    // Runs before the icon update so that the panel refreshes after the image check, and runs even
    // when there is no panel.
    TVCBeautyHelper::CheckImages();
    if (beautyView)
        beautyView->UpdateItemIcons();
}

void TVCBasic::OnDshowSourceStatusChanged(QString name, OBSSceneItem item, bool valid)
{
    // A hidden item cannot become available: valid with a hidden item returns here, without a
    // signal. An invalid status passes through whether the item is visible or not.
    if (valid && !obs_sceneitem_visible(item))
        return;
    const bool topSelected = GetCurrentSceneItem().Get() == item.Get();
    if (beautyView) {
        beautyView->SetSourceVisible(name, item, valid);
        if (topSelected && valid)
            beautyView->SetSourceSelect(name, item, true);
    }
    if (virtualBackgroundDialog) {
        virtualBackgroundDialog->setSourceVisible(name, item, valid);
        if (topSelected && valid)
            virtualBackgroundDialog->updateCurrentSource(name, item);
    }
    obs_source_t *source = obs_sceneitem_get_source(item);
    const char *id = obs_source_get_id(source);
    // The pointers travel as integers and hold no reference, so receivers can use them as
    // identifiers but cannot count on the objects still existing.
    emit talvoDShowCameraSourceStatusChanged(qlonglong(reinterpret_cast<quintptr>(item.Get())),
                                             qlonglong(reinterpret_cast<quintptr>(source)),
                                             QString::fromUtf8(id ? id : ""), valid);
}

void TVCBasic::AddVirtualBgItem(OBSSceneItem item)
{
    // Groups count too, as they may contain cameras.
    if (virtualBackgroundDialog && item && (isDshowSourceItem(item) || obs_sceneitem_is_group(item)))
        virtualBackgroundDialog->updateSourceList();
}

void TVCBasic::SceneItemVirtualBgSetVisible(OBSSceneItem item, bool isVisible)
{
    if (virtualBackgroundDialog && isDshowSourceItem(item))
        virtualBackgroundDialog->setSourceVisible(itemName(item), item, isVisible);
}

void TVCBasic::reorderVirtualSourceList()
{
    if (virtualBackgroundDialog)
        virtualBackgroundDialog->updateSourceList();
}

// Also updates a hidden dialog, unlike UpdateVirtualBgSelection. With no camera selected, the
// dialog keeps its current source.
void TVCBasic::updateVirtualBgCurrentSource()
{
    if (!virtualBackgroundDialog)
        return;
    const OBSSceneItem item = getSelectedVirtualBgCameraItem();
    if (item)
        virtualBackgroundDialog->updateCurrentSource(
            QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))), item);
}

void TVCBasic::UpdateVirtualBgSelection()
{
    if (!virtualBackgroundDialog || !virtualBackgroundDialog->isVisible())
        return;
    const OBSSceneItem item = getSelectedVirtualBgCameraItem();
    if (item)
        virtualBackgroundDialog->updateCurrentSource(itemName(item), item);
}

void TVCBasic::OnVirtualBgClicked()
{
    OnVirtualBgClicked(false);
}

// Toggles the saved showMode flag, not the actual visibility: a stored true becomes false and
// closes the dialog, a stored false opens it. forceShow always stores true.
void TVCBasic::OnVirtualBgClicked(bool forceShow)
{
    const QByteArray section = WindowConfigEnum::featureName(TVCVirtualBackgroundDialog::kFeatureId).toUtf8();
    config_t *config = globalConfigOf();
    if (config) {
        const bool showMode = forceShow || !config_get_bool(config, section.constData(), "showMode");
        config_set_bool(config, section.constData(), "showMode", showMode);
        // Writes through a temporary file, so an interrupted save does not damage the existing
        // config; the null argument means no backup is kept.
        config_save_safe(config, "tmp", nullptr);
    }
    // Without a config nothing can be remembered, so the dialog's present visibility decides
    // instead.
    const bool show = config ? config_get_bool(config, section.constData(), "showMode")
                             : forceShow || !(virtualBackgroundDialog && virtualBackgroundDialog->isVisible());
    if (show) {
        if (!virtualBackgroundDialog) {
            // These callbacks let the dialog query the main window on demand, so each call sees
            // the current scene. They capture this and may run only while the main window exists.
            TVCVirtualBackgroundDialog::Host host;
            host.cameraList = [this]() {
                QString name;
                OBSSceneItem item;
                DShowSourceVecType list;
                GetSelectDshowSourceAndList(name, item, list);
                return list;
            };
            host.selectedCamera = [this]() { return getSelectedVirtualBgCameraItem(); };
            host.firstCamera = [this]() { return getVirtualBgCameraItem(); };
            host.isOnlySelectedItem = [this](obs_sceneitem_t *item) { return isOnlySelectedItem(item); };
            host.setSidebarShowMode = [this](bool showMode) {
                if (auto *frame = qobject_cast<TVCMainView *>(mainView))
                    frame->setSidebarButtonShowMode(TVCVirtualBackgroundDialog::kFeatureId, showMode);
            };
            virtualBackgroundDialog = new TVCVirtualBackgroundDialog(host);
            connect(virtualBackgroundDialog, &TVCVirtualBackgroundDialog::virtualViewVisibleChanged, this,
                    &TVCBasic::virtualViewVisibleChanged);
            // Shares the beauty panel's slot, so choosing a camera in either panel moves the same
            // source list selection.
            connect(virtualBackgroundDialog, &TVCVirtualBackgroundDialog::currentSourceChanged, this,
                    &TVCBasic::OnBeautyCurrentSourceChanged);
            connect(this, &QObject::destroyed, virtualBackgroundDialog,
                    [dialog = virtualBackgroundDialog]() { delete dialog; });
        }
        virtualBackgroundDialog->show();
        virtualBackgroundDialog->activateWindow();
        // May be null when no camera is selected; the dialog then receives an empty name and a
        // null item.
        const OBSSceneItem item = getSelectedVirtualBgCameraItem();
        virtualBackgroundDialog->updateCurrentSource(itemName(item), item);
    } else if (virtualBackgroundDialog) {
        virtualBackgroundDialog->close();
    }
}
