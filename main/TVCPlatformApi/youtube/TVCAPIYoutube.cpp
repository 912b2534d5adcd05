#include "TVCAPIYoutube.h"

#include "ChannelDataBaseHandler.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformYoutube.h"
#include "TVCYoutubeBroadcastData.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QUuid>

namespace {

const char *kModule = "PlatformService";
const char *kJsonType = "application/json;charset=UTF-8";

TVCPlatformYoutube *platform()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getPlatformYoutube(true) : nullptr;
}

TVCYoutubeBroadcastData &selectData()
{
    static TVCYoutubeBroadcastData none;
    TVCPlatformYoutube *youtube = platform();
    return youtube ? youtube->selectData : none;
}

TVCYoutubeBroadcastData &workData()
{
    static TVCYoutubeBroadcastData none;
    TVCPlatformYoutube *youtube = platform();
    return youtube ? youtube->workData : none;
}

void logStart(const char *operation)
{
    TVC_INFO(kModule, "TVCAPIYoutube::%s start", operation);
}

// A log text that shows each value masked; the key and the tokens are hidden by the request.
tvc::http::LogTextFn masking(const QStringList &values)
{
    return [values](const QString &url) {
        QString shown = url;
        for (const QString &value : values) {
            if (value.isEmpty())
                continue;
            const QString masked = tvc_masking_person_info(value);
            shown.replace(value, masked);
            shown.replace(QString::fromLatin1(QUrl::toPercentEncoding(value)), masked);
        }
        return shown;
    };
}

tvc::http::LogTextFn asItIs()
{
    return [](const QString &url) { return url; };
}

// The API base, or the failure of a request that cannot be sent: answered after the call
// returns, as a sent request would be.
bool apiBase(const char *setting, const QString &base, QObject *receiver, const TVCAPIYoutube::FailureCallback &fail)
{
    if (!base.isEmpty())
        return true;
    TVC_ERROR(kModule, "TVCAPIYoutube: not configured: [Services] %s of services.ini is empty", setting);
    if (fail && receiver)
        QMetaObject::invokeMethod(
            receiver, [fail]() { fail(0, QByteArray(), QNetworkReply::ProtocolUnknownError); }, Qt::QueuedConnection);
    return false;
}

bool youtubeApi(QObject *receiver, const TVCAPIYoutube::FailureCallback &fail)
{
    return apiBase("YoutubeApiAddress", g_tvcYoutubeAPIHost(), receiver, fail);
}

// Sends one Data API request after the refresh the caller asked for.
void send(int refreshType, QObject *receiver, const TVCAPIYoutube::SuccessCallback &ok,
          const TVCAPIYoutube::FailureCallback &fail, const std::function<void()> &builder)
{
    if (!youtubeApi(receiver, fail))
        return;
    TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(refreshType, builder, receiver, ok, fail);
}

QUrl apiUrl(const QString &path)
{
    return QUrl(g_tvcYoutubeAPIHost() + path);
}

} // namespace

// ---- authorisation and the common set-up

QString TVCAPIYoutube::tokenRecordUuid()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (TVCPlatformYoutube *youtube = platform()) {
        const QString uuid = youtube->getChannelUUID();
        if (!uuid.isEmpty() && store->isChannelInfoExists(uuid))
            return uuid;
    }
    return store->getChannelInfoByName(QStringLiteral("YouTube"), ChannelData::PlatformChannel)
        .value(channel_data::g_channelUUID)
        .toString();
}

void TVCAPIYoutube::addAuthorization(const tvc::http::Request &request)
{
    const QString uuid = tokenRecordUuid();
    if (uuid.isEmpty())
        return;
    const QString key = TVCNetUrlValues::YOUTUBE_CLIENT_KEY_ACT();
    const QString token = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid).value(channel_data::g_accessToken).toString();
    request.urlParamPercentEncoding(QStringLiteral("key"), key)
        .hideInLogs(key)
        .rawHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(token))
        .hideInLogs(token);
}

tvc::http::Request TVCAPIYoutube::configDefaultRequest(const QUrl &url, QObject *receiver, const SuccessCallback &ok,
                                                       const FailureCallback &fail, bool json)
{
    tvc::http::Request request(tvc::http::Exclude::DefaultRequestHeaders);
    request.url(url);
    addAuthorization(request);
    if (json)
        request.contentType(QString::fromLatin1(kJsonType));
    request.timeout(TALVO_NET_REQUEST_TIMEOUT).onReceiverThread(receiver);
    request.okResult([ok](const tvc::http::Reply &reply) {
        if (ok && !tvc_get_app_exiting())
            ok(reply.data());
    });
    request.failResult([fail](const tvc::http::Reply &reply) {
        if (fail && !tvc_get_app_exiting())
            fail(reply.statusCode(), reply.data(), reply.error());
    });
    return request;
}

// ---- the token

void TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(int refreshType, const RequestBuilder &builder, QObject *receiver,
                                                     const SuccessCallback &ok, const FailureCallback &fail)
{
    if (tvc_get_app_exiting())
        return;
    const QString uuid = tokenRecordUuid();
    if (refreshType == 0 || (refreshType == 1 && ChannelData::isChannelTokenValid(uuid))) {
        if (builder)
            builder();
        else if (ok)
            ok(QByteArray());
        return;
    }
    TVC_INFO(kModule, "%s", "TVCAPIYoutube::refreshYoutubeTokenBeforeRequest start");
    if (!apiBase("GoogleOAuthAddress", g_tvcYoutubeAPIHostV4(), receiver, fail))
        return;
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
    const QString refreshToken = record.value(channel_data::g_refreshToken).toString();
    const QString clientId = TVCNetUrlValues::YOUTUBE_CLIENT_ID_ACT();
    const QString secret = TVCNetUrlValues::YOUTUBE_CLIENT_KEY_ACT();
    const QString logText = g_tvcYoutubeAPIHostV4() + QStringLiteral("/token");
    tvc::http::Request request = configDefaultRequest(
        QUrl(g_tvcYoutubeAPIHostV4() + QStringLiteral("/token")), receiver,
        [uuid, builder, ok, fail](const QByteArray &body) {
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isObject() || !doc.object().value(QStringLiteral("access_token")).isString()
                || doc.object().value(QStringLiteral("access_token")).toString().isEmpty()) {
                // The stored token stays: a reply without one is no refresh.
                TVC_ERROR(kModule, "TVCAPIYoutube::refreshYoutubeTokenBeforeRequest failed, %s",
                          doc.isObject() ? "no access_token" : "doc is not object");
                if (fail)
                    fail(1999, body, QNetworkReply::InternalServerError);
                return;
            }
            saveRefreshedToken(uuid, doc.object());
            if (builder)
                builder();
            else if (ok)
                ok(body);
        },
        [fail](int statusCode, const QByteArray &body, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "TVCAPIYoutube::refreshYoutubeTokenBeforeRequest failed: statusCode = %d, networkError = %d",
                      statusCode, int(error));
            if (fail)
                fail(statusCode, body, error);
        },
        true);
    // The form's values each encoded, so that a "+" or "&" of a token arrives as it is.
    request.method(tvc::http::Method::Post)
        .urlParam(QStringLiteral("part"), QStringLiteral("snippet,status"))
        .formPercentEncoding(QStringLiteral("refresh_token"), refreshToken)
        .formPercentEncoding(QStringLiteral("client_id"), clientId)
        .formPercentEncoding(QStringLiteral("client_secret"), secret)
        .formPercentEncoding(QStringLiteral("grant_type"), QStringLiteral("refresh_token"))
        .contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"))
        .hideInLogs(refreshToken)
        .hideInLogs(secret)
        // The answer holds the new token: only failures are logged.
        .withBeforeLog(logText)
        .withAfterLog(logText, tvc::http::LogInclude::Failed);
    tvc::http::request(request);
}

void TVCAPIYoutube::saveRefreshedToken(const QString &uuid, const QJsonObject &reply)
{
    const QString token = reply.value(QStringLiteral("access_token")).toString();
    const bool hasLifetime = reply.contains(QStringLiteral("expires_in"));
    const qint64 lifetime = reply.value(QStringLiteral("expires_in")).toVariant().toLongLong() - 180;
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const bool stored = store->changeChannelInfo(uuid, [&](QVariantMap &record) {
        record.insert(channel_data::g_accessToken, token);
        record.insert(channel_data::g_createTime, QDateTime::currentDateTime());
        // Without a lifetime the store's default one applies.
        if (hasLifetime)
            record.insert(channel_data::g_expires_in, lifetime);
        else
            record.remove(channel_data::g_expires_in);
    });
    if (!stored)
        return;
    TVC_INFO(kModule, "%s", "TVCAPIYoutube::saveRefreshedToken succeed");
    if (TVCPlatformApi *api = TVCPlatformApi::instance())
        api->onUpdateChannel(uuid);
    emit store->channelModified(uuid);
    if (TVCPlatformYoutube *youtube = platform())
        QMetaObject::invokeMethod(youtube, "refreshTokenSucceed", Qt::QueuedConnection);
}

// ---- the bodies

void TVCAPIYoutube::setLatencyPreference(QJsonObject &contentDetails, int latency)
{
    if (latency >= 0 && latency <= 2)
        contentDetails.insert(QStringLiteral("latencyPreference"), TVCYoutubeBroadcastData::latencyText(latency));
    contentDetails.remove(QStringLiteral("enableLowLatency"));
}

QJsonObject TVCAPIYoutube::liveStreamInsertBody(const TVCYoutubeBroadcastData &work)
{
    if (work.isNormalLive) {
        return {{QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), QUuid::createUuid().toString()}}},
                {QStringLiteral("cdn"), QJsonObject{{QStringLiteral("frameRate"), QStringLiteral("variable")},
                                                    {QStringLiteral("ingestionType"), QStringLiteral("rtmp")},
                                                    {QStringLiteral("resolution"), QStringLiteral("variable")}}}};
    }
    const QJsonObject cdn = work.liveStream.value(QStringLiteral("cdn")).toObject();
    QJsonObject copied;
    for (const char *key : {"frameRate", "ingestionType", "resolution"})
        copied.insert(QLatin1String(key), cdn.value(QLatin1String(key)).toString());
    const bool reusable = work.liveStream.value(QStringLiteral("contentDetails"))
                              .toObject()
                              .value(QStringLiteral("isReusable"))
                              .toBool();
    return {{QStringLiteral("snippet"), work.liveStream.value(QStringLiteral("snippet")).toObject()},
            {QStringLiteral("cdn"), copied},
            {QStringLiteral("contentDetails"), QJsonObject{{QStringLiteral("isReusable"), reusable}}}};
}

QJsonObject TVCAPIYoutube::liveBroadcastInsertBody(const TVCYoutubeBroadcastData &work)
{
    return {{QStringLiteral("status"), QJsonObject{{QStringLiteral("privacyStatus"), work.privacyStatus.toLower()},
                                                   {QStringLiteral("selfDeclaredMadeForKids"), work.madeForKids}}},
            {QStringLiteral("snippet"),
             QJsonObject{{QStringLiteral("title"), work.title},
                         {QStringLiteral("scheduledStartTime"), tvc_format_iso_time_utc(tvc_now_time_t())}}},
            {QStringLiteral("contentDetails"),
             QJsonObject{{QStringLiteral("enableAutoStart"), true},
                         {QStringLiteral("enableAutoStop"), true},
                         {QStringLiteral("latencyPreference"), TVCYoutubeBroadcastData::latencyText(work.latency)}}}};
}

QJsonObject TVCAPIYoutube::liveBroadcastUpdateBody(const TVCYoutubeBroadcastData &work)
{
    QJsonObject details = work.contentDetails;
    setLatencyPreference(details, work.latency);
    return {{QStringLiteral("id"), work.id},
            {QStringLiteral("contentDetails"), details},
            {QStringLiteral("status"), QJsonObject{{QStringLiteral("privacyStatus"), work.privacyStatus.toLower()}}}};
}

QJsonObject TVCAPIYoutube::videoUpdateBody(const TVCYoutubeBroadcastData &data)
{
    QJsonObject status = data.statusExtras;
    status.insert(QStringLiteral("privacyStatus"), data.privacyStatus.toLower());
    status.insert(QStringLiteral("selfDeclaredMadeForKids"), data.madeForKids);
    if (data.isNormalLive)
        status.insert(QStringLiteral("embeddable"), true);
    QJsonObject snippet = data.snippetExtras;
    snippet.insert(QStringLiteral("description"), data.description);
    snippet.insert(QStringLiteral("title"), data.title);
    snippet.insert(QStringLiteral("categoryId"), data.categoryId);
    return {{QStringLiteral("status"), status}, {QStringLiteral("snippet"), snippet}, {QStringLiteral("id"), data.id}};
}

QString TVCAPIYoutube::categoryIds(bool withSchedule)
{
    QStringList ids;
    if (!selectData().id.isEmpty())
        ids << selectData().id;
    if (withSchedule)
        if (TVCPlatformYoutube *youtube = platform())
            for (const TVCYoutubeBroadcastData &entry : qAsConst(youtube->scheduleDatas))
                if (!entry.id.isEmpty())
                    ids << entry.id;
    return ids.join(QLatin1Char(','));
}

// ---- the operations

void TVCAPIYoutube::requestLiveStreamsInsert(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                             int refreshType)
{
    logStart("requestLiveStreamsInsert");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveStreams")), receiver, ok, fail, true);
        request.method(tvc::http::Method::Post)
            .urlParam(QStringLiteral("part"), QStringLiteral("snippet,cdn,contentDetails,status"))
            .body(liveStreamInsertBody(workData()))
            .withLog(masking({selectData().id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestLiveBroadcastsInsert(QObject *receiver, const SuccessCallback &ok,
                                                const FailureCallback &fail, int refreshType)
{
    logStart("requestLiveBroadcastsInsert");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts")), receiver, ok, fail, true);
        request.method(tvc::http::Method::Post)
            .urlParam(QStringLiteral("part"), QStringLiteral("snippet,status,contentDetails"))
            .body(liveBroadcastInsertBody(workData()))
            .withLog(masking({selectData().id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestLiveBroadcastsBind(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                              int refreshType)
{
    logStart("requestLiveBroadcastsBind");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        const TVCYoutubeBroadcastData &work = workData();
        tvc::http::Request request =
            configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts/bind")), receiver, ok, fail, true);
        request.method(tvc::http::Method::Post)
            .urlParamPercentEncoding(QStringLiteral("id"), work.id)
            .urlParamPercentEncoding(QStringLiteral("streamId"), work.boundStreamId)
            .urlParam(QStringLiteral("part"), QStringLiteral("id,contentDetails,status"))
            .withLog(masking({work.boundStreamId, work.id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestLiveBroadcastsUpdate(QObject *receiver, const SuccessCallback &ok,
                                                const FailureCallback &fail, int refreshType)
{
    logStart("requestLiveBroadcastsUpdate");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts")), receiver, ok, fail, true);
        request.method(tvc::http::Method::Put)
            .urlParam(QStringLiteral("part"), QStringLiteral("contentDetails,status"))
            .body(liveBroadcastUpdateBody(workData()))
            .withLog(asItIs());
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestUpdateVideoData(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                           int refreshType, const TVCYoutubeBroadcastData &data)
{
    logStart("requestUpdateVideoData");
    const QJsonObject body = videoUpdateBody(data);
    send(refreshType, receiver, ok, fail, [receiver, ok, fail, body]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/videos")), receiver, ok, fail, true);
        request.method(tvc::http::Method::Put)
            .urlParam(QStringLiteral("part"), QStringLiteral("snippet,status"))
            .body(body)
            .withLog(asItIs());
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestScheduleList(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                        int refreshType)
{
    logStart("requestScheduleList");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts")), receiver, ok, fail, true);
        request.urlParam(QStringLiteral("part"), QStringLiteral("contentDetails,snippet,status"))
            .urlParam(QStringLiteral("broadcastStatus"), QStringLiteral("upcoming"))
            .urlParam(QStringLiteral("maxResults"), QStringLiteral("51"))
            .withLog(asItIs());
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestLiveStreamKey(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                         int refreshType)
{
    logStart("requestLiveStreamKey");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        QStringList ids;
        if (TVCPlatformYoutube *youtube = platform())
            for (const TVCYoutubeBroadcastData &entry : qAsConst(youtube->scheduleDatas))
                ids << entry.boundStreamId;
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveStreams")), receiver, ok, fail, true);
        request.urlParam(QStringLiteral("part"), QStringLiteral("snippet,cdn,contentDetails,status"))
            .urlParamPercentEncoding(QStringLiteral("id"), ids.join(QLatin1Char(',')))
            .urlParam(QStringLiteral("maxResults"), QStringLiteral("50"))
            // The answer holds the streams' keys: only failures are logged after it.
            .withBeforeLog(masking(ids))
            .withAfterLog(masking(ids), tvc::http::LogInclude::Failed);
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestCategoryID(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                      int refreshType, bool withSchedule)
{
    logStart("requestCategoryID");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail, withSchedule]() {
        const QString ids = categoryIds(withSchedule);
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/videos")), receiver, ok, fail, true);
        request.urlParamPercentEncoding(QStringLiteral("id"), ids)
            .urlParam(QStringLiteral("part"), QStringLiteral("snippet,status"))
            .withLog(masking(ids.split(QLatin1Char(','), Qt::SkipEmptyParts)));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestLiveBroadcastStatus(QObject *receiver, const SuccessCallback &ok,
                                               const FailureCallback &fail, int refreshType)
{
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        const QString id = selectData().id;
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts")), receiver, ok, fail, true);
        request.urlParamPercentEncoding(QStringLiteral("id"), id)
            .urlParam(QStringLiteral("part"), QStringLiteral("id,status"))
            .withAfterLog(masking({id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestCurrentSelectData(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                             int refreshType)
{
    logStart("requestCurrentSelectData");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        const QString id = selectData().id;
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/liveBroadcasts")), receiver, ok, fail, true);
        request.urlParam(QStringLiteral("part"), QStringLiteral("contentDetails,snippet,status"))
            .urlParamPercentEncoding(QStringLiteral("id"), id)
            .withLog(masking({id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestCategoryList(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                        int refreshType)
{
    logStart("requestCategoryList");
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/videoCategories")), receiver, ok, fail, true);
        request.urlParamPercentEncoding(QStringLiteral("hl"), tvc_get_current_language())
            .urlParamPercentEncoding(QStringLiteral("regionCode"), tvc_get_current_country_short_str())
            .urlParam(QStringLiteral("part"), QStringLiteral("snippet"))
            .withLog(asItIs());
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestStatisticsInfo(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail,
                                          int refreshType)
{
    send(refreshType, receiver, ok, fail, [receiver, ok, fail]() {
        const QString id = selectData().id;
        tvc::http::Request request = configDefaultRequest(apiUrl(QStringLiteral("/videos")), receiver, ok, fail, true);
        request.urlParamPercentEncoding(QStringLiteral("part"), QStringLiteral("statistics, liveStreamingDetails"))
            .urlParamPercentEncoding(QStringLiteral("id"), id)
            .withAfterLog(masking({id}));
        tvc::http::request(request);
    });
}

void TVCAPIYoutube::requestStopLive(QObject *receiver, const std::function<void()> &finished)
{
    logStart("requestStopLive");
    const auto done = [finished]() {
        if (finished && !tvc_get_app_exiting())
            finished();
    };
    if (!youtubeApi(receiver, [done](int, const QByteArray &, QNetworkReply::NetworkError) { done(); }))
        return;
    const QString id = selectData().id;
    tvc::http::Request request = configDefaultRequest(
        apiUrl(QStringLiteral("/liveBroadcasts/transition")), receiver,
        [done](const QByteArray &) {
            TVC_INFO(kModule, "%s", "TVCAPIYoutube::requestStopLive succeed");
            done();
        },
        [done](int statusCode, const QByteArray &, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "TVCAPIYoutube::requestStopLive failed: statusCode = %d, networkError = %d", statusCode,
                      int(error));
            done();
        },
        true);
    // A global abort of the requests (the program closing) leaves the end of the broadcast running.
    request.method(tvc::http::Method::Post)
        .urlParam(QStringLiteral("broadcastStatus"), QStringLiteral("complete"))
        .urlParamPercentEncoding(QStringLiteral("id"), id)
        .urlParam(QStringLiteral("part"), QStringLiteral("status"))
        .allowAbort(false)
        .withLog(masking({id}));
    tvc::http::request(request);
}

// ---- the thumbnail

TVCPlatformApiResult TVCAPIYoutube::dealUploadImageSucceed(const QByteArray &body, QString *imageUrl)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        TVC_ERROR(kModule, "TVCAPIYoutube::dealUploadImageSucceed failed, reason: %s",
                  error.errorString().toUtf8().constData());
        return TVCPlatformApiResult::ThumbnailUploadFailed;
    }
    const QJsonArray items = doc.object().value(QStringLiteral("items")).toArray();
    const QString url = items.isEmpty() ? QString()
                                        : items.first()
                                              .toObject()
                                              .value(QStringLiteral("medium"))
                                              .toObject()
                                              .value(QStringLiteral("url"))
                                              .toString();
    if (url.isEmpty()) {
        TVC_ERROR(kModule, "%s", "TVCAPIYoutube::dealUploadImageSucceed failed");
        return TVCPlatformApiResult::ThumbnailUploadFailed;
    }
    TVC_INFO(kModule, "%s", "TVCAPIYoutube::dealUploadImageSucceed success");
    if (imageUrl)
        *imageUrl = url;
    return TVCPlatformApiResult::Success;
}

void TVCAPIYoutube::uploadImage(QObject *receiver, const QString &imagePath, const UploadCallback &callback)
{
    logStart("uploadImage");
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        TVC_ERROR(kModule, "%s", "TVCAPIYoutube::uploadImage failed, open file failed");
        if (callback)
            callback(TVCPlatformApiResult::ThumbnailUploadFailed, QString());
        return;
    }
    file.close();
    const auto failed = [callback](int, const QByteArray &, QNetworkReply::NetworkError error) {
        if (callback)
            callback(int(error) < 100 ? TVCPlatformApiResult::NetworkError : TVCPlatformApiResult::ThumbnailUploadFailed,
                     QString());
    };
    if (!apiBase("YoutubeApiAddress", g_tvcGoogleApiHost(), receiver, failed))
        return;
    const QString id = workData().id;
    tvc::http::Request request = configDefaultRequest(
        QUrl(g_tvcGoogleApiHost() + QStringLiteral("/upload/youtube/v3/thumbnails/set")), receiver,
        [callback](const QByteArray &body) {
            QString url;
            const TVCPlatformApiResult result = dealUploadImageSucceed(body, &url);
            if (callback)
                callback(result, url);
        },
        failed, false);
    request.method(tvc::http::Method::Post)
        .urlParamPercentEncoding(QStringLiteral("videoId"), id)
        .form(QStringLiteral("name"), imagePath, true)
        .withLog(masking({id}));
    tvc::http::request(request);
}
