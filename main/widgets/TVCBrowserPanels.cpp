#include "TVCBrowserPanels.h"

#include "TVCApplication.h"
#include "browser-panel.h"
#include "frontkit.h"
#include "log-setup.h"
#include "qt-wrappers.h"
#include "UserDataProtection.h"

#include <QMap>

#include <util/config-file.h>

#include <cstdio>
#include <optional>
#include <random>

QCef *cef = nullptr;
// The engine object owns every store; these only point at them.
QCefCookieManager *dockCookieManager = nullptr;

namespace {

constexpr const char *kPanelsModule = "Cookie Manager Module";
constexpr const char *kKeltoTvPanel = "KELTO TV";
// The sign-in cookies of the maker's TV service, in the order they are deleted and set.
constexpr const char *kKeltoCookies[] = {"KID_SES", "KID_AUT", "kid_inf"};

// Entries stay for the whole run: a store that failed to be made stays null.
QMap<QString, QCefCookieManager *> panelCookieManagers;

config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

QString panelStoragePath(const QString &panelName)
{
    const char *id = config_get_string(globalConfig(), "Panels", "CookieId");
    return QStringLiteral("talvo_profile_cookies/") + QString::fromUtf8(id ? id : "") + panelName;
}

// Until the engine is ready; behind a modal message when it is still starting.
void waitForBrowserEngine()
{
    if (!cef->initBrowser())
        ExecuteBlocking([] { cef->waitForBrowserInit(); }, QObject::tr("BrowserPanelInit.Title"),
                        QObject::tr("BrowserPanelInit.Text"));
}

} // namespace

void EnsurePanelCookieId()
{
    config_t *global = globalConfig();
    if (!global || config_has_user_value(global, "Panels", "CookieId"))
        return;
    std::random_device device;
    std::mt19937_64 generator(device());
    char id[32];
    snprintf(id, sizeof(id), "%16llX", static_cast<unsigned long long>(generator()));
    TVC_INFO("CookieModule", "create a new CookieId = %s", id);
    config_set_string(global, "Panels", "CookieId", id);
    config_save_safe(global, "tmp", nullptr);
}

void InitBrowserPanelBlocking()
{
    if (!cef)
        return;
    waitForBrowserEngine();
    EnsureDockCookieManager();
}

void EnsureDockCookieManager()
{
    if (!cef || dockCookieManager)
        return;
    EnsurePanelCookieId();
    dockCookieManager = cef->createCookieManager(panelStoragePath(QString()).toStdString(), false);
}

void ClearDockCookies()
{
    if (dockCookieManager)
        dockCookieManager->deleteCookies("", "");
}

void DeletePanelCookieManager()
{
    if (!dockCookieManager)
        return;
    dockCookieManager->flushStore();
    dockCookieManager = nullptr;
}

QCefCookieManager *GetPanelCookieManager(const QString &panelName)
{
    if (!cef)
        return nullptr;
    const QByteArray name = panelName.toUtf8();
    if (!panelCookieManagers.contains(panelName)) {
        waitForBrowserEngine();
        CreatePanelCookieManager(panelName);
        TVC_INFO(kPanelsModule, "the cookie manager is new create, the pannel name is %s", name.constData());
    } else {
        TVC_INFO(kPanelsModule, "the cookie manager has been exit, the pannel name is %s", name.constData());
    }
    return panelCookieManagers.value(panelName, nullptr);
}

void CreatePanelCookieManager(const QString &panelName)
{
    if (!cef)
        return;
    EnsurePanelCookieId();
    const QString path = panelStoragePath(panelName);
    panelCookieManagers.insert(panelName, cef->createCookieManager(path.toStdString(), false));
    // Into this name's own store: another letter case has a store of its own.
    if (panelName.compare(QLatin1String(kKeltoTvPanel), Qt::CaseInsensitive) == 0)
        InjectKeltoTvLoginCookies(panelName);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    TVC_INFO(kPanelsModule, "create new cookie mangaer ; save path = %s", last.toUtf8().constData());
}

void ClearPanelCookies(const QString &panelName)
{
    TVC_INFO(kPanelsModule, "delete pannel cookie: paltform/channel name is %s ", panelName.toUtf8().constData());
    if (QCefCookieManager *store = GetPanelCookieManager(panelName))
        store->deleteCookies("", "");
}

void tvc_delete_panel_cookies(const QString &url, const QString &cookieName)
{
    if (!dockCookieManager)
        InitBrowserPanelBlocking();
    if (dockCookieManager)
        dockCookieManager->deleteCookies(url.toStdString(), cookieName.toStdString());
}

void InjectKeltoTvLoginCookies(const QString &panelName)
{
    QCefCookieManager *store = GetPanelCookieManager(panelName);
    if (!store)
        return;
    const std::string url = tvc_get_varno_connection().gatewayUrl.toStdString();
    for (const char *name : kKeltoCookies)
        store->deleteCookies(url, name);

    // The TV service's login plug-in keeps them in the global configuration, each protected for
    // the user; one that cannot be opened is not set.
    config_t *global = globalConfig();
    if (!global || !config_has_user_value(global, "keltoCookie", "KID_SES"))
        return;
    // The maker's web sign-in domain is a service setting; empty: cookies of the gateway's host.
    const std::string domain = tvc_get_service_setting(QStringLiteral("KeltoCookieDomain")).toStdString();
    for (const char *name : kKeltoCookies) {
        const char *stored = config_get_string(global, "keltoCookie", name);
        const std::optional<QString> value = tvc::platform::unprotectTextForUser(QString::fromUtf8(stored ? stored : ""));
        if (!value) {
            TVC_WARN(kPanelsModule, "the stored sign-in cookie %s cannot be read", name);
            continue;
        }
        store->setCookie(url, name, value->toStdString(), domain, "/", true, false);
    }
}
