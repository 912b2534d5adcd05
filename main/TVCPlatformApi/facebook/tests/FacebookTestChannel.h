#pragma once
// The Facebook tests' studio: the stand-in's settings, the channel record the sign-in leaves in the
// store, and the platform object the coordinator builds for it.

#include "FacebookStandIn.h"
#include "PlatformTestSetup.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformFacebook.h"
#include "channel-data.h"
#include "paths.h"

namespace tvc::test {

// A new Facebook channel with the sign-in's keys and the extra ones; its uuid.
inline QString addFacebookChannel(const QVariantMap &extra = {}, bool notify = false)
{
    QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("Facebook"), ChannelData::PlatformChannel);
    for (const QVariantMap &keys : {FacebookStandIn::signInRecord(), extra})
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            record.insert(it.key(), it.value());
    TVCChannelDataAPI::getInstance()->addChannelInfo(record, notify);
    return record.value(channel_data::g_channelUUID).toString();
}

// The stand-in started and configured, the studio prepared and a channel seeded; the platform
// holds the channel's record as the handler's refresh leaves it.
inline TVCPlatformFacebook *prepareFacebook(FacebookStandIn &standIn, QString &uuid)
{
    if (!standIn.start(QStringLiteral("rtmp://127.0.0.1:1935/live"))
        || !standIn.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))) || !preparePlatformStudio())
        return nullptr;
    uuid = addFacebookChannel();
    if (!storeSettled())
        return nullptr;
    const QVariantMap record = TVCChannelDataAPI::getInstance()->getChannelInfo(uuid);
    auto *facebook = qobject_cast<TVCPlatformFacebook *>(TVCPlatformApi::instance()->getPlatformById(uuid, record, false));
    if (facebook) {
        facebook->setInitData(record);
        facebook->setFacebookChannelInfo(record);
    }
    return facebook;
}

// The platform's prepared live on a target (0 timeline, 1 group, 2 page), as the dialog's OK
// leaves it.
inline void prepareLive(TVCPlatformFacebook *platform, int target, const QString &secondId, const QString &secondName,
                        const QString &title)
{
    FacebookPrepareLiveInfo info = platform->defaultLiveInfo();
    info.firstObjectName = platform->getTargetNames().value(target);
    info.secondObjectId = secondId;
    info.secondObjectName = secondName;
    info.title = title;
    platform->setPrepareLiveInfo(info);
}

} // namespace tvc::test
