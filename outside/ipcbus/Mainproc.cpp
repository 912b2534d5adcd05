/*
 * Opens a local socket named after this process and passes connections to a single LinkEndpoint,
 * where a newer one replaces the last. Mainproc is a light handle: copies share one
 * MainprocPrivate, and a default-made handle answers false, 0 or an empty string. init() returns a
 * handle with an endpoint even when listening fails, so callers learn of that from isListening().
 */
#include "Mainproc.h"

#include "LinkChannel_p.h"
#include "LinkEndpoint_p.h"
#include "UserRuntime.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>

namespace tvc::ipc::mainproc {

// Members are destroyed in reverse order, so endpoint goes before server, and with it the
// newConnection handler that holds raw pointers to both.
class MainprocPrivate {
public:
    std::unique_ptr<QLocalServer> server;
    std::shared_ptr<tvc::ipc::LinkEndpoint> endpoint;
    QString path;

    ~MainprocPrivate()
    {
        if (server)
            server->close(); // removes the socket file
    }
};

Mainproc::Mainproc() = default;

Mainproc::Mainproc(std::shared_ptr<MainprocPrivate> impl) : d(std::move(impl)) {}

bool Mainproc::isListening() const
{
    return d && d->server && d->server->isListening();
}

QString Mainproc::serverPath() const
{
    return d ? d->path : QString();
}

void Mainproc::addToEnvironment(QProcessEnvironment &environment) const
{
    // Without a listening server the environment is left as it was, so no unusable path is passed
    // on.
    if (isListening())
        environment.insert(QString::fromLatin1(tvc::ipc::kLinkEnvironmentVariable), d->path);
}

int Mainproc::status() const
{
    return d ? d->endpoint->status() : 0;
}

bool Mainproc::send(int type, const QJsonObject &msg) const
{
    return d && d->endpoint->send(type, msg);
}

bool Mainproc::raiseSub() const
{
    return d && d->endpoint->raisePeer();
}

bool Mainproc::closeSub(int timeoutMs, WaitWay way) const
{
    return d && d->endpoint->closePeer(timeoutMs, way);
}

bool Mainproc::isSubClosed(int timeoutMs) const
{
    return d && d->endpoint->isPeerClosed(timeoutMs);
}

bool Mainproc::answerClose(qint64 requestId, bool accepted) const
{
    return d && d->endpoint->answerClose(requestId, accepted);
}

qint64 Mainproc::subPid() const
{
    return d ? d->endpoint->peerPid() : 0;
}

Mainproc init(const Params &params)
{
    auto impl = std::make_shared<MainprocPrivate>();
    // The endpoint stores the callback and is itself owned by impl; a shared_ptr captured there
    // would form a cycle that keeps the link alive for good.
    std::weak_ptr<MainprocPrivate> weak = impl;
    const Callback callback = params.callback;
    impl->endpoint = std::make_shared<tvc::ipc::LinkEndpoint>(
        "main", params.hasReceiver ? params.receiver.data() : nullptr,
        [weak, callback](Event event, const QHash<QString, QVariant> &map) {
            // An event still queued when the last handle goes is dropped; otherwise the lock keeps
            // the link alive during the callback.
            if (auto strong = weak.lock(); strong && callback)
                callback(Mainproc(strong), event, map);
        });

    const QString dir = tvc::platform::userRuntimeDir();
    if (dir.isEmpty())
        return Mainproc(impl);
    QString name = params.name;
    // Keeps separators out of the file name: "My App/1" becomes "My_App_1", and process 4242
    // listens on ipcbus-My_App_1-4242.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    impl->path = QStringLiteral("%1/ipcbus-%2-%3").arg(dir, name).arg(QCoreApplication::applicationPid());

    impl->server = std::make_unique<QLocalServer>();
    // Has to be set before listen(), which creates the socket with these access rights.
    impl->server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(impl->path); // a stale file of an earlier process of this id
    if (!impl->server->listen(impl->path)) {
        impl->server.reset();
        return Mainproc(impl);
    }
    QLocalServer *server = impl->server.get();
    tvc::ipc::LinkEndpoint *endpoint = impl->endpoint.get();
    QObject::connect(server, &QLocalServer::newConnection, endpoint, [server, endpoint] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            auto *channel = new tvc::ipc::LinkChannel(socket);
            if (channel->isOpen())
                endpoint->attach(channel);
            else
                delete channel; // a peer of another user
        }
    });
    return Mainproc(impl);
}

} // namespace tvc::ipc::mainproc
