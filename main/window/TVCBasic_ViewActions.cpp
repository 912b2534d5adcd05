// The main window's layout actions: the full-screen interface, studio mode and the preview lock,
// the preview scaling, the tool and status bars, the dock lock and reset, the program view's
// menu, the status bar's video figures and the first placement of the main frame.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCBasicStatusBar.h"
#include "TVCDock.h"
#include "TVCDrawPenView.h"
#include "TVCMainView.h"
#include "TVCMessageBox.h"
#include "TVCPreviewTitle.h"
#include "TVCSceneDataMgr.h"
#include "dpi-screens.h"
#include "tracelog.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QStyle>

#include <util/config-file.h>

#include <cmath>
#include <functional>

namespace {

const char *kFrameModule = "main/main-frame";
const char *kMenuModule = "main/main-menu";

// Null while there is no application or no configuration; the callers then leave out reading or
// storing the setting.
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

} // namespace

// The zoom step n whose factor 1.125^n is nearest to amount on a logarithmic scale. 1280 of 1920
// is 0.667, and log(0.667) / log(1.125) = -3.44 gives -3; 0.5 gives -5.88, so -6. Zero and
// negative amounts have no logarithm and give 0, the step of scale 1.
int TVCBasic::ScaleToOutputLevel(float amount)
{
    // std::round takes halves away from zero.
    return amount > 0.0f ? int(std::round(std::log(amount) / std::log(1.125))) : 0;
}

void TVCBasic::on_actionFullscreenInterface_triggered()
{
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    if (!frame)
        return;
    const bool entering = !frame->getFullScreenState();
    if (entering)
        frame->showFullScreen();
    else
        frame->showNormal();
    tvc_ui_step(false, kFrameModule, entering ? "Fullscreen" : "Fullscreen Normal", "Click", __FILE__, __LINE__);
}

void TVCBasic::on_actionStudioMode_triggered()
{
    // The slot can also be called directly; the menu step is logged only when the menu's action
    // sent the signal.
    if (sender() == ui->actionStudioMode)
        tvc_ui_step(false, kMenuModule, "Main Menu View Studio Mode", "Click", __FILE__, __LINE__);
    const bool on = IsPreviewProgramMode();
    tvc_ui_step(false, kFrameModule, on ? "Exit studio mode" : "Enter studio mode", "Click", __FILE__, __LINE__);
    SetPreviewProgramMode(!on);
}

// The preview's own lock decides, not the action's tick, which a click may already have flipped.
// setChecked brings the tick in line and, as it emits no triggered signal, does not run this slot
// again.
void TVCBasic::on_actionLockPreview_triggered()
{
    const bool wasLocked = ui->preview->Locked();
    tvc_ui_step(false, kFrameModule, wasLocked ? "UnLock Preview" : "Lock Preview", "Click", __FILE__, __LINE__);
    const bool locked = !wasLocked;
    ui->preview->SetLocked(locked);
    // Unlocking also puts away a pen view still open and tells the preview title, so that the two
    // agree.
    if (!locked && drawPenView && drawPenView->isVisible()) {
        drawPenView->hide();
        ui->previewTitle->SetDrawPenVisible(false, studioMode.load());
    }
    ui->preview->SetUserLocked(locked);
    ui->actionLockPreview->setChecked(locked);
    SaveProject();
}

void TVCBasic::on_actionScaleWindow_triggered()
{
    ui->preview->SetFixedScaling(false);
    ui->preview->SetScrollingOffset(0.0f, 0.0f);
    emit ui->preview->DisplayResized();
    tvc_ui_step(false, kMenuModule, "Main Menu Scale To Window", "Click", __FILE__, __LINE__);
}

void TVCBasic::on_actionScaleCanvas_triggered()
{
    ui->preview->SetFixedScaling(true);
    // On the scale of ScaleToOutputLevel, level 0 is scale 1, as 1.125^0 = 1.
    ui->preview->SetScalingLevel(0);
    emit ui->preview->DisplayResized();
    tvc_ui_step(false, kMenuModule, "Main Menu Scale To Canvas", "Click", __FILE__, __LINE__);
}

void TVCBasic::on_actionScaleOutput_triggered()
{
    obs_video_info ovi;
    // base_width is the divisor, so zero is ruled out together with a libobs that has no video.
    // The scaling then stays as it is, though the click is still logged.
    if (obs_initialized() && obs_get_video_info(&ovi) && ovi.base_width) {
        const float amount = float(ovi.output_width) / float(ovi.base_width);
        ui->preview->SetFixedScaling(true);
        ui->preview->SetScalingLevel(ScaleToOutputLevel(amount));
        // The exact ratio is set after the rounded level, so that it is the one that stays: for
        // 1280 of 1920, level -3 alone means 1.125^-3 = 0.702 and not 0.667.
        ui->preview->SetScalingAmount(amount);
        emit ui->preview->DisplayResized();
    }
    tvc_ui_step(false, kMenuModule, "Main Menu Scale To Output", "Click", __FILE__, __LINE__);
}

void TVCBasic::on_toggleListboxToolbars_toggled(bool visible)
{
    tvc_ui_step(false, kFrameModule, "Toggle Listbox Toolbars", "Click", __FILE__, __LINE__);
    if (config_t *global = globalConfig())
        config_set_bool(global, "BasicWindow", "ShowListboxToolbars", visible);
}

void TVCBasic::on_toggleStatusBar_toggled(bool visible)
{
    tvc_ui_step(false, kFrameModule, "Toggle Status Bar", "Click", __FILE__, __LINE__);
    if (auto *frame = qobject_cast<TVCMainView *>(mainView); frame && frame->statusBar())
        frame->statusBar()->setVisible(visible);
    // Stored even when there is no frame whose bar could follow.
    if (config_t *global = globalConfig())
        config_set_bool(global, "BasicWindow", "ShowStatusBar", visible);
}

// Drops docks deleted meanwhile from extraDocks and returns the others, last one first. Going from
// the end keeps the indexes still to visit valid after removeAt: [A, null, C] returns C, A and
// leaves [A, C].
QList<QDockWidget *> TVCBasic::liveExtraDocks()
{
    QList<QDockWidget *> docks;
    for (int i = extraDocks.size() - 1; i >= 0; --i) {
        if (!extraDocks.at(i))
            extraDocks.removeAt(i);
        else
            docks.append(extraDocks.at(i));
    }
    return docks;
}

void TVCBasic::on_lockUI_toggled(bool lock)
{
    // Unlocked, the main docks can be moved and floated but not closed, whereas the extra docks
    // below can be closed too.
    const QDockWidget::DockWidgetFeatures mainFeatures =
        lock ? QDockWidget::NoDockWidgetFeatures : QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    for (QDockWidget *dock : {static_cast<QDockWidget *>(ui->scenesDock), static_cast<QDockWidget *>(ui->sourcesDock),
                              static_cast<QDockWidget *>(ui->mixerDock)}) {
        dock->setFeatures(mainFeatures);
        dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::BottomDockWidgetArea);
    }
    const QDockWidget::DockWidgetFeatures extraFeatures =
        lock ? QDockWidget::NoDockWidgetFeatures
             : QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable;
    for (QDockWidget *dock : liveExtraDocks())
        dock->setFeatures(extraFeatures);
}

void TVCBasic::on_resetUI_triggered()
{
    const QList<QDockWidget *> docks = liveExtraDocks();
    // The question is asked only when there are extra docks, which the reset hides; without them
    // the layout is reset at once. An answer other than Yes leaves the layout alone.
    if (!docks.isEmpty()) {
        const auto answer = TVCMessageBox::question(this, TVCApplication::LocaleText("ResetUIWarning.Title"),
                                                    TVCApplication::LocaleText("ResetUIWarning.Text"));
        if (answer != QDialogButtonBox::Yes)
            return;
    }
    const QPoint centre = rect().center() + frameGeometry().topLeft();
    for (QDockWidget *dock : docks) {
        // Shown and floated first, so that the dock is a window of its own when its geometry is
        // set; it ends hidden.
        dock->setVisible(true);
        dock->setFloating(true);
        QRect geometry = dock->geometry();
        geometry.moveCenter(centre);
        dock->setGeometry(geometry);
        dock->setVisible(false);
    }
    RestoreDockLayout(startingDockLayout);
    const QList<QDockWidget *> mainDocks = {ui->scenesDock, ui->sourcesDock, ui->mixerDock};
    // A restored state carries the docks' visibility too, and a refused one changes nothing, so
    // the main docks are shown explicitly.
    for (QDockWidget *dock : mainDocks)
        dock->setVisible(true);
    const int height = TVCDpiHelper::calculate(this, 220);
    const int width = TVCDpiHelper::calculate(this, 410);
    // Equal values ask for equal shares. Qt fits them to the room there is, so the scaled 220 and
    // 410 are wishes, not fixed sizes.
    resizeDocks(mainDocks, {height, height, height}, Qt::Vertical);
    resizeDocks(mainDocks, {width, width, width}, Qt::Horizontal);
}

// The corners are set after restoreState because a saved state brings its own corner settings,
// which would overwrite them; they are set even when the restore fails. The 0 is the state's
// version: a state saved under another number is refused and gives false.
bool TVCBasic::RestoreDockLayout(const QByteArray &state)
{
    const bool restored = restoreState(state, 0);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    return restored;
}

// Docked docks are left alone, as they come and go with the window they sit in. SetShowing uses
// this both for hiding and for showing; null entries are passed over.
void TVCBasic::SetFloatingDocksVisible(const QList<QDockWidget *> &docks, bool visible)
{
    for (QDockWidget *dock : docks)
        if (dock && dock->isFloating())
            dock->setVisible(visible);
}

void TVCBasic::on_program_customContextMenuRequested(const QPoint &)
{
    QMenu menu(this);
    QMenu *projector = menu.addMenu(TVCApplication::LocaleText("StudioProgramProjector"));
    // A slot given by SLOT is checked only when the program runs, so it is looked up first;
    // without it the submenu stays empty.
    if (metaObject()->indexOfSlot("OpenStudioProgramProjector()") >= 0)
        FillMonitorMenu(projector, this, SLOT(OpenStudioProgramProjector()));
    QAction *window = menu.addAction(TVCApplication::LocaleText("StudioProgramWindow"));
    connect(window, &QAction::triggered, this, [this]() {
        if (metaObject()->indexOfMethod("OpenStudioProgramWindow()") >= 0)
            QMetaObject::invokeMethod(this, "OpenStudioProgramWindow");
    });
    // The menu is local and is destroyed when this method returns, so the call must last as long
    // as the menu is open.
    runContextMenu(&menu);
}

void TVCBasic::setStatusBarVideoInfo()
{
    // Without a profile (a window of single-feature tests) there is nothing to show.
    if (auto *frame = qobject_cast<TVCMainView *>(mainView); frame && frame->statusBar() && basicConfig) {
        TVCBasicStatusBar *bar = frame->statusBar();
        bar->setResolution(unsigned(config_get_uint(basicConfig, "Video", "OutputCX")),
                           unsigned(config_get_uint(basicConfig, "Video", "OutputCY")));
        uint32_t num = 0;
        uint32_t den = 0;
        GetConfigFPS(num, den);
        // The whole-number division cuts the fraction: 30000/1001 shows 29fps, 60/1 shows 60fps. A
        // zero den shows 0fps instead of dividing by zero.
        bar->setFps(QStringLiteral("%1fps").arg(den ? num / den : 0));
    }
    emit statusBarDataChanged();
}

void TVCBasic::RestoreMainViewGeometry(TVCDpiHelper &dpi)
{
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    if (!frame)
        return;
    config_t *global = globalConfig();
    const char *saved = global ? config_get_string(global, "BasicWindow", "geometry") : nullptr;
    if (saved && *saved) {
        // The initial size is taken out of the helper while the saved geometry is tried. It is put
        // back when the frame refuses that geometry, and gives the fallback size when the frame
        // lands off the screens.
        const QSize initSize = dpi.getInitSize(frame);
        dpi.clearInitSize(frame);
        if (frame->restoreGeometry(QByteArray::fromBase64(QByteArray(saved)))) {
            frame->setGeometryOfNormal(frame->geometry());
            setGeometrySys(static_cast<QWidget *>(frame), frame->geometryOfNormal());
            // A monitor may have gone since the geometry was stored. The frame is then centred on
            // the primary screen, and its normal geometry is recorded to match.
            if (!TVCApplication::IsRectOnAnyScreen(frame->geometryOfNormal())) {
                const QSize size = TVCDpiHelper::calculate(frame, initSize.isValid() ? initSize : frame->size());
                const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                                                          QGuiApplication::primaryScreen()->availableGeometry());
                frame->setGeometryOfNormal(centred);
                frame->setGeometry(centred);
            }
            return;
        }
        dpi.setInitSize(frame, initSize);
    }
    // Without a usable saved geometry the frame keeps the place its first show gives it.
    const std::function<void(double)> placed = [frame](double) { frame->setGeometryOfNormal(frame->geometry()); };
    // The callback takes the frame's geometry at the time of the call as its normal one; the
    // number it is handed is not used.
    dpi.notifyDpiChanged(frame, placed);
}

void TVCBasic::wireViewActions()
{
    // Slots without an argument share this table, and the checked flag of triggered is dropped. An
    // entry whose action is null is passed over.
    const struct {
        QAction *action;
        void (TVCBasic::*slot)();
    } actions[] = {{ui->actionFullscreenInterface, &TVCBasic::on_actionFullscreenInterface_triggered},
                   {ui->actionStudioMode, &TVCBasic::on_actionStudioMode_triggered},
                   {ui->actionLockPreview, &TVCBasic::on_actionLockPreview_triggered},
                   {ui->actionScaleWindow, &TVCBasic::on_actionScaleWindow_triggered},
                   {ui->actionScaleCanvas, &TVCBasic::on_actionScaleCanvas_triggered},
                   {ui->actionScaleOutput, &TVCBasic::on_actionScaleOutput_triggered},
                   {ui->resetUI, &TVCBasic::on_resetUI_triggered}};
    for (const auto &entry : actions)
        if (entry.action)
            connect(entry.action, &QAction::triggered, this, entry.slot);
    // These use toggled, which carries the new state and also fires when code changes the tick, so
    // a setChecked runs the slot just as a click does.
    connect(ui->toggleListboxToolbars, &QAction::toggled, this, &TVCBasic::on_toggleListboxToolbars_toggled);
    connect(ui->toggleStatusBar, &QAction::toggled, this, &TVCBasic::on_toggleStatusBar_toggled);
    connect(ui->lockUI, &QAction::toggled, this, &TVCBasic::on_lockUI_toggled);
}
