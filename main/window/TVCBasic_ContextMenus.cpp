// The main window's right-click menus: the preview's and the source list's, a scene tile's and
// the disabled preview's; the colour, deinterlacing and scale-filter submenus and the monitor
// lists of the projector submenus.
#include "TVCBasic.h"

#include "ColorSelect.h"
#include "SourceTree.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCColorDialogView.h"
#include "TVCDpiHelper.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "app-state.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QWidgetAction>

namespace {

const char *kFrameModule = "main/main-frame";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Connects the action to the window's slot name() when the window has it: the operations of
// other features are wired as soon as they exist.
void bindSlot(QAction *action, QObject *target, const char *name)
{
    // indexOfMethod() finds a method by its normalized signature, so "OpenFilters" is looked up as
    // "OpenFilters()". A slot that takes arguments is not found this way, and the action then
    // stays in the menu without a connection.
    const QByteArray signature = QByteArray(name) + "()";
    if (target->metaObject()->indexOfMethod(signature.constData()) < 0)
        return;
    // The name is copied into a QByteArray, so the lambda does not depend on the caller's pointer
    // when the click comes. Passing target as the context object ends the connection when target
    // is destroyed.
    QObject::connect(action, &QAction::triggered, target,
                     [target, method = QByteArray(name)]() { QMetaObject::invokeMethod(target, method.constData()); });
}

// One row of a mode table: the libobs enum value, the locale key of its menu entry and the text
// written to the log. The two texts are kept apart because they differ in places, such as
// "Disable" in the menu and "ScaleFiltering.Disable" in the log.
struct ModeName {
    int value;
    const char *menuKey;
    const char *logName;
};

// The row order is the menu order. BuildDeinterlaceMenu stores the value on the action and
// SetDeinterlacingMode reads it back, so a mode added here needs no further code to appear and
// work.
const ModeName kDeinterlaceModes[] = {
    {OBS_DEINTERLACE_MODE_DISABLE, "Disable", "Deinterlacing.Disable"},
    {OBS_DEINTERLACE_MODE_DISCARD, "Deinterlacing.Discard", "Deinterlacing.Discard"},
    {OBS_DEINTERLACE_MODE_RETRO, "Deinterlacing.Retro", "Deinterlacing.Retro"},
    {OBS_DEINTERLACE_MODE_BLEND, "Deinterlacing.Blend", "Deinterlacing.Blend"},
    {OBS_DEINTERLACE_MODE_BLEND_2X, "Deinterlacing.Blend2x", "DeinterlaceBlend2x"},
    {OBS_DEINTERLACE_MODE_LINEAR, "Deinterlacing.Linear", "Deinterlacing.Linear"},
    {OBS_DEINTERLACE_MODE_LINEAR_2X, "Deinterlacing.Linear2x", "Deinterlacing.Linear2x"},
    {OBS_DEINTERLACE_MODE_YADIF, "Deinterlacing.Yadif", "Deinterlacing.Yadif"},
    {OBS_DEINTERLACE_MODE_YADIF_2X, "Deinterlacing.Yadif2x", "Deinterlacing.Yadif2x"},
};

const ModeName kFieldOrders[] = {
    {OBS_DEINTERLACE_FIELD_ORDER_TOP, "Deinterlacing.TopFieldFirst", "TopFieldFirst"},
    {OBS_DEINTERLACE_FIELD_ORDER_BOTTOM, "Deinterlacing.BottomFieldFirst", "BottomFieldFirst"},
};

// In menu order: Bilinear (3) before Bicubic (2).
const ModeName kScaleFilters[] = {
    {OBS_SCALE_DISABLE, "Disable", "ScaleFiltering.Disable"},
    {OBS_SCALE_POINT, "ScaleFiltering.Point", "ScaleFiltering.Point"},
    {OBS_SCALE_BILINEAR, "ScaleFiltering.Bilinear", "ScaleFiltering.Bilinear"},
    {OBS_SCALE_BICUBIC, "ScaleFiltering.Bicubic", "ScaleFiltering.Bicubic"},
    {OBS_SCALE_LANCZOS, "ScaleFiltering.Lanczos", "ScaleFiltering.Lanczos"},
    {OBS_SCALE_AREA, "ScaleFiltering.Area", "ScaleFiltering.Area"},
};

// Taking the table by array reference lets N be deduced, so one search serves the three tables. A
// value that has no row gives the caller's fallback text, never null.
template <size_t N>
const char *logName(const ModeName (&table)[N], int value, const char *unknown)
{
    for (const ModeName &entry : table) {
        if (entry.value == value)
            return entry.logName;
    }
    return unknown;
}

// The source's name for a log line.
const char *nameForLog(obs_source_t *source)
{
    // The name belongs to the source, so the result may be used only while the source is alive. A
    // null source and an empty name both give "noName".
    const char *name = source ? obs_source_get_name(source) : nullptr;
    return name && *name ? name : "noName";
}

// The unframed border is transparent rather than absent and has the same scaled width, so a preset
// button keeps its size when the frame moves to another one.
QString presetBorder(QWidget *scaleOf, bool framed)
{
    return QStringLiteral("border: %1px solid %2")
        .arg(TVCDpiHelper::calculate(scaleOf, 2))
        .arg(framed ? QStringLiteral("black") : QStringLiteral("transparent"));
}

// Stores an item's colour choice in its private settings. Preset 0 is no colour, 1 is a custom
// colour held in "color", and 2 to 9 are the palette buttons 1 to 8. Callers pass an empty string
// for anything but preset 1, which wipes an earlier custom colour.
void writeColor(obs_sceneitem_t *item, long long preset, const QString &color)
{
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
    obs_data_set_int(settings, "color-preset", preset);
    obs_data_set_string(settings, "color", color.toUtf8().constData());
}

} // namespace

// ---- the menus' helpers

void TVCBasic::runContextMenu(QMenu *menu)
{
    // exec() blocks in its own event loop until the menu closes, so the push and the pop must
    // enclose it as a pair. The hook gets the finished menu just before it opens. The callers'
    // menus live on the stack, which works because this call returns only after closing.
    tvc_push_modal_view(menu);
    if (contextMenuHook)
        contextMenuHook(menu);
    menu->exec(QCursor::pos());
    tvc_pop_modal_view(menu);
}

// Adds one entry per screen. The slot must be a string made by SLOT(); if the target is null or
// lacks that slot, the entries still appear but are not connected.
void TVCBasic::FillMonitorMenu(QMenu *menu, QObject *target, const char *slot)
{
    // SLOT() puts a code character before the signature. The lookup needs the bare, normalized
    // signature, hence slot + 1, while the string-based connect() below needs the prefixed string
    // unchanged.
    const QByteArray method = QMetaObject::normalizedSignature(slot + 1);
    const bool hasSlot = target && target->metaObject()->indexOfMethod(method.constData()) >= 0;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens.at(i)->geometry();
        // A second screen of 1920x1080 placed right of an equally large first one reads "Display
        // 2: 1920x1080 @ 1920,0", with the localized word in front.
        const QString text = QStringLiteral("%1 %2: %3x%4 @ %5,%6")
                                 .arg(T("Display"))
                                 .arg(i + 1)
                                 .arg(geometry.width())
                                 .arg(geometry.height())
                                 .arg(geometry.x())
                                 .arg(geometry.y());
        QAction *action = menu->addAction(text);
        if (hasSlot)
            QObject::connect(action, SIGNAL(triggered()), target, slot);
        // The slot takes no arguments, so the screen number travels as a property of the action.
        // It is the zero-based index in screens(), one less than the number in the label: "Display
        // 2" carries 1.
        action->setProperty("monitor", i);
    }
}

// Offers grouping when no selected row is a group and ungrouping when all of them are. An empty or
// mixed selection adds nothing, not even the separator.
void TVCBasic::AddGroupEntries(QMenu *menu)
{
    const QModelIndexList rows = ui->sources->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return;
    bool allItems = true;
    bool allGroups = true;
    for (const QModelIndex &row : rows) {
        OBSSceneItem item = ui->sources->Get(row.row());
        // A row without an item counts as a plain item, not as a group.
        const bool group = item && obs_sceneitem_is_group(item);
        allItems = allItems && !group;
        allGroups = allGroups && group;
    }
    // With at least one row the two flags cannot both be true, so past this test allItems alone
    // decides between the two entries.
    if (!allItems && !allGroups)
        return;
    menu->addSeparator();
    QAction *action = menu->addAction(T(allItems ? "Basic.Main.GroupItems" : "Basic.Main.Ungroup"));
    // Grouping and ungrouping come with the source list's own code.
    bindSlot(action, ui->sources, allItems ? "GroupSelectedItems" : "UngroupSelectedGroups");
}

void TVCBasic::AddDeinterlaceEntry(QMenu *menu, uint32_t flags, QWidget *parent, obs_source_t *source)
{
    const uint32_t needed = OBS_SOURCE_VIDEO | OBS_SOURCE_ASYNC;
    // Both bits must be set: a source with video but without the async flag fails the comparison,
    // which a plain test for non-zero would let through.
    if ((flags & needed) != needed || (flags & OBS_EXT_SOURCE_NO_DEINTERLACE))
        return;
    // addMenu() does not take ownership, and the menu's parent is the widget passed in, not the
    // popup. The member keeps hold of it so that the next BuildSourceContextMenu can delete it.
    deinterlaceMenu = new QMenu(T("Deinterlacing"), parent);
    BuildDeinterlaceMenu(deinterlaceMenu, source);
    menu->addMenu(deinterlaceMenu);
}

QString TVCBasic::ColorMenuStyleSheet()
{
    static const char *const backgrounds[] = {"rgba(255,68,68,33%)",  "rgba(255,255,68,33%)", "rgba(68,255,68,33%)",
                                              "rgba(68,255,255,33%)", "rgba(68,68,255,33%)",  "rgba(255,68,255,33%)",
                                              "rgba(68,68,68,33%)",   "rgba(255,255,255,33%)"};
    QString sheet;
    // Property values count from 1 and the array from 0, so i = 0 gives the rule *[bgColor="1"]
    // with the first background. The selector matches widgets carrying the property, which are the
    // palette buttons; the actions' bgColor has no effect on styling because a QAction is not a
    // widget.
    for (int i = 0; i < 8; ++i)
        sheet += QStringLiteral("*[bgColor=\"%1\"]{background-color:%2;}").arg(i + 1).arg(QLatin1String(backgrounds[i]));
    return sheet;
}

// Fills the menu with Clear, Custom and the palette, marking the stored choice. All three lead to
// ColorChange, which tells them apart by the sender's type and its bgColor property.
QMenu *TVCBasic::BuildColorMenu(QMenu *menu, QWidgetAction *widgetAction, ColorSelect *select, obs_sceneitem_t *item)
{
    menu->setStyleSheet(ColorMenuStyleSheet());
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
    // An item that was never coloured has no stored value, and the default makes it read as 0, so
    // Clear is checked.
    obs_data_set_default_int(settings, "color-preset", 0);
    const long long preset = obs_data_get_int(settings, "color-preset");

    QAction *clear = menu->addAction(T("Clear"), this, &TVCBasic::ColorChange);
    clear->setCheckable(true);
    // On the two actions bgColor is the preset number itself, 0 or 1. On the buttons below it is
    // the button number, so a 1 there means the first palette colour and not the custom one.
    clear->setProperty("bgColor", 0);
    clear->setChecked(preset == 0);
    QAction *custom = menu->addAction(T("CustomColor"), this, &TVCBasic::ColorChange);
    custom->setCheckable(true);
    custom->setProperty("bgColor", 1);
    custom->setChecked(preset == 1);
    menu->addSeparator();

    select->setMouseTracking(true);
    // The widget action takes ownership of the palette widget here, so the widget goes when the
    // action does.
    widgetAction->setDefaultWidget(select);
    for (int i = 1; i <= 8; ++i) {
        // Buttons are found by object name, preset1 to preset8; a name that ColorSelect does not
        // have is skipped.
        auto *button = select->findChild<QPushButton *>(QStringLiteral("preset%1").arg(i));
        if (!button)
            continue;
        // Stored presets are one higher than button numbers because 1 is taken by the custom
        // colour: a stored 4 frames button 3.
        button->setStyleSheet(presetBorder(this, preset == i + 1));
        button->setProperty("bgColor", i);
        connect(button, &QPushButton::released, this, &TVCBasic::ColorChange);
    }
    menu->addAction(widgetAction);
    return menu;
}

// Mode and field order are two independent choices in one menu, each with its own check mark. The
// marks are set by comparison while building and are not tied by an action group, so they show the
// state at that moment.
QMenu *TVCBasic::BuildDeinterlaceMenu(QMenu *menu, obs_source_t *source)
{
    const int mode = int(obs_source_get_deinterlace_mode(source));
    const int order = int(obs_source_get_deinterlace_field_order(source));
    for (const ModeName &entry : kDeinterlaceModes) {
        QAction *action = menu->addAction(T(entry.menuKey), this, &TVCBasic::SetDeinterlacingMode);
        action->setCheckable(true);
        action->setProperty("mode", entry.value);
        action->setChecked(entry.value == mode);
    }
    menu->addSeparator();
    for (const ModeName &entry : kFieldOrders) {
        QAction *action = menu->addAction(T(entry.menuKey), this, &TVCBasic::SetDeinterlacingOrder);
        action->setCheckable(true);
        action->setProperty("order", entry.value);
        action->setChecked(entry.value == order);
    }
    return menu;
}

// The scale filter belongs to the scene item, not to the source, so the same source can have a
// different filter in another scene. The check mark compares against this item's value.
QMenu *TVCBasic::BuildScaleFilterMenu(QMenu *menu, obs_sceneitem_t *item)
{
    const int filter = int(obs_sceneitem_get_scale_filter(item));
    for (const ModeName &entry : kScaleFilters) {
        QAction *action = menu->addAction(T(entry.menuKey), this, &TVCBasic::SetScaleFilter);
        action->setCheckable(true);
        action->setProperty("mode", entry.value);
        action->setChecked(entry.value == filter);
    }
    return menu;
}

// ---- the source context menu

void TVCBasic::BuildSourceContextMenu(int index, bool preview, QWidget *parent)
{
    // The popup lives on the stack and is shown by a blocking call. An index of -1, or a row
    // without a source, ends in a short menu with adding, pasting and the filter actions; the rest
    // is built only once a source is found.
    QMenu popup(parent);
    // The submenus of the previous call were parented to the widget passed in and so outlived
    // their popup; they are removed before new ones are made. Destroying colorMenu also destroys
    // its child widget action and the palette, so the later deletes count on those pointers having
    // become null, as a QPointer does.
    delete previewProjector.data();
    delete sourceProjector.data();
    delete scaleFilteringMenu.data();
    delete colorMenu.data();
    delete colorWidgetAction.data();
    delete colorSelect.data();
    delete deinterlaceMenu.data();

    if (preview) {
        QMenu *previewMenu = popup.addMenu(T("Basic.Main.Preview"));
        QAction *enable = previewMenu->addAction(T("Basic.Main.PreviewConextMenu.Enable"), this, &TVCBasic::TogglePreview);
        enable->setCheckable(true);
        // In studio mode the entry is shown greyed and unchecked, whatever state the display is
        // in.
        if (studioMode.load()) {
            enable->setEnabled(false);
            enable->setChecked(false);
        } else {
            // The display is requested first so that the check mark below can reflect its enabled
            // state. If there is still none, the entry is unchecked.
            ui->preview->CreateDisplay();
            obs_display_t *display = ui->preview->GetDisplay();
            enable->setChecked(display && obs_display_enabled(display));
        }
        previewMenu->addAction(ui->actionLockPreview);
        QMenu *scaling = previewMenu->addMenu(tr("Basic.MainMenu.Edit.Scale"));
        connect(scaling, &QMenu::aboutToShow, this, &TVCBasic::on_scalingMenu_aboutToShow);
        scaling->addAction(ui->actionScaleWindow);
        scaling->addAction(ui->actionScaleCanvas);
        scaling->addAction(ui->actionScaleOutput);
        QMenu *projector = previewMenu->addMenu(T("Basic.MainMenu.PreviewProjector"));
        previewProjector = new QMenu(T("Basic.MainMenu.PreviewProjector.Fullscreen"), parent);
        FillMonitorMenu(previewProjector, this, SLOT(OpenPreviewProjector()));
        projector->addMenu(previewProjector);
        bindSlot(projector->addAction(T("Basic.MainMenu.PreviewProjector.Window")), this, "OpenPreviewWindow");
        projector->addSeparator();
    }

    connect(popup.addAction(T("Add")), &QAction::triggered, this, &TVCBasic::on_actionAddSource_triggered);

    // These are actions of the window itself, shared with this popup, so their state outlasts it.
    // They start disabled and are enabled again near the end, which the early return for a missing
    // source never reaches.
    ui->actionCopyFilters->setEnabled(false);
    ui->actionCopySource->setEnabled(false);
    AddGroupEntries(&popup);
    popup.addSeparator();
    popup.addAction(ui->actionCopySource);
    popup.addAction(ui->actionPasteRef);
    popup.addAction(ui->actionPasteDup);
    popup.addSeparator();
    // This has to run before the two places further down that disable actionPasteFilters; called
    // after them, it could undo their decision.
    if (metaObject()->indexOfMethod("UpdatePasteActions()") >= 0)
        QMetaObject::invokeMethod(this, "UpdatePasteActions");

    // Owned by the popup: it goes when the popup does.
    auto *advanced = new QMenu(tr("Basic.MainMenu.Advance"), &popup);
    advanced->addAction(ui->actionCopyFilters);
    advanced->addAction(ui->actionPasteFilters);

    OBSSceneItem item = index == -1 ? OBSSceneItem() : ui->sources->Get(index);
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    // Without a source the advanced submenu holds just the two filter actions, with pasting
    // disabled because there is nothing to paste onto.
    if (!source) {
        popup.addMenu(advanced);
        ui->actionPasteFilters->setEnabled(false);
        runContextMenu(&popup);
        return;
    }

    const char *id = obs_source_get_id(source);
    // ---- the timer source's own entries
    if (id && strcmp(id, "talvo_timer_source") == 0)
        CreateTimerSourceMenu(&popup, source);

    QMenu *order = popup.addMenu(tr("Basic.MainMenu.Edit.Order"));
    order->addAction(ui->actionMoveUp);
    order->addAction(ui->actionMoveDown);
    order->addSeparator();
    order->addAction(ui->actionMoveToTop);
    order->addAction(ui->actionMoveToBottom);

    QMenu *transform = popup.addMenu(tr("Basic.MainMenu.Edit.Transform"));
    // A null entry stands for a separator. The cast gives it the type QAction *, since a bare
    // nullptr among the pointers would keep the list's element type from being deduced.
    for (QAction *action : {ui->actionEditTransform, ui->actionCopyTransform, ui->actionPasteTransform,
                            ui->actionResetTransform, static_cast<QAction *>(nullptr), ui->actionRotate90CW,
                            ui->actionRotate90CCW, ui->actionRotate180, static_cast<QAction *>(nullptr),
                            ui->actionFlipHorizontal, ui->actionFlipVertical, static_cast<QAction *>(nullptr),
                            ui->actionFitToScreen, ui->actionStretchToScreen, ui->actionCenterToScreen,
                            ui->actionVerticalCenter, ui->actionHorizontalCenter}) {
        if (action)
            transform->addAction(action);
        else
            transform->addSeparator();
    }

    popup.addSeparator();
    // The submenu is attached here but filled further down. That works because nothing is shown
    // before runContextMenu.
    popup.addMenu(advanced);
    popup.addSeparator();

    colorMenu = new QMenu(T("ChangeBG"), parent);
    colorWidgetAction = new QWidgetAction(colorMenu);
    colorWidgetAction->setObjectName(QStringLiteral("colorSelect"));
    colorSelect = new ColorSelect(colorMenu);
    advanced->addMenu(BuildColorMenu(colorMenu, colorWidgetAction, colorSelect, item));
    advanced->addSeparator();

    const uint32_t flags = obs_ext_source_get_output_flags(source);
    if (flags & OBS_SOURCE_AUDIO) {
        QAction *hide = advanced->addAction(T("HideMixer"));
        hide->setCheckable(true);
        OBSDataAutoRelease privateSettings = obs_source_get_private_settings(source);
        // A source whose mixer was never hidden has no such key, which reads as false and leaves
        // the entry unchecked.
        hide->setChecked(obs_data_get_bool(privateSettings, "mixer_hidden"));
        bindSlot(hide, this, "ToggleHideMixer");
    }
    AddDeinterlaceEntry(advanced, flags, parent, source);

    advanced->addSeparator();
    QAction *resize = advanced->addAction(T("ResizeOutputSizeOfSource"), this, &TVCBasic::ResizeOutputSizeOfSource);
    // Resizing is offered only while no video output is active and the source has a size; a source
    // with a width or height of 0 leaves the entry greyed.
    resize->setEnabled(!obs_video_active() && obs_source_get_width(source) && obs_source_get_height(source));

    scaleFilteringMenu = new QMenu(T("ScaleFiltering"), parent);
    advanced->addMenu(BuildScaleFilterMenu(scaleFilteringMenu, item));
    advanced->addSeparator();

    QMenu *projector = popup.addMenu(T("Basic.MainMenu.SourceProjector"));
    sourceProjector = new QMenu(T("Basic.MainMenu.SourceProjector.Fullscreen"), parent);
    FillMonitorMenu(sourceProjector, this, SLOT(OpenSourceProjector()));
    projector->addMenu(sourceProjector);
    bindSlot(projector->addAction(T("Basic.MainMenu.SourceProjector.Window")), this, "OpenSourceWindow");

    // ---- the item's show and hide transitions
    popup.addMenu(CreateVisibilityTransitionMenu(true, &popup));
    popup.addMenu(CreateVisibilityTransitionMenu(false, &popup));
    popup.addSeparator();

    QAction *interact = popup.addAction(T("Interact"));
    interact->setEnabled(flags & OBS_SOURCE_INTERACTION);
    bindSlot(interact, this, "on_actionInteract_triggered");
    bindSlot(popup.addAction(T("Filters")), this, "OpenFilters");
    bindSlot(popup.addAction(T("Properties")), this, "on_actionSourceProperties_triggered");
    popup.addSeparator();
    bindSlot(popup.addAction(T("Rename")), this, "EditSceneItemName");
    bindSlot(popup.addAction(T("Delete")), this, "on_actionRemoveSource_triggered");

    ui->actionCopyFilters->setEnabled(true);
    ui->actionCopySource->setEnabled(true);
    // The copied filters are remembered by source name, so the source may have been removed or
    // renamed since. If the lookup fails, pasting is disabled; otherwise the action keeps the
    // state it already has.
    if (!copiedFiltersName.isEmpty()) {
        OBSSourceAutoRelease copied = obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
        if (!copied)
            ui->actionPasteFilters->setEnabled(false);
    }
    runContextMenu(&popup);
}

void TVCBasic::on_preview_customContextMenuRequested(const QPoint &)
{
    // With several rows selected, the menu is built for the first one in the selection model's
    // list, which is not necessarily the topmost row. The click position plays no part.
    const QModelIndexList rows = ui->sources->selectionModel()->selectedIndexes();
    BuildSourceContextMenu(rows.isEmpty() ? -1 : rows.first().row(), true, this);
}

void TVCBasic::on_sources_customContextMenuRequested(const QPoint &pos)
{
    // A collection without scenes has nothing to offer for a source.
    if (TVCSceneDataMgr::instance()->getSceneCount() == 0)
        return;
    // A click below the last row gives an invalid index, which becomes -1 and so the menu without
    // source entries.
    const QModelIndex row = ui->sources->indexAt(pos);
    BuildSourceContextMenu(row.isValid() ? row.row() : -1, false, this);
}

// ---- the scene tile's and the disabled preview's menus

void TVCBasic::OnScenesCustomContextMenuRequested(TVCSceneItemView *tile)
{
    // The tile is only tested for null; the entries act on the window's selected scene, and the
    // multiview marks below come from GetCurrentScene().
    if (!tile)
        return;
    QMenu popup(ui->scenesFrame);
    bindSlot(popup.addAction(T("Copy.Scene")), this, "DuplicateSelectedScene");
    bindSlot(popup.addAction(T("Rename")), this, "EditSceneName");
    bindSlot(popup.addAction(T("Delete")), this, "RemoveSelectedScene");
    popup.addSeparator();

    bindSlot(popup.addAction(T("Filters")), this, "OpenSceneFilters");
    bindSlot(popup.addAction(T("Copy.Filters")), this, "SceneCopyFilters");
    QAction *paste = popup.addAction(T("Paste.Filters"));
    bindSlot(paste, this, "ScenePasteFilters");
    // Pasting needs the source the filters were copied from to exist still. The reference is held
    // until this method returns, so the source stays alive while the menu is open.
    OBSSourceAutoRelease copied =
        copiedFiltersName.isEmpty() ? nullptr : obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
    paste->setEnabled(copied != nullptr);
    popup.addSeparator();

    // This menu's parent is the scenes frame, not the popup, so it would outlive the popup; it is
    // deleted by hand after the menu closes. The monitor menu inside is not its child and stays
    // until the next call replaces it.
    QMenu *projector = new QMenu(T("Projector"), ui->scenesFrame);
    popup.addMenu(projector);
    delete sceneProjectorMenu.data();
    sceneProjectorMenu = new QMenu(T("SceneProjector"), ui->scenesFrame);
    FillMonitorMenu(sceneProjectorMenu, this, SLOT(OpenSceneProjector()));
    projector->addMenu(sceneProjectorMenu);
    bindSlot(projector->addAction(T("SceneWindow")), this, "OpenSceneWindow");
    popup.addSeparator();

    QMenu *multiview = popup.addMenu(T("ShowInMultiview"));
    QAction *show = multiview->addAction(T("Show"));
    multiview->addSeparator();
    QAction *hide = multiview->addAction(T("Hide"));
    show->setCheckable(true);
    hide->setCheckable(true);
    // A scene counts as shown unless its settings say otherwise, and the same holds when there is
    // no current scene.
    bool shown = true;
    if (OBSSourceAutoRelease scene = GetCurrentScene()) {
        OBSDataAutoRelease settings = obs_source_get_private_settings(scene);
        // A default is used only when no value is stored, so a scene hidden earlier stays hidden.
        obs_data_set_default_bool(settings, "show_in_multiview", true);
        shown = obs_data_get_bool(settings, "show_in_multiview");
    }
    show->setChecked(shown);
    hide->setChecked(!shown);
    // The lambda sends a fixed true instead of the action's own checked state. Clicking Show while
    // it is already checked toggles it to false, yet the slot must still receive true. Hide sends
    // false for the same reason.
    if (metaObject()->indexOfMethod("OnMultiviewShowTriggered(bool)") >= 0)
        connect(show, &QAction::triggered, this,
                [this]() { QMetaObject::invokeMethod(this, "OnMultiviewShowTriggered", Q_ARG(bool, true)); });
    if (metaObject()->indexOfMethod("OnMultiviewHideTriggered(bool)") >= 0)
        connect(hide, &QAction::triggered, this,
                [this]() { QMetaObject::invokeMethod(this, "OnMultiviewHideTriggered", Q_ARG(bool, false)); });
    // ---- the scene's own transition
    delete perSceneTransitionMenu.data();
    perSceneTransitionMenu = CreatePerSceneTransitionMenu();
    popup.addMenu(perSceneTransitionMenu);

    runContextMenu(&popup);
    delete projector;
}

void TVCBasic::PreviewDisabledMenu(const QPoint &)
{
    QMenu popup(this);
    QAction *enable = popup.addAction(T("Basic.Main.PreviewConextMenu.Enable"), this, &TVCBasic::TogglePreview);
    enable->setCheckable(true);
    ui->preview->CreateDisplay();
    obs_display_t *display = ui->preview->GetDisplay();
    enable->setChecked(display && obs_display_enabled(display));
    // This submenu is parented to the window and outlives the local popup, so the one from the
    // previous call is deleted before it is replaced.
    delete previewDisabledProjector.data();
    previewDisabledProjector = new QMenu(T("PreviewProjector"), this);
    FillMonitorMenu(previewDisabledProjector, this, SLOT(OpenPreviewProjector()));
    popup.addMenu(previewDisabledProjector);
    bindSlot(popup.addAction(T("PreviewWindow")), this, "OpenPreviewWindow");
    runContextMenu(&popup);
}

// ---- what the entries do

void TVCBasic::ColorChange()
{
    // The choice applies to the whole selection. A palette button or Clear is stored at once,
    // while the custom colour opens a dialog and is stored when that is accepted.
    const QModelIndexList rows = ui->sources->selectionModel()->selectedIndexes();
    if (rows.isEmpty())
        return;
    // sender() is set only while a signal is being delivered. Called directly, both casts fail and
    // the method returns without changing anything.
    QObject *origin = sender();
    if (auto *button = qobject_cast<QPushButton *>(origin)) {
        const int preset = button->property("bgColor").toInt();
        for (const QModelIndex &row : rows) {
            OBSSceneItem item = ui->sources->Get(row.row());
            // Two numberings meet here: the list wants a zero-based palette index, the stored
            // preset starts at 2. Button 3 passes 2 to SetRowColor and stores 4.
            ui->sources->SetRowColor(item, 1, preset - 1);
            if (item)
                writeColor(item, preset + 1, QString());
        }
        // The frames were set when the menu was built, so the old one must be cleared by hand. All
        // eight lose it first, then the clicked button gets it.
        if (QWidget *buttons = button->parentWidget()) {
            for (int i = 1; i <= 8; ++i) {
                if (auto *other = buttons->findChild<QPushButton *>(QStringLiteral("preset%1").arg(i)))
                    other->setStyleSheet(presetBorder(this, false));
            }
        }
        button->setStyleSheet(presetBorder(this, true));
        return;
    }

    auto *action = qobject_cast<QAction *>(origin);
    if (!action)
        return;
    const int choice = action->property("bgColor").toInt();
    // Of the two actions, only Custom carries 1; Clear arrives here with 0, which is stored as the
    // preset together with an empty colour.
    if (choice != 1) {
        for (const QModelIndex &row : rows) {
            OBSSceneItem item = ui->sources->Get(row.row());
            ui->sources->SetRowColor(item, 0, QVariant());
            if (item)
                writeColor(item, choice, QString());
        }
        return;
    }

    // The current item supplies the starting colour and the live preview, while the accepted
    // colour goes to all the selected items. Without a current item no dialog opens.
    OBSSceneItem current = GetCurrentSceneItem();
    if (!current)
        return;
    // The dialog does not block, so the selection may change while it is open. These references
    // fix which items get the colour and keep them alive until then.
    std::vector<OBSSceneItem> chosen;
    for (const QModelIndex &row : rows) {
        if (OBSSceneItem item = ui->sources->Get(row.row()))
            chosen.push_back(item);
    }
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(current);
    const char *stored = obs_data_get_string(settings, "color");
    // Without a stored custom colour the dialog starts at a translucent red: Qt reads eight digits
    // as alpha, red, green and blue, so 55 is the alpha, 85 of 255.
    const QColor initial(stored && *stored ? QString::fromUtf8(stored) : QStringLiteral("#55FF0000"));

    auto *dialog = new TVCColorDialogView(initial, this, TVCDpiHelper());
    dialog->setObjectName(QStringLiteral("sourceColorDialog"));
    // show() returns at once and this method ends with the dialog still open, so the dialog lives
    // on the heap and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(TVCColorDialogView::ShowAlphaChannel);
    // The alpha of the starting colour holds only once the dialog shows its alpha channel.
    dialog->setCurrentColor(initial);
    // While the user is still choosing, only the current item's row changes colour and nothing is
    // stored, so rejecting the dialog can restore the row from the settings.
    connect(dialog, &TVCColorDialogView::currentColorChanged, this, [this, current](const QColor &color) {
        if (color.isValid())
            ui->sources->SetRowColor(current, 2, color.name(QColor::HexArgb));
    });
    connect(dialog, &TVCColorDialogView::colorSelected, this, [this, chosen](const QColor &color) {
        if (!color.isValid())
            return;
        // HexArgb keeps the alpha in the text, as in "#55ff0000"; the default format of name()
        // would drop it, and the next dialog would start opaque.
        const QString name = color.name(QColor::HexArgb);
        for (const OBSSceneItem &item : chosen) {
            ui->sources->SetRowColor(item, 2, name);
            writeColor(item, 1, name);
        }
    });
    // The stored colour is still the one from before the dialog.
    connect(dialog, &QDialog::rejected, this, [this, current]() { ui->sources->ApplyStoredColor(current); });
    // Modality has to be set before the dialog is shown to take effect.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

void TVCBasic::SetDeinterlacingMode()
{
    TVC_UI_STEP(kFrameModule, T("Set Deinterlacing Mode").toUtf8().constData(), "Click");
    auto *action = qobject_cast<QAction *>(sender());
    // Unlike ColorChange, this works on the current item alone, even when several rows are
    // selected.
    OBSSceneItem item = GetCurrentSceneItem();
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    if (!action || !source)
        return;
    const int mode = action->property("mode").toInt();
    // The log line reads the old mode from the source, so it has to come before the call that sets
    // the new one.
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 3, "Modify deinterlace mode for [%s] with old mode[%s] -> new mode[%s]",
             nameForLog(source), logName(kDeinterlaceModes, int(obs_source_get_deinterlace_mode(source)), "Unkonwn"),
             logName(kDeinterlaceModes, mode, "Unkonwn"));
    obs_source_set_deinterlace_mode(source, obs_deinterlace_mode(mode));
}

void TVCBasic::SetDeinterlacingOrder()
{
    TVC_UI_STEP(kFrameModule, T("Set Deinterlacing Order").toUtf8().constData(), "Click");
    auto *action = qobject_cast<QAction *>(sender());
    OBSSceneItem item = GetCurrentSceneItem();
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    if (!action || !source)
        return;
    // The property holds an enum value from kFieldOrders, put there by BuildDeinterlaceMenu, which
    // is why the cast back to the enum below is valid.
    const int order = action->property("order").toInt();
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 3,
             "Modify deinterlace order for [%s] with old order[%s] -> new order[%s]", nameForLog(source),
             logName(kFieldOrders, int(obs_source_get_deinterlace_field_order(source)), "Unkonwn"),
             logName(kFieldOrders, order, "Unkonwn"));
    obs_source_set_deinterlace_field_order(source, obs_deinterlace_field_order(order));
}

void TVCBasic::SetScaleFilter()
{
    TVC_UI_STEP(kFrameModule, T("Set Scale Filter").toUtf8().constData(), "Click");
    auto *action = qobject_cast<QAction *>(sender());
    OBSSceneItem item = GetCurrentSceneItem();
    // An item is enough here, since the filter is set on the item itself; the source is needed
    // just for the log, where nameForLog copes with null.
    if (!action || !item)
        return;
    const int mode = action->property("mode").toInt();
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 3, "Modify scale filter for [%s] with old filter[%s] -> new filter[%s]",
             nameForLog(obs_sceneitem_get_source(item)),
             logName(kScaleFilters, int(obs_sceneitem_get_scale_filter(item)), "Unknown"),
             logName(kScaleFilters, mode, "Unknown"));
    obs_sceneitem_set_scale_filter(item, obs_scale_type(mode));
}

