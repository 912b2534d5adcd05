#pragma once
// The studio's Qt application: owns the configuration handles, the text lookup, libobs, the main
// frame and the main window, and runs work queued to the main thread.

#include "application.h"

#include <QApplication>
#include <QPluginLoader>
#include <QPointer>
#include <QRect>

#include <obs.h>
#include <util/config-file.h>
#include <util/platform.h>
#include <util/profiler.h>
#include <util/text-lookup.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class TVCBasic;
class TVCMainView;
namespace tvc::platform {
class TerminationSignals;
}

// A unit of work for the main thread; registered with Qt's meta-type system as "VoidFunc".
using VoidFunc = std::function<void()>;
Q_DECLARE_METATYPE(VoidFunc)

using TranslatorHook = std::function<bool(const char *key, const char **out)>;

class TVCApp : public tvc::Application<QApplication> {
    Q_OBJECT

public:
    TVCApp(int &argc, char **argv, profiler_name_store_t *store);
    ~TVCApp() override;

    bool AppInit();
    bool TVCInit();
    static bool StartupOBS(const char *locale, profiler_name_store_t *store);

    // Theme, style sheet and locale (defined with the theme and locale code).
    bool InitTheme();
    bool LoadTheme(const QString &name, const QString &path);
    bool InitLocale();
    // Global configuration (defined with the configuration code).
    bool InitGlobalConfig();
    bool InitGlobalConfigDefaults();
    void OpenShoppingConfig();
    bool ApplyWatermarkSetting();

    bool TranslateString(const char *key, const char **out) const;
    // The translation of key, or key itself when there is none.
    const char *GetString(const char *key) const;
    // The locale text of key through the running application object; the key itself without one
    // (tests of widgets that run without it).
    static QString LocaleText(const char *key);

    // The version number followed by " (64-bit, linux)".
    static std::string GetVersionString();
    const char *GetRenderModule() const;
    const char *InputAudioSource() const;
    const char *OutputAudioSource() const;
    bool IsPortableMode() const;
    void IncrementSleepInhibition();
    void DecrementSleepInhibition();
    static bool IsRectOnAnyScreen(const QRect &rect);

    config_t *GlobalConfig() const { return globalConfig; }
    config_t *CookiesConfig() const { return cookiesConfig; }
    config_t *ShoppingConfig() const { return shoppingConfig; }
    lookup_t *GetTextLookup() const { return textLookup; }
    const char *GetLocale() const { return locale.c_str(); }
    const char *GetTheme() const { return theme.c_str(); }
    TVCBasic *GetMainWindow() const;
    TVCMainView *GetMainView() const;
    bool IsStarted() const { return started; }
    // A termination signal that came while the program started is acted on here.
    void SetStarted(bool value);
    bool IsTrayMenuEnabled() const { return trayMenuEnabled; }
    std::deque<TranslatorHook> &TranslatorHooks() { return translatorHooks; }
    QPluginLoader &ThemePluginLoader() { return *themePluginLoader; }
    bool HotkeysEnabledInFocus() const { return enableHotkeysInFocus; }

    Q_INVOKABLE void UpdateHotkeyFocusSetting(bool reset);
    Q_INVOKABLE void UpdateHotkeyFocusSetting() { UpdateHotkeyFocusSetting(true); }
    Q_INVOKABLE void DisableHotkeys();

    bool event(QEvent *e) override;
    bool notify(QObject *obj, QEvent *e) override;

signals:
    void StyleChanged();
    void HotKeyEnabled(bool enabled);
    void AppNotify(void *obj, void *evt);

public slots:
    // Runs func; an empty function does nothing (it is logged, not thrown through the event loop).
    void Exec(VoidFunc func);
    void sessionExpiredhandler();

private:
    void applyHotkeyBackgroundRule(Qt::ApplicationState state);
    // SIGTERM, SIGINT or SIGHUP: an order to end, the main frame's close without its question.
    void onTerminationRequested(int signalNumber);

    std::string locale;
    std::string theme;
    config_t *globalConfig = nullptr;
    config_t *cookiesConfig = nullptr;
    config_t *shoppingConfig = nullptr;
    lookup_t *textLookup = nullptr;
    QPointer<TVCBasic> mainWindow;
    profiler_name_store_t *profilerNameStore = nullptr;
    QPointer<TVCMainView> mainView;
    bool started = false;
    bool terminationPending = false;
    tvc::platform::TerminationSignals *terminationSignals = nullptr;
    os_inhibit_t *sleepInhibitor = nullptr;
    int sleepInhibitRefs = 0;
    bool enableHotkeysInFocus = true;
    bool enableHotkeysOutOfFocus = true;
    bool trayMenuEnabled = true;
    std::deque<TranslatorHook> translatorHooks;
    std::unique_ptr<QPluginLoader> themePluginLoader;

    // ---- tests place a frame and window of their own as the application's
    friend class TVCAppTestAccess;
};

inline TVCApp *App()
{
    return static_cast<TVCApp *>(qApp);
}

// Null outside the studio's application object (before it, after it, or under another one).
inline config_t *GetGlobalConfig()
{
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    return app ? app->GlobalConfig() : nullptr;
}

// The libobs UI task handler: runs task(param) on the main thread through TVCApp::Exec.
void ui_task_handler(obs_task_t task, void *param, bool wait);
