#include "TVCFacebookLoginInfo.h"

#include "frontkit-channels.h"
#include "tvc-login-common.h"

#include <QUrlQuery>

namespace {

constexpr const char *kModule = "facebook-auth";

} // namespace

TVCFacebookLoginInfo *facebookLoginInfo()
{
    static TVCFacebookLoginInfo info;
    return &info;
}

QString TVCFacebookLoginInfo::name() const
{
    return QString::fromUtf8("Facebook");
}

QString TVCFacebookLoginInfo::icon(int kind) const
{
    return kind == 1 ? QStringLiteral(":/images/login-facebook_login.svg") : QString();
}

QUrl TVCFacebookLoginInfo::dialogUrl()
{
    QUrl url(TVCNetUrlValues::FACEBOOK_OAUTH_ACT() + QStringLiteral("/v13.0/dialog/oauth"), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), TVCNetUrlValues::CHANNEL_FACEBOOK_CLIENT_ID_ACT());
    query.addQueryItem(QStringLiteral("redirect_uri"), TVCNetUrlValues::CHANNEL_FACEBOOK_REDIRECTURL_ACT());
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("token"));
    query.addQueryItem(QStringLiteral("auth_type"), QStringLiteral("rerequest"));
    query.addQueryItem(QStringLiteral("scope"),
                       QStringLiteral("publish_video,publish_to_groups,pages_manage_posts,pages_read_engagement,"
                                      "pages_read_user_content,user_videos"));
    url.setQuery(query);
    return url;
}

bool TVCFacebookLoginInfo::loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const
{
    if (purpose != UseForChannel)
        return false;
    if (!tvc::login::requireSettings(name(), {"FacebookOAuthAddress", "FacebookClientId", "FacebookRedirectUrl"}))
        return false;
    del_pannel_cookies(name());
    const QUrl url = dialogUrl();
    // A whole request address: the restricted log only.
    tvc_info(true, kModule, __FILE__, __LINE__, 1, "facebook login start url is %s",
             url.toDisplayString(QUrl::FullyDecoded).toUtf8().constData());
    return tvc_browser_view(result, QUrl(url.toString(), QUrl::TolerantMode), {}, name(), checkResult, parent, true);
}

TVCResultCheckingResult TVCFacebookLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                          const QMap<QString, QString> &)
{
    const QString redirect = TVCNetUrlValues::CHANNEL_FACEBOOK_REDIRECTURL_ACT();
    if (redirect.isEmpty() || !pageUrl.startsWith(redirect))
        return TVC_RESULT_CHECKING_CONTINUE;
    result.insert(QStringLiteral("channel_name"), QStringLiteral("Facebook"));
    const QString token = tvc_get_oauth_token_from_url(pageUrl);
    if (token.isEmpty())
        return TVC_RESULT_CHECKING_CANCEL;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "facebook access token taken from the redirect url");
    result.insert(QStringLiteral("access_token"), token);
    return TVC_RESULT_CHECKING_DONE;
}
