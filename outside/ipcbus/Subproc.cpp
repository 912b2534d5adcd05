/*
 * Passes requests on a handle to the endpoint its copies share, and builds that endpoint in init.
 * It exists there before any socket does, so a step that fails returns a handle with an unattached
 * endpoint, not a null one. Events come back through the endpoint's callback, wrapped in a new
 * handle.
 */
#include "Subproc.h"

#include "LinkChannel_p.h"
#include "LinkEndpoint_p.h"

#include <QLocalSocket>

namespace tvc::ipc::subproc {

Subproc::Subproc() = default;

Subproc::Subproc(std::shared_ptr<tvc::ipc::LinkEndpoint> endpoint) : d(std::move(endpoint)) {}

int Subproc::status() const
{
    return d ? d->status() : 0;
}

bool Subproc::send(int type, const QJsonObject &msg) const
{
    return d && d->send(type, msg);
}

bool Subproc::closeMain(int timeoutMs, WaitWay way) const
{
    return d && d->closePeer(timeoutMs, way);
}

bool Subproc::isMainClosed(int timeoutMs) const
{
    return d && d->isPeerClosed(timeoutMs);
}

bool Subproc::raiseMain() const
{
    return d && d->raisePeer();
}

bool Subproc::answerClose(qint64 requestId, bool accepted) const
{
    return d && d->answerClose(requestId, accepted);
}

qint64 Subproc::mainPid() const
{
    return d ? d->peerPid() : 0;
}

Subproc init(const Params &params)
{
    QString path = params.serverPath;
    if (path.isEmpty())
        path = qEnvironmentVariable(tvc::ipc::kLinkEnvironmentVariable);

    // The endpoint hands each event a fresh handle; a weak reference keeps it from owning itself.
    auto weak = std::make_shared<std::weak_ptr<tvc::ipc::LinkEndpoint>>();
    const Callback callback = params.callback;
    auto endpoint = std::make_shared<tvc::ipc::LinkEndpoint>(
        "sub", params.hasReceiver ? params.receiver.data() : nullptr,
        [weak, callback](Event event, const QHash<QString, QVariant> &map) {
            // The lock fails before weak is set below or once the last handle is gone, and the
            // event is dropped. While held, it keeps the endpoint alive through the callback.
            if (auto strong = weak->lock(); strong && callback)
                callback(Subproc(strong), event, map);
        });
    *weak = endpoint;
    // A QPointer turns null when its object dies, so hasReceiver tells a destroyed receiver from
    // one never given.
    if (params.hasReceiver && !params.receiver)
        return Subproc(endpoint); // the receiver is gone already: nothing could be delivered
    if (path.isEmpty())
        return Subproc(endpoint);

    auto *socket = new QLocalSocket;
    socket->connectToServer(path);
    if (!socket->waitForConnected(params.connectTimeoutMs)) {
        delete socket;
        return Subproc(endpoint);
    }
    auto *channel = new tvc::ipc::LinkChannel(socket);
    if (!channel->isOpen()) {
        delete channel;
        return Subproc(endpoint);
    }
    endpoint->attach(channel);
    // The hello gets a full time-out of its own: at 2000 ms, init can block for about 4000. The
    // handle is returned even without a hello.
    endpoint->waitForHello(params.connectTimeoutMs);
    return Subproc(endpoint);
}

} // namespace tvc::ipc::subproc
