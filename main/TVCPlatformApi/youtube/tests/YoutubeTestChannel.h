#pragma once
// The YouTube tests' channel and platform: the record a YouTube sign-in leaves, put into the
// channel store, and the coordinator's YouTube object for it.

#include "PlatformTestSetup.h"
#include "YoutubeStandIn.h"

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformYoutube.h"
#include "channel-data.h"
#include "paths.h"

namespace tvc::test {

// A new YouTube channel with the sign-in's keys and the extra ones (an invalid value removes a
// key); its uuid, once the store has it.
inline QString addYoutubeChannel(const QVariantMap &extra = {}, bool notify = false)
{
    QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("YouTube"), ChannelData::PlatformChannel);
    for (const QVariantMap &keys : {YoutubeStandIn::signInRecord(), extra})
        for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
            if (it.value().isValid())
                record.insert(it.key(), it.value());
            else
                record.remove(it.key());
        }
    TVCChannelDataAPI::getInstance()->addChannelInfo(record, notify);
    storeSettled();
    return record.value(channel_data::g_channelUUID).toString();
}

// The coordinator's YouTube object, bound to the channel, with a fresh selection.
inline TVCPlatformYoutube *youtubeFor(const QString &uuid)
{
    auto *youtube = qobject_cast<TVCPlatformYoutube *>(
        TVCPlatformApi::instance()->getPlatformById(uuid, TVCChannelDataAPI::getInstance()->getChannelInfo(uuid), false));
    if (youtube) {
        youtube->scheduleDatas.clear();
        youtube->reInitLiveInfo();
        youtube->workData = youtube->selectData;
    }
    return youtube;
}

// The stand-in started (its ingest on the test's nginx port) and written into the services
// settings, the studio prepared and a YouTube channel added: its platform, null when a step failed.
inline TVCPlatformYoutube *setUpYoutubeStudio(YoutubeStandIn &youtube, QString &uuid)
{
    if (!youtube.start(QStringLiteral("rtmp://127.0.0.1:1935/live"))
        || !youtube.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))) || !preparePlatformStudio())
        return nullptr;
    uuid = addYoutubeChannel();
    return youtubeFor(uuid);
}

} // namespace tvc::test
