/*
 * Runs the remote chat as two servers and a window: a small web server gives out the lab's pages,
 * and a WebSocket server carries the messages to and from them. Opening creates the WebSocket
 * server, the web server and the view in that order, because each later step uses addresses of the
 * earlier ones; a failed step takes everything down again. Studio signals for live state and chat
 * become JSON messages to the clients, and client messages are echoed to the clients or passed to
 * the streaming platform. The manager outlives each opening, so its handlers must cope with
 * servers and view being absent.
 */
#include "TVCRemoteChatManage.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCChannelDataAPI.h"
#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCLaboratoryManage.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCRemoteChatSockets.h"
#include "TVCRemoteChatView.h"
#include "TVCRemoteChatWebSocketServer.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "tracelog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <util/config-file.h>

namespace {

QString proxyText(const QNetworkProxy &proxy)
{
    return QStringLiteral("{  hostname: %1 , port : %2 , proxyType : %3 }")
        .arg(proxy.hostName())
        .arg(proxy.port())
        .arg(int(proxy.type()));
}

// A visible top-level dialog is preferred; otherwise the main window's child of that name is
// taken, shown or not. The result may be null, and the warning then has no parent.
QWidget *laboratoryDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("TVCLaboratory") && widget->isVisible())
            return widget;
    }
    if (QWidget *main = tvc_get_main_view())
        return main->window()->findChild<QWidget *>(QStringLiteral("TVCLaboratory"));
    return nullptr;
}

} // namespace

// Made on the first call, which is also when the studio's signals get connected.
TVCRemoteChatManage *TVCRemoteChatManage::instance()
{
    static TVCRemoteChatManage manage;
    return &manage;
}

TVCRemoteChatManage::TVCRemoteChatManage()
{
    tvc_remote_chat_log(QStringLiteral("TVCRemoteChatManage init"));
    TVCPlatformApi *api = TVCPlatformApi::instance();
    // Queued connections run these handlers from the event loop, after the code that emitted the
    // signal has gone on. They stay for the manager's whole life; with no chat open, sendToClients
    // drops what they produce.
    connect(api, &TVCPlatformApi::liveStarted, this, [this](bool value) {
        if (!value)
            return;
        tvc_remote_chat_log(QStringLiteral("remote chat manage receive live started message"));
        sendLiveStatus(true);
    }, Qt::QueuedConnection);
    connect(api, &TVCPlatformApi::liveEnded, this, [this](bool, bool) {
        tvc_remote_chat_log(QStringLiteral("remote chat manage receive live end message"));
        sendLiveStatus(false);
    }, Qt::QueuedConnection);
    connect(api, &TVCPlatformApi::sendWebChatDataJsonObject, this, [this](const QJsonObject &data) {
        tvc_remote_chat_log(QStringLiteral("remote chat manage receive live chat message"));
        sendToClients(QJsonObject{{QStringLiteral("type"), QStringLiteral("talvoChatMessage")}, {QStringLiteral("data"), data}});
    }, Qt::QueuedConnection);
}

TVCRemoteChatManage::~TVCRemoteChatManage()
{
    tvc_remote_chat_log(QStringLiteral("TVCRemoteChatManage release"));
}

// The address set on this object comes first, then the configuration, then the first suitable
// network address. Text that is no address gives a null QHostAddress, which createWebServer turns
// into a failure instead of choosing another one.
QHostAddress TVCRemoteChatManage::listenAddress() const
{
    QString wanted = m_bindAddress;
    if (wanted.isEmpty()) {
        if (config_t *config = GetGlobalConfig())
            wanted = QString::fromUtf8(config_get_string(config, "RemoteChat", "BindAddress"));
    }
    if (!wanted.trimmed().isEmpty())
        return QHostAddress(wanted.trimmed());
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        // toIPv4Address gives 0 for an ordinary IPv6 address, so those are passed over, as is
        // 127.0.0.1.
        if (address != QHostAddress(QHostAddress::LocalHost) && address.toIPv4Address() != 0)
            return address;
    }
    // A machine without a network still serves its own browser.
    return QHostAddress(QHostAddress::LocalHost);
}

// The two texts are simply joined, so relativePath brings its own leading slash, as "/index.html"
// does. The result is not normalised; a path from a request must be checked before it is opened.
QString TVCRemoteChatManage::getLabFilePath(const QString &relativePath)
{
    return QStringLiteral("%1%2").arg(
        TVCLaboratoryManage::instance()->getLabUnzipFolderPath(TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT), relativePath);
}

void TVCRemoteChatManage::openRemoteChat()
{
    // One opening at a time: a second request only brings the existing window forward and leaves
    // servers and token as they are.
    if (m_view) {
        tvc_remote_chat_log(QStringLiteral("duplicated open remote chat method"));
        m_view->activateWindow();
        m_view->raise();
        return;
    }
    const QString id = TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT;
    if (!TVCLaboratoryManage::instance()->isLabValidForFunction(id)) {
        tvc_remote_chat_log(QStringLiteral("remote chat local dir invalid"));
        TVCAlertView::warning(laboratoryDialog(), tr("Alert.Title"), tr("laboratory.item.open.other.reason.failed.text"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        tvc_set_laboratory_status(id, false);
        return;
    }
    tvc_remote_chat_log(QStringLiteral("call open remote chat method"));
    // The order matters: createWebServer gives its origin to the WebSocket server, and
    // showRemoteChatView builds its address from both. The first failure skips the rest.
    if (createWebSocketServer() && createWebServer() && showRemoteChatView())
        return;
    // A server that was created but could not listen is still held by its member, so this also
    // frees a half-finished opening.
    closeAllServer();
    closeRemoteChatView();
}

void TVCRemoteChatManage::closeRemoteChat()
{
    tvc_remote_chat_log(QStringLiteral("call close remote chat method"));
    closeRemoteChatView();
}

bool TVCRemoteChatManage::createWebSocketServer()
{
    tvc_remote_chat_log(QStringLiteral("start create websocket server"));
    m_wsServer = new TVCRemoteChatWebSocketServer(QStringLiteral("RC_WebSocketServer"), this);
    // A new connection causes the live status to be sent through the common sendToClients path, so
    // a page that joins during a broadcast learns of it without waiting for the next change.
    connect(m_wsServer, &TVCRemoteChatWebSocketServer::signal_conncted, this,
            [this](const QString &, int) { sendLiveStatus(TVCChannelDataAPI::getInstance()->isLiving()); });
    connect(m_wsServer, &TVCRemoteChatWebSocketServer::signal_textMessageReceived, this,
            [this](const QString &, uint, const QString &message) { onWebSocketTextMessage(message); });
    const bool ok = m_wsServer->startServer(listenAddress());
    tvc_remote_chat_log(ok ? QStringLiteral("create websocket server success") : QStringLiteral("create websocket server failed"));
    return ok;
}

bool TVCRemoteChatManage::createWebServer()
{
    tvc_remote_chat_log(QStringLiteral("start create webserver"));
    // It has no parent; stopWebServer deletes it, also after a failed listen.
    m_webServer = new QTcpServer;
    const QHostAddress address = listenAddress();
    if (address.isNull()) {
        tvc_remote_chat_log(QStringLiteral("create webserver failed because the ip address is empty"));
        return false;
    }
    m_webServer->setMaxPendingConnections(kMaxPageConnections);
    // Port 0 asks the system for a free port, so the page address changes between openings and
    // must be read from the server.
    if (!m_webServer->listen(address, 0)) {
        tvc_remote_chat_log_detail(QStringLiteral("create webserver failed because listen { host:%1 , port:%2 } failed")
                                       .arg(address.toString())
                                       .arg(0));
        tvc_remote_chat_log(QStringLiteral("webserver listen failed"));
        return false;
    }
    tvc_remote_chat_log(QStringLiteral("webserver listen success"));
    connect(m_webServer, &QObject::destroyed, [] { tvc_remote_chat_log(QStringLiteral("webserver released")); });
    connect(m_webServer, &QTcpServer::acceptError, this, [](QAbstractSocket::SocketError error) {
        tvc_remote_chat_log(QStringLiteral("webserver status: webserver accept error %1").arg(int(error)));
    });
    QTcpServer *server = m_webServer;
    // Every connection counts against the server's bound until it ends; an idle one gives its
    // place to a newcomer when all are taken.
    auto *sockets = new TVCRemoteChatSockets(kMaxPageConnections, kMaxPageConnectionsPerAddress, kMaxPageConnections,
                                             kMaxPageConnectionsPerAddress, [](QTcpSocket *) {
        TVC_REMOTE_CHAT_REFUSED("page server, an idle connection gave its place");
    }, server);
    // The keeper is the server's child and ends with it. onWebServerReadyRead therefore takes it
    // through a guarded pointer and checks it first.
    m_pageSockets = sockets;
    connect(server, &QTcpServer::newConnection, this, [this, server, sockets]() {
        // One signal may stand for several connections, so the queue is emptied each time.
        while (server->hasPendingConnections()) {
            QTcpSocket *socket = server->nextPendingConnection();
            const TVCRemoteChatSockets::Entry entry = sockets->enter(socket);
            if (entry != TVCRemoteChatSockets::Entry::Waiting) {
                TVC_REMOTE_CHAT_REFUSED(entry == TVCRemoteChatSockets::Entry::Full
                                            ? "page server, too many connections"
                                            : "page server, too many connections of one address");
                TVCRemoteChatSockets::closeNow(socket);
                continue;
            }
            // A connection that sends nothing useful is not kept open for ever.
            auto *idle = new QTimer(socket);
            idle->setSingleShot(true);
            // The keeper is the receiver and the timer is the socket's child, so the timeout
            // cannot fire once either is gone.
            connect(idle, &QTimer::timeout, sockets, [sockets, socket] {
                TVC_REMOTE_CHAT_REFUSED("page server, an idle connection ended");
                sockets->close(socket);
            });
            // Started once and not restarted by arriving data, so a client that sends a byte now
            // and then gains no extra time.
            idle->start(kIdleMs);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onWebServerReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    tvc_remote_chat_log_detail(QStringLiteral("application proxy info ") + proxyText(QNetworkProxy::applicationProxy()));
    tvc_remote_chat_log_detail(QStringLiteral("webserver proxy info ") + proxyText(m_webServer->proxy()));
    tvc_remote_chat_log_detail(QStringLiteral("create webserver success, listen info { host:%1 , port:%2 }")
                                   .arg(m_webServer->serverAddress().toString())
                                   .arg(m_webServer->serverPort()));
    tvc_remote_chat_log(QStringLiteral("create webserver success"));
    // The chat page is loaded from this server, so a browser names this host and port as the
    // origin when the page opens its WebSocket. The port is known only after listen, which is why
    // it is set here and not when the WebSocket server is made.
    if (m_wsServer) {
        m_wsServer->setAllowedOrigin(QStringLiteral("http://%1:%2")
                                         .arg(m_webServer->serverAddress().toString())
                                         .arg(m_webServer->serverPort()));
    }
    return true;
}

// Answers one request per connection. It may run several times while the request line is still
// arriving; once the line is accepted the socket leaves its waiting place, and the check at the
// top ignores whatever follows, such as the remaining headers.
void TVCRemoteChatManage::onWebServerReadyRead(QTcpSocket *socket)
{
    QPointer<TVCRemoteChatSockets> sockets = m_pageSockets;
    if (!sockets || !sockets->isWaiting(socket))
        return;
    QString requestLine;
    while (socket->canReadLine()) {
        // The two extra bytes let an overlong line come back longer than the limit instead of cut
        // to fit it. The line end counts in this size.
        const QByteArray line = socket->readLine(kMaxRequestLine + 2);
        if (line.size() > kMaxRequestLine) {
            TVC_REMOTE_CHAT_REFUSED("page server, request line too long");
            sockets->close(socket);
            return;
        }
        const QString text = QString::fromUtf8(line).trimmed();
        // Lines with another beginning are read and dropped, and the search goes on with the next
        // whole line.
        if (text.startsWith(QLatin1String("POST")) || text.startsWith(QLatin1String("GET"))) {
            requestLine = text;
            break;
        }
    }
    if (requestLine.isEmpty()) {
        // No whole line is left here, so these bytes are an unfinished one. Up to the limit it may
        // still be completed by the next readyRead.
        if (socket->bytesAvailable() > kMaxRequestLine) {
            TVC_REMOTE_CHAT_REFUSED("page server, request line too long");
            sockets->close(socket);
        }
        return;
    }
    const QStringList parts = requestLine.split(QLatin1Char(' '));
    // A line without exactly three parts gets no answer; the socket stays waiting until a usable
    // line comes or its idle timer ends it.
    if (parts.size() != 3)
        return;
    // From here a newcomer can no longer take this connection's place in the middle of the answer.
    sockets->leavePlace(socket);
    // "/index.html?lang=en" becomes "/index.html", so the guide page's parameters play no part in
    // finding the file.
    QString path = parts.at(1).section(QLatin1Char('?'), 0, 0);
    if (path.isEmpty())
        path = parts.at(1);
    // What the peer sent is logged by its kind and size, never as it is.
    const QString method = parts.at(0) == QLatin1String("GET") || parts.at(0) == QLatin1String("POST")
                               ? parts.at(0)
                               : QStringLiteral("another method");
    tvc_remote_chat_log_detail(QStringLiteral("webserver receive new connection, receive data is %1, %2 bytes")
                                   .arg(method)
                                   .arg(requestLine.toUtf8().size()));
    QString file = getLabFilePath(path);
    // Only files of the lab's own folder are served; anything else reads as missing.
    const QString folder = QFileInfo(getLabFilePath(QString())).canonicalFilePath();
    // The canonical path has its links and ".." steps resolved, and is empty when nothing exists
    // there. With the folder /a/lab, a request for "/../x.txt" becomes /a/x.txt and fails the
    // prefix test. The added slash matters too: without it /a/lab2/x.txt would pass.
    const QString real = QFileInfo(file).canonicalFilePath();
    const bool inside = !folder.isEmpty() && real.startsWith(folder + QLatin1Char('/')) && QFileInfo(real).isFile();
    if (!inside)
        file.clear();
    socket->write("HTTP/1.1 200 OK\n");
    tvc_remote_chat_log_detail(QStringLiteral("webserver file path is %1 , file is %2")
                                   .arg(inside ? real : QStringLiteral("(none of the lab's files)"),
                                        inside ? QStringLiteral("existed") : QStringLiteral("not existed")));
    // Matching by extension does not open the file, so a type is found for a missing one as well.
    const QString mime = QMimeDatabase().mimeTypeForFile(inside ? real : getLabFilePath(path), QMimeDatabase::MatchExtension).name();
    const QByteArray contentType = QStringLiteral("Content-Type: %1;\n").arg(mime).toUtf8();
    socket->write(contentType);
    socket->write("\n");
    tvc_remote_chat_log(QStringLiteral("webserver response %1").arg(QString::fromUtf8(contentType).trimmed()));
    // Only a file found inside the folder is opened. It is read whole into memory before it is
    // written to the socket.
    if (inside) {
        QFile body(real);
        if (body.open(QIODevice::ReadOnly))
            socket->write(body.readAll());
    }
    socket->flush();
    // The connection closes after the bytes still queued have been written. No length was sent, so
    // this close is what tells the browser that the body is complete.
    socket->disconnectFromHost();
    // If the socket is already unconnected, no later signal may come to delete it. A second
    // deleteLater on the same object does no harm.
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

// Needs both servers running, since it reads their addresses and the token. The guide page is
// checked before the window is made, so a failure leaves no view behind.
bool TVCRemoteChatManage::showRemoteChatView()
{
    tvc_remote_chat_log(QStringLiteral("start show remote chat view"));
    if (m_view) {
        m_view->show();
        tvc_remote_chat_log(QStringLiteral("show remote chat view again success"));
        return true;
    }
    if (!QFileInfo(getLabFilePath(QStringLiteral("/guidePage.html"))).isFile()) {
        tvc_remote_chat_log(QStringLiteral("remote chat view celf show local guide html file is not existed"));
        return false;
    }
    m_view = new TVCRemoteChatView(tvc_get_main_view());
    // This covers a window that goes by itself, for example closed by the user: the servers must
    // not outlive it. closeRemoteChatView removes this connection before it closes the window.
    connect(m_view, &QObject::destroyed, this, [this]() {
        tvc_remote_chat_log(QStringLiteral("receive remote chat view destroyed signal,call close all server method and global chat view pointer is nullptr"));
        closeAllServer();
        m_view = nullptr;
    });
    const QString address = m_webServer->serverAddress().toString();
    const QString chatPageUrl = QStringLiteral("http://%1:%2%3").arg(address).arg(m_webServer->serverPort()).arg(QStringLiteral("/index.html"));
    // The token goes with the address the guide page shows: whoever opens it may join.
    m_guideUrl = QStringLiteral("http://%1:%2%3?chatPageUrl=%4&wsip=%5&wsport=%6&lang=%7&token=%8")
                     .arg(address)
                     .arg(m_webServer->serverPort())
                     .arg(QStringLiteral("/guidePage.html"), chatPageUrl, m_wsServer->host())
                     .arg(m_wsServer->port())
                     .arg(tvc_get_current_language_short_str(), m_wsServer->token());
    // The view is the receiver here, so these connections end with it and a new opening does not
    // update an old window.
    connect(m_wsServer, &TVCRemoteChatWebSocketServer::signal_devicesChanged, m_view, [this] { updateDevices(); });
    connect(m_wsServer, &TVCRemoteChatWebSocketServer::signal_deviceRefused, m_view,
            [this](const QString &ip) { updateDevices(ip); });
    connect(m_view, &TVCRemoteChatView::anotherDeviceAllowed, this, [this] {
        if (m_wsServer)
            m_wsServer->allowAnotherDevice();
    });
    // The window gets its first device list here, before any device signal has come.
    updateDevices();
    m_view->openUrl(m_guideUrl);
    tvc_remote_chat_log_detail(QStringLiteral("create cef open url : %1").arg(withoutToken(m_guideUrl)));
    m_view->show();
    tvc_remote_chat_log(QStringLiteral("show remote chat view first success"));
    return true;
}

// For log lines only: the real address keeps the token, and the text passed in is not changed.
// Without a server there is no token to hide, and the text comes back as it is.
QString TVCRemoteChatManage::withoutToken(const QString &text) const
{
    const QString token = m_wsServer ? m_wsServer->token() : QString();
    return token.isEmpty() ? text : QString(text).replace(token, QStringLiteral("***"));
}

// Passes on the whole current state each time, so a missed update is made good by the next. The
// refused text is given only when a device has just been turned away.
void TVCRemoteChatManage::updateDevices(const QString &refused)
{
    if (m_view && m_wsServer)
        m_view->showDevices(m_wsServer->joinedDevices(), m_wsServer->hasFreePlace(), refused);
}

void TVCRemoteChatManage::closeRemoteChatView()
{
    if (!m_view)
        return;
    // The servers stop now, not when the view is deleted later: an opening right after this
    // one must not lose its new servers to the old view's end.
    disconnect(m_view, &QObject::destroyed, this, nullptr);
    closeAllServer();
    m_view->close();
    m_view = nullptr;
    tvc_remote_chat_log(QStringLiteral("close remote chat view and global chat view pointer is nullptr"));
}

// May be called at any time and more than once, because both stop methods return when their server
// is absent. The guide address is cleared as well, since its ports and token belong to the servers
// that have gone.
void TVCRemoteChatManage::closeAllServer()
{
    tvc_remote_chat_log(QStringLiteral("start close all server method"));
    stopWebSocketServer();
    stopWebServer();
    m_guideUrl.clear();
}

void TVCRemoteChatManage::stopWebSocketServer()
{
    if (!m_wsServer)
        return;
    tvc_remote_chat_log(QStringLiteral("call TVCRemoteChatManage stop websocket server method"));
    m_wsServer->stopServer();
    // Deleted at once and not later, so the old server is gone before a following openRemoteChat
    // creates its own.
    delete m_wsServer.data();
    m_wsServer = nullptr;
}

void TVCRemoteChatManage::stopWebServer()
{
    if (!m_webServer)
        return;
    tvc_remote_chat_log(QStringLiteral("call TVCRemoteChatManage stop webserver method"));
    m_webServer->close();
    // The page sockets and their keeper are children of the server, so deleting it also ends the
    // answers still under way.
    delete m_webServer.data();
    m_webServer = nullptr;
}

// Only two types are acted on. Text that is no JSON object has an empty type and is dropped like
// an unknown one.
void TVCRemoteChatManage::onWebSocketTextMessage(const QString &message)
{
    QJsonObject object = tvc_remote_chat_parse_json(message);
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("localChatMessageSend")) {
        // Only the type changes, from localChatMessageSend to localChatMessage; other fields go
        // back out as the client sent them.
        object.insert(QStringLiteral("type"), QStringLiteral("localChatMessage"));
        sendToClients(object);
    } else if (type == QLatin1String("talvoChatMessageSend")) {
        const QList<TVCPlatformBase *> platforms = TVCPlatformApi::instance()->getActivePlatforms();
        if (platforms.isEmpty())
            return;
        const QJsonObject data = object.value(QStringLiteral("data")).toObject();
        // The first active platform alone decides the route: service type 8 needs the notice
        // request, while anything else goes through the common chat call.
        if (platforms.first()->getServiceType() == 8)
            sendShoppingNotice(data);
        else
            TVCPlatformApi::instance()->sendChatMessage(data);
    }
}

void TVCRemoteChatManage::sendShoppingNotice(const QJsonObject &data)
{
    tvc_remote_chat_log(QStringLiteral("send keltoshopping notice api request"));
    const QList<TVCPlatformKeltoShoppingLIVE *> list = TVCPlatformApi::instance()->getPlatformKeltoShoppingLIVEList();
    // The active platform came from another list, so this one is checked for itself before its
    // first entry is used.
    if (list.isEmpty())
        return;
    TVCPlatformKeltoShoppingLIVE *platform = list.first();
    QJsonObject body = data;
    // The broadcast's id, as the platform itself sends it.
    body.insert(QStringLiteral("broadcastId"), platform->getLivingInfo().id);
    TVCKeltoShoppingLIVEAPI::sendNotice(platform, body, this, nullptr, nullptr, nullptr);
}

// The one way out to the pages. Without a server the message is dropped, not kept for a later
// opening.
void TVCRemoteChatManage::sendToClients(const QJsonObject &message)
{
    if (m_wsServer)
        m_wsServer->sendToClients(message);
}

// Wraps data as {"type": type, "data": data}, the same form in which the studio's chat messages
// are sent.
void TVCRemoteChatManage::sendMessage(const QJsonObject &data, const QString &type)
{
    sendToClients(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("data"), data}});
}

// Starts from the platform data and then sets isLiving from the argument, replacing any value
// already there. The caller knows the new state from the signal it is handling, so the argument
// wins.
void TVCRemoteChatManage::sendLiveStatus(bool isLiving)
{
    QJsonObject data = TVCPlatformApi::instance()->getWebTalvoInit(false).value(QStringLiteral("data")).toObject();
    data.insert(QStringLiteral("isLiving"), isLiving);
    sendMessage(data, QStringLiteral("liveStatus"));
}

