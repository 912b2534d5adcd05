// The launcher link's frames as one end reads them from its peer: a 4-byte length, then a JSON
// body, any number of times, arriving in two reads cut where the first byte says. Each input gets
// a fresh connected socket pair of this user, as the link's own connections are.

#include "FuzzSupport.h"

#include "LinkChannel_p.h"
#include "LinkEndpoint_p.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace {

QObject *g_receiver = nullptr;

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return; // the reading end closed the link
        data += n;
        size -= size_t(n);
    }
}

// What a listener takes from the events: the message's type and body.
void deliver(tvc::ipc::Event event, const QHash<QString, QVariant> &params)
{
    if (event == tvc::ipc::EventMessage) {
        const int type = params.value(QStringLiteral("type")).toInt();
        const QJsonObject msg = params.value(QStringLiteral("msg")).toJsonObject();
        (void)type;
        (void)msg.keys();
    } else {
        (void)params.value(QStringLiteral("pid")).toLongLong();
        (void)params.value(QStringLiteral("requestId")).toLongLong();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_receiver = new QObject;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        tvc::fuzz::fault("socketpair failed");
    auto *socket = new QLocalSocket;
    socket->setSocketDescriptor(fds[0]);
    {
        tvc::ipc::LinkEndpoint endpoint("main", g_receiver, deliver);
        auto *channel = new tvc::ipc::LinkChannel(socket);
        if (!channel->isOpen())
            tvc::fuzz::fault("a peer of this user was refused");
        endpoint.attach(channel);

        const char *bytes = reinterpret_cast<const char *>(data);
        const size_t body = size > 0 ? size - 1 : 0;
        const size_t cut = size > 0 ? body * data[0] / 255 : 0;
        if (cut > 0) {
            writeAll(fds[1], bytes + 1, cut);
            if (channel->isOpen())
                socket->waitForReadyRead(1000);
        }
        writeAll(fds[1], bytes + 1 + cut, body - cut);
        ::shutdown(fds[1], SHUT_WR);
        // Reads to the end of what the peer sent, or until the channel gives the link up.
        while (channel->isOpen() && socket->waitForReadyRead(5000)) {
        }
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ::close(fds[1]);
    return 0;
}
