#include "HttpFunctions.h"

#include "Client_p.h"
#include "Library_p.h"
#include "Proxy_p.h"
#include "Request.h"
#include "Requests.h"


namespace tvc::http {

void request(const Request &request)
{
    Library::postToClient(true, [request](Client *client) { client->dispatch(request); });
}

void requests(const Requests &requests)
{
    Library::postToClient(true, [requests](Client *client) { client->dispatch(requests); });
}

Request requestFor(const QObject *receiver, const ReceiverValidator &validator)
{
    Request made;
    if (receiver)
        made.onReceiverThread(receiver, validator);
    return made;
}

Requests requestsFor(const QObject *receiver, const ReceiverValidator &validator)
{
    Requests made;
    if (receiver)
        made.onReceiverThread(receiver, validator);
    return made;
}

void abortAll(bool allowAbortCheck)
{
    Library::postToClient(true, [allowAbortCheck](Client *client) {
        emit client->proxy->abort(allowAbortCheck, QStringLiteral("Manual termination"), -1);
    });
}

void setCleanupWaitTimeout(int ms)
{
    Library::cleanupWaitTimeout.store(ms);
}

void setWorkerGroupShareCount(const QString &group, int count)
{
    if (group.isEmpty() || count <= 0) {
        return;
    }
    Library::postToClient(true, [group, count](Client *client) { client->shareCounts[group] = count; });
}

void setDefaultRequestHeadersFactory(const DefaultHeadersFactory &factory)
{
    Library::postToClient(true, [factory](Client *client) {
        std::lock_guard<std::mutex> guard(Library::mutex());
        client->defaultRequestHeadersFactory = factory;
    });
}

} // namespace tvc::http
