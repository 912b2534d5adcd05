#include "RequestBody_p.h"

#include "RequestImpl_p.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QHttpPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace tvc::http {

namespace {

bool hasFileField(const Form &form)
{
    for (auto it = form.cbegin(); it != form.cend(); ++it) {
        if (it.value().second) {
            return true;
        }
    }
    return false;
}

} // namespace

QNetworkReply *RequestBody::send(QNetworkAccessManager *manager, RequestImpl *r)
{
    const QNetworkRequest &request = r->request;
    switch (r->method) {
    case Method::Head:
        return manager->head(request);
    case Method::Get:
        return manager->get(request);
    case Method::Delete:
        return manager->deleteResource(request);
    case Method::Post:
    case Method::Put:
    case Method::Custom:
        break;
    default:
        return nullptr;
    }

    // A form always wins over the raw body.
    QHttpMultiPart *multipartBody = nullptr;
    QByteArray data;
    if (r->form) {
        multipartBody = multipart(r);
        if (!multipartBody) {
            data = urlEncodedForm(r);
        }
    } else {
        data = r->body.value_or(QByteArray());
    }

    QNetworkReply *reply = nullptr;
    if (multipartBody) {
        if (r->method == Method::Post) {
            reply = manager->post(request, multipartBody);
        } else if (r->method == Method::Put) {
            reply = manager->put(request, multipartBody);
        } else {
            reply = manager->sendCustomRequest(request, r->customMethod.value_or(QByteArray()), multipartBody);
        }
        // The multipart body and its files go with the reply.
        multipartBody->setParent(reply);
        return reply;
    }
    if (r->method == Method::Post) {
        return manager->post(request, data);
    }
    if (r->method == Method::Put) {
        return manager->put(request, data);
    }
    return manager->sendCustomRequest(request, r->customMethod.value_or(QByteArray()), data);
}

QHttpMultiPart *RequestBody::multipart(RequestImpl *r)
{
    if (!r->form || !hasFileField(*r->form)) {
        return nullptr;
    }
    auto *multipartBody = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const QString &key : r->formOrder) {
        const auto field = r->form->value(key);
        const QByteArray name = dispositionValue(key);
        const bool isFile = field.second;
        for (const QString &value : field.first) {
            QHttpPart part;
            if (!isFile) {
                part.setHeader(QNetworkRequest::ContentDispositionHeader,
                               QByteArray("form-data; name=\"" + name + "\""));
                part.setBody(value.toUtf8());
                multipartBody->append(part);
                continue;
            }
            if (!QFileInfo(value).isFile()) {
                r->addError(QStringLiteral("form file not found, file path: %1").arg(value));
                continue;
            }
            auto *file = new QFile(value);
            if (!file->open(QIODevice::ReadOnly)) {
                r->addError(QStringLiteral("open form file failed, file path: %1, reason: %2").arg(value, file->errorString()));
                delete file;
                continue;
            }
            part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                           QByteArray("form-data; name=\"" + name + "\"; filename=\""
                                      + dispositionValue(QFileInfo(value).fileName()) + "\""));
            part.setBodyDevice(file);
            file->setParent(multipartBody);
            multipartBody->append(part);
        }
    }
    return multipartBody;
}

QByteArray RequestBody::urlEncodedForm(RequestImpl *r)
{
    QUrlQuery query;
    if (r->form) {
        for (const QString &key : r->formOrder) {
            for (const QString &value : r->form->value(key).first) {
                query.addQueryItem(key, value);
            }
        }
    }
    return query.toString(QUrl::FullyEncoded).toUtf8();
}

QString RequestBody::percentEncode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), QByteArray()));
}

QByteArray RequestBody::dispositionValue(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22");
    out.replace('\r', "%0D");
    out.replace('\n', "%0A");
    return out;
}

} // namespace tvc::http
