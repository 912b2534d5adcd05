#include "HttpTestServer.h"

#include "HttpTestConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

namespace tvc::test {

namespace {

// Takes each accepted socket straight into a connection object instead of the pending queue.
class Listener : public QTcpServer {
public:
    std::function<void(qintptr)> onConnection;

protected:
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};

} // namespace

class HttpTestServer::Private {
public:
    struct Route {
        QByteArray method;
        QByteArray path;
        Handler handler;
    };

    HttpTestResponse onRequest(const RecordedRequest &request);
    void accept(qintptr descriptor);

    mutable QMutex mutex;
    mutable QWaitCondition recorded;
    QList<RecordedRequest> requests;
    QList<Route> routes;
    Handler handler;
    HttpTestResponse defaultResponse = HttpTestResponse::notFound();
    QString error;

    std::atomic<qint64> bodyRecordLimit{-1};
    std::atomic<quint16> port{0};
    std::atomic<int> connections{0};
    std::atomic<int> openConnections{0};
    QElapsedTimer clock;

    QThread thread;
    QObject *context = nullptr; // lives on the server thread; parent of the listener and connections
};

HttpTestResponse HttpTestServer::Private::onRequest(const RecordedRequest &request)
{
    Handler chosen;
    HttpTestResponse fallback;
    {
        QMutexLocker locker(&mutex);
        requests.append(request);
        recorded.wakeAll();
        for (const Route &route : routes) {
            if ((route.method.isEmpty() || route.method == request.method) && route.path == request.path) {
                chosen = route.handler;
                break;
            }
        }
        if (!chosen) {
            chosen = handler;
        }
        fallback = defaultResponse;
    }
    // Outside the lock: a handler may ask the server for its records.
    return chosen ? chosen(request) : fallback;
}

void HttpTestServer::Private::accept(qintptr descriptor)
{
    HttpTestConnection::Settings settings;
    settings.number = ++connections;
    settings.port = port;
    settings.bodyRecordLimit = &bodyRecordLimit;
    settings.clock = clock;
    ++openConnections;
    auto *connection = new HttpTestConnection(
        descriptor, settings, [this](const RecordedRequest &r) { return onRequest(r); }, context);
    QObject::connect(connection, &QObject::destroyed, [this] { --openConnections; });
}

HttpTestServer::HttpTestServer()
    : d(std::make_unique<Private>())
{
    d->clock.start();
    d->thread.setObjectName(QStringLiteral("HttpTestServer"));
}

HttpTestServer::~HttpTestServer()
{
    stop();
}

quint16 HttpTestServer::start()
{
    if (d->thread.isRunning()) {
        return d->port;
    }
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    d->thread.start();
    QString error;
    QMetaObject::invokeMethod(
        d->context,
        [this, &error] {
            auto *listener = new Listener;
            listener->onConnection = [this](qintptr descriptor) { d->accept(descriptor); };
            if (listener->listen(QHostAddress::LocalHost, 0)) {
                listener->setParent(d->context);
                d->port = listener->serverPort();
            } else {
                error = listener->errorString();
                delete listener;
            }
        },
        Qt::BlockingQueuedConnection);
    {
        QMutexLocker locker(&d->mutex);
        d->error = error.isEmpty() ? QString()
                                   : QStringLiteral("cannot listen on 127.0.0.1: %1").arg(error);
    }
    if (!error.isEmpty()) {
        qWarning("HttpTestServer: cannot listen on 127.0.0.1: %s", qPrintable(error));
        stop();
        return 0;
    }
    return d->port;
}

void HttpTestServer::stop()
{
    if (!d->thread.isRunning()) {
        return;
    }
    // Everything on the server thread is deleted there, so sockets and timers end on their thread.
    QMetaObject::invokeMethod(
        d->context, [this] { qDeleteAll(d->context->children()); }, Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
    delete d->context;
    d->context = nullptr;
    d->port = 0;
}

bool HttpTestServer::isRunning() const
{
    return d->thread.isRunning() && d->port != 0;
}

quint16 HttpTestServer::port() const
{
    return d->port;
}

QString HttpTestServer::errorString() const
{
    QMutexLocker locker(&d->mutex);
    return d->error;
}

QString HttpTestServer::urlString(const QString &pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d->port.load()).arg(pathAndQuery);
}

QUrl HttpTestServer::url(const QString &pathAndQuery) const
{
    return QUrl(urlString(pathAndQuery));
}

void HttpTestServer::route(const QByteArray &method, const QByteArray &path,
                           const HttpTestResponse &response)
{
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void HttpTestServer::route(const QByteArray &method, const QByteArray &path, const Handler &handler)
{
    QMutexLocker locker(&d->mutex);
    for (Private::Route &existing : d->routes) {
        if (existing.method == method && existing.path == path) {
            existing.handler = handler;
            return;
        }
    }
    d->routes.append({method, path, handler});
}

void HttpTestServer::clearRoutes()
{
    QMutexLocker locker(&d->mutex);
    d->routes.clear();
}

void HttpTestServer::setHandler(const Handler &handler)
{
    QMutexLocker locker(&d->mutex);
    d->handler = handler;
}

void HttpTestServer::setDefaultResponse(const HttpTestResponse &response)
{
    QMutexLocker locker(&d->mutex);
    d->defaultResponse = response;
}

void HttpTestServer::setBodyRecordLimit(qint64 bytes)
{
    d->bodyRecordLimit = bytes;
}

QList<RecordedRequest> HttpTestServer::requests() const
{
    // A copy of its own: one sharing the server thread's list would be detached (read) by the
    // caller while that thread appends to it in place.
    QMutexLocker locker(&d->mutex);
    QList<RecordedRequest> copy;
    copy.reserve(d->requests.size());
    for (const RecordedRequest &request : d->requests)
        copy.append(request);
    return copy;
}

RecordedRequest HttpTestServer::request(int index) const
{
    QMutexLocker locker(&d->mutex);
    return d->requests.value(index);
}

RecordedRequest HttpTestServer::lastRequest() const
{
    QMutexLocker locker(&d->mutex);
    return d->requests.isEmpty() ? RecordedRequest() : d->requests.last();
}

int HttpTestServer::requestCount() const
{
    QMutexLocker locker(&d->mutex);
    return d->requests.size();
}

bool HttpTestServer::waitForRequests(int n, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            QMutexLocker locker(&d->mutex);
            if (d->requests.size() >= n) {
                return true;
            }
            if (deadline.hasExpired()) {
                return false;
            }
            // Short waits, so the events of a client on this thread keep flowing.
            d->recorded.wait(&d->mutex, 1);
            if (d->requests.size() >= n) {
                return true;
            }
        }
        QCoreApplication::processEvents();
    }
}

void HttpTestServer::clear()
{
    QMutexLocker locker(&d->mutex);
    d->requests.clear();
}

int HttpTestServer::connectionCount() const
{
    return d->connections;
}

int HttpTestServer::openConnectionCount() const
{
    return d->openConnections;
}

void HttpTestServer::dropConnections()
{
    if (!d->thread.isRunning()) {
        return;
    }
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            qDeleteAll(d->context->findChildren<HttpTestConnection *>(QString(),
                                                                     Qt::FindDirectChildrenOnly));
        },
        Qt::BlockingQueuedConnection);
}

SignedUrlCheck HttpTestServer::verifySignedUrl(const RecordedRequest &request, const QByteArray &key)
{
    return SignedUrlCheck::verify(request, key);
}

SignedUrlCheck HttpTestServer::verifySignedUrl(const QByteArray &signedUrl, const QByteArray &key)
{
    return SignedUrlCheck::verify(signedUrl, key);
}

} // namespace tvc::test
