// The video service's requests: the common rules (signed gateway URL, the login cookie set after
// the jar's cookies for the URL are dropped, main thread, time-out, receiver), the request table,
// the start and post bodies, the upload, the error kinds and the preset.
#include "TVCAPIZorbi.h"

#include "TVCChannelDataAPI.h"
#include "TVCServerStreamHandler.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";
const QString kJsonType = QStringLiteral("application/json;charset=UTF-8");
const QString kDebugMessage = QString(QChar(0x0001));
const QString kFields1 = QStringLiteral(
    "channelName,representativeColor,backgroundColor,channelProfileImage,channelCoverImage,channelDescription,"
    "prohibitedWordLike,prohibitedWordExact,prohibitedWordLikeList,prohibitedWordExactList,snsShareImg,qrCode,"
    "openAt,showUpcoming,useMemberLevel");
const QString kFields2 = QStringLiteral(
    "channelCode,joined,nickname,profileImageUrl,memberLevelSeq,memberLevelName,memberLevelTag,memberType,"
    "productBadge,chemiLevel,officialProfileType,originVid,myProfile,hasEventApply,hasMultiProfiles,officialName,"
    "author");
const QString kFields3 = QStringLiteral(
    "boardId,boardType,title,includedCountries,excludedCountries,useStarFilter,expose,lastUpdatedAt,createdAt,"
    "channelCode,availableActions,readAllowed,readAllowedLabel,openType,legacyFrom,payRequired");

using Query = QList<QPair<QString, QString>>;

TVCAPIZorbi::ActivePlatformSource &activeSource()
{
    static TVCAPIZorbi::ActivePlatformSource source;
    return source;
}

void logStart(const char *operation)
{
    TVC_INFO(kModule, "TVCAPIZorbi::%s start", operation);
}

QString subChannelIdOf(const QString &uuid)
{
    if (uuid.isEmpty())
        return {};
    return TVCChannelDataAPI::getInstance()->getChannelInfo(uuid).value(channel_data::g_subChannelId).toString();
}

ZorbiRegionData &region()
{
    return ZorbiRegionData::instance();
}

// The settings a request needs; the first empty one's key, or nothing when all are there.
QString missingSetting(bool needsAppId)
{
    if (tvc_get_varno_connection().gatewayUrl.isEmpty())
        return QStringLiteral("GatewayAddress");
    if (TVCNetUrlValues::TVC_ZORBI_HMAC_KEY_ACT().isEmpty())
        return QStringLiteral("TVC_ZORBI_HMAC_KEY_ACT");
    if (needsAppId && TVCNetUrlValues::TVC_ZORBI_APP_ID_ACT().isEmpty())
        return QStringLiteral("ZorbiAppId");
    return {};
}

// A request that cannot be sent fails after the call returns, as a sent one would.
bool configured(const char *operation, bool needsAppId, QObject *receiver, const TVCAPIZorbi::FailureCallback &fail)
{
    const QString missing = missingSetting(needsAppId);
    if (missing.isEmpty())
        return true;
    TVC_ERROR(kModule, "TVCAPIZorbi::%s: not configured: [Services] %s of services.ini is empty", operation,
              missing.toUtf8().constData());
    if (fail && receiver) {
        const QPointer<QObject> target(receiver);
        QMetaObject::invokeMethod(
            receiver,
            [fail, target]() {
                if (target)
                    fail(0, QByteArray(), QNetworkReply::ProtocolUnknownError);
            },
            Qt::QueuedConnection);
    }
    return false;
}

struct Row {
    tvc::http::Method method = tvc::http::Method::Get;
    QString path;
    Query query;
    QList<QPair<QString, QString>> headers;
    bool withCookie = true;
    bool withTimeout = true;
};

// The request of one row, signed, on the main thread, bound to the receiver.
tvc::http::Request build(const Row &row, QObject *receiver)
{
    QUrl url(tvc_get_varno_connection().gatewayUrl + QLatin1String(TVCAPIZorbi::kPathPrefix) + row.path);
    if (!row.query.isEmpty())
        url.setQuery(TVCAPIZorbi::orderedQuery(row.query), QUrl::StrictMode);
    tvc::http::Request request(tvc::http::Exclude::DefaultRequestHeaders);
    for (const auto &header : row.headers)
        request.rawHeader(header.first, header.second);
    if (row.withCookie) {
        const QString cookie = TVCAPIZorbi::loginCookie();
        if (!cookie.isEmpty()) {
            const QString value = cookie.mid(cookie.indexOf(QLatin1Char('=')) + 1);
            if (!value.isEmpty())
                request.hideInLogs(value);
        }
        request.before([cookie](QNetworkAccessManager *manager, tvc::http::Request sent) {
            if (QNetworkCookieJar *jar = manager ? manager->cookieJar() : nullptr) {
                const QUrl target = sent.url();
                for (const QNetworkCookie &stored : jar->cookiesForUrl(target))
                    jar->deleteCookie(stored);
            }
            sent.cookie(cookie);
        });
    }
    request.method(row.method).hmacUrl(url, TVCNetUrlValues::TVC_ZORBI_HMAC_KEY_ACT().toUtf8());
    if (row.withTimeout)
        request.timeout(TALVO_NET_REQUEST_TIMEOUT);
    if (receiver)
        request.onReceiverThread(receiver);
    else
        request.workInMainThread();
    return request;
}

void withCallbacks(const tvc::http::Request &request, const TVCAPIZorbi::SuccessCallback &ok,
                   const TVCAPIZorbi::FailureCallback &fail)
{
    request.okResult([ok](const tvc::http::Reply &reply) {
        if (ok)
            ok(reply.data());
    });
    request.failResult([fail](const tvc::http::Reply &reply) {
        if (fail)
            fail(reply.statusCode(), reply.data(), reply.error());
    });
}

void withResult(const tvc::http::Request &request, const TVCAPIZorbi::ResultCallback &result)
{
    request.result([result](const tvc::http::Reply &reply) {
        if (result)
            result(reply.statusCode(), reply.data(), reply.error());
    });
}

QString memberHeader()
{
    return QStringLiteral("X-Z-MEMBER-ID");
}

TVCPlatformApiResult kind(int value)
{
    return static_cast<TVCPlatformApiResult>(value);
}

// The active platform's state, or an empty one (its requests then carry empty values).
TVCZorbiPlatformState activeOrEmpty()
{
    return TVCAPIZorbi::activePlatform().value_or(TVCZorbiPlatformState());
}

} // namespace

// ---- the pieces

void TVCAPIZorbi::setActivePlatformSource(const ActivePlatformSource &source)
{
    activeSource() = source;
}

std::optional<TVCZorbiPlatformState> TVCAPIZorbi::activePlatform()
{
    return activeSource() ? activeSource()() : std::nullopt;
}

QString TVCAPIZorbi::loginCookie()
{
    const QVariantMap record =
        TVCChannelDataAPI::getInstance()->getChannelInfoByName(QStringLiteral("ZORBI"), ChannelData::PlatformChannel);
    if (record.isEmpty())
        return {};
    const QString stored = record.value(channel_data::g_accessToken).toString();
    return stored.split(QStringLiteral(";snsToken="), Qt::KeepEmptyParts, Qt::CaseSensitive).first();
}

QString TVCAPIZorbi::orderedQuery(const QList<QPair<QString, QString>> &items)
{
    QStringList parts;
    for (const auto &item : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(item.first) + '=' + QUrl::toPercentEncoding(item.second));
    return parts.join(QLatin1Char('&'));
}

QString TVCAPIZorbi::streamPresetOf(const QString &resolution)
{
    if (resolution == QLatin1String("1080x1920"))
        return QStringLiteral("4000p");
    if (resolution == QLatin1String("1280x720"))
        return QStringLiteral("2500l");
    if (resolution == QLatin1String("720x1280"))
        return QStringLiteral("2500p");
    return QStringLiteral("4000l");
}

QString TVCAPIZorbi::getStreamPreset()
{
    return streamPresetOf(TVCServerStreamHandler::instance()->getOutputResolution());
}

bool TVCAPIZorbi::isZorbiFanship()
{
    const std::optional<TVCZorbiPlatformState> active = activePlatform();
    return active && active->liveData.board.payRequired;
}

TVCPlatformApiResult TVCAPIZorbi::getErrorKind(int statusCode, QNetworkReply::NetworkError error,
                                               const QByteArray &body, bool isStart)
{
    if (error == QNetworkReply::NoError)
        return kind(0);
    if (error >= 1 && error <= 99)
        return kind(1);
    QString code;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonValue snake = doc.object().value(QStringLiteral("error_code"));
        code = snake.isString() && !snake.toString().isEmpty() ? snake.toString()
                                                               : doc.object().value(QStringLiteral("errorCode")).toString();
    }
    if (statusCode == 401)
        return kind(code == QLatin1String("common_704") ? 11 : 3);
    int result = 2;
    if (statusCode == 403 && code == QLatin1String("common_704"))
        result = 11;
    else if (statusCode == 403 && code == QLatin1String("common_705"))
        result = 20;
    else if (statusCode == 500 && code == QLatin1String("VIDEO_500"))
        result = 4;
    if (code == QLatin1String("common_403"))
        result = 10;
    else if (code == QLatin1String("common_500"))
        result = 4;
    if (isStart && result == 2)
        result = 16;
    return kind(result);
}

QPair<QString, QJsonObject> TVCAPIZorbi::startLiveRequest(const TVCZorbiPlatformState &platform,
                                                          const QString &subChannelId, const QString &preset)
{
    const ZorbiLiveData &live = platform.liveData;
    QJsonObject body{{QStringLiteral("title"), live.title}, {QStringLiteral("screenOrientation"), QStringLiteral("HORIZONTAL")}};
    if (!live.thumb.isEmpty())
        body.insert(QStringLiteral("thumb"), live.thumb);
    body.insert(QStringLiteral("streamName"), preset);
    body.insert(QStringLiteral("channelCode"), subChannelId);
    body.insert(QStringLiteral("boardId"), live.board.boardId);
    if (platform.isRehearsal) {
        body.insert(QStringLiteral("preset"), preset);
        return {QStringLiteral("/video/v1.0/live/rehearsals"), body};
    }
    if (live.isNewLive)
        return {QStringLiteral("/video/v1.0/live"), body};
    if (live.notEnded)
        return {QStringLiteral("/video/v1.0/live/%1/_start").arg(live.videoSeq), body};
    body.insert(QStringLiteral("previousVideoSeq"), live.videoSeq);
    return {QStringLiteral("/video/v1.0/live"), body};
}

QJsonObject TVCAPIZorbi::postLiveBody(const ZorbiLiveData &live)
{
    return {{QStringLiteral("officialVideoSeq"), live.liveVideoSeq},
            {QStringLiteral("excludedCountries"), live.board.excludedCountries},
            {QStringLiteral("includedCountries"), live.board.includedCountries},
            {QStringLiteral("withSchedule"), !live.isNewLive},
            {QStringLiteral("isCommentEnabled"), true},
            {QStringLiteral("exposeStatus"), live.board.expose ? QStringLiteral("EXPOSED") : QStringLiteral("NOT_EXPOSED")}};
}

// ---- the request table

void TVCAPIZorbi::zorbiRequestGccAndLanguage(QObject *receiver, const ResultCallback &result)
{
    if (!configured("zorbiRequestGccAndLanguage", false, receiver, result))
        return;
    logStart("zorbiRequestGccAndLanguage");
    Row row;
    row.path = QStringLiteral("/old/init");
    row.query = {{QStringLiteral("gcc"), QString()}, {QStringLiteral("version"), QStringLiteral("1")}};
    row.headers = {{QStringLiteral("User-Agent"), QStringLiteral("talvo_pc_win")}};
    row.withCookie = false;
    const tvc::http::Request request = build(row, receiver);
    withResult(request, result);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestCountryCodes(QObject *receiver, const ResultCallback &result)
{
    if (!configured("zorbiRequestCountryCodes", false, receiver, result))
        return;
    logStart("zorbiRequestCountryCodes");
    Row row;
    row.path = QStringLiteral("/old/delivery/address/countries");
    const tvc::http::Request request = build(row, receiver);
    withResult(request, result);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestUsersInfoAndChannel(QObject *receiver, const SuccessCallback &ok, const FailureCallback &fail)
{
    if (!configured("zorbiRequestUsersInfoAndChannel", true, receiver, fail))
        return;
    logStart("zorbiRequestUsersInfoAndChannel");
    Row row;
    row.path = QStringLiteral("/channel/v1.0/broadcastableChannels");
    row.query = {{QStringLiteral("debugMessage"), kDebugMessage},
                 {QStringLiteral("appId"), TVCNetUrlValues::TVC_ZORBI_APP_ID_ACT()},
                 {QStringLiteral("gcc"), region().gcc},
                 {QStringLiteral("fields"), kFields1}};
    const tvc::http::Request request = build(row, receiver);
    withCallbacks(request, ok, fail);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestProfileList(const QString &channelUuid, QObject *receiver, const SuccessCallback &ok,
                                          const FailureCallback &fail)
{
    if (!configured("zorbiRequestProfileList", true, receiver, fail))
        return;
    logStart("zorbiRequestProfileList");
    const QString subId = subChannelIdOf(channelUuid);
    Row row;
    row.path = QStringLiteral("/member/v1.0/channel-%1/broadcatableOfficialProfiles").arg(subId);
    row.query = {{QStringLiteral("appId"), TVCNetUrlValues::TVC_ZORBI_APP_ID_ACT()},
                 {QStringLiteral("locale"), region().locale},
                 {QStringLiteral("fields"), kFields2},
                 {QStringLiteral("debugMessage"), kDebugMessage}};
    const tvc::http::Request request = build(row, receiver);
    tvc_request_log_masked(request, {subId});
    withCallbacks(request, ok, fail);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestBoardList(const TVCZorbiPlatformState &platform, QObject *receiver,
                                        const SuccessCallback &ok, const FailureCallback &fail)
{
    if (!configured("zorbiRequestBoardList", true, receiver, fail))
        return;
    logStart("zorbiRequestBoardList");
    const QString subId = subChannelIdOf(platform.channelUuid);
    Row row;
    row.path = QStringLiteral("/board/v1.0/channel-%1/groupedBoards").arg(subId);
    row.query = {{QStringLiteral("appId"), TVCNetUrlValues::TVC_ZORBI_APP_ID_ACT()},
                 {QStringLiteral("gcc"), region().gcc},
                 {QStringLiteral("fields"), kFields3},
                 {QStringLiteral("filter"), QStringLiteral("broadcast")},
                 {QStringLiteral("locale"), tvc_get_current_language().replace(QLatin1Char('-'), QLatin1Char('_'))},
                 {QStringLiteral("debugMessage"), kDebugMessage}};
    row.headers = {{memberHeader(), platform.selectedProfile.memberId}};
    const tvc::http::Request request = build(row, receiver);
    tvc_request_log_masked(request, {subId});
    withCallbacks(request, ok, fail);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestScheduleList(const TVCZorbiPlatformState &platform, QObject *receiver,
                                           const SuccessCallback &ok, const FailureCallback &fail)
{
    if (!configured("zorbiRequestScheduleList", false, receiver, fail))
        return;
    logStart("zorbiRequestScheduleList");
    const QVariantMap record = platform.channelUuid.isEmpty()
                                   ? QVariantMap()
                                   : TVCChannelDataAPI::getInstance()->getChannelInfo(platform.channelUuid);
    const QString subId = record.value(channel_data::g_subChannelId).toString();
    QString memberId = platform.selectedProfile.memberId;
    if (memberId.isEmpty()) {
        const QVariantMap stored = record.value(channel_data::g_zorbiProfileData).toMap();
        memberId = ZorbiProfile(QJsonObject::fromVariantMap(stored)).memberId;
    }
    Row row;
    row.path = QStringLiteral("/video/v1.0/live/startable");
    row.query = {{QStringLiteral("channelCode"), subId}, {QStringLiteral("debugMessage"), kDebugMessage}};
    row.headers = {{memberHeader(), memberId}};
    const tvc::http::Request request = build(row, receiver);
    tvc_request_log_masked(request, {subId});
    withCallbacks(request, ok, fail);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestStartLive(const QString &channelUuid, QObject *receiver, const ResultCallback &result)
{
    if (!configured("zorbiRequestStartLive", false, receiver, result))
        return;
    const QString subId = subChannelIdOf(channelUuid);
    logStart("zorbiRequestStartLive");
    const TVCZorbiPlatformState active = activeOrEmpty();
    const auto pathAndBody = startLiveRequest(active, subId, getStreamPreset());
    Row row;
    row.method = tvc::http::Method::Post;
    row.path = pathAndBody.first;
    row.query = {{QStringLiteral("locale"), region().locale}};
    row.headers = {{memberHeader(), active.liveData.author.memberId}, {QStringLiteral("Content-Type"), kJsonType}};
    const tvc::http::Request request = build(row, receiver);
    request.body(QJsonDocument(pathAndBody.second).toJson(QJsonDocument::Compact));
    tvc_request_log_masked(request, {active.liveData.videoSeq});
    withResult(request, result);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestPostLive(const QString &channelUuid, QObject *receiver, const ResultCallback &result)
{
    Q_UNUSED(channelUuid)
    if (!configured("zorbiRequestPostLive", true, receiver, result))
        return;
    const TVCZorbiPlatformState active = activeOrEmpty();
    const QString boardId = QString::number(active.liveData.board.boardId);
    Row row;
    row.method = tvc::http::Method::Post;
    row.path = QStringLiteral("/post/v1.0/board-%1/posts").arg(boardId);
    row.query = {{QStringLiteral("locale"), region().locale},
                 {QStringLiteral("platformType"), QStringLiteral("PC")},
                 {QStringLiteral("appId"), TVCNetUrlValues::TVC_ZORBI_APP_ID_ACT()},
                 {QStringLiteral("debugMessage"), kDebugMessage}};
    row.headers = {{memberHeader(), active.liveData.author.memberId}, {QStringLiteral("Content-Type"), kJsonType}};
    const tvc::http::Request request = build(row, receiver);
    request.body(QJsonDocument(postLiveBody(active.liveData)).toJson(QJsonDocument::Compact));
    tvc_request_log_masked(request, {boardId});
    withResult(request, result);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestVideoInfo(QObject *receiver, const ResultCallback &result)
{
    if (!configured("zorbiRequestVideoInfo", false, receiver, result))
        return;
    const TVCZorbiPlatformState active = activeOrEmpty();
    Row row;
    row.path = QStringLiteral("/video/v1.0/video/%1").arg(active.liveData.liveVideoSeq);
    row.headers = {{QStringLiteral("Content-Type"), kJsonType}};
    const tvc::http::Request request = build(row, receiver);
    tvc_request_after_log_masked(request, {active.liveData.liveVideoSeq});
    withResult(request, result);
    tvc::http::request(request);
}

void TVCAPIZorbi::zorbiRequestStopLive(const TVCZorbiPlatformState &platform, QObject *receiver,
                                       const SuccessCallback &ok, const FailureCallback &fail)
{
    if (!configured("zorbiRequestStopLive", false, receiver, fail))
        return;
    const QString seq = platform.liveData.liveVideoSeq;
    Row row;
    if (platform.isRehearsal) {
        row.method = tvc::http::Method::Delete;
        row.path = QStringLiteral("/video/v1.0/live/rehearsals/%1").arg(seq);
    } else {
        row.method = tvc::http::Method::Post;
        row.path = QStringLiteral("/video/v1.0/live/%1/_end").arg(seq);
    }
    row.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8")}};
    const tvc::http::Request request = build(row, receiver);
    request.body(QByteArrayLiteral("channelCode=") + QUrl::toPercentEncoding(subChannelIdOf(platform.channelUuid)));
    request.allowAbort(false);
    tvc_request_log_masked(request, {seq});
    withCallbacks(request, ok, fail);
    tvc::http::request(request);
}

void TVCAPIZorbi::uploadImage(QObject *receiver, const QString &imagePath, const UploadCallback &callback)
{
    const auto failed = [callback](int, const QByteArray &, QNetworkReply::NetworkError) {
        if (callback)
            callback(kind(15), QString());
    };
    if (!configured("uploadImage", false, receiver, failed))
        return;
    logStart("uploadImage");
    Row row;
    row.method = tvc::http::Method::Post;
    row.path = QStringLiteral("/old/uploadImg");
    row.query = {{QStringLiteral("type"), QStringLiteral("LIVE")}};
    row.withTimeout = false;
    const tvc::http::Request request = build(row, receiver);
    request.form(QStringLiteral("image"), imagePath, true);
    request.okResult([callback](const tvc::http::Reply &reply) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(reply.data(), &error);
        if (error.error != QJsonParseError::NoError) {
            TVC_INFO(kModule, "TVCAPIZorbi::uploadImage failed, reason: %s", error.errorString().toUtf8().constData());
            if (callback)
                callback(kind(15), QString());
            return;
        }
        const QString image =
            doc.object().value(QStringLiteral("result")).toObject().value(QStringLiteral("image")).toString();
        TVC_INFO(kModule, "TVCAPIZorbi::uploadImage %s", image.isEmpty() ? "failed" : "success");
        if (callback)
            callback(kind(image.isEmpty() ? 15 : 0), image);
    });
    request.failResult([callback](const tvc::http::Reply &reply) {
        TVC_ERROR(kModule, "%s", "TVCAPIZorbi::uploadImage failed failCallback");
        if (callback)
            callback(kind(reply.error() < 100 ? 1 : 15), QString());
    });
    tvc::http::request(request);
}

// ---- log masking

QString tvc_mask_fields(const QString &text, const QStringList &values)
{
    QString shown = text;
    for (const QString &value : values)
        if (!value.isEmpty())
            shown.replace(value, tvc_masking_person_info(value), Qt::CaseSensitive);
    return shown;
}

void tvc_request_log_masked(const tvc::http::Request &request, const QStringList &values)
{
    request.withLog([values](const QString &text) { return tvc_mask_fields(text, values); });
}

void tvc_request_after_log_masked(const tvc::http::Request &request, const QStringList &values)
{
    request.withAfterLog([values](const QString &text) { return tvc_mask_fields(text, values); },
                         tvc::http::LogInclude::Failed);
}
