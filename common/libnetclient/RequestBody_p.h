#pragma once
// How a request record becomes what goes on the wire: the send call by method, and the
// url-encoded and multipart form bodies.

#include <QByteArray>
#include <QString>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkReply;

namespace tvc::http {

struct RequestImpl;

class RequestBody {
public:
    // Sends the record's request on the manager; null for an unknown method.
    static QNetworkReply *send(QNetworkAccessManager *manager, RequestImpl *request);
    // The multipart body, or null when no field of the form is a file field.
    static QHttpMultiPart *multipart(RequestImpl *request);
    static QByteArray urlEncodedForm(RequestImpl *request);
    // UTF-8, then every byte but A-Z a-z 0-9 - . _ ~ as %XX.
    static QString percentEncode(const QString &text);
    // A quoted Content-Disposition parameter value: '"', CR and LF become %22, %0D and %0A.
    static QByteArray dispositionValue(const QString &text);
};

} // namespace tvc::http
