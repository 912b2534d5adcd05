// What a stranger's first bytes do at a phone control server: the input goes over a real
// loopback connection to a real connection manager, which reads, answers and closes as it does
// for a phone. Whatever the bytes, every answer is a whole frame of a command the PC sends, the
// stream's address goes only to a phone that was answered "success", and the server lets the
// connection go once the stranger has finished sending.

#include "FuzzSupport.h"

#include "ConnectionsManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace connection_space;

namespace {

ConnectionsManager *g_manager = nullptr;
int g_round = 0;

void pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); }

// Reads what is there without waiting; false once the server has closed.
bool drain(int fd, QByteArray &answers)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            answers.append(buffer, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        return false;
    }
}

void checkAnswers(const QByteArray &answers)
{
    mobile_protocol::FrameReader reader;
    reader.append(answers);
    bool paired = false;
    for (;;) {
        MobilePacket packet;
        const auto result = reader.next(packet);
        if (result == mobile_protocol::FrameReader::Result::Invalid)
            tvc::fuzz::fault("an answer of a length outside the bounds");
        if (result == mobile_protocol::FrameReader::Result::NeedMore)
            break;
        switch (packet.commandIndex) {
        case Success: paired = true; break;
        case StreamInfo:
            if (!paired)
                tvc::fuzz::fault("the stream's address went to a phone that had not paired");
            break;
        case Failure:
        case AnotherDeviceConnected:
        case DeviceInfo:
        case GetDeviceInfo:
        case Notification:
        case Disconnect: break;
        default: tvc::fuzz::fault("an answer that the PC never sends", QString::fromUtf8(packet.body));
        }
    }
    if (reader.buffered() != 0)
        tvc::fuzz::fault("an answer cut off");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    ConnectionsManager::setAddressProvider([] { return QStringList {QStringLiteral("192.168.1.20")}; });
    ConnectionsManager::setFirstMessageTimeout(1000);
    g_manager = new ConnectionsManager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    // A server of its own for each input: no pairing or hold carries over.
    const QString uuid = QStringLiteral("fuzz-%1").arg(++g_round);
    const quint16 port = g_manager->serverPortFor(uuid);
    if (!port)
        tvc::fuzz::fault("the control server did not listen");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        tvc::fuzz::fault("no connection to the control server");

    QByteArray answers;
    bool open = true;
    size_t sent = 0;
    QElapsedTimer clock;
    clock.start();
    while (open && sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += size_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            break; // the server closed the connection: a bad length
        pump();
        open = drain(fd, answers);
        if (clock.elapsed() > 20000)
            tvc::fuzz::fault("the server stopped reading");
    }
    ::shutdown(fd, SHUT_WR);
    while (open) {
        pump();
        open = drain(fd, answers);
        if (clock.elapsed() > 20000)
            tvc::fuzz::fault("the server kept a connection whose peer had finished");
    }
    ::close(fd);
    checkAnswers(answers);
    emit g_manager->sigRemoveServer(uuid);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
