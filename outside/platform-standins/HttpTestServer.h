#pragma once
// A loopback HTTP/1.1 server for tests: it runs on a thread of its own, records every request and
// answers as the test scripts it (routes, a handler, or 404), including slow, stalled, silent and
// dropped answers.

#include "HttpTestResponse.h"
#include "MultipartPart.h"
#include "RecordedRequest.h"
#include "SignedUrlCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace tvc::test {

class HttpTestServer {
public:
    using Response = HttpTestResponse;
    // Called on the server thread for every request that no route takes; it must not block, as
    // the server answers nothing while it runs (use HttpTestResponse::delayed for slow answers).
    using Handler = std::function<HttpTestResponse(const RecordedRequest &)>;

    HttpTestServer();
    ~HttpTestServer(); // stops the server
    HttpTestServer(const HttpTestServer &) = delete;
    HttpTestServer &operator=(const HttpTestServer &) = delete;

    // Listens on a free port of 127.0.0.1 and returns it; 0 on failure, see errorString().
    quint16 start();
    // Closes every connection and joins the server thread; stalled and silent answers end here.
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString errorString() const;

    // "http://127.0.0.1:PORT" + pathAndQuery.
    QString urlString(const QString &pathAndQuery = QStringLiteral("/")) const;
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Routes take precedence over the handler; a route with an empty method takes any method, and
    // the path is compared with the still-encoded path of the request (no query). A later route
    // for the same method and path replaces the earlier one.
    void route(const QByteArray &method, const QByteArray &path, const HttpTestResponse &response);
    void route(const QByteArray &method, const QByteArray &path, const Handler &handler);
    void clearRoutes();
    void setHandler(const Handler &handler);
    // The answer when neither a route nor the handler applies; 404 at first.
    void setDefaultResponse(const HttpTestResponse &response);
    // Bytes of each request body kept in the record (bodySize still counts all); negative: all.
    void setBodyRecordLimit(qint64 bytes);

    // The requests recorded so far, in the order they were complete. Safe from any thread.
    QList<RecordedRequest> requests() const;
    RecordedRequest request(int index) const;
    RecordedRequest lastRequest() const;
    int requestCount() const;
    // Waits until at least n requests were recorded, processing the calling thread's events
    // meanwhile (a client on this thread keeps working); false on timeout. Never call it from a
    // handler.
    bool waitForRequests(int n, int timeoutMs = 5000) const;
    void clear();

    int connectionCount() const;     // connections accepted so far
    int openConnectionCount() const; // connections open now
    // Drops every open connection, as a server restart would.
    void dropConnections();

    // The check of "msgpad" and "md" on the URL the request addressed.
    static SignedUrlCheck verifySignedUrl(const RecordedRequest &request, const QByteArray &key);
    static SignedUrlCheck verifySignedUrl(const QByteArray &signedUrl, const QByteArray &key);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace tvc::test
