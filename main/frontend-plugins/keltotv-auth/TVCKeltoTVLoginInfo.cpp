/*
 * Signs the user in to KELTO TV in the sign-in browser and keeps the resulting cookies.
 * loginWithAccount checks the service setting, forgets the former sign-in and opens the login page
 * with checkResult as its callback. checkResult lets the browser go on until the three sign-in
 * cookies are present, then fills the result and hands the page's cookies to storeCookies, which
 * writes them to the global configuration in protected form.
 */
#include "TVCKeltoTVLoginInfo.h"

#include "UserDataProtection.h"
#include "frontkit-channels.h"
#include "tvc-login-common.h"

#include <util/config-file.h>

namespace {

const char *const kSection = "keltoCookie";
const char *const kSignInCookies[] = {"KID_AUT", "KID_SES", "kid_inf"};

} // namespace

TVCKeltoTVLoginInfo *keltoTvLoginInfo()
{
    static TVCKeltoTVLoginInfo info;
    return &info;
}

QString TVCKeltoTVLoginInfo::name() const
{
    return QString::fromUtf8("KELTO TV");
}

QString TVCKeltoTVLoginInfo::icon(int) const
{
    return QString();
}

bool TVCKeltoTVLoginInfo::loginWithAccount(QJsonObject &result, UseFor, QWidget *parent) const
{
    const QString page = TVCNetUrlValues::CHANNEL_KELTOTV_LOGIN_ACT();
    // Comes before anything is removed, so a sign-in that is not set up leaves the stored cookies
    // as they were.
    if (!tvc::login::requireSettings(name(), {"KeltoTvLoginUrl"}))
        return false;
    if (config_t *global = tvc_get_global_config()) {
        for (const char *key : kSignInCookies)
            config_remove_value(global, kSection, key);
        config_save_safe(global, "tmp", nullptr);
    }
    del_pannel_cookies(name());
    return tvc_browser_view(result, QUrl(page, QUrl::TolerantMode), {}, name(), checkResult, parent, true);
}

TVCResultCheckingResult TVCKeltoTVLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                         const QMap<QString, QString> &cookies)
{
    // Presence is what counts: a cookie with an empty value passes.
    for (const char *key : kSignInCookies)
        if (!cookies.contains(QLatin1String(key)))
            return TVC_RESULT_CHECKING_CONTINUE;
    result.insert(QStringLiteral("channel_name"), QStringLiteral("KELTO TV"));
    // The return value is not used, so a sign-in succeeds even when its cookies could not be kept.
    storeCookies(cookies);
    // The three-argument arg() replaces all markers in one pass, so a "%2" inside a cookie value
    // stays as it is.
    result.insert(QStringLiteral("cookie"), QStringLiteral("KID_SES=%1\nkid_inf=%2\nKID_AUT=%3")
                                                .arg(cookies.value(QStringLiteral("KID_SES")),
                                                     cookies.value(QStringLiteral("kid_inf")),
                                                     cookies.value(QStringLiteral("KID_AUT"))));
    tvc::login::debugSuccess(pageUrl, result);
    return TVC_RESULT_CHECKING_DONE;
}

bool TVCKeltoTVLoginInfo::storeCookies(const QMap<QString, QString> &cookies)
{
    config_t *global = tvc_get_global_config();
    if (!global)
        return false;
    // All protected first, so that the section never holds a value in clear nor half a sign-in.
    QList<QPair<QByteArray, QByteArray>> protectedCookies;
    // Takes every cookie of the page, not only the three sign-in ones.
    for (auto it = cookies.cbegin(); it != cookies.cend(); ++it) {
        const std::optional<QString> value = tvc::platform::protectForUser(it.value());
        if (!value) {
            TVC_PLUGIN_LOG(TVC_LOG_WARN, "%s", "sign-in cookies not kept: no Secret Service to protect them");
            return false;
        }
        protectedCookies.append({it.key().toUtf8(), value->toUtf8()});
    }
    for (const auto &cookie : protectedCookies)
        config_set_string(global, kSection, cookie.first.constData(), cookie.second.constData());
    config_save_safe(global, "tmp", nullptr);
    return true;
}
