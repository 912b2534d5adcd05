#pragma once
// The Twitch tests' channel: the record a Twitch sign-in leaves, put into the channel store.

#include "PlatformTestSetup.h"
#include "TwitchStandIn.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"

namespace tvc::test {

// A new Twitch channel with the sign-in's keys and the extra ones; its uuid.
inline QString addTwitchChannel(const QVariantMap &extra = {}, bool notify = false)
{
    QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("Twitch"), ChannelData::PlatformChannel);
    for (const QVariantMap &keys : {TwitchStandIn::signInRecord(), extra})
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            record.insert(it.key(), it.value());
    TVCChannelDataAPI::getInstance()->addChannelInfo(record, notify);
    return record.value(channel_data::g_channelUUID).toString();
}

} // namespace tvc::test
