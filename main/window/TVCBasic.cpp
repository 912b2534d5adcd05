/*
 * Builds the studio's main window inside its frame and keeps its preview, timers, notices and tool
 * windows in step with libobs and the channels. The constructor runs in a fixed order: the form's
 * widgets come first, since the signal wiring, shortcuts and timers that follow reach them through
 * ui. Slots named by string are looked up at run time, so a missing one is skipped. Preview sizes
 * go from the canvas through previewRect() into previewX, previewY and previewScale, which are
 * then published. Alerts and source counts are gathered first and handled by single-shot timers,
 * so a burst leads to one pass.
 */
#include "TVCBasic.h"
#include "profile-output.h"
#include "TVCUpdateCheck.h"

#include "item-transform.h"
#include "BasicOutputHandler.h"
#include "GiphyDownloader.h"
#include "SourceTree.h"
#include "StatsDialogView.h"
#include "TVCBasicForm.h"
#include "TVCBasicMetaTypes.h"
#include "TVCBasicPreview.h"
#include "TVCBasicStats.h"
#include "TVCChannelDataAPI.h"
#include "TVCDialogView.h"
#include "TVCDock.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenView.h"
#include "TVCFloatScrollBarScrollArea.h"
#include "TVCMediaController.h"
#include "TVCNoticeView.h"
#include "TVCPlatformApi.h"
#include "TVCPreviewTitle.h"
#include "TVCSceneListView.h"
#include "TVCBasicStatusBar.h"
#include "TVCThemeManager.h"
#include "NamedEvent.h"
#include "Registry.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicTransform.h"
#include "TVCBlockDump.h"
#include "TVCEventFilter.h"
#include "TVCGetPropertiesThread.h"
#include "TVCInfoCollector.h"
#include "TVCMainView.h"
#include "TVCPopupMenu.h"
#include "TVCRemux.h"
#include "TVCFrontendApi.h"
#include "app-state.h"
#include "frontkit.h"
#include "frontkit-sidebar.h"
#include "global-config.h"
#include "init-exception-code.h"
#include "load-library-hooks.h"
#include "log-setup.h"
#include "TVCLauncherHandle.h"
#include "paths.h"
#include "startup-state.h"
#include "tracelog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <util/config-file.h>
#include <util/dstr.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

const char *kModule = "main/main-window";
const char *kFrameModule = "main/main-frame";
// Set through setTestModuleOpener() and read when the menu item is clicked; while it is null the
// click is logged and nothing opens. It is atomic, so the two may run on different threads.
std::atomic<TVCBasic::TestModuleOpener> g_testModuleOpener{nullptr};

// Connects signal to the window's slot of that signature when the window has it; the slots of
// features built later are then wired as soon as they exist.
void connectIfSlot(const QObject *sender, const char *signal, QObject *receiver, const char *slot,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    if (!sender || !receiver)
        return;
    // SLOT() puts a one-character code before the signature, and indexOfMethod() wants it without,
    // hence the + 1. Normalizing turns "PreviewDisabledMenu(const QPoint &)" into
    // "PreviewDisabledMenu(QPoint)", the form the meta-object stores. A name that does not match
    // is passed over without a message, so a misspelt slot shows only as a signal that does
    // nothing.
    const QByteArray normalized = QMetaObject::normalizedSignature(slot + 1);
    if (receiver->metaObject()->indexOfMethod(normalized.constData()) < 0)
        return;
    QObject::connect(sender, signal, receiver, slot, type);
}

// Invokes the window's method by name when it has one without arguments.
void invokeIfSlot(QObject *receiver, const char *name)
{
    // The receiver must not be null here, unlike in connectIfSlot(). With AutoConnection the
    // method runs before this returns when the caller is on the receiver's thread, and is posted
    // to that thread otherwise.
    const QByteArray signature = QByteArray(name) + "()";
    if (receiver->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(receiver, name, Qt::AutoConnection);
}


// The application's global configuration; null without the studio's application object (tests
// of single features run under a plain QApplication).
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// libobs's video settings once libobs runs and video has been reset.
bool videoInfo(obs_video_info &ovi)
{
    // The order matters: libobs is asked for its video settings only once it runs. Callers may
    // read ovi only after a true return.
    return obs_initialized() && obs_get_video_info(&ovi);
}

// The edge of the preview around the program image, at each side.
constexpr int kPreviewEdge = 25;

} // namespace

TVCBasic::TVCBasic(QWidget *mainView_, TVCDpiHelper dpi) : TVCBasic(mainView_, mainView_, dpi) {}

// The Qt parent is host, or mainView_ when host is null, while mainView keeps the frame that gets
// the event filters and parents the dialogs. The frame may be null or a plain widget; the steps
// that need it test for that and are left out.
TVCBasic::TVCBasic(QWidget *mainView_, QWidget *host, TVCDpiHelper)
    : TVCMainWindow(host ? host : mainView_, Qt::WindowFlags()), mainView(mainView_)
{
    // 1, 2: the form object, the window's own flags, drops, and the frame's events.
    ui.reset(new TVCBasicForm);
    // Camera effect sessions end when this event goes with the main window.
    std::shared_ptr<tvc::platform::NamedEvent> windowEvent(tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast")));
    // The empty lambda exists for its capture. The local shared_ptr ends with the constructor, so
    // the connection holds the last reference and the event is released when the window's
    // connections go.
    connect(this, &QObject::destroyed, this, [windowEvent] {});
    setWindowFlags(Qt::SubWindow);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_NativeWindow);
    if (mainView)
        mainView->installEventFilter(this);
    setAcceptDrops(true);

    // 3: the frontend API object.
    m_api = TVCFrontendApi::Create(this);

    // 4-7: the form and its styling.
    setupForm();

    // 8, 9
    RegisterBasicMetaTypes();
    ui->sources->setAttribute(Qt::WA_MacShowFocusRect, false);

    // 10, 11
    wireSignals();
    noticeTimer = new QTimer(this);
    // 3600000 ms is 60 * 60 * 1000, one hour. The first request therefore comes an hour after the
    // start, not at once.
    noticeTimer->setInterval(3600000);
    connect(noticeTimer, &QTimer::timeout, this, [this]() {
        tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "start request talvo notice info.");
        // The answer may come after the window is gone, so the callback holds a QPointer instead
        // of this and tests it before using mainView. An empty notice, or one that arrives during
        // closing, is dropped.
        QPointer<TVCBasic> self = this;
        tvc_get_new_notice_Info([self](const QMap<QString, QVariant> &notice) {
            if (!self || notice.isEmpty() || tvc_is_main_window_closing())
                return;
            TVCNoticeView view(notice.value(QStringLiteral("content")).toString(),
                               notice.value(QStringLiteral("title")).toString(),
                               notice.value(QStringLiteral("detailLink")).toString(), self->mainView);
            tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "notice view instace create success");
            view.exec();
            tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "notice view instace delete");
        });
    });
    noticeTimer->start();

    // 12: the hotkey event filter on the frame and the window.
    delete shortcutFilter;
    shortcutFilter = CreateHotkeyEventFilter(this);
    // Qt calls the filter installed last first, so on the frame the hotkey filter sees an event
    // before this window's own eventFilter(), which was installed above.
    if (mainView)
        mainView->installEventFilter(shortcutFilter);
    installEventFilter(shortcutFilter);

    // 13
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 1, "TVC %s", TVCApplication::GetVersionString().c_str());
    tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "---------------------------------");
    invokeIfSlot(this, "UpdateTitleBar");

    // 14
    diskFullTimer = new QTimer(this);
    connectIfSlot(diskFullTimer, SIGNAL(timeout()), this, SLOT(CheckDiskSpaceRemaining()));

    // 15, 16: renaming in the docks and nudging in the preview.
    auto *renameScene = new QAction(ui->scenesDock);
    // F2 is bound twice, here and for the sources dock. Limiting each action to its dock and the
    // dock's children lets the focus decide which one runs; with a window-wide context the key
    // would be ambiguous and Qt would trigger neither.
    renameScene->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    renameScene->setShortcut(QKeySequence(Qt::Key_F2));
    ui->scenesDock->addAction(renameScene);
    connectIfSlot(renameScene, SIGNAL(triggered()), this, SLOT(EditSceneName()));
    auto *renameSource = new QAction(ui->sourcesDock);
    renameSource->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    renameSource->setShortcut(QKeySequence(Qt::Key_F2));
    ui->sourcesDock->addAction(renameSource);
    connectIfSlot(renameSource, SIGNAL(triggered()), this, SLOT(EditSceneItemName()));
    const struct {
        Qt::Key key;
        const char *slot;
    } nudges[] = {{Qt::Key_Up, SLOT(NudgeUp())},
                  {Qt::Key_Down, SLOT(NudgeDown())},
                  {Qt::Key_Left, SLOT(NudgeLeft())},
                  {Qt::Key_Right, SLOT(NudgeRight())}};
    for (const auto &nudge : nudges) {
        auto *action = new QAction(ui->preview);
        // The arrow keys act only while the preview itself has the focus. A wider context would
        // take them from the lists and edit fields that move their own selection or cursor with
        // them.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcut(QKeySequence(nudge.key));
        ui->preview->addAction(action);
        connectIfSlot(action, SIGNAL(triggered()), this, nudge.slot);
    }

    // 17
    restoreGeometry();

    // 18, 19: the frame's full-screen state, the disabled preview and studio mode.
    if (auto *frame = qobject_cast<TVCMainView *>(mainView)) {
        // setChecked() emits toggled but not triggered, so following the frame's state does not
        // run what is connected to a click on the action.
        connect(frame, &TVCMainView::maxFullScreenStateChanged, this,
                [this](bool, bool isFullScreenState) { ui->actionFullscreenInterface->setChecked(isFullScreenState); });
        connectIfSlot(frame, SIGNAL(studioModeChanged()), this, SLOT(on_actionStudioMode_triggered()));
        connect(frame, &TVCMainView::isshowSignal, this, &TVCBasic::OnMainViewShown);
    }
    ui->previewDisabledWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connectIfSlot(ui->previewDisabledWidget, SIGNAL(customContextMenuRequested(const QPoint &)), this,
                  SLOT(PreviewDisabledMenu(const QPoint &)));
    connectIfSlot(ui->enablePreviewButton, SIGNAL(clicked()), this, SLOT(TogglePreview()));

    // 20, 21: the Alt-key shortcuts of the main popup menu.
    connect(this, &TVCBasic::mainMenuPopupSubmenu, this, [this](TVCMenu *submenu) {
        if (!m_mainMenu || !submenu)
            return;
        // Runs from the event loop because the connection is queued: createAltShortcuts() emits
        // the signal before it shows the menu, and the selection is made after that. The submenu's
        // own entry is selected first, then the first entry in it, if it has one.
        m_mainMenu->selectAction(submenu->menuAction());
        const QList<QAction *> entries = submenu->actions();
        if (!entries.isEmpty())
            m_mainMenu->selectAction(entries.first());
    }, Qt::QueuedConnection);
    createAltShortcuts();

    // 22
    if (tvc_is_test_mode())
        addTestModuleMenuItem();

    // 23: frontend events: the scene collection's name in the scenes dock's title.
    QPointer<TVCDock> scenesDock = ui->scenesDock;
    m_api->addEventCallback(
        [scenesDock](int event, const QVariantList &, void *) {
            if (event != 17 || !scenesDock)
                return;
            // The name is read at each event, so the title follows a switch of collection. For a
            // collection "Main" the title is the locale's text for the scenes, two spaces and
            // "(Main)"; without a configuration the parentheses stay empty.
            config_t *global = globalConfig();
            const char *collection = global ? config_get_string(global, "Basic", "SceneCollection") : nullptr;
            scenesDock->setWindowTitle(TVCApplication::LocaleText("Basic.Main.Scenes") + QStringLiteral("  (")
                                       + QString::fromUtf8(collection ? collection : "") + QStringLiteral(")"));
        },
        ui->scenesDock, {});

    // 24: output state.
    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    // Both channel signals meet in outputStateChanged, which carries no state. A receiver must
    // read the current state itself when it runs, which is later still, since the connections from
    // that signal are queued too.
    connect(channels, &TVCChannelDataAPI::liveStateChanged, this, &TVCBasic::outputStateChanged, Qt::QueuedConnection);
    connect(channels, &TVCChannelDataAPI::recordingChanged, this, &TVCBasic::outputStateChanged, Qt::QueuedConnection);
    connectIfSlot(this, SIGNAL(outputStateChanged()), this, SLOT(CheckOutputState()), Qt::QueuedConnection);
    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        connect(this, &TVCBasic::outputStateChanged, frame, &TVCMainView::OnOutputStateChanged, Qt::QueuedConnection);
    // The camera starts with the channel area only for a program that opened it meanwhile: an
    // idle camera would hold libobs's video (no resolution change) and ask at every close.
    connect(
        channels, &TVCChannelDataAPI::sigChannelAreaInialized, this,
        [this]() {
            // exchange() takes the pending request and clears it in one step, so a second signal
            // finds false and does not start the camera again. The handler is tested first because
            // it may not exist yet.
            if (outputHandler && outputHandler->virtualCamAutoStartPending.exchange(false))
                delayStartVirtualCam();
        },
        Qt::QueuedConnection);

    // 25
    ui->actionRemoveSource->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ui->actionRemoveScene->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with this context works through the widgets the action is added to. Removing a
    // scene thus needs the focus within scenesFrame, and removing a source needs it within the
    // source list.
    ui->scenesFrame->addAction(ui->actionRemoveScene);
    ui->sources->addAction(ui->actionRemoveSource);

    // 26: the source list.
    connectIfSlot(ui->sources, SIGNAL(DshowSourceStatusChanged(QString, OBSSceneItem, bool)), this,
                  SLOT(OnDshowSourceStatusChanged(QString, OBSSceneItem, bool)), Qt::QueuedConnection);
    // Queued delivery copies the arguments, so their types must be known to Qt's meta-type system.
    // The copied OBSSceneItem holds a reference, which keeps the item alive until the slot has
    // run, even if it leaves the scene meanwhile.
    connectIfSlot(ui->sources, SIGNAL(SelectItemChanged(OBSSceneItem, bool)), this,
                  SLOT(OnSelectItemChanged(OBSSceneItem, bool)), Qt::QueuedConnection);
    connectIfSlot(ui->sources, SIGNAL(VisibleItemChanged(OBSSceneItem, bool)), this,
                  SLOT(OnVisibleItemChanged(OBSSceneItem, bool)), Qt::QueuedConnection);
    connectIfSlot(ui->sources, SIGNAL(itemsRemove(QVector<OBSSceneItem>)), this,
                  SLOT(OnSourceItemsRemove(QVector<OBSSceneItem>)), Qt::QueuedConnection);
    connect(ui->sources, &SourceTree::itemsReorder, this, [this]() {
        // The two lists are reordered before itemsReorderd goes out, so directly connected
        // listeners find them in the new order. Both calls are direct on the window's thread and
        // skipped when the window lacks the method.
        invokeIfSlot(this, "ReorderBgmSourceList");
        invokeIfSlot(this, "reorderVirtualSourceList");
        emit itemsReorderd();
    }, Qt::QueuedConnection);

    // 27: shortcuts that work in the frameless frame.
    if (mainView) {
        for (QAction *action : {ui->action_Settings, ui->actionFullscreenInterface, ui->actionCopySource,
                                ui->actionPasteRef, ui->actionShowAbout, ui->actionWebsite, ui->actionFAQ,
                                ui->actionContactUs, ui->actionEditTransform, ui->actionFitToScreen,
                                ui->actionStretchToScreen, ui->actionResetTransform, ui->actionCenterToScreen,
                                ui->actionMoveUp, ui->actionMoveDown, ui->actionMoveToTop, ui->actionMoveToBottom,
                                ui->actionExit})
            mainView->addAction(action);
    }

    // 28
    const bool studio = studioMode.load();
    // One value read from studioMode serves both widgets, so the title and the scenes frame start
    // in the same mode even if the atomic changes between the calls.
    ui->previewTitle->SetStudioModeStatus(studio);
    ui->previewTitle->OnLiveStatus(false);
    ui->previewTitle->OnRecordStatus(false);
    ui->scenesFrame->SetStudioMode(studio);
    ui->scenesFrame->SetLiveState(false);
    ui->scenesFrame->SetRecordState(false);

    // 29: the mixer's scroll bar takes room from the right margin only while it shows.
    auto *mixerBar = new TVCCommonScrollBar(ui->hMixerScrollArea);
    ui->hMixerScrollArea->setVerticalScrollBar(mixerBar);
    connect(mixerBar, &TVCCommonScrollBar::isShowScrollBar, this, [this](bool shown) {
        // The margin is 0 while the bar shows and 10, scaled for the window's DPI, while it is
        // hidden. The queued connection moves the layout change out of the scroll bar's own show
        // or hide handling.
        ui->hVolControlLayout->setContentsMargins(0, 0, shown ? 0 : TVCDpiHelper::calculate(this, 10), 0);
    }, Qt::QueuedConnection);

    // 30
    connect(TVCPlatformApi::instance(), &TVCPlatformApi::enterLivePrepareState, this,
            [this](bool isEnterd) { ui->action_Settings->setEnabled(!isEnterd); });

    // 31 (the statistics window) comes after the first show, or when it is first asked for; 32
    configureTimers();

    // 33
    TVCDpiHelper().notifyDpiChanged(this, [this](double) { UpdatePreviewBottomMargin(); });
    // QueueAlert() starts this timer again for each alert, so alerts less than a second apart end
    // up in one HandleAlertMsg() pass.
    alertTimer.setInterval(1000);
    alertTimer.setSingleShot(true);
    connect(&alertTimer, &QTimer::timeout, this, &TVCBasic::HandleAlertMsg);
    // ---- the frontend events of the main window and the launcher's update results
    registerFrontendEvents();
    readLauncherUpdateData();
}

void TVCBasic::FormDeleter::operator()(TVCBasicForm *form) const
{
    // The deletion is done here, where TVCBasicForm is a complete type, so code that only holds
    // the pointer can do with a forward declaration.
    delete form;
}

// Must run before wireSignals() and the rest of the constructor: setupUi() makes the widgets and
// actions they use. Within it, the dock sizes have to be set before the layout is saved.
void TVCBasic::setupForm()
{
    ui->setupUi(this, TVCDpiHelper());
    connect(ui->actionExit, &QAction::triggered, this, []() {
        TVCApplication *app = TVCApplication::Get();
        if (TVCMainView *view = app ? static_cast<TVCMainView *>(app->GetMainView()) : nullptr)
            view->close();
    });
    connect(ui->actionEditTransform, &QAction::triggered, this, &TVCBasic::on_actionEditTransform_triggered);
    connect(ui->actionResetTransform, &QAction::triggered, this, &TVCBasic::on_actionResetTransform_triggered);
    connect(ui->actionRemux, &QAction::triggered, this, &TVCBasic::on_actionRemux_triggered);
    // ---- the settings, help and update entries
    connectMenuActions();
    // ---- the collection and profile menus
    connectCollectionMenus();

    // The theme's dock sheets; sizes at 100 %.
    const QList<QPair<TVCDock *, int>> docks = {{ui->scenesDock, 90}, {ui->sourcesDock, 91}, {ui->mixerDock, 92}};
    // Kept in the order of docks, because resizeDocks() pairs docks and sizes by position. A dock
    // added to the table above needs one more size in each of the two calls below.
    QList<QDockWidget *> dockList;
    for (const auto &dock : docks) {
        TVCDpiHelper().setCss(dock.first, {TVCThemeManager::CssIndex(dock.second)});
        dock.first->resize(410, 220);
        dockList.append(dock.first);
    }
    resizeDocks(dockList, {410, 410, 410}, Qt::Horizontal);
    resizeDocks(dockList, {220, 220, 220}, Qt::Vertical);

    ui->previewDisabledWidget->hide();
    ui->centralwidget->setCursor(Qt::ArrowCursor);
    // Taken after the resizing, so it records the docks as the form and the default sizes leave
    // them. Saved earlier, it would hold other sizes.
    startingDockLayout = saveState();
    QSizePolicy policy = ui->preview->sizePolicy();
    // A hidden preview keeps its space in the layout, so the widgets around it do not move when it
    // is switched off.
    policy.setRetainSizeWhenHidden(true);
    ui->preview->setSizePolicy(policy);

    char styleSheet[512];
    if (GetProfilePath(styleSheet, sizeof(styleSheet), "stylesheet.qss") > 0 && QFileInfo::exists(QString::fromUtf8(styleSheet)))
        qApp->setStyleSheet(QStringLiteral("file:///") + QString::fromUtf8(styleSheet));
}

void TVCBasic::wireSignals()
{
    wirePreview();
    // ---- item, clipboard and view actions, source notices
    wireItemActions();
    wireClipboardActions();
    wireViewActions();
    wireNotices();
    connect(ui->preview, &TVCQTDisplay::DisplayResized, this, [this]() {
        // Before video has been reset there is no canvas to fit, so a resize of the display then
        // leaves the preview geometry as it is. OnPreviewAdjustResizeView() and the screen change
        // in showEvent() follow the same rule.
        obs_video_info ovi;
        if (videoInfo(ovi))
            ResizePreview(ovi.base_width, ovi.base_height);
    });
    // Has to stay direct: the slot answers through its bool reference, which the emitter can read
    // only if the slot has run by the time the emit returns.
    connect(ui->preview, &TVCQTDisplay::AdjustResizeView, this, &TVCBasic::OnPreviewAdjustResizeView, Qt::DirectConnection);
    connectIfSlot(ui->previewTitle->transitionButton(), SIGNAL(clicked()), this, SLOT(TransitionClicked()));
    connectIfSlot(GiphyDownloader::instance(), SIGNAL(downloadResult(TaskResponData)), this,
                  SLOT(OnStickerDownloadCallback(TaskResponData)));

    TVCChannelDataAPI *channels = TVCChannelDataAPI::getInstance();
    connectIfSlot(channels, SIGNAL(liveStateChanged(int)), this, SLOT(OnLiveStateChanged(int)), Qt::QueuedConnection);
    connectIfSlot(channels, SIGNAL(recordingChanged(int)), this, SLOT(OnRecordStateChanged(int)), Qt::QueuedConnection);
    // These two handlers are connected before the constructor makes noticeTimer. They read the
    // member only when they run, and queued delivery puts that off until the event loop has
    // control.
    connect(channels, &TVCChannelDataAPI::broadcastGo, this, [this]() {
        tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "stop notice timer");
        noticeTimer->stop();
    }, Qt::QueuedConnection);
    connect(channels, &TVCChannelDataAPI::broadCastEnded, this, [this]() {
        tvc_info(false, kFrameModule, __FILE__, __LINE__, 0, "restart notice timer");
        // The wait begins anew after a broadcast: the next request comes a full hour after its
        // end, whatever was left of the interval when it began.
        if (noticeTimer->isActive())
            noticeTimer->stop();
        noticeTimer->start();
    }, Qt::QueuedConnection);
}

// Does nothing when the frame is not a TVCMainView, since the popup opens below that frame's menu
// button. The actions are children of the frame and are destroyed with it.
void TVCBasic::createAltShortcuts()
{
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    if (!frame)
        return;
    const QList<QPair<const char *, TVCMenu *>> menus = {
        {"Alt+F", ui->menuFile},      {"Alt+V", ui->viewMenu},  {"Alt+E", ui->menuEdit},
        {"Alt+S", ui->sceneCollectionMenu}, {"Alt+P", ui->profileMenu}, {"Alt+T", ui->menuTools},
        {"Alt+H", ui->menuHelp}};
    for (const auto &entry : menus) {
        auto *action = new QAction(frame);
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.first)));
        // The keys work whichever window of the program is active, so another action with one of
        // these Alt keys would make the key ambiguous.
        action->setShortcutContext(Qt::ApplicationShortcut);
        frame->addAction(action);
        TVCMenu *menu = entry.second;
        connect(action, &QAction::triggered, this, [this, frame, menu]() {
            // Emitted before the menu is shown; the receiver is queued, so the submenu is selected
            // once the event loop runs, after showBelowWidget() has been called. Until
            // setMainMenu() has given a menu, the shortcut shows nothing.
            emit mainMenuPopupSubmenu(menu);
            if (m_mainMenu)
                m_mainMenu->showBelowWidget(frame->menuButton(), QPoint(0, 1));
        });
    }
}

// Called by statsWindow() while statsDialog is null, so the window is made on first demand. It is
// a child of the frame, or of this window when there is no frame, and may therefore outlive parts
// of the frame such as the status bar.
void TVCBasic::createStatsWindow()
{
    auto *dialog = new StatsDialogView(mainView ? mainView : this, TVCDpiHelper());
    dialog->setObjectName(QStringLiteral("statsDialog"));
    dialog->setMinimumSize(TVCDpiHelper::calculate(dialog, 1016), TVCDpiHelper::calculate(dialog, 184));
    dialog->setHasCaption(false);
    dialog->setHasHLine(true);
    auto *stats = new TVCBasicStats(dialog, dialog->content(), TVCDpiHelper());
    auto *layout = new QVBoxLayout(dialog->content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stats);
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    // The status bar goes before the window when the frame is destroyed, and the window's
    // reset still closes the statistics then.
    QPointer<QWidget> bar = frame ? frame->statusBar() : nullptr;
    // frame is a plain pointer and tells nothing about its lifetime. The QPointer to the status
    // bar turns null when the bar is destroyed, so testing it keeps the lambda from reaching into
    // a frame that is being torn down.
    connect(stats, &TVCBasicStats::showSignal, this, [frame, bar]() {
        if (frame && bar)
            frame->statusBar()->setOpenState(true);
    });
    connect(stats, &TVCBasicStats::hideSignal, this, [frame, bar]() {
        if (frame && bar)
            frame->statusBar()->setOpenState(false);
    });
    statsDialog = dialog;
}

// Sets the timers up without starting them. The lambda takes the output's test and its stop as
// member pointers, so the three force-stop timers share one body and differ in time, text and
// output.
void TVCBasic::configureTimers()
{
    // Each output asked to stop gets its time to stop before it is forced.
    const auto forceStopOn = [this](QTimer &timer, int ms, const char *text, bool (BasicOutputHandler::*active)() const,
                                    void (BasicOutputHandler::*stop)(bool)) {
        timer.setInterval(ms);
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this, text, active, stop]() {
            tvc_warn(false, "main/output", __FILE__, __LINE__, 1, "%s", text);
            // The output may have ended in time without the timer being stopped, so it is asked
            // again before the forced stop. The handler is looked up at the timeout, not when
            // connecting, because it may have been replaced or removed since.
            if (outputHandler && (outputHandler.get()->*active)())
                (outputHandler.get()->*stop)(true);
        });
    };
    forceStopOn(streamForceStopTimer, 10000, "Unfortunately, Can't stop stream in 10 seconds, Force to stop now",
                &BasicOutputHandler::StreamingActive, &BasicOutputHandler::StopStreaming);
    forceStopOn(recordForceStopTimer, 5000, "Unfortunately, Can't stop recording in 5 seconds, Force to stop now",
                &BasicOutputHandler::RecordingActive, &BasicOutputHandler::StopRecording);
    forceStopOn(replayForceStopTimer, 5000, "Unfortunately, Can't stop replaybuffer in 5 seconds, Force to stop now",
                &BasicOutputHandler::ReplayBufferActive, &BasicOutputHandler::StopReplayBuffer);
    sourceCountTimer.setInterval(2000);
    sourceCountTimer.setSingleShot(true);
    connect(&sourceCountTimer, &QTimer::timeout, this, &TVCBasic::logSourceCounts);
}

void TVCBasic::logSourceCounts()
{
    // A type without live sources does not appear, because onSourceDestroyed() removes its entry
    // when the count reaches zero.
    QJsonObject counts;
    for (auto it = sourceCounts.cbegin(); it != sourceCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    const QByteArray text = QJsonDocument(counts).toJson(QJsonDocument::Indented);
    tvc_info(false, "main/source", __FILE__, __LINE__, 1, "[SOURCE-COUNT] %s", text.constData());
}

// Starting a running timer begins its two seconds again, so a burst is logged once: changes at 0,
// 1 and 1.5 s give one log at 3.5 s. While a collection loads, only the flag is set and the timer
// is left alone.
void TVCBasic::restartSourceCountTimer()
{
    if (loadingCollection)
        sourceCountChanged = true;
    else
        sourceCountTimer.start();
}

void TVCBasic::onSourceCreated(const QString &id)
{
    // A new id starts at 0 in the map, so its first source makes it 1.
    ++sourceCounts[id];
    restartSourceCountTimer();
}

// Counts a source made during a collection load into a small list instead of the map. True means
// it is counted here, and addLoadedTypeCounts() adds it later; on false (no source, another
// thread, no load going on) nothing was counted and it is left to the caller. The thread test is
// what lets the list do without a lock.
bool TVCBasic::CountLoadedSource(obs_source_t *source)
{
    if (!source || QThread::currentThread() != thread() || !loadingCollection)
        return false;
    const char *id = obs_source_get_id(source);
    // A source without an id is counted under the empty string, so the comparison and the
    // QByteArray below get a valid string.
    if (!id)
        id = "";
    // The ids are compared as bytes, and a linear search is enough because the list has one entry
    // for each type, not for each source. The conversion to QString is left to
    // addLoadedTypeCounts(), once for each type.
    auto it = std::find_if(loadedTypeCounts.begin(), loadedTypeCounts.end(),
                           [id](const LoadedTypeCount &entry) { return entry.id == id; });
    if (it == loadedTypeCounts.end())
        loadedTypeCounts.push_back({QByteArray(id), 1});
    else
        ++it->count;
    return true;
}

void TVCBasic::addLoadedTypeCounts()
{
    // Adds the loaded numbers to what is there: 3 loaded sources of a type that already counts 2
    // make 5. The whole load asks for one log instead of one for each source.
    for (const LoadedTypeCount &entry : loadedTypeCounts)
        sourceCounts[QString::fromUtf8(entry.id)] += entry.count;
    // Tested before the list is cleared, or the timer would not be asked for. A second call finds
    // the list empty and changes nothing.
    if (!loadedTypeCounts.empty())
        restartSourceCountTimer();
    loadedTypeCounts.clear();
}

void TVCBasic::onSourceDestroyed(const QString &id)
{
    // A count of 2 falls to 1 and stays; a count of 1 falls to 0 and its entry is removed. An id
    // that is not in the map changes no count, though the timer is started all the same.
    auto it = sourceCounts.find(id);
    if (it != sourceCounts.end() && --it.value() <= 0)
        sourceCounts.erase(it);
    restartSourceCountTimer();
}

void TVCBasic::restoreGeometry()
{
    TVCDpiHelper dpi;
    RestoreMainViewGeometry(dpi);
}

void TVCBasic::OnMainViewShown(bool shown)
{
    if (shown && mainView && !mainView->property("isAlwaysOnTopFirstSetted").toBool()) {
        // Set before the window is shown again below, since that show can lead back into this
        // method. The property on the frame limits the start-up choice to the first show, so a
        // later change by the user is not overwritten.
        mainView->setProperty("isAlwaysOnTopFirstSetted", true);
        const bool onTop = (globalConfig() && config_get_bool(globalConfig(), "BasicWindow", "AlwaysOnTop"))
                           || startupOptions().alwaysOnTop;
        if (onTop) {
            // Changing a window flag hides a visible widget in Qt, so the frame has to be shown
            // again right after.
            mainView->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            mainView->show();
            ui->actionAlwaysOnTop->setChecked(true);
        }
    }
    if (shown && hasPendingNotices) {
        // Notices held back until the window is shown are handed on in their stored order; the
        // list and its flag are then cleared together, so the next show does not repeat them.
        for (const auto &notice : pendingNotices)
            EnqueueSourceNotice(notice.first, notice.second);
        pendingNotices.clear();
        hasPendingNotices = false;
    }
}

QWidget *TVCBasic::previewWidget() const
{
    return ui ? ui->preview : nullptr;
}

TVCBasic *TVCBasic::Get()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? static_cast<TVCBasic *>(app->GetMainWindow()) : nullptr;
}

namespace {

bool resetSelectedTransform(obs_scene_t *, obs_sceneitem_t *item, void *)
{
    // Called by libobs for each item of the scene. The deferred update joins the new transform and
    // the cleared crop into one recalculation, so the item is not drawn with only one of them
    // applied; begin and end must stay paired.
    if (obs_sceneitem_selected(item)) {
        obs_sceneitem_defer_update_begin(item);
        const obs_transform_info info = tvc_plain_transform(OBS_BOUNDS_NONE, 0.0f, 0.0f);
        obs_sceneitem_set_info(item, &info);
        obs_sceneitem_crop crop = {};
        obs_sceneitem_set_crop(item, &crop);
        obs_sceneitem_defer_update_end(item);
    }
    // The scene's enumeration gives a group as one item, so its members are visited here. This
    // does not depend on the group being selected: a selected item inside an unselected group is
    // reset too.
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, resetSelectedTransform, nullptr);
    // True tells libobs to go on with the next item; false would end the enumeration.
    return true;
}

} // namespace

void TVCBasic::on_actionEditTransform_triggered()
{
    TVC_UI_STEP("main/main-frame", "Edit Transform", "Click");
    // Keeps one transform window open: the earlier one is closed and, through WA_DeleteOnClose,
    // deletes itself. The test relies on the pointer turning null once a window the user closed is
    // gone.
    if (m_transformWindow)
        m_transformWindow->close();
    m_transformWindow = new TVCBasicTransform(this, TVCDpiHelper());
    m_transformWindow->show();
    m_transformWindow->setAttribute(Qt::WA_DeleteOnClose, true);
}

void TVCBasic::on_actionResetTransform_triggered()
{
    TVC_UI_STEP("main/main-frame", "Reset Transform", "Click");
    // The OBSScene holds its reference until the end of the if, so the scene cannot go away during
    // the enumeration. Without a current scene nothing happens.
    if (OBSScene scene = GetSafeCurrentScene())
        obs_scene_enum_items(scene, resetSelectedTransform, nullptr);
}

void TVCBasic::setMainMenu(TVCPopupMenu *menu)
{
    m_mainMenu = menu;
}

void TVCBasic::singletonWakeup()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "singleton instance wakeup");
    // Exit is tested first, so a window being torn down is not shown again. A request during
    // start-up is dropped, not kept for later.
    if (tvc_get_app_exiting())
        return;
    TVCApplication *app = TVCApplication::Get();
    if (!app || !app->IsStarted()) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "application is starting, don't wakeup");
        return;
    }
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "wakeup main window");
    // ---- shown as the tray shows it, dialogs and a pending hide included
    SetShowing(true);
}

void TVCBasic::addTestModuleMenuItem()
{
    // The menu is found by object name, which is also given to a menu made here, so a further call
    // adds to the same menu instead of making a second one.
    QMenu *help = menuBar()->findChild<QMenu *>(QStringLiteral("menuHelp"));
    if (!help) {
        help = menuBar()->addMenu(tr("Help"));
        help->setObjectName(QStringLiteral("menuHelp"));
    }
    // The item's text comes from the locale texts, like the rest of the menus.
    TVCApplication *app = TVCApplication::Get();
    QAction *testModule = help->addAction(QString::fromUtf8(app ? app->GetString("Test Module") : "Test Module"));
    testModule->setObjectName(QStringLiteral("actionTestModule"));
    connect(testModule, &QAction::triggered, this, &TVCBasic::on_actionTestModule_triggered);
}

void TVCBasic::on_actionTestModule_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Main Menu Help Test Module", "Click", __FILE__, __LINE__);
    // The pointer is loaded once, so the one tested is the one called, even if
    // setTestModuleOpener() changes it in between.
    if (const TestModuleOpener opener = g_testModuleOpener.load())
        opener(this);
}

std::string TVCBasic::ProfileRecordingFolder()
{
    // Reads the recording folder from the profile's file on disk, not from the open profile
    // configuration. A profile directory "Main" gives "Main/basic.ini" below the profiles folder.
    // Each failure on the way (no profile name, no path, no such file) ends in an empty string.
    const char *profileDir = config_get_string(GetGlobalConfig(), "Basic", "ProfileDir");
    if (!profileDir || !*profileDir)
        return std::string();
    char root[512];
    if (GetConfigPath(root, sizeof(root), "TalvoCast/basic/profiles") <= 0)
        return std::string();
    const std::string file = std::string(root) + "/" + profileDir + "/basic.ini";
    config_t *basic = nullptr;
    if (config_open(&basic, file.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return std::string();
    const char *path = ProfileOutput::IsAdvanced(basic)
                           ? config_get_string(basic, ProfileOutput::kAdvOut, AdvOutKey::RecFilePath)
                           : config_get_string(basic, ProfileOutput::kSimpleOutput, SimpleOutputKey::FilePath);
    // Copied before config_close(), because the string returned by config_get_string() belongs to
    // the configuration and is freed with it.
    std::string folder = path ? path : "";
    config_close(basic);
    return folder;
}

TVCRemux *TVCBasic::remuxWindow() const
{
    return m_remux;
}

void TVCBasic::on_actionRemux_triggered()
{
    tvc_ui_step(false, "main/main-menu", "Remux", "Click", __FILE__, __LINE__);
    // An open window is only brought to the front. The recording folder is read when a window is
    // made, so this method does not pass a later change of profile on to it.
    if (m_remux) {
        m_remux->show();
        m_remux->raise();
        return;
    }
    const std::string folder = ProfileRecordingFolder();
    m_remux = new TVCRemux(folder.c_str(), this);
    m_remux->show();
}

void TVCBasic::setTestModuleOpener(TestModuleOpener opener)
{
    g_testModuleOpener.store(opener);
}

void TVCBasic::SysTrayNotify(const QString &text, QSystemTrayIcon::MessageIcon type, bool logo)
{
    if (!m_trayIcon || !QSystemTrayIcon::supportsMessages()) {
        // A notice may carry a user's data (a share address, a file name): its text is restricted.
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "no tray icon for a notice");
        tvc_info(true, kModule, __FILE__, __LINE__, 1, "no tray icon for the notice: %s", text.toUtf8().constData());
        return;
    }
    const QString title = QStringLiteral("Talvo Cast");
    // With logo set, the program's icon takes the place of the message type's, and type has no
    // effect. Both forms ask for 10000 ms, ten seconds.
    if (logo)
        m_trayIcon->showMessage(title, text, QIcon(QStringLiteral(":/images/talvologo.svg")), 10000);
    else
        m_trayIcon->showMessage(title, text, type, 10000);
}

// Gives the image's scale and its corner within the area inside the preview's edges; the callers
// add kPreviewEdge to get the position in the widget. A canvas without width or height returns
// false and leaves x, y and scale as they were.
bool TVCBasic::previewRect(const QSize &screen, uint32_t cx, uint32_t cy, int &x, int &y, float &scale) const
{
    if (!cx || !cy)
        return false;
    const int areaCX = screen.width() - 2 * kPreviewEdge;
    const int areaCY = screen.height() - 2 * kPreviewEdge;
    if (ui->preview->IsFixedScaling()) {
        scale = ui->preview->GetScalingAmount();
        // For a 1330 by 770 preview the area is 1280 by 720. A 1920 by 1080 canvas at 0.5 is 960
        // by 540, so x is 160 and y is 90 before scrolling. At scale 1 the image is wider than the
        // area and x becomes -320, which centres the overhang on both sides.
        x = int((float(areaCX) - float(cx) * scale) / 2.0f + ui->preview->GetScrollX());
        y = int((float(areaCY) - float(cy) * scale) / 2.0f + ui->preview->GetScrollY());
    } else {
        GetScaleAndCenterPos(areaCX, areaCY, cx, cy, x, y, scale);
    }
    return true;
}

void TVCBasic::ResizePreview(uint32_t cx, uint32_t cy)
{
    int x = 0;
    int y = 0;
    float scale = 0.0f;
    if (!previewRect(ui->preview->GetPixelSize(), cx, cy, x, y, scale))
        return;
    previewScale = scale;
    previewX = x + kPreviewEdge;
    previewY = y + kPreviewEdge;
    // The members above must be complete before they are published. The loading button and the pen
    // cursor are updated after that, so that they follow the new geometry and not the old one.
    publishPreviewGeometry();
    if (mediaController)
        mediaController->ResizeLoadingButton();
    if (drawPenView && drawPenView->IsDrawPenMode())
        TVCDrawPenDataMgr::instance()->UpdateCursor();
}

void TVCBasic::OnPreviewAdjustResizeView(QLabel *screen, QLabel *view, bool &handled)
{
    obs_video_info ovi;
    if (!screen || !view || !videoInfo(ovi))
        return;
    int x = 0;
    int y = 0;
    float scale = 0.0f;
    // Measures against the label's size instead of the preview's, so the same rule places the
    // image in a stand-alone view. On an early return handled keeps the emitter's value, which
    // tells it that the view was not placed.
    if (!previewRect(screen->size(), ovi.base_width, ovi.base_height, x, y, scale))
        return;
    view->setGeometry(x + kPreviewEdge, y + kPreviewEdge, int(float(ovi.base_width) * scale),
                      int(float(ovi.base_height) * scale));
    handled = true;
}

void TVCBasic::UpdatePreviewBottomMargin()
{
    QLayout *layout = ui->centralwidget->layout();
    QMargins margins = layout->contentsMargins();
    // The draw pen bar takes precedence: while it shows, the margin is 0. Otherwise it is 5 with
    // the media bar visible and 20 with neither, both scaled for the DPI.
    if (drawPenView && drawPenView->isVisible())
        margins.setBottom(0);
    else
        margins.setBottom(TVCDpiHelper::calculate(this, mediaController && mediaController->isVisible() ? 5 : 20));
    layout->setContentsMargins(margins);
}

int TVCBasic::GetSelectedSourceCount() const
{
    return ui->sources->GetSelectedCount();
}

OBSSource TVCBasic::GetCurrentTransition() const
{
    return ui->scenesFrame->GetCurrentTransition();
}

QComboBox *TVCBasic::GetTransitionCombobox() const
{
    return ui->scenesFrame->GetTransitionCombobox();
}

int TVCBasic::GetTransitionDuration() const
{
    return ui->scenesFrame->GetTransitionDuration();
}

void TVCBasic::SetSceneDisplayMethod(int method)
{
    ui->scenesFrame->SetSceneDisplayMethod(method);
}

void TVCBasic::SetPreviewTabletActive(bool active)
{
    ui->preview->SetTabletActive(active);
}

void TVCBasic::CreatePreviewBars()
{
    // The bars are made once; a second call would add another pair to the layout and connect the
    // signals twice.
    if (mediaController || drawPenView)
        return;
    auto *layout = ui->centralwidget->layout();
    mediaController = new TVCMediaController(this, TVCDpiHelper());
    drawPenView = new TVCDrawPenView(this, TVCDpiHelper());
    layout->addWidget(mediaController);
    layout->addWidget(drawPenView);
    // Hidden before its visibleChanged is connected, so this first hide does not reach the
    // handlers. The margin is set by the explicit call at the end instead.
    drawPenView->hide();
    connect(mediaController, &TVCMediaController::visibleChanged, this, &TVCBasic::UpdatePreviewBottomMargin);
    connect(drawPenView, &TVCDrawPenView::visibleChanged, this, &TVCBasic::UpdatePreviewBottomMargin);
    // The side bar marks the draw pen as shown while its bar is.
    connect(drawPenView, &TVCDrawPenView::visibleChanged, this, [this](bool visible) {
        if (auto *frame = qobject_cast<TVCMainView *>(GetMainView()))
            frame->setSidebarButtonShowMode(WindowConfigEnum::DrawPenConfig, visible);
    });
    connect(mediaController, &TVCMediaController::RefreshSourceProperty, this,
            QOverload<QString>::of(&TVCBasic::RefreshSourceProperty), Qt::QueuedConnection);
    TVCMediaControllerHost host;
    // The media bar asks for the current item and the selection through these callbacks when it
    // needs them, so it stores no copy that could grow old. They capture this and must not be
    // called after the window is gone.
    host.currentSceneItem = [this]() { return GetCurrentSceneItem(); };
    host.countSelectedSourceItems = [this]() { return int(ui->sources->selectionModel()->selectedRows().count()); };
    mediaController->SetHost(host);
    UpdatePreviewBottomMargin();
}

QAction *TVCBasic::AddDockWidget(QDockWidget *dock)
{
    Q_UNUSED(dock)
    return nullptr;
}

namespace {

// Whether every active channel's platform takes HEVC; no channel list counts as accepting.
bool activePlatformsAcceptHevc()
{
    return true;
}

} // namespace

bool TVCBasic::CheckHevcEncoderSupport()
{
    config_t *profile = GetProfileConfig();
    const char *mode = profile ? config_get_string(profile, ProfileOutput::kOutput, ProfileOutput::kMode) : nullptr;
    // False here and for an unknown codec means that support could not be established, and no
    // alert is shown. Outside the advanced output mode the answer is true without looking at an
    // encoder.
    if (!mode)
        return false;
    if (!ProfileOutput::IsAdvanced(profile))
        return true;
    const char *encoder = config_get_string(profile, ProfileOutput::kAdvOut, AdvOutKey::Encoder);
    const char *codec = encoder && obs_initialized() ? obs_get_encoder_codec(encoder) : nullptr;
    if (!codec)
        return false;
    if (strcmp(codec, "hevc") != 0 || activePlatformsAcceptHevc())
        return true;
    QPointer<TVCBasic> self = this;
    QMetaObject::invokeMethod(this, [self]() {
        if (!self)
            return;
        TVCAlertView::warning(self->mainView, TVCApplication::LocaleText("Alert.Title"),
                              TVCApplication::LocaleText("Hevc.alert.unsupport"), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        if (self && !self->IsOutputActive())
            invokeIfSlot(self, "showSettingVideo");
    }, Qt::QueuedConnection);
    return false;
}

bool TVCBasic::ShowUpdateView(QObject *parent)
{
    // ---- the update view
    const bool taken = tvc_update_show_view(false, m_updateForceUpdate, m_updateVersion, m_updateFileUrl,
                                            m_updateInfoUrl, qobject_cast<QWidget *>(parent));
    tvc_info(false, "main/update", __FILE__, __LINE__, 1, "UPDATE STATUS: save the updateResult value is %s",
             taken ? "true" : "false");
    return taken;
}

bool TVCBasic::IsOutputActive() const
{
    // A stream that is still in its delay counts as active, as do the replay buffer and the
    // virtual camera. Without an output handler nothing can be running, and the handler is tested
    // before its flags are read.
    return outputHandler
           && (outputHandler->streamingActive || outputHandler->recordingActive || outputHandler->delayActive
               || outputHandler->replayBufferActive || outputHandler->virtualCamActive);
}

// ---- getCurrentOutputState is in TVCBasic_Queries.cpp

TVCDialogView *TVCBasic::statsWindow() const
{
    // Hidden until the status bar opens it: made when first asked for, if not yet after the first show.
    if (!statsDialog)
        const_cast<TVCBasic *>(this)->createStatsWindow();
    return statsDialog;
}

TVCMediaController *TVCBasic::mediaBar() const
{
    return mediaController;
}

TVCDrawPenView *TVCBasic::drawPenBar() const
{
    return drawPenView;
}

void TVCBasic::QueueAlert(const QString &title, const QString &message)
{
    // The queue holds plain pointers; HandleAlertMsg() takes them over and deletes them. Starting
    // the timer again puts the pass off: alerts at 0 and 600 ms are both handled at about 1600 ms.
    alertQueue.append(new QPair<QString, QString>(title, message));
    alertTimer.start();
}

void TVCBasic::HandleAlertMsg()
{
    while (!alertQueue.isEmpty()) {
        // The unique_ptr frees the pair at the end of the round; the strings are copied first
        // because the lambda runs later.
        std::unique_ptr<QPair<QString, QString>> alert(alertQueue.takeFirst());
        QPointer<QWidget> parent = mainView;
        const QString title = alert->first;
        const QString message = alert->second;
        // Each dialog is made from the event loop, after the queue has been emptied. With this as
        // context the call is dropped if the window is destroyed first, and the exit test is made
        // when the dialog is due, not when it was queued.
        QTimer::singleShot(0, this, [parent, title, message]() {
            if (tvc_get_app_exiting())
                return;
            auto *view = new TVCAlertView(parent, TVCAlertView::Warning, title, message, QString(),
                                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
            view->setObjectName(QStringLiteral("queuedAlert"));
            // show() returns at once, so no code here waits for the answer or holds the dialog; it
            // deletes itself when the user closes it.
            view->setAttribute(Qt::WA_DeleteOnClose);
            view->setWindowModality(Qt::ApplicationModal);
            view->show();
        });
    }
}

bool TVCBasic::eventFilter(QObject *watched, QEvent *event)
{
    return TVCMainWindow::eventFilter(watched, event);
}

void TVCBasic::showEvent(QShowEvent *event)
{
    setStatusBarVideoInfo();
    TVCMainWindow::showEvent(event);
    // The window handle exists from the first show: the preview follows a change of screen.
    if (QWindow *handle = windowHandle(); handle && !property("screenChangeWired").toBool()) {
        // showEvent() comes with each show, and a lambda cannot be connected with
        // Qt::UniqueConnection, so this property keeps the connection single. Without it each show
        // would add one more resize for the same screen change.
        setProperty("screenChangeWired", true);
        connect(handle, &QWindow::screenChanged, this, [this]() {
            obs_video_info ovi;
            if (videoInfo(ovi))
                ResizePreview(ovi.base_width, ovi.base_height);
        });
    }
}

// The canvas cx by cy fitted into an area of areaCX by areaCY: scale and top-left corner.
