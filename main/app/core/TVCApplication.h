#pragma once
// The application object as the studio's folders see it: its text lookup, the global and user
// configuration, the settings it keeps, the main frame and window and its notifications. TVCApp
// (main/app) is the one application that fills it in; under any other (tests of single
// features) Get() is null.

#include "application.h"

#include <QApplication>
#include <QPointer>
#include <QRect>

#include <util/config-file.h>
#include <util/platform.h>
#include <util/text-lookup.h>

#include <deque>
#include <functional>
#include <string>

class QWidget;
class TVCMainWindow;

// A unit of work for the main thread; registered with Qt's meta-type system as "VoidFunc".
using VoidFunc = std::function<void()>;
Q_DECLARE_METATYPE(VoidFunc)

using TranslatorHook = std::function<bool(const char *key, const char **out)>;

class TVCApplication : public tvc::Application<QApplication> {
    Q_OBJECT

public:
    using tvc::Application<QApplication>::Application;

    // The running studio application; null under any other application object.
    static TVCApplication *Get();

    // ---- text lookup: the plug-ins' translator hooks first, then the locale's texts.
    bool TranslateString(const char *key, const char **out) const;
    // The translation of key, or key itself when there is none.
    const char *GetString(const char *key) const;
    // The locale text of key through the running application object; the key itself without one
    // (tests of widgets that run without it).
    static QString LocaleText(const char *key);
    lookup_t *GetTextLookup() const { return textLookup; }
    const char *GetLocale() const { return locale.c_str(); }
    std::deque<TranslatorHook> &TranslatorHooks() { return translatorHooks; }

    // ---- configuration
    config_t *GlobalConfig() const { return globalConfig; }
    config_t *CookiesConfig() const { return cookiesConfig; }
    config_t *ShoppingConfig() const { return shoppingConfig; }

    // ---- settings and state
    // The version number followed by " (64-bit, linux)".
    static std::string GetVersionString();
    static bool IsRectOnAnyScreen(const QRect &rect);
    const char *GetTheme() const { return theme.c_str(); }
    virtual bool LoadTheme(const QString &name, const QString &path) = 0;
    // Starts the shopping-live configuration anew: its file deleted, the handle opened again.
    virtual void OpenShoppingConfig() = 0;
    const char *GetRenderModule() const;
    const char *InputAudioSource() const;
    const char *OutputAudioSource() const;
    bool IsPortableMode() const;
    void IncrementSleepInhibition();
    void DecrementSleepInhibition();
    bool IsStarted() const { return started; }
    bool IsTrayMenuEnabled() const { return trayMenuEnabled; }
    bool HotkeysEnabledInFocus() const { return enableHotkeysInFocus; }

    // ---- the main frame and the main window it holds; null before they exist and once gone.
    QWidget *GetMainView() const;
    TVCMainWindow *GetMainWindow() const;

signals:
    void StyleChanged();
    void HotKeyEnabled(bool enabled);
    void AppNotify(void *obj, void *evt);

protected:
    std::string locale;
    std::string theme;
    config_t *globalConfig = nullptr;
    config_t *cookiesConfig = nullptr;
    config_t *shoppingConfig = nullptr;
    lookup_t *textLookup = nullptr;
    QPointer<TVCMainWindow> mainWindow;
    QPointer<QWidget> mainView;
    bool started = false;
    os_inhibit_t *sleepInhibitor = nullptr;
    int sleepInhibitRefs = 0;
    bool enableHotkeysInFocus = true;
    bool enableHotkeysOutOfFocus = true;
    bool trayMenuEnabled = true;
    std::deque<TranslatorHook> translatorHooks;
};

// The global configuration (global.ini); null outside the studio's application object (before
// it, after it, or under another one).
inline config_t *GetGlobalConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}
