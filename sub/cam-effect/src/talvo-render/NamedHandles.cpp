/*
 * Puts events, mutexes and shared mappings behind one handle type. Each creating or opening
 * function fills one member of a new object, and the wait, set, reset and release functions look
 * for the member that is set to decide what to do. The caller owns the handle and ends it with
 * CloseNamedHandle. A handle of the wrong kind makes an operation return false, null or 0.
 */
#include "NamedHandles.h"

#include "RenderLog.h"

#include "NamedEvent.h"
#include "NamedMutex.h"
#include "SharedMemory.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

using tvc::platform::NamedEvent;
using tvc::platform::NamedMutex;
using tvc::platform::SharedMemory;

// An event of this process only, for handles without a name.
struct LocalEvent {
    // Guards signalled; waiters sleep on changed with this lock.
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
    // Fixed at creation, before the handle is given out, so it is read without further care for
    // order.
    bool manualReset = false;
};

// One member is set and the others stay null; the set one is the handle's kind. Deleting the
// object destroys whatever it owns.
struct TVCNamedObject {
    std::unique_ptr<NamedEvent> event;
    std::unique_ptr<LocalEvent> localEvent;
    std::unique_ptr<NamedMutex> mutex;
    std::unique_ptr<SharedMemory> mapping;
};

namespace {

QString eventName(const char *name)
{
    return QString::fromUtf8(name);
}

// The platform waits take a signed int with -1 for no limit. Larger values are capped at
// 0x7FFFFFFF, because 0x80000000 would turn negative in the cast.
int waitMs(std::uint32_t milliseconds)
{
    return milliseconds == kWaitInfinite ? -1 : static_cast<int>(std::min<std::uint32_t>(milliseconds, 0x7FFFFFFF));
}

} // namespace

bool IsValidHandle(TVCHandle handle)
{
    return handle != nullptr;
}

// Only the variable passed in becomes null; other copies of the handle then point to a deleted
// object and must not be used.
bool CloseNamedHandle(TVCHandle &handle)
{
    if (!IsValidHandle(handle))
        return false;
    delete handle;
    handle = nullptr;
    return true;
}

TVCHandle OpenNamedEvent(const char *name)
{
    if (!name || !*name)
        return nullptr;
    // Opened as auto-reset, so a wait through this handle consumes the signal.
    auto event = NamedEvent::openWaitable(eventName(name), NamedEvent::ResetMode::Auto);
    if (!event)
        return nullptr;
    auto *handle = new TVCNamedObject;
    handle->event = std::move(event);
    return handle;
}

TVCHandle OpenNamedMapping(const char *name)
{
    if (!name)
        return nullptr;
    auto mapping = SharedMemory::open(name);
    if (!mapping)
        return nullptr;
    auto *handle = new TVCNamedObject;
    handle->mapping = std::move(mapping);
    return handle;
}

TVCHandle CreateOrOpenEvent(const char *name, bool manualReset, bool *created)
{
    if (created)
        *created = false;
    auto *handle = new TVCNamedObject;
    // Without a name there is nothing another process could open, so the event is built from a
    // local mutex and condition variable and is always new.
    if (!name || !*name) {
        handle->localEvent = std::make_unique<LocalEvent>();
        handle->localEvent->manualReset = manualReset;
        if (created)
            *created = true;
        return handle;
    }
    const auto mode = manualReset ? NamedEvent::ResetMode::Manual : NamedEvent::ResetMode::Auto;
    bool exists = false;
    // Creation is tried first, and its success is what *created reports. If it fails for whatever
    // reason, opening is tried with the same reset mode.
    handle->event = NamedEvent::create(eventName(name), &exists, mode);
    if (handle->event) {
        if (created)
            *created = true;
        return handle;
    }
    handle->event = NamedEvent::openWaitable(eventName(name), mode);
    if (!handle->event) {
        // The object was allocated before either attempt, so it must be freed here.
        delete handle;
        return nullptr;
    }
    return handle;
}

TVCHandle CreateOrOpenMapping(const char *name, std::uint64_t size, bool *created)
{
    if (created)
        *created = false;
    // The second size test matters where size_t is 32 bits, since the cast below would cut a
    // larger size short.
    if (!name || size == 0 || size > SIZE_MAX)
        return nullptr;
    auto mapping = SharedMemory::createOrOpen(name, static_cast<std::size_t>(size), created);
    if (!mapping)
        return nullptr;
    auto *handle = new TVCNamedObject;
    handle->mapping = std::move(mapping);
    return handle;
}

TVCHandle CreateOrOpenMutex(const char *name, bool *created)
{
    if (created)
        *created = false;
    if (!name)
        return nullptr;
    auto mutex = NamedMutex::createOrOpen(name, created);
    if (!mutex)
        return nullptr;
    auto *handle = new TVCNamedObject;
    handle->mutex = std::move(mutex);
    return handle;
}

bool NamedMutexExists(const char *name)
{
    return name && NamedMutex::exists(name);
}

// Waits on an event or takes a mutex, depending on the handle's kind. After true on a mutex the
// caller holds it and owes a ReleaseNamedMutex.
bool WaitHandle(TVCHandle handle, std::uint32_t milliseconds)
{
    // A null handle counts as already signalled. Code that needs a real lock must test for null
    // first, as CircleBufferIPC and CAutoLockMutex do.
    if (!IsValidHandle(handle))
        return true;
    if (handle->event)
        return handle->event->wait(waitMs(milliseconds)) == NamedEvent::WaitResult::Signalled;
    if (handle->localEvent) {
        LocalEvent &e = *handle->localEvent;
        std::unique_lock<std::mutex> lock(e.lock);
        // Tested under the lock before and after sleeping, so a signal set before the wait is not
        // missed and a spurious wake-up is not taken for one.
        const auto ready = [&] { return e.signalled; };
        if (milliseconds == kWaitInfinite)
            e.changed.wait(lock, ready);
        else if (!e.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return false;
        // Cleared while the lock is still held, so one signal lets just one waiter through.
        if (!e.manualReset)
            e.signalled = false;
        return true;
    }
    if (handle->mutex) {
        switch (handle->mutex->lock(waitMs(milliseconds))) {
        case NamedMutex::LockResult::Acquired:
            return true;
        // The mutex is held as after a normal lock, but the former holder may have left the data
        // it guards half changed.
        case NamedMutex::LockResult::Recovered:
            RENDER_LOG_WARN("Mutex %s recovered from a holder that ended", handle->mutex->name().c_str());
            return true;
        case NamedMutex::LockResult::TimedOut:
        case NamedMutex::LockResult::Failed:
            return false;
        }
    }
    // Reached by a handle that can neither be waited on nor locked, such as a mapping.
    return false;
}

bool SetNamedEvent(TVCHandle event)
{
    if (!IsValidHandle(event))
        return false;
    if (event->event)
        return event->event->set();
    if (event->localEvent) {
        {
            // The flag changes under the lock, so a waiter cannot miss it between its test and its
            // sleep. The inner scope ends before the notify, so woken threads do not run into a
            // lock still held.
            std::lock_guard<std::mutex> lock(event->localEvent->lock);
            event->localEvent->signalled = true;
        }
        // Wakes every waiter. With manual reset all of them pass; with auto-reset the first clears
        // the flag and the others sleep again.
        event->localEvent->changed.notify_all();
        return true;
    }
    return false;
}

bool ResetNamedEvent(TVCHandle event)
{
    if (!IsValidHandle(event))
        return false;
    // Returns true for a named event whatever reset() itself reports.
    if (event->event) {
        event->event->reset();
        return true;
    }
    if (event->localEvent) {
        std::lock_guard<std::mutex> lock(event->localEvent->lock);
        event->localEvent->signalled = false;
        return true;
    }
    return false;
}

bool ReleaseNamedMutex(TVCHandle mutex)
{
    // False for a null handle, for one that is not a mutex and when the unlock itself fails.
    return IsValidHandle(mutex) && mutex->mutex && mutex->mutex->unlock();
}

void *MappingAddress(TVCHandle mapping)
{
    return IsValidHandle(mapping) && mapping->mapping ? mapping->mapping->data() : nullptr;
}

std::size_t MappingSize(TVCHandle mapping)
{
    return IsValidHandle(mapping) && mapping->mapping ? mapping->mapping->size() : 0;
}

// The thread must already have been told to end, because nothing here signals it. A thread that
// was never started or is already joined returns at once.
void StopThread(std::thread &thread, std::uint32_t milliseconds)
{
    if (!thread.joinable())
        return;
    const auto start = std::chrono::steady_clock::now();
    // std::thread has no timed join, so this blocks until the thread ends; the limit only decides
    // whether a warning is logged afterwards.
    thread.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (milliseconds != kWaitInfinite && took.count() > static_cast<long long>(milliseconds))
        RENDER_LOG_WARN("Thread took %lld ms to end, more than %u ms", static_cast<long long>(took.count()),
                        milliseconds);
}
