#pragma once
// The browser plug-in's panel object and the browser panels' cookie stores on it: one store shared
// by the browser docks and one per named panel. Main thread only.

#include <QString>

class QCef;
class QCefCookieManager;

// The browser plug-in's panel object, set by the main window's start-up: an object that starts the
// plug-in's engine on first use; null without the plug-in.
extern QCef *cef;
// The browser docks' shared store; null until first needed and after DeletePanelCookieManager.
extern QCefCookieManager *dockCookieManager;

// Starts the browser engine when needed, waiting behind a modal message while it starts, and
// makes the browser docks' cookie store; nothing without the browser plug-in.
void InitBrowserPanelBlocking();
// Makes "Panels"/"CookieId" of the global configuration once and saves the configuration.
void EnsurePanelCookieId();
void EnsureDockCookieManager();
void ClearDockCookies();
// Flushes the browser docks' store and lets go of it (the browser object keeps the stores).
void DeletePanelCookieManager();
// The store of a named panel, made on first use; null without the browser plug-in.
QCefCookieManager *GetPanelCookieManager(const QString &panelName);
void CreatePanelCookieManager(const QString &panelName);
void ClearPanelCookies(const QString &panelName);
// Deletes the cookies of the URL and name from the docks' store, made first when needed.
void tvc_delete_panel_cookies(const QString &url, const QString &cookieName);
// The TV service's sign-in cookies, protected in the global configuration, into that panel's store.
void InjectKeltoTvLoginCookies(const QString &panelName = QStringLiteral("KELTO TV"));
