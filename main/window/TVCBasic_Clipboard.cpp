// The Edit menu's in-process clipboard: a source pasted as a reference or a duplicate, a source's
// filters pasted onto another, an item's transform pasted onto the selected items. The system
// clipboard is never touched.
#include "TVCBasic.h"

#include "TVCBasicSourceSelect.h"

#include "TVCBasicForm.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QAction>

#include <cstring>
#include <string>

namespace {

const char *kMenuModule = "main/main-menu";
const char *kFrameModule = "main/main-frame";

// One transform clipboard for the whole process.
struct TransformClipboard {
    obs_transform_info transform = {};
    obs_sceneitem_crop crop = {};
    // The last unselected group the walk entered; only its position is used.
    obs_transform_info lastGroupTransform = {};
};

// Made on first use and kept until the process ends, so a copy outlives a change of scene or
// collection.
TransformClipboard &transformClipboard()
{
    static TransformClipboard clipboard;
    return clipboard;
}

// The copy walk: an unselected group lends its position to the selected items inside it only.
struct CopyWalk {
    bool insideGroup = false;
};

// Each selected item overwrites the clipboard, so with several selected the last one visited is
// what gets pasted.
bool copySelectedTransform(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *walk = static_cast<CopyWalk *>(param);
    TransformClipboard &clipboard = transformClipboard();
    const bool group = obs_sceneitem_is_group(item);
    if (!obs_sceneitem_selected(item)) {
        if (group) {
            obs_sceneitem_get_info(item, &clipboard.lastGroupTransform);
            // The inner walk has its own flag. The outer one stays false, so an item that follows
            // the group at the top level gets no offset.
            CopyWalk inner{true};
            obs_sceneitem_group_enum_items(item, copySelectedTransform, &inner);
        }
        return true;
    }
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_get_info(item, &clipboard.transform);
    obs_sceneitem_get_crop(item, &clipboard.crop);
    // A position inside a group is relative to the group. With the group at (100, 50) and the item
    // at (20, 10), the clipboard holds (120, 60), the place in the scene.
    if (!group && walk->insideGroup)
        vec2_add(&clipboard.transform.pos, &clipboard.transform.pos, &clipboard.lastGroupTransform.pos);
    obs_sceneitem_defer_update_end(item);
    return true;
}

bool pasteSelectedTransform(obs_scene_t *, obs_sceneitem_t *item, void *)
{
    // The walk does not enter groups, so only selected top-level items receive the transform.
    if (!obs_sceneitem_selected(item))
        return true;
    const TransformClipboard &clipboard = transformClipboard();
    // Deferring lets the item recompute its transform once for both changes instead of after each.
    obs_sceneitem_defer_update_begin(item);
    obs_sceneitem_set_info(item, &clipboard.transform);
    obs_sceneitem_set_crop(item, &clipboard.crop);
    obs_sceneitem_defer_update_end(item);
    return true;
}

// The noise suppression of one source belongs to its device: it is never copied.
bool copyableFilter(void *, obs_source_t *filter)
{
    // A filter without an id is copied like any other; false leaves the filter out.
    const char *id = obs_source_get_id(filter);
    return !id || strcmp(id, "noise_suppress_filter_rnnoise") != 0;
}

} // namespace

void TVCBasic::on_actionCopySource_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Edit Copy Source", "Click", __FILE__, __LINE__);
    const OBSSceneItem item = GetCurrentSceneItem();
    if (!item)
        return;
    // The transform is copied along with the source, because both source pastes end by pasting it;
    // an earlier copied transform is lost.
    on_actionCopyTransform_triggered();
    obs_source_t *source = obs_sceneitem_get_source(item);
    // Only the name is kept, no reference: the copy does not keep the source alive, and the pastes
    // look for it under this name.
    copiedSourceName = QString::fromUtf8(obs_source_get_name(source));
    copiedVisible = obs_sceneitem_visible(item);
    ui->actionPasteRef->setEnabled(true);
    // Sources that must not be duplicated can be pasted as a reference only.
    ui->actionPasteDup->setEnabled((obs_source_get_output_flags(source) & OBS_SOURCE_DO_NOT_DUPLICATE) == 0);
}

void TVCBasic::on_actionPasteRef_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Edit Paste Reference", "Click", __FILE__, __LINE__);
    obs_scene_t *scene = currentScene();
    if (!scene || copiedSourceName.isEmpty())
        return;
    // A named array, because the pointer from constData is valid only while the array lives.
    const QByteArray name = copiedSourceName.toUtf8();
    // A group exists in one scene only: pasting it as a reference into that scene adds nothing.
    if (obs_scene_get_group(scene, name.constData()))
        return;
    AddExistingSource(copiedSourceName, copiedVisible, false);
    // The transform goes to whichever items are selected once the source has been added.
    on_actionPasteTransform_triggered();
}

void TVCBasic::on_actionPasteDup_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Edit Paste Duplicate", "Click", __FILE__, __LINE__);
    if (copiedSourceName.isEmpty())
        return;
    AddExistingSource(copiedSourceName, copiedVisible, true);
    on_actionPasteTransform_triggered();
}

void TVCBasic::on_actionCopyFilters_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Edit Copy Filters", "Click", __FILE__, __LINE__);
    const OBSSceneItem item = GetCurrentSceneItem();
    if (!item)
        return;
    copiedFiltersName = QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
    ui->actionPasteFilters->setEnabled(true);
}

void TVCBasic::on_actionPasteFilters_triggered()
{
    tvc_ui_step(false, kMenuModule, "Main Menu Edit Paste Filters", "Click", __FILE__, __LINE__);
    if (copiedFiltersName.isEmpty())
        return;
    // A source removed or renamed since the copy is not found, and the paste ends without a
    // change.
    OBSSourceAutoRelease origin = obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
    const OBSSceneItem item = GetCurrentSceneItem();
    obs_source_t *target = item ? obs_sceneitem_get_source(item) : nullptr;
    // Pasting onto the source the filters came from would only double them.
    if (!origin || !target || target == origin.Get())
        return;
    obs_source_copy_filters_with_callback(target, origin, copyableFilter, nullptr);
}

void TVCBasic::on_actionCopyTransform_triggered()
{
    tvc_ui_step(false, kFrameModule, "Copy Transform", "Click", __FILE__, __LINE__);
    obs_scene_t *scene = currentScene();
    if (!scene)
        return;
    // Each copy starts without a group, so that a top-level item never takes the offset of a
    // group an earlier copy entered.
    transformClipboard().lastGroupTransform = {};
    CopyWalk walk;
    obs_scene_enum_items(scene, copySelectedTransform, &walk);
    ui->actionPasteTransform->setEnabled(true);
}

void TVCBasic::on_actionPasteTransform_triggered()
{
    tvc_ui_step(false, kFrameModule, "Paste Transform", "Click", __FILE__, __LINE__);
    // Nothing is consumed: the same transform can be pasted again and again, in other scenes too.
    if (obs_scene_t *scene = currentScene())
        obs_scene_enum_items(scene, pasteSelectedTransform, nullptr);
}

void TVCBasic::AddExistingSource(const QString &name, bool visible, bool duplicate)
{
    TVCBasicSourceSelect::AddExistingSource(this, name, visible, duplicate);
}

void TVCBasic::wireClipboardActions()
{
    // Pairs each action with its slot, so one loop connects them all; the transform actions are
    // not among them.
    const struct {
        QAction *action;
        void (TVCBasic::*slot)();
    } actions[] = {{ui->actionCopySource, &TVCBasic::on_actionCopySource_triggered},
                   {ui->actionPasteRef, &TVCBasic::on_actionPasteRef_triggered},
                   {ui->actionPasteDup, &TVCBasic::on_actionPasteDup_triggered},
                   {ui->actionCopyFilters, &TVCBasic::on_actionCopyFilters_triggered},
                   {ui->actionPasteFilters, &TVCBasic::on_actionPasteFilters_triggered}};
    for (const auto &entry : actions)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    // Nothing has been copied yet. The copy slots enable these again, each for the kind of paste
    // it makes possible.
    for (QAction *action : {ui->actionPasteRef, ui->actionPasteDup, ui->actionPasteFilters})
        action->setEnabled(false);
}
