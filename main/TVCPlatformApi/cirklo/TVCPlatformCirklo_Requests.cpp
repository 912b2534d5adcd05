// The community platform's requests: tokens, communities, the live's create, end and status.
// Values travel percent-encoded in the URL query; every token the URL carries is hidden from the
// HTTP client's log lines, and the Basic header is never logged.
#include "TVCPlatformCirklo.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCResCommonFuns.h"
#include "account-helpers.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-login.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "libnetclient.h"
#include "log-setup.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char *kModule = "Platform/Cirklo";
const char *kServiceModule = "PlatformService";
const QString kName = QStringLiteral("CIRKLO");

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Encodes everything but letters, digits and "-._~": "a+b" becomes "a%2Bb", as a bare plus in a
// query may be read as a space. The result is plain ASCII, so the Latin-1 step loses nothing.
QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// url with the items appended to its query in this order, their values percent-encoded.
QUrl withQuery(const QString &url, const QList<QPair<QString, QString>> &items)
{
    QUrl built(url);
    // Starts from the query the address already has, so parameters configured in it are kept.
    QUrlQuery query(built);
    for (const auto &item : items)
        query.addQueryItem(item.first, percent(item.second));
    built.setQuery(query);
    return built;
}

// A value left unset is an invalid QVariant, which converts to an empty string or 0; the callers
// treat those as a key that was not found.
QVariant findValue(const QByteArray &body, const char *key)
{
    QVariant value;
    tvc_json_bytes_find_value(body, QLatin1String(key), value);
    return value;
}

} // namespace

// On false no request is sent and no reply handler will run, so a caller with someone waiting must
// report the failure itself.
bool TVCPlatformCirklo::baseRequest(tvc::http::Request &request, const QString &url, const char *setting,
                                    bool post) const
{
    if (url.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformCirklo: not configured: [Services] %s of services.ini is empty", setting);
        return false;
    }
    request.url(QUrl(url))
        .method(post ? tvc::http::Method::Post : tvc::http::Method::Get)
        .jsonContentType()
        .onReceiverThread(this)
        .timeout(TALVO_NET_REQUEST_TIMEOUT);
    return true;
}

// HTTP Basic joins the id and the secret with a colon before encoding them as Base64, so the id
// itself must not contain one.
void TVCPlatformCirklo::addBasicAuthorization(const tvc::http::Request &request) const
{
    const QByteArray pair = QStringLiteral("%1:%2")
                                .arg(TVCNetUrlValues::CHANNEL_CIRKLO_ID_ACT(), TVCNetUrlValues::CHANNEL_CIRKLO_SECRET_ACT())
                                .toUtf8();
    request.rawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Basic ") + pair.toBase64());
}

// During a sign-in the store may not know the channel yet; the platform's own copy then stands in.
QVariantMap TVCPlatformCirklo::storedRecord() const
{
    const QVariantMap stored = store()->getChannelInfo(getChannelUUID());
    return stored.isEmpty() ? getInitData() : stored;
}

QString TVCPlatformCirklo::storedToken() const
{
    return storedRecord().value(channel_data::g_accessToken).toString();
}

// The order of the tests matters. Error 0 is success whatever the status, and 1 to 99 is a network
// failure before the status is looked at. With error 204 and status 401 both tests pass by, and
// the switch gives TokenExpired.
TVCPlatformApiResult TVCPlatformCirklo::getApiResult(int statusCode, int networkError)
{
    TVC_ERROR(kModule, "TVCPlatformCirklo::getApiResult.error: %d -%d", statusCode, networkError);
    if (networkError == 0)
        return TVCPlatformApiResult::Success;
    if (networkError >= 1 && networkError <= 99)
        return TVCPlatformApiResult::NetworkError;
    switch (statusCode) {
    case 401:
        return TVCPlatformApiResult::TokenExpired;
    case 403:
        return TVCPlatformApiResult::Forbidden;
    case 60106:
        return TVCPlatformApiResult::CommunityNoPermission;
    default:
        return TVCPlatformApiResult::Failed;
    }
}

// Other results leave the status as it is: a plain Failed does not mark a channel as broken or
// expired.
void TVCPlatformCirklo::setChannelStatusByResult(TVCPlatformApiResult result)
{
    if (result == TVCPlatformApiResult::NetworkError)
        workingRecord.insert(channel_data::g_channelStatus, ChannelData::Error);
    else if (result == TVCPlatformApiResult::TokenExpired || result == TVCPlatformApiResult::Forbidden)
        workingRecord.insert(channel_data::g_channelStatus, ChannelData::Expired);
}

void TVCPlatformCirklo::showLiveStreamKeyFailAlert(TVCPlatformApiResult result)
{
    switch (result) {
    case TVCPlatformApiResult::NetworkError:
        showWarning(nullptr, "login.check.note.network");
        break;
    // No alert for these three from here. For an expired token the dialog shows its own warning,
    // and a second one would double it.
    case TVCPlatformApiResult::TokenExpired:
    case TVCPlatformApiResult::Forbidden:
    case TVCPlatformApiResult::CommunityNoPermission:
        break;
    default:
        showWarning(nullptr, "Live.Check.LiveInfo.Refresh.Cirklo.Failed");
        break;
    }
}

// The common exit of the failed sign-in and community requests: the caller still gets a record,
// and its status tells what went wrong.
void TVCPlatformCirklo::finishWithWorkingRecord(const RecordsCallback &callback)
{
    results.append(workingRecord);
    if (callback)
        callback(results);
}

// Fills the caller's map and leaves the platform's records alone; the two handlers decide where
// the tokens go. On false the map is untouched, so a bad reply cannot replace tokens that still
// work.
bool TVCPlatformCirklo::takeTokens(const QByteArray &body, int statusCode, QVariantMap &tokens)
{
    const QString token = findValue(body, "access_token").toString();
    if (token.isEmpty() || statusCode != 200)
        return false;
    tokens.insert(channel_data::g_accessToken, token);
    tokens.insert(channel_data::g_refreshToken, findValue(body, "refresh_token").toString());
    // The margin makes the token run out half an hour early: 86400 is stored as 84600. A reply
    // without the value gives -1800.
    tokens.insert(channel_data::g_expires_in, findValue(body, "expires_in").toLongLong() - kExpiryMargin);
    // The stored lifetime is relative, so the moment it was received has to be kept with it.
    tokens.insert(channel_data::g_createTime, QDateTime::currentDateTime());
    return true;
}

// ---- tokens

void TVCPlatformCirklo::getCirkloTokenInfo(const QVariantMap &record, const RecordsCallback &callback)
{
    // Later handlers work on this member, not on the parameter. Maps that already share their data
    // need no assignment.
    if (!record.isSharedWith(workingRecord))
        workingRecord = record;
    // The one-time code from the sign-in goes encoded into the address and masked into the log
    // text.
    const QString code = record.value(QStringLiteral("channel_code")).toString();
    tvc::http::Request request;
    // Without an address the caller gets the record back with its status unchanged.
    if (!baseRequest(request, TVCNetUrlValues::CHANNEL_CIRKLO_AUTH_ACT().replace(QStringLiteral("%1"), percent(code)),
                     "CirkloTokenUrl", false)) {
        finishWithWorkingRecord(callback);
        return;
    }
    addBasicAuthorization(request);
    // The reply carries the tokens: only failures are logged after it.
    const QString logText =
        TVCNetUrlValues::CHANNEL_CIRKLO_AUTH_ACT().replace(QStringLiteral("%1"), tvc_masking_person_info(code));
    request.hideInLogs(code)
        .withBeforeLog(logText)
        .withAfterLog(logText, tvc::http::LogInclude::Failed)
        .okResult([this, callback](const tvc::http::Reply &reply) {
            responseTokenHandler(callback, reply.data(), reply.statusCode());
        })
        .failResult([this, callback](const tvc::http::Reply &reply) {
            TVC_ERROR(kModule, "TVCPlatformCirklo::getCirkloTokenInfo.error: %d -%d", reply.statusCode(),
                      int(reply.error()));
            // A network failure marks the channel Error, and 401 or 403 marks it Expired, before
            // the record goes back.
            setChannelStatusByResult(getApiResult(reply.statusCode(), int(reply.error())));
            finishWithWorkingRecord(callback);
        });
    tvc::http::request(request);
}

// A reply without a usable token yields one EmptyChannel record. With tokens the chain goes on to
// the communities, and the callback is called from there.
void TVCPlatformCirklo::responseTokenHandler(const RecordsCallback &callback, const QByteArray &body, int statusCode)
{
    QVariantMap tokens;
    if (!takeTokens(body, statusCode, tokens)) {
        workingRecord.insert(channel_data::g_channelStatus, ChannelData::EmptyChannel);
        finishWithWorkingRecord(callback);
        return;
    }
    // Merged entry by entry, so that what the record held before, such as the sign-in code, stays
    // for the community records.
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        workingRecord.insert(it.key(), it.value());
    workingRecord.insert(channel_data::g_channelStatus, ChannelData::Valid);
    // Passes the member itself, which is the case the sharing test in getCirkloCategories skips.
    getCirkloCategories(workingRecord, callback);
}

// The continuation's false does not mean failure alone: it also comes when the stored token is
// still valid and nothing was requested. Callers that just need a token therefore ignore the flag
// and read the stored token again.
void TVCPlatformCirklo::getCirkloRefreshTokenInfo(const Continuation &continuation, bool force)
{
    const QVariantMap stored = storedRecord();
    // On this path, and when the address is empty, the continuation runs before this method
    // returns; callers must not count on a delay.
    if (!force && ChannelData::isTokenValid(stored)) {
        if (continuation)
            continuation(false);
        return;
    }
    const QString refreshToken = stored.value(channel_data::g_refreshToken).toString();
    tvc::http::Request request;
    if (!baseRequest(request,
                     TVCNetUrlValues::CHANNEL_CIRKLO_REFRESH_TOKEN_ACT().replace(QStringLiteral("%1"), percent(refreshToken)),
                     "CirkloRefreshTokenUrl", false)) {
        if (continuation)
            continuation(false);
        return;
    }
    addBasicAuthorization(request);
    const QString logText = TVCNetUrlValues::CHANNEL_CIRKLO_REFRESH_TOKEN_ACT().replace(
        QStringLiteral("%1"), tvc_masking_person_info(refreshToken));
    // The real refresh token is hidden from the client's log lines, and the text logged in their
    // place holds the masked one.
    request.hideInLogs(refreshToken)
        .withBeforeLog(logText)
        .withAfterLog(logText, tvc::http::LogInclude::Failed)
        .okResult([this, continuation](const tvc::http::Reply &reply) {
            // The tokens are stored before the continuation runs, so a request made from it
            // already carries the new one.
            const bool refreshed = responseRefreshTokenHandler(reply.data(), reply.statusCode());
            if (continuation)
                continuation(refreshed);
        })
        .failResult([continuation](const tvc::http::Reply &reply) {
            // The old tokens stay in place after a failure, and the waiting request goes on with
            // them.
            TVC_ERROR(kModule, "TVCPlatformCirklo::getCirkloRefreshTokenInfo.refresh cirklo token failed error: %d-%d",
                      reply.statusCode(), int(reply.error()));
            if (continuation)
                continuation(false);
        });
    tvc::http::request(request);
}

// Writes the tokens to three places: the working record, the platform's own copy and the store's
// record of each community.
bool TVCPlatformCirklo::responseRefreshTokenHandler(const QByteArray &body, int statusCode)
{
    QVariantMap tokens;
    if (!takeTokens(body, statusCode, tokens))
        return false;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        workingRecord.insert(it.key(), it.value());
    // This copy is what storedRecord gives back when the store has no record of the channel.
    changeInitData([&tokens](QVariantMap &record) {
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
            record.insert(it.key(), it.value());
    });
    // One sign-in serves every community: all of them take the new tokens.
    const QList<QVariantMap> records = store()->getChanelInfosByPlatformName(kName, ChannelData::PlatformChannel);
    for (const QVariantMap &record : records) {
        const QString uuid = record.value(channel_data::g_channelUUID).toString();
        const bool changed = store()->changeChannelInfo(uuid, [&tokens](QVariantMap &stored) {
            for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
                stored.insert(it.key(), it.value());
        });
        // No signal goes out for a channel whose record was not changed.
        if (!changed)
            continue;
        // Sent after the change, so listeners that look the channel up find the new tokens.
        emit store()->channelModified(uuid);
        if (TVCPlatformApi *api = TVCPlatformApi::instance())
            api->onUpdateChannel(uuid);
    }
    TVC_INFO(kModule, "%s", "TVCPlatformCirklo::responseRefreshTokenHandlerrefresh cirklo token success");
    return true;
}

// ---- communities

void TVCPlatformCirklo::getCirkloCategories(const QVariantMap &record, const RecordsCallback &callback)
{
    // Tokens just merged by the sign-in are in this member already; a record from elsewhere
    // replaces it.
    if (!record.isSharedWith(workingRecord))
        workingRecord = record;
    // The refresh may end after the platform is gone; the guard then drops the request and the
    // callback is not called.
    const QPointer<TVCPlatformCirklo> guard(this);
    getCirkloRefreshTokenInfo(
        [guard, callback](bool) {
            if (!guard)
                return;
            TVCPlatformCirklo *self = guard.data();
            // The store comes first, since a refresh writes there. Right after a sign-in, neither
            // the store nor the platform's copy holds a token yet, so the one in the working
            // record is used.
            QString token = self->storedToken();
            if (token.isEmpty())
                token = self->workingRecord.value(channel_data::g_accessToken).toString();
            tvc::http::Request request;
            if (!self->baseRequest(request, TVCNetUrlValues::CHANNEL_CIRKLO_CATEGORY_ACT(), "CirkloCommunitiesUrl",
                                   false)) {
                self->finishWithWorkingRecord(callback);
                return;
            }
            // The filter asks for communities in which the user may create a live.
            request.urlParamPercentEncoding(QStringLiteral("filter"), QStringLiteral("create_live"))
                .urlParamPercentEncoding(QStringLiteral("access_token"), token)
                .hideInLogs(token)
                .okResult([self, callback](const tvc::http::Reply &reply) {
                    self->responseCategoriesHandler(callback, reply.data(), reply.statusCode());
                })
                .failResult([self, callback](const tvc::http::Reply &reply) {
                    // The status is set before the record is handed over, so the caller sees the
                    // reason for the failure.
                    self->setChannelStatusByResult(getApiResult(reply.statusCode(), int(reply.error())));
                    self->finishWithWorkingRecord(callback);
                });
            tvc::http::request(request);
        },
        false);
}

// Turns one sign-in into one record per community: two communities give two records with the same
// tokens but different keys and names.
void TVCPlatformCirklo::responseCategoriesHandler(const RecordsCallback &callback, const QByteArray &body,
                                                  int statusCode)
{
    Q_UNUSED(statusCode)
    QVariantList communities;
    tvc_json_bytes_find_list(body, QStringLiteral("cirklos"), communities);
    // A body without the list ends here too, with the single working record marked InvalidChannel.
    if (communities.isEmpty()) {
        workingRecord.insert(channel_data::g_channelStatus, ChannelData::InvalidChannel);
        finishWithWorkingRecord(callback);
        return;
    }
    // The entries that belong to the sign-in and are the same for every community. Other entries
    // of the working record are not carried over.
    static const char *const kCopied[] = {"access_token", "channel_code", "channel_name",
                                          "expires_in",   "created_at",   "refresh_token"};
    for (const QVariant &entry : communities) {
        const QVariantMap community = entry.toMap();
        QVariantMap record;
        // Keys that the working record lacks are left out, not added as empty values.
        for (const char *key : kCopied)
            if (workingRecord.contains(QLatin1String(key)))
                record.insert(QLatin1String(key), workingRecord.value(QLatin1String(key)));
        record.insert(channel_data::g_nickName, community.value(QStringLiteral("name")).toString());
        record.insert(channel_data::g_subChannelId, community.value(QStringLiteral("cirklo_key")).toString());
        QString cover;
        // A cover that cannot be fetched does not reject the community; its record just has no
        // picture path.
        if (downloadCirkloCover(community.value(QStringLiteral("cover")).toString(), cover))
            record.insert(channel_data::g_userIconCachePath, cover);
        record.insert(channel_data::g_channelStatus, ChannelData::Valid);
        results.append(record);
    }
    if (callback)
        callback(results);
}

// The path is cleared first and set on success alone, so a caller cannot pick up an old one. An
// address ending in "/a.png" is saved as "CIRKLOa.png" in the cache folder.
bool TVCPlatformCirklo::downloadCirkloCover(const QString &url, QString &path)
{
    path.clear();
    if (url.isEmpty())
        return false;
    // After the last "/": the name stays inside the cache folder.
    const QString file = ChannelData::getTmpCacheDir() + QLatin1Char('/') + kName + url.split(QLatin1Char('/')).last();
    bool ok = false;
    // The lambda writes into a local by reference and the result is read right after the call, so
    // the download has to report before this call returns. The time-out limits the wait to 15000
    // ms by default.
    TVCResCommonFuns::downloadResource(
        url, [&ok](TVCResEvents event, const QString &) { ok = event == TVCResEvents::DownloadSuccess; }, file, false,
        false, true, intervals.coverTimeoutMs);
    if (ok)
        path = file;
    return ok;
}

// ---- the live

void TVCPlatformCirklo::requestLiveStreamKey(const std::function<void(int outcome)> &callback)
{
    const QPointer<TVCPlatformCirklo> guard(this);
    // Forces a refresh, so a broadcast starts with a token as new as possible. If the refresh
    // fails, the request is still made with the token at hand.
    getCirkloRefreshTokenInfo(
        [guard, callback](bool) {
            if (!guard)
                return;
            TVCPlatformCirklo *self = guard.data();
            // Read inside the continuation, because a value taken before the refresh would be the
            // old token.
            const QString token = self->storedToken();
            const QString key = self->storedRecord().value(channel_data::g_subChannelId).toString();
            tvc::http::Request request;
            if (!self->baseRequest(request, TVCNetUrlValues::CHANNEL_CIRKLO_LIVE_CREATE_ACT(), "CirkloLiveCreateUrl",
                                   true)) {
                // The one failure without a request; the callback still hears of it, so the dialog
                // can lift its loading cover.
                if (callback)
                    callback(int(TVCPlatformApiResult::Failed));
                self->showLiveStreamKeyFailAlert(TVCPlatformApiResult::Failed);
                return;
            }
            request.urlParamPercentEncoding(QStringLiteral("cirklo_key"), key)
                .urlParamPercentEncoding(QStringLiteral("description"), QString::fromStdString(self->description))
                .urlParamPercentEncoding(QStringLiteral("access_token"), token)
                .hideInLogs(token)
                // The reply carries the stream key: only failures are logged after it.
                .withBeforeLog(TVCNetUrlValues::CHANNEL_CIRKLO_LIVE_CREATE_ACT())
                .withAfterLog(TVCNetUrlValues::CHANNEL_CIRKLO_LIVE_CREATE_ACT(), tvc::http::LogInclude::Failed)
                .okResult([self, callback](const tvc::http::Reply &reply) {
                    self->responseStreamLiveKeyHandler(callback, reply.data(), reply.statusCode());
                })
                .failResult([self, callback](const tvc::http::Reply &reply) {
                    TVC_ERROR(kModule, "TVCPlatformCirklo::requestLiveStreamKey.error: %d-%d", reply.statusCode(),
                              int(reply.error()));
                    // The callback gets the kind of failure and not just a yes or no: with status
                    // 401 the dialog receives TokenExpired and closes itself.
                    const TVCPlatformApiResult result = getApiResult(reply.statusCode(), int(reply.error()));
                    if (callback)
                        callback(int(result));
                    self->showLiveStreamKeyFailAlert(result);
                });
            tvc::http::request(request);
        },
        true);
}

// Status 200 alone is not success, since the service puts its verdict in result_code. The outcome
// starts as Failed and becomes 0 just for kCreated.
void TVCPlatformCirklo::responseStreamLiveKeyHandler(const std::function<void(int)> &callback,
                                                     const QByteArray &body, int statusCode)
{
    int outcome = int(TVCPlatformApiResult::Failed);
    if (statusCode == 200) {
        TVC_INFO(kModule, "TVCPlatformCirklo::responseStreamLiveKeyHandler.success: %d", statusCode);
        // The three values are overwritten whatever the verdict is; entries not found become empty
        // strings.
        streamKey = findValue(body, "stream_key").toString().toStdString();
        streamUrl = findValue(body, "publish_url_without_stream_key").toString().toStdString();
        liveId = findValue(body, "live_id").toString();
        // A reply without the code reads as 0 and takes the default branch.
        switch (findValue(body, "result_code").toInt()) {
        case kCreated:
            TVC_INFO(kModule, "%s", "TVCPlatformCirklo::responseStreamLiveKeyHandler cirklo perpare ok");
            // Lets onAllPrepareLive end this live on the service if the broadcast does not come
            // about.
            liveCreated = true;
            outcome = 0;
            break;
        case kAlreadyBroadcasting:
            TVC_WARN(kModule, "%s", "TVCPlatformCirklo::responseStreamLiveKeyHandler cirklo aleardy boardcast");
            // In the refusals the alert comes before the callback, and the outcome stays Failed,
            // so the dialog stays open afterwards.
            showWarning(nullptr, "Live.Check.Cirklo.Have.Broardcast");
            break;
        case kNoPermission:
            TVC_ERROR(kModule, "%s", "TVCPlatformCirklo::responseStreamLiveKeyHandler cirklo have no perssion");
            showWarning(nullptr, "Live.Check.LiveInfo.Cirklo.Have.No.Perssion");
            break;
        default:
            TVC_ERROR(kModule, "%s", "TVCPlatformCirklo::responseStreamLiveKeyHandler cirklo unkonow error");
            showWarning(nullptr, "Live.Check.Cirklo.Other.Error");
            break;
        }
    }
    if (callback)
        callback(outcome);
}

// The callback, if given, is called on every path, even when the platform is gone or the request
// fails, because onLiveEnded waits for it to finish its own end.
void TVCPlatformCirklo::requesetLiveEnd(const std::function<void()> &callback)
{
    // Key, live and token are taken before the refresh, so the address names the live that is
    // ending even if the members change in the meantime.
    const QVariantMap stored = storedRecord();
    const QString key = stored.value(channel_data::g_subChannelId).toString();
    const QString token = stored.value(channel_data::g_accessToken).toString();
    const QString address = TVCNetUrlValues::CHANNEL_CIRKLO_LIVE_OFF_ACT();
    const QUrl url = withQuery(address, {{QStringLiteral("cirklo_key"), key},
                                         {QStringLiteral("live_id"), liveId},
                                         {QStringLiteral("access_token"), token}});
    // Goes to the log in place of the real address, with all three values masked.
    const QString logText = tvc_url_with_query(address, {{QStringLiteral("cirklo_key"), tvc_masking_person_info(key)},
                                                         {QStringLiteral("live_id"), tvc_masking_person_info(liveId)},
                                                         {QStringLiteral("access_token"), tvc_masking_person_info(token)}});
    const QPointer<TVCPlatformCirklo> guard(this);
    getCirkloRefreshTokenInfo(
        [guard, callback, url, token, logText](bool) {
            // Unlike the create request, the end still reports back here, so that no caller is
            // left waiting.
            if (!guard) {
                if (callback)
                    callback();
                return;
            }
            TVCPlatformCirklo *self = guard.data();
            // Read again after the refresh. The address still carries the earlier token, so both
            // are hidden from the log lines.
            const QString now = self->storedToken();
            tvc::http::Request request;
            if (!self->baseRequest(request, url.toString(QUrl::FullyEncoded), "CirkloLiveOffUrl", true)) {
                if (callback)
                    callback();
                return;
            }
            // The request is marked as one not to abort, as the live would otherwise stay open on
            // the service.
            request.url(url)
                .urlParamPercentEncoding(QStringLiteral("access_token"), now)
                .hideInLogs(token)
                .hideInLogs(now)
                .withLog(logText)
                .allowAbort(false)
                .okResult([callback](const tvc::http::Reply &reply) {
                    // Another status is not logged as success, but the callback runs all the same.
                    if (reply.statusCode() == 200)
                        TVC_INFO(kModule, "TVCPlatformCirklo::requesetLiveEnd.success: %d", reply.statusCode());
                    if (callback)
                        callback();
                })
                .failResult([callback](const tvc::http::Reply &reply) {
                    TVC_ERROR(kModule, "TVCPlatformCirklo::requesetLiveEnd.error: %d-%d", reply.statusCode(),
                              int(reply.error()));
                    // A failed end does not hold up the local one.
                    if (callback)
                        callback();
                });
            tvc::http::request(request);
        },
        false);
}

// Runs at each tick of validateTimer. The address is built without a token, which is added after
// the refresh.
void TVCPlatformCirklo::checkLiveValidate()
{
    const QVariantMap stored = storedRecord();
    const QUrl url = withQuery(TVCNetUrlValues::CHANNEL_CIRKLO_LIVE_STATUS_ACT(),
                               {{QStringLiteral("cirklo_key"), stored.value(channel_data::g_subChannelId).toString()},
                                {QStringLiteral("live_id"), liveId}});
    const QPointer<TVCPlatformCirklo> guard(this);
    // Not forced, so an ordinary tick sends the status request alone and a token is renewed just
    // when it runs out.
    getCirkloRefreshTokenInfo(
        [guard, url](bool) {
            if (guard)
                guard->sendLiveStatus(url);
        },
        false);
}

void TVCPlatformCirklo::sendLiveStatus(const QUrl &url)
{
    const QString token = storedToken();
    tvc::http::Request request;
    // Without an address the check does nothing, and the broadcast is left running.
    if (!baseRequest(request, url.toString(QUrl::FullyEncoded), "CirkloLiveStatusUrl", false))
        return;
    request.url(url)
        .urlParamPercentEncoding(QStringLiteral("access_token"), token)
        .hideInLogs(token)
        .okResult([this](const tvc::http::Reply &reply) {
            TVC_INFO(kServiceModule, "%s", "TVCPlatformCirklo::checkLiveValidate succeed");
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            // An unreadable reply is no proof that the live has ended: the timer keeps running and
            // the next tick asks again.
            if (!doc.isObject()) {
                TVC_ERROR(kServiceModule, "%s", "TVCPlatformCirklo::checkLiveValidate failed, doc is not object");
                return;
            }
            const QJsonObject object = doc.object();
            const QJsonObject data = object.value(QStringLiteral("result_data")).toObject();
            const int code = object.value(QStringLiteral("result_code")).toInt();
            // JSON numbers are doubles, so ids are exact up to 2 to the power of 53. An id sent as
            // a string reads as 0.
            const qint64 id = qint64(data.value(QStringLiteral("live_id")).toDouble());
            bool numeric = false;
            const qint64 ours = liveId.toLongLong(&numeric);
            // Still running means code 1 and the same id. With liveId "123", a reply of 1 and 123
            // returns here, while 1 and 124 counts as ended. If liveId is not a number, the
            // reply's id has to read as 0.
            if (code == kCreated && id == (numeric ? ours : 0))
                return;
            // Stopped before the end is reported: the alert shown there may let events through,
            // and another tick would report the same end twice.
            validateTimer->stop();
            onLiveStoppedByRemote(code, data.value(QStringLiteral("message")).toString());
        })
        .failResult([this](const tvc::http::Reply &reply) {
            // An expired token would fail at each tick, so the polling stops. After other
            // failures, such as a lost connection, the timer goes on and the broadcast is not
            // touched.
            if (getApiResult(reply.statusCode(), int(reply.error())) == TVCPlatformApiResult::TokenExpired)
                validateTimer->stop();
        });
    tvc::http::request(request);
}
