// Qt Core is not built with ThreadSanitizer and its QMutex locks with futexes the sanitizer cannot
// see, so every state a QMutex or QReadWriteLock guards would look raced; GCC 12's sanitizer does not intercept
// pthread_mutex_clocklock either, so its unlock looked like one of a mutex never locked. Linked first into the test programs of
// the ThreadSanitizer tree, this library stands in for QMutex's, QReadWriteLock's and QWaitCondition's exported
// calls: it tells the sanitizer of each lock and unlock, then calls Qt's own. A functor invoked
// with Qt::BlockingQueuedConnection likewise: its caller waits on a semaphore inside Qt Core.
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QWaitCondition>

#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sanitizer/tsan_interface.h>

#include <algorithm>

namespace {

template <typename F> F qtCall(const char *name, const char *version = "Qt_5")
{
    void *f = dlvsym(RTLD_NEXT, name, version);
    if (!f)
        f = dlsym(RTLD_NEXT, name);
    return reinterpret_cast<F>(f);
}

void lockedAgain(QMutex *mutex)
{
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

void unlockedForWait(QMutex *mutex)
{
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
}

// The read-write locks this thread holds, the last taken last: an unlock does not say its mode.
// Plain storage, as locks are taken still while a thread's destructors run; beyond its size a
// lock counts as written.
struct HeldLock {
    const QReadWriteLock *lock;
    bool read;
};
constexpr int kHeldLocks = 32;
thread_local HeldLock heldLocks[kHeldLocks];
thread_local int heldCount = 0;

void tookLock(const QReadWriteLock *lock, bool read)
{
    if (heldCount < kHeldLocks)
        heldLocks[heldCount] = {lock, read};
    ++heldCount;
}

bool releasedLock(const QReadWriteLock *lock)
{
    for (int i = std::min(heldCount, kHeldLocks) - 1; i >= 0; --i) {
        if (heldLocks[i].lock == lock) {
            const bool read = heldLocks[i].read;
            for (int j = i; j + 1 < std::min(heldCount, kHeldLocks); ++j)
                heldLocks[j] = heldLocks[j + 1];
            --heldCount;
            return read;
        }
    }
    if (heldCount > kHeldLocks)
        --heldCount;
    return false;
}

// Runs the functor it wraps in the receiver's thread, after an acquire of itself (released by the
// caller once made) and before a release of the waiting caller's key.
struct ReleasingSlot : QtPrivate::QSlotObjectBase {
    ReleasingSlot(QtPrivate::QSlotObjectBase *inner, void *key) : QSlotObjectBase(&impl), inner(inner), key(key) {}
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *me = static_cast<ReleasingSlot *>(self);
        switch (which) {
        case Destroy:
            // Qt may destroy the functor in the caller's thread, before the caller returns.
            __tsan_acquire(me->key);
            me->inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            __tsan_acquire(me);
            me->inner->call(receiver, args);
            __tsan_release(me->key);
            break;
        default:
            *ret = false;
            break;
        }
    }
    QtPrivate::QSlotObjectBase *inner;
    void *key;
};

} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCall<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    __tsan_mutex_post_lock(this, 0, 0);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCall<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
    const bool locked = real(this, timeout);
    __tsan_mutex_post_lock(this, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto real = qtCall<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    __tsan_mutex_pre_unlock(this, 0);
    real(this);
    __tsan_mutex_post_unlock(this, 0);
}

bool QWaitCondition::wait(QMutex *mutex, QDeadlineTimer deadline)
{
    static const auto real =
        qtCall<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    unlockedForWait(mutex);
    const bool woken = real(this, mutex, deadline);
    lockedAgain(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex *mutex, unsigned long time)
{
    static const auto real =
        qtCall<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    unlockedForWait(mutex);
    const bool woken = real(this, mutex, time);
    lockedAgain(mutex);
    return woken;
}

void QReadWriteLock::lockForRead()
{
    static const auto real = qtCall<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock11lockForReadEv");
    __tsan_mutex_pre_lock(this, __tsan_mutex_read_lock);
    real(this);
    __tsan_mutex_post_lock(this, __tsan_mutex_read_lock, 0);
    tookLock(this, true);
}

bool QReadWriteLock::tryLockForRead()
{
    return tryLockForRead(0);
}

bool QReadWriteLock::tryLockForRead(int timeout)
{
    static const auto real = qtCall<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock14tryLockForReadEi");
    const unsigned flags = __tsan_mutex_read_lock | __tsan_mutex_try_lock;
    __tsan_mutex_pre_lock(this, flags);
    const bool locked = real(this, timeout);
    __tsan_mutex_post_lock(this, locked ? flags : flags | __tsan_mutex_try_lock_failed, 0);
    if (locked)
        tookLock(this, true);
    return locked;
}

void QReadWriteLock::lockForWrite()
{
    static const auto real = qtCall<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock12lockForWriteEv");
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    __tsan_mutex_post_lock(this, 0, 0);
    tookLock(this, false);
}

bool QReadWriteLock::tryLockForWrite()
{
    return tryLockForWrite(0);
}

bool QReadWriteLock::tryLockForWrite(int timeout)
{
    static const auto real = qtCall<bool (*)(QReadWriteLock *, int)>("_ZN14QReadWriteLock15tryLockForWriteEi");
    __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
    const bool locked = real(this, timeout);
    __tsan_mutex_post_lock(this, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
    if (locked)
        tookLock(this, false);
    return locked;
}

void QReadWriteLock::unlock()
{
    static const auto real = qtCall<void (*)(QReadWriteLock *)>("_ZN14QReadWriteLock6unlockEv");
    const unsigned flags = releasedLock(this) ? __tsan_mutex_read_lock : 0;
    __tsan_mutex_pre_unlock(this, flags);
    real(this);
    __tsan_mutex_post_unlock(this, flags);
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    static const auto real = qtCall<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (type != Qt::BlockingQueuedConnection || !slot)
        return real(object, slot, type, ret);
    // The caller's frame outlives the call, so its key stays valid.
    char key = 0;
    auto *wrapped = new ReleasingSlot(slot, &key);
    __tsan_release(wrapped);
    const bool invoked = real(object, wrapped, type, ret);
    __tsan_acquire(&key);
    return invoked;
}

extern "C" int pthread_mutex_clocklock(pthread_mutex_t *mutex, clockid_t clock, const struct timespec *until)
{
    static const auto real = qtCall<int (*)(pthread_mutex_t *, clockid_t, const struct timespec *)>(
        "pthread_mutex_clocklock", "GLIBC_2.34");
    __tsan_mutex_pre_lock(mutex, __tsan_mutex_try_lock);
    const int rc = real(mutex, clock, until);
    // A robust mutex whose holder ended is locked all the same.
    const bool locked = rc == 0 || rc == EOWNERDEAD;
    __tsan_mutex_post_lock(mutex, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
    return rc;
}
