#pragma once
// Waiting for the channel store's own thread in the platform tests.

#include "TestWait.h"

#include "TVCChannelDataAPI.h"

#include <atomic>
#include <memory>

namespace tvc::test {

// Once the store's thread has run what was queued to it before.
inline bool storeSettled()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(TVCChannelDataAPI::getInstance(), [done]() { *done = true; }, Qt::QueuedConnection);
    return waitFor([done]() { return done->load(); });
}

} // namespace tvc::test
