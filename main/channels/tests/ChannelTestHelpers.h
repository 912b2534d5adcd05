#pragma once
// Shared steps of the channel store's tests: records, and waiting until the store's thread has
// handled everything queued so far while this thread's events keep flowing.

#include "ChannelCommonFunctions.h"
#include "TVCChannelDataAPI.h"
#include "TestWait.h"
#include "channel-data.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace channel_test {

inline TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Returns once every call queued to the store before it has run.
inline bool settle()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(store(), [done]() { *done = true; }, Qt::QueuedConnection);
    return tvc::test::waitFor([done]() { return done->load(); });
}

inline QVariantMap record(const QString &platform, int dataType, int status = ChannelData::Valid, int userStatus = 0)
{
    QVariantMap info = ChannelData::createDefaultChannelInfoMap(platform, dataType);
    info[channel_data::g_channelName] = platform;
    info[channel_data::g_channelStatus] = status;
    info[channel_data::g_channelUserStatus] = userStatus;
    return info;
}

inline QString uuidOf(const QVariantMap &info)
{
    return info.value(channel_data::g_channelUUID).toString();
}

} // namespace channel_test
