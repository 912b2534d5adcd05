// The kinds of failed YouTube requests and the alert of each kind.
#include "TVCPlatformYoutube.h"

#include "TVCAlertView.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "frontkit-channels.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const char *kModule = "PlatformService";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformYoutube", key);
}

QString firstReason(const QJsonObject &error)
{
    return error.value(QStringLiteral("errors")).toArray().first().toObject().value(QStringLiteral("reason")).toString();
}

int kindOf(TVCPlatformApiResult result)
{
    return int(result);
}

} // namespace

int classifyApiError(int statusCode, int networkError, const QByteArray &body, int requestType)
{
    if (networkError == 0)
        return kindOf(TVCPlatformApiResult::Success);
    if (networkError < 100)
        return kindOf(TVCPlatformApiResult::NetworkError);
    int kind = kindOf(TVCPlatformApiResult::Failed);
    switch (statusCode) {
    case 400:
        kind = classifyBadRequest(body);
        break;
    case 401:
        kind = kindOf(TVCPlatformApiResult::TokenExpired);
        break;
    case 403:
        kind = classifyForbidden(body);
        break;
    default:
        break;
    }
    if (kind == kindOf(TVCPlatformApiResult::Failed) && requestType == 1)
        return kindOf(TVCPlatformApiResult::CreateFailed);
    if (kind == kindOf(TVCPlatformApiResult::Failed) && requestType == 2)
        return kindOf(TVCPlatformApiResult::UpdateFailed);
    return kind;
}

int classifyBadRequest(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return kindOf(TVCPlatformApiResult::Failed);
    const QJsonValue error = doc.object().value(QStringLiteral("error"));
    const QString errorText = error.isString() ? error.toString() : QString();
    if (firstReason(error.toObject()) == QLatin1String("invalidLatencyPreferenceOptions")) {
        TVCPlatformApi *api = TVCPlatformApi::instance();
        return api && api->getLiveStatus() == TVCPlatformApi::PrepareLive ? kindOf(TVCPlatformApiResult::InvalidLatencyOptions)
                                                                         : kindOf(TVCPlatformApiResult::UpdateFailed);
    }
    return errorText.contains(QLatin1String("invalid_grant"), Qt::CaseInsensitive)
               ? kindOf(TVCPlatformApiResult::TokenExpired)
               : kindOf(TVCPlatformApiResult::Failed);
}

int classifyForbidden(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return kindOf(TVCPlatformApiResult::Failed);
    const QJsonObject error = doc.object().value(QStringLiteral("error")).toObject();
    const QString message = error.value(QStringLiteral("message")).toString();
    const QString reason = firstReason(error);
    if (reason == QLatin1String("liveStreamingNotEnabled"))
        return kindOf(TVCPlatformApiResult::LiveStreamingNotEnabled);
    if (message.startsWith(QLatin1String("Redundant transition")))
        return kindOf(TVCPlatformApiResult::RedundantTransition);
    if (reason == QLatin1String("invalidTransition"))
        return kindOf(TVCPlatformApiResult::InvalidTransition);
    if (message.startsWith(QLatin1String("Live broadcast not found"))
        || message.startsWith(QLatin1String("The video that you are trying to update cannot be found. Check the value "
                                            "of the <code>id</code> field in the request body to ensure that it is "
                                            "correct.")))
        return kindOf(TVCPlatformApiResult::BroadcastNotFound);
    if (reason == QLatin1String("livePermissionBlocked"))
        return kindOf(TVCPlatformApiResult::LivePermissionBlocked);
    if (reason == QLatin1String("madeForKidsModificationNotAllowed"))
        return kindOf(TVCPlatformApiResult::KidsModificationNotAllowed);
    return kindOf(TVCPlatformApiResult::Failed);
}

QString TVCPlatformYoutube::missingSetting()
{
    const struct {
        const char *name;
        QString value;
    } settings[] = {{"YoutubeApiAddress", TVCNetUrlValues::YOUTUBE_API_ACT()},
                    {"GoogleOAuthAddress", TVCNetUrlValues::GOOGLE_OAUTH_ACT()},
                    {"YoutubeClientId", TVCNetUrlValues::YOUTUBE_CLIENT_ID_ACT()},
                    {"YoutubeClientKey", TVCNetUrlValues::YOUTUBE_CLIENT_KEY_ACT()}};
    for (const auto &setting : settings)
        if (setting.value.isEmpty())
            return QString::fromLatin1(setting.name);
    return QString();
}

void TVCPlatformYoutube::showApiErrorAlert(int statusCode, int networkError, const QByteArray &body, int requestType)
{
    const int kind = classifyApiError(statusCode, networkError, body, requestType);
    TVC_ERROR(kModule, "TVCPlatformYoutube request failed: statusCode = %d, networkError = %d, kind = %d", statusCode,
              networkError, kind);
    showApiErrorAlert(kind);
}

void TVCPlatformYoutube::showApiErrorAlert(int kind)
{
    alertShown = true;
    QWidget *parent = getAlertParent();
    const QString title = text("Alert.Title");
    const QString channel = getChannelName();
    const auto warn = [parent, &title](const QString &message) {
        return TVCAlertView::warning(parent, title, message, QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    };
    const auto withChannel = [&channel](const char *key) {
        QString message = text(key);
        return message.contains(QLatin1String("%1")) ? message.replace(QLatin1String("%1"), channel) : message;
    };
    TVCPlatformApi *api = TVCPlatformApi::instance();
    const bool single = !api || api->getActivePlatforms().size() < 2;
    switch (TVCPlatformApiResult(kind)) {
    case TVCPlatformApiResult::NetworkError:
        warn(text("login.check.note.network"));
        break;
    case TVCPlatformApiResult::TokenExpired: {
        emit toShowLoading(true);
        const auto answer = warn(withChannel("Live.Check.LiveInfo.Refresh.Expired"));
        emit closeDialogByExpired();
        if (answer == QDialogButtonBox::Ok)
            emit TVCChannelDataAPI::getInstance()->channelExpired(getChannelUUID(), false);
        emit toShowLoading(false);
        break;
    }
    case TVCPlatformApiResult::LiveStreamingNotEnabled:
        warn(text("Live.Check.LiveInfo.Youtube_No_Channel_Alert"));
        break;
    case TVCPlatformApiResult::RedundantTransition:
        warn(text("broadcast.no.longer.valid"));
        break;
    case TVCPlatformApiResult::InvalidLatencyOptions:
        warn(text("LiveInfo.latency.ultra.low.start.1080.failed"));
        break;
    case TVCPlatformApiResult::BroadcastNotFound:
        warn(text("Live.Check.LiveInfo.Broadcast.Error.Delete"));
        break;
    case TVCPlatformApiResult::StreamAlreadyLive:
        warn(withChannel("LiveInfo.live.error.remote.have.lived"));
        break;
    case TVCPlatformApiResult::ThumbnailUploadFailed:
        warn(text("LiveInfo.live.error.set_photo_error"));
        break;
    case TVCPlatformApiResult::CreateFailed:
        warn(withChannel(single ? "Live.Check.LiveInfo.Create.Failed.SingleChannel"
                                : "Live.Check.LiveInfo.Create.Failed.MultiChannel"));
        break;
    case TVCPlatformApiResult::UpdateFailed:
        warn(withChannel("Live.Check.LiveInfo.Update.Error.Failed"));
        break;
    case TVCPlatformApiResult::LivePermissionBlocked:
        warn(withChannel(single ? "Live.Check.LiveInfo.User.blocked.SingleChannel"
                                : "Live.Check.LiveInfo.User.blocked.MultiChannel"));
        break;
    case TVCPlatformApiResult::KidsModificationNotAllowed:
        warn(withChannel("LiveInfo.latency.will.call.api.failed"));
        break;
    case TVCPlatformApiResult::LatencyChangeFailed: {
        const auto answer = TVCAlertView::warning(
            parent, title, withChannel("Live.Check.LiveInfo.latency.change.failed"),
            TVCAlertView::ButtonTexts{{QDialogButtonBox::Close, text("Close")},
                                      {QDialogButtonBox::Open, text("Live.Check.youtube.gotoPage")}});
        if (answer == QDialogButtonBox::Open) {
            const QString url = g_tvcYoutubeStudioManagerUrl();
            if (url.isEmpty())
                TVC_ERROR(kModule, "%s", "TVCPlatformYoutube: [Services] YoutubeStudioManagerUrl of services.ini is empty");
            else
                tvc_open_web_link(QString(url).replace(QLatin1String("%1"), workData.id), kModule);
        }
        break;
    }
    case TVCPlatformApiResult::BroadcastTypeNotSupported:
        warn(text("LiveInfo.live.broadcast.type.not.support"));
        break;
    default:
        warn(text("Live.Check.LiveInfo.Refresh.Failed"));
        break;
    }
}
