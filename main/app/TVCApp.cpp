#include "TVCApp.h"

#include "TVCAction.h"
#include "CAutoRunWhenSecEnd.h"
#include "ExitWatchdog.h"
#include "GraphicsDisplay.h"
#include "ProcessPaths.h"
#include "locale-list.h"
#include "single-instance.h"
#include "HttpFunctions.h"
#include "LoginUserInfo.h"
#include "PluginPreloader.h"
#include "TVCAlertView.h"
#include "TVCBasic.h"
#include "TVCDpiHelper.h"
#include "TVCMainView.h"
#include "TVCFileDownloader.h"
#include "TVCModuleMonitor.h"
#include "TVCNetworkMonitor.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "TVCPopupMenu.h"
#include "TVCBasicStatusBar.h"
#include "TVCStudioAPI.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"
#include "motion-icon.h"
#include "obs-ext.h"
#include "obs-ext-outputs.h"
#include "platform-helpers.h"
#include "program-entry.h"
#include "cpu-usage-snapshot.h"
#include "crash-record.h"
#include "dpi-first-show.h"
#include "global-config.h"
#include "usage-statistics.h"
#include "user-dirs.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <qpa/qplatformnativeinterface.h>

#include <obs-nix-platform.h>

#include <util/dstr.h>
#include <util/util.hpp>
#include <util/profiler.hpp>

#include "ProcessPrivileges.h"
#include "TerminationSignals.h"

namespace {

const char *kModule = "main/main-frame";

void qtMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const QByteArray text = FilterSessionArguments(message).toLocal8Bit();
    if (type == QtWarningMsg &&
        (message.contains(QLatin1String("QMetaObject::invokeMethod: No such method")) ||
         message.contains(QLatin1String("QMetaMethod::invoke: Unable to handle unregistered datatype")))) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "%s", text.constData());
        return;
    }
    const char *prefix = "[QT::Debug] %s";
    switch (type) {
    case QtInfoMsg: prefix = "[QT::Info] %s"; break;
    case QtWarningMsg: prefix = "[QT::Warning] %s"; break;
    case QtCriticalMsg: prefix = "[QT::Critical] %s"; break;
    case QtFatalMsg: prefix = "[QT::Fatal] %s"; break;
    default: break;
    }
    tvc_debug(false, kModule, __FILE__, __LINE__, 1, prefix, text.constData());
}

} // namespace

void ui_task_handler(obs_task_t task, void *param, bool wait)
{
    VoidFunc func = [task, param]() { task(param); };
    QObject *app = qApp;
    if (!app)
        return;
    if (wait) {
        // From the main thread itself a blocking queued call would wait on itself.
        const bool sameThread = QThread::currentThread() == app->thread();
        QMetaObject::invokeMethod(app, "Exec",
                                  sameThread ? Qt::DirectConnection : Qt::BlockingQueuedConnection,
                                  Q_ARG(VoidFunc, func));
    } else {
        QMetaObject::invokeMethod(app, "Exec", Qt::AutoConnection, Q_ARG(VoidFunc, func));
    }
}

TVCApp::TVCApp(int &argc, char **argv, profiler_name_store_t *store)
    : TVCApplication(argc, argv), profilerNameStore(store),
      themePluginLoader(std::make_unique<QPluginLoader>())
{
    // Registered here as well as in TVCInit, so that work queued before TVCInit can travel.
    qRegisterMetaType<VoidFunc>("VoidFunc");
    QDir::setCurrent(applicationDirPath());

    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__,
                      "Start TalvoCast, Running as administrator: %s",
                      tvc::platform::runningAsAdministrator() ? "true" : "false");

    tvc::http::setDefaultRequestHeadersFactory([]() { return tvc_http_request_default_headers(true); });
    qInstallMessageHandler(qtMessageHandler);

    terminationSignals = new tvc::platform::TerminationSignals(this);
    if (!terminationSignals->isValid())
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "termination signals are not handled");
    connect(terminationSignals, &tvc::platform::TerminationSignals::terminationRequested, this,
            &TVCApp::onTerminationRequested);

    TVCNetworkMonitor::Instance()->Init();
    TVCModuleMonitor::Instance()->Start();

    // The fallback at once; the desktop theme's "obs" icon is looked up once the main view has
    // been shown (TVCInit), since the first look-up reads the icon themes' index files.
    setWindowIcon(QIcon(QStringLiteral(":/res/images/TalvoCast.ico")));

    if (tvc_is_dev_server()) {
        tvc_load_dev_server();
        enable_popup_messagebox(true);
    }
}

TVCApp::~TVCApp()
{
    tvc_info(false, "main/scene", __FILE__, __LINE__, 0, "TVCApp::~TVCApp");
    // The application's end is the program's, however it came (the exit sequence set this
    // already): work still queued, run by the destructions below, opens no page or question.
    tvc_set_app_exiting(true);

    TVCFileDownloader::instance()->Stop();
    TVCNetworkMonitor::Instance()->Clear();
    TVCModuleMonitor::Instance()->Stop();

    // The ducking opt-out lives in this process's environment and ends with it; writing the
    // environment now, beside the threads still running, would not be safe.

    if (sleepInhibitor) {
        os_inhibit_sleep_set_active(sleepInhibitor, false);
        os_inhibit_sleep_destroy(sleepInhibitor);
        sleepInhibitor = nullptr;
    }

    QString noTexts[5];
    WriteCrashActionEvent(false, noTexts);
    RemoveChildProcessRecord();

    if (startupState().fileMutex) {
        os_mutex_handle_close(startupState().fileMutex);
        startupState().fileMutex = nullptr;
    }

    themePluginLoader.reset();
    translatorHooks.clear();
    // The main window goes first, while its frame still stands: its destructor runs the posted
    // events, which must not reach a frame half destroyed. Both release their libobs objects
    // before shutdown.
    delete mainWindow.data();
    delete mainView.data();
    // Its libobs query goes before libobs's allocations are counted at the end of the entry.
    cpu_usage_sampler_stop();

    qInstallMessageHandler(nullptr);
    // libobs 29's shutdown reads its core before checking it: only a started libobs is shut down.
    if (obs_initialized()) {
        // It waits for every source a plug-in still destroys: bounded like the stages before it.
        ExitWatchdog watchdog;
        // Every output is released by now; what obs-ext still holds of them would count as leaks.
        obs_ext_release_gone_outputs();
        // A reset begun before the main window that no window took.
        TVCBasic::FinishEngineAhead();
        // Sources released since the main window's clearing are destroyed on libobs's own
        // thread: the shutdown beside that destruction trips libobs's assertions. A destruction
        // may release further sources, so the wait lasts until the queue stays empty.
        while (obs_wait_for_destroy_queue()) {
        }
        // The shutdown drops the graphics tasks still queued without running them (a window's
        // release of the textures it made there, which would count as leaks): one task waited
        // for runs those before it.
        struct obs_video_info ovi = {};
        if (obs_get_video_info(&ovi))
            obs_queue_task(OBS_TASK_GRAPHICS, [](void *) {}, nullptr, true);
        obs_shutdown();
    }
    // Plug-ins call the frontend API until their modules unload in the shutdown.
    TVCStudioAPI::Release();
    if (textLookup) {
        text_lookup_destroy(textLookup);
        textLookup = nullptr;
    }
    for (config_t **config : {&shoppingConfig, &cookiesConfig, &globalConfig}) {
        if (*config) {
            config_close(*config);
            *config = nullptr;
        }
    }
}

TVCBasic *TVCApp::GetMainWindow() const
{
    return static_cast<TVCBasic *>(TVCApplication::GetMainWindow());
}

TVCMainView *TVCApp::GetMainView() const
{
    return static_cast<TVCMainView *>(TVCApplication::GetMainView());
}

bool TVCApp::AppInit()
{
    ProfileScope("TVCApp::AppInit");

    if (!InitGlobalConfig())
        throw std::string("Failed to initialize global config");
    // Old log files go once the configuration says how many to keep; ours always stays.
    tvc_log_prune(static_cast<std::size_t>(config_get_uint(globalConfig, "General", "MaxLogs")));

    const char *untitled = GetString("Untitled");
    config_set_default_string(globalConfig, "Basic", "Profile", untitled);
    config_set_default_string(globalConfig, "Basic", "ProfileDir", untitled);
    config_set_default_string(globalConfig, "Basic", "SceneCollection", untitled);
    config_set_default_string(globalConfig, "Basic", "SceneCollectionFile", untitled);
    if (!config_has_user_value(globalConfig, "Basic", "Profile")) {
        config_set_string(globalConfig, "Basic", "Profile", untitled);
        config_set_string(globalConfig, "Basic", "ProfileDir", untitled);
    }
    if (!config_has_user_value(globalConfig, "Basic", "SceneCollection")) {
        config_set_string(globalConfig, "Basic", "SceneCollection", untitled);
        config_set_string(globalConfig, "Basic", "SceneCollectionFile", untitled);
    }

    // The audio-ducking opt-out was set by the entry (PrepareProcessEnvironment).
    UpdateHotkeyFocusSetting(false);

    MoveBasicProfiles();
    MoveBasicSceneCollections();
    if (!MakeUserProfileDirs())
        throw std::string("Failed to create profile directories");

    TVCPlatformApi::instance();
    TVCPlatformTalvo::instance();
    // Records of the start-up so far leave now: the deferred ones first, then the queued ones.
    tvc_action_deferred_ready();
    tvc_action_sender_ready();
    return true;
}

bool TVCApp::StartupOBS(const char *locale, profiler_name_store_t *store)
{
    if (obs_initialized())
        return true;
    char path[512];
    if (GetConfigPath(path, sizeof(path), "TalvoCast/plugin_config") <= 0)
        return false;
    // libobs draws through EGL on Qt's X server, on a connection of its own: it drops the events
    // waiting on its connection at each present, which on Qt's would be the windows' events.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        void *display = tvc::platform::graphicsDisplay();
        if (!display)
            return false;
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(display);
    }
    return obs_startup(locale, path, store);
}

void TVCApp::StartEngineBeforeApp(int argc, char **argv, profiler_name_store_t *store)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((!platform.isEmpty() && platform != "xcb") || qEnvironmentVariableIsEmpty("DISPLAY") ||
        !startupOptions().startingProfile.empty())
        return;
    // A second start only hands over to the first: no engine of its own.
    if (tvc::platform::NamedEvent::exists(QString::fromLatin1(k_single_instance_event_name)))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        for (const char *option : {"-platform", "-display"}) {
            if (arg == option || arg == QByteArray("-") + option)
                return;
        }
    }
    char path[512];
    if (GetConfigPath(path, sizeof(path), "TalvoCast/global.ini") <= 0)
        return;
    // A user's first start has no configuration yet: the engine starts with a new profile's
    // defaults.
    ConfigFile global;
    const bool firstStart = !QFileInfo::exists(QString::fromUtf8(path));
    if (!firstStart && (global.Open(path, CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS ||
                        !config_has_user_value(global, "Basic", "ProfileDir")))
        return;
    std::string locale;
    try {
        // Where the application object would make it current; data files are found from it.
        QDir::setCurrent(QFileInfo(tvc::platform::executablePath()).absolutePath());
        locale = InstallLocaleCode("en-US");
    } catch (...) {
        return;
    }
    const auto startup = [&locale, store]() {
        char modules[512];
        void *display = tvc::platform::graphicsDisplayBeforeQt();
        if (!display || GetConfigPath(modules, sizeof(modules), "TalvoCast/plugin_config") <= 0)
            return false;
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(display);
        return obs_startup(locale.c_str(), modules, store);
    };
    if (TVCBasic::StartEngineBeforeApp(firstStart ? nullptr : static_cast<config_t *>(global), startup))
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "engine start begun before the application");
}

bool TVCApp::TVCInit()
{
    ProfileScope("TVCApp::TVCInit");
    // libobs and the main window hold what they need once this returns.
    CAutoRunWhenSecEnd preloadStop([]() { PluginPreloader::Stop(); });

    setAttribute(Qt::AA_UseHighDpiPixmaps);
    qRegisterMetaType<VoidFunc>("VoidFunc");
    qRegisterMetaType<Qt::ApplicationState>();

    if (!StartupOBS(locale.c_str(), profilerNameStore)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "start obs config failed");
        tvc_send_analog(QStringLiteral("/talvopc/runapp"),
                        {{QStringLiteral("successFail"), false},
                         {QStringLiteral("failReason"), QStringLiteral("start obs config failed")}},
                        true);
        return false;
    }
    obs_set_ui_task_handler(ui_task_handler);

    const bool browserHWAccel = config_get_bool(globalConfig, "General", "BrowserHWAccel");
    obs_data_t *privateData = obs_data_create();
    obs_data_set_bool(privateData, "BrowserHWAccel", browserHWAccel);
    obs_apply_private_data(privateData);
    obs_data_release(privateData);

    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Current Date/Time: %s", now.constData());
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Browser Hardware Acceleration: %s",
             browserHWAccel ? "true" : "false");
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Portable mode: %s",
             IsPortableMode() ? "true" : "false");

    setQuitOnLastWindowClosed(false);

    // libobs's audio and video start on a worker while the main window is made; the window's
    // TVCInit takes them, and however this ends the worker is waited for.
    TVCBasic::StartEngineAhead();
    CAutoRunWhenSecEnd engineStart([]() { TVCBasic::FinishEngineAhead(); });

    auto *view = new TVCMainView(nullptr, TVCDpiHelper());
    // The view's first-show sheets while its tree is small: set once the main window is in, they
    // would style that whole tree again (the first show leaves sheets that came out the same).
    tvc::dpi::applyFirstShowStyleSheets(view);
    mainView = view;
    mainWindow = new TVCBasic(view, view->content(), TVCDpiHelper());
    tvc_log_flow_args(false, TVC_LOG_INFO, kModule, "AppInit", __FILE__, __LINE__,
                      "main window create success.");
    GetMainWindow()->menuBar()->hide();

    QPointer<TVCBasic> window = GetMainWindow();
    GetMainView()->setCloseEventCallback([window](QCloseEvent *event) {
        if (window)
            window->mainViewClose(event);
    });
    connect(GetMainView(), &TVCMainView::popupSettingView, GetMainWindow(), &TVCBasic::onPopupSettingView);
    connect(GetMainView(), &TVCMainView::sideBarButtonClicked, GetMainWindow(), &TVCBasic::OnSideBarButtonClicked);

    auto *layout = new QHBoxLayout(GetMainView()->content());
    layout->setContentsMargins(5, 0, 5, 5);
    layout->setSpacing(0);
    layout->addWidget(mainWindow, 1);

    GetMainView()->setAttribute(Qt::WA_DeleteOnClose, true);
    connect(mainView, &QObject::destroyed, this, &QCoreApplication::quit);
    connect(this, &QCoreApplication::aboutToQuit, this, [this]() {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "QCoreApplication::aboutToQuit");
        if (mainView) {
            tvc_warn(false, kModule, __FILE__, __LINE__, 0, "mainView is still valid");
            GetMainView()->close();
        }
    });

    const bool ok = GetMainWindow()->TVCInit();
    // The main view has been shown: the icon theme's look-ups follow it (the tray's, made right
    // after the show, has read the theme's index files already).
    setWindowIcon(QIcon::fromTheme(QStringLiteral("obs"), windowIcon()));
    tvc_motion_icon_init();

    GetMainView()->installEventFilter(GetMainView()->statusBar());

    TVCPlatformApi::instance()->initialize();
    tvc_log_flow_args(false, TVC_LOG_INFO, "PlatformService", "AppInit", __FILE__, __LINE__,
                      "Platform push flow interface instance initialization completed.");

    connect(this, &QGuiApplication::applicationStateChanged, this,
            &TVCApp::applyHotkeyBackgroundRule, Qt::DirectConnection);
    applyHotkeyBackgroundRule(applicationState());

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::steady_clock::now() - startupState().startTime);
    const std::string duration = std::to_string(seconds.count());
    tvc_logex(false, TVC_LOG_INFO, kModule, __FILE__, __LINE__, {{"duration", duration.c_str()}}, 0,
              "TalvoCast launch duration");
    tvc_send_analog(QStringLiteral("/talvopc/runapp"), {{QStringLiteral("successFail"), true}}, true);

    if (ok) {
        tvc_send_action_event(ActionEvent(QStringLiteral("use"), QStringLiteral("usage"),
                                          QString::fromLatin1(tvc_version_text()),
                                          LoginUserInfo::instance()->getHashedUserCode(),
                                          tvc_get_gcc_data(), true));

        auto *menu = new TVCPopupMenu(mainView, TVCDpiHelper());
        menu->setObjectName(QStringLiteral("mainMenu"));
        GetMainWindow()->setMainMenu(menu);
        TVCPopupMenu::bindToButton(menu, GetMainView()->menuButton(), QPoint(0, 1));
        GetMainWindow()->initMainMenu();
        tvc_flush_style(menu);

        if (GetMainView()->isVisible()) {
            GetMainWindow()->InitSideBarWindowVisible();
        } else {
            QPointer<TVCMainView> view = GetMainView();
            connect(GetMainView(), &TVCMainView::isshowSignal, this, [this, view](bool isShow) {
                if (!isShow || !view || view->property("sideBarWindowInitialized").toBool())
                    return;
                view->setProperty("sideBarWindowInitialized", true);
                if (mainWindow)
                    GetMainWindow()->InitSideBarWindowVisible();
            }, Qt::QueuedConnection);
        }

        GetMainWindow()->api()->dispatchFrontendEvent(5, {});
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "start channels update all rtmps .");

        GetMainWindow()->CreateHotkeys();
        obs_set_system_initialized(true);
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "System has been initialized.");
    } else {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0,
                 "mainview initialization failed, try to close mainview.");
        GetMainView()->close();
    }
    return !mainView.isNull();
}

void TVCApp::SetStarted(bool value)
{
    started = value;
    if (started && terminationPending) {
        terminationPending = false;
        QMetaObject::invokeMethod(this, [this]() { onTerminationRequested(0); }, Qt::QueuedConnection);
    }
}

void TVCApp::onTerminationRequested(int signalNumber)
{
    if (signalNumber != 0)
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "termination signal %d received", signalNumber);
    if (!started) {
        // Start-up (in a nested loop) goes on; the close comes once the program has started.
        terminationPending = true;
        return;
    }
    // An order to end: the close asks nothing, and every output ends in order.
    if (TVCBasic *window = GetMainWindow(); window && window->OrderExit())
        return;
    if (mainView)
        GetMainView()->close();
    else
        quit();
}

void TVCApp::Exec(VoidFunc func)
{
    if (!func) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "Exec: empty function ignored");
        return;
    }
    func();
}

void TVCApp::sessionExpiredhandler()
{
    TVCAlertView::warning(mainView, tr("Alert.Title"), tr("main.message.talvo.login.session.expired"),
                          QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    tvc_talvo_change_over_login_view();
}

void TVCApp::UpdateHotkeyFocusSetting(bool reset)
{
    if (!globalConfig)
        return;
    enableHotkeysInFocus = true;
    enableHotkeysOutOfFocus = true;
    emit HotKeyEnabled(true);

    const char *type = config_get_string(globalConfig, "General", "HotkeyFocusType");
    if (type && astrcmpi(type, "DisableHotkeysInFocus") == 0)
        enableHotkeysInFocus = false;
    else if (type && astrcmpi(type, "DisableHotkeysOutOfFocus") == 0)
        enableHotkeysOutOfFocus = false;
    if (reset)
        applyHotkeyBackgroundRule(applicationState());
}

void TVCApp::DisableHotkeys()
{
    enableHotkeysInFocus = false;
    enableHotkeysOutOfFocus = false;
    emit HotKeyEnabled(false);
    applyHotkeyBackgroundRule(applicationState());
}

void TVCApp::applyHotkeyBackgroundRule(Qt::ApplicationState state)
{
    // While the program is active its windows inject their presses (the hotkey event filter);
    // polling the keyboard as well would press a binding a second time, so polling serves only
    // the time the program is in the background.
    const bool active = state == Qt::ApplicationActive;
    if (obs_initialized())
        obs_hotkey_enable_background_press(!active && enableHotkeysOutOfFocus);
}

bool TVCApp::event(QEvent *e)
{
    if (mainWindow && (e->type() == QEvent::TabletEnterProximity ||
                       e->type() == QEvent::TabletLeaveProximity)) {
        GetMainWindow()->SetPreviewTabletActive(e->type() == QEvent::TabletEnterProximity);
        return true;
    }
    return QApplication::event(e);
}

bool TVCApp::notify(QObject *obj, QEvent *e)
{
    // Every thread's events pass here; only this thread's are announced, so the signal's
    // connections (made here) are never read from another thread while they change.
    if (QThread::currentThread() == thread())
        emit AppNotify(obj, e);
    return QApplication::notify(obj, e);
}
