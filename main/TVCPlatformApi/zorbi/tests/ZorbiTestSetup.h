#pragma once
// The studio of a video-service test: the platform studio, the stand-in started with its
// settings and gateway, and a signed-in ZORBI channel in the store.

#include "PlatformTestSetup.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit.h"
#include "paths.h"

namespace tvc::test {

// The seeded channel's uuid; empty when a step failed.
inline QString prepareZorbiStudio(ZorbiStandIn &zorbi)
{
    if (!zorbi.start() || !preparePlatformStudio()
        || !zorbi.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))))
        return {};
    const QString base = zorbi.address();
    tvc_register_varno_connection([base]() { return Connection{QString(), base, QString(), QString()}; });
    QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("ZORBI"), ChannelData::PlatformChannel);
    const QVariantMap signIn = ZorbiStandIn::signInRecord(record.value(channel_data::g_channelUUID).toString());
    for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
        record.insert(it.key(), it.value());
    TVCChannelDataAPI::getInstance()->addChannelInfo(record, false);
    if (!storeSettled())
        return {};
    return record.value(channel_data::g_channelUUID).toString();
}

} // namespace tvc::test
