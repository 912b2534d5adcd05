// least form until golive lands: the platform fields and steps and the coordinator steps that
// the live service client calls, as small as its tests need.
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"

// ---- TVCPlatformBase

QString TVCPlatformBase::getServiceIdText() const
{
    static const char *const ids[] = {"CUSTOM", "TWITCH",  "YOUTUBE",   "FACEBOOK",    "ZORBI",
                                      "KELTOTV", "CIRKLO", "AFREECATV", "SHOPPINGLIVE"};
    const int type = getServiceType();
    return type >= 0 && type < 9 ? QString::fromLatin1(ids[type]) : QString();
}

QJsonObject TVCPlatformBase::getLiveStartParams()
{
    return {{"accessToken", getChannelToken()}};
}

QString TVCPlatformBase::getStreamUrlWithKey() const
{
    return QString::fromStdString(streamUrl + "/" + streamKey);
}

QVariantMap &TVCPlatformBase::syncChannelInfo()
{
    const QVariantMap stored = TVCChannelDataAPI::getInstance()->getChannelInfo(getChannelUUID());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        m_channelInfo.insert(it.key(), it.value());
    return m_channelInfo;
}

QString TVCPlatformBase::getChannelToken() const
{
    return m_channelInfo.value(QStringLiteral("access_token")).toString();
}

namespace {

// The next active platform after this one, or null for the last (or one no longer active).
TVCPlatformBase *nextOf(const TVCPlatformBase *platform)
{
    const auto list = TVCPlatformApi::instance()->getActivePlatforms();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == platform) {
            ++it;
            return it == list.end() ? nullptr : *it;
        }
    }
    return nullptr;
}

} // namespace

void TVCPlatformBase::onPrepareLive(bool value)
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    if (api->liveStatus != TVCPlatformApi::PrepareLive)
        return;
    if (value)
    {
        static const char *const names[] = {"rtmp_custom",  "Twitch",  "YouTube / YouTube Gaming",
                                            "Facebook Live", "Zorbi",   "KeltoTv",
                                            "CIRKLO",        "AFREECATV", "Kelto Shopping LIVE"};
        const int type = getServiceType();
        api->saveStreamSettings(type >= 0 && type < 9 ? names[type] : "rtmp_custom", streamUrl, streamKey);
    }
    if (TVCPlatformBase *next = nextOf(this))
        next->onPrepareLive(value);
    else
        TVCPlatformTalvo::instance()->onPrepareLive(value);
}

void TVCPlatformBase::onLiveStarted(bool value)
{
    if (TVCPlatformApi::instance()->liveStatus != TVCPlatformApi::LiveStarted)
        return;
    if (TVCPlatformBase *next = nextOf(this))
        next->onLiveStarted(value);
    else
        TVCPlatformTalvo::instance()->onLiveStarted(value);
}

void TVCPlatformBase::onPrepareFinish()
{
    if (TVCPlatformApi::instance()->liveStatus != TVCPlatformApi::PrepareFinish)
        return;
    if (TVCPlatformBase *next = nextOf(this))
        next->onPrepareFinish();
    else
        TVCPlatformTalvo::instance()->onPrepareFinish();
}

void TVCPlatformBase::onLiveStopped()
{
    if (TVCPlatformApi::instance()->liveStatus != TVCPlatformApi::LiveStopped) {
        onLiveEnded();
        return;
    }
    if (TVCPlatformBase *next = nextOf(this))
        next->onLiveStopped();
    else
        TVCPlatformTalvo::instance()->onLiveStopped();
}

void TVCPlatformBase::onLiveEnded()
{
    if (TVCPlatformApi::instance()->liveStatus != TVCPlatformApi::LiveEnded)
        return;
    if (TVCPlatformBase *next = nextOf(this))
        next->onLiveEnded();
    else
        TVCPlatformTalvo::instance()->onLiveEnded();
}

void TVCPlatformBase::activateCallback(bool value)
{
    if (TVCPlatformApi::instance()->activatePending)
        TVCPlatformTalvo::instance()->onActive(this, value);
}

void TVCPlatformBase::deactivateCallback(bool value)
{
    if (TVCPlatformApi::instance()->deactivatePending)
        TVCPlatformTalvo::instance()->onInactive(this, value);
}

// ---- TVCPlatformApi

QList<TVCPlatformBase *> TVCPlatformApi::getActivePlatforms() const
{
    QList<TVCPlatformBase *> active;
    for (TVCPlatformBase *platform : m_activePlatforms)
        if (platform->isActive)
            active << platform;
    return active;
}

void TVCPlatformApi::prepareLiveCallback(bool value)
{
    if (liveStatus != PrepareLive)
        return;
    liveStatus = value ? ToStart : Normal;
    if (!value)
        emit liveEnded(false, false);
    emit livePrepared(value);
}

void TVCPlatformApi::onLiveStartedByAll(bool value)
{
    if (liveStatus != LiveStarted)
        return;
    liveStatus = Living;
    emit liveStarted(value);
}

void TVCPlatformApi::prepareFinishToStop()
{
    if (liveStatus != PrepareFinish)
        return;
    liveStatus = ToStop;
    emit liveToStop();
}

void TVCPlatformApi::onAllLiveStopped()
{
    if (liveStatus != LiveStopped)
        return;
    liveStatus = LiveEnded;
    const auto list = getActivePlatforms();
    if (list.empty())
        resetToNormal();
    else
        list.front()->onLiveEnded();
}

void TVCPlatformApi::resetToNormal()
{
    if (liveStatus != LiveEnded)
        return;
    liveStatus = Normal;
    emit liveEndedForUi();
}

void TVCPlatformApi::finishActivation(TVCPlatformBase *platform, bool value)
{
    if (!activatePending)
        return;
    activatePending = false;
    emit channelActive(platform->getChannelUUID(), value);
}

void TVCPlatformApi::finishDeactivation(TVCPlatformBase *platform, bool value)
{
    if (!deactivatePending)
        return;
    deactivatePending = false;
    emit channelDeactive(platform->getChannelUUID(), value);
}

bool TVCPlatformApi::isZorbiSelected() const
{
    const auto selected = TVCChannelDataAPI::getInstance()->getCurrentSelectedChannels();
    for (const QVariantMap &record : selected)
        if (record.value(channel_data::g_data_type).toInt() == 1
            && record.value(channel_data::g_channelName).toString() == QLatin1String("ZORBI"))
            return true;
    return false;
}
