// Detaching the scenes and sources docks into floating windows and attaching them again; the
// detach entries' texts follow the docks' state.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCDock.h"
#include "tracelog.h"

#include <QAction>

namespace {

// Floats the scenes and sources docks, docks them again, and keeps the detach action's text in
// step with each dock. Button clicks go through changeDockState, while the two setters call
// SetDocksMovePolicy directly to float a dock. The top-level handlers re-read isFloating() instead
// of tracking a state of their own, and a missing action is skipped.
constexpr int kDetachOffset = 20;

} // namespace

void TVCBasic::UpdateDockActionText(QAction *action, bool floating)
{
    if (!action)
        return;
    action->setText(TVCApplication::LocaleText(floating ? "main.mainframe.tooltip.reattach" : "main.mainframe.tooltip.detach"));
}

bool TVCBasic::GetSceneDockSeperated()
{
    return ui->scenesDock->isFloating();
}

bool TVCBasic::GetSourceDockSeperated()
{
    return ui->sourcesDock->isFloating();
}

void TVCBasic::SetSceneDockSeperated(bool state)
{
    if (state)
        SetDocksMovePolicy(ui->scenesDock);
    else
        ui->scenesDock->setFloating(false);
}

void TVCBasic::SetSourceDockSeperated(bool state)
{
    if (state)
        SetDocksMovePolicy(ui->sourcesDock);
    else
        ui->sourcesDock->setFloating(false);
}

void TVCBasic::OnSceneDockSeperatedBtnClicked()
{
    tvc_ui_step(false, "main/main-menu", "Scene Dock Attach", "Click", __FILE__, __LINE__);
    changeDockState(ui->scenesDock, dockDetachAction(ui->scenesDock));
}

void TVCBasic::OnSourceDockSeperatedBtnClicked()
{
    tvc_ui_step(false, "main/main-menu", "Source Dock Attach", "Click", __FILE__, __LINE__);
    changeDockState(ui->sourcesDock, dockDetachAction(ui->sourcesDock));
}

void TVCBasic::OnSceneDockTopLevelChanged()
{
    UpdateDockActionText(dockDetachAction(ui->scenesDock), ui->scenesDock->isFloating());
}

void TVCBasic::OnSourceDockTopLevelChanged()
{
    UpdateDockActionText(dockDetachAction(ui->sourcesDock), ui->sourcesDock->isFloating());
}

void TVCBasic::SetDocksMovePolicy(TVCDock *dock)
{
    if (!dock || dock->isFloating())
        return;
    // Taken while the dock still sits in the main window; once it floats, its pos() is in screen
    // coordinates and the old place is lost.
    const QPoint docked = mapToGlobal(dock->pos());
    dock->setStateChanging(true);
    dock->setFloating(true);
    const QPoint floating = dock->pos();
    // Only a dock that shifted less than 20 pixels on both axes is moved: docked at (100, 200) and
    // floated at (110, 205), it goes to (120, 220), while one floated at (100, 230) stays put.
    if (qAbs(floating.x() - docked.x()) < kDetachOffset && qAbs(floating.y() - docked.y()) < kDetachOffset)
        dock->move(docked + QPoint(kDetachOffset, kDetachOffset));
}

