#pragma once
// One request as the HttpTestServer received it: the wire form and the parsed parts a test checks.

#include "MultipartPart.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace tvc::test {

class RecordedRequest {
public:
    QByteArray method;
    QByteArray target;      // the request-target exactly as sent, e.g. "/a/b?x=1%202"
    QByteArray path;        // the target up to "?", still percent-encoded
    QByteArray query;       // the target after "?", still percent-encoded
    QByteArray httpVersion; // "HTTP/1.1"
    // The URL the client addressed: "http://" + Host + target (the target itself when absolute).
    QByteArray url;
    // Items of the query, split at "&" and the first "=", percent-decoded as UTF-8; "+" stays "+".
    QList<QPair<QString, QString>> queryItems;
    // Raw names and values in arrival order (values without surrounding blanks); the trailer
    // fields of a chunked body come last.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The body after removing chunked framing; holds at most the server's body record limit.
    QByteArray body;
    qint64 bodySize = 0; // the full body size, also beyond the record limit
    bool chunked = false;
    // Request line, headers and body bytes as received (chunk framing included), within the limit.
    QByteArray raw;
    int connection = 0;        // 1-based number of the TCP connection it came on
    int indexInConnection = 0; // 0 for the first request of its connection
    QDateTime received;        // when the request was complete
    qint64 receivedMs = 0;     // the same, in milliseconds since the server was made (monotonic)

    // First value of a header, name compared case-insensitively; empty when absent.
    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headerValues(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    QString queryValue(const QString &name) const;
    QStringList queryValues(const QString &name) const;
    bool hasQueryItem(const QString &name) const;

    // The body read as application/x-www-form-urlencoded, decoded like the query.
    QList<QPair<QString, QString>> formItems() const;
    // The body read as multipart with the boundary of the Content-Type header.
    QList<MultipartPart> multipartParts() const;

    // Splits and percent-decodes a query or form text.
    static QList<QPair<QString, QString>> decodeItems(const QByteArray &text);
};

} // namespace tvc::test
