// What a device that presented the opening's token sends the remote chat's WebSocket server
// after its handshake: frames of any kind (masked or not, fragmented, control frames, lengths
// that lie) and the JSON messages in them, read by the real server on loopback. Whatever came,
// the server lets the device go once it leaves, and the next device gets in as before.

#include "FuzzSupport.h"

#include "TVCRemoteChatWebSocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace {

TVCRemoteChatWebSocketServer *g_server = nullptr;
QByteArray g_handshake;

// Runs the event loop (the server lives on this thread) until done, or false after a long time.
bool waitFor(const std::function<bool()> &done)
{
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    g_server = new TVCRemoteChatWebSocketServer(QStringLiteral("RC_WebSocketServer"), nullptr);
    if (!g_server->startServer(QHostAddress(QHostAddress::LocalHost)))
        tvc::fuzz::fault("the server did not start");
    g_handshake = "GET /?token=" + g_server->token().toLatin1()
                  + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    QTcpSocket device;
    device.connectToHost(QHostAddress::LocalHost, quint16(g_server->port()));
    QByteArray answer;
    device.write(g_handshake);
    if (!waitFor([&] {
            answer += device.readAll();
            return answer.contains("\r\n\r\n") || device.state() == QAbstractSocket::UnconnectedState;
        }))
        tvc::fuzz::fault("no answer to the handshake");
    if (!answer.startsWith("HTTP/1.1 101"))
        tvc::fuzz::fault("a device with the token was refused", QString::fromLatin1(answer.left(64)));
    if (!waitFor([&] { return g_server->clientCount() == 1; }))
        tvc::fuzz::fault("the server did not take the device");

    device.write(reinterpret_cast<const char *>(data), qint64(size));
    device.disconnectFromHost();
    if (!waitFor([&] {
            device.readAll();
            return device.state() == QAbstractSocket::UnconnectedState && g_server->clientCount() == 0;
        }))
        tvc::fuzz::fault("a device that left is still held");
    // The sockets the server let go are deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!g_server->isRunning())
        tvc::fuzz::fault("the server stopped");
    return 0;
}
