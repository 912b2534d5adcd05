#pragma once
// What the login plug-ins share: the module exports that register their one login-info object,
// the picture of the plug-in's own data folder, and the Qt debug lines of the sign-in checks,
// which never show a query, a fragment, a cookie value or a token.

#include "frontkit-login.h"
#include "tvc-module-frame.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tvc::login {

// The file of the library's data folder (icon kind 2); "" when it is missing.
QString moduleFile(const char *file);

// The result object as debug lines show it: its keys, the values of "cookie", "access_token" and
// "channel_code" withheld.
QString resultForDebug(const QJsonObject &result);
// "<page> -----jump url----- <result>", the page without query and fragment.
void debugSuccess(const QString &pageUrl, const QJsonObject &result);
// The page without query and fragment.
void debugPage(const QString &pageUrl);

// Whether the [Services] settings the sign-in needs have values; otherwise the user is told that
// the feature's sign-in is not set up, and which of the keys to set in which file.
bool requireSettings(const QString &feature, const QStringList &keys);

} // namespace tvc::login

// obs_module_load registers the object (false when frontkit refuses it); obs_module_unload
// unregisters the same object.
#define TVC_LOGIN_MODULE_EXPORTS(object)                                                                        \
    bool obs_module_load(void)                                                                                 \
    {                                                                                                          \
        return tvc_register_login_info(object);                                                                \
    }                                                                                                          \
    MODULE_EXPORT void obs_module_unload(void)                                                                 \
    {                                                                                                          \
        tvc_unregister_login_info(object);                                                                     \
    }
