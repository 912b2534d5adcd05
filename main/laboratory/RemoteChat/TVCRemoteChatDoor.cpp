/*
 * Listens for TCP connections and judges each one's request line before anything else may use the
 * socket. A new socket takes a waiting place, gets a deadline and is peeked at until its head is
 * complete; then size, form, token and admission are checked in that order. A failed check ends in
 * refuse, a passed one in the admitted signal, with the door's own timer and connections removed
 * first. The socket keeper m_sockets holds the counts, and its waiting state decides whether the
 * door may still act on a socket.
 */
#include "TVCRemoteChatDoor.h"

#include "TVCRemoteChatCommon.h"
#include "TVCRemoteChatSockets.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");
// The timer's object name, by which forget finds it again among the socket's children.
const QString kDeadlineName = QStringLiteral("tvcDoorDeadline");

QByteArray reasonOf(int status)
{
    switch (status) {
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 403:
        return QByteArrayLiteral("Forbidden");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    default:
        return QByteArrayLiteral("Service Unavailable");
    }
}

QByteArray replyOf(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status)
           + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

} // namespace

// With pages 3 the four limits passed are 11, 7, 8 and 4. The callback answers a handshake that
// loses its place to a newcomer.
TVCRemoteChatDoor::TVCRemoteChatDoor(const QString &token, Admission admission, int pages, QObject *parent)
    : QObject(parent), m_token(token), m_admission(std::move(admission))
{
    // A device's own pages come only with the token: its cap is that of its pages and a few
    // handshakes, a stranger's that of the handshakes.
    m_sockets = new TVCRemoteChatSockets(
        pages + kMaxHandshakes, pages + kMaxHandshakesPerAddress, kMaxHandshakes, kMaxHandshakesPerAddress,
        [this](QTcpSocket *socket) { refuse(socket, 503, "websocket door, a slow handshake gave its place (503)"); },
        this);
    m_server.setMaxPendingConnections(kMaxHandshakes);
    connect(&m_server, &QTcpServer::newConnection, this, &TVCRemoteChatDoor::onNewConnection);
}

TVCRemoteChatDoor::~TVCRemoteChatDoor()
{
    close();
}

// Port 0 lets the system choose a free port; serverPort tells which one after this succeeds.
bool TVCRemoteChatDoor::listen(const QHostAddress &address)
{
    return m_server.listen(address, 0);
}

void TVCRemoteChatDoor::close()
{
    m_server.close();
    // Accepted sockets are children of the server, so they can be found here. Only those still
    // waiting are closed; an admitted one now belongs to its receiver.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        if (m_sockets->isWaiting(socket))
            m_sockets->close(socket);
    }
}

int TVCRemoteChatDoor::heldSockets() const
{
    return m_sockets->held();
}

int TVCRemoteChatDoor::waitingHandshakes() const
{
    return m_sockets->waiting();
}

int TVCRemoteChatDoor::socketBound() const
{
    return m_sockets->total();
}

int TVCRemoteChatDoor::requestHeadLength(const QByteArray &buffer)
{
    const int end = buffer.indexOf(kEndOfHead);
    // The blank line's four bytes count towards the limit: a head of 8188 bytes ends at 8192 and
    // passes, one of 8189 gives -2. Without a blank line, 8192 bytes are already too many.
    if (end >= 0)
        return end + kEndOfHead.size() <= kMaxHandshakeBytes ? end : -2;
    return buffer.size() >= kMaxHandshakeBytes ? -2 : -1;
}

bool TVCRemoteChatDoor::sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Every byte pair is compared and the differences gathered, with no early exit. "abc" and
    // "abd" leave 0x63 ^ 0x64 = 7, so they differ. Only unequal lengths return early.
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

int TVCRemoteChatDoor::judgeRequest(const QByteArray &head, const QString &token)
{
    const int lineEnd = head.indexOf("\r\n");
    // "GET /?token=abc HTTP/1.1" splits into three parts; a second space in a row makes a fourth
    // and gives 400.
    const QList<QByteArray> parts = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    if (parts.size() != 3 || parts.at(0) != "GET" || !parts.at(1).startsWith('/') || !parts.at(2).startsWith("HTTP/"))
        return 400;
    // The host is only a filler that makes the target a full URL, so that its query can be parsed.
    const QUrl target(QStringLiteral("http://door") + QString::fromLatin1(parts.at(1)), QUrl::StrictMode);
    if (!target.isValid())
        return 400;
    const QUrlQuery query(target);
    const QString given = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    // An empty expected token admits nobody, even a request whose token is empty too.
    if (token.isEmpty() || !sameSecret(given.toUtf8(), token.toUtf8()))
        return 403;
    return 0;
}

void TVCRemoteChatDoor::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Here continue goes on to the next connection, while break only leaves the switch and
        // starts the handshake.
        switch (m_sockets->enter(socket)) {
        case TVCRemoteChatSockets::Entry::Full:
            TVC_REMOTE_CHAT_REFUSED("websocket door, too many connections (503)");
            emit refused(socket->peerAddress(), 503);
            TVCRemoteChatSockets::closeNow(socket, replyOf(503));
            continue;
        case TVCRemoteChatSockets::Entry::AddressFull:
            TVC_REMOTE_CHAT_REFUSED("websocket door, too many connections of one address (503)");
            emit refused(socket->peerAddress(), 503);
            TVCRemoteChatSockets::closeNow(socket, replyOf(503));
            continue;
        case TVCRemoteChatSockets::Entry::Waiting:
            break;
        }
        // Nothing beyond one request's bytes is taken in while it is judged.
        socket->setReadBufferSize(2 * kMaxHandshakeBytes);
        // A request that does not come whole in its time gets no answer.
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(kDeadlineName);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] {
            TVC_REMOTE_CHAT_REFUSED("websocket door, no whole handshake in time");
            m_sockets->close(socket);
        });
        deadline->start(kHandshakeMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_sockets->isWaiting(socket))
                m_sockets->close(socket);
        });
        // Bytes that came before readyRead was connected raise no further signal for themselves.
        // The call may refuse or hand on the socket, so nothing uses it afterwards.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TVCRemoteChatDoor::onReadyRead(QTcpSocket *socket)
{
    // A refused socket may still deliver bytes while it closes; they are ignored.
    if (!m_sockets->isWaiting(socket))
        return;
    // Peeking leaves the request in the socket for whoever receives admitted.
    const QByteArray buffer = socket->peek(kMaxHandshakeBytes);
    const int length = requestHeadLength(buffer);
    if (length == -1)
        return;
    if (length == -2) {
        refuse(socket, 431, "websocket door, request head too large (431)");
        return;
    }
    int status = judgeRequest(buffer.left(length), m_token);
    if (status != 0) {
        refuse(socket, status, status == 400 ? "websocket door, not a WebSocket request (400)"
                                             : "websocket door, no or a wrong token (403)");
        return;
    }
    // The admission is asked only after the token has matched, so a request without it never
    // reaches that callback. With no callback set, the token alone decides.
    if (m_admission)
        status = m_admission(socket->peerAddress());
    if (status != 0) {
        refuse(socket, status, status == 403 ? "websocket door, a device not let in (403)"
                                             : "websocket door, too many pages (503)");
        return;
    }
    // The deadline and the door's handlers must be gone before the socket is handed on, or the
    // door could still close a page's connection. The read buffer then becomes unlimited again.
    forget(socket);
    m_sockets->leavePlace(socket);
    socket->setReadBufferSize(0);
    emit admitted(socket);
}

void TVCRemoteChatDoor::refuse(QTcpSocket *socket, int status, const char *kind)
{
    TVC_REMOTE_CHAT_REFUSED(kind);
    emit refused(socket->peerAddress(), status);
    m_sockets->close(socket, replyOf(status));
}

void TVCRemoteChatDoor::forget(QTcpSocket *socket)
{
    socket->disconnect(this);
    // The timeout is the timer's signal, not the socket's, so disconnecting the socket does not
    // stop it; the timer itself has to go.
    delete socket->findChild<QTimer *>(kDeadlineName, Qt::FindDirectChildrenOnly);
}
