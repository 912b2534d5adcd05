/*
 * Gives the login modules their common helpers: finding a file of the module, writing debug lines
 * with sensitive values masked, and stopping a sign-in whose service settings are empty.
 */
#include "tvc-login-common.h"

#include "frontkit-channels.h"

#include <QDebug>

#include <obs-module.h>

namespace tvc::login {

QString moduleFile(const char *file)
{
    obs_module_t *module = tvc::plugin::module();
    char *path = module ? obs_find_module_file(module, file) : nullptr;
    if (!path)
        return QString();
    // Copied before bfree, because libobs hands the path over as memory the caller must free.
    const QString result = QString::fromUtf8(path);
    bfree(path);
    return result;
}

QString resultForDebug(const QJsonObject &result)
{
    QStringList parts;
    for (auto it = result.constBegin(); it != result.constEnd(); ++it) {
        const bool secret = it.key() == QLatin1String("cookie") || it.key() == QLatin1String("access_token")
                            || it.key() == QLatin1String("channel_code");
        // A value that is not a string shows as empty, since toString() does not convert it. For
        // example, {"access_token": "t", "channel_name": "Twitch"} gives "{access_token=***,
        // channel_name=Twitch}".
        parts << it.key() + QLatin1Char('=') + (secret ? QStringLiteral("***") : it.value().toString());
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

void debugSuccess(const QString &pageUrl, const QJsonObject &result)
{
    qDebug().noquote() << tvc_url_for_log(pageUrl) << "-----jump url-----" << resultForDebug(result);
}

void debugPage(const QString &pageUrl)
{
    qDebug().noquote() << tvc_url_for_log(pageUrl);
}

bool requireSettings(const QString &feature, const QStringList &keys)
{
    const QStringList missing = tvc_missing_service_keys(keys);
    if (missing.isEmpty())
        return true;
    tvc_notify_service_not_configured(feature, missing);
    return false;
}

} // namespace tvc::login
