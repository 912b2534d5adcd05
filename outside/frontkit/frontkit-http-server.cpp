#include "frontkit-http-server.h"

#include "tracelog.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr const char *kModule = "frontkit";
// A request line and headers beyond this are no sign-in redirect.
constexpr int kMaxRequestBytes = 16 * 1024;
// A connection that sends no whole request in this time is closed.
constexpr int kRequestTimeoutMs = 10000;

QByteArray page(const QString &text)
{
    return QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>TalvoCast</title></head>"
                             "<body><p>")
           + text.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</p></body></html>");
}

void answer(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &body)
{
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    reply += "Content-Type: text/html; charset=utf-8\r\n";
    reply += "Cache-Control: no-store\r\n";
    reply += "Connection: close\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    reply += body;
    socket->write(reply);
    socket->disconnectFromHost();
}

// One server for one sign-in; it goes once the awaited request came.
class CallbackServer : public QObject {
public:
    CallbackServer(const QByteArray &path, const tvc_http_server_cb &callback, const std::function<void()> &expired,
                   int waitMs)
        : QObject(QCoreApplication::instance()), m_path(path), m_callback(callback), m_expired(expired)
    {
        setObjectName(QStringLiteral("tvcCallbackServer"));
        connect(&m_server, &QTcpServer::newConnection, this, &CallbackServer::accept);
        m_wait.setSingleShot(true);
        m_wait.setInterval(waitMs);
        connect(&m_wait, &QTimer::timeout, this, &CallbackServer::expire);
    }

    static CallbackServer *find(const QString &address)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        for (QObject *child : app->children()) {
            auto *server = dynamic_cast<CallbackServer *>(child);
            if (server && server->m_server.isListening() && server->address() == address)
                return server;
        }
        return nullptr;
    }

    bool listen()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return false;
        m_wait.start();
        return true;
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void expire()
    {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "sign-in callback server closed: no redirect within %d s",
                 m_wait.interval() / 1000);
        m_server.close();
        const std::function<void()> expired = m_expired;
        deleteLater();
        if (expired)
            expired();
    }

    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(kRequestTimeoutMs, socket, [guard]() {
                if (guard)
                    guard->abort();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray buffer = socket->property("tvcRequest").toByteArray() + socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer.size() > kMaxRequestBytes)
                answer(socket, 431, "Request Header Fields Too Large", QByteArray());
            else
                socket->setProperty("tvcRequest", buffer);
            return;
        }
        socket->setProperty("tvcRequest", QVariant());
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/")) {
            answer(socket, 400, "Bad Request", QByteArray());
            return;
        }
        const QUrl target(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(requestLine.at(1)));
        if (requestLine.at(0) != "GET" || !target.isValid() || target.path(QUrl::FullyEncoded).toLatin1() != m_path) {
            answer(socket, 404, "Not Found", QByteArray());
            return;
        }
        QJsonObject query;
        const QUrlQuery items(target);
        for (const auto &item : items.queryItems(QUrl::FullyDecoded))
            if (!query.contains(item.first))
                query.insert(item.first, item.second);
        const bool awaited = m_callback(address(), query);
        if (!awaited) {
            tvc_warn(false, kModule, __FILE__, __LINE__, 0, "sign-in callback: a request that was not awaited, ignored");
            answer(socket, 400, "Bad Request",
                   page(QCoreApplication::translate("frontkit", "SignIn.Callback.Invalid")));
            return;
        }
        answer(socket, 200, "OK", page(QCoreApplication::translate("frontkit", "SignIn.Callback.Done")));
        m_server.close();
        m_wait.stop();
        // The socket finishes its answer after the server has gone; it deletes itself once closed.
        socket->setParent(nullptr);
        deleteLater();
    }

    QTcpServer m_server;
    QTimer m_wait;
    QByteArray m_path;
    tvc_http_server_cb m_callback;
    std::function<void()> m_expired;
};

} // namespace

bool tvc_run_http_server(const char *path, QString &address, const tvc_http_server_cb &callback,
                         const std::function<void()> &expired, int waitMs)
{
    if (!path || !*path || !callback || !QCoreApplication::instance())
        return false;
    auto *server = new CallbackServer(QByteArray(path), callback, expired, std::max(waitMs, 1));
    if (!server->listen()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "the sign-in callback server could not listen");
        delete server;
        return false;
    }
    address = server->address();
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "sign-in callback server listening");
    return true;
}

void tvc_stop_http_server(const QString &address)
{
    delete CallbackServer::find(address);
}
