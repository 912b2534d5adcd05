// The permission checks before a list or a live, the OAuth page that asks for missing
// permissions again, and the exchange for a long-lived user token.
#include "TVCAPIFacebook.h"

#include "TVCKeltoShoppingJson.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformFacebook.h"
#include "frontkit-browser.h"
#include "frontkit-login.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QJsonArray>
#include <QSet>
#include <QUrlQuery>

namespace {

const char *kModule = "PlatformService";

// Gives an empty string while the platform or its Facebook object doesn't exist. The callers still
// build and send their request with it, so a missing login shows up as a failed reply and not as
// an early return.
QString userToken()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    TVCPlatformFacebook *facebook = api ? api->getPlatformFacebook() : nullptr;
    return facebook ? facebook->getUserToken() : QString();
}

// An explicit port wins, and without one https counts as 443 and every other scheme as 80. An
// https address with no port therefore equals the same address written with 443.
int defaultPort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

} // namespace

// Asks the Graph API what the user token may do and lets evaluatePermissions judge the reply,
// which can open the OAuth page. A request that fails before that hands its error to the same
// callback, so the caller has one place to handle both outcomes.
void TVCAPIFacebook::checkPermissions(TVCAPI key, const QStringList &permissions, const ResultCallback &callback,
                                      QWidget *parent)
{
    const QString path = QStringLiteral("me/permissions");
    tvc::http::Request request = graphRequest(path, false, userToken());
    logRequestStart(key, graphUrl(path));
    // The reply comes later, when the parent may already be deleted. The guard then yields null,
    // and the page opens without a parent.
    const QPointer<QWidget> parentGuard(parent);
    startRequest(
        key, request,
        [this, key, permissions, callback, parentGuard](const QJsonObject &object, const std::function<bool()> &alive) {
            // This call can wait on the OAuth page, and the client or the receiver may be
            // destroyed meanwhile. That is why alive is asked after it, and the callback is
            // dropped when either is gone.
            const TVCAPIFacebookType result = evaluatePermissions(object, permissions, key, parentGuard.data());
            if (alive())
                callback(result);
        },
        callback);
}

// Compares the granted names with the requested ones and falls back to the OAuth page when one is
// missing. For example, if pages_show_list is requested and the reply lists it as declined, the
// intersection holds 0 names against 1 and the page opens.
TVCAPIFacebookType TVCAPIFacebook::evaluatePermissions(const QJsonObject &reply, const QStringList &permissions,
                                                       TVCAPI key, QWidget *parent)
{
    QStringList all;
    QStringList granted;
    for (const QJsonValue &item : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject entry = item.toObject();
        const QString name = tvc_json_string_value(entry, QStringLiteral("permission"));
        all.append(name);
        if (tvc_json_string_value(entry, QStringLiteral("status")) == QLatin1String("granted"))
            granted.append(name);
    }
    // The log macro takes plain char pointers, so the UTF-8 copies are kept in named locals that
    // outlive each log call.
    const QByteArray name = apiName(key).toUtf8();
    const QByteArray grantedText = granted.join(QLatin1Char(',')).toUtf8();
    const QByteArray requestedText = permissions.join(QLatin1Char(',')).toUtf8();
    const QByteArray allText = all.join(QLatin1Char(',')).toUtf8();
    // Sets make duplicates harmless: a permission requested twice counts once on both sides. Names
    // must match in case here, and an empty request counts as granted without any page.
    const QSet<QString> requested(permissions.cbegin(), permissions.cend());
    if (QSet<QString>(granted.cbegin(), granted.cend()).intersect(requested).size() == requested.size()) {
        TVC_INFO(kModule,
                 "TVCAPIFacebook %s Include requested permissions, authorized permissions: [%s], requested "
                 "permissions: [%s], all permissions: [%s]",
                 name.constData(), grantedText.constData(), requestedText.constData(), allText.constData());
        return TVCAPIFacebookPermissionGranted;
    }
    // From here on only locals are used, not members, because the client may not have survived the
    // wait for the page.
    if (!requestReauthorization(permissions, parent)) {
        TVC_INFO(kModule, "TVCAPIFacebook %s Go to Facebook window to re-authorize failed", name.constData());
        return TVCAPIFacebookPermissionDenied;
    }
    // The lists logged here were read before the page opened, so a permission the user has just
    // granted is not among the authorized ones.
    TVC_INFO(kModule,
             "TVCAPIFacebook %s Go to the Facebook window to re-authorize successfully, authorized permissions: "
             "[%s], requested permissions: [%s], all permissions: [%s]",
             name.constData(), grantedText.constData(), requestedText.constData(), allText.constData());
    return TVCAPIFacebookPermissionGranted;
}

// Takes the permissions as one comma-separated string. The result is fully encoded because
// requestReauthorization parses it in strict mode.
QString TVCAPIFacebook::reauthorizationUrl(const QString &permissions)
{
    QUrl url(TVCNetUrlValues::FACEBOOK_OAUTH_ACT() + QStringLiteral("/v13.0/dialog/oauth"), QUrl::TolerantMode);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), TVCNetUrlValues::CHANNEL_FACEBOOK_CLIENT_ID_ACT());
    query.addQueryItem(QStringLiteral("redirect_uri"), TVCNetUrlValues::CHANNEL_FACEBOOK_REDIRECTURL_ACT());
    // Without rerequest Facebook does not ask again for a permission the user has declined before.
    query.addQueryItem(QStringLiteral("auth_type"), QStringLiteral("rerequest"));
    // Makes the redirect carry the granted_scopes item that isRedirectGranted reads.
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("granted_scopes"));
    query.addQueryItem(QStringLiteral("scope"), permissions);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

// Query and fragment are left out of the comparison since they hold the answer and differ each
// time. Scheme and host ignore case, but the path must match exactly. A redirect setting that is
// invalid or has no host matches no page.
bool TVCAPIFacebook::isRedirectUrl(const QUrl &url)
{
    const QUrl redirect(TVCNetUrlValues::CHANNEL_FACEBOOK_REDIRECTURL_ACT());
    if (!redirect.isValid() || redirect.host().isEmpty() || !url.isValid())
        return false;
    return url.scheme().compare(redirect.scheme(), Qt::CaseInsensitive) == 0
           && url.host().compare(redirect.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(redirect)
           && url.path() == redirect.path();
}

// Reads the scopes from the redirect itself, with no second permissions request. An empty request
// is refused here, unlike in evaluatePermissions, where it passes.
bool TVCAPIFacebook::isRedirectGranted(const QUrl &url, const QStringList &permissions)
{
    if (permissions.isEmpty())
        return false;
    QStringList granted;
    // The scopes may come in the query or, as Facebook also answers, in the fragment.
    for (const QString &part : {url.query(QUrl::FullyEncoded), url.fragment(QUrl::FullyEncoded)}) {
        // The part is split into items while still encoded and decoded only afterwards, so an
        // encoded ampersand inside a value can't cut it short. An encoded comma is decoded before
        // the split below and separates scopes as a plain one does.
        for (const auto &item : QUrlQuery(part).queryItems(QUrl::FullyDecoded)) {
            if (item.first.compare(QLatin1String("granted_scopes"), Qt::CaseInsensitive) == 0) {
                for (const QString &scope : item.second.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    granted.append(scope.trimmed());
                // Only the first granted_scopes item of each part counts.
                break;
            }
        }
        // The fragment is read only when the query gave no scope; the two are never merged.
        if (!granted.isEmpty())
            break;
    }
    // One missing name is enough to refuse: email,pages_show_list satisfies a request for
    // pages_show_list, but email alone does not.
    for (const QString &permission : permissions)
        if (!granted.contains(permission, Qt::CaseInsensitive))
            return false;
    return true;
}

// Shows the OAuth page and judges each page address the browser reports. The browser's JSON output
// is required by the call but not used; only the returned bool matters.
bool TVCAPIFacebook::requestReauthorization(const QStringList &permissions, QWidget *parent)
{
    const QString address = reauthorizationUrl(permissions.join(QLatin1Char(',')));
    QJsonObject output;
    return tvc_browser_view(
        output, QUrl(address, QUrl::StrictMode), {}, QStringLiteral("Facebook"),
        [permissions](QJsonObject &, const QString &pageUrl, const QMap<QString, QString> &) {
            const QUrl url(pageUrl, QUrl::TolerantMode);
            // Login and consent pages on the way are not the redirect address, so the browser
            // keeps going.
            if (!isRedirectUrl(url))
                return TVC_RESULT_CHECKING_CONTINUE;
            // Reaching the redirect ends the page either way. A redirect without scopes, or with
            // only some of those requested, cancels it.
            return isRedirectGranted(url, permissions) ? TVC_RESULT_CHECKING_DONE : TVC_RESULT_CHECKING_CANCEL;
        },
        parent, true);
}

// The list request starts only once the permission is granted, and its result is then what the
// caller receives. Otherwise the caller gets the check's own result with an empty list.
void TVCAPIFacebook::checkMyGroupListPermission(const GroupListCallback &callback, QWidget *parent)
{
    // The callback may be held longer than the client lives, so it goes through a guarded pointer
    // instead of this.
    const QPointer<TVCAPIFacebook> self(this);
    checkPermissions(
        TVCAPICheckMyGroupListPermission, {QStringLiteral("publish_to_groups")},
        [self, callback](TVCAPIFacebookType result) {
            if (result == TVCAPIFacebookPermissionGranted && self)
                self->getMyGroupListRequest(callback);
            else
                callback(result, {});
        },
        parent);
}

// Works like checkMyGroupListPermission, with pages_show_list as the permission and the page list
// as the follow-up.
void TVCAPIFacebook::checkMyPageListPermission(const PageListCallback &callback, QWidget *parent)
{
    const QPointer<TVCAPIFacebook> self(this);
    checkPermissions(
        TVCAPICheckMyPageListPermission, {QStringLiteral("pages_show_list")},
        [self, callback](TVCAPIFacebookType result) {
            if (result == TVCAPIFacebookPermissionGranted && self)
                self->getMyPageListRequest(callback);
            else
                callback(result, {});
        },
        parent);
}

// Trades the current user token for a long-lived one and only hands it to the callback; storing it
// is up to the caller.
void TVCAPIFacebook::getLongLiveUserAccessToken(const TokenCallback &callback)
{
    // A constant known at compile time, which lets the reader lambda below use key without
    // capturing it.
    const TVCAPI key = TVCAPIGetLongLiveUserAccessToken;
    const QString path = QStringLiteral("oauth/access_token");
    const QString secret = TVCNetUrlValues::CHANNEL_FACEBOOK_SECRET_ACT();
    const QString token = userToken();
    tvc::http::Request request;
    request.url(QUrl(graphUrl(path)))
        .method(tvc::http::Method::Get)
        .urlParamPercentEncoding(QStringLiteral("client_id"), TVCNetUrlValues::CHANNEL_FACEBOOK_CLIENT_ID_ACT())
        .urlParamPercentEncoding(QStringLiteral("client_secret"), secret)
        .urlParam(QStringLiteral("grant_type"), QStringLiteral("fb_exchange_token"))
        .urlParamPercentEncoding(QStringLiteral("fb_exchange_token"), token);
    // Both values travel in the URL, so they must be registered for hiding before the request is
    // sent. Empty ones are skipped, as there is nothing to hide.
    for (const QString &hidden : {secret, token})
        if (!hidden.isEmpty())
            request.hideInLogs(hidden);
    logRequestStart(key, graphUrl(path));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            const QString longToken = tvc_json_string_value(object, QStringLiteral("access_token"));
            // Logs only whether a token came back, never the token itself.
            logRequestSuccess(key, QStringLiteral("get long time access token is %1")
                                       .arg(longToken.isEmpty() ? QStringLiteral("false") : QStringLiteral("success")));
            // A reply that arrives without a token still counts as a failure, so Success always
            // comes with a non-empty token.
            callback(longToken.isEmpty() ? TVCAPIFacebookFailed : TVCAPIFacebookSuccess, longToken);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}); });
}
