#pragma once
// The sockets one listener of the remote chat holds. Each is counted from its acceptance until it
// is closed or deleted, against the listener's total and a cap per peer address; a socket still
// waiting for its whole request also holds one of a few places, and when the places (or the
// total) are full the socket that has waited longest, of the address holding the most places,
// loses its place to the newcomer, so that slow senders cannot keep a device out. A socket this class closes is closed at once, after its
// reply if it has one: nothing lingers.

#include "ConnectionBudget.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <string>

class QTcpSocket;

class TVCRemoteChatSockets : public QObject {
    Q_OBJECT

public:
    enum class Entry {
        Waiting,     // counted, with a place; the socket is the caller's to read
        Full,        // not counted: the listener holds its total and no one waits to give way
        AddressFull, // not counted: the peer's address holds its cap
    };
    // Called with the socket that loses its place to a newcomer; the callee closes it with
    // close(). What it leaves open is closed afterwards.
    using Evict = std::function<void(QTcpSocket *socket)>;

    TVCRemoteChatSockets(int total, int perAddress, int places, int placesPerAddress, Evict evict,
                         QObject *parent);

    Entry enter(QTcpSocket *socket);
    // The socket's request is whole (or judged): it gives up its place and stays counted.
    void leavePlace(QTcpSocket *socket);
    bool isWaiting(QTcpSocket *socket) const;

    // Writes the reply (if any), drops what the peer sent that was not read, and closes the
    // socket now; a counted one is no longer counted. The socket is deleted later.
    void close(QTcpSocket *socket, const QByteArray &reply = QByteArray());
    // The same for a socket that enter() did not count.
    static void closeNow(QTcpSocket *socket, const QByteArray &reply = QByteArray());

    int held() const { return m_total.held(); }
    int waiting() const { return int(m_waiting.size()); }
    int total() const { return m_total.total(); }
    int places() const { return m_places.total(); }

private:
    struct Held {
        std::string peer;
        bool placed = false;
    };
    bool evictOldest();
    void release(QTcpSocket *socket);

    tvc::platform::ConnectionBudget m_total;
    tvc::platform::ConnectionBudget m_places;
    Evict m_evict;
    QHash<QTcpSocket *, Held> m_held;
    // The sockets with a place, the longest waiting first.
    QList<QTcpSocket *> m_waiting;
};
