/*
 * Carries JSON objects over a local socket, each as a 4-byte big-endian length followed by compact
 * JSON. Arriving bytes collect in m_buffer, and readFrames() emits every complete frame from it.
 * waitForFrame() blocks but uses the same reader, so frames that do not match are still emitted
 * meanwhile. m_closedSignalled is shared by the disconnected handler and close(), which keeps
 * closed() to one emission.
 */
#include "LinkChannel_p.h"

#include "UserRuntime.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QtEndian>

namespace tvc::ipc {

namespace {
constexpr quint32 kMaxFrame = 16 * 1024 * 1024;
}

LinkChannel::LinkChannel(QLocalSocket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    socket->setParent(this);
    // The peer is checked before any signal is connected, so a refused socket delivers no frames.
    const qintptr fd = socket->socketDescriptor();
    if (socket->state() != QLocalSocket::ConnectedState || !tvc::platform::socketPeerIsCurrentUser(fd)) {
        socket->abort();
        m_socket = nullptr;
        socket->deleteLater();
        return;
    }
    m_peerPid = tvc::platform::socketPeerProcessId(fd);
    connect(socket, &QLocalSocket::readyRead, this, [this] { readFrames(); });
    connect(socket, &QLocalSocket::disconnected, this, [this] {
        if (!m_closedSignalled) {
            m_closedSignalled = true;
            emit closed();
        }
    });
}

LinkChannel::~LinkChannel() = default;

bool LinkChannel::isOpen() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

qint64 LinkChannel::peerPid() const
{
    return m_peerPid;
}

bool LinkChannel::sendFrame(const QJsonObject &frame)
{
    if (!isOpen())
        return false;
    const QByteArray body = QJsonDocument(frame).toJson(QJsonDocument::Compact);
    QByteArray data(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), data.data());
    data += body;
    if (m_socket->write(data) != data.size())
        return false;
    // Pushes the bytes out now, as a caller that blocks next would not return to the event loop.
    m_socket->flush();
    return true;
}

void LinkChannel::readFrames()
{
    if (!m_socket)
        return;
    m_buffer += m_socket->readAll();
    while (m_buffer.size() >= 4) {
        const quint32 size = qFromBigEndian<quint32>(m_buffer.constData());
        if (size > kMaxFrame) {
            close(); // not our protocol
            return;
        }
        // A partial frame stays buffered until more bytes come. The body {"k":"raise"} is 13
        // bytes, so nothing is taken before 17 are there.
        if (static_cast<quint32>(m_buffer.size()) < 4 + size)
            return;
        // A body that is not a JSON object becomes an empty object and is still emitted.
        const QJsonObject frame = QJsonDocument::fromJson(m_buffer.mid(4, static_cast<int>(size))).object();
        m_buffer.remove(0, static_cast<int>(4 + size));
        if (m_waitMatch && !m_waitMatched && m_waitMatch(frame))
            m_waitMatched = true;
        emit frameReceived(frame);
    }
}

bool LinkChannel::waitForFrame(const std::function<bool(const QJsonObject &)> &match, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    const auto previous = m_waitMatch;
    m_waitMatch = match;
    m_waitMatched = false;
    // Bytes that have already arrived may raise no further readyRead, so they are read before
    // blocking.
    readFrames();
    while (!m_waitMatched && isOpen() && !deadline.hasExpired()) {
        if (m_socket->waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
            readFrames();
    }
    const bool matched = m_waitMatched;
    m_waitMatch = previous;
    m_waitMatched = false;
    return matched;
}

void LinkChannel::close()
{
    if (m_socket)
        m_socket->abort();
    if (!m_closedSignalled) {
        m_closedSignalled = true;
        emit closed();
    }
}

} // namespace tvc::ipc
