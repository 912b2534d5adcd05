#include "live-objects.h"

#include "network-state-control_p.h"

#include "RwLock.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtCore/private/qhooks_p.h>

#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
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

#if defined(TVC_TEST_HOOKS) || !defined(QT_NO_DEBUG)
QByteArray threadName(const QThread *thread)
{
    if (!thread)
        return QByteArrayLiteral("none");
    if (QCoreApplication::instance() && thread == QCoreApplication::instance()->thread())
        return QByteArrayLiteral("main");
    const QString name = thread->objectName();
    return name.isEmpty() ? QByteArray::number(reinterpret_cast<quintptr>(thread), 16) : name.toUtf8();
}

[[noreturn]] void threadFault(const char *what, const QObject *object, const QThread *current, const QThread *own)
{
    char text[512];
    std::snprintf(text, sizeof(text), "fault: a guarded %s (%p) used on thread %s, it lives on thread %s", what,
                  static_cast<const void *>(object), threadName(current).constData(), threadName(own).constData());
    tvc_error(false, "commonutil", __FILE__, __LINE__, 0, "%s", text);
    std::fprintf(stderr, "TALVO %s\n", text);
    void *frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    std::abort();
}
#endif

} // namespace

void tvc::ObjectGuard::checkOwnThread(const char *what) const
{
#if defined(TVC_TEST_HOOKS) || !defined(QT_NO_DEBUG)
#if defined(TVC_TEST_HOOKS)
    static const bool checked = qEnvironmentVariableIntValue("TVC_CHECK_THREADS") == 1;
    if (!checked)
        return;
#endif
    if (!m_object || m_serial == 0)
        return;
    // Before the lock: a thread Qt did not start gets its QThread object (a QObject, recorded
    // under the lock) at its first call.
    const QThread *current = QThread::currentThread();
    // Under the set's lock the object cannot pass its destructor's start, so its thread is read
    // safely; a dead object's guard only answers invalid, which the caller checks.
    LiveObjectSet &set = liveObjects();
    std::shared_lock<tvc::platform::RwLock> guard(set.lock);
    const auto it = set.objects.find(m_object);
    if (it == set.objects.end() || it->second != m_serial)
        return;
    const QThread *own = m_object->thread();
    if (own != current) {
        guard.unlock();
        threadFault(what, m_object, current, own);
    }
#else
    Q_UNUSED(what);
#endif
}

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
