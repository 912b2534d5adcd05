#include "LocalEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tvc::platform {

namespace {

// One lock and one condition for every local event: a waiter on a set wakes on any of them.
// Never destroyed, so events in objects that end at exit can still be set.
std::mutex &eventLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

std::condition_variable &eventChanged()
{
    static auto *changed = new std::condition_variable;
    return *changed;
}

} // namespace

LocalEvent::LocalEvent(ResetMode mode, bool initiallySet) : m_mode(mode), m_set(initiallySet) {}

LocalEvent::~LocalEvent() = default;

void LocalEvent::set()
{
    {
        std::lock_guard<std::mutex> guard(eventLock());
        m_set = true;
    }
    eventChanged().notify_all();
}

void LocalEvent::reset()
{
    std::lock_guard<std::mutex> guard(eventLock());
    m_set = false;
}

bool LocalEvent::isSet() const
{
    std::lock_guard<std::mutex> guard(eventLock());
    return m_set;
}

bool LocalEvent::wait(int timeoutMs)
{
    return waitAny({this}, timeoutMs) == 0;
}

int LocalEvent::waitAny(const std::vector<LocalEvent *> &events, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto takeFirstSet = [&events]() {
        for (size_t i = 0; i < events.size(); ++i) {
            LocalEvent *event = events[i];
            if (event && event->m_set) {
                if (event->m_mode == ResetMode::Auto)
                    event->m_set = false;
                return int(i);
            }
        }
        return TimedOut;
    };
    std::unique_lock<std::mutex> guard(eventLock());
    for (;;) {
        const int index = takeFirstSet();
        if (index != TimedOut)
            return index;
        if (timeoutMs < 0)
            eventChanged().wait(guard);
        else if (eventChanged().wait_until(guard, deadline) == std::cv_status::timeout)
            return takeFirstSet(); // a set that raced the time-out still counts
    }
}

} // namespace tvc::platform
