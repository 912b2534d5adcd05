// The main menu's entries beside the form's: the virtual camera, laboratory, logout and exit,
// and the copy entries that follow the source selection.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "SourceTree.h"

#include <QAction>
#include <QMenuBar>

// Fills the popup main menu: the menu bar's actions first, then the virtual camera menu, then
// laboratory, logout and exit, in the order of the calls. Without m_mainMenu nothing is built.
void TVCBasic::initMainMenu()
{
    if (!m_mainMenu)
        return;
    // The popup shares these QAction objects with the menu bar, so a changed text or enabled state
    // shows in both.
    for (QAction *action : menuBar()->actions())
        m_mainMenu->addAction(action);
    CreateVirtualCameraMenu();

    // Adding an action to a menu does not pass ownership; the parent given here deletes it with
    // the menu.
    const auto append = [this](const char *key) {
        auto *action = new QAction(TVCApplication::LocaleText(key), m_mainMenu);
        m_mainMenu->addAction(action);
        return action;
    };
    QAction *laboratory = append("Basic.MainMenu.File.laboratory");
    laboratory->setObjectName(QStringLiteral("actionLaboratory"));
    connect(laboratory, &QAction::triggered, this, &TVCBasic::on_actionLaboratory_triggered);
    m_mainMenu->setHasIcon(laboratory, true);

    QAction *logout = append("Basic.MainMenu.File.Logout");
    logout->setObjectName(QStringLiteral("actionMainMenuLogout"));
    connect(logout, &QAction::triggered, this, &TVCBasic::on_actionLogout_triggered);
    setLogoutAction(logout);

    QAction *exit = append("Basic.MainMenu.File.Exit");
    exit->setObjectName(QStringLiteral("actionMainMenuExit"));
    exit->setShortcut(QKeySequence(QCoreApplication::translate("TVCBasic", "Shift+X")));
    connect(exit, &QAction::triggered, this, &TVCBasic::on_actionExit_triggered);

    // The copy entries are brought up to date each time the menu is shown, so a selection change
    // needs no handling here.
    connect(m_mainMenu, &TVCPopupMenu::shown, this, [this]() {
        const bool selected = ui->sources->GetSelectedCount() > 0;
        ui->actionCopySource->setEnabled(selected);
        ui->actionCopyFilters->setEnabled(selected);
    });
}
