#include "frontkit-login.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit_p.h"

#include "paths.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrlQuery>


TVCLoginInfo::TVCLoginInfo() = default;
TVCLoginInfo::~TVCLoginInfo() = default;

TVCLoginInfo::ChannelSupport TVCLoginInfo::channelSupport() const
{
    return ChannelSupportNone;
}

TVCLoginInfo::ImplementType TVCLoginInfo::loginWithAccountImplementType() const
{
    return ImplementSync;
}

bool TVCLoginInfo::loginWithAccount(QJsonObject &, UseFor, QWidget *) const
{
    return false;
}

void TVCLoginInfo::loginWithAccountAsync(const LoginCallback &done, UseFor purpose, QWidget *parent) const
{
    QJsonObject result;
    const bool ok = loginWithAccount(result, purpose, parent);
    if (done)
        done(ok, result);
}

QString TVCLoginInfo::rtmpUrl() const
{
    return QString();
}

bool TVCLoginInfo::rtmpView(QJsonObject &, UseFor, QWidget *) const
{
    return false;
}

bool tvc_register_login_info(TVCLoginInfo *info)
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c && info && c->tvc_register_login_info(info);
}

void tvc_unregister_login_info(TVCLoginInfo *info)
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_unregister_login_info(info);
}

int tvc_get_login_info_count()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_get_login_info_count() : 0;
}

TVCLoginInfo *tvc_get_login_info(int index)
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_get_login_info(index) : nullptr;
}

TVCLoginInfo *tvc_find_login_info(const QString &platform)
{
    const int count = tvc_get_login_info_count();
    for (int i = 0; i < count; ++i) {
        TVCLoginInfo *info = tvc_get_login_info(i);
        if (info && info->name().compare(platform, Qt::CaseInsensitive) == 0)
            return info;
    }
    return nullptr;
}

bool tvc_login_async(const TVCLoginInfo::LoginCallback &done, const QString &platform, TVCLoginInfo::UseFor purpose,
                     QWidget *parent)
{
    TVCLoginInfo *info = tvc_find_login_info(platform);
    if (!info) {
        tvc_warn(false, "Channels", __FILE__, __LINE__, 1, "no sign-in available for platform %s",
                 platform.toUtf8().constData());
        QString text = QCoreApplication::translate("frontkit", "Channels.Login.Unavailable");
        if (text.contains(QLatin1String("%1")))
            text = text.arg(platform);
        tvc_toast_message(TVC_TOAST_WARNING, text, 5000);
        if (done)
            done(false, QJsonObject());
        return false;
    }
    const TVCLoginInfo::LoginCallback once = frontkit_detail::answerOnce(done);
    tvc_info(false, "Channels", __FILE__, __LINE__, 2, "sign-in of %s for purpose %d", platform.toUtf8().constData(),
             int(purpose));
    if (info->loginWithAccountImplementType() == TVCLoginInfo::ImplementAsync) {
        info->loginWithAccountAsync(once, purpose, parent);
    } else {
        QJsonObject result;
        const bool ok = info->loginWithAccount(result, purpose, parent);
        once(ok, ok ? result : QJsonObject());
    }
    return true;
}

bool tvc_browser_view(QJsonObject &result, const QUrl &url, const std::map<std::string, std::string> &headers,
                      const QString &name, const TVCResultCheckingCallback &check, QWidget *parent, bool readCookies)
{
    return tvc_browser_view(result, url, headers, name, std::string(), check, parent, readCookies);
}

bool tvc_browser_view(QJsonObject &result, const QUrl &url, const std::map<std::string, std::string> &headers,
                      const QString &name, const std::string &script, const TVCResultCheckingCallback &check,
                      QWidget *parent, bool readCookies)
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    if (!c) {
        tvc_warn(false, "frontkit", __FILE__, __LINE__, 0, "sign-in browser asked for before the studio is running");
        return false;
    }
    return c->tvc_browser_view(result, url, headers, name, script, check, parent, readCookies);
}

namespace {

// The first value of the key in the query text, fully decoded; "" when absent.
QString queryValue(const QString &query, const QString &key)
{
    if (query.isEmpty())
        return QString();
    const QUrlQuery items(query);
    if (!items.hasQueryItem(key))
        return QString();
    return items.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

QString tvc_get_oauth_token_from_url(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QString fromFragment = queryValue(address.fragment(QUrl::FullyEncoded), QStringLiteral("access_token"));
    return fromFragment.isEmpty() ? queryValue(address.query(QUrl::FullyEncoded), QStringLiteral("access_token"))
                                  : fromFragment;
}

QString tvc_get_code_from_url(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QString fromQuery = queryValue(address.query(QUrl::FullyEncoded), QStringLiteral("code"));
    return fromQuery.isEmpty() ? queryValue(address.fragment(QUrl::FullyEncoded), QStringLiteral("code")) : fromQuery;
}

QString tvc_url_for_log(const QString &url)
{
    const QUrl address(url, QUrl::TolerantMode);
    if (!address.isValid()) {
        // Whatever it is, nothing after a "?" or "#" goes into a line.
        const int cut = url.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        return cut < 0 ? url : url.left(cut);
    }
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

ZorbiNotice tvc_get_zorbi_notice()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_get_zorbi_notice() : ZorbiNotice();
}

int tvc_alert_warning(const char *titleKey, const char *messageKey)
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_alert_warning(titleKey, messageKey) : 0;
}

void tvc_singleton_wakeup()
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_singleton_wakeup();
}

config_t *tvc_get_global_config()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->obs_frontend_get_global_config() : nullptr;
}

void tvc_notify_service_not_configured(const QString &feature, const QStringList &keys)
{
    const QString file = tvc_get_talvo_subpath(QStringLiteral("services.ini"));
    const QString names = keys.join(QStringLiteral(", "));
    const QString line = QStringLiteral("%1 is not configured: [Services] %2 empty in %3").arg(feature, names, file);
    tvc_warn(false, "frontkit", __FILE__, __LINE__, 1, "%s", line.toUtf8().constData());
    QString text = QCoreApplication::translate("frontkit", "Channels.Login.NotConfigured");
    text.replace(QLatin1String("%1"), feature);
    text.replace(QLatin1String("%2"), names);
    text.replace(QLatin1String("%3"), file);
    tvc_toast_message(TVC_TOAST_WARNING, text, 5000);
}

using frontkit_detail::addressOf;
using frontkit_detail::settingOf;

namespace TVCNetUrlValues {
QString CHANNEL_KELTOTV_LOGIN_ACT() { return settingOf("KeltoTvLoginUrl"); }
QString CHANNEL_ZORBI_LOGIN_ACT() { return settingOf("ZorbiLoginUrl"); }
QString TWITCH_OAUTH_ACT() { return addressOf("TwitchOAuthAddress"); }
QString TWITCH_REDIRECT_URI_ACT() { return settingOf("TwitchRedirectUri"); }
QString CHANNEL_CIRKLO_LOGIN_ACT() { return settingOf("CirkloLoginUrl"); }
QString CHANNEL_CIRKLO_ID_ACT() { return settingOf("CirkloClientId"); }
QString CHANNEL_CIRKLO_REDIRECTURL_ACT() { return settingOf("CirkloRedirectUrl"); }
QString FACEBOOK_OAUTH_ACT() { return addressOf("FacebookOAuthAddress"); }
QString CHANNEL_FACEBOOK_CLIENT_ID_ACT() { return settingOf("FacebookClientId"); }
QString CHANNEL_FACEBOOK_REDIRECTURL_ACT() { return settingOf("FacebookRedirectUrl"); }
QString CHANNEL_FACEBOOK_SECRET_ACT() { return settingOf("FacebookClientSecret"); }
QString FACEBOOK_GRAPH_ACT() { return addressOf("FacebookGraphAddress"); }
QString GOOGLE_ACCOUNTS_ACT() { return addressOf("GoogleAccountsAddress"); }
QString YOUTUBE_SCOPE_ACT() { return settingOf("YoutubeScope"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_KELTO_LOGIN_ACT() { return settingOf("KeltoShoppingLoginUrl"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_STALLO_LOGIN_ACT() { return settingOf("KeltoShoppingStoreLoginUrl"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_GET_STORE_LOGIN_ACT() { return settingOf("KeltoShoppingStoreLoginApi"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_SIGN_IN_HOSTS_ACT() { return settingOf("KeltoShoppingSignInHosts"); }
} // namespace TVCNetUrlValues

QString CHANNEL_AFREECA_LOGIN()
{
    return settingOf("AfreecaLoginUrl");
}

QString CHANNEL_AFREECA_REDIRECTURL()
{
    return settingOf("AfreecaRedirectUrl");
}
