// least form until chhand lands: the RTMP synchronisation and the status handling.

#include "ChannelOperations.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"

namespace ChannelData {

bool addRTMP(const QString &uuid)
{
    Q_UNUSED(uuid)
    return false;
}

bool updateRTMP(const QString &uuid)
{
    Q_UNUSED(uuid)
    return false;
}

// Without the maker's server the destination goes locally.
bool removeRTMP(const QString &uuid)
{
    TVCChannelDataAPI::getInstance()->removeChannelInfo(uuid, true, false);
    return true;
}

void updateAllRTMPs() {}

bool handleChannelStatus(const QVariantMap &record)
{
    return getInfo(record, channel_data::g_channelStatus, Error) == Valid;
}

void showEmptyChannelNotice(const QString &uuid)
{
    Q_UNUSED(uuid)
}

} // namespace ChannelData
