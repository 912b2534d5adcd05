#pragma once
// The studio's Qt application: owns the configuration handles, the text lookup, libobs, the main
// frame and the main window, and runs work queued to the main thread. The folders below reach
// it through TVCApplication (main/app/core).

#include "TVCApplication.h"

#include <QPluginLoader>

#include <obs.h>
#include <util/profiler.h>

#include <memory>
#include <string>

class TVCBasic;
class TVCMainView;
namespace tvc::platform {
class TerminationSignals;
}

class TVCApp : public TVCApplication {
    Q_OBJECT

public:
    TVCApp(int &argc, char **argv, profiler_name_store_t *store);
    ~TVCApp() override;

    bool AppInit();
    bool TVCInit();
    static bool StartupOBS(const char *locale, profiler_name_store_t *store);
    // obs_startup and the audio and video reset begun before the application object is made,
    // where all they read is known without it: Qt's X platform on DISPLAY, no --profile, and a
    // profile whose basic.ini names the canvas's sizes. TVCInit takes what was started.
    static void StartEngineBeforeApp(int argc, char **argv, profiler_name_store_t *store);

    // Theme, style sheet and locale (defined with the theme and locale code).
    bool InitTheme();
    bool LoadTheme(const QString &name, const QString &path) override;
    bool InitLocale();
    // Global configuration (defined with the configuration members).
    bool InitGlobalConfig();
    bool InitGlobalConfigDefaults();
    void OpenShoppingConfig() override;
    bool ApplyWatermarkSetting();

    TVCBasic *GetMainWindow() const;
    TVCMainView *GetMainView() const;
    // A termination signal that came while the program started is acted on here.
    void SetStarted(bool value);
    QPluginLoader &ThemePluginLoader() { return *themePluginLoader; }

    Q_INVOKABLE void UpdateHotkeyFocusSetting(bool reset);
    Q_INVOKABLE void UpdateHotkeyFocusSetting() { UpdateHotkeyFocusSetting(true); }
    Q_INVOKABLE void DisableHotkeys();

    bool event(QEvent *e) override;
    bool notify(QObject *obj, QEvent *e) override;

public slots:
    // Runs func; an empty function does nothing (it is logged, not thrown through the event loop).
    void Exec(VoidFunc func);
    void sessionExpiredhandler();

private:
    void applyHotkeyBackgroundRule(Qt::ApplicationState state);
    // SIGTERM, SIGINT or SIGHUP: an order to end, the main frame's close without its question.
    void onTerminationRequested(int signalNumber);

    profiler_name_store_t *profilerNameStore = nullptr;
    bool terminationPending = false;
    tvc::platform::TerminationSignals *terminationSignals = nullptr;
    std::unique_ptr<QPluginLoader> themePluginLoader;

    // ---- tests place a frame and window of their own as the application's
    friend class TVCAppTestAccess;
};

inline TVCApp *App()
{
    return static_cast<TVCApp *>(qApp);
}

// The libobs UI task handler: runs task(param) on the main thread through TVCApp::Exec.
void ui_task_handler(obs_task_t task, void *param, bool wait);
