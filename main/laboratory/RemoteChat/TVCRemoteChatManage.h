#pragma once
// The remote chat: a lab whose pages, served to phones and computers of the local network,
// exchange chat messages with the program over WebSocket. It owns the page server, the
// WebSocket server, the view that shows the guide page, and the bridge to the live side.

#include "TVCRemoteChatCommon.h"
#include "TVCRemoteChatSockets.h"
#include "TVCRemoteChatView.h"
#include "TVCRemoteChatWebSocketServer.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTcpSocket;

class TVCRemoteChatManage : public QObject {
    Q_OBJECT

public:
    // Limits of the page server: its connections, those of one address, a request line, and how
    // long an idle connection stays (a newcomer takes the place of the oldest idle one sooner).
    static constexpr int kMaxPageConnections = 32;
    static constexpr int kMaxPageConnectionsPerAddress = 8;
    static constexpr qint64 kMaxRequestLine = 8 * 1024;
    static constexpr int kIdleMs = 10000;

    static TVCRemoteChatManage *instance();
    ~TVCRemoteChatManage() override;

    void openRemoteChat();
    void closeRemoteChat();
    void sendToClients(const QJsonObject &message);
    void sendMessage(const QJsonObject &data, const QString &type);
    void sendLiveStatus(bool isLiving);
    QString getLabFilePath(const QString &relativePath);

    // The address both servers listen on: the [RemoteChat] BindAddress setting, or, when it is
    // empty, the machine's first non-loopback IPv4 address (loopback when it has none).
    QHostAddress listenAddress() const;
    // Replaces the setting for this run (tests; loopback-only machines); empty restores it.
    void setBindAddress(const QString &address) { m_bindAddress = address; }

    TVCRemoteChatView *view() const { return m_view; }
    TVCRemoteChatWebSocketServer *webSocketServer() const { return m_wsServer; }
    QTcpServer *webServer() const { return m_webServer; }
    // The page server's connections (null while closed).
    const TVCRemoteChatSockets *pageSockets() const { return m_pageSockets; }
    // The guide page's address of the opening; empty while closed.
    QString guideUrl() const { return m_guideUrl; }

private:
    TVCRemoteChatManage();

    bool createWebSocketServer();
    bool createWebServer();
    bool showRemoteChatView();
    void closeRemoteChatView();
    void closeAllServer();
    void stopWebSocketServer();
    void stopWebServer();
    void onWebServerReadyRead(QTcpSocket *socket);
    void onWebSocketTextMessage(const QString &message);
    void sendShoppingNotice(const QJsonObject &data);
    // The text with this opening's token masked, for the log.
    QString withoutToken(const QString &text) const;
    // Shows the joined devices in the view, and the device just refused when there is one.
    void updateDevices(const QString &refused = QString());

    QPointer<TVCRemoteChatWebSocketServer> m_wsServer;
    QPointer<QTcpServer> m_webServer;
    QPointer<TVCRemoteChatSockets> m_pageSockets;
    QPointer<TVCRemoteChatView> m_view;
    QString m_bindAddress;
    QString m_guideUrl;
};
