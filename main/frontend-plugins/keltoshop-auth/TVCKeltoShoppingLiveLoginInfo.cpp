#include "TVCKeltoShoppingLiveLoginInfo.h"

#include "frontkit-channels.h"
#include "frontkit-shopping.h"
#include "tvc-frontend-api.h"
#include "tvc-login-common.h"
#include "tvclogindlg.h"

#include <QDebug>
#include <QUrl>

#include <memory>

namespace {

const QString kName = QStringLiteral("Kelto Shopping LIVE");
const char *const kAppLinks[] = {"selective://close?", "keltoapp://livestream?", "talvo://broadcastlogin?"};

// Built with the library.
TVCKeltoShoppingLiveLoginInfo g_info;

bool isAppLink(const QString &url)
{
    for (const char *prefix : kAppLinks)
        if (url.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool isWebPage(const QString &url)
{
    const QString scheme = QUrl(url, QUrl::TolerantMode).scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

TVCKeltoShoppingLiveLoginInfo *keltoShoppingLiveLoginInfo()
{
    return &g_info;
}

QString TVCKeltoShoppingLiveLoginInfo::name() const
{
    return kName;
}

QString TVCKeltoShoppingLiveLoginInfo::icon(int) const
{
    return QString();
}

QStringList TVCKeltoShoppingLiveLoginInfo::signInHosts()
{
    QStringList hosts;
    const QStringList parts = TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_SIGN_IN_HOSTS_ACT().split(QLatin1Char(','));
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty())
            hosts << part.trimmed().toLower();
    return hosts;
}

bool TVCKeltoShoppingLiveLoginInfo::loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const
{
    if (purpose != UseForChannel && purpose != UseForStore)
        return false;
    const QString storePattern = TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_STALLO_LOGIN_ACT();
    if (!tvc::login::requireSettings(kName, {"KeltoShoppingSignInHosts", purpose == UseForStore
                                                                              ? "KeltoShoppingStoreLoginUrl"
                                                                              : "KeltoShoppingLoginUrl"}))
        return false;

    obs_frontend_push_ui_translation(obs_module_get_string);
    // The helper's sizes and sheets reach the dialog once its last copy has gone: no copy stays here.
    TVCLoginDlg dialog(nullptr, TVCDpiHelper());
    const int code = dialog.exec();
    obs_frontend_pop_ui_translation();
    if (code != QDialog::Accepted)
        return false;

    const QString storePage = QString(storePattern).replace(QLatin1String("%1"), tvc_get_keltoshopping_deviceId());
    CheckState state;
    state.signInHosts = signInHosts();
    const auto check = [&state](QJsonObject &object, const QString &url, const QMap<QString, QString> &cookies) {
        return checkResult(object, url, cookies, state);
    };
    if (purpose == UseForStore) {
        const QString storeName = kName + QStringLiteral("-Stallo");
        del_pannel_cookies(storeName);
        state.lastPage = storePage;
        return tvc_browser_view(result, QUrl(storePage, QUrl::TolerantMode), {}, storeName, std::string(), check,
                                parent, true);
    }
    del_pannel_cookies(kName);
    state.lastPage = dialog.getUrl();
    if (tvc_browser_view(result, QUrl(dialog.getUrl(), QUrl::TolerantMode), {}, kName, std::string(), check, parent,
                         true))
        return true;
    return state.relogin ? loginWithAccount(result, purpose, parent) : false;
}

TVCResultCheckingResult TVCKeltoShoppingLiveLoginInfo::checkResult(QJsonObject &result, const QString &pageUrl,
                                                                   const QMap<QString, QString> &cookies,
                                                                   CheckState &state)
{
    qDebug().noquote() << "jump url " + tvc_url_for_log(pageUrl);
    if (isAppLink(pageUrl)) {
        // Only the service's own sign-in pages may end the sign-in this way.
        const QString from = QUrl(state.lastPage, QUrl::TolerantMode).host().toLower();
        if (from.isEmpty() || !state.signInHosts.contains(from)) {
            TVC_PLUGIN_LOG(TVC_LOG_WARN, "an app link from a page outside the sign-in hosts (%s), ignored",
                           from.toUtf8().constData());
            return TVC_RESULT_CHECKING_CONTINUE;
        }
        bool matched = false;
        QString token;
        const QStringList parts = QUrl(pageUrl, QUrl::TolerantMode).query(QUrl::FullyDecoded).split(QLatin1Char('&'));
        for (const QString &part : parts) {
            if (part.startsWith(QLatin1String("liveCommerceToken="), Qt::CaseInsensitive)
                || part.startsWith(QLatin1String("token="), Qt::CaseInsensitive)) {
                matched = true;
                token = part.mid(part.indexOf(QLatin1Char('=')) + 1);
            }
        }
        // An empty token signs nobody in.
        if (!matched || token.isEmpty()) {
            state.relogin = true;
            return TVC_RESULT_CHECKING_CANCEL;
        }
        result.insert(QStringLiteral("channel_name"), kName);
        result.insert(QStringLiteral("access_token"), token);
        return TVC_RESULT_CHECKING_DONE;
    }
    if (isWebPage(pageUrl))
        state.lastPage = pageUrl;
    for (const char *key : {"KID_AUT", "KID_SES", "kid_inf"})
        if (!cookies.contains(QLatin1String(key)))
            return TVC_RESULT_CHECKING_CONTINUE;
    result.insert(QStringLiteral("channel_name"), kName);
    result.insert(QStringLiteral("cookie"), QStringLiteral("KID_SES=%1\nkid_inf=%2\nKID_AUT=%3")
                                                .arg(cookies.value(QStringLiteral("KID_SES")),
                                                     cookies.value(QStringLiteral("kid_inf")),
                                                     cookies.value(QStringLiteral("KID_AUT"))));
    return TVC_RESULT_CHECKING_DONE;
}
