#include "TVCRemoteChatSockets.h"

#include <algorithm>

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>

#include <sys/socket.h>

using tvc::platform::ConnectionBudget;

namespace {

// Gives a socket's count back when the socket is deleted, whoever deletes it. A child of the
// socket, not a connection to its destroyed(): what the socket is handed on to may cut its
// connections.
class CountTag : public QObject {
public:
    CountTag(QTcpSocket *socket, std::function<void()> gone) : QObject(socket), m_gone(std::move(gone)) {}
    ~CountTag() override
    {
        if (m_gone)
            m_gone();
    }

private:
    std::function<void()> m_gone;
};

} // namespace

TVCRemoteChatSockets::TVCRemoteChatSockets(int total, int perAddress, int places, int placesPerAddress, Evict evict,
                                           QObject *parent)
    : QObject(parent), m_total(total, perAddress), m_places(places, placesPerAddress), m_evict(std::move(evict))
{
}

TVCRemoteChatSockets::Entry TVCRemoteChatSockets::enter(QTcpSocket *socket)
{
    const std::string peer = socket->peerAddress().toString().toStdString();
    // A peer at its cap is refused before anyone else gives way to it.
    if (m_total.heldBy(peer) >= m_total.perAddress() || m_places.heldBy(peer) >= m_places.perAddress())
        return Entry::AddressFull;
    ConnectionBudget::Verdict verdict = m_total.take(peer);
    if (verdict == ConnectionBudget::Verdict::Full && evictOldest())
        verdict = m_total.take(peer);
    if (verdict != ConnectionBudget::Verdict::Taken)
        return verdict == ConnectionBudget::Verdict::AddressFull ? Entry::AddressFull : Entry::Full;
    ConnectionBudget::Verdict place = m_places.take(peer);
    if (place == ConnectionBudget::Verdict::Full && evictOldest())
        place = m_places.take(peer);
    if (place != ConnectionBudget::Verdict::Taken) {
        m_total.give(peer);
        return place == ConnectionBudget::Verdict::AddressFull ? Entry::AddressFull : Entry::Full;
    }
    m_held.insert(socket, Held{peer, true});
    m_waiting.append(socket);
    // Sockets handed on (an admitted page) are counted until they are deleted.
    const QPointer<TVCRemoteChatSockets> self(this);
    new CountTag(socket, [self, socket] {
        if (self)
            self->release(socket);
    });
    return Entry::Waiting;
}

void TVCRemoteChatSockets::leavePlace(QTcpSocket *socket)
{
    const auto found = m_held.find(socket);
    if (found == m_held.end() || !found->placed)
        return;
    found->placed = false;
    m_places.give(found->peer);
    m_waiting.removeOne(socket);
}

bool TVCRemoteChatSockets::isWaiting(QTcpSocket *socket) const
{
    const auto found = m_held.constFind(socket);
    return found != m_held.cend() && found->placed;
}

bool TVCRemoteChatSockets::evictOldest()
{
    if (m_waiting.isEmpty())
        return false;
    // The longest waiter of the address that holds the most places gives way: a flood of one
    // address's reconnects then evicts its own sockets, never a device's single slow request.
    QHash<QString, int> places;
    int most = 0;
    for (QTcpSocket *socket : qAsConst(m_waiting))
        most = std::max(most, ++places[QString::fromStdString(m_held.value(socket).peer)]);
    QTcpSocket *oldest = m_waiting.constFirst();
    for (QTcpSocket *socket : qAsConst(m_waiting)) {
        if (places.value(QString::fromStdString(m_held.value(socket).peer)) == most) {
            oldest = socket;
            break;
        }
    }
    if (m_evict)
        m_evict(oldest);
    if (m_held.contains(oldest))
        close(oldest);
    return true;
}

void TVCRemoteChatSockets::release(QTcpSocket *socket)
{
    const auto found = m_held.find(socket);
    if (found == m_held.end())
        return;
    if (found->placed) {
        m_places.give(found->peer);
        m_waiting.removeOne(socket);
    }
    m_total.give(found->peer);
    m_held.erase(found);
}

void TVCRemoteChatSockets::close(QTcpSocket *socket, const QByteArray &reply)
{
    release(socket);
    closeNow(socket, reply);
}

void TVCRemoteChatSockets::closeNow(QTcpSocket *socket, const QByteArray &reply)
{
    // Nothing of the socket's reaches its old handlers any more.
    socket->disconnect();
    if (!reply.isEmpty() && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(reply);
        socket->flush();
    }
    // Bytes the peer sent that stay unread would make the close a reset, which may cost the peer
    // the reply; what is left in the system's buffer now goes. A peer that goes on sending gets
    // the reset.
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor >= 0) {
        char scratch[4096];
        for (int i = 0; i < 16 && ::recv(int(descriptor), scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {
        }
    }
    socket->abort();
    socket->deleteLater();
}
