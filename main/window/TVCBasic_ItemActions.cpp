// The main window's actions on the current scene's items: their order, adding and removing them,
// their properties. The transforms of the selected items live with the preview
// (TVCBasic_Preview.cpp), the interaction with the item lists (TVCBasic_SceneItems.cpp).
#include "TVCBasic.h"

#include "TVCAddSourceView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCMessageBox.h"
#include "app-state.h"
#include "tracelog.h"

#include <QAction>

#include <string>
#include <vector>

namespace {

// Turns the user's item actions into libobs calls on the current scene. The order and properties
// slots work on the single item GetCurrentSceneItem() returns and change nothing when there is
// none, while removal gathers the whole selection through collectSelected and asks before it
// removes. The slots behind the frame's move actions share MoveCurrentItem; Source Up and Source
// Down call libobs themselves and log under the menu's module name. wireItemActions ties six of
// the form's actions to their slots.
const char *kFrameModule = "main/main-frame";
const char *kMenuModule = "main/main-menu";

// The selected items of a scene: a selected group counts as one, an unselected group's items are
// examined.
bool collectSelected(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    // Each OBSSceneItem in the vector holds its own reference, so the items outlive the
    // enumeration and whatever happens while a dialog is open.
    auto *items = static_cast<std::vector<OBSSceneItem> *>(param);
    // Taking a selected group whole and not descending into it keeps the list free of a group
    // together with its own children. A selected group with two selected children yields one
    // entry, not three.
    if (obs_sceneitem_selected(item))
        items->emplace_back(item);
    else if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, collectSelected, param);
    // Returning false would end the enumeration at this item and lose the rest of the selection.
    return true;
}

} // namespace

// The step is logged after the move and also when no item is current: the text is then
// "source[null] Move Up".
void TVCBasic::MoveCurrentItem(obs_order_movement movement, const char *control)
{
    const OBSSceneItem item = GetCurrentSceneItem();
    if (item)
        obs_sceneitem_set_order(item, movement);
    const char *name = item ? obs_source_get_name(obs_sceneitem_get_source(item)) : nullptr;
    const std::string step = std::string("source[") + (name ? name : "null") + "] " + control;
    tvc_ui_step(false, kFrameModule, step.c_str(), "Click", __FILE__, __LINE__);
}

void TVCBasic::on_actionMoveUp_triggered()
{
    MoveCurrentItem(OBS_ORDER_MOVE_UP, "Move Up");
}

void TVCBasic::on_actionMoveDown_triggered()
{
    MoveCurrentItem(OBS_ORDER_MOVE_DOWN, "Move Down");
}

void TVCBasic::on_actionMoveToTop_triggered()
{
    MoveCurrentItem(OBS_ORDER_MOVE_TOP, "Move To Top");
}

void TVCBasic::on_actionMoveToBottom_triggered()
{
    MoveCurrentItem(OBS_ORDER_MOVE_BOTTOM, "Move To Bottom");
}

// Logs before looking the item up, so the entry names no source, unlike the one from
// MoveCurrentItem.
void TVCBasic::on_actionSourceUp_triggered()
{
    tvc_ui_step(false, kMenuModule, "Source Up", "Click", __FILE__, __LINE__);
    if (const OBSSceneItem item = GetCurrentSceneItem())
        obs_sceneitem_set_order(item, OBS_ORDER_MOVE_UP);
}

void TVCBasic::on_actionSourceDown_triggered()
{
    tvc_ui_step(false, kMenuModule, "Source Down", "Click", __FILE__, __LINE__);
    if (const OBSSceneItem item = GetCurrentSceneItem())
        obs_sceneitem_set_order(item, OBS_ORDER_MOVE_DOWN);
}

void TVCBasic::on_actionAddSource_triggered()
{
    tvc_ui_step(false, kMenuModule, "Add Source", "Click", __FILE__, __LINE__);
    TVCAddSourceView view(this);
    // exec() runs its own event loop, so the application can begin to exit while the dialog is
    // open; an accepted choice is then dropped.
    if (view.exec() != QDialog::Accepted || tvc_get_app_exiting())
        return;
    const QString id = view.GetSelectSourceId();
    if (!id.isEmpty())
        AddSource(id.toUtf8().constData());
}

void TVCBasic::on_actionRemoveSource_triggered()
{
    tvc_ui_step(false, kFrameModule, TVCApplication::LocaleText("Delete").toUtf8().constData(), "Click", __FILE__,
                __LINE__);
    std::vector<OBSSceneItem> items;
    // The scene is only read here. Removal waits until the enumeration is over and the user has
    // agreed.
    if (obs_scene_t *scene = currentScene())
        obs_scene_enum_items(scene, collectSelected, &items);
    if (items.empty())
        return;
    QWidget *parent = mainView ? mainView : this;
    // A single item gets the confirmation for its source, and an item without a source is left in
    // place. Two or more share one question that gives their number, so three selected items put 3
    // into the text.
    if (items.size() == 1) {
        obs_source_t *source = obs_sceneitem_get_source(items.front());
        if (source && ConfirmSourceRemoval(source, parent))
            obs_sceneitem_remove(items.front());
        return;
    }
    const QString text = TVCApplication::LocaleText("ConfirmRemove.TextMultiple").arg(int(items.size()));
    const auto answer = TVCMessageBox::question(parent, TVCApplication::LocaleText("ConfirmRemove.Title"), text,
                                                QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (answer != QDialogButtonBox::Ok)
        return;
    for (const OBSSceneItem &item : items)
        obs_sceneitem_remove(item);
}

void TVCBasic::on_actionRemoveScene_triggered()
{
    RemoveSelectedScene();
}

void TVCBasic::on_actionSourceProperties_triggered()
{
    tvc_ui_step(false, kMenuModule, "Source Properties", "Click", __FILE__, __LINE__);
    if (const OBSSceneItem item = GetCurrentSceneItem())
        CreatePropertiesWindow(OBSSource(obs_sceneitem_get_source(item)), false, this, 0);
}

// Call this once: a second call would connect every pair again, and one click on Move Up would
// then move the item two places.
void TVCBasic::wireItemActions()
{
    const struct {
        QAction *action;
        void (TVCBasic::*slot)();
    } actions[] = {{ui->actionMoveUp, &TVCBasic::on_actionMoveUp_triggered},
                   {ui->actionMoveDown, &TVCBasic::on_actionMoveDown_triggered},
                   {ui->actionMoveToTop, &TVCBasic::on_actionMoveToTop_triggered},
                   {ui->actionMoveToBottom, &TVCBasic::on_actionMoveToBottom_triggered},
                   {ui->actionRemoveSource, &TVCBasic::on_actionRemoveSource_triggered},
                   {ui->actionRemoveScene, &TVCBasic::on_actionRemoveScene_triggered}};
    for (const auto &entry : actions)
        connect(entry.action, &QAction::triggered, this, entry.slot);
}
