#pragma once
// The AfreecaTV tests' channel: the record the AfreecaTV sign-in leaves, put into the channel store.

#include "AfreecaTVStandIn.h"
#include "PlatformTestSetup.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"

namespace tvc::test {

inline QString addAfreecaTVChannel(const QVariantMap &extra = {}, bool notify = false)
{
    QVariantMap record =
        ChannelData::createDefaultChannelInfoMap(QStringLiteral("afreecaTV"), ChannelData::PlatformChannel);
    for (const QVariantMap &keys : {AfreecaTVStandIn::signInRecord(), extra})
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            record.insert(it.key(), it.value());
    TVCChannelDataAPI::getInstance()->addChannelInfo(record, notify);
    return record.value(channel_data::g_channelUUID).toString();
}

} // namespace tvc::test
