#pragma once
// A slim reader-writer lock: many shared holders or one exclusive holder, neither re-entrant
// nor upgradable; usable with std::unique_lock and std::shared_lock.

#include <pthread.h>

namespace tvc::platform {

// Statically initialised, so an instance at namespace scope is usable before any constructor
// of its library has run (the live-object hooks take it from Qt's object constructors).
class RwLock {
public:
    constexpr RwLock() noexcept = default;
    ~RwLock() { pthread_rwlock_destroy(&m_lock); }

    RwLock(const RwLock &) = delete;
    RwLock &operator=(const RwLock &) = delete;

    void lock() noexcept { pthread_rwlock_wrlock(&m_lock); }
    bool try_lock() noexcept { return pthread_rwlock_trywrlock(&m_lock) == 0; }
    void unlock() noexcept { pthread_rwlock_unlock(&m_lock); }

    void lock_shared() noexcept { pthread_rwlock_rdlock(&m_lock); }
    bool try_lock_shared() noexcept { return pthread_rwlock_tryrdlock(&m_lock) == 0; }
    void unlock_shared() noexcept { pthread_rwlock_unlock(&m_lock); }

private:
    pthread_rwlock_t m_lock = PTHREAD_RWLOCK_INITIALIZER;
};

} // namespace tvc::platform
