#pragma once
// The remote chat's WebSocket server: the chat pages' connections, the user record each one
// announced, the shared common terms, and the protocol messages that concern them. Every text
// frame also goes to the remote chat manager. Only pages that present the opening's token, from
// the devices the user let join, get in (see TVCRemoteChatDoor).

#include <QAbstractSocket>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class TVCRemoteChatDoor;

class TVCRemoteChatWebSocketServer : public QObject {
    Q_OBJECT

public:
    // Limits of what a client may send and how many may connect.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr int kMaxClients = 32;

    TVCRemoteChatWebSocketServer(const QString &name, QObject *parent);
    ~TVCRemoteChatWebSocketServer() override;

    // Listens on address (port 0: the system picks one), with a new token.
    bool startServer(const QHostAddress &address);
    bool stopServer();
    QString host() const { return m_host; }
    int port() const { return m_port; }
    bool isRunning() const { return m_running; }
    int clientCount() const { return int(m_clients.size()); }
    // The origin a browser page of this opening sends ("http://host:port" of the page server);
    // a handshake with another origin is refused. Empty: no page server yet.
    void setAllowedOrigin(const QString &origin) { m_allowedOrigin = origin; }

    // The running opening's token, which a chat page presents as "token" in the query of its
    // handshake; empty while stopped.
    QString token() const { return m_token; }
    // The devices (addresses) whose pages joined this opening. The first device joins on its
    // own; another one only after the user allowed one more.
    QStringList joinedDevices() const;
    bool canJoin(const QHostAddress &address) const;
    // Whether one more device may join now.
    bool hasFreePlace() const { return m_devices.size() < m_allowedDevices; }
    void allowAnotherDevice();
    // The listener in front of the server (null before its first start).
    const TVCRemoteChatDoor *door() const { return m_door; }

    // A protocol message, as indented JSON, to every client.
    void sendToClients(const QJsonObject &message);
    void sendTextToClients(const QString &text);
    void sendCommonTerms();
    void sendLocalUsers();

signals:
    void signal_conncted(const QString &ip, int port);
    void signal_disconncted(const QString &ip, int port);
    void signal_error(const QString &ip, uint port, const QString &errorString);
    void signal_close();
    void signal_textMessageReceived(const QString &ip, uint port, const QString &message);
    // The joined devices changed, or one more may join.
    void signal_devicesChanged();
    // A page with the token came from a device that may not join.
    void signal_deviceRefused(const QString &ip);

private slots:
    void slot_newConnection();
    void slot_serverError(QWebSocketProtocol::CloseCode closeCode);
    void slot_closed();
    void slot_disconnected();
    void slot_error(QAbstractSocket::SocketError error);
    void slot_textMessageReceived(const QString &message);

private:
    bool isJoined(const QHostAddress &address) const;
    int admit(const QHostAddress &address);
    void onAdmitted(QTcpSocket *socket);

    QString m_name;
    QWebSocketServer *m_server = nullptr;
    bool m_running = false;
    QString m_host;
    int m_port = -1;
    QList<QWebSocket *> m_clients;
    QMap<QWebSocket *, QJsonObject> m_users;
    QJsonObject m_commonTerms;
    QString m_allowedOrigin;
    QString m_token;
    TVCRemoteChatDoor *m_door = nullptr;
    QList<QHostAddress> m_devices;
    int m_allowedDevices = 1;
};
