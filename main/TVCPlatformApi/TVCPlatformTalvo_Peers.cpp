// What the live service client reports back to the coordinator beyond the chain steps, and the
// live service's names of the platforms.
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"

QString TVCPlatformBase::getServiceIdText() const
{
    return TVCPlatformApi::serviceIdOf(getServiceType());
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
