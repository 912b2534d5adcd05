// The three docks' attach and detach, their View-menu entries, the saved dock layout and the
// frame's state on its first show.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCDock.h"
#include "TVCMainView.h"
#include "TVCSceneListView.h"
#include "global-config.h"
#include "invoke-if-present.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QAction>
#include <QMainWindow>

#include <cstdlib>
#include <memory>

namespace {

// Builds the detach buttons and View-menu entries of the scenes, sources and mixer docks and
// brings back the saved layout. RestoreDocks creates the actions, and their clicks, like double
// clicks on a dock, end in changeDockState, which floats or docks it. The dock's topLevelChanged
// signal then sets texts and check marks, so they follow the real state whatever changed it.
// Actions are found again by object name, so these names must match wherever they are built.
// RestoreWindowState applies the layout once more when the frame is first shown.
const char *kMenuModule = "main/main-menu";
constexpr int kFloatOffset = 20;

struct DockEntry {
    const char *action;
    const char *name;
    const char *step;
};

QString detachText(bool floating)
{
    return TVCApplication::LocaleText(floating ? "main.mainframe.tooltip.reattach" : "main.mainframe.tooltip.detach");
}

// The View menu holds the three docks' entries side by side: each names its dock (by the
// dock's own text, not its title, which may carry the collection's name).
QString viewMenuText(const TVCDock *dock, bool floating)
{
    const QString name = dock->objectName();
    // A name other than the two tested falls through to the mixer's text, so a further dock would
    // need its own branch here.
    const char *key = name == QLatin1String("scenesDock")    ? "Basic.Main.Scenes"
                      : name == QLatin1String("sourcesDock") ? "Basic.Main.Sources"
                                                             : "Mixer";
    return TVCApplication::LocaleText(floating ? "Basic.MainMenu.View.Attach" : "Basic.MainMenu.View.Detach")
        .arg(TVCApplication::LocaleText(key));
}

// The title-bar buttons of the three docks.
QList<QAction *> dockButtons(TVCBasic *main, TVCDock *dock)
{
    TVCBasicForm *ui = main->form();
    // The main window becomes the parent and so the owner of the actions. Each call creates new
    // ones, which is why RestoreDocks calls this only while it sets a dock up.
    const auto button = [main](const char *name, const QString &text) {
        auto *action = new QAction(text, main);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    if (dock == ui->scenesDock) {
        QAction *add = button("addBtn", QString());
        QAction *effect = button("switchEffectBtn", QString());
        // The lambdas may outlive the scenes frame; the QPointer turns null when the frame is
        // destroyed instead of dangling.
        QPointer<QObject> panel = ui->scenesFrame;
        QObject::connect(add, &QAction::triggered, main,
                         [panel]() { tvc_invoke_if_present(panel, "OnAddSceneButtonClicked()", Qt::DirectConnection); });
        QObject::connect(effect, &QAction::triggered, main,
                         [panel]() { tvc_invoke_if_present(panel, "OnSceneSwitchEffectBtnClicked()", Qt::DirectConnection); });
        return {add, effect};
    }
    if (dock == ui->sourcesDock) {
        QAction *add = button("addSourceBtn", QString());
        QObject::connect(add, &QAction::triggered, main, [main]() { main->on_actionAddSource_triggered(); });
        return {add};
    }
    // The mixer's master mute button is the mixer controls' own (InitMixerControls).
    QAction *advanced = button("audioAdvanced", TVCApplication::LocaleText("Basic.MainMenu.Edit.AdvAudio"));
    QObject::connect(advanced, &QAction::triggered, main, &TVCBasic::on_advAudioProps_clicked, Qt::DirectConnection);
    return {advanced};
}

} // namespace

int TVCBasic::OffsetFloatingDock(QMainWindow *, QDockWidget *dock, const QPoint &corner)
{
    const QPoint pos = dock->pos();
    // The vertical distance decides first, then the horizontal one; either reaching 20 pixels
    // leaves the dock alone and is returned. With the corner at (300, 400), a dock at (300, 428)
    // returns 28, while one at (305, 410) moves to (320, 420) and returns 0.
    const int vertical = std::abs(pos.y() - corner.y());
    if (vertical >= kFloatOffset)
        return vertical;
    const int horizontal = std::abs(pos.x() - corner.x());
    if (horizontal >= kFloatOffset)
        return horizontal;
    dock->move(corner + QPoint(kFloatOffset, kFloatOffset));
    return 0;
}

QAction *TVCBasic::dockDetachAction(const TVCDock *dock) const
{
    if (!dock)
        return nullptr;
    // Gives null until RestoreDocks has created and named the action; changeDockState accepts that
    // and merely leaves the text out.
    return findChild<QAction *>(dock->objectName() + QStringLiteral("DetachAction"));
}

void TVCBasic::changeDockState(TVCDock *dock, QAction *action)
{
    if (!dock)
        return;
    // Read once before anything changes, since both the new text and the direction of the switch
    // depend on the old state.
    const bool floating = dock->isFloating();
    if (action)
        action->setText(detachText(!floating));
    dock->setStateChanging(true);
    if (floating) {
        dock->setFloating(false);
        return;
    }
    // Floated where it stood; a window system that leaves it on its old place gets it nudged.
    if (!tvc_invoke_if_present(this, "SetDocksMovePolicy(TVCDock*)", Qt::DirectConnection, Q_ARG(TVCDock *, dock))) {
        // The corner has to be read before setFloating, while the dock still stands in its docked
        // place. This branch runs only when the invoked method reports that it did not handle the
        // dock.
        const QPoint corner = dock->mapToGlobal(QPoint(0, 0));
        dock->setFloating(true);
        dock->move(corner);
        OffsetFloatingDock(this, dock, corner);
    }
    // Reached only after detaching, as the attach path has already returned: a dock that was
    // hidden becomes visible when it is floated.
    if (dock->isHidden())
        dock->show();
}

void TVCBasic::handleDockDoubleClicked(const TVCDock *dock)
{
    if (!dock)
        return;
    // Picks the logged step and also filters: a dock that is none of the three returns without a
    // log entry or a state change.
    const char *step = nullptr;
    if (dock == ui->sourcesDock)
        step = "Source Dock Attach";
    else if (dock == ui->scenesDock)
        step = "Scene Dock Attach";
    else if (dock == ui->mixerDock)
        step = "Mixer Dock Attach";
    else
        return;
    tvc_ui_step(false, kMenuModule, step, "Click", __FILE__, __LINE__);
    auto *target = const_cast<TVCDock *>(dock);
    changeDockState(target, dockDetachAction(target));
}

void TVCBasic::onDockDoubleClicked()
{
    // sender() is set only while a signal runs this slot. Called directly it gives null, the cast
    // passes that on, and handleDockDoubleClicked returns.
    handleDockDoubleClicked(qobject_cast<TVCDock *>(sender()));
}

void TVCBasic::onMixerDockLocationChanged()
{
    if (QAction *action = dockDetachAction(ui->mixerDock))
        action->setText(detachText(ui->mixerDock->isFloating()));
}

void TVCBasic::onMixerDockSeperateBtnClicked()
{
    tvc_ui_step(false, kMenuModule, "Mixer Dock Attach", "Click", __FILE__, __LINE__);
    changeDockState(ui->mixerDock, dockDetachAction(ui->mixerDock));
}

void TVCBasic::setupDockViewMenuEntry(TVCDock *dock, QAction *action, const QString &name)
{
    if (!dock || !action)
        return;
    action->setCheckable(true);
    action->setText(viewMenuText(dock, dock->isFloating()));
    // The check mark means floating. A click toggles it by itself, and the topLevelChanged handler
    // below then sets it to what the dock really did.
    action->setChecked(dock->isFloating());
    // The lambdas keep their own copy of the bytes, so constData() stays valid long after the name
    // argument is gone.
    const QByteArray dockName = name.toUtf8();
    connect(action, &QAction::triggered, this, [this, dock, dockName]() {
        tvc_ui_step(false, kMenuModule, dockName.constData(), "Click", __FILE__, __LINE__);
        handleDockDoubleClicked(dock);
    }, Qt::DirectConnection);
    // The connection's context is the main window, not the action, so it can outlive the action;
    // the check in the lambda covers that case.
    QPointer<QAction> entry = action;
    connect(dock, &QDockWidget::topLevelChanged, this, [entry, dock, dockName](bool floating) {
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 2, "%s %s", dockName.constData(),
                 floating ? "Floating" : "Docking");
        if (entry) {
            entry->setText(viewMenuText(dock, floating));
            entry->setChecked(floating);
        }
    }, Qt::DirectConnection);
    // Queued, so the dock finishes handling its mouse event before its floating state is switched.
    connect(dock, &TVCDock::doubleClicked, this, &TVCBasic::onDockDoubleClicked, Qt::QueuedConnection);
}

void TVCBasic::RestoreDocks()
{
    config_t *global = GetGlobalConfig();
    const char *state = global ? config_get_string(global, "BasicWindow", "DockState") : nullptr;
    // A missing, empty or rejected layout leads to the default arrangement. The tests run left to
    // right, so the string is decoded only when there is one.
    if (!state || !*state || !RestoreDockLayout(QByteArray::fromBase64(QByteArray(state))))
        on_resetUI_triggered();

    // Runs once for a configuration with the old defaults: the stored lock is dropped, so the read
    // below gets the default value, and the ResetDockLock23 mark keeps later starts from
    // discarding the user's new choice.
    if (global && config_get_bool(global, "General", "Pre23Defaults")
        && !config_get_bool(global, "General", "ResetDockLock23")) {
        config_set_bool(global, "General", "ResetDockLock23", true);
        config_remove_value(global, "BasicWindow", "DocksLocked");
        config_save_safe(global, "tmp", nullptr);
    }
    const bool locked = global && config_get_bool(global, "BasicWindow", "DocksLocked");
    on_lockUI_toggled(locked);
    {
        // The lock has just been applied by the direct call; without the blocker setChecked could
        // emit toggled and apply it again.
        const QSignalBlocker blocker(ui->lockUI);
        ui->lockUI->setChecked(locked);
    }

    const struct {
        TVCDock *dock;
        const char *viewAction;
        const char *name;
    } docks[] = {{ui->scenesDock, "actionScenesAttachOrDetach", "Scenes Dock"},
                 {ui->sourcesDock, "actionSourcesAttachOrDetach", "Sources Dock"},
                 {ui->mixerDock, "actionMixerAttachOrDetach", "Audio Mixer Dock"}};
    for (const auto &entry : docks) {
        // The View action's name doubles as the mark that a dock is set up. A second RestoreDocks
        // finds it and skips the dock, which would otherwise be connected twice, so that one
        // double click would float it and dock it again.
        if (!entry.dock || findChild<QAction *>(QString::fromLatin1(entry.viewAction)))
            continue;
        // The title bar's detach button.
        auto *detach = new QAction(detachText(entry.dock->isFloating()), this);
        detach->setObjectName(entry.dock->objectName() + QStringLiteral("DetachAction"));
        TVCDock *dock = entry.dock;
        if (dock == ui->mixerDock) {
            connect(detach, &QAction::triggered, this, &TVCBasic::onMixerDockSeperateBtnClicked);
            connect(dock, &QDockWidget::topLevelChanged, this, &TVCBasic::onMixerDockLocationChanged);
        } else {
            connect(detach, &QAction::triggered, this, [this, dock]() { handleDockDoubleClicked(dock); });
            // The action is the connection's context, so the lambda goes away together with the
            // action it writes to.
            connect(dock, &QDockWidget::topLevelChanged, detach,
                    [detach](bool floating) { detach->setText(detachText(floating)); });
        }
        if (TVCDockTitle *title = dock->titleWidget()) {
            title->setAdvButtonActions({detach});
            title->setButtonActions(dockButtons(this, dock));
        }
        // The View menu's entry.
        auto *view = new QAction(this);
        view->setObjectName(QString::fromLatin1(entry.viewAction));
        if (ui->viewMenu)
            ui->viewMenu->addAction(view);
        setupDockViewMenuEntry(dock, view, QString::fromLatin1(entry.name));
    }
    setContextMenuPolicy(Qt::PreventContextMenu);

    // The frame's full-screen or maximised state and the layout come back on its first show.
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    // The property keeps repeated RestoreDocks calls from hooking the signal more than once, and a
    // frame that was already shown is not hooked at all.
    if (frame && !frame->wasShown() && !property("windowStateHooked").toBool()) {
        setProperty("windowStateHooked", true);
        // The lambda has to disconnect itself, but the connection exists only after connect
        // returns. The shared pointer gives it a place that is filled in afterwards and lives as
        // long as the lambda.
        auto first = std::make_shared<QMetaObject::Connection>();
        *first = connect(frame, &TVCMainView::isshowSignal, this, [this, first](bool shown) {
            if (!shown)
                return;
            disconnect(*first);
            RestoreWindowState(true);
        });
    }
}

void TVCBasic::RestoreWindowState(bool firstShow)
{
    if (!firstShow)
        return;
    config_t *global = GetGlobalConfig();
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    if (global && frame) {
        if (config_get_bool(global, "BasicWindow", "FullScreenState")) {
            // Full screen wins over maximised; when both are stored, the maximised state is only
            // noted in the property and the frame is not maximised here.
            frame->setProperty("maxState", config_get_bool(global, "BasicWindow", "MaximizedState"));
            frame->showFullScreen();
        } else if (config_get_bool(global, "BasicWindow", "MaximizedState") && !frame->isMaximized()) {
            frame->showMaximized();
        }
    }
    const char *state = global ? config_get_string(global, "BasicWindow", "DockState") : nullptr;
    if (!state || !*state || !RestoreDockLayout(QByteArray::fromBase64(QByteArray(state))))
        on_resetUI_triggered();
    // Whatever visibility the layout brought back, the three docks end up shown.
    for (QDockWidget *dock : {static_cast<QDockWidget *>(ui->scenesDock), static_cast<QDockWidget *>(ui->sourcesDock),
                              static_cast<QDockWidget *>(ui->mixerDock)})
        if (dock)
            dock->show();
}
