#include "Library_p.h"

#include "Client_p.h"
#include "HttpFunctions.h"
#include "Proxy_p.h"

#include "live-objects.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace tvc::http {

const QString RS_DOWNLOAD_WORKER_GROUP = QStringLiteral("rs-download-worker-group");
const QString kDefaultWorkerGroup = QStringLiteral("default-worker-group");

std::atomic<int> Library::clientState{Library::Stopped};
std::atomic<Client *> Library::client{nullptr};
std::atomic<int> Library::cleanupWaitTimeout{0};

namespace {

// The clean-up never waits for ever: requests get the wait timeout plus this much (or just this
// much when the wait is 0 or negative) to end; then everything still running is aborted, also
// requests that do not allow it.
constexpr int kCleanupExtraMs = 5000;
// After that forced abort: time for the aborted requests' callbacks and managers to go.
constexpr int kCleanupGraceMs = 2000;
// Bound for stopping the client thread and workers that a caller's kept reply still holds.
constexpr int kThreadStopMs = 5000;

const QString kDestroyError = QStringLiteral("destroy http client");

struct Registrar {
    Registrar()
    {
        tvc_qapp_construct_add_cb(&Library::start);
        tvc_qapp_deconstruct_add_cb(&Library::cleanup);
    }
} registrar;

} // namespace

std::mutex &Library::mutex()
{
    static std::mutex m;
    return m;
}

bool Library::postToClient(bool requireRunning, const std::function<void(Client *)> &fn)
{
    std::lock_guard<std::mutex> guard(mutex());
    if (requireRunning && clientState.load() != Running) {
        return false;
    }
    Client *c = client.load();
    if (!c) {
        return false;
    }
    Proxy *target = c->proxy;
    const tvc::ObjectGuard proxy = tvc_object_guard(target);
    const tvc::ObjectGuard owner = tvc_object_guard(c);
    if (!tvc_object_is_valid(proxy)) {
        return false;
    }
    tvc_async_invoke(target, [c, proxy, owner, fn] {
        if (tvc_object_is_valid(proxy) && tvc_object_is_valid(owner)) {
            fn(c);
        }
    });
    return true;
}

DefaultHeadersFactory Library::defaultHeadersFactory()
{
    std::lock_guard<std::mutex> guard(mutex());
    Client *c = client.load();
    if (clientState.load() != Running || !c) {
        return nullptr;
    }
    return c->defaultRequestHeadersFactory;
}

QMetaObject::Connection Library::connectAbort(QNetworkReply *reply,
                                             const std::function<void(bool, const QString &, qlonglong)> &handler)
{
    std::lock_guard<std::mutex> guard(mutex());
    Client *c = client.load();
    if (!c || !tvc_object_is_valid(c->proxy)) {
        return QMetaObject::Connection();
    }
    return QObject::connect(c->proxy, QOverload<bool, QString, qlonglong>::of(&Proxy::abort), reply,
                     [handler](bool allowAbortCheck, const QString &error, qlonglong requestId) {
                         handler(allowAbortCheck, error, requestId);
                     },
                     Qt::QueuedConnection);
}

void Library::start()
{
    int expected = Stopped;
    if (!clientState.compare_exchange_strong(expected, Starting)) {
        return;
    }
    auto *c = new Client;
    {
        std::lock_guard<std::mutex> guard(mutex());
        client.store(c);
    }
    clientState.store(Running);
}

void Library::cleanup()
{
    int expected = Running;
    if (!clientState.compare_exchange_strong(expected, Stopping)) {
        return;
    }
    Client *c = client.load();
    if (!c) {
        clientState.store(Stopped);
        return;
    }
    Proxy *proxy = c->proxy;
    const int wait = cleanupWaitTimeout.load();
    bool allGone = false;
    {
        // Work queued for this thread, such as requests that run on it, goes on meanwhile.
        QEventLoop loop;
        QObject::connect(proxy, &Proxy::noWorkers, &loop,
                         [&loop, &allGone] {
                             allGone = true;
                             loop.quit();
                         },
                         Qt::QueuedConnection);
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        postToClient(false, [wait](Client *client) { client->cleanupStep(wait); });
        deadline.start(wait > 0 ? wait + kCleanupExtraMs : kCleanupExtraMs);
        loop.exec();
        if (!allGone) {
            postToClient(false, [](Client *client) { emit client->proxy->abort(false, kDestroyError, -1); });
            deadline.start(kCleanupGraceMs);
            loop.exec();
        }
    }
    {
        std::lock_guard<std::mutex> guard(mutex());
        client.store(nullptr);
    }
    c->quit();
    if (c->wait(kThreadStopMs)) {
        if (!allGone) {
            c->stopRemainingWorkers(kThreadStopMs);
        }
        delete c;
    }
    // A client thread that does not stop is left alone rather than destroyed while it runs.
    clientState.store(Stopped);
}

} // namespace tvc::http
