/*
 * Runs an event loop on its own thread and lets other threads run functions there. An object
 * living on that thread, the call proxy, is the target of the calls, and its guard tells whether
 * the thread still accepts them.
 */
#include "Worker_p.h"

#include "live-objects.h"

#include <QSemaphore>
#include <QVariant>

namespace tvc::http {

const char *const kStartWaitSemaphoreProperty = "$libnetclient.startWaitSemaphore";
const char *const kWorkerGroupProperty = "$libnetclient.workerGroup";

Worker::Worker(bool shared) : QThread(nullptr), shared(shared), m_callProxy(new QObject)
{
    // Must precede start(), so that calls posted to the proxy are delivered on the new thread.
    m_callProxy->moveToThread(this);
    auto *semaphore = new QSemaphore(0);
    setProperty(kStartWaitSemaphoreProperty, QVariant::fromValue(static_cast<void *>(semaphore)));
    start(QThread::InheritPriority);
    // Holds the constructor until run() has fetched the semaphore; only then may the property be
    // cleared.
    semaphore->acquire();
    setProperty(kStartWaitSemaphoreProperty, QVariant());
    delete semaphore;
}

void Worker::run()
{
    auto *semaphore = static_cast<QSemaphore *>(property(kStartWaitSemaphoreProperty).value<void *>());
    if (semaphore) {
        semaphore->release();
    }
    exec();
    loopEnded();
    delete m_callProxy;
    m_callProxy = nullptr;
}

void Worker::asyncCall(const std::function<void()> &fn)
{
    QObject *target = m_callProxy;
    const tvc::ObjectGuard proxy = tvc_object_guard(target);
    if (!tvc_object_is_valid(proxy)) {
        return;
    }
    tvc_async_invoke(target, [proxy, fn] {
        // Checked again because the proxy may be deleted between posting and delivery; fn is then
        // dropped.
        if (tvc_object_is_valid(proxy)) {
            fn();
        }
    });
}

void Worker::syncCall(const std::function<void()> &fn)
{
    QObject *target = m_callProxy;
    const tvc::ObjectGuard proxy = tvc_object_guard(target);
    if (!tvc_object_is_valid(proxy)) {
        return;
    }
    tvc_sync_invoke(target, [proxy, fn] {
        if (tvc_object_is_valid(proxy)) {
            fn();
        }
    });
}

void Worker::quitAndWait()
{
    quit();
    wait();
}

} // namespace tvc::http
