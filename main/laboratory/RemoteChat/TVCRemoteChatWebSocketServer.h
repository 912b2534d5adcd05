#pragma once
// The remote chat's WebSocket server: the chat pages' connections, the user record each one
// announced, the shared common terms, and the protocol messages that concern them. Every text
// frame also goes to the remote chat manager.

#include <QAbstractSocket>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>

class QWebSocket;
class QWebSocketServer;

class TVCRemoteChatWebSocketServer : public QObject {
    Q_OBJECT

public:
    // Limits of what a client may send and how many may connect.
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr int kMaxClients = 32;

    TVCRemoteChatWebSocketServer(const QString &name, QObject *parent);
    ~TVCRemoteChatWebSocketServer() override;

    // Listens on address (port 0: the system picks one).
    bool startServer(const QHostAddress &address);
    bool stopServer();
    QString host() const { return m_host; }
    int port() const { return m_port; }
    bool isRunning() const { return m_running; }
    int clientCount() const { return int(m_clients.size()); }
    // The origin a browser page of this opening sends ("http://host:port" of the page server);
    // a handshake with another origin is refused. Empty: no page server yet.
    void setAllowedOrigin(const QString &origin) { m_allowedOrigin = origin; }

    void sendTextToClients(const QString &text);
    void sendCommonTerms();
    void sendLocalUsers();

signals:
    void signal_conncted(const QString &ip, int port);
    void signal_disconncted(const QString &ip, int port);
    void signal_error(const QString &ip, uint port, const QString &errorString);
    void signal_close();
    void signal_textMessageReceived(const QString &ip, uint port, const QString &message);

private slots:
    void slot_newConnection();
    void slot_serverError(QWebSocketProtocol::CloseCode closeCode);
    void slot_closed();
    void slot_disconnected();
    void slot_error(QAbstractSocket::SocketError error);
    void slot_textMessageReceived(const QString &message);

private:
    QString m_name;
    QWebSocketServer *m_server = nullptr;
    bool m_running = false;
    QString m_host;
    int m_port = -1;
    QList<QWebSocket *> m_clients;
    QMap<QWebSocket *, QJsonObject> m_users;
    QJsonObject m_commonTerms;
    QString m_allowedOrigin;
};
