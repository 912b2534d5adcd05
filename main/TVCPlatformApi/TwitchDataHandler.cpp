#include "TwitchDataHandler.h"

#include "ChannelCommonFunctions.h"
#include "ChannelRefreshAnswer.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace channel_data;
using namespace ChannelData;

namespace {

const char kModule[] = "Channels";

void logStatusError(int code)
{
    const QString text = QStringLiteral("channel error status code ") + QString::number(code);
    tvc_error_args(false, kModule, __FILE__, __LINE__, "Channels :%s ", text.toUtf8().constData());
}

QVariantMap bodyMap(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().toVariantMap();
}

bool isInvalidGrant(const QVariantMap &reply)
{
    return reply.contains(QStringLiteral("error"))
           && reply.value(QStringLiteral("error")).toString().contains(QLatin1String("invalid_grant"));
}

// A platform address that is not set up fails the refresh with a message that names the setting
// and the file, shown once the refresh has ended.
void markNotConfigured(QVariantMap &record, const char *key, const char *textKey)
{
    tvc_error_args(false, kModule, __FILE__, __LINE__, "Channels :%s ",
                   QStringLiteral("not configured: [Services] %1 of services.ini is empty").arg(QLatin1String(key))
                       .toUtf8()
                       .constData());
    record[g_channelStatus] = 0;
    record[g_errorType] = 6;
    record[g_errorString] =
        QCoreApplication::translate("TwitchDataHandler", textKey).replace(QLatin1String("%1"), QLatin1String(key));
}

// The handlers' state belongs to the store's thread: their answers come there, never on a worker.
tvc::http::Request baseRequest(const QUrl &url)
{
    tvc::http::Request request = tvc::http::requestFor(TVCChannelDataAPI::getInstance());
    request.url(url)
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .withLog(QString());
    return request;
}

} // namespace

// ---- Twitch

void TwitchDataHandler::initialize()
{
    loadKeyMapping(getPlatformName(), platformKeyMappings);
}

bool TwitchDataHandler::tryToUpdate(const QVariantMap &record, const UpdateCallback &done)
{
    checkOnStoreThread(__FILE__, __LINE__, "a Twitch or YouTube refresh");
    if (m_busy) {
        m_waiting.append({record, done});
        return true;
    }
    m_busy = true;
    workingRecord = record;
    // The deadline counts from here, not from the wait in the queue.
    callback = RefreshAnswer(record, done);
    return startUpdate();
}

void TwitchDataHandler::deliver()
{
    const UpdateCallback done = std::move(callback);
    callback = nullptr;
    m_busy = false;
    if (done)
        done({workingRecord});
    if (!m_busy && !m_waiting.isEmpty()) {
        const auto next = m_waiting.takeFirst();
        tryToUpdate(next.first, next.second);
    }
}

bool TwitchDataHandler::startUpdate()
{
    const QString token = workingRecord[g_accessToken].toString();
    const QString api = TVCNetUrlValues::TWITCH_API_ACT();
    if (api.isEmpty()) {
        markNotConfigured(workingRecord, "TwitchApiAddress", "LiveInfo.Twitch.NotConfigured");
        deliver();
        return true;
    }
    tvc::http::Request request = baseRequest(QUrl(api + QStringLiteral("/helix/users")));
    request.method(tvc::http::Method::Get)
        .jsonContentType()
        .rawHeader(QStringLiteral("client-id"), TVCNetUrlValues::TWITCH_CLIENT_ID_ACT())
        .rawHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token)
        .rawHeader(QStringLiteral("Accept"), QStringLiteral("application/vnd.twitchtv.v5+json"))
        .okResult([this](const tvc::http::Reply &reply) {
            const QJsonArray data = QJsonDocument::fromJson(reply.data()).object().value(QStringLiteral("data")).toArray();
            const QVariantMap user = data.isEmpty() ? QVariantMap() : data.first().toObject().toVariantMap();
            mapJsonToChannelInfo(workingRecord, user, platformKeyMappings.value(getPlatformName()));
            workingRecord[g_channelStatus] = 7;
            workingRecord[g_broadcastID] = user.value(QStringLiteral("id"));
            workingRecord[g_viewers] = QStringLiteral("0");
            workingRecord[g_userName] = user.value(QStringLiteral("login"));
            workingRecord[g_viewersPix] = g_defaultViewerIcon;
            workingRecord[g_shareUrl] =
                TVCNetUrlValues::TWITCH_SITE_ACT() + QStringLiteral("/%1").arg(workingRecord[g_userName].toString());
            workingRecord[g_profileThumbnailUrl] = user.value(QStringLiteral("profile_image_url")).toString();
            getChannelsInfostart();
        })
        .failResult([this](const tvc::http::Reply &reply) { failUsers(reply); });
    tvc::http::request(request);
    return true;
}

void TwitchDataHandler::downloadUserIcon(const QString &url)
{
    downloadUserIcon(workingRecord.value(g_channelUUID).toString(), url);
}

void TwitchDataHandler::downloadUserIcon(const QString &uuid, const QString &url)
{
    downloadHeaderImage(url, getTmpCacheDir(), getPlatformName(), [uuid](const tvc::http::Reply &reply) {
        const QString path = reply.downloadFilePath();
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->changeChannelInfo(uuid, [&path](QVariantMap &stored) { stored[g_userIconCachePath] = path; });
        emit store->channelModified(uuid);
    });
}

void TwitchDataHandler::failUsers(const tvc::http::Reply &reply)
{
    const int code = reply.statusCode();
    if (code == 0) {
        workingRecord[g_channelStatus] = 0;
        workingRecord[g_errorType] = 2;
    } else if (code == 401) {
        workingRecord[g_channelStatus] = 5;
    } else {
        workingRecord[g_channelStatus] = 0;
        workingRecord[g_errorType] = 5;
    }
    logStatusError(code);
    deliver();
}

void TwitchDataHandler::getChannelsInfostart()
{
    tvc_info(false, "twitchPlatform", __FILE__, __LINE__, 0,
             "TwitchDataHandler::getChannelsInfostart get channel infos");
    const QString token = workingRecord[g_accessToken].toString();
    const QString pattern = TVCNetUrlValues::TWITCH_API_ACT() + QStringLiteral("/helix/channels?broadcaster_id=%1");
    const QString id = workingRecord.value(g_broadcastID).toString();
    tvc::http::Request request = baseRequest(QUrl(pattern.arg(id)));
    request.method(tvc::http::Method::Get)
        .jsonContentType()
        .withLog(pattern.arg(tvc_masking_person_info(id)))
        .rawHeader(QStringLiteral("client-id"), TVCNetUrlValues::TWITCH_CLIENT_ID_ACT())
        .rawHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token)
        .rawHeader(QStringLiteral("Accept"), QStringLiteral("application/vnd.twitchtv.v5+json"))
        .okResult([this](const tvc::http::Reply &reply) {
            const QJsonArray data = QJsonDocument::fromJson(reply.data()).object().value(QStringLiteral("data")).toArray();
            const QVariantMap channel = data.isEmpty() ? QVariantMap() : data.first().toObject().toVariantMap();
            workingRecord[g_catogry] = channel.value(QStringLiteral("game_name"));
            // Taken before deliver(), which may start the next account's refresh in workingRecord.
            const QString uuid = workingRecord.value(g_channelUUID).toString();
            const QString icon = workingRecord.value(g_profileThumbnailUrl).toString();
            deliver();
            downloadUserIcon(uuid, icon);
        })
        .failResult([this](const tvc::http::Reply &reply) {
            logStatusError(reply.statusCode());
            deliver();
        });
    tvc::http::request(request);
}

// ---- YouTube

bool YoutubeHandler::startUpdate()
{
    steps.clear();
    if (workingRecord[g_accessToken].toString().isEmpty())
        appendStep(&YoutubeHandler::getTokenByCode);
    if (!isTokenValid(workingRecord))
        appendStep(&YoutubeHandler::refreshToken);
    resetData();
    appendStep(&YoutubeHandler::getChannelInfo);
    appendStep(&YoutubeHandler::loadUserIcon);
    return runNextStep();
}

void YoutubeHandler::appendStep(StepFunction step)
{
    steps.emplace(m_nextStepKey++, step);
}

bool YoutubeHandler::runNextStep()
{
    if (!steps.empty()) {
        const StepFunction step = steps.begin()->second;
        steps.erase(steps.begin());
        return (this->*step)();
    }
    deliver();
    return true;
}

void YoutubeHandler::handleError(int statusCode)
{
    switch (statusCode) {
    case 0:
        workingRecord[g_channelStatus] = 0;
        workingRecord[g_errorType] = 2;
        break;
    case 400:
        workingRecord[g_channelStatus] = 1;
        break;
    case 401:
        workingRecord[g_channelStatus] = 5;
        break;
    case 403:
        workingRecord[g_channelStatus] = 2;
        break;
    case 40400:
        workingRecord[g_channelStatus] = 3;
        break;
    default:
        workingRecord[g_channelStatus] = 0;
        workingRecord[g_errorType] = 5;
        break;
    }
    logStatusError(statusCode);
    steps.clear();
}

void YoutubeHandler::postTokenForm(const QList<QPair<QString, QString>> &fields, bool refresh)
{
    const QString oauth = TVCNetUrlValues::GOOGLE_OAUTH_ACT();
    if (oauth.isEmpty()) {
        handleError(500);
        markNotConfigured(workingRecord, "GoogleOAuthAddress", "LiveInfo.Youtube.NotConfigured");
        runNextStep();
        return;
    }
    tvc::http::Request request = baseRequest(QUrl(oauth + QStringLiteral("/oauth2/v4/token")));
    request.method(tvc::http::Method::Post).contentType(QStringLiteral("application/x-www-form-urlencoded"));
    for (const auto &field : fields)
        request.formPercentEncoding(field.first, field.second);
    request
        .okResult([this, refresh](const tvc::http::Reply &reply) {
            const QByteArray body = reply.data();
            const QVariantMap map = bodyMap(body);
            if (refresh && body.contains("error_description") && body.contains("Token has been expired or revoked")) {
                handleError(401);
            } else if (refresh && isInvalidGrant(map)) {
                handleError(401);
            } else {
                mergeChannelInfo(workingRecord, map);
                if (refresh) {
                    workingRecord[g_channelStatus] = 7;
                    workingRecord[g_createTime] = QDateTime::currentDateTime();
                }
            }
            runNextStep();
        })
        .failResult([this](const tvc::http::Reply &reply) {
            handleError(isInvalidGrant(bodyMap(reply.data())) ? 401 : reply.statusCode());
            runNextStep();
        });
    tvc::http::request(request);
}

bool YoutubeHandler::getTokenByCode()
{
    postTokenForm({{QStringLiteral("code"), workingRecord.value(g_channelCode).toString()},
                   {QStringLiteral("client_id"), TVCNetUrlValues::YOUTUBE_CLIENT_ID_ACT()},
                   {QStringLiteral("client_secret"), TVCNetUrlValues::YOUTUBE_CLIENT_KEY_ACT()},
                   {QStringLiteral("redirect_uri"), workingRecord[QStringLiteral("__goole_redirect_uri")].toString()},
                   {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}},
                  false);
    return true;
}

bool YoutubeHandler::refreshToken()
{
    workingRecord[g_channelStatus] = 0;
    postTokenForm({{QStringLiteral("refresh_token"), workingRecord.value(g_refreshToken).toString()},
                   {QStringLiteral("client_id"), TVCNetUrlValues::YOUTUBE_CLIENT_ID_ACT()},
                   {QStringLiteral("client_secret"), TVCNetUrlValues::YOUTUBE_CLIENT_KEY_ACT()},
                   {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}},
                  true);
    return true;
}

bool YoutubeHandler::getChannelInfo()
{
    const QString api = TVCNetUrlValues::YOUTUBE_API_ACT();
    if (api.isEmpty()) {
        handleError(500);
        markNotConfigured(workingRecord, "YoutubeApiAddress", "LiveInfo.Youtube.NotConfigured");
        return runNextStep();
    }
    tvc::http::Request request = baseRequest(QUrl(api + QStringLiteral("/youtube/v3/channels")));
    request.method(tvc::http::Method::Get)
        .rawHeader(QStringLiteral("Authorization"), workingRecord.value(g_tokenType).toString() + QLatin1Char(' ')
                                                        + workingRecord.value(g_accessToken).toString())
        .rawHeader(QStringLiteral("Content-Type"), QStringLiteral("application/json;charset=UTF-8"))
        .urlParam(QStringLiteral("part"), QStringLiteral("snippet"))
        .urlParam(QStringLiteral("mine"), QStringLiteral("true"))
        .okResult([this](const tvc::http::Reply &reply) {
            const QVariantMap map = bodyMap(reply.data());
            const QVariantList items = map.value(QStringLiteral("items")).toList();
            if (isInvalidGrant(map))
                handleError(401);
            else if (!map.contains(QStringLiteral("items")))
                handleError(403);
            else if (items.isEmpty() || items.first().toMap().isEmpty())
                handleError(40400);
            else
                parseChannelInfo(map);
            runNextStep();
        })
        .failResult([this](const tvc::http::Reply &reply) {
            handleError(isInvalidGrant(bodyMap(reply.data())) ? 401 : reply.statusCode());
            runNextStep();
        });
    tvc::http::request(request);
    return true;
}

void YoutubeHandler::parseChannelInfo(const QVariantMap &reply)
{
    mapJsonToChannelInfo(workingRecord, reply, platformKeyMappings.value(getPlatformName()));
    workingRecord[g_channelStatus] = 7;
    const QVariantMap first = workingRecord.value(QStringLiteral("items")).toList().value(0).toMap();
    const QVariantMap snippet = first.value(QStringLiteral("snippet")).toMap();
    workingRecord[g_profileThumbnailUrl] = snippet.value(QStringLiteral("thumbnails"))
                                               .toMap()
                                               .value(QStringLiteral("high"))
                                               .toMap()
                                               .value(QStringLiteral("url"))
                                               .toString();
    workingRecord[g_nickName] = snippet.value(QStringLiteral("title")).toString();
    const QString id = first.value(QStringLiteral("id")).toString();
    workingRecord[g_subChannelId] = id;
    workingRecord[g_shareUrl] = TVCNetUrlValues::YOUTUBE_SITE_ACT() + QStringLiteral("/channel/") + id;
}

bool YoutubeHandler::loadUserIcon()
{
    downloadUserIcon(workingRecord.value(g_profileThumbnailUrl).toString());
    return runNextStep();
}

void YoutubeHandler::resetData()
{
    workingRecord[g_catogry] = QStringLiteral("Public");
    workingRecord[g_viewers] = QStringLiteral("0");
    workingRecord[g_viewersPix] = g_defaultViewerIcon;
    workingRecord[g_likes] = QStringLiteral("0");
    workingRecord[g_comments] = QStringLiteral("0");
    workingRecord[g_displayLine2] = QStringLiteral("Public");
    workingRecord[g_shareUrlTemp] = workingRecord.value(g_shareUrl);
    // The platform's live information goes with the refresh, on the platform's own thread.
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        QMetaObject::invokeMethod(api, [api]() { api->reInitYoutubeLiveInfo(); }, Qt::QueuedConnection);
}
