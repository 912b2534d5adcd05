/*
 * Builds a cross-process mutex from a pthread mutex placed in a SharedMemory block. createOrOpen
 * and open obtain the block and pass it to attach, which either initialises the mutex in it, when
 * this call made the block, or waits for the maker's ready flag. lock and unlock then work
 * straight on the shared mutex and turn pthread codes into results.
 */
#include "NamedMutex.h"

#include "SharedMemory.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace tvc::platform {

namespace {

// Lies in memory mapped by several processes, so all of them must be built with the same layout.
// The mutex may be touched only once ready reads 1.
struct SharedMutex {
    std::atomic<std::uint32_t> ready;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
};

std::string blockName(const std::string &name)
{
    return name + ".mutex";
}

} // namespace

struct NamedMutex::Impl {
    std::string name;
    std::unique_ptr<SharedMemory> memory;
    SharedMutex *shared = nullptr;
};

NamedMutex::NamedMutex() : d(new Impl) {}

// Defined here, where Impl and SharedMemory are complete types. The pthread mutex is not
// destroyed, as other processes may still be using it.
NamedMutex::~NamedMutex() = default;

std::unique_ptr<NamedMutex> NamedMutex::createOrOpen(const std::string &name, bool *created)
{
    bool made = false;
    auto memory = SharedMemory::createOrOpen(blockName(name), sizeof(SharedMutex), &made);
    if (created)
        *created = made;
    if (!memory)
        return nullptr;
    auto mutex = attach(std::move(memory), made);
    if (mutex)
        mutex->d->name = name;
    return mutex;
}

std::unique_ptr<NamedMutex> NamedMutex::open(const std::string &name)
{
    auto memory = SharedMemory::open(blockName(name));
    if (!memory || memory->size() < sizeof(SharedMutex))
        return nullptr;
    auto mutex = attach(std::move(memory), false);
    if (mutex)
        mutex->d->name = name;
    return mutex;
}

bool NamedMutex::exists(const std::string &name)
{
    return SharedMemory::exists(blockName(name));
}

std::unique_ptr<NamedMutex> NamedMutex::attach(std::unique_ptr<SharedMemory> memory, bool created)
{
    auto *shared = static_cast<SharedMutex *>(memory->data());
    if (created) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        const int rc = pthread_mutex_init(&shared->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        if (rc != 0)
            return nullptr;
        // Release pairs with the acquire load below: whoever reads 1 also sees the finished mutex.
        shared->ready.store(1, std::memory_order_release);
    } else {
        // The creator initialises the mutex right after making the block.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (shared->ready.load(std::memory_order_acquire) != 1) {
            if (std::chrono::steady_clock::now() >= deadline)
                return nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::unique_ptr<NamedMutex> mutex(new NamedMutex);
    mutex->d->memory = std::move(memory);
    mutex->d->shared = shared;
    return mutex;
}

NamedMutex::LockResult NamedMutex::lock(int timeoutMs)
{
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(&d->shared->mutex);
    } else {
        // pthread_mutex_clocklock wants an absolute time with tv_nsec below one second. From 10.7
        // s, 1500 ms gives 11 s and 1200000000 ns, which carries to 12.2 s.
        timespec until {};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_sec += timeoutMs / 1000;
        until.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_clocklock(&d->shared->mutex, CLOCK_MONOTONIC, &until);
    }
    switch (rc) {
    case 0:
        return LockResult::Acquired;
    // The lock is held here, but the mutex must be marked consistent before it is unlocked, or it
    // becomes unusable for good.
    case EOWNERDEAD:
        pthread_mutex_consistent(&d->shared->mutex);
        return LockResult::Recovered;
    case ETIMEDOUT:
        return LockResult::TimedOut;
    default:
        return LockResult::Failed;
    }
}

bool NamedMutex::unlock()
{
    return pthread_mutex_unlock(&d->shared->mutex) == 0;
}

const std::string &NamedMutex::name() const
{
    return d->name;
}

} // namespace tvc::platform
