#include "TVCPlatformBase.h"

#include "channel-data.h"

TVCPlatformBase::TVCPlatformBase(const QVariantMap &channelInfo, QObject *parent)
    : QObject(parent), m_channelInfo(channelInfo)
{
}

QString TVCPlatformBase::getChannelName() const
{
    return m_channelInfo.value(channel_data::g_channelName).toString();
}

int TVCPlatformBase::getChannelDataType() const
{
    return m_channelInfo.value(channel_data::g_data_type).toInt();
}

QString TVCPlatformBase::getChannelUUID() const
{
    return m_channelInfo.value(channel_data::g_channelUUID).toString();
}
