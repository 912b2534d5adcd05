/*
 * Runs the chat's WebSocket side for one opening at a time. A door object listens and checks each
 * request, then hands the accepted TCP socket to a QWebSocketServer that does only the upgrade and
 * never listens itself. The upgraded client is judged once more, its address is recorded as a
 * joined device, and it receives the stored common terms. From then on its messages update the
 * shared users and terms, which are broadcast to the clients, and are passed on by signal.
 * startServer() resets the token and the devices, so both are valid for a single opening.
 */
#include "TVCRemoteChatWebSocketServer.h"

#include "TVCRemoteChatDoor.h"
#include "TVCRemoteChatCommon.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

namespace {

// 128 random bits as hex: the opening's token.
QString newToken()
{
    // Four words of 32 bits make 16 bytes, so the token is 32 hex digits and needs no escaping in
    // a URL's query. The system generator is used because the token must not be predictable.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

} // namespace

TVCRemoteChatWebSocketServer::TVCRemoteChatWebSocketServer(const QString &name, QObject *parent)
    : QObject(parent), m_name(name)
{
    tvc_remote_chat_log(QStringLiteral("TVCRemoteChatWebSocketServer websocket server init"));
    // Read once here; afterwards the copy in memory is the current one, and storageUpdate replaces
    // it and saves it.
    m_commonTerms = tvc_remote_chat_read_common_terms();
}

TVCRemoteChatWebSocketServer::~TVCRemoteChatWebSocketServer()
{
    tvc_remote_chat_log(QStringLiteral("TVCRemoteChatWebSocketServer websocket server released"));
}

// Returns false when already running, when the address is null or when the door cannot listen. The
// Qt server is created on the first call and reused by later ones, while the door is built anew
// for each opening because it carries that opening's token.
bool TVCRemoteChatWebSocketServer::startServer(const QHostAddress &address)
{
    if (m_running) {
        tvc_remote_chat_log(QStringLiteral("start websocket server failed, because it's already running"));
        return false;
    }
    if (!m_server) {
        m_server = new QWebSocketServer(m_name, QWebSocketServer::NonSecureMode, this);
        m_server->setMaxPendingConnections(kMaxClients);
        m_server->setHandshakeTimeout(TVCRemoteChatDoor::kHandshakeMs);
        connect(m_server, &QWebSocketServer::newConnection, this, &TVCRemoteChatWebSocketServer::slot_newConnection);
        connect(m_server, &QWebSocketServer::closed, this, &TVCRemoteChatWebSocketServer::slot_closed);
        connect(m_server, &QWebSocketServer::serverError, this, &TVCRemoteChatWebSocketServer::slot_serverError);
        // A page of another site in the user's browser must not reach the chat: only a handshake
        // without an Origin (a program) or with this opening's page origin is accepted.
        connect(m_server, &QWebSocketServer::originAuthenticationRequired, this,
                [this](QWebSocketCorsAuthenticator *authenticator) {
                    const QString origin = authenticator->origin();
                    // The lambda reads m_allowedOrigin at each handshake, so the origin may be set
                    // after the server has started. While it is empty, only handshakes without an
                    // Origin pass.
                    const bool allowed = origin.isEmpty() || (!m_allowedOrigin.isEmpty() && origin == m_allowedOrigin);
                    if (!allowed)
                        tvc_remote_chat_log_detail(QStringLiteral("websocket handshake refused, origin is ") + origin);
                    authenticator->setAllowed(allowed);
                });
        tvc_remote_chat_log(QStringLiteral("create websocket server object, server name is %1").arg(m_name));
        tvc_remote_chat_log(QStringLiteral("create websocket server object"));
    }
    if (address.isNull()) {
        tvc_remote_chat_log(QStringLiteral("create websocket server failed, because ip address is empty"));
        return false;
    }
    // The door listens; the Qt server only upgrades the connections it lets in.
    delete m_door;
    // A new opening starts with no joined device and one allowed, whatever the last one ended
    // with. The token must exist before the door is constructed with it.
    m_token = newToken();
    m_devices.clear();
    m_allowedDevices = 1;
    // The door asks admit() about a peer's address: 0 lets it in, another value is the HTTP status
    // of the refusal.
    m_door = new TVCRemoteChatDoor(m_token, [this](const QHostAddress &peer) { return admit(peer); }, kMaxClients, this);
    connect(m_door, &TVCRemoteChatDoor::admitted, this, &TVCRemoteChatWebSocketServer::onAdmitted);
    if (!m_door->listen(address)) {
        tvc_remote_chat_log(QStringLiteral("websocket server listen failed"));
        delete m_door;
        m_door = nullptr;
        m_token.clear();
        return false;
    }
    // Read back from the door after listening, since listen() is given an address but no port.
    m_host = m_door->serverAddress().toString();
    m_port = m_door->serverPort();
    m_running = true;
    tvc_remote_chat_log_detail(QStringLiteral("websocket server listen success, listen info { host:%1 , port:%2 }").arg(m_host).arg(m_port));
    tvc_remote_chat_log(QStringLiteral("websocket server listen success"));
    return true;
}

QStringList TVCRemoteChatWebSocketServer::joinedDevices() const
{
    QStringList devices;
    for (const QHostAddress &device : m_devices)
        devices << device.toString();
    return devices;
}

bool TVCRemoteChatWebSocketServer::isJoined(const QHostAddress &address) const
{
    for (const QHostAddress &device : m_devices) {
        // An IPv4 peer may show up as an IPv4-mapped IPv6 address. The conversion makes both forms
        // equal; otherwise one phone could count as two devices.
        if (device.isEqual(address, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

bool TVCRemoteChatWebSocketServer::canJoin(const QHostAddress &address) const
{
    // A joined device needs no free place, so it can reconnect or open a second page when the
    // others are shut out.
    return isJoined(address) || hasFreePlace();
}

void TVCRemoteChatWebSocketServer::allowAnotherDevice()
{
    if (hasFreePlace())
        return; // a free place is waiting already
    // Counts from the devices joined now, so exactly one place opens: with two joined the limit
    // becomes 3. Calling again before someone takes it returns above, so places do not pile up.
    m_allowedDevices = int(m_devices.size()) + 1;
    tvc_remote_chat_log(QStringLiteral("websocket server allows another device"));
    emit signal_devicesChanged();
}

// Capacity is checked first, so a full server answers 503 without reporting the device as refused.
// Nothing is reserved here: two devices can both get 0 for the same free place, and
// slot_newConnection() settles which one joins.
int TVCRemoteChatWebSocketServer::admit(const QHostAddress &address)
{
    if (m_clients.size() >= kMaxClients)
        return 503;
    if (!canJoin(address)) {
        emit signal_deviceRefused(address.toString());
        return 403;
    }
    return 0;
}

void TVCRemoteChatWebSocketServer::onAdmitted(QTcpSocket *socket)
{
    // A socket handed over after the stop has no server to upgrade it, so it is dropped here.
    if (!m_running || !m_server) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Once the upgrade succeeds, the client comes back through newConnection into
    // slot_newConnection().
    m_server->handleConnection(socket);
}

bool TVCRemoteChatWebSocketServer::stopServer()
{
    if (!m_running) {
        tvc_remote_chat_log(QStringLiteral("stop websocket server failed, because it's not running"));
        return false;
    }
    tvc_remote_chat_log(QStringLiteral("call TVCRemoteChatWebSocketServer close websocket server method"));
    // Cleared before the door closes, so that onAdmitted() drops whatever the door still hands
    // over.
    m_running = false;
    if (m_door)
        m_door->close();
    // With the token empty, slot_newConnection() refuses a handshake that finishes late.
    m_token.clear();
    // The clients are not closed here but in slot_closed(), which the server's closed() signal
    // runs. The server object stays for the next startServer().
    m_server->close();
    return true;
}

void TVCRemoteChatWebSocketServer::slot_newConnection()
{
    QWebSocket *socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    // Counted again because several handshakes can be under way after admit() saw room for each of
    // them.
    if (m_clients.size() >= kMaxClients) {
        tvc_remote_chat_log(QStringLiteral("websocket server refused a client, too many clients"));
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("too many clients"));
        socket->deleteLater();
        return;
    }
    // The door judged the request; two devices admitted at once are judged again here.
    const QUrlQuery query(socket->requestUrl());
    const QHostAddress peer = socket->peerAddress();
    // The empty check has to come first: after a stop, a request without a token would otherwise
    // match the cleared one.
    if (m_token.isEmpty()
        || !TVCRemoteChatDoor::sameSecret(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(),
                                          m_token.toUtf8())
        || !canJoin(peer)) {
        tvc_remote_chat_log(QStringLiteral("websocket server refused a client of another device"));
        // After a stop the refusal says nothing about the device, so it is not reported.
        if (!m_token.isEmpty())
            emit signal_deviceRefused(peer.toString());
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("not allowed"));
        socket->deleteLater();
        return;
    }
    // The device is recorded once per address, however many connections it opens. Disconnecting
    // does not remove it, so it keeps its place until the next startServer().
    if (!isJoined(peer)) {
        m_devices.append(peer);
        tvc_remote_chat_log(QStringLiteral("websocket server: a device joined"));
        emit signal_devicesChanged();
    }
    // The pending socket belongs to the Qt server until it is given a new parent here.
    socket->setParent(this);
    // A message can be split over many frames, so the frame limit alone would not bound its size;
    // both are set.
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    connect(socket, &QWebSocket::disconnected, this, &TVCRemoteChatWebSocketServer::slot_disconnected);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &TVCRemoteChatWebSocketServer::slot_error);
    connect(socket, &QWebSocket::textMessageReceived, this, &TVCRemoteChatWebSocketServer::slot_textMessageReceived);
    const QString ip = socket->peerAddress().toString();
    const int port = socket->peerPort();
    tvc_remote_chat_log_detail(QStringLiteral("websocket server receive new client connection, client info { host:%1 , port:%2 }").arg(ip).arg(port));
    tvc_remote_chat_log(QStringLiteral("websocket server receive new client connection"));
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("storageData")}, {QStringLiteral("data"), m_commonTerms}};
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented)));
    tvc_remote_chat_log(QStringLiteral("websocket server receive new client connection , send common term message"));
    // Added after the greeting, so the newcomer gets the terms on its own and joins the broadcasts
    // from here on.
    m_clients.append(socket);
    emit signal_conncted(ip, port);
}

void TVCRemoteChatWebSocketServer::slot_textMessageReceived(const QString &message)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    // Text from a socket that slot_closed() has already dropped from the list is ignored.
    if (!socket || !m_clients.contains(socket))
        return;
    const QJsonObject object = tvc_remote_chat_parse_json(message);
    const QString type = object.value(QStringLiteral("type")).toString();
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    if (type == QLatin1String("localUserAdd")) {
        // Keyed by socket: a client that sends localUserAdd again replaces its entry instead of
        // appearing twice.
        m_users.insert(socket, data);
        sendLocalUsers();
    } else if (type == QLatin1String("storageUpdate")) {
        // The terms are replaced whole, not merged, then saved and sent to all clients, the sender
        // included.
        m_commonTerms = data;
        tvc_remote_chat_save_common_terms(m_commonTerms);
        sendCommonTerms();
    }
    const QString ip = socket->peerAddress().toString();
    const uint port = socket->peerPort();
    // The text is the device's: its kind (a type of the protocol, or none) and its size only.
    static const QStringList kKnownTypes{QStringLiteral("localUserAdd"), QStringLiteral("storageUpdate"),
                                         QStringLiteral("localChatMessageSend"), QStringLiteral("talvoChatMessageSend")};
    tvc_remote_chat_log_detail(QStringLiteral("websocket server receive client { host:%1 , port:%2 } send text of type %3, %4 bytes")
                                   .arg(ip)
                                   .arg(port)
                                   .arg(kKnownTypes.contains(type) ? type : QStringLiteral("(other)"))
                                   .arg(message.toUtf8().size()));
    tvc_remote_chat_log(QStringLiteral("websocket server receive client send text"));
    // Emitted for every type, including the two handled above.
    emit signal_textMessageReceived(ip, port, message);
}

void TVCRemoteChatWebSocketServer::slot_disconnected()
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    const QString ip = socket->peerAddress().toString();
    const int port = socket->peerPort();
    tvc_remote_chat_log(QStringLiteral("client websocket disconnected"));
    tvc_remote_chat_log_detail(QStringLiteral("client websocket disconnected , host is %1 , port is %2").arg(ip).arg(port));
    // The socket leaves both containers before the broadcast, so the new member list neither names
    // it nor is sent to it. Deletion is deferred because this slot runs inside the socket's own
    // signal.
    m_clients.removeOne(socket);
    m_users.remove(socket);
    sendLocalUsers();
    socket->deleteLater();
    emit signal_disconncted(ip, port);
}

// Only reports the error; the client is removed in slot_disconnected().
void TVCRemoteChatWebSocketServer::slot_error(QAbstractSocket::SocketError error)
{
    auto *socket = qobject_cast<QWebSocket *>(sender());
    if (!socket)
        return;
    tvc_remote_chat_log(QStringLiteral("client websocket receive error , socket error string is %1 , socket error code is %2 ")
                            .arg(socket->errorString())
                            .arg(int(error)));
    tvc_remote_chat_log_detail(QStringLiteral("client websocket receive error , host is %1 , port is %2")
                                   .arg(socket->peerAddress().toString())
                                   .arg(socket->peerPort()));
    emit signal_error(socket->peerAddress().toString(), socket->peerPort(), socket->errorString());
}

void TVCRemoteChatWebSocketServer::slot_serverError(QWebSocketProtocol::CloseCode closeCode)
{
    tvc_remote_chat_log(QStringLiteral("websocket server error, close code is %1").arg(int(closeCode)));
}

void TVCRemoteChatWebSocketServer::slot_closed()
{
    tvc_remote_chat_log(QStringLiteral("websocket server receive closed message"));
    // The list is copied and emptied first, and each client is cut off from this object before it
    // is closed. Otherwise every close could run slot_disconnected() and broadcast a member list
    // to clients that are themselves about to go. Listeners get one signal_close() instead of a
    // disconnect signal per client.
    const QList<QWebSocket *> clients = m_clients;
    m_clients.clear();
    m_users.clear();
    for (QWebSocket *client : clients) {
        client->disconnect(this);
        client->close(QWebSocketProtocol::CloseCodeNormal, QString());
        client->deleteLater();
    }
    emit signal_close();
}

// Sends the complete list each time, not the change, so a client can simply replace what it has.
// When the last user is gone the array is empty.
void TVCRemoteChatWebSocketServer::sendLocalUsers()
{
    QJsonArray users;
    for (auto it = m_users.cbegin(); it != m_users.cend(); ++it)
        users.append(it.value());
    tvc_remote_chat_log(QStringLiteral("websocket server send group member info"));
    sendToClients(QJsonObject{{QStringLiteral("type"), QStringLiteral("localUserData")}, {QStringLiteral("data"), users}});
}

void TVCRemoteChatWebSocketServer::sendCommonTerms()
{
    tvc_remote_chat_log(QStringLiteral("websocket server send common term info"));
    // The same type as the greeting in slot_newConnection(), so a page handles first load and
    // later updates alike.
    sendToClients(QJsonObject{{QStringLiteral("type"), QStringLiteral("storageData")}, {QStringLiteral("data"), m_commonTerms}});
}

void TVCRemoteChatWebSocketServer::sendToClients(const QJsonObject &message)
{
    tvc_remote_chat_log(QStringLiteral("send websocket client event type is %1").arg(message.value(QStringLiteral("type")).toString()));
    // Serialised once, and the same text goes to every client.
    sendTextToClients(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Indented)));
}

void TVCRemoteChatWebSocketServer::sendTextToClients(const QString &text)
{
    // The const view keeps the loop from detaching the list, which would copy it.
    for (QWebSocket *client : std::as_const(m_clients)) {
        client->sendTextMessage(text);
        tvc_remote_chat_log_detail(QStringLiteral("send text to client { host:%1 , port:%2 }")
                                       .arg(client->peerAddress().toString())
                                       .arg(client->peerPort()));
    }
}
