/*
 * Talks to the Facebook Graph API for the Facebook platform: account, groups, pages, games, and
 * starting, updating, watching and ending a live. A call builds its request with graphRequest()
 * and hands it to startRequest(), which keeps one running request per key and gives the JSON reply
 * to the call's reader, or an error from getErrorType() to its callback. Token and live details
 * are taken from the platform when a call is made, so they must be set there beforehand. Ending a
 * live goes around startRequest() and its bookkeeping.
 */
#include "TVCAPIFacebook.h"

#include "ChannelCommonFunctions.h"
#include "TVCAPIZorbi.h"
#include "TVCKeltoShoppingJson.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformFacebook.h"
#include "account-helpers.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-login.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QUrlQuery>

namespace {

const char *kModule = "PlatformService";
const QString kMe = QStringLiteral("me");
// The three privacy values are kept as whole object texts, because getLiveVideoPrivacyRequest()
// hands them out in this form and not as the bare word from the reply.
const QString kSelf = QStringLiteral("{value:'SELF'}");
const QString kAllFriends = QStringLiteral("{value:'ALL_FRIENDS'}");
const QString kEveryone = QStringLiteral("{value:'EVERYONE'}");
// Asked for by both the start and the update of a live. The start reads the stream address, the
// video id and the share link out of these fields.
const QString kLiveFields = QStringLiteral("embed_html,secure_stream_url,video");
// Set by the first instance() call and cleared again when the application quits.
TVCAPIFacebook *g_instance = nullptr;

// Null when there is no platform API or no Facebook platform. The helpers below then fall back to
// an empty token or empty live details, so their callers need no check of their own.
TVCPlatformFacebook *platform()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getPlatformFacebook() : nullptr;
}

QString userToken()
{
    TVCPlatformFacebook *facebook = platform();
    return facebook ? facebook->getUserToken() : QString();
}

FacebookPrepareLiveInfo liveInfo()
{
    TVCPlatformFacebook *facebook = platform();
    return facebook ? facebook->getPrepareLiveInfo() : FacebookPrepareLiveInfo();
}

QString emptyOr(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("empty") : text;
}

// For values that lie deeper in a reply, such as the picture's "url" or the fields of an error, so
// the caller doesn't have to spell out the path. An absent key gives an empty string.
QString foundString(const QJsonObject &object, const QString &key)
{
    QVariant value;
    return tvc_json_find_value(object, key, value) ? value.toString() : QString();
}

// A reply without "data", or with something other than an array there, gives an empty array. The
// list calls then report success with an empty list.
QJsonArray dataArray(const QJsonObject &object)
{
    return object.value(QStringLiteral("data")).toArray();
}

} // namespace

TVCAPIFacebook *TVCAPIFacebook::instance()
{
    if (!g_instance) {
        g_instance = new TVCAPIFacebook;
        if (QCoreApplication *app = QCoreApplication::instance()) {
            // The first call may come from any thread. Moving the object to the application's
            // thread makes its queued slots and answers run there.
            g_instance->moveToThread(app->thread());
            // Deleted while the application object still exists, not during the destruction of
            // statics. With the object itself as the context, the connection goes away with it.
            QObject::connect(app, &QCoreApplication::aboutToQuit, g_instance, []() {
                delete g_instance;
                g_instance = nullptr;
            });
        }
    }
    return g_instance;
}

TVCAPIFacebook::TVCAPIFacebook() = default;

TVCAPIFacebook::~TVCAPIFacebook()
{
    // Covers a deletion other than the one at quit. The comparison keeps an object that isn't the
    // shared one from clearing the pointer.
    if (g_instance == this)
        g_instance = nullptr;
}

// Turns the enum value into its name for the log. A value the enum doesn't know gives an empty
// string.
QString TVCAPIFacebook::apiName(TVCAPI key)
{
    return QString::fromLatin1(QMetaEnum::fromType<TVCAPI>().valueToKey(key));
}

// The Graph version is set here alone, so changing it moves every call of this class at once.
QString TVCAPIFacebook::graphUrl(const QString &relativePath)
{
    return TVCNetUrlValues::FACEBOOK_GRAPH_ACT() + QStringLiteral("/v13.0/") + relativePath;
}

// Decides on whose thread the answers run and whose end silences them: the receiver named by the
// platform, else the main window. The result can still be null, which startRequest() handles.
QObject *TVCAPIFacebook::currentReceiver()
{
    if (TVCPlatformFacebook *facebook = platform())
        if (QObject *receiver = facebook->getRequestReceiver())
            return receiver;
    return TVCMainWindow::Get();
}

void TVCAPIFacebook::logRequestStart(TVCAPI key, const QString &url, const QString &detail) const
{
    // The query is cut off before logging, because that is where a GET request carries its access
    // token.
    const QString address = QUrl(url).adjusted(QUrl::RemoveQuery).toString();
    if (detail.isEmpty())
        TVC_INFO(kModule, "TVCAPIFacebook %s start request url : %s", apiName(key).toUtf8().constData(),
                 address.toUtf8().constData());
    else
        TVC_INFO(kModule, "TVCAPIFacebook %s start request url : %s, %s", apiName(key).toUtf8().constData(),
                 address.toUtf8().constData(), detail.toUtf8().constData());
}

void TVCAPIFacebook::logRequestSuccess(TVCAPI key, const QString &detail) const
{
    if (detail.isEmpty())
        TVC_INFO(kModule, "TVCAPIFacebook %s request success", apiName(key).toUtf8().constData());
    else
        TVC_INFO(kModule, "TVCAPIFacebook %s request success, %s", apiName(key).toUtf8().constData(),
                 detail.toUtf8().constData());
}

// Reads the error fields from the body first and looks at the transport only if they don't decide.
// A body that isn't JSON gives code 0 and falls through. For example, HTTP 400 with code 190 is an
// expired token, status 0 with network error 3 is a network error, and HTTP 500 with an empty body
// is a plain failure.
TVCAPIFacebookType TVCAPIFacebook::getErrorType(TVCAPI key, int statusCode, const QByteArray &body, int networkError)
{
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QVariant value;
    const int code = tvc_json_find_value(object, QStringLiteral("code"), value) ? value.toInt() : 0;
    const int subcode = tvc_json_find_value(object, QStringLiteral("error_subcode"), value) ? value.toInt() : 0;
    const QString message = foundString(object, QStringLiteral("message"));
    const QString type = foundString(object, QStringLiteral("type"));
    const QByteArray name = apiName(key).toUtf8();
    if (!message.isEmpty())
        TVC_ERROR(kModule, "TVCAPIFacebook %s request failed code = %d , error_subcode = %d , type = %s, message = %s",
                  name.constData(), code, subcode, type.toUtf8().constData(), message.toUtf8().constData());
    else if (networkError == QNetworkReply::OperationCanceledError)
        TVC_ERROR(kModule, "TVCAPIFacebook %s request failed because cancel network request", name.constData());
    else
        TVC_ERROR(kModule, "TVCAPIFacebook %s request failed because network error: %d", name.constData(), networkError);
    // This is the error code inside the Graph reply, not the HTTP status. An HTTP 200 wouldn't
    // come here as a failure.
    if (code == 200)
        return TVCAPIFacebookPermissionDenied;
    // startLiving() is given its token by the caller and doesn't use userToken(). For the page key
    // a 190 is therefore reported as an invalid request, not as the expiry of the user's sign-in.
    if (code == 190)
        return key == TVCAPIStartPageLiving ? TVCAPIFacebookInvalidRequest : TVCAPIFacebookTokenExpired;
    if (code == 100)
        return TVCAPIFacebookInvalidRequest;
    // Status 0 means that no HTTP answer arrived, and Qt numbers the errors of the connection
    // itself from 1 to 99. Both must hold, so an error that came with an HTTP status isn't taken
    // for a lost network.
    if (statusCode == 0 && networkError >= 1 && networkError <= 99)
        return TVCAPIFacebookNetworkError;
    return TVCAPIFacebookFailed;
}

// Puts the token where the method expects its values: in the form of a POST, in the query of a
// GET. stopFacebookLiving() relies on this and asks for the GET form to get the token into the
// query.
tvc::http::Request TVCAPIFacebook::graphRequest(const QString &relativePath, bool post, const QString &token) const
{
    tvc::http::Request request;
    request.url(QUrl(graphUrl(relativePath))).method(post ? tvc::http::Method::Post : tvc::http::Method::Get);
    if (post)
        request.contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"));
    if (post)
        request.formPercentEncoding(QStringLiteral("access_token"), token);
    else
        request.urlParamPercentEncoding(QStringLiteral("access_token"), token);
    // Registers the token for masking in the HTTP layer's own log lines. An empty one is left out,
    // as there is nothing to mask.
    if (!token.isEmpty())
        request.hideInLogs(token);
    return request;
}

// Lists the requests that startRequest() sent and that haven't been answered yet. The end of a
// live doesn't appear here.
QList<TVCAPIFacebook::TVCAPI> TVCAPIFacebook::runningKeys() const
{
    return m_requests.keys();
}

void TVCAPIFacebook::takeRequest(TVCAPI key)
{
    m_requests.remove(key);
}

// Sends a request under its key and routes the answer: a JSON object goes to the reader,
// everything else becomes an error for the failed callback. When the request was aborted or
// replaced, the receiver is gone or the application is exiting, neither is called, so a caller
// must not count on getting an answer.
void TVCAPIFacebook::startRequest(TVCAPI key, const tvc::http::Request &request, const ReplyReader &reader,
                                  const ResultCallback &failed)
{
    if (m_requests.contains(key))
        m_requests.take(key).abort();
    // A superseded request completes as aborted, or has answered already: its answers are dropped.
    const quint64 generation = ++m_generations[key];
    // Fixed once per request. A receiver that the platform changes later applies to the next
    // request only.
    QObject *bound = currentReceiver();
    if (bound)
        request.onReceiverThread(bound);
    else
        request.workInMainThread();
    // The replies run nested waits (pictures, the permission page): the client and the receiver
    // are checked again before every callback.
    const QPointer<QObject> receiver(bound);
    const QPointer<TVCAPIFacebook> self(this);
    // With no receiver, only this object has to be alive. Otherwise the receiver must be too. The
    // raw pointer is only tested for null here, and the guarded one tells whether the object still
    // exists.
    const auto alive = [self, receiver, bound]() { return self && (!bound || receiver); };
    // Say two calls use the same key: the first holds generation 1, the second raises the count to
    // 2. When the first one's answer arrives late, 2 differs from 1 and it is dropped.
    const auto current = [self, key, generation]() { return self && self->m_generations.value(key) == generation; };
    request.okResult([self, key, reader, failed, alive, current](const tvc::http::Reply &reply) {
        if (tvc_get_app_exiting() || !alive() || !current())
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
        // Released before the reader runs, because the reader or the callback behind it may start
        // a new request under the same key. Removing the entry afterwards would take out that new
        // one.
        self->takeRequest(key);
        // An HTTP success isn't enough: an array, an empty body or text that isn't JSON counts as
        // an invalid reply.
        if (doc.isObject()) {
            reader(doc.object(), alive);
            return;
        }
        TVC_ERROR(kModule, "TVCAPIFacebook %s is not object", apiName(key).toUtf8().constData());
        failed(TVCAPIFacebookInvalidReply);
    });
    request.failResult([self, key, failed, alive, current](const tvc::http::Reply &reply) {
        // An aborted request ends here without an error, since it was given up on purpose and its
        // caller isn't waiting for a failure.
        if (tvc_get_app_exiting() || reply.isAborted() || !alive() || !current())
            return;
        self->takeRequest(key);
        failed(getErrorType(key, reply.statusCode(), reply.data(), int(reply.error())));
    });
    request.timeout(TALVO_NET_REQUEST_TIMEOUT);
    // Entered before it is sent, so that the answer finds its entry to remove however soon it
    // comes.
    m_requests.insert(key, request);
    tvc::http::request(request);
}

// Reports a failed download as an empty path. The callers pass that on as a success without a
// picture, so a broken avatar doesn't fail the whole call.
void TVCAPIFacebook::downloadImage(const QString &url, const std::function<void(const QString &)> &done)
{
    // Never waited for: the answer comes on the main thread while this object lives.
    TVCAPIZorbi::downloadImageAsync(this, url, [done](bool ok, const QString &path) { done(ok ? path : QString()); });
}

// Works in two steps, first the name, id and picture address, then the picture itself. The
// callback runs once, after the second step. An error can only come from the first.
void TVCAPIFacebook::getUserInfo(const UserInfoCallback &callback)
{
    const TVCAPI key = TVCAPIGetUserInfo;
    tvc::http::Request request = graphRequest(kMe, false, userToken());
    request.urlParam(QStringLiteral("fields"), QStringLiteral("name,picture.type(large)"));
    logRequestStart(key, graphUrl(kMe));
    startRequest(
        key, request,
        [this, key, callback](const QJsonObject &object, const std::function<bool()> &alive) {
            const QString name = tvc_json_string_value(object, QStringLiteral("name"));
            const QString id = tvc_json_string_value(object, QStringLiteral("id"));
            const QString url = foundString(object, QStringLiteral("url"));
            // The key was released before the reader ran, so from here on alive() alone guards the
            // callback. It is asked again because the receiver may go away during the download.
            downloadImage(url, [this, key, callback, alive, name, id](const QString &path) {
                if (!alive())
                    return;
                // The old avatar is removed only once a new one is on disk, and not when both have
                // the same path, which would delete the fresh file. It happens before the
                // callback, while the platform's record still names the old file.
                if (!path.isEmpty()) {
                    TVCPlatformFacebook *facebook = platform();
                    const QString old = facebook ? facebook->facebookChannelInfo.value(channel_data::g_userIconCachePath).toString()
                                                 : QString();
                    // The record names the old avatar: deleted only inside the store's folders.
                    if (!old.isEmpty() && old != path)
                        ChannelData::removeAvatarFile(old);
                }
                logRequestSuccess(key, QStringLiteral("download the user avatar is succeed %1")
                                           .arg(path.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
                // The order is result, name, picture path, id. The path may be empty although the
                // result is a success.
                callback(TVCAPIFacebookSuccess, name, path, id);
            });
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}, {}, {}); });
}

// Gives the id, name and picture address of the user's groups. The pictures aren't downloaded
// here, unlike in getUserInfo().
void TVCAPIFacebook::getMyGroupListRequest(const GroupListCallback &callback)
{
    const TVCAPI key = TVCAPIGetMyGroupListRequest;
    const QString path = QStringLiteral("me/groups");
    tvc::http::Request request = graphRequest(path, false, userToken());
    request.urlParam(QStringLiteral("fields"), QStringLiteral("name,picture"));
    logRequestStart(key, graphUrl(path));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            QList<FacebookGroupInfo> list;
            for (const QJsonValue &item : dataArray(object)) {
                const QJsonObject group = item.toObject();
                list.append({tvc_json_string_value(group, QStringLiteral("id")),
                             tvc_json_string_value(group, QStringLiteral("name")),
                             foundString(group, QStringLiteral("url"))});
            }
            // The key is a constant known at compile time and passed by value, so the lambda can
            // use it without capturing it.
            logRequestSuccess(key, QStringLiteral("get my group count is %1").arg(list.size()));
            callback(TVCAPIFacebookSuccess, list);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}); });
}

void TVCAPIFacebook::getMyPageListRequest(const PageListCallback &callback)
{
    const TVCAPI key = TVCAPIGetMyPageListRequest;
    const QString path = QStringLiteral("me/accounts");
    tvc::http::Request request = graphRequest(path, false, userToken());
    logRequestStart(key, graphUrl(path));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            QList<FacebookPageInfo> list;
            for (const QJsonValue &item : dataArray(object)) {
                const QJsonObject page = item.toObject();
                // A page brings its own access token, separate from the user's. The log line below
                // gives only the count, so these tokens stay out of it.
                list.append({tvc_json_string_value(page, QStringLiteral("id")),
                             tvc_json_string_value(page, QStringLiteral("name")),
                             tvc_json_string_value(page, QStringLiteral("access_token"))});
            }
            logRequestSuccess(key, QStringLiteral("get my page count is %1").arg(list.size()));
            callback(TVCAPIFacebookSuccess, list);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}); });
}

void TVCAPIFacebook::getMyGameListRequest(const GameListCallback &callback, const QString &keyword)
{
    const TVCAPI key = TVCAPIGetMyGameListRequest;
    const QString path = QStringLiteral("search");
    tvc::http::Request request = graphRequest(path, false, userToken());
    // The keyword is typed text, so it is percent-encoded. An "&" or "=" in it would otherwise end
    // the parameter early.
    request.urlParam(QStringLiteral("type"), QStringLiteral("game"))
        .urlParamPercentEncoding(QStringLiteral("q"), keyword);
    logRequestStart(key, graphUrl(path));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            QList<FacebookGameInfo> list;
            for (const QJsonValue &item : dataArray(object)) {
                const QJsonObject game = item.toObject();
                list.append({tvc_json_string_value(game, QStringLiteral("id")),
                             tvc_json_string_value(game, QStringLiteral("name"))});
            }
            logRequestSuccess(key, QStringLiteral("get search game count is %1").arg(list.size()));
            callback(TVCAPIFacebookSuccess, list);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}); });
}

// Finds the video's address inside the HTML of the embedded player. The HTML is split at spaces,
// and from a part such as src="P?href=L&width=500" the query href=L&width=500 is taken and L
// returned. If there is no embed_html, no src part or no href, the link is empty.
QString TVCAPIFacebook::shareLinkFromEmbedHtml(const QJsonObject &reply)
{
    QString link;
    const QStringList parts = tvc_json_string_value(reply, QStringLiteral("embed_html")).split(QLatin1Char(' '));
    for (const QString &part : parts) {
        if (!part.startsWith(QLatin1String("src=")))
            continue;
        // Decoded before the query is read, because the address in href is itself percent-encoded
        // within the player's address.
        QString decoded = QUrl::fromPercentEncoding(part.toUtf8());
        decoded.remove(QStringLiteral("src="));
        const QUrl url(decoded, QUrl::TolerantMode);
        for (const auto &item : QUrlQuery(url.query(QUrl::FullyEncoded)).queryItems(QUrl::FullyDecoded)) {
            if (item.first.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
                // If href is the last item of the query, the closing quote of the src attribute
                // hangs on its value and has to go.
                link = QString(item.second).remove(QLatin1Char('"'));
                break;
            }
        }
    }
    return link;
}

// The caller chooses the key, so different kinds of target have slots of their own and don't abort
// each other. It also passes the token that fits the target. Title, description and game are read
// from the platform at the time of the call.
void TVCAPIFacebook::startLiving(TVCAPI key, const QString &targetId, const QString &privacy,
                                 const QString &accessToken, const StartCallback &callback)
{
    const FacebookPrepareLiveInfo info = liveInfo();
    const QString path = targetId + QStringLiteral("/live_videos");
    tvc::http::Request request = graphRequest(path, true, accessToken);
    request.formPercentEncoding(QStringLiteral("status"), QStringLiteral("LIVE_NOW"))
        .formPercentEncoding(QStringLiteral("title"), info.title)
        .formPercentEncoding(QStringLiteral("description"), info.description)
        .formPercentEncoding(QStringLiteral("privacy"), privacy)
        .formPercentEncoding(QStringLiteral("fields"), kLiveFields)
        .formPercentEncoding(QStringLiteral("game_id"), info.gameId);
    // The details are logged by name and text, and the token isn't among them. Empty values show
    // as "empty", so a gap in the line isn't mistaken for a lost argument.
    logRequestStart(key, graphUrl(path),
                    QStringLiteral("first name is %1, second name is %2, title is %3, description is %4, privacy is "
                                   "%5, gameName is %6")
                        .arg(info.firstObjectName, info.secondObjectName, emptyOr(info.title),
                             emptyOr(info.description), emptyOr(privacy), emptyOr(info.gameName)));
    startRequest(
        key, request,
        [this, key, callback](const QJsonObject &object, const std::function<bool()> &) {
            // The reply has two ids: its own "id" is the live's, the one inside "video" is the
            // video's. Both are handed on, in this order after the stream address.
            const QString liveId = tvc_json_string_value(object, QStringLiteral("id"));
            const QString videoId =
                tvc_json_string_value(object.value(QStringLiteral("video")).toObject(), QStringLiteral("id"));
            logRequestSuccess(key, QStringLiteral("liveId: %1, videoId: %2").arg(liveId, videoId));
            callback(TVCAPIFacebookSuccess, tvc_json_string_value(object, QStringLiteral("secure_stream_url")), liveId,
                     videoId, shareLinkFromEmbedHtml(object));
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}, {}, {}, {}); });
}

// Works like getUserInfo() for any object id, but leaves the stored avatar alone and hands out no
// id, since the caller already has it.
void TVCAPIFacebook::getFacebookItemUserInfo(const QString &objectId, const ItemInfoCallback &callback)
{
    const TVCAPI key = TVCAPIGetFacebookItemUserInfo;
    tvc::http::Request request = graphRequest(objectId, false, userToken());
    request.urlParam(QStringLiteral("fields"), QStringLiteral("name,picture.type(large)"));
    logRequestStart(key, graphUrl(objectId));
    startRequest(
        key, request,
        [this, key, callback](const QJsonObject &object, const std::function<bool()> &alive) {
            const QString name = tvc_json_string_value(object, QStringLiteral("name"));
            downloadImage(foundString(object, QStringLiteral("url")), [this, key, callback, alive, name](const QString &path) {
                if (!alive())
                    return;
                logRequestSuccess(key, QStringLiteral("title: %1, download image is succeed: %2").arg(name).arg(path.isEmpty() ? 0 : 1));
                callback(TVCAPIFacebookSuccess, name, path);
            });
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}, {}); });
}

void TVCAPIFacebook::getLiveVideoStatisticRequest(const QString &objectId, const StatisticCallback &callback)
{
    const TVCAPI key = TVCAPIGetLiveVideoStatisticRequest;
    tvc::http::Request request = graphRequest(objectId, false, userToken());
    // limit(0) together with a summary asks for the totals only, without the comments or reactions
    // themselves.
    request.urlParam(QStringLiteral("fields"),
                     QStringLiteral("live_views,comments.limit(0).summary(true),reactions.limit(0).summary(total_count),status"));
    logRequestStart(key, graphUrl(objectId));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            const QString status = tvc_json_string_value(object, QStringLiteral("status"));
            // The count is read as a floating-point number, and the 'g' format prints it without
            // decimals, 1500 as "1500".
            const QString views =
                QString::number(tvc_json_double_value(object, QStringLiteral("live_views")), 'g', 6);
            // Both totals have the name "total_count". Searching within "comments" and "reactions"
            // separately keeps one from being taken for the other.
            const QString comments = foundString(object.value(QStringLiteral("comments")).toObject(),
                                                 QStringLiteral("total_count"));
            const QString reactions = foundString(object.value(QStringLiteral("reactions")).toObject(),
                                                  QStringLiteral("total_count"));
            logRequestSuccess(key, QStringLiteral("status: %1, live_views: %2, commentCount: %3, reactionsCount: %4 ")
                                       .arg(status, views, comments, reactions));
            callback(TVCAPIFacebookSuccess, status, views, comments, reactions);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}, {}, {}, {}); });
}

void TVCAPIFacebook::getLiveVideoTitleDescRequest(const QString &objectId, const TitleDescCallback &callback)
{
    const TVCAPI key = TVCAPIGetLiveVideoTitleDescRequest;
    tvc::http::Request request = graphRequest(objectId, false, userToken());
    request.urlParam(QStringLiteral("fields"), QStringLiteral("title,description"));
    logRequestStart(key, graphUrl(objectId));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            const QString title = tvc_json_string_value(object, QStringLiteral("title"));
            const QString description = tvc_json_string_value(object, QStringLiteral("description"));
            // The word "empty" is for the log only. The callback gets the title as it came.
            logRequestSuccess(key, QStringLiteral("title is %1, description is %2").arg(emptyOr(title), description));
            callback(TVCAPIFacebookSuccess, title, description);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}, {}); });
}

void TVCAPIFacebook::getLiveVideoPrivacyRequest(const QString &objectId, const PrivacyCallback &callback)
{
    const TVCAPI key = TVCAPIGetLiveVideoPrivacyRequest;
    tvc::http::Request request = graphRequest(objectId, false, userToken());
    request.urlParam(QStringLiteral("fields"), QStringLiteral("privacy"));
    logRequestStart(key, graphUrl(objectId));
    startRequest(
        key, request,
        [this, callback](const QJsonObject &object, const std::function<bool()> &) {
            // Starts from the narrowest choice. If the reply has no privacy, or a value other than
            // the two compared below, the live is reported as visible to the user alone and not
            // wider than it may be.
            QString privacy = kSelf;
            if (object.contains(QStringLiteral("privacy"))) {
                const QString value =
                    tvc_json_string_value(object.value(QStringLiteral("privacy")).toObject(), QStringLiteral("value"));
                if (value == QLatin1String("ALL_FRIENDS"))
                    privacy = kAllFriends;
                else if (value == QLatin1String("EVERYONE"))
                    privacy = kEveryone;
                logRequestSuccess(key, QStringLiteral(" privacy:%1").arg(value));
            }
            callback(TVCAPIFacebookSuccess, privacy);
        },
        [callback](TVCAPIFacebookType result) { callback(result, {}); });
}

// Sends the title, description, privacy and game together, not just what changed, so the
// platform's live details must be complete before the call.
void TVCAPIFacebook::updateFacebookLiving(const QString &liveVideoId, const QString &privacy,
                                          const ResultCallback &callback)
{
    const TVCAPI key = TVCAPIUpdateFacebookLiving;
    const FacebookPrepareLiveInfo info = liveInfo();
    tvc::http::Request request = graphRequest(liveVideoId, true, userToken());
    request.formPercentEncoding(QStringLiteral("title"), info.title)
        .formPercentEncoding(QStringLiteral("description"), info.description)
        .formPercentEncoding(QStringLiteral("privacy"), privacy)
        .formPercentEncoding(QStringLiteral("fields"), kLiveFields)
        .formPercentEncoding(QStringLiteral("game_id"), info.gameId);
    logRequestStart(key, graphUrl(liveVideoId),
                    QStringLiteral("first public name %1, second public name %2, title %3, description %4, privacy "
                                   "%5, gameName %6")
                        .arg(info.firstObjectName, info.secondObjectName, info.title, info.description, privacy,
                             info.gameName));
    // The content of the reply isn't used: any JSON object counts as success. The caller's
    // callback also serves as the failure callback, since both take just the result.
    startRequest(
        key, request,
        [this, callback](const QJsonObject &, const std::function<bool()> &) {
            logRequestSuccess(key);
            callback(TVCAPIFacebookSuccess);
        },
        callback);
}

// Sent outside startRequest(), so a later call can't abort or replace it, and its callback runs on
// failure, on abort and for a reply of any form. That suits the end of a broadcast, where the
// caller has to hear back to go on.
void TVCAPIFacebook::stopFacebookLiving(const QString &liveVideoId, const ResultCallback &callback)
{
    const TVCAPI key = TVCAPIStopFacebookLiving;
    // A POST without a body: both values go in the query.
    tvc::http::Request request = graphRequest(liveVideoId, false, userToken());
    // Turns the request built as a GET into a POST. The token stays in the query, where
    // graphRequest() put it.
    request.method(tvc::http::Method::Post)
        .contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"))
        .urlParam(QStringLiteral("end_live_video"), QStringLiteral("true"));
    // Bound to the main window and not to the platform's receiver, so the end of a live doesn't
    // depend on a view that may close meanwhile.
    if (QObject *main = TVCMainWindow::Get())
        request.onReceiverThread(main);
    const QPointer<TVCAPIFacebook> self(this);
    request.timeout(TALVO_NET_REQUEST_TIMEOUT)
        .okResult([self, callback](const tvc::http::Reply &) {
            // Only the log line needs this object. The callback runs even if it has been deleted.
            if (self)
                self->logRequestSuccess(key);
            callback(TVCAPIFacebookSuccess);
        })
        .failResult([callback](const tvc::http::Reply &reply) {
            callback(getErrorType(key, reply.statusCode(), reply.data(), int(reply.error())));
        });
    logRequestStart(key, graphUrl(liveVideoId));
    tvc::http::request(request);
}
