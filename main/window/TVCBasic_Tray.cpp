// The tray icon with its menu, hiding the studio to the tray and showing it again together with
// its dialogs and floating docks, and the main frame's always-on-top switch.
#include "TVCBasic.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCChannelDataAPI.h"
#include "TVCDock.h"
#include "TVCLaunchWizardView.h"
#include "TVCMainView.h"
#include "platform-helpers.h"
#include "tracelog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>

#include <util/config-file.h>

namespace {

const char *kTrayModule = "main/main-frame";
// SetShowing shows or hides the view at once, and a timer repeats the last request after this
// delay; a newer request within it starts the wait again.
constexpr int kShowHideDelayMs = 250;

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// The dialog is shown or hidden with the studio, not on its own.
void setUnified(QDialog *dialog, bool on)
{
    dialog->setProperty("unifiedShowOrHide", on);
}

} // namespace

// The window that the tray actions work on: the main view when there is one, else this window. A
// const method sees this as const, while the callers show, hide and close the result, hence the
// cast.
QWidget *TVCBasic::showingView() const
{
    return mainView ? mainView : const_cast<TVCBasic *>(this);
}

void TVCBasic::CreateTrayIcon()
{
    // A second call builds everything anew, so the earlier objects go first. The actions are
    // children of the icon and go with it; the three menus belong to this window and would
    // otherwise pile up.
    delete m_trayIcon.data();
    delete trayMenu.data();
    delete trayPreviewProjectorMenu.data();
    delete trayStudioProgramProjectorMenu.data();

    auto *icon = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("obs-tray"),
                                                      QIcon(QStringLiteral(":/res/images/TalvoCast.ico"))),
                                     this);
    icon->setToolTip(QStringLiteral("TalvoCast"));
    m_trayIcon = icon;

    trayShowHideAction = new QAction(text("Basic.SystemTray.Show"), icon);
    trayStreamAction = new QAction(text("Basic.Main.StartStreaming"), icon);
    trayRecordAction = new QAction(text("Basic.Main.StartRecording"), icon);
    trayExitAction = new QAction(text("Exit"), icon);
    trayWizardAction = new QAction(text("Basic.Main.Wizard"), icon);

    trayMenu = new QMenu(this);
    trayPreviewProjectorMenu = new QMenu(text("PreviewProjector"), this);
    trayStudioProgramProjectorMenu = new QMenu(text("StudioProgramProjector"), this);
    FillMonitorMenu(trayPreviewProjectorMenu, this, SLOT(OpenPreviewProjector()));
    FillMonitorMenu(trayStudioProgramProjectorMenu, this, SLOT(OpenStudioProgramProjector()));

    trayMenu->addAction(trayShowHideAction);
    trayMenu->addMenu(trayPreviewProjectorMenu);
    trayMenu->addMenu(trayStudioProgramProjectorMenu);
    trayMenu->addAction(trayStreamAction);
    trayMenu->addAction(trayRecordAction);
    trayMenu->addAction(trayWizardAction);
    trayMenu->addAction(trayExitAction);
    icon->setContextMenu(trayMenu);
    icon->show();

    if (auto *app = TVCApplication::Get()) {
        // The icon is the context object, so this connection ends when the icon is rebuilt. The
        // queued call may arrive after the menu has gone, hence the check.
        connect(app, &TVCApplication::HotKeyEnabled, icon, [this](bool enabled) {
            if (trayMenu)
                trayMenu->setEnabled(enabled);
        }, Qt::QueuedConnection);
    }
    connect(icon, &QSystemTrayIcon::activated, this, &TVCBasic::IconActivated);
    connect(trayShowHideAction, &QAction::triggered, this, &TVCBasic::ToggleShowHide);
    // The store is asked on its own thread, by the state it has there.
    connect(trayStreamAction, &QAction::triggered, this, []() {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QMetaObject::invokeMethod(store, &TVCChannelDataAPI::switchStreaming, Qt::QueuedConnection);
    });
    connect(trayRecordAction, &QAction::triggered, this, []() {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        QMetaObject::invokeMethod(store, &TVCChannelDataAPI::switchRecording, Qt::QueuedConnection);
    });
    connect(trayWizardAction, &QAction::triggered, this, []() { TVCLaunchWizardView::instance()->singletonWakeup(); },
            Qt::QueuedConnection);
    connect(trayExitAction, &QAction::triggered, this, [this]() {
        tvc_ui_step(false, kTrayModule, "System Tray Exit", "Click", __FILE__, __LINE__);
        // Exit closes the shown window and does not quit the application here, so the window's own
        // close handling runs.
        showingView()->close();
    });
    connect(this, &TVCBasic::mainClosing, icon, &QSystemTrayIcon::hide);
}

// With firstStarted the icon and its menus are built, or built again; without it only an icon that
// already exists is shown and its entry relabelled. Nothing happens on a desktop without a tray.
void TVCBasic::SystemTray(bool firstStarted)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_trayIcon && !firstStarted)
        return;
    if (firstStarted)
        CreateTrayIcon();
    m_trayIcon->show();
    if (trayShowHideAction)
        trayShowHideAction->setText(text(showingView()->isVisible() ? "Basic.SystemTray.Hide" : "Basic.SystemTray.Show"));
}

// Puts the tray off by requeueCount - 1 queued calls: 3 queues 2, that queues 1, and the last one
// builds the icon. A count of 1 or less builds it at once. The queued call finds this method by
// the name in the string, so both must be renamed together.
void TVCBasic::DeferredSysTrayLoad(int requeueCount)
{
    if (requeueCount <= 1) {
        SystemTray(true);
        return;
    }
    QMetaObject::invokeMethod(this, "DeferredSysTrayLoad", Qt::QueuedConnection, Q_ARG(int, requeueCount - 1));
}

void TVCBasic::IconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The projector menus are filled anew at each activation, whatever its reason, so that they do
    // not stay as CreateTrayIcon left them.
    for (QMenu *menu : {trayPreviewProjectorMenu.data(), trayStudioProgramProjectorMenu.data()}) {
        if (!menu)
            continue;
        menu->clear();
        FillMonitorMenu(menu, this,
                        menu == trayPreviewProjectorMenu ? SLOT(OpenPreviewProjector())
                                                         : SLOT(OpenStudioProgramProjector()));
    }
    auto *app = TVCApplication::Get();
    if (m_trayIcon && trayMenu && app)
        trayMenu->setEnabled(app->HotkeysEnabledInFocus());

    if (reason != QSystemTrayIcon::Trigger)
        return;
    QWidget *view = showingView();
    if (view->isHidden()) {
        ToggleShowHide();
        return;
    }
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (view->isMinimized())
        view->setWindowState(view->windowState() & ~Qt::WindowMinimized);
    view->activateWindow();
}

// The lists are collected only on the way to hiding: SetShowing(true) needs the dialogs found at
// the last hide, which are hidden by then and would no longer be found as visible. A modal dialog
// or a visible alert stops the hiding. Qt counts a minimised window as visible, so it is hidden
// too.
void TVCBasic::ToggleShowHide()
{
    QWidget *view = showingView();
    const bool visible = view->isVisible();
    if (visible) {
        CollectChildDialogs();
        if (!modalDialogs.isEmpty() || !visibleAlerts.isEmpty())
            return;
    }
    SetShowing(!visible);
}

void TVCBasic::CollectChildDialogs()
{
    visibleDialogs.clear();
    modalDialogs.clear();
    visibleAlerts.clear();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<TVCAlertView *>(widget)) {
            if (alert->isVisible())
                visibleAlerts.append(alert);
            // An alert goes no further, so it is not among the dialogs that SetShowing hides and
            // shows again.
            continue;
        }
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog)
            continue;
        if (dialog->isVisible())
            visibleDialogs.append(dialog);
        if (dialog->windowModality() != Qt::NonModal)
            modalDialogs.append(dialog);
    }
}

void TVCBasic::SetShowing(bool showing)
{
    QWidget *view = showingView();
    const QList<QDockWidget *> docks = {ui->scenesDock, ui->sourcesDock, ui->mixerDock};
    // The last request wins: a show cancels a pending hide and the other way round.
    auto schedule = [this, view](bool visible) {
        // The slot reads this member when the timer fires, so the last value written within the
        // delay counts. Dropping the earlier connections leaves one slot per timeout, and the
        // guarded pointer covers a view destroyed meanwhile.
        m_pendingShowing = visible;
        m_showHideTimer.disconnect();
        m_showHideTimer.setSingleShot(true);
        QPointer<QWidget> target = view;
        connect(&m_showHideTimer, &QTimer::timeout, this, [this, target]() {
            if (target)
                target->setVisible(m_pendingShowing);
        });
        m_showHideTimer.start(kShowHideDelayMs);
    };

    if (!showing) {
        if (view->isHidden())
            return;
        tvc_info(false, kTrayModule, __FILE__, __LINE__, 0, "hide main window");
        auto *frame = qobject_cast<TVCMainView *>(mainView);
        // Stored only from the normal state, since RestoreMainViewGeometry takes what it restores
        // as the frame's normal geometry; in the other states the value stored earlier stays.
        if (frame && !frame->getMaxState() && !frame->getFullScreenState()) {
            if (auto *app = TVCApplication::Get(); app && app->GlobalConfig()) {
                const QByteArray geometry = frame->saveGeometry().toBase64();
                config_set_string(app->GlobalConfig(), "BasicWindow", "geometry", geometry.constData());
            }
        }
        dialogPositions.clear();
        for (const QPointer<QDialog> &dialog : qAsConst(visibleDialogs)) {
            if (!dialog)
                continue;
            // The property is on only around the hide, so code that handles the dialog's hiding
            // can tell this one from the user's closing it.
            setUnified(dialog, true);
            dialogPositions.append(dialog->pos());
            dialog->hide();
            setUnified(dialog, false);
        }
        if (trayShowHideAction)
            trayShowHideAction->setText(text("Basic.SystemTray.Show"));
        schedule(false);
        if (previewEnabled)
            EnablePreviewDisplay(false);
        // Docked docks vanish with the window; floating ones are windows of their own and would
        // stay on the screen.
        SetFloatingDocksVisible(docks, false);
        view->hide();
        return;
    }

    if (view->isHidden()) {
        tvc_info(false, kTrayModule, __FILE__, __LINE__, 0, "show and activate main window");
        if (trayShowHideAction)
            trayShowHideAction->setText(text("Basic.SystemTray.Hide"));
        schedule(true);
        if (previewEnabled)
            EnablePreviewDisplay(true);
        SetFloatingDocksVisible(docks, true);
        view->show();
        view->raise();
        view->activateWindow();
        // The list is still the one collected before the hide; dialogs deleted since then have
        // become null and are passed over.
        for (int i = 0; i < visibleDialogs.size(); ++i) {
            QDialog *dialog = visibleDialogs.at(i);
            if (!dialog)
                continue;
            setUnified(dialog, true);
            if (i < dialogPositions.size())
                dialog->move(dialogPositions.at(i));
            dialog->show();
            setUnified(dialog, false);
        }
    } else {
        tvc_info(false, kTrayModule, __FILE__, __LINE__, 0, "activate main window");
        // A hide still pending would undo this show.
        m_pendingShowing = true;
        view->raise();
        view->activateWindow();
    }
    // Done for a window just shown as well as for one only activated, since either can be
    // minimised and would otherwise stay out of sight.
    if (view->isMinimized()) {
        view->setWindowState((view->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        BringWindowToForeground(view);
    }
}

// The state is read from the window and not from the action, whose tick is then set to match: a
// window on top now gives unticked and false. Qt hides a window when its flags change, so show()
// at the end makes sure that the frame is on the screen.
void TVCBasic::ToggleAlwaysOnTop()
{
    QWidget *view = showingView();
    const bool onTop = IsAlwaysOnTop(view, "MainFrame");
    ui->actionAlwaysOnTop->setChecked(!onTop);
    SetAlwaysOnTop(view, "MainFrame", !onTop);
    view->show();
}
