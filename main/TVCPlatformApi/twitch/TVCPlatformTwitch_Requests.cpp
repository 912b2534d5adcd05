// The Twitch platform's requests to Helix and the ingest directory, their answers and alerts.
// Search texts and ids go into the URLs as encoded query values; no log line holds the token,
// the client id or the stream key.
#include "TVCPlatformTwitch.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "libnetclient.h"
#include "log-setup.h"
#include "tvc-frontend-api.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <util/config-file.h>

namespace {

// Loads a Twitch channel over HTTP, sends title and category changes back, and reads the viewer
// count and a video link. The load is a chain: requestChannel stores channelId, requestStreamKey
// uses it to fetch the key, and requestServer fills servers, from which applySelectedServer
// derives streamUrl. Results go out as signals: onGetChannel when the key has arrived or an
// earlier step failed, onGetServer when the server list is settled. The update, the viewer poll
// and the video lookup also build their queries from channelId, so they need a finished channel
// load. Failed replies become a TVCPlatformApiResult, which selects the alert.
const char *kModule = "PlatformService";
const char *kSection = "LiveInfo";
const char *kServerKey = "TwitchServer";
// "/{stream_key}", the end of every ingest URL template.
const int kKeyPlaceholderLength = 13;

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformTwitch", key);
}

// The text with "%1" replaced, when it has one (a missing text is its key).
QString text(const char *key, const QString &arg)
{
    const QString found = text(key);
    // Qt prints a warning when arg() finds no place marker, so a text without "%1" is returned
    // unchanged.
    return found.contains(QLatin1String("%1")) ? found.arg(arg) : found;
}

// Helix wraps its answers in a "data" array. With an empty or absent array this returns an empty
// object, so the callers read empty strings or 0 from it instead of failing; a stream list without
// entries gives viewer_count 0.
QJsonObject firstData(const QJsonObject &object)
{
    return object.value(QStringLiteral("data")).toArray().first().toObject();
}

// Writes just the operation, the HTTP status and the network error number. The URL and the reply
// body are left out, because they can hold ids or the channel's own data.
void logFailure(const char *operation, const tvc::http::Reply &reply)
{
    TVC_ERROR(kModule, "TVCPlatformTwitch::%s failed: statusCode = %d, networkError = %d", operation,
              reply.statusCode(), int(reply.error()));
}

QString maskedId(const std::string &id)
{
    return tvc_masking_person_info(QString::fromStdString(id));
}

} // namespace

// Common start of the requests here: a GET tied to this object as receiver, with the shared
// timeout. Headers are left to the caller, since the ingest directory is asked without them;
// requestUpdateChannel replaces the method with PATCH.
tvc::http::Request TVCPlatformTwitch::baseRequest(const QUrl &url) const
{
    tvc::http::Request request;
    request.url(url)
        .method(tvc::http::Method::Get)
        .onReceiverThread(this)
        .timeout(TALVO_NET_REQUEST_TIMEOUT);
    return request;
}

// For the Helix calls that select by user_id. channelId has to be filled by requestChannel first,
// or the query value is empty.
tvc::http::Request TVCPlatformTwitch::userRequest(const QString &helixPath) const
{
    const QString path = TVCNetUrlValues::TWITCH_API_ACT() + helixPath;
    tvc::http::Request request = baseRequest(QUrl(path));
    request.urlParamPercentEncoding(QStringLiteral("user_id"), QString::fromStdString(channelId))
        .jsonContentType()
        .rawHeaders(getHeaders())
        .withLog(tvc_url_with_query(path, {{QStringLiteral("user_id"), maskedId(channelId)}}));
    return request;
}

// Returns the name of the first empty setting, or an empty string when requests can be sent. The
// address is tested first, so with both empty the answer is "TwitchApiAddress". The ingest address
// is not part of this test; requestServer checks it itself.
QString TVCPlatformTwitch::missingApiSetting() const
{
    if (TVCNetUrlValues::TWITCH_API_ACT().isEmpty())
        return QStringLiteral("TwitchApiAddress");
    if (TVCNetUrlValues::TWITCH_CLIENT_ID_ACT().isEmpty())
        return QStringLiteral("TwitchClientId");
    return {};
}

void TVCPlatformTwitch::showAlert(const QString &message)
{
    TVCAlertView::warning(getAlertParent(), text("Alert.Title"), message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

// The server flag chooses which signal carries the failure: true for onGetServer, false for
// onGetChannel. The error is logged at once, the alert and the signal wait for the event loop.
void TVCPlatformTwitch::failNotConfigured(const QString &setting, bool showAlert, bool server)
{
    TVC_ERROR(kModule, "TVCPlatformTwitch: not configured: [Services] %s of services.ini is empty",
              setting.toUtf8().constData());
    // Answered later, as a sent request would be: the dialog that asked while it shows can still
    // close itself.
    QMetaObject::invokeMethod(
        this,
        [this, setting, showAlert, server]() {
            // The parameter hides the method of the same name, hence the explicit this. The alert
            // returns the pressed button, so the signal below goes out after the user has closed
            // it.
            if (showAlert)
                this->showAlert(text("LiveInfo.Twitch.NotConfigured", setting));
            if (server)
                emit onGetServer(TVCPlatformApiResult::Failed);
            else
                emit onGetChannel(TVCPlatformApiResult::Failed);
        },
        Qt::QueuedConnection);
}

// Each outcome emits onGetCategory with the query it belongs to, so a receiver can tell a late
// answer from the one for its current search text. An empty object stands for a failure.
void TVCPlatformTwitch::requestCategory(const QString &query)
{
    if (!missingApiSetting().isEmpty()) {
        // Emitted before this method returns, unlike the answer of a sent request; a caller must
        // be ready for it during the call.
        emit onGetCategory(QJsonObject(), query);
        return;
    }
    tvc::http::Request request = baseRequest(QUrl(TVCNetUrlValues::TWITCH_API_ACT() + "/helix/search/categories"));
    request.urlParamPercentEncoding(QStringLiteral("query"), query)
        .jsonContentType()
        .rawHeaders(getHeaders())
        .okResult([this, query](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            if (!doc.isObject())
                TVC_ERROR(kModule, "TVCPlatformTwitch::requestCategory not json: statusCode = %d", reply.statusCode());
            // object() of a document that is not an object is empty, so an unreadable body is
            // reported the same way as a failed request.
            emit onGetCategory(doc.object(), query);
        })
        .failResult([this, query](const tvc::http::Reply &reply) {
            logFailure("requestCategory", reply);
            emit onGetCategory(QJsonObject(), query);
        });
    tvc::http::request(request);
}

// Shared failure end of requestChannel and requestStreamKey. Pass json as true when a reply
// arrived but its body was not a JSON object: the result is then plainly Failed. With false the
// result is derived from the status and the network error, so an expired token or a lost network
// gets its own alert.
void TVCPlatformTwitch::failLoad(const char *operation, const tvc::http::Reply &reply, bool json, bool showAlert)
{
    if (json) {
        TVC_ERROR(kModule, "TVCPlatformTwitch::%s not json: statusCode = %d", operation, reply.statusCode());
        if (showAlert)
            this->showAlert(text("Live.Check.LiveInfo.Refresh.Failed"));
        emit onGetChannel(TVCPlatformApiResult::Failed);
        return;
    }
    logFailure(operation, reply);
    const TVCPlatformApiResult result = getApiResult(reply.statusCode(), int(reply.error()));
    if (showAlert)
        showRequestError(result);
    // Sent after the alert, so receivers of onGetChannel react once the user has dismissed it.
    emit onGetChannel(result);
}

// First step of the load. onGetChannel is not emitted here on success: it waits for
// requestStreamKey, so that a receiver told of Success finds the title, category and key all in
// place.
void TVCPlatformTwitch::requestChannel(bool showAlert)
{
    if (const QString missing = missingApiSetting(); !missing.isEmpty()) {
        failNotConfigured(missing, showAlert, false);
        return;
    }
    // The id comes from the stored channel record, because channelId is filled by this request's
    // answer.
    const QString id =
        TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID()).value(channel_data::g_broadcastID).toString();
    const QString path = TVCNetUrlValues::TWITCH_API_ACT() + "/helix/channels";
    tvc::http::Request request = baseRequest(QUrl(path));
    request.urlParamPercentEncoding(QStringLiteral("broadcaster_id"), id)
        .contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"))
        .rawHeaders(getHeaders())
        .withLog(path + QStringLiteral("?broadcaster_id=") + tvc_masking_person_info(id))
        .okResult([this, showAlert](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            if (!doc.isObject()) {
                failLoad("requestChannel", reply, true, showAlert);
                return;
            }
            const QJsonObject channel = firstData(doc.object());
            // Must be set before requestStreamKey below, which builds its query and its masked log
            // text from it.
            channelId = channel.value(QStringLiteral("broadcaster_id")).toString().toStdString();
            channelDisplayName = channel.value(QStringLiteral("broadcaster_name")).toString().toStdString();
            setTitle(channel.value(QStringLiteral("title")).toString().toStdString());
            setCategory(channel.value(QStringLiteral("game_name")).toString().toStdString());
            requestStreamKey(showAlert);
        })
        .failResult([this, showAlert](const tvc::http::Reply &reply) { failLoad("requestChannel", reply, false, showAlert); });
    tvc::http::request(request);
}

void TVCPlatformTwitch::requestStreamKey(bool showAlert)
{
    const QString path = TVCNetUrlValues::TWITCH_API_ACT() + "/helix/streams/key";
    const QString logText = path + QStringLiteral("?broadcaster_id=") + maskedId(channelId);
    tvc::http::Request request = baseRequest(QUrl(path));
    // The answer holds the stream key: only failures are logged.
    request.urlParamPercentEncoding(QStringLiteral("broadcaster_id"), QString::fromStdString(channelId))
        .jsonContentType()
        .rawHeaders(getHeaders())
        .withBeforeLog(logText)
        .withAfterLog(logText, tvc::http::LogInclude::Failed)
        .okResult([this, showAlert](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            if (!doc.isObject()) {
                failLoad("requestStreamKey", reply, true, showAlert);
                return;
            }
            streamKey = firstData(doc.object()).value(QStringLiteral("stream_key")).toString().toStdString();
            // The channel counts as loaded once the key is here. The server list follows with its
            // own signal, so a failing ingest directory does not turn a loaded channel into a
            // failed one.
            emit onGetChannel(TVCPlatformApiResult::Success);
            requestServer(showAlert);
        })
        .failResult([this, showAlert](const tvc::http::Reply &reply) { failLoad("requestStreamKey", reply, false, showAlert); });
    tvc::http::request(request);
}

void TVCPlatformTwitch::requestServer(bool showAlert)
{
    TVC_INFO(kModule, "%s", "TVCPlatformTwitch::requestServer");
    // The list is fetched once and then reused for the life of this object. An answer with no
    // ingests leaves it empty, so the next call asks again.
    if (!servers.empty()) {
        emit onGetServer(TVCPlatformApiResult::Success);
        return;
    }
    const QString directory = TVCNetUrlValues::TWITCH_INGEST_ACT();
    if (directory.isEmpty()) {
        failNotConfigured(QStringLiteral("TwitchIngestAddress"), showAlert, true);
        return;
    }
    // Goes to the ingest directory's own address and without the headers of getHeaders(), which
    // the Helix requests carry.
    tvc::http::Request request = baseRequest(QUrl(directory + QStringLiteral("/ingests")));
    request.jsonContentType()
        .okResult([this, showAlert](const tvc::http::Reply &reply) {
            responseServerSuccessHandler(QJsonDocument::fromJson(reply.data()), showAlert, reply.statusCode(), reply.data());
        })
        .failResult([this, showAlert](const tvc::http::Reply &reply) {
            logFailure("requestServer", reply);
            const TVCPlatformApiResult result = getApiResult(reply.statusCode(), int(reply.error()));
            if (showAlert)
                showRequestError(result);
            emit onGetServer(result);
        });
    tvc::http::request(request);
}

// Fills servers from the directory's answer and restores the saved choice. The choice is saved as
// an ingest id, not as a position, so it still finds its server when the directory lists them in
// another order.
void TVCPlatformTwitch::responseServerSuccessHandler(const QJsonDocument &doc, bool showAlert, int statusCode,
                                                     const QByteArray &body)
{
    if (!doc.isObject()) {
        TVC_ERROR(kModule, "TVCPlatformTwitch::responseServerSuccessHandler.error: %d-%s", statusCode, body.constData());
        if (showAlert)
            this->showAlert(text("Live.Check.LiveInfo.Refresh.Failed"));
        emit onGetServer(TVCPlatformApiResult::Failed);
        return;
    }
    const QJsonArray ingests = doc.object().value(QStringLiteral("ingests")).toArray();
    config_t *config = obs_frontend_get_global_config();
    const uint64_t saved = config ? config_get_uint(config, kSection, kServerKey) : 0;
    // Cleared before the loop so that position i in the answer is also position i in servers;
    // selectedServerIndex relies on this, so no entry may be skipped.
    servers.clear();
    // Every ingest of the list becomes a server; an id that no ingest has leaves the choice as it was.
    for (int i = 0; i < ingests.size(); ++i) {
        const QJsonObject ingest = ingests.at(i).toObject();
        TwitchIngestServer server;
        server.name = ingest.value(QStringLiteral("name")).toString().toStdString();
        // The recommendation follows the position in the list, not the "default" field: the first
        // entry's name gets the translated prefix, the others stay as sent.
        if (i == 0)
            server.name = text("LiveInfo.Twitch.Recommend").toStdString() + server.name;
        server.id = ingest.value(QStringLiteral("_id")).toInt();
        // The id is widened through uint32_t exactly as updateChannelInfo saves it, so a negative
        // id still matches: -1 becomes 4294967295 on both sides. For ids 11 and 12 with 12 saved,
        // the match at i = 1 selects index 1.
        if (uint64_t(uint32_t(server.id)) == saved)
            selectedServerIndex = i;
        server.urlTemplate = ingest.value(QStringLiteral("url_template")).toString().toStdString();
        server.isDefault = ingest.value(QStringLiteral("default")).toBool();
        servers.push_back(server);
    }
    applySelectedServer();
    emit onGetServer(TVCPlatformApiResult::Success);
}

// Derives streamUrl from the selected server. With index -1, or one beyond the list, streamUrl
// keeps its earlier value. Has to run again after each change of servers or selectedServerIndex.
void TVCPlatformTwitch::applySelectedServer()
{
    if (selectedServerIndex == -1 || selectedServerIndex >= int(servers.size()))
        return;
    const std::string &url = servers[size_t(selectedServerIndex)].urlTemplate;
    streamUrl = url.size() < size_t(kKeyPlaceholderLength) ? url : url.substr(0, url.size() - kKeyPlaceholderLength);
}

// Handles two independent things: title and category go to Twitch only if one of them differs from
// the loaded values, while the server choice is local. The choice is stored without waiting for
// the update's answer, so it stays even if Twitch refuses the new title.
void TVCPlatformTwitch::updateChannelInfo(const std::string &newTitle, const std::string &newCategory,
                                          const std::string &categoryId, int serverIndex)
{
    if (newTitle != title || newCategory != category)
        requestUpdateChannel(newTitle, newCategory, categoryId);
    else
        emit onUpdateChannel(TVCPlatformApiResult::Success);
    selectedServerIndex = serverIndex;
    // Index -1 means no server is chosen; the id saved earlier then remains in the config.
    if (serverIndex != -1 && serverIndex < int(servers.size())) {
        if (config_t *config = obs_frontend_get_global_config()) {
            config_set_uint(config, kSection, kServerKey, uint64_t(uint32_t(servers[size_t(serverIndex)].id)));
            // Writes a temporary file with the extension "tmp" first and then puts it in place of
            // the config, so an interrupted save does not leave a half-written one. The null
            // argument means no backup copy is kept.
            config_save_safe(config, "tmp", nullptr);
        }
    }
    applySelectedServer();
}

// Sends the changes as a form. title and category take the new values only after Twitch accepted
// them, so after a failure updateChannelInfo still sees a difference and sends the same values
// again.
void TVCPlatformTwitch::requestUpdateChannel(const std::string &newTitle, const std::string &newCategory,
                                             const std::string &categoryId)
{
    TVC_INFO(kModule, "%s", "TVCPlatformTwitch::requestUpdateChannel");
    if (const QString missing = missingApiSetting(); !missing.isEmpty()) {
        TVC_ERROR(kModule, "TVCPlatformTwitch: not configured: [Services] %s of services.ini is empty",
                  missing.toUtf8().constData());
        showAlert(text("LiveInfo.Twitch.NotConfigured", missing));
        emit onUpdateChannel(TVCPlatformApiResult::Failed);
        return;
    }
    const QString path = TVCNetUrlValues::TWITCH_API_ACT() + "/helix/channels";
    // Taken from the stored channel record and sent back with each update, since the dialog's
    // values do not include a language.
    const QString language = TVCChannelDataAPI::getInstance()
                                 ->getChannelInfo(getChannelUUID())
                                 .value(QStringLiteral("broadcaster_language"))
                                 .toString();
    tvc::http::Request request = baseRequest(QUrl(path));
    request.method(QByteArrayLiteral("PATCH"))
        .urlParamPercentEncoding(QStringLiteral("broadcaster_id"), QString::fromStdString(channelId))
        .contentType(QStringLiteral("application/x-www-form-urlencoded;charset=UTF-8"))
        .rawHeaders(getHeaders())
        .withLog(path + QStringLiteral("?broadcaster_id=") + maskedId(channelId))
        // Each value percent-encoded, so that "+", "&" and "=" of a title arrive as typed.
        .formPercentEncoding(QStringLiteral("title"), QString::fromStdString(newTitle));
    // "0" clears the category; a category kept without a known id is not sent at all.
    if (!categoryId.empty())
        request.formPercentEncoding(QStringLiteral("game_id"), QString::fromStdString(categoryId));
    else if (newCategory.empty())
        request.formPercentEncoding(QStringLiteral("game_id"), QStringLiteral("0"));
    request.formPercentEncoding(QStringLiteral("broadcaster_language"), language)
        .okResult([this, newTitle, newCategory](const tvc::http::Reply &) {
            setTitle(newTitle);
            setCategory(newCategory);
            emit onUpdateChannel(TVCPlatformApiResult::Success);
        })
        .failResult([this](const tvc::http::Reply &reply) {
            logFailure("requestUpdateChannel", reply);
            const TVCPlatformApiResult result = getApiResult(reply.statusCode(), int(reply.error()));
            showUpdateChannelError(result, QString::fromUtf8(reply.data()));
            emit onUpdateChannel(result);
        });
    tvc::http::request(request);
}

// One viewer poll. It does nothing unless this platform is active and the broadcast goes directly
// to the platform rather than through isToTalvo. A body that is not a JSON object leaves the last
// stored count in place.
void TVCPlatformTwitch::requestStatisticsInfo()
{
    TVC_INFO(kModule, "%s", "TVCPlatformTwitch::requestStatisticsInfo");
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (!api || api->isToTalvo || !isActive)
        return;
    if (!missingApiSetting().isEmpty())
        return;
    tvc::http::Request request = userRequest(QStringLiteral("/helix/streams"));
    request.okResult([this](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            if (!doc.isObject()) {
                TVC_ERROR(kModule, "TVCPlatformTwitch::requestStatisticsInfo not json: statusCode = %d",
                          reply.statusCode());
                return;
            }
            const int viewers = firstData(doc.object()).value(QStringLiteral("viewer_count")).toInt();
            TVCChannelDataAPI::getInstance()->setValueOfChannel(getChannelUUID(), channel_data::g_viewers,
                                                                 QString::number(viewers));
        })
        .failResult([this](const tvc::http::Reply &reply) {
            logFailure("requestStatisticsInfo", reply);
            // Failures other than an expired token end here with the timer still running, so a
            // short network loss does not end the polling.
            if (getApiResult(reply.statusCode(), int(reply.error())) != TVCPlatformApiResult::TokenExpired)
                return;
            // Stopped before the toast and the signal: further polls with the same token would
            // fail too and repeat the message.
            statisticsTimer.stop();
            tvc_toast_message(tvc_toast_info_type(3), text("MQTT.Token.Expired", getChannelName()), 5000);
            emit TVCChannelDataAPI::getInstance()->channelExpired(getChannelUUID(), false);
        });
    tvc::http::request(request);
}

// Looks up the video link at the end of a broadcast. Each path calls continueLiveEnded exactly
// once, also on a missing setting or a failed request, because the rest of the ending waits for
// it; a new early return must do the same.
void TVCPlatformTwitch::requestVideos()
{
    if (!missingApiSetting().isEmpty()) {
        continueLiveEnded();
        return;
    }
    tvc::http::Request request = userRequest(QStringLiteral("/helix/videos"));
    request.okResult([this](const tvc::http::Reply &reply) {
            const QJsonDocument doc = QJsonDocument::fromJson(reply.data());
            // Can be read before the isObject test, since a document that failed to parse yields
            // an empty object and so an empty array.
            const QJsonArray data = doc.object().value(QStringLiteral("data")).toArray();
            if (!doc.isObject())
                TVC_ERROR(kModule, "TVCPlatformTwitch::requestVideos not json: statusCode = %d", reply.statusCode());
            else if (!data.isEmpty())
                vodUrl = data.first().toObject().value(QStringLiteral("url")).toString();
            continueLiveEnded();
        })
        .failResult([this](const tvc::http::Reply &reply) {
            logFailure("requestVideos", reply);
            continueLiveEnded();
        });
    tvc::http::request(request);
}

void TVCPlatformTwitch::showExpiredAlert()
{
    const auto answer = TVCAlertView::warning(getAlertParent(), text("Alert.Title"),
                                              text("Live.Check.LiveInfo.Refresh.Expired", getChannelName()),
                                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    // Closing the alert in another way than with OK emits nothing, so the dialog stays open and
    // the channel is not reported as expired.
    if (answer != QDialogButtonBox::Ok)
        return;
    // The open dialog is told to close before the channel store hears of the expiry.
    emit closeDialogByExpired();
    emit TVCChannelDataAPI::getInstance()->channelExpired(getChannelUUID(), false);
}

// Alerts for the loading requests. Forbidden is handled like an expired token here, whereas
// showUpdateChannelError gives it the general update message.
void TVCPlatformTwitch::showRequestError(TVCPlatformApiResult result)
{
    switch (result) {
    case TVCPlatformApiResult::NetworkError:
        showAlert(text("login.check.note.network"));
        break;
    case TVCPlatformApiResult::TokenExpired:
    case TVCPlatformApiResult::Forbidden:
        showExpiredAlert();
        break;
    default:
        showAlert(text("Live.Check.LiveInfo.Refresh.Failed"));
        break;
    }
}

// Alerts for a refused update. The body is needed because UpdateFailed alone does not say whether
// the title's wording was the cause.
void TVCPlatformTwitch::showUpdateChannelError(TVCPlatformApiResult result, const QString &body)
{
    switch (result) {
    case TVCPlatformApiResult::NetworkError:
        showAlert(text("login.check.note.network"));
        break;
    case TVCPlatformApiResult::TokenExpired:
        showExpiredAlert();
        break;
    case TVCPlatformApiResult::UpdateFailed:
        // Decided by a case-sensitive search for this phrase in the reply; a refusal worded
        // differently gets the general protocol message.
        showAlert(body.contains(QLatin1String("Status contains banned words"))
                      ? text("Live.Check.twitch.LiveInfo.Update.title.Failed")
                      : text("Live.Check.twitch.LiveInfo.Update.protocol.failed"));
        break;
    default:
        showAlert(text("Live.Check.LiveInfo.Update.Error.Failed", getChannelName()));
        break;
    }
}
