#include "live-objects.h"

#include "network-state-control_p.h"

#include "RwLock.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtCore/private/qhooks_p.h>

#include <cstdlib>
#include <list>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Each live address with the serial its object got at creation; serials start at 1 and are
// never reused, so 0 stands for "nothing lived there".
struct LiveObjectSet {
    LiveObjectSet() { objects.reserve(4096); }
    tvc::platform::RwLock lock;
    std::unordered_map<const QObject *, std::uint64_t> objects;
    std::uint64_t lastSerial = 0;
};

LiveObjectSet &liveObjects()
{
    static LiveObjectSet set;
    return set;
}

struct CallbackLists {
    tvc::platform::RwLock lock;
    std::list<std::function<void()>> construct;
    std::list<std::function<void()>> deconstruct;
};

CallbackLists &callbackLists()
{
    static CallbackLists lists;
    return lists;
}

void objectAdded(QObject *object)
{
    LiveObjectSet &set = liveObjects();
    std::unique_lock<tvc::platform::RwLock> guard(set.lock);
    if (!set.objects.emplace(object, ++set.lastSerial).second)
        std::abort(); // an address created twice: the set no longer matches the process
}

void objectRemoved(QObject *object)
{
    LiveObjectSet &set = liveObjects();
    std::unique_lock<tvc::platform::RwLock> guard(set.lock);
    set.objects.erase(object);
}

// Owns Qt's two object hooks while the library is loaded.
struct HookInstaller {
    HookInstaller()
    {
        // Made here so that both outlive the hooks (statics are destroyed in reverse order).
        callbackLists();
        liveObjects();
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectAdded);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&objectRemoved);
    }
    ~HookInstaller()
    {
        qtHookData[QHooks::AddQObject] = 0;
        qtHookData[QHooks::RemoveQObject] = 0;
    }
    HookInstaller(const HookInstaller &) = delete;
    HookInstaller &operator=(const HookInstaller &) = delete;
};

const HookInstaller hookInstaller;

// A snapshot taken under the lock, so a callback may register further callbacks.
std::list<std::function<void()>> snapshot(const std::list<std::function<void()>> CallbackLists::*which)
{
    CallbackLists &lists = callbackLists();
    std::shared_lock<tvc::platform::RwLock> guard(lists.lock);
    return lists.*which;
}

std::uint64_t serialOf(const QObject *object)
{
    LiveObjectSet &set = liveObjects();
    std::shared_lock<tvc::platform::RwLock> guard(set.lock);
    const auto it = set.objects.find(object);
    return it == set.objects.end() ? 0 : it->second;
}

} // namespace

tvc::ObjectGuard::ObjectGuard(const QObject *object)
    : m_object(object), m_serial(object ? serialOf(object) : 0)
{
}

bool tvc::ObjectGuard::isValid() const
{
    return m_serial != 0 && serialOf(m_object) == m_serial;
}

bool tvc_object_is_valid(const QObject *object)
{
    return object && serialOf(object) != 0;
}

bool tvc_object_is_valid(const tvc::ObjectGuard &guard)
{
    return guard.isValid();
}

bool tvc_object_is_valid(const tvc::ObjectGuard &guard, const std::function<bool(const QObject *)> &predicate)
{
    if (!guard.isValid())
        return false;
    return !predicate || predicate(guard.object());
}

bool tvc_object_is_null_or_valid(const tvc::ObjectGuard &guard, const std::function<bool(const QObject *)> &predicate)
{
    return guard.isNull() || tvc_object_is_valid(guard, predicate);
}

bool tvc_object_is_valid(const QObject *object, const std::function<bool(const QObject *)> &predicate)
{
    if (!tvc_object_is_valid(object))
        return false;
    return !predicate || predicate(object);
}

bool tvc_object_is_null_or_valid(const QObject *object, const std::function<bool(const QObject *)> &predicate)
{
    return !object || tvc_object_is_valid(object, predicate);
}

void tvc_object_mark_dying(const QObject *object)
{
    // Qt's hook erases nothing later: the address stays unused until QObject's destructor ends.
    if (object)
        objectRemoved(const_cast<QObject *>(object));
}

void tvc_async_invoke(QObject *receiver, const std::function<void()> &function)
{
    if (!receiver)
        return;
    QMetaObject::invokeMethod(receiver, [function]() { function(); }, Qt::QueuedConnection);
}

void tvc_async_invoke(QObject *receiver, const char *member)
{
    if (!receiver || !member)
        return;
    QMetaObject::invokeMethod(receiver, member, Qt::QueuedConnection);
}

void tvc_sync_invoke(QObject *receiver, const std::function<void()> &function)
{
    if (!receiver)
        return;
    // The caller cannot wait for its own thread: run the function here instead.
    if (receiver->thread() == QThread::currentThread()) {
        const std::function<void()> copy = function;
        copy();
        return;
    }
    QMetaObject::invokeMethod(receiver, [function]() { function(); }, Qt::BlockingQueuedConnection);
}

void tvc_qapp_construct_add_cb(const std::function<void()> &callback)
{
    CallbackLists &lists = callbackLists();
    std::unique_lock<tvc::platform::RwLock> guard(lists.lock);
    lists.construct.push_back(callback);
}

void tvc_qapp_deconstruct_add_cb(const std::function<void()> &callback)
{
    CallbackLists &lists = callbackLists();
    std::unique_lock<tvc::platform::RwLock> guard(lists.lock);
    lists.deconstruct.push_back(callback);
}

void tvc_qapp_construct()
{
    for (const std::function<void()> &callback : snapshot(&CallbackLists::construct))
        callback();
    tvc::detail::networkStateStart();
}

void tvc_qapp_deconstruct()
{
    tvc::detail::networkStateStop();
    const std::list<std::function<void()>> callbacks = snapshot(&CallbackLists::deconstruct);
    for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
        (*it)();
}
