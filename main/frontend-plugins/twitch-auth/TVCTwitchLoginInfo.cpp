#include "TVCTwitchLoginInfo.h"

#include "frontkit-channels.h"
#include "tvc-login-common.h"

TVCTwitchLoginInfo *twitchLoginInfo()
{
    static TVCTwitchLoginInfo info;
    return &info;
}

QString TVCTwitchLoginInfo::name() const
{
    return QString::fromUtf8("Twitch");
}

QString TVCTwitchLoginInfo::icon(int kind) const
{
    if (kind == 1)
        return QStringLiteral(":/images/login-twitch.svg");
    return kind == 2 ? tvc::login::moduleFile("images/destination-twitch.png") : QString();
}

QString TVCTwitchLoginInfo::authorizeUrl()
{
    return TVCNetUrlValues::TWITCH_OAUTH_ACT() + QStringLiteral("/oauth2/authorize") + QStringLiteral("?")
           + QStringLiteral("client_id") + QStringLiteral("=") + TVCNetUrlValues::TWITCH_CLIENT_ID_ACT()
           + QStringLiteral("&") + QStringLiteral("redirect_uri") + QStringLiteral("=")
           + TVCNetUrlValues::TWITCH_REDIRECT_URI_ACT()
           + QStringLiteral("&response_type=token&scope=channel_read+chat_login+channel_editor&force_verify=true");
}

bool TVCTwitchLoginInfo::loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const
{
    if (purpose != UseForChannel)
        return false;
    if (!tvc::login::requireSettings(name(), {"TwitchOAuthAddress", "TwitchClientId", "TwitchRedirectUri"}))
        return false;
    del_pannel_cookies(name());
    return tvc_browser_view(result, QUrl(authorizeUrl(), QUrl::TolerantMode), {}, name(), checkResult, parent,
                            false);
}

TVCResultCheckingResult TVCTwitchLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                        const QMap<QString, QString> &)
{
    const QString redirect = TVCNetUrlValues::TWITCH_REDIRECT_URI_ACT();
    if (redirect.isEmpty() || !pageUrl.startsWith(redirect))
        return TVC_RESULT_CHECKING_CONTINUE;
    result.insert(QStringLiteral("channel_name"), QStringLiteral("Twitch"));
    const QString token = tvc_get_oauth_token_from_url(pageUrl);
    if (token.isEmpty())
        return TVC_RESULT_CHECKING_CANCEL;
    result.insert(QStringLiteral("access_token"), token);
    return TVC_RESULT_CHECKING_DONE;
}
