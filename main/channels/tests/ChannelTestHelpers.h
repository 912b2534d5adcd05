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

// A QSignalSpy for a signal the store emits on its own thread: QSignalSpy records in the emitting
// thread, beside this thread's reads. The calls come queued to this thread instead, so the test
// waits for them (waitFor) before it reads.
class StoreSpy : public QObject, public QList<QList<QVariant>> {
public:
    template<typename Sender, typename... Args>
    StoreSpy(Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { append(QList<QVariant>{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }
};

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
