// Qt Core is not built with ThreadSanitizer and its QMutex locks with futexes the sanitizer cannot
// see, so every state a QMutex or QReadWriteLock guards would look raced; GCC 12's sanitizer does not intercept
// pthread_mutex_clocklock either, so its unlock looked like one of a mutex never locked. Linked first into the test programs of
// the ThreadSanitizer tree, this library stands in for QMutex's, QReadWriteLock's and QWaitCondition's exported
// calls, and QSemaphore's: it tells the sanitizer of each lock and unlock, then calls Qt's own. A functor invoked
// with Qt::BlockingQueuedConnection likewise: its caller waits on a semaphore inside Qt Core; one
// posted with a queued connection, whose event and references go over inside Qt Core too, and a
// call posted by name; a deferred delete; a task started on Qt's thread pool; a QThread's end,
// which wait() learns inside Qt Core; a signal's queued calls, made and posted inside Qt Core (an
// object's destroyed() too); a connected functor's calls and destruction; a counted Qt array's last
// release; QSettings' shared files. Each thread's list of posted events gets its room before a post from elsewhere could
// regrow it inside Qt Core; the threads that run only Qt's, GLib's, Chromium's (Qt WebEngine's) or
// libavcodec's code are left out of the record.
// libobs (not built with the sanitizer either) hands a video source's applied settings to the
// deferred update on the graphics thread through an atomic counter of its own: obs_source_update
// and the update callbacks of registered sources tell that hand-over to the sanitizer; so do the
// releases of libobs's counted settings and encoder packets. FFmpeg's frame threads hand over
// inside libavcodec: a frame-threaded decoder's teardown runs under a frame of its own.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMutex>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>

#include <cerrno>
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <sanitizer/tsan_interface.h>
#include <typeinfo>

#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qeventdispatcher_unix_p.h>
#include <QtCore/private/qthread_p.h>

#include <obs/obs.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

// The runtime's own, not in GCC 12's interface header: the thread's accesses are left out of the
// record until the end (its locks still count).
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
// The sanitizers' allocation hooks (no header of GCC 12's declares them): called after each
// allocation is recorded and before each free.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void *);

#include <algorithm>
#include <iterator>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

template <typename F> F qtCall(const char *name, const char *version = "Qt_5")
{
    void *f = dlvsym(RTLD_NEXT, name, version);
    if (!f)
        f = dlsym(RTLD_NEXT, name);
    return reinterpret_cast<F>(f);
}

// Set on the threads Qt WebEngine's Chromium starts, whose QMutex calls are left out of the record.
thread_local bool webEngineThread = false;

void lockedAgain(QMutex *mutex)
{
    if (webEngineThread)
        return;
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
}

void unlockedForWait(QMutex *mutex)
{
    if (webEngineThread)
        return;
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
// caller once made) and before a release of its end: the waiting caller's key for a blocking call;
// itself for a posted one, whose event and references go over inside Qt Core, so that its
// destruction, on whichever thread drops the last reference, comes after the call.
struct ReleasingSlot : QtPrivate::QSlotObjectBase {
    ReleasingSlot(QtPrivate::QSlotObjectBase *inner, void *key) : QSlotObjectBase(&impl), inner(inner), key(key) {}
    void *end() { return key ? key : this; }
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *me = static_cast<ReleasingSlot *>(self);
        switch (which) {
        case Destroy:
            // Qt may destroy the functor in the caller's thread, before the caller returns.
            __tsan_acquire(me->end());
            me->inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            __tsan_acquire(me);
            me->inner->call(receiver, args);
            __tsan_release(me->end());
            break;
        default:
            *ret = false;
            break;
        }
    }
    QtPrivate::QSlotObjectBase *inner;
    void *key;
};

// A registered source's update, called by libobs with the source's own settings (on the graphics
// thread when deferred), first acquires what obs_source_update released on them.
using UpdateFn = void (*)(void *, obs_data_t *);
constexpr int kUpdates = 512;
UpdateFn updates[kUpdates];
bool stockMediaUpdates[kUpdates];
int updateCount = 0;

// The update of libobs's stock media source (obs-ffmpeg's) frees the source's input while the
// media thread it started for the last input may still log it: a race inside the stock module.
// Two calls deep, so that the sanitizer's stack of an access inside it (the module has no frames
// of its own there) names stockMediaSourceUpdate, which the suppressions name; kept apart from
// functions of the same code (GCC would fold them into one, whose name the stacks then show).
__attribute__((noinline, noipa)) void stockModuleUpdate(UpdateFn update, void *data, obs_data_t *settings)
{
    update(data, settings);
    __asm__ volatile("");
}

__attribute__((noinline, noipa)) void stockMediaSourceUpdate(UpdateFn update, void *data, obs_data_t *settings)
{
    stockModuleUpdate(update, data, settings);
    __asm__ volatile("");
}

// The module's name is the dynamic loader's, written by whichever thread loaded it first (the
// studio's preloader) and handed over under the loader's own lock, unseen here: read unrecorded.
__attribute__((no_sanitize_thread)) bool inStockMediaModule(UpdateFn update)
{
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void *>(update), &info) || !info.dli_fname)
        return false;
    const char *name = info.dli_fname;
    for (const char *c = info.dli_fname; *c; ++c) {
        if (*c == '/')
            name = c + 1;
    }
    static const char stock[] = "obs-ffmpeg.so";
    for (std::size_t i = 0; i < sizeof(stock); ++i) {
        if (name[i] != stock[i])
            return false;
    }
    return true;
}

template <int N> void updateAfterAcquire(void *data, obs_data_t *settings)
{
    __tsan_acquire(settings);
    if (stockMediaUpdates[N])
        return stockMediaSourceUpdate(updates[N], data, settings);
    updates[N](data, settings);
}

template <int... N> constexpr std::array<UpdateFn, sizeof...(N)> updateTrampolines(std::integer_sequence<int, N...>)
{
    return {&updateAfterAcquire<N>...};
}
constexpr std::array<UpdateFn, kUpdates> trampolines = updateTrampolines(std::make_integer_sequence<int, kUpdates>());

// libobs's apply of a caller's settings to a source's own. Two calls deep, so that the sanitizer's
// stack of an access inside it (libobs has no frames of its own there) names this function, which
// the suppressions name: a later apply is ordered after the deferred update's reads of the last
// one by time alone, in libobs.
__attribute__((noinline)) void libobsApply(void (*apply)(obs_data_t *, obs_data_t *), obs_data_t *own,
                                           obs_data_t *settings)
{
    apply(own, settings);
    __asm__ volatile("");
}

__attribute__((noinline)) void settingsAppliedForDeferredUpdate(void (*apply)(obs_data_t *, obs_data_t *),
                                                                obs_data_t *own, obs_data_t *settings)
{
    libobsApply(apply, own, settings);
    __asm__ volatile("");
}

// A call Qt will post to the receiver's thread rather than make now.
bool postedCall(QObject *object, Qt::ConnectionType type)
{
    return type == Qt::QueuedConnection || (type == Qt::AutoConnection && object && object->thread() != QThread::currentThread());
}

// Qt makes a posted call's event and copies its arguments inside Qt Core, hands them over under
// its own locks and deletes them in the receiver's thread: unseen here. The caller releases on the
// receiver before the post, whose allocations inside Qt are left out of the record; each event's
// delivery acquires on its receiver before any filter or handler sees it.
//
// Four of Qt's threads run Qt's code only and hand everything over inside Qt: Qt D-Bus's
// connection thread (started by Qt's platform integration for its accessibility bridge and its
// global-menu check; replies and signals reach our objects as events posted to their own threads),
// Qt Xcb's reader of the X connection (its events go to the main thread through Qt Xcb's own queue),
// Qt Network's bearer thread (network configurations, copied to the network access managers'
// threads under Qt Network's own locks) and a network access manager's HTTP thread ("QNetworkAccess
// Manager thread": Qt Network's HTTP connections and their delegates, whose data reach the replies
// as queued signals and whose last references to it are dropped inside Qt Network). Their accesses
// are left out of the record from their first event or lock on. Known by the name Qt gives the
// system thread (cut to 15 bytes), within a few locks of its start (it takes one before naming it).
struct IgnoredThread {
    int looks = 0;
    bool ignored = false;
    // Before the sanitizer's own end of the thread, which refuses an ignore still open.
    ~IgnoredThread()
    {
        if (ignored)
            __tsan_ignore_thread_end();
    }
};
thread_local IgnoredThread thisThread;

void ignoreIfQtOnly()
{
    if (thisThread.looks == 8)
        return;
    ++thisThread.looks;
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof(name)) != 0)
        return;
    static const char *const qtOnly[] = {"QDBusConnection", "QXcbEventQueue", "Qt bearer threa", "QNetworkAccessM"};
    if (std::any_of(std::begin(qtOnly), std::end(qtOnly), [&](const char *q) { return std::strcmp(name, q) == 0; })) {
        thisThread.ignored = true;
        thisThread.looks = 8;
        __tsan_ignore_thread_begin();
    }
}

// Two of GLib's threads run GLib's and GIO's code only: the GDBus worker ("gdbus", which carries
// every GDBus connection's messages, libsecret's among them) and GTask's pool ("pool", where GIO
// runs its blocking steps, such as opening the session bus). They hand their blocks to each other
// and to the calling thread through GLib's own mutexes, futexes the sanitizer does not see; no code
// of ours uses GLib's pools or runs on its D-Bus worker. Their accesses are left out of the record
// from GLib's naming them on: looked for at a thread's first frees (GLib frees the name it gave
// just after giving it). Plain storage: looked at inside the allocator's hook.
// The studio's plug-in preloader ("plugin preload", main/app/diagnostics/PluginPreloader.cpp) is
// such a thread too: it only opens and closes libraries, whose constructors set their state up
// there, and the threads that use a library later are ordered after its constructors by the
// dynamic loader's own lock (libEGL's vendor table, read by the engine's start); its stop flag is
// an atomic under its mutex, whose locks still count.
constexpr char kPreloader[] = "plugin preload";
__attribute__((tls_model("initial-exec"))) thread_local int glibLooks = 0;
constexpr int kGlibLooks = 16;

__attribute__((no_sanitize_thread)) void ignoreIfGlibWorker()
{
    if (glibLooks == kGlibLooks)
        return;
    ++glibLooks;
    char name[16] = {};
    if (prctl(PR_GET_NAME, name) != 0)
        return;
    if (std::strcmp(name, "gdbus") != 0 && std::strcmp(name, "pool") != 0 && std::strcmp(name, kPreloader) != 0)
        return;
    glibLooks = kGlibLooks;
    if (thisThread.ignored)
        return;
    thisThread.ignored = true;
    thisThread.looks = 8;
    __tsan_ignore_thread_begin();
}

// A signal's queued calls: inside QMetaObject::activate, Qt Core makes each call's event, its
// argument list and a copy of every argument, then posts the event to the receiver's thread, all
// inside Qt Core (its post is bound inside the library). Each block allocated while this thread
// activates a signal is released as it is made (after the allocation, which the sanitizer records
// as a write), and a registered type's copy into such a block after it is made; the delivery of a
// queued call acquires on its event, its argument list and each argument, and on nothing else.
// Blocks of direct calls made within the activation are released too, but only a delivered
// event's own blocks are ever acquired.
__attribute__((tls_model("initial-exec"))) thread_local int activating = 0;

void blockMade(const volatile void *block, size_t)
{
    if (activating)
        __tsan_release(const_cast<void *>(block));
}

// A sender's signal vector that a connection of ours outgrew: Qt Core copies it into a larger one
// under the sender's own lock and orphans it there; whichever thread next cleans up the sender's
// connections takes the orphans under that lock and frees them, inside Qt Core (bound within the
// library). Each vector a connect may outgrow is noted before the call (a slot holding its address,
// the low bit set while the call runs); after the call the connecting thread releases on a vector
// that is no longer the sender's and marks it (the second bit), or forgets it. The free of a marked
// vector acquires on it; one that comes while the call still runs waits for its end, a while at
// most (Qt frees orphans outside the sender's lock). Slots are kept by relaxed atomics: they order
// nothing themselves.
constexpr int kOrphanSlots = 4096;
constexpr int kOrphanProbes = 16;
constexpr uintptr_t kCallRuns = 1;
constexpr uintptr_t kOrphaned = 2;
std::atomic<uintptr_t> orphanSlots[kOrphanSlots];
std::atomic<int> orphansNoted{0};

int orphanSlotOf(const void *vector, int probe)
{
    return int(((reinterpret_cast<uintptr_t>(vector) >> 4) * 0x9E3779B97F4A7C15ull >> 52) + probe) % kOrphanSlots;
}

std::atomic<uintptr_t> *noteVector(const void *vector)
{
    if (!vector)
        return nullptr;
    for (int probe = 0; probe < kOrphanProbes; ++probe) {
        std::atomic<uintptr_t> &slot = orphanSlots[orphanSlotOf(vector, probe)];
        uintptr_t empty = 0;
        if (slot.compare_exchange_strong(empty, reinterpret_cast<uintptr_t>(vector) | kCallRuns,
                                         std::memory_order_relaxed)) {
            orphansNoted.fetch_add(1, std::memory_order_relaxed);
            return &slot;
        }
    }
    return nullptr;
}

void vectorNoted(std::atomic<uintptr_t> *slot, const void *vector, bool orphaned)
{
    if (!slot)
        return;
    uintptr_t running = reinterpret_cast<uintptr_t>(vector) | kCallRuns;
    if (orphaned) {
        __tsan_release(const_cast<void *>(vector));
        slot->compare_exchange_strong(running, reinterpret_cast<uintptr_t>(vector) | kOrphaned,
                                      std::memory_order_relaxed);
    } else if (slot->compare_exchange_strong(running, 0, std::memory_order_relaxed)) {
        orphansNoted.fetch_sub(1, std::memory_order_relaxed);
    }
}

__attribute__((no_sanitize_thread)) void orphanFreed(const volatile void *block)
{
    if (orphansNoted.load(std::memory_order_relaxed) == 0)
        return;
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    for (int probe = 0; probe < kOrphanProbes; ++probe) {
        std::atomic<uintptr_t> &slot = orphanSlots[orphanSlotOf(const_cast<const void *>(block), probe)];
        uintptr_t value = slot.load(std::memory_order_relaxed);
        for (int wait = 0; value == (address | kCallRuns) && wait < 100000; ++wait) {
            sched_yield();
            value = slot.load(std::memory_order_relaxed);
        }
        if (value != (address | kOrphaned))
            continue;
        __tsan_acquire(const_cast<void *>(block));
        if (slot.compare_exchange_strong(value, 0, std::memory_order_relaxed))
            orphansNoted.fetch_sub(1, std::memory_order_relaxed);
    }
}

// A counted array of Qt's (QString, QByteArray, QVector: QArrayData, its count first, then its
// size and capacity, then the offset of its elements, sizeof(QArrayData) when they follow it)
// whose last reference Qt Core dropped: that last decrement, inside Qt Core, acquires what the
// other holders' decrements released (the ones in our code are seen as atomics on the count), so
// freeing the block comes after them. Any other block is freed as it is.
__attribute__((no_sanitize_thread)) void blockFreed(const volatile void *block)
{
    ignoreIfGlibWorker();
    orphanFreed(block);
    if (__sanitizer_get_allocated_size(block) < sizeof(QArrayData))
        return;
    const auto *bytes = reinterpret_cast<const volatile char *>(block);
    const int count = *reinterpret_cast<const volatile int *>(bytes + offsetof(QArrayData, ref));
    const qptrdiff offset = *reinterpret_cast<const volatile qptrdiff *>(bytes + offsetof(QArrayData, offset));
    if (count == 0 && offset == qptrdiff(sizeof(QArrayData)))
        __tsan_acquire(const_cast<void *>(block));
}

// The layout of QMetaCallEvent's private data (Qt 5.15): its argument count has no accessor.
struct MetaCallData {
    void *slotObject;
    void **args;
    void *callFunction;
    int nargs;
    ushort methodOffset;
    ushort methodRelative;
};
struct MetaCallLayout {
    char base[sizeof(QAbstractMetaCallEvent)];
    MetaCallData d;
    char prealloc[3 * (sizeof(void *) + sizeof(int))];
};
static_assert(sizeof(MetaCallLayout) == sizeof(QMetaCallEvent), "QMetaCallEvent's layout is Qt 5.15's");

// Its reads of the event come before the acquire: they are not recorded.
__attribute__((no_sanitize_thread)) void queuedCallDelivered(QEvent *event)
{
    if (event->type() != QEvent::MetaCall || typeid(*event) != typeid(QMetaCallEvent))
        return;
    auto *call = static_cast<QMetaCallEvent *>(event);
    __tsan_acquire(call);
    const MetaCallData &d = reinterpret_cast<const MetaCallLayout *>(call)->d;
    if (!d.args || d.args != call->args())
        return;
    __tsan_acquire(d.args);
    for (int n = 1; n < d.nargs; ++n) {
        if (d.args[n])
            __tsan_acquire(d.args[n]);
    }
}

// A thread's list of posted events is a vector of Qt Core's under a lock of its own: a post from
// another thread that regrows it copies the list into a new block there, and the receiving thread
// later moves the entries left in it, both inside Qt Core. Where the post is made in the record (a
// signal that has direct receivers too, a spy among them, and queued ones) the two look raced. So
// each list is given room once, under that lock, so that a post never regrows it (a post into room
// that is there is a store inside Qt, unrecorded): a QThread's before it starts, on the starting
// thread; another thread's (the main one) at the first event it delivers.
constexpr int kPostedRoom = 1024;
__attribute__((tls_model("initial-exec"))) thread_local bool postedRoomLooked = false;

// The list's room, read as Qt Core reads it, without recording or ordering anything.
__attribute__((no_sanitize_thread)) bool hasPostedRoom(QThreadData *data)
{
    const QArrayData *block =
        __atomic_load_n(reinterpret_cast<QArrayData *const *>(&data->postEventList), __ATOMIC_RELAXED);
    return int(block->alloc) >= kPostedRoom;
}

void makePostedRoom(QThreadData *data)
{
    if (!data || hasPostedRoom(data))
        return;
    QMutexLocker lock(&data->postEventList.mutex);
    data->postEventList.reserve(kPostedRoom);
}

bool eventDelivered(void **data)
{
    __tsan_acquire(data[0]);
    // The delivering thread's own data, made before the thread started (or on it).
    if (!postedRoomLooked) {
        postedRoomLooked = true;
        if (QThread *current = QThread::currentThread())
            makePostedRoom(QThreadData::get2(current));
    }
    if (data[1])
        queuedCallDelivered(static_cast<QEvent *>(data[1]));
    ignoreIfQtOnly();
    return false;
}

struct QtHooks {
    QtHooks()
    {
        QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
        __sanitizer_install_malloc_and_free_hooks(blockMade, blockFreed);
    }
} qtHooks;

// A registered type's copy constructor, which Qt Core calls to copy a queued call's argument:
// each registered type's is wrapped, so that the copy is released once made while a signal is
// activated.
using Constructor = void *(*)(void *, const void *);
constexpr int kConstructors = 1024;
std::atomic<Constructor> constructors[kConstructors];
std::atomic<int> constructorCount{0};

template <int N> void *constructAndRelease(void *where, const void *copy)
{
    void *made = constructors[N].load(std::memory_order_acquire)(where, copy);
    if (activating && copy)
        __tsan_release(where);
    return made;
}

template <int... N>
constexpr std::array<Constructor, sizeof...(N)> constructorTrampolines(std::integer_sequence<int, N...>)
{
    return {&constructAndRelease<N>...};
}
constexpr std::array<Constructor, kConstructors> constructorWrappers =
    constructorTrampolines(std::make_integer_sequence<int, kConstructors>());

} // namespace

namespace {
void hookModuleThreads(const void *registered);
} // namespace

// Registration runs on the thread that loads the modules, before any source of the type exists.
extern "C" void obs_register_source_s(const struct obs_source_info *info, size_t size)
{
    static const auto real = qtCall<void (*)(const struct obs_source_info *, size_t)>("obs_register_source_s");
    if (info)
        hookModuleThreads(reinterpret_cast<const void *>(info->create));
    if (!info || !info->update || size > sizeof(obs_source_info) || size < offsetof(obs_source_info, update) +
        sizeof(info->update) || updateCount == kUpdates)
        return real(info, size);
    obs_source_info wrapped = {};
    std::memcpy(&wrapped, info, size);
    updates[updateCount] = info->update;
    stockMediaUpdates[updateCount] = inStockMediaModule(info->update);
    wrapped.update = trampolines[updateCount++];
    real(&wrapped, size);
}

// The settings are applied here and released before libobs counts the update that the graphics
// thread then runs; libobs's own call with no settings only counts it (or runs a non-video
// source's update at once).
extern "C" void obs_source_update(obs_source_t *source, obs_data_t *settings)
{
    static const auto real = qtCall<void (*)(obs_source_t *, obs_data_t *)>("obs_source_update");
    static const auto ownSettings = qtCall<obs_data_t *(*)(const obs_source_t *)>("obs_source_get_settings");
    static const auto apply = qtCall<void (*)(obs_data_t *, obs_data_t *)>("obs_data_apply");
    static const auto release = qtCall<void (*)(obs_data_t *)>("obs_data_release");
    if (!source)
        return real(source, settings);
    obs_data_t *own = ownSettings(source);
    if (own && settings)
        settingsAppliedForDeferredUpdate(apply, own, settings);
    __tsan_release(own);
    real(source, nullptr);
    release(own);
}

// libobs counts the references of a settings object, of its arrays and items with atomics of its
// own: the last release frees what other threads read before their own releases. Each release
// first releases and acquires on the object, as an atomic decrement that both publishes and
// takes; the one that frees so comes after the others' accesses.
namespace {
void releasing(void *object)
{
    if (!object)
        return;
    __tsan_release(object);
    __tsan_acquire(object);
}
} // namespace

extern "C" void obs_data_release(obs_data_t *data)
{
    static const auto real = qtCall<void (*)(obs_data_t *)>("obs_data_release");
    releasing(data);
    real(data);
}

extern "C" void obs_data_array_release(obs_data_array_t *array)
{
    static const auto real = qtCall<void (*)(obs_data_array_t *)>("obs_data_array_release");
    releasing(array);
    real(array);
}

extern "C" void obs_data_item_release(obs_data_item_t **item)
{
    static const auto real = qtCall<void (*)(obs_data_item_t **)>("obs_data_item_release");
    releasing(item ? *item : nullptr);
    real(item);
}

// A source is counted the same way (libobs's own releases go through the exported call too): the
// last release, which queues the source's destruction, comes after every other holder's accesses,
// its signal handler's locks among them.
extern "C" void obs_source_release(obs_source_t *source)
{
    static const auto real = qtCall<void (*)(obs_source_t *)>("obs_source_release");
    releasing(source);
    real(source);
}

// A scene item the same way: its last release destroys its locks after every other holder's use.
extern "C" void obs_sceneitem_release(obs_sceneitem_t *item)
{
    static const auto real = qtCall<void (*)(obs_sceneitem_t *)>("obs_sceneitem_release");
    releasing(item);
    real(item);
}

// An encoder packet's data is counted the same way, between libobs's encoders and the outputs.
extern "C" void obs_encoder_packet_release(struct encoder_packet *packet)
{
    static const auto real = qtCall<void (*)(struct encoder_packet *)>("obs_encoder_packet_release");
    releasing(packet ? packet->data : nullptr);
    real(packet);
}

// FFmpeg's frame-threaded decoders hand work and their idle state between their threads through
// atomics inside libavcodec, unseen here: freeing such a context (on whichever thread drops it, as
// libobs's destruction task does) looks raced with its threads' last waits and allocations. The
// teardown of a context that decoded with frame threads runs two calls deep, so that the
// sanitizer's stack of an access inside it (libavcodec has no frames of its own there) names
// frameThreadedCodecFreed, which the suppressions name; any other context is freed as it is.
namespace {
__attribute__((noinline, noipa)) void libavcodecFree(void (*freeContext)(AVCodecContext **), AVCodecContext **context)
{
    freeContext(context);
    __asm__ volatile("");
}

__attribute__((noinline, noipa)) void frameThreadedCodecFreed(void (*freeContext)(AVCodecContext **), AVCodecContext **context)
{
    libavcodecFree(freeContext, context);
    __asm__ volatile("");
}
} // namespace

extern "C" __attribute__((visibility("default"))) void avcodec_free_context(AVCodecContext **context)
{
    static const auto real = qtCall<void (*)(AVCodecContext **)>("avcodec_free_context", "LIBAVCODEC_59");
    if (context && *context && ((*context)->active_thread_type & FF_THREAD_FRAME))
        return frameThreadedCodecFreed(real, context);
    real(context);
}

// Threads that libobs and its stock output modules start and then join only while they still run:
// one that has ended by the time of the join's check is never joined, and the sanitizer reports
// it as leaked at exit. No call of theirs joins it later, so it cannot be waited for from our side;
// they start under frames of this library's, which the suppressions name: the library's own
// import of pthread_create is pointed at a frame of this library's.
//
// The stock output modules start some of theirs on threads of their own (obs-outputs' send thread
// on its connect thread, the media source's reconnect on libobs's graphics thread), where no other
// frame is on the stack: every thread the module's own code starts passes obsOutputsStartsThread
// or obsFfmpegStartsThread, pointed at when the module registers its types (right after it is
// loaded, before any of its threads). libobs's end-of-capture thread is started inside
// obs_output_end_data_capture and obs_output_signal_stop only (libobs's own calls go through the
// exported one): the first thread libobs's own code starts inside those calls passes
// endOfCaptureThreadStarted, any other libobsStartsThread. A thread that code of ours starts, also
// from a callback of theirs (a "stop" handler), goes through its own import and passes none.
namespace {
using CreateFn = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

// What the module's import resolves to: the sanitizer's pthread_create, or a test's stand-in.
CreateFn moduleCreate()
{
    static const auto create = reinterpret_cast<CreateFn>(dlsym(RTLD_DEFAULT, "pthread_create"));
    return create;
}

__attribute__((noinline, noipa)) int obsOutputsStartsThread(pthread_t *thread, const pthread_attr_t *attr,
                                                           void *(*routine)(void *), void *arg)
{
    const int result = moduleCreate()(thread, attr, routine, arg);
    __asm__ volatile("");
    return result;
}

__attribute__((noinline, noipa)) int obsFfmpegStartsThread(pthread_t *thread, const pthread_attr_t *attr,
                                                          void *(*routine)(void *), void *arg)
{
    const int result = moduleCreate()(thread, attr, routine, arg);
    __asm__ volatile("");
    return result;
}

// Set on the thread that calls libobs's end of a capture, until libobs's code starts a thread.
thread_local bool endingCapture = false;

__attribute__((noinline, noipa)) int endOfCaptureThreadStarted(pthread_t *thread, const pthread_attr_t *attr,
                                                              void *(*routine)(void *), void *arg)
{
    const int result = moduleCreate()(thread, attr, routine, arg);
    __asm__ volatile("");
    return result;
}

__attribute__((noinline, noipa)) int libobsStartsThread(pthread_t *thread, const pthread_attr_t *attr,
                                                       void *(*routine)(void *), void *arg)
{
    if (endingCapture) {
        endingCapture = false;
        return endOfCaptureThreadStarted(thread, attr, routine, arg);
    }
    const int result = moduleCreate()(thread, attr, routine, arg);
    __asm__ volatile("");
    return result;
}

// Qt WebEngine's Chromium starts its threads in libQt5WebEngineCore, and only Chromium's code runs
// on them: Qt WebEngine hands every signal, page callback and request interceptor of ours over to
// the main thread. They hand their work over through Chromium's own atomics and futexes, which the
// sanitizer does not see. Each such thread is left out of the record from its start, as the
// threads that run only Qt's or GLib's code are, and so are its QMutex calls: Qt WebEngine's glue
// takes two of its own mutexes of the compositor's hand-over there in the other order than on the
// main thread, an order of Qt WebEngine's that no code of ours takes part in (webEngineThread).

struct IgnoredStart {
    void *(*routine)(void *);
    void *arg;
    bool webEngine;
};

void *startIgnored(void *data)
{
    const IgnoredStart start = *static_cast<IgnoredStart *>(data);
    delete static_cast<IgnoredStart *>(data);
    webEngineThread = start.webEngine;
    if (!thisThread.ignored) {
        thisThread.ignored = true;
        thisThread.looks = 8;
        __tsan_ignore_thread_begin();
    }
    return start.routine(start.arg);
}

int startIgnoredThread(pthread_t *thread, const pthread_attr_t *attr, void *(*routine)(void *), void *arg,
                       bool webEngine)
{
    auto *start = new IgnoredStart{routine, arg, webEngine};
    const int result = moduleCreate()(thread, attr, &startIgnored, start);
    if (result != 0)
        delete start;
    return result;
}

__attribute__((noinline, noipa)) int webEngineStartsThread(pthread_t *thread, const pthread_attr_t *attr,
                                                          void *(*routine)(void *), void *arg)
{
    const int result = startIgnoredThread(thread, attr, routine, arg, true);
    __asm__ volatile("");
    return result;
}

// FFmpeg's frame and slice workers, which libavcodec starts as a decoder opens, run only FFmpeg's
// code too: no decoder of ours, nor the stock media source's, sets a callback that libavcodec
// would call there (get_buffer2, execute). They hand packets, pictures and their progress to the
// decoding thread through libavcodec's own atomics; each is left out of the record from its start.
__attribute__((noinline, noipa)) int libavcodecStartsThread(pthread_t *thread, const pthread_attr_t *attr,
                                                           void *(*routine)(void *), void *arg)
{
    const int result = startIgnoredThread(thread, attr, routine, arg, false);
    __asm__ volatile("");
    return result;
}

struct ThreadModule {
    const char *name;
    CreateFn hook;
    std::atomic<bool> done;
};
ThreadModule threadModules[] = {{"obs-outputs.so", &obsOutputsStartsThread, {false}},
                                {"obs-ffmpeg.so", &obsFfmpegStartsThread, {false}},
                                {"libobs.so", &libobsStartsThread, {false}}};

struct ImportSearch {
    std::uintptr_t base;
    CreateFn hook;
    // Another import than pthread_create, and what it is pointed at.
    const char *symbol = "pthread_create";
    void *target = nullptr;
};

// The base address of the loaded object whose file name starts with the name, or 0.
struct ObjectSearch {
    const char *name;
    std::uintptr_t base;
};

int findObject(struct dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<ObjectSearch *>(data);
    const char *path = info->dlpi_name ? info->dlpi_name : "";
    const char *slash = std::strrchr(path, '/');
    if (std::strncmp(slash ? slash + 1 : path, search->name, std::strlen(search->name)) != 0)
        return 0;
    search->base = info->dlpi_addr;
    return 1;
}

// Points the module's slots for pthread_create (its PLT's and any address it took) at the hook,
// writing through the protection of the pages that are read-only once relocated.
int pointImportAtHook(struct dl_phdr_info *info, size_t, void *data)
{
    auto *search = static_cast<ImportSearch *>(data);
    if (info->dlpi_addr != search->base)
        return 0;
    const std::uintptr_t base = info->dlpi_addr;
    const ElfW(Dyn) *dynamic = nullptr;
    std::uintptr_t relroStart = 0, relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn) *>(base + segment.p_vaddr);
        if (segment.p_type == PT_GNU_RELRO) {
            relroStart = base + segment.p_vaddr;
            relroEnd = relroStart + segment.p_memsz;
        }
    }
    if (!dynamic)
        return 1;
    // The loader has made most of these addresses absolute in place; an offset is one it has not.
    auto address = [base](ElfW(Addr) value) { return value < base ? base + value : value; };
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const ElfW(Rela) *tables[2] = {};
    std::size_t sizes[2] = {};
    for (const ElfW(Dyn) *d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym) *>(address(d->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char *>(address(d->d_un.d_ptr)); break;
        case DT_JMPREL: tables[0] = reinterpret_cast<const ElfW(Rela) *>(address(d->d_un.d_ptr)); break;
        case DT_PLTRELSZ: sizes[0] = d->d_un.d_val; break;
        case DT_RELA: tables[1] = reinterpret_cast<const ElfW(Rela) *>(address(d->d_un.d_ptr)); break;
        case DT_RELASZ: sizes[1] = d->d_un.d_val; break;
        default: break;
        }
    }
    if (!symbols || !names)
        return 1;
    const long page = sysconf(_SC_PAGESIZE);
    for (int t = 0; t < 2; ++t) {
        for (std::size_t i = 0; tables[t] && i < sizes[t] / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela) &r = tables[t][i];
            const auto type = ELF64_R_TYPE(r.r_info);
            if ((type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT)
                || std::strcmp(names + symbols[ELF64_R_SYM(r.r_info)].st_name, search->symbol) != 0)
                continue;
            auto *slot = reinterpret_cast<CreateFn *>(base + r.r_offset);
            void *start = reinterpret_cast<void *>(reinterpret_cast<std::uintptr_t>(slot) & ~std::uintptr_t(page - 1));
            if (mprotect(start, static_cast<size_t>(page), PROT_READ | PROT_WRITE) != 0)
                continue;
            if (search->target)
                *reinterpret_cast<void **>(slot) = search->target;
            else
                *slot = search->hook;
            // Only the relocated-once part goes back to read-only: lazy binding still writes the rest.
            const auto at = reinterpret_cast<std::uintptr_t>(slot);
            if (at >= relroStart && at < relroEnd)
                mprotect(start, static_cast<size_t>(page), PROT_READ);
        }
    }
    return 1;
}

void hookModuleThreads(const void *registered)
{
    Dl_info info = {};
    if (!registered || !dladdr(registered, &info) || !info.dli_fname)
        return;
    const char *slash = std::strrchr(info.dli_fname, '/');
    const char *file = slash ? slash + 1 : info.dli_fname;
    for (ThreadModule &module : threadModules) {
        // libobs by any of its names (libobs.so.0, libobs.so.29).
        const std::size_t length = std::strlen(module.name);
        if (std::strncmp(file, module.name, length) != 0 || (file[length] != '\0' && file[length] != '.')
            || module.done.exchange(true))
            continue;
        moduleCreate();
        ImportSearch search{reinterpret_cast<std::uintptr_t>(info.dli_fbase), module.hook};
        dl_iterate_phdr(pointImportAtHook, &search);
    }
}

// Points the library's pthread_create at the hook; its base address, or 0 when it is not loaded.
std::uintptr_t pointLibraryAt(const char *library, CreateFn hook)
{
    ObjectSearch found{library, 0};
    dl_iterate_phdr(findObject, &found);
    if (!found.base)
        return 0;
    moduleCreate();
    ImportSearch search{found.base, hook};
    dl_iterate_phdr(pointImportAtHook, &search);
    return found.base;
}

// Chromium starts with Qt WebEngine's first profile, which is made through one of these calls.
// The sanitizer keeps the record of a descriptor apart from the accesses it leaves out: the pipes
// and sockets Chromium makes on its threads (its message pumps' wake-ups), which Qt WebEngine
// then writes from the main thread, would look raced with their making. Chromium's calls that
// make descriptors go to the C library's own, which the sanitizer does not see; their reads and
// writes still hand over through it.
void hookWebEngineThreads()
{
    static std::atomic<bool> done{false};
    if (done.exchange(true))
        return;
    const std::uintptr_t engine = pointLibraryAt("libQt5WebEngineCore.so", &webEngineStartsThread);
    void *libc = engine ? dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD) : nullptr;
    if (!libc)
        return;
    for (const char *call : {"pipe", "pipe2", "socketpair", "socket", "eventfd", "epoll_create", "epoll_create1",
                             "inotify_init", "inotify_init1", "memfd_create", "timerfd_create"}) {
        if (void *own = dlsym(libc, call)) {
            ImportSearch search{engine, nullptr, call, own};
            dl_iterate_phdr(pointImportAtHook, &search);
        }
    }
    dlclose(libc);
}

// Looked up in Qt WebEngine Widgets itself: a module opened with its own scope (the browser
// module) brings it in outside the program's.
template <typename F> F webEngineCall(const char *name)
{
    hookWebEngineThreads();
    void *widgets = dlopen("libQt5WebEngineWidgets.so.5", RTLD_LAZY | RTLD_NOLOAD);
    void *f = widgets ? dlvsym(widgets, name, "Qt_5") : nullptr;
    if (widgets)
        dlclose(widgets);
    return reinterpret_cast<F>(f ? f : qtCall<void *>(name));
}
} // namespace

// libavcodec starts a decoder's workers as it opens.
extern "C" __attribute__((visibility("default"))) int avcodec_open2(AVCodecContext *context, const AVCodec *codec,
                                                                    AVDictionary **options)
{
    static const auto real =
        qtCall<int (*)(AVCodecContext *, const AVCodec *, AVDictionary **)>("avcodec_open2", "LIBAVCODEC_59");
    static std::atomic<bool> hooked{false};
    if (!hooked.exchange(true))
        pointLibraryAt("libavcodec.so", &libavcodecStartsThread);
    return real(context, codec, options);
}

extern "C" void tvcProfileMade(void *self, void *parent) __asm__("_ZN17QWebEngineProfileC1EP7QObject");
extern "C" __attribute__((visibility("default"))) void tvcProfileMade(void *self, void *parent)
{
    static const auto real = webEngineCall<void (*)(void *, void *)>("_ZN17QWebEngineProfileC1EP7QObject");
    real(self, parent);
}

extern "C" void tvcNamedProfileMade(void *self, const void *name, void *parent)
    __asm__("_ZN17QWebEngineProfileC1ERK7QStringP7QObject");
extern "C" __attribute__((visibility("default"))) void tvcNamedProfileMade(void *self, const void *name, void *parent)
{
    static const auto real =
        webEngineCall<void (*)(void *, const void *, void *)>("_ZN17QWebEngineProfileC1ERK7QStringP7QObject");
    real(self, name, parent);
}

extern "C" void *tvcDefaultProfile() __asm__("_ZN17QWebEngineProfile14defaultProfileEv");
extern "C" __attribute__((visibility("default"))) void *tvcDefaultProfile()
{
    static const auto real = webEngineCall<void *(*)()>("_ZN17QWebEngineProfile14defaultProfileEv");
    return real();
}

extern "C" void obs_register_output_s(const struct obs_output_info *info, size_t size)
{
    static const auto real = qtCall<void (*)(const struct obs_output_info *, size_t)>("obs_register_output_s");
    if (info)
        hookModuleThreads(reinterpret_cast<const void *>(info->create));
    real(info, size);
}

namespace {
// libobs's own end of a capture, the flag set around it. A call that starts no thread (the output
// was not capturing) still raises "stop" under the flag: a thread libobs itself starts from such a
// handler would pass endOfCaptureThreadStarted instead; none of ours does.
template <typename Call> void endingCaptureInLibobs(const void *libobsFunction, Call call)
{
    hookModuleThreads(libobsFunction);
    const bool outer = endingCapture;
    endingCapture = true;
    call();
    endingCapture = outer;
}
} // namespace

extern "C" void obs_output_end_data_capture(obs_output_t *output)
{
    static const auto real = qtCall<void (*)(obs_output_t *)>("obs_output_end_data_capture");
    endingCaptureInLibobs(reinterpret_cast<const void *>(real), [&] { real(output); });
}

extern "C" void obs_output_signal_stop(obs_output_t *output, int code)
{
    static const auto real = qtCall<void (*)(obs_output_t *, int)>("obs_output_signal_stop");
    endingCaptureInLibobs(reinterpret_cast<const void *>(real), [&] { real(output, code); });
}

// QThread learns that its thread ended from flags under Qt Core's own locks, and a thread that
// ended before wait() is not waited for at all: nothing the sanitizer sees orders the thread's
// last accesses before what follows wait(). A thread our code starts releases on its QThread as
// it finishes (its finished() signal runs on it, after run()); a wait() or isFinished() that saw
// it end acquires.
//
// The thread's event dispatcher (Qt Core's own, as QT_NO_GLIB has it) is made here too, on the
// starting thread, as Qt allows before the start: Qt would make it, and its wake-up descriptor, on
// the new thread, which every other thread's post then writes to, ordered by Qt Core's own locks.
void QThread::start(Priority priority)
{
    static const auto real = qtCall<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    static const char *const kHooked = "_tvc_tsan_finish";
    if (!property(kHooked).toBool()) {
        setProperty(kHooked, true);
        connect(this, &QThread::finished, [this] { __tsan_release(this); });
    }
    if (!isRunning()) {
        if (!eventDispatcher() && qEnvironmentVariableIsSet("QT_NO_GLIB"))
            setEventDispatcher(new QEventDispatcherUNIX);
        makePostedRoom(QThreadData::get2(this));
    }
    real(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto real = qtCall<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = real(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::wait(unsigned long time)
{
    static const auto real = qtCall<bool (*)(QThread *, unsigned long)>("_ZN7QThread4waitEm");
    const bool ended = real(this, time);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto real = qtCall<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool ended = real(this);
    if (ended)
        __tsan_acquire(const_cast<QThread *>(this));
    return ended;
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCall<void (*)(QMutex *)>("_ZN6QMutex4lockEv");
    if (webEngineThread)
        return real(this);
    ignoreIfQtOnly();
    __tsan_mutex_pre_lock(this, 0);
    real(this);
    __tsan_mutex_post_lock(this, 0, 0);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static const auto real = qtCall<bool (*)(QMutex *, int)>("_ZN6QMutex7tryLockEi");
    if (webEngineThread)
        return real(this, timeout);
    __tsan_mutex_pre_lock(this, __tsan_mutex_try_lock);
    const bool locked = real(this, timeout);
    __tsan_mutex_post_lock(this, locked ? __tsan_mutex_try_lock : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed, 0);
    return locked;
}

void QMutex::unlock() noexcept
{
    static const auto real = qtCall<void (*)(QMutex *)>("_ZN6QMutex6unlockEv");
    if (webEngineThread)
        return real(this);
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

// A semaphore's release hands what came before it to the thread its acquire wakes.
void QSemaphore::release(int n)
{
    static const auto real = qtCall<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7releaseEi");
    __tsan_release(this);
    real(this, n);
}

void QSemaphore::acquire(int n)
{
    static const auto real = qtCall<void (*)(QSemaphore *, int)>("_ZN10QSemaphore7acquireEi");
    real(this, n);
    __tsan_acquire(this);
}

bool QSemaphore::tryAcquire(int n)
{
    static const auto real = qtCall<bool (*)(QSemaphore *, int)>("_ZN10QSemaphore10tryAcquireEi");
    const bool acquired = real(this, n);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QSemaphore::tryAcquire(int n, int timeout)
{
    static const auto real = qtCall<bool (*)(QSemaphore *, int, int)>("_ZN10QSemaphore10tryAcquireEii");
    const bool acquired = real(this, n, timeout);
    if (acquired)
        __tsan_acquire(this);
    return acquired;
}

bool QMetaObject::invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type, void *ret)
{
    static const auto real = qtCall<bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (!slot)
        return real(object, slot, type, ret);
    if (type != Qt::BlockingQueuedConnection) {
        auto *posted = new ReleasingSlot(slot, nullptr);
        __tsan_release(posted);
        if (!postedCall(object, type))
            return real(object, posted, type, ret);
        __tsan_release(object);
        __tsan_ignore_thread_begin();
        const bool invoked = real(object, posted, type, ret);
        __tsan_ignore_thread_end();
        return invoked;
    }
    // The caller's frame outlives the call, so its key stays valid. The caller only waits in it.
    char key = 0;
    auto *wrapped = new ReleasingSlot(slot, &key);
    __tsan_release(wrapped);
    __tsan_release(object);
    __tsan_ignore_thread_begin();
    const bool invoked = real(object, wrapped, type, ret);
    __tsan_ignore_thread_end();
    __tsan_acquire(&key);
    return invoked;
}

bool QMetaObject::invokeMethod(QObject *object, const char *member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument a0, QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                               QGenericArgument a4, QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9)
{
    using Invoke = bool (*)(QObject *, const char *, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = qtCall<Invoke>("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE"
                                            "22QGenericReturnArgument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    if (!postedCall(object, type))
        return real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    __tsan_release(object);
    __tsan_ignore_thread_begin();
    const bool invoked = real(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    __tsan_ignore_thread_end();
    return invoked;
}

// The same call by a method of the receiver's meta-object (a slot found by its signature).
bool QMetaMethod::invoke(QObject *object, Qt::ConnectionType type, QGenericReturnArgument ret, QGenericArgument a0,
                         QGenericArgument a1, QGenericArgument a2, QGenericArgument a3, QGenericArgument a4,
                         QGenericArgument a5, QGenericArgument a6, QGenericArgument a7, QGenericArgument a8,
                         QGenericArgument a9) const
{
    using Invoke = bool (*)(const QMetaMethod *, QObject *, Qt::ConnectionType, QGenericReturnArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const auto real = qtCall<Invoke>("_ZNK11QMetaMethod6invokeEP7QObjectN2Qt14ConnectionTypeE"
                                            "22QGenericReturnArgument16QGenericArgumentS5_S5_S5_S5_S5_S5_S5_S5_S5_");
    if (!postedCall(object, type))
        return real(this, object, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    __tsan_release(object);
    __tsan_ignore_thread_begin();
    const bool invoked = real(this, object, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    __tsan_ignore_thread_end();
    return invoked;
}

// A connection's functor (a lambda or a member function of the receiver): Qt Core publishes the
// connection, calls the functor on the emitting or the receiving thread and destroys it on the
// thread that drops its last reference, all under Qt Core's own locks and counts. Each functor
// connected by our code is wrapped: its calls acquire what the connecting thread released once it
// was made (and only that: two calls on two threads stay unordered), and its destruction comes
// after every call.
namespace {
struct ConnectedSlot : QtPrivate::QSlotObjectBase {
    explicit ConnectedSlot(QtPrivate::QSlotObjectBase *inner) : QSlotObjectBase(&impl), inner(inner)
    {
        __tsan_release(&this->inner);
    }
    static void impl(int which, QSlotObjectBase *self, QObject *receiver, void **args, bool *ret)
    {
        auto *me = static_cast<ConnectedSlot *>(self);
        switch (which) {
        case Destroy:
            // After its making too: a connection never called is destroyed after Qt found it.
            __tsan_acquire(&me->inner);
            __tsan_acquire(me);
            me->inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            __tsan_acquire(&me->inner);
            me->inner->call(receiver, args);
            __tsan_release(me);
            break;
        case Compare:
            *ret = me->inner->compare(args);
            break;
        default:
            break;
        }
    }
    QtPrivate::QSlotObjectBase *inner;
};
} // namespace

// A connect that outgrows its sender's signal vector orphans the old one (see noteVector above).
namespace {
__attribute__((no_sanitize_thread)) const void *signalVectorOf(const QObject *sender)
{
    if (!sender)
        return nullptr;
    const auto *d = QObjectPrivate::get(const_cast<QObject *>(sender));
    const auto *connections = __atomic_load_n(reinterpret_cast<QObjectPrivate::ConnectionData *const *>(&d->connections),
                                              __ATOMIC_RELAXED);
    return connections ? __atomic_load_n(reinterpret_cast<const void *const *>(&connections->signalVector),
                                         __ATOMIC_RELAXED)
                       : nullptr;
}

template <typename Connect> QMetaObject::Connection connectNotingVector(const QObject *sender, Connect connect)
{
    const void *vector = signalVectorOf(sender);
    std::atomic<uintptr_t> *slot = noteVector(vector);
    QMetaObject::Connection connection = connect();
    vectorNoted(slot, vector, signalVectorOf(sender) != vector);
    return connection;
}
} // namespace

QMetaObject::Connection QObject::connect(const QObject *sender, const char *signal, const QObject *receiver,
                                         const char *method, Qt::ConnectionType type)
{
    using Connect = QMetaObject::Connection (*)(const QObject *, const char *, const QObject *, const char *,
                                                Qt::ConnectionType);
    static const auto real = qtCall<Connect>("_ZN7QObject7connectEPKS_PKcS1_S3_N2Qt14ConnectionTypeE");
    return connectNotingVector(sender, [&] { return real(sender, signal, receiver, method, type); });
}

QMetaObject::Connection QObject::connectImpl(const QObject *sender, void **signal, const QObject *receiver,
                                             void **slotPointer, QtPrivate::QSlotObjectBase *slot,
                                             Qt::ConnectionType type, const int *types,
                                             const QMetaObject *senderMetaObject)
{
    using Connect = QMetaObject::Connection (*)(const QObject *, void **, const QObject *, void **,
                                                QtPrivate::QSlotObjectBase *, Qt::ConnectionType, const int *,
                                                const QMetaObject *);
    static const auto real = qtCall<Connect>(
        "_ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject");
    if (slot)
        slot = new ConnectedSlot(slot);
    return connectNotingVector(
        sender, [&] { return real(sender, signal, receiver, slotPointer, slot, type, types, senderMetaObject); });
}

// A signal's activation, called by moc's code (and by Qt's other libraries) for every emit: the
// blocks its queued calls are made of are released as they are made (above).
namespace {
struct Activating {
    Activating() { ++activating; }
    ~Activating() { --activating; }
};
} // namespace

// An activation whose connections all post their calls runs no code of ours on this thread: only
// Qt Core's making and posting of the calls, whose insertion into the receiving thread's list of
// posted events is ordered under Qt Core's own lock with that thread's taking them out. It is left
// out of the record (its blocks are still released as they are made). The sender's connections are
// read as Qt Core's activation reads them, holding a reference to them so that none is freed
// meanwhile, with relaxed loads of the compiler's own, left out of the record: these reads order
// nothing between threads.
namespace {
template <typename T> T *relaxed(const QAtomicPointer<T> &pointer)
{
    return __atomic_load_n(reinterpret_cast<T *const *>(&pointer), __ATOMIC_RELAXED);
}

__attribute__((no_sanitize_thread)) bool postsOnly(const QObjectPrivate::ConnectionList &list, Qt::HANDLE self)
{
    for (const QObjectPrivate::Connection *c = relaxed(list.first); c; c = relaxed(c->nextConnectionList)) {
        if (!relaxed(c->receiver))
            continue;
        const QThreadData *data = relaxed(c->receiverThreadData);
        const bool here = data && relaxed(data->threadId) == self;
        if (c->connectionType == Qt::DirectConnection || (c->connectionType == Qt::AutoConnection && here))
            return false;
    }
    return true;
}

__attribute__((no_sanitize_thread)) bool onlyPostedCalls(QObject *sender, int signalIndex)
{
    __tsan_ignore_thread_begin();
    bool posts = true;
    QObjectPrivate::ConnectionData *connections = relaxed(QObjectPrivate::get(sender)->connections);
    if (connections) {
        int *count = reinterpret_cast<int *>(&connections->ref);
        __atomic_fetch_add(count, 1, __ATOMIC_SEQ_CST);
        const QObjectPrivate::SignalVector *signalVector = relaxed(connections->signalVector);
        if (signalVector) {
            const Qt::HANDLE self = QThread::currentThreadId();
            posts = (signalIndex >= signalVector->count() || postsOnly(signalVector->at(signalIndex), self)) &&
                    postsOnly(signalVector->at(-1), self);
        }
        // The sender is alive (it emits), so its connections outlive this reference.
        __atomic_fetch_sub(count, 1, __ATOMIC_SEQ_CST);
    }
    __tsan_ignore_thread_end();
    return posts;
}

template <typename Activate, typename... Args>
void activateSignal(Activate real, QObject *sender, int signalIndex, Args... args)
{
    Activating scope;
    if (!sender || !onlyPostedCalls(sender, signalIndex))
        return real(sender, args...);
    __tsan_ignore_thread_begin();
    real(sender, args...);
    __tsan_ignore_thread_end();
}
} // namespace

void QMetaObject::activate(QObject *sender, const QMetaObject *meta, int localSignalIndex, void **argv)
{
    static const auto real =
        qtCall<void (*)(QObject *, const QMetaObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    activateSignal(real, sender, QMetaObjectPrivate::signalOffset(meta) + localSignalIndex, meta, localSignalIndex,
                   argv);
}

void QMetaObject::activate(QObject *sender, int signalOffset, int localSignalIndex, void **argv)
{
    static const auto real = qtCall<void (*)(QObject *, int, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiiPPv");
    activateSignal(real, sender, signalOffset + localSignalIndex, signalOffset, localSignalIndex, argv);
}

void QMetaObject::activate(QObject *sender, int signalIndex, void **argv)
{
    static const auto real = qtCall<void (*)(QObject *, int, void **)>("_ZN11QMetaObject8activateEP7QObjectiPPv");
    Activating scope;
    real(sender, signalIndex, argv);
}

// An object's end emits its destroyed() inside Qt Core, whose activation is bound within the
// library: a queued connection's call to another thread (a network access manager's end on the
// thread it served, told to the network client's thread) is made and posted there unseen. Its
// blocks are released as they are made, as an activation's are. Only the ends that reach QObject's
// destructor through its exported symbol (every subclass outside Qt Core, ours and Qt's other
// libraries') pass here.
extern "C" void tvcObjectEnds(QObject *self) __asm__("_ZN7QObjectD2Ev");
extern "C" __attribute__((visibility("default"))) void tvcObjectEnds(QObject *self)
{
    static const auto real = qtCall<void (*)(QObject *)>("_ZN7QObjectD2Ev");
    Activating scope;
    real(self);
}

extern "C" void tvcWholeObjectEnds(QObject *self) __asm__("_ZN7QObjectD1Ev");
extern "C" __attribute__((visibility("default"))) void tvcWholeObjectEnds(QObject *self)
{
    static const auto real = qtCall<void (*)(QObject *)>("_ZN7QObjectD1Ev");
    Activating scope;
    real(self);
}

// A type's registration (qRegisterMetaType, Q_DECLARE_METATYPE's first use): Qt gets a wrapper of
// its copy constructor, while there are wrappers left.
int QMetaType::registerNormalizedType(const ::QByteArray &name, Destructor destructor, Constructor constructor,
                                      int size, QMetaType::TypeFlags flags, const QMetaObject *metaObject)
{
    using Register = int (*)(const ::QByteArray &, Destructor, Constructor, int, QMetaType::TypeFlags, const QMetaObject *);
    static const auto real = qtCall<Register>(
        "_ZN9QMetaType22registerNormalizedTypeERK10QByteArrayPFvPvEPFS3_S3_PKvEi6QFlagsINS_8TypeFlagEEPK11QMetaObject");
    if (constructor) {
        const int n = constructorCount.fetch_add(1, std::memory_order_relaxed);
        if (n < kConstructors) {
            constructors[n].store(constructor, std::memory_order_release);
            constructor = constructorWrappers[n];
        }
    }
    return real(name, destructor, constructor, size, flags, metaObject);
}

// An event posted by our code or Qt's other libraries: released on its receiver, whose delivery
// acquires on it; its insertion into the receiving thread's list, under Qt Core's own lock, is
// left out of the record.
void QCoreApplication::postEvent(QObject *receiver, QEvent *event, int priority)
{
    static const auto real = qtCall<void (*)(QObject *, QEvent *, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(receiver);
    __tsan_ignore_thread_begin();
    real(receiver, event, priority);
    __tsan_ignore_thread_end();
}

// A deferred delete is an event posted inside Qt Core: the caller releases on the object, whose
// delivery acquires on it first (the event-notify callback); Qt's making of the event is left out.
void QObject::deleteLater()
{
    static const auto real = qtCall<void (*)(QObject *)>("_ZN7QObject11deleteLaterEv");
    __tsan_release(this);
    __tsan_ignore_thread_begin();
    real(this);
    __tsan_ignore_thread_end();
}

// Qt's thread pool (Qt Gui converts and scales large images in parts on it; QtConcurrent runs
// there): each task, made on the starter's thread, goes to a pooled thread under Qt Core's own
// locks and is destroyed there, and the pooled threads keep the pool's lists under those locks
// between tasks. Every task is started wrapped: kept aside and run through a pointer (which Qt Core
// copies unseen), the pooled thread acquires what its starter released once the task was made,
// then runs and destroys it. A pooled thread's accesses between tasks, Qt's own, are left out of
// the record.
namespace {

__attribute__((noinline)) void runPooled(std::function<void()> *task)
{
    if (thisThread.ignored) {
        thisThread.ignored = false;
        __tsan_ignore_thread_end();
    }
    __tsan_acquire(task);
    (*task)();
    delete task;
    thisThread.ignored = true;
    __tsan_ignore_thread_begin();
}

// What the pool is given: Qt copies it into a block of its own on the starter's thread (after the
// starter's release) and hands the block over under its own locks, so the pooled thread's read of
// the task's address there is left out of the record; the task itself is acquired before it runs.
struct PooledTask {
    std::function<void()> *task;
    __attribute__((no_sanitize_thread)) void operator()() const { runPooled(task); }
};

std::function<void()> pooledTask(std::function<void()> *task)
{
    return PooledTask{task};
}

std::function<void()> *keptTask(std::function<void()> function)
{
    auto *task = new std::function<void()>(std::move(function));
    __tsan_release(task);
    return task;
}

std::function<void()> runnableTask(QRunnable *runnable)
{
    const bool owned = runnable->autoDelete();
    return [runnable, owned] {
        runnable->run();
        if (owned)
            delete runnable;
    };
}

} // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto real =
        qtCall<void (*)(QThreadPool *, std::function<void()>, int)>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    real(this, pooledTask(keptTask(std::move(functionToRun))), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static const auto real =
        qtCall<bool (*)(QThreadPool *, std::function<void()>)>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    std::function<void()> *task = keptTask(std::move(functionToRun));
    if (real(this, pooledTask(task)))
        return true;
    delete task;
    return false;
}

void QThreadPool::start(QRunnable *runnable, int priority)
{
    static const auto real = qtCall<void (*)(QThreadPool *, QRunnable *, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    if (!runnable)
        return real(this, runnable, priority);
    start(runnableTask(runnable), priority);
}

bool QThreadPool::tryStart(QRunnable *runnable)
{
    static const auto real = qtCall<bool (*)(QThreadPool *, QRunnable *)>("_ZN11QThreadPool8tryStartEP9QRunnable");
    if (!runnable)
        return real(this, runnable);
    return tryStart(runnableTask(runnable));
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

// QSettings: objects of any thread may read and write the same file at once; Qt Core keeps each
// file's parsed contents once for all of them, under a lock of that file's, and the cache of
// files under one global lock (the making and destruction of an object, its sync), all inside Qt
// Core. The calls our code makes on the shared contents take a lock of the shim's for the file
// (and the global one where Qt takes its own), around Qt's call, which calls nothing of ours.
// Calls that keep to the object itself (groups, status, codec) pass as they are.
namespace {

// Kept to the end of the process: objects destroyed at exit still take them.
std::recursive_mutex &settingsCache = *new std::recursive_mutex;

std::recursive_mutex &settingsFile(const QString &name)
{
    static auto *guard = new std::mutex;
    static auto *files = new std::map<QString, std::unique_ptr<std::recursive_mutex>>;
    std::lock_guard<std::mutex> lock(*guard);
    auto &file = (*files)[name];
    if (!file)
        file = std::make_unique<std::recursive_mutex>();
    return *file;
}

QString settingsFileOf(const void *settings)
{
    static const auto real = qtCall<QString (*)(const void *)>("_ZNK9QSettings8fileNameEv");
    return real(settings);
}

template <typename Call> auto onSettingsFile(const void *settings, Call call)
{
    std::lock_guard<std::recursive_mutex> file(settingsFile(settingsFileOf(settings)));
    return call();
}

template <typename Call> auto onSettingsCache(const QString &fileName, Call call)
{
    std::lock_guard<std::recursive_mutex> cache(settingsCache);
    std::lock_guard<std::recursive_mutex> file(settingsFile(fileName));
    return call();
}

using SettingsMade = void (*)(void *, const QString &, int, QObject *);

void settingsMade(const char *name, void *settings, const QString &fileName, int format, QObject *parent)
{
    const auto real = qtCall<SettingsMade>(name);
    onSettingsCache(QFileInfo(fileName).absoluteFilePath(), [&] {
        real(settings, fileName, format, parent);
        return 0;
    });
}

void settingsDestroyed(const char *name, void *settings)
{
    const auto real = qtCall<void (*)(void *)>(name);
    onSettingsCache(settingsFileOf(settings), [&] {
        real(settings);
        return 0;
    });
}

} // namespace

// Qt's own symbols, by their names (exported, as the library builds hidden by default): a
// constructor or destructor of the shim's would make and destroy the object's bases itself.
extern "C" __attribute__((visibility("default"))) void tvcSettingsC1(void *, const QString &, int, QObject *) __asm__("_ZN9QSettingsC1ERK7QStringNS_6FormatEP7QObject");
extern "C" __attribute__((visibility("default"))) void tvcSettingsC2(void *, const QString &, int, QObject *) __asm__("_ZN9QSettingsC2ERK7QStringNS_6FormatEP7QObject");
extern "C" __attribute__((visibility("default"))) void tvcSettingsD0(void *) __asm__("_ZN9QSettingsD0Ev");
extern "C" __attribute__((visibility("default"))) void tvcSettingsD1(void *) __asm__("_ZN9QSettingsD1Ev");
extern "C" __attribute__((visibility("default"))) void tvcSettingsD2(void *) __asm__("_ZN9QSettingsD2Ev");
__attribute__((visibility("default"))) QVariant tvcSettingsValue(const void *, const QString &, const QVariant &) __asm__("_ZNK9QSettings5valueERK7QStringRK8QVariant");
__attribute__((visibility("default"))) void tvcSettingsSetValue(void *, const QString &, const QVariant &) __asm__("_ZN9QSettings8setValueERK7QStringRK8QVariant");
__attribute__((visibility("default"))) void tvcSettingsRemove(void *, const QString &) __asm__("_ZN9QSettings6removeERK7QString");
__attribute__((visibility("default"))) bool tvcSettingsContains(const void *, const QString &) __asm__("_ZNK9QSettings8containsERK7QString");
__attribute__((visibility("default"))) QStringList tvcSettingsChildGroups(const void *) __asm__("_ZNK9QSettings11childGroupsEv");
__attribute__((visibility("default"))) QStringList tvcSettingsChildKeys(const void *) __asm__("_ZNK9QSettings9childKeysEv");
__attribute__((visibility("default"))) QStringList tvcSettingsAllKeys(const void *) __asm__("_ZNK9QSettings7allKeysEv");
__attribute__((visibility("default"))) void tvcSettingsSync(void *) __asm__("_ZN9QSettings4syncEv");

extern "C" void tvcSettingsC1(void *settings, const QString &fileName, int format, QObject *parent)
{
    settingsMade("_ZN9QSettingsC1ERK7QStringNS_6FormatEP7QObject", settings, fileName, format, parent);
}

extern "C" void tvcSettingsC2(void *settings, const QString &fileName, int format, QObject *parent)
{
    settingsMade("_ZN9QSettingsC2ERK7QStringNS_6FormatEP7QObject", settings, fileName, format, parent);
}

extern "C" void tvcSettingsD0(void *settings)
{
    settingsDestroyed("_ZN9QSettingsD0Ev", settings);
}

extern "C" void tvcSettingsD1(void *settings)
{
    settingsDestroyed("_ZN9QSettingsD1Ev", settings);
}

extern "C" void tvcSettingsD2(void *settings)
{
    settingsDestroyed("_ZN9QSettingsD2Ev", settings);
}

QVariant tvcSettingsValue(const void *settings, const QString &key, const QVariant &fallback)
{
    static const auto real =
        qtCall<QVariant (*)(const void *, const QString &, const QVariant &)>("_ZNK9QSettings5valueERK7QStringRK8QVariant");
    return onSettingsFile(settings, [&] { return real(settings, key, fallback); });
}

void tvcSettingsSetValue(void *settings, const QString &key, const QVariant &value)
{
    static const auto real =
        qtCall<void (*)(void *, const QString &, const QVariant &)>("_ZN9QSettings8setValueERK7QStringRK8QVariant");
    onSettingsFile(settings, [&] {
        real(settings, key, value);
        return 0;
    });
}

void tvcSettingsRemove(void *settings, const QString &key)
{
    static const auto real = qtCall<void (*)(void *, const QString &)>("_ZN9QSettings6removeERK7QString");
    onSettingsFile(settings, [&] {
        real(settings, key);
        return 0;
    });
}

bool tvcSettingsContains(const void *settings, const QString &key)
{
    static const auto real = qtCall<bool (*)(const void *, const QString &)>("_ZNK9QSettings8containsERK7QString");
    return onSettingsFile(settings, [&] { return real(settings, key); });
}

QStringList tvcSettingsChildGroups(const void *settings)
{
    static const auto real = qtCall<QStringList (*)(const void *)>("_ZNK9QSettings11childGroupsEv");
    return onSettingsFile(settings, [&] { return real(settings); });
}

QStringList tvcSettingsChildKeys(const void *settings)
{
    static const auto real = qtCall<QStringList (*)(const void *)>("_ZNK9QSettings9childKeysEv");
    return onSettingsFile(settings, [&] { return real(settings); });
}

QStringList tvcSettingsAllKeys(const void *settings)
{
    static const auto real = qtCall<QStringList (*)(const void *)>("_ZNK9QSettings7allKeysEv");
    return onSettingsFile(settings, [&] { return real(settings); });
}

void tvcSettingsSync(void *settings)
{
    static const auto real = qtCall<void (*)(void *)>("_ZN9QSettings4syncEv");
    onSettingsCache(settingsFileOf(settings), [&] {
        real(settings);
        return 0;
    });
}
