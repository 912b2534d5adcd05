/*
 * Registers the Twitch platform and carries it through a broadcast: the live-info dialog before
 * it, viewer polling during it and the video link after it. Polling and the video request happen
 * only when the stream goes straight to Twitch, which isToTalvo decides at the start and again at
 * the end. The remaining methods supply links, parameters, request headers and result codes to the
 * dialog, the requests and the base class.
 */
#include "TVCPlatformTwitch.h"
#include "live-objects.h"

#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCLiveInfoTwitch.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit-masking.h"
#include "log-setup.h"

namespace {

const char *kModule = "PlatformService";
const char *kPrepare = "prepare status: ";

// Runs during static initialisation, before main. The number 1 must stay equal to getServiceType
// and to the type asked for in getPlatformTwitch.
const TVCPlatformKindRegistrar g_twitchKind(TVCPlatformKind{
    1, QStringLiteral("Twitch"), [] { return static_cast<TVCPlatformBase *>(new TVCPlatformTwitch); },
    [](const QString &uuid, const QVariantMap &record, QWidget *parent) {
        return showLiveInfoTwitch(uuid, record, parent);
    }});

// Without a platform API the broadcast counts as going straight to Twitch.
bool isToTalvo()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api && api->isToTalvo;
}

} // namespace

TVCPlatformTwitch *TVCPlatformApi::getPlatformTwitch()
{
    return qobject_cast<TVCPlatformTwitch *>(getPlatformByType(1, true));
}

TVCPlatformTwitch::TVCPlatformTwitch()
{
    // Lets the result type travel through queued signal connections, which have to copy it.
    qRegisterMetaType<TVCPlatformApiResult>("TVCPlatformApiResult");
    isTypeSingleton = true;
    // As a child, the timer follows this object if it is moved to another thread.
    statisticsTimer.setParent(this);
    connect(&statisticsTimer, &QTimer::timeout, this, &TVCPlatformTwitch::requestStatisticsInfo);
}

TVCPlatformTwitch::~TVCPlatformTwitch()
{
    // Done in the destructor's body, while all members still exist.
    tvc_object_mark_dying(this);
}

// The base receives true only if the dialog was accepted; with value false no dialog opens and
// false is passed on.
void TVCPlatformTwitch::onPrepareLive(bool value)
{
    bool accepted = false;
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // A new broadcast never carries the link of the one before.
    if (api && api->getLiveStatus() == TVCPlatformApi::PrepareLive)
        vodUrl.clear();
    if (value) {
        TVC_INFO(kModule, "%s %s show liveinfo value(%s)", kPrepare, "TVCPlatformTwitch::onPrepareLive", "true");
        const QVariantMap record = syncChannelInfo();
        accepted = showLiveInfoTwitch(getChannelUUID(), record, TVCMainWindow::Get()) == 1;
        TVC_INFO(kModule, "%s %s close liveinfo value(%s)", kPrepare, "TVCPlatformTwitch::onPrepareLive",
                 accepted ? "true" : "false");
    }
    TVCPlatformBase::onPrepareLive(accepted);
}

void TVCPlatformTwitch::onAlLiveStarted(bool value)
{
    // The first poll comes one interval after the start, not at once.
    if (value && !isToTalvo())
        statisticsTimer.start(statisticsIntervalMs);
}

// For a direct broadcast the base's step is not run here but left to continueLiveEnded, after the
// video request.
void TVCPlatformTwitch::onLiveEnded()
{
    if (statisticsTimer.isActive())
        statisticsTimer.stop();
    if (isToTalvo())
        TVCPlatformBase::onLiveEnded();
    else
        requestVideos();
}

void TVCPlatformTwitch::continueLiveEnded()
{
    // Queued, so the caller finishes first; the call is dropped if this object is destroyed before
    // then.
    QMetaObject::invokeMethod(this, [this]() { TVCPlatformBase::onLiveEnded(); }, Qt::QueuedConnection);
}

QString TVCPlatformTwitch::getShareUrl()
{
    return TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID()).value(channel_data::g_shareUrl).toString();
}

QString TVCPlatformTwitch::getShareUrlEnc()
{
    return tvc_masking_person_info(getShareUrl());
}

QString TVCPlatformTwitch::getVodUrlEnc()
{
    return tvc_masking_person_info(getVodUrl());
}

QJsonObject TVCPlatformTwitch::getWebChatParams()
{
    QJsonObject params = TVCPlatformBase::getWebChatParams();
    params.insert(QStringLiteral("clientId"), TVCNetUrlValues::TWITCH_CLIENT_ID_ACT());
    return params;
}

QJsonObject TVCPlatformTwitch::getLiveStartParams()
{
    QJsonObject params = TVCPlatformBase::getLiveStartParams();
    params.insert(QStringLiteral("simulcastChannel"), QString::fromStdString(channelDisplayName));
    return params;
}

// Keeps every server in its original position, because the dialog stores these positions and hands
// one back as the chosen server.
std::vector<std::string> TVCPlatformTwitch::getServerNames() const
{
    std::vector<std::string> names;
    names.reserve(servers.size());
    for (const TwitchIngestServer &server : servers)
        names.push_back(server.name);
    return names;
}

// Built on each call, so it carries the channel's current token.
QVariantMap TVCPlatformTwitch::getHeaders() const
{
    return {{QStringLiteral("Client-ID"), TVCNetUrlValues::TWITCH_CLIENT_ID_ACT()},
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + getChannelToken()},
            {QStringLiteral("Accept"), QStringLiteral("application/vnd.twitchtv.v5+json")}};
}

// The network error decides first: 0 is success whatever the status, and 1 to 99 never reach the
// switch. Error 204 with status 401 gives TokenExpired, and with status 500 Failed.
TVCPlatformApiResult TVCPlatformTwitch::getApiResult(int statusCode, int networkError)
{
    if (networkError == 0)
        return TVCPlatformApiResult::Success;
    if (networkError >= 1 && networkError <= 99)
        return TVCPlatformApiResult::NetworkError;
    switch (statusCode) {
    case 400:
        return TVCPlatformApiResult::UpdateFailed;
    case 401:
        return TVCPlatformApiResult::TokenExpired;
    case 403:
        return TVCPlatformApiResult::Forbidden;
    default:
        return TVCPlatformApiResult::Failed;
    }
}
