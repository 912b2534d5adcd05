#pragma once
// The front door of the remote chat's WebSocket server: it takes the TCP connections, reads the
// handshake request within its limits, and hands on only a request that carries the opening's
// token from a device the server admits. Everyone else gets an HTTP error and is closed.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

class TVCRemoteChatSockets;

class TVCRemoteChatDoor : public QObject {
    Q_OBJECT

public:
    // Handshakes read at the same time, and from one address; the bytes of one handshake
    // request, and the time from connecting to the whole request. When every place is taken the
    // handshake that has waited longest gives its place to the next connection.
    static constexpr int kMaxHandshakes = 8;
    static constexpr int kMaxHandshakesPerAddress = 4;
    static constexpr int kMaxHandshakeBytes = 8 * 1024;
    static constexpr int kHandshakeMs = 10000;

    // Whether a device with this address may join now: 0 yes, else the HTTP status it gets.
    using Admission = std::function<int(const QHostAddress &)>;

    // pages: the admitted connections the listener keeps besides its handshakes; all its sockets
    // together stay within that and the handshakes (and the process's share for one listener).
    TVCRemoteChatDoor(const QString &token, Admission admission, int pages, QObject *parent);
    ~TVCRemoteChatDoor() override;

    bool listen(const QHostAddress &address);
    void close();
    bool isListening() const { return m_server.isListening(); }
    QHostAddress serverAddress() const { return m_server.serverAddress(); }
    quint16 serverPort() const { return m_server.serverPort(); }
    // The sockets counted now (handshakes, admitted pages), and the handshakes being read.
    int heldSockets() const;
    int waitingHandshakes() const;
    int socketBound() const;

    // The status a handshake request head (up to its blank line) gets: 0 when it is a GET whose
    // query carries this token as "token", 400 for a request that is no GET line, 403 otherwise.
    static int judgeRequest(const QByteArray &head, const QString &token);
    // The bytes of the request head when the buffer holds a whole one (without the blank line);
    // -1 while it is incomplete, -2 when it cannot be a head within the limit.
    static int requestHeadLength(const QByteArray &buffer);
    // Two texts compared in a time that does not depend on where they differ.
    static bool sameSecret(const QByteArray &a, const QByteArray &b);

signals:
    // A handshake request that may go on: the socket still holds the request, unread.
    void admitted(QTcpSocket *socket);
    void refused(const QHostAddress &address, int status);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    // kind names the refusal in the log, counted once a second.
    void refuse(QTcpSocket *socket, int status, const char *kind);
    void forget(QTcpSocket *socket);

    QTcpServer m_server;
    QString m_token;
    Admission m_admission;
    TVCRemoteChatSockets *m_sockets = nullptr;
};
