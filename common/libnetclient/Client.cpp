/*
 * Finds a network access manager for each request or batch, sends on that manager's thread and
 * stops worker threads once their managers are gone. dispatch asks chooseManager, which reuses an
 * entry of the managers map or has makeManager create one. The map holds weak references, so the
 * queued sends and other holders keep a manager alive; its destroyed signal leads to
 * managerDestroyed, which drops the entry and ends the worker. At exit cleanupStep comes first and
 * stopRemainingWorkers last.
 */
#include "Client_p.h"

#include "Exchange_p.h"
#include "HttpFunctions.h"
#include "Library_p.h"
#include "Proxy_p.h"
#include "RequestImpl_p.h"
#include "Requests.h"
#include "RequestsImpl_p.h"
#include "SharedWorker_p.h"

#include "live-objects.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QVariant>

#include <vector>

namespace tvc::http {

namespace {

constexpr int kDefaultShareCount = 20;

// A thread the library made itself; the client's own thread is never one to stop from here.
Worker *asWorker(QThread *thread, const Client *client)
{
    // The validity check must come before the cast, because qobject_cast reads the object and a
    // caller's thread may already be destroyed.
    if (thread == client || !tvc_object_is_valid(thread)) {
        return nullptr;
    }
    return qobject_cast<Worker *>(thread);
}

} // namespace

Client::Client() : shareCounts{{RS_DOWNLOAD_WORKER_GROUP, 5}}, proxy(new Proxy)
{
    // A QThread object lives in the thread that created it, not the one it runs. The proxy is
    // moved so that slots using it as context run on the client thread.
    proxy->moveToThread(this);
}

Client::~Client()
{
    // Its guards answer invalid from here on, while its members still go.
    tvc_object_mark_dying(this);
}

void Client::loopEnded()
{
    // Connections and timers with the proxy as context end with it, so their lambdas no longer
    // reach this client.
    delete proxy;
    proxy = nullptr;
}

void Client::dispatch(const Request &request)
{
    RequestImpl *record = request.m_impl.get();
    std::shared_ptr<QNetworkAccessManager> manager =
        chooseManager(record->worker.value_or(nullptr), record->newThread.value_or(false), record->workGroup);
    const tvc::ObjectGuard target = tvc_object_guard(manager.get());
    const tvc::ObjectGuard clientProxy = tvc_object_guard(proxy);
    if (!tvc_object_is_valid(target) || !tvc_object_is_valid(clientProxy)) {
        return;
    }
    // The lambda owns a reference, which keeps the manager alive until the send runs. The guards
    // are checked again inside because either object may go while the call is queued.
    tvc_async_invoke(manager.get(), [manager, request, target, clientProxy]() mutable {
        if (tvc_object_is_valid(target) && tvc_object_is_valid(clientProxy)) {
            Exchange::send(std::move(manager), request);
        }
    });
}

void Client::dispatch(const Requests &requests)
{
    RequestsImpl *record = requests.m_impl.get();
    std::shared_ptr<QNetworkAccessManager> manager =
        chooseManager(record->worker.value_or(nullptr), record->newThread.value_or(false), record->workGroup);
    const tvc::ObjectGuard target = tvc_object_guard(manager.get());
    const tvc::ObjectGuard clientProxy = tvc_object_guard(proxy);
    if (!tvc_object_is_valid(target) || !tvc_object_is_valid(clientProxy)) {
        return;
    }
    tvc_async_invoke(manager.get(), [manager, requests, target, clientProxy]() mutable {
        if (tvc_object_is_valid(target) && tvc_object_is_valid(clientProxy)) {
            Exchange::send(std::move(manager), requests);
        }
    });
}

std::shared_ptr<QNetworkAccessManager> Client::chooseManager(QThread *explicitThread, bool newThread,
                                                             const std::optional<QString> &group)
{
    if (explicitThread) {
        auto it = managers.find(explicitThread);
        if (it != managers.end()) {
            if (auto manager = it->second.lock()) {
                return manager;
            }
            // The old manager has lost its last owner, but its destroyed signal may not have been
            // handled yet. managerDestroyed later finds the new live entry and leaves the thread
            // running.
            managers.erase(it);
        }
        return makeManager(explicitThread);
    }
    if (newThread) {
        auto *worker = new ExclusiveWorker;
        worker->setProperty(kWorkerGroupProperty, group.value_or(kDefaultWorkerGroup));
        return makeManager(worker);
    }
    for (const auto &[thread, weak] : managers) {
        Worker *worker = asWorker(thread, this);
        if (!worker || !worker->isShared()) {
            continue;
        }
        std::shared_ptr<QNetworkAccessManager> manager = weak.lock();
        // The count includes this scan's own reference.
        if (manager && manager.use_count() <= shareCountOf(worker)) {
            // With a limit of 5, four other references plus this one make 5 and the manager is
            // reused. With five others the count is 6 and the scan moves on.
            return manager;
        }
    }
    auto *worker = new SharedWorker;
    worker->setProperty(kWorkerGroupProperty, group.value_or(kDefaultWorkerGroup));
    return makeManager(worker);
}

std::shared_ptr<QNetworkAccessManager> Client::makeManager(QThread *thread)
{
    auto *manager = new QNetworkAccessManager;
    manager->moveToThread(thread);
    // The last reference may drop on another thread, so deleteLater leaves the destruction to the
    // manager's own thread.
    std::shared_ptr<QNetworkAccessManager> owner(manager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    managers[thread] = owner;
    const tvc::ObjectGuard self = tvc_object_guard(this);
    // The proxy as context brings the call to the client thread, the only one that may touch the
    // managers map.
    connect(manager, &QObject::destroyed, proxy, [this, self, thread] {
        if (tvc_object_is_valid(self)) {
            managerDestroyed(thread);
        }
    });
    return owner;
}

int Client::shareCountOf(QThread *thread) const
{
    const QString group = thread->property(kWorkerGroupProperty).toString();
    auto it = shareCounts.find(group);
    // A configured count of zero or less is treated as unset and falls back to the default of 20.
    if (it != shareCounts.end() && it->second > 0) {
        return it->second;
    }
    return kDefaultShareCount;
}

void Client::managerDestroyed(QThread *thread)
{
    auto it = managers.find(thread);
    // A caller's thread may already carry a newer manager made after this one was released.
    if (it == managers.end() || !it->second.expired()) {
        return;
    }
    managers.erase(it);
    releaseThread(thread);
    if (managers.empty()) {
        emit proxy->noWorkers();
    }
}

void Client::releaseThread(QThread *thread)
{
    if (Worker *worker = asWorker(thread, this)) {
        // The worker must have stopped before the delete, since Qt aborts when a running QThread
        // is destroyed. A caller's own thread gives null above and is left alone.
        worker->quitAndWait();
        delete worker;
    }
}

void Client::sweep()
{
    // Stale threads are collected first, because erasing inside the range loop would invalidate
    // its iterator.
    std::vector<QThread *> stale;
    for (const auto &[thread, weak] : managers) {
        if (weak.expired()) {
            stale.push_back(thread);
        }
    }
    for (QThread *thread : stale) {
        managers.erase(thread);
        releaseThread(thread);
        if (managers.empty()) {
            emit proxy->noWorkers();
        }
    }
}

void Client::cleanupStep(int waitTimeout)
{
    sweep();
    if (managers.empty()) {
        // Covers a map that was already empty, for which sweep emits nothing.
        emit proxy->noWorkers();
        return;
    }
    const QString error = QStringLiteral("destroy http client");
    // 0 aborts at once, 3000 aborts after three seconds, and a negative value leaves the requests
    // to finish by themselves.
    if (waitTimeout == 0) {
        emit proxy->abort(true, error, -1);
    } else if (waitTimeout > 0) {
        QTimer::singleShot(waitTimeout, proxy, [this, error] { emit proxy->abort(true, error, -1); });
    }
}

void Client::stopRemainingWorkers(int waitMs)
{
    std::vector<Worker *> workers;
    for (const auto &entry : managers) {
        if (Worker *worker = asWorker(entry.first, this)) {
            // All workers are told to quit before the first wait, so they wind down side by side.
            // With 1000 ms in total, a first worker that takes 700 leaves 300 for the rest.
            worker->quit();
            workers.push_back(worker);
        }
    }
    managers.clear();
    // One deadline for all of them, however many there are.
    const QDeadlineTimer deadline(waitMs);
    for (Worker *worker : workers) {
        // What still lives on a worker (a manager a caller's reply holds) stays, unused; a worker
        // that does not stop is left alone rather than destroyed while it runs.
        if (worker->wait(deadline)) {
            delete worker;
        }
    }
}

} // namespace tvc::http
