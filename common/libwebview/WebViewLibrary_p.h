#pragma once
// The library's process-wide state: the plug-in's engine object, the cookie stores by storage key,
// the live browser widgets, and libobs when the library started it. Application thread only.

#include <QMap>
#include <QSet>
#include <QString>

class QCef;
class QCefCookieManager;

namespace tvc::platform {
class X11Library;
}

namespace tvc::browser {

class BrowserWidgetImpl;

class WebViewLibrary {
public:
    static WebViewLibrary &instance();

    bool init(const QString &locale);
    // Keeps the locale: the engine starts when it is first needed.
    void initOnFirstUse(const QString &locale);
    QCef *qcef() const { return m_qcef; }
    // The engine, started now when the host put its start off until first use.
    QCef *qcefOnDemand();
    QCefCookieManager *getCookieManager(const QString &storagePath);
    static QString storageKey(const QString &storagePath);

    void addWidget(BrowserWidgetImpl *widget);
    void removeWidget(BrowserWidgetImpl *widget);

    // Run as the application object goes: page widgets, then the engine, then libobs.
    void teardown();

    static constexpr const char *kBrowserModule = "obs-browser.so";
    static constexpr const char *kObsLibrary = "libobs.so.0";

private:
    WebViewLibrary() = default;

    bool startObsAndLoadBrowser(const QString &locale);
    void *platformDisplay();

    QCef *m_qcef = nullptr;
    QString m_deferredLocale;
    bool m_deferred = false;
    void (*m_obsShutdown)() = nullptr;
    void *m_browserModule = nullptr;
    tvc::platform::X11Library *m_x11 = nullptr; // only for the display of its own
    void *m_ownDisplay = nullptr;
    int (*m_closeOwnDisplay)(void *) = nullptr;
    QMap<QString, QCefCookieManager *> m_cookieManagers;
    QSet<BrowserWidgetImpl *> m_widgets;
};

} // namespace tvc::browser
