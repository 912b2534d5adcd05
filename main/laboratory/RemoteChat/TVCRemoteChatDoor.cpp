#include "TVCRemoteChatDoor.h"

#include "TVCRemoteChatCommon.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <sys/socket.h>

namespace {

const QByteArray kEndOfHead = QByteArrayLiteral("\r\n\r\n");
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

} // namespace

TVCRemoteChatDoor::TVCRemoteChatDoor(const QString &token, Admission admission, QObject *parent)
    : QObject(parent), m_token(token), m_admission(std::move(admission))
{
    m_server.setMaxPendingConnections(kMaxHandshakes);
    connect(&m_server, &QTcpServer::newConnection, this, &TVCRemoteChatDoor::onNewConnection);
}

TVCRemoteChatDoor::~TVCRemoteChatDoor()
{
    close();
}

bool TVCRemoteChatDoor::listen(const QHostAddress &address)
{
    return m_server.listen(address, 0);
}

void TVCRemoteChatDoor::close()
{
    m_server.close();
    const QSet<QTcpSocket *> reading = m_reading;
    m_reading.clear();
    for (QTcpSocket *socket : reading) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

int TVCRemoteChatDoor::requestHeadLength(const QByteArray &buffer)
{
    const int end = buffer.indexOf(kEndOfHead);
    if (end >= 0)
        return end + kEndOfHead.size() <= kMaxHandshakeBytes ? end : -2;
    return buffer.size() >= kMaxHandshakeBytes ? -2 : -1;
}

bool TVCRemoteChatDoor::sameSecret(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

int TVCRemoteChatDoor::judgeRequest(const QByteArray &head, const QString &token)
{
    const int lineEnd = head.indexOf("\r\n");
    const QList<QByteArray> parts = (lineEnd < 0 ? head : head.left(lineEnd)).split(' ');
    if (parts.size() != 3 || parts.at(0) != "GET" || !parts.at(1).startsWith('/') || !parts.at(2).startsWith("HTTP/"))
        return 400;
    const QUrl target(QStringLiteral("http://door") + QString::fromLatin1(parts.at(1)), QUrl::StrictMode);
    if (!target.isValid())
        return 400;
    const QUrlQuery query(target);
    const QString given = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    if (token.isEmpty() || !sameSecret(given.toUtf8(), token.toUtf8()))
        return 403;
    return 0;
}

void TVCRemoteChatDoor::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_reading.size() >= kMaxHandshakes) {
            refuse(socket, 503);
            continue;
        }
        m_reading.insert(socket);
        // Nothing beyond one request's bytes is taken in while it is judged.
        socket->setReadBufferSize(2 * kMaxHandshakeBytes);
        // A request that does not come whole in its time gets no answer.
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(kDeadlineName);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this, socket] {
            tvc_remote_chat_log(QStringLiteral("websocket door closed a connection without a whole handshake in time"));
            forget(socket);
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(kHandshakeMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (m_reading.contains(socket)) {
                forget(socket);
                socket->deleteLater();
            }
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void TVCRemoteChatDoor::onReadyRead(QTcpSocket *socket)
{
    if (!m_reading.contains(socket))
        return;
    const QByteArray buffer = socket->peek(kMaxHandshakeBytes);
    const int length = requestHeadLength(buffer);
    if (length == -1)
        return;
    if (length == -2) {
        refuse(socket, 431);
        return;
    }
    int status = judgeRequest(buffer.left(length), m_token);
    if (status == 0 && m_admission)
        status = m_admission(socket->peerAddress());
    if (status != 0) {
        refuse(socket, status);
        return;
    }
    forget(socket);
    socket->setReadBufferSize(0);
    emit admitted(socket);
}

void TVCRemoteChatDoor::refuse(QTcpSocket *socket, int status)
{
    tvc_remote_chat_log(QStringLiteral("websocket door refused a connection, status %1").arg(status));
    tvc_remote_chat_log_detail(QStringLiteral("websocket door refused { host:%1 , port:%2 } with status %3")
                                   .arg(socket->peerAddress().toString())
                                   .arg(socket->peerPort())
                                   .arg(status));
    emit refused(socket->peerAddress(), status);
    forget(socket);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status)
                  + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    // The answer goes first, then only the sending side closes: what the peer still sends is
    // read and dropped, so that closing does not reset the connection before the answer is read.
    // The peer's own close, or the time, ends it.
    const auto endSending = [socket] {
        if (socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
            ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, endSending);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kLingerMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->flush();
    endSending();
}

void TVCRemoteChatDoor::forget(QTcpSocket *socket)
{
    m_reading.remove(socket);
    socket->disconnect(this);
    delete socket->findChild<QTimer *>(kDeadlineName, Qt::FindDirectChildrenOnly);
}
