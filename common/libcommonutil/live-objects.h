#pragma once
// The process-wide record of live QObjects, queued calls onto an object's thread, and the
// callbacks run right after the application object is made and right before it goes.

#include "libcommonutil_global.h"

#include <QObject>
#include <QThread>

#include <cstdint>
#include <functional>

namespace tvc {

// One QObject's identity: its address and the serial the record gave it at creation. Unlike a
// bare address it never answers for another object made later at the same place, and unlike
// QPointer it may be copied and checked on any thread.
class LIBCOMMONUTIL_API ObjectGuard {
public:
    ObjectGuard() = default;
    // Takes the serial of the object living at the address now; none when nothing lives there.
    explicit ObjectGuard(const QObject *object);

    // The address the guard was made from: compare it, never touch it unless the guard is valid.
    const QObject *object() const { return m_object; }
    std::uint64_t serial() const { return m_serial; }
    bool isNull() const { return !m_object; }
    // Whether the very object the guard was made from still exists.
    bool isValid() const;

    friend bool operator==(const ObjectGuard &a, const ObjectGuard &b)
    {
        return a.m_object == b.m_object && a.m_serial == b.m_serial;
    }
    friend bool operator!=(const ObjectGuard &a, const ObjectGuard &b) { return !(a == b); }

protected:
    // A living object used on a thread not its own is a fault: in test builds with
    // TVC_CHECK_THREADS=1 (the tests' entry sets it) logged and fatal, in debug builds asserted,
    // in release builds not looked for. `what` names the guarded type.
    void checkOwnThread(const char *what) const;

private:
    const QObject *m_object = nullptr;
    std::uint64_t m_serial = 0;
};

// A guard that also gives back the object's own type.
template<typename T>
class GuardedPtr : public ObjectGuard {
public:
    GuardedPtr() = default;
    explicit GuardedPtr(T *object) : ObjectGuard(object) {}

    // Use only on the object's thread after the guard was found valid there: checked elsewhere,
    // the object may go between the check and the use.
    T *data() const
    {
        checkOwnThread(T::staticMetaObject.className());
        return static_cast<T *>(const_cast<QObject *>(this->object()));
    }
    T *operator->() const { return data(); }
    T &operator*() const { return *data(); }
};

} // namespace tvc

// A guard taken now: the usual form for an object that a closure or a later call captures.
template<typename T>
tvc::GuardedPtr<T> tvc_object_guard(T *object)
{
    return tvc::GuardedPtr<T>(object);
}

// By address: enough where the same call got the pointer; a captured pointer needs its guard.
LIBCOMMONUTIL_API bool tvc_object_is_valid(const QObject *object);
LIBCOMMONUTIL_API bool tvc_object_is_valid(const QObject *object,
                                           const std::function<bool(const QObject *)> &predicate);
LIBCOMMONUTIL_API bool tvc_object_is_null_or_valid(const QObject *object,
                                                   const std::function<bool(const QObject *)> &predicate);

// By guard: true only for the very object the guard was made from.
LIBCOMMONUTIL_API bool tvc_object_is_valid(const tvc::ObjectGuard &guard);
LIBCOMMONUTIL_API bool tvc_object_is_valid(const tvc::ObjectGuard &guard,
                                           const std::function<bool(const QObject *)> &predicate);
LIBCOMMONUTIL_API bool tvc_object_is_null_or_valid(const tvc::ObjectGuard &guard,
                                                   const std::function<bool(const QObject *)> &predicate);

// Marks the object dead now, before its own members and its bases go: the first statement of the
// destructor of a class whose guards may be checked while it is destroyed (by a handler of what
// its destruction emits, or on another thread). From here its address and guards answer invalid;
// Qt's own hook would say so only once QObject's destructor runs.
LIBCOMMONUTIL_API void tvc_object_mark_dying(const QObject *object);

LIBCOMMONUTIL_API void tvc_async_invoke(QObject *receiver, const std::function<void()> &function);
LIBCOMMONUTIL_API void tvc_async_invoke(QObject *receiver, const char *member);
// Waits until the receiver's thread has run the function; runs it at once on that thread itself.
LIBCOMMONUTIL_API void tvc_sync_invoke(QObject *receiver, const std::function<void()> &function);

LIBCOMMONUTIL_API void tvc_qapp_construct_add_cb(const std::function<void()> &callback);
LIBCOMMONUTIL_API void tvc_qapp_deconstruct_add_cb(const std::function<void()> &callback);
LIBCOMMONUTIL_API void tvc_qapp_construct();
LIBCOMMONUTIL_API void tvc_qapp_deconstruct();
