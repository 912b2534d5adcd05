// While a broadcast goes straight to YouTube: the viewer and like counts every tick, the
// broadcast's life cycle every third, and the end of the program's live when YouTube ends or
// revokes the broadcast or it is gone.
#include "TVCPlatformYoutube.h"

#include "TVCAPIYoutube.h"
#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const char *kModule = "PlatformService";

// Every tick of every live, never reset.
int32_t g_statusTicks = 0;

// The text is looked up in the TVCPlatformYoutube context and the argument put in place of "%1". A
// translation without the marker comes back unchanged, where QString::arg would print a warning.
QString text(const char *key, const QString &arg)
{
    QString found = QCoreApplication::translate("TVCPlatformYoutube", key);
    return found.contains(QLatin1String("%1")) ? found.replace(QLatin1String("%1"), arg) : found;
}

} // namespace

// The counter runs on from one live to the next, so the first life cycle request of a live comes
// on its first, second or third tick. If the last live ended at tick 7, the next one asks for
// statistics alone at tick 8 and for both at tick 9.
void TVCPlatformYoutube::onStatusTick()
{
    ++g_statusTicks;
    requestStatisticsInfo();
    if (g_statusTicks % 3 == 0)
        requestLiveBroadcastStatus();
}

void TVCPlatformYoutube::requestStatisticsInfo()
{
    // Refresh type 1, the last argument, renews the token when 180 s or less are left, so a live
    // that outlasts its token keeps counting.
    TVCAPIYoutube::requestStatisticsInfo(
        this,
        [this](const QByteArray &body) {
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            if (!doc.isObject()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestStatisticsInfo failed, doc is not object");
                return;
            }
            // Every step of the chain accepts a missing key or an empty array and yields an empty
            // object, so an answer without the video stores empty texts instead of stopping here.
            const QJsonObject item = doc.object().value(QStringLiteral("items")).toArray().first().toObject();
            // Going through QVariant takes the count whether it arrives as a JSON string or as a
            // number; QJsonValue::toString alone would give an empty text for a number.
            const QString viewers = item.value(QStringLiteral("liveStreamingDetails"))
                                        .toObject()
                                        .value(QStringLiteral("concurrentViewers"))
                                        .toVariant()
                                        .toString();
            const QString likes =
                item.value(QStringLiteral("statistics")).toObject().value(QStringLiteral("likeCount")).toVariant().toString();
            TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
            store->setValueOfChannel(getChannelUUID(), channel_data::g_viewers, viewers);
            store->setValueOfChannel(getChannelUUID(), channel_data::g_likes, likes);
        },
        [this](int status, const QByteArray &body, QNetworkReply::NetworkError error) {
            TVC_ERROR(kModule, "TVCPlatformYoutube::requestStatisticsInfo failed: statusCode = %d, networkError = %d",
                      status, int(error));
            // Any result but an expired token is left at the log line above, and the live and the
            // polling go on.
            if (classifyApiError(status, int(error), body, 0) != int(TVCPlatformApiResult::TokenExpired))
                return;
            // Polling stops first, then the channel is marked and the user told; the live itself
            // is not ended here.
            statusTimer.stop();
            TVCChannelDataAPI::getInstance()->setChannelStatus(getChannelUUID(), ChannelData::Expired);
            showToast("MQTT.Token.Expired", getChannelName());
        },
        1);
}

void TVCPlatformYoutube::requestLiveBroadcastStatus()
{
    // There is no failure handler, and refresh type 0 sends the token as it stands. A request that
    // fails therefore changes nothing here, and a later third tick asks again.
    TVCAPIYoutube::requestLiveBroadcastStatus(
        this,
        [this](const QByteArray &body) {
            const QJsonDocument doc = QJsonDocument::fromJson(body);
            // A body that is no object gives an empty object here and so an undefined value, which
            // the test below catches together with "items" of another type.
            const QJsonValue items = doc.object().value(QStringLiteral("items"));
            // Only an answer that says so means the broadcast is gone; one that cannot be read is a
            // failed poll, and the live goes on.
            if (!doc.isObject() || !items.isArray()) {
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube::requestLiveBroadcastStatus failed, no readable answer");
                return;
            }
            if (items.toArray().isEmpty()) {
                TVC_WARN(kModule, "%s", "TVCPlatformYoutube::requestLiveBroadcastStatus: the broadcast is not listed");
                // This is the program's own word, not one of YouTube's life cycle texts. It takes
                // a broadcast that is no longer listed down the same path as one that ended.
                onBroadcastStatus(QStringLiteral("remote_empty"));
                return;
            }
            const QJsonObject status = items.toArray().first().toObject().value(QStringLiteral("status")).toObject();
            const QString lifeCycle = status.value(QStringLiteral("lifeCycleStatus")).toString();
            const QString privacy = status.value(QStringLiteral("privacyStatus")).toString();
            // The selection may hold "Public" where YouTube sends "public", so a difference in
            // case alone is no change.
            if (privacy.compare(selectData.privacyStatus, Qt::CaseInsensitive) != 0) {
                // The signal goes out only when a broadcast leaves "private": private to public
                // emits it, public to private or to unlisted does not. It is emitted before the
                // new value is stored, so a directly connected slot still reads the old one.
                if (selectData.privacyStatus.compare(QLatin1String("private"), Qt::CaseInsensitive) == 0)
                    emit privateChangedToOther();
                selectData.privacyStatus = privacy;
            }
            onBroadcastStatus(lifeCycle);
        },
        nullptr, 0);
}

// Any other life cycle text, such as "live" or "testing", returns at once and leaves timer and
// live untouched.
void TVCPlatformYoutube::onBroadcastStatus(const QString &lifeCycleStatus)
{
    if (lifeCycleStatus != QLatin1String("complete") && lifeCycleStatus != QLatin1String("revoked")
        && lifeCycleStatus != QLatin1String("remote_empty"))
        return;
    statusTimer.stop();
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const int status = liveStatusNow();
    // Both bounds are exclusive: a live still at ToStart or already at LiveStopped is not stopped
    // again, and the user gets just the alert.
    if (api && status > TVCPlatformApi::ToStart && status < TVCPlatformApi::LiveStopped) {
        // The byte arrays are named locals so that the pointers from constData() stay valid
        // through the whole log call.
        const QByteArray seq = TVCPlatformTalvo::instance()->getVideoSeq().toUtf8();
        const QByteArray state = lifeCycleStatus.toUtf8();
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_WARN, kModule, "LiveStatus", seq.constData(),
                                     "live abort because live platform stop",
                                     "FinishedBy youtube because toStopBroadcast with status:%s", state.constData());
        api->sendLiveResultLog(false, QStringLiteral("live abort because youtube stop streaming"), 9020);
        // The live is stopped before the alert is opened, so its end does not depend on the user's
        // answer.
        api->stopStreamingWithReason(
            QStringLiteral("end live because youtube server stop streaming with status is %1").arg(lifeCycleStatus), 3);
    }
    TVCAlertView::warning(getAlertParent(), QCoreApplication::translate("TVCPlatformYoutube", "Alert.Title"),
                          text("LiveInfo.live.error.stoped.byRemote", getChannelName()), QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
}

// Refresh type 2 asks for a token however much lifetime is left, and the null request means
// nothing is sent after it. The answer's body is not passed on; the callback learns only that the
// refresh worked.
void TVCPlatformYoutube::forceToRefreshToken(QObject *receiver, const ResultCallback &callback)
{
    TVC_INFO(kModule, "%s", "TVCPlatformYoutube::forceToRefreshToken start");
    TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(
        2, nullptr, receiver,
        [callback](const QByteArray &) {
            if (callback)
                callback(true);
        },
        failureOf(callback, 0));
}
