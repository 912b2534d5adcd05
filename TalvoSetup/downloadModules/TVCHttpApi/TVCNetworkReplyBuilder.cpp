#include "TVCNetworkReplyBuilder.h"

#include <tracelog.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>

#include <mutex>

namespace {

const char kModule[] = "TVCHttpHelper";

QNetworkAccessManager *g_manager = nullptr;

void deleteSharedManager()
{
    delete g_manager;
    g_manager = nullptr;
}

// A request's Cookie text holds several "name=value" pairs split by ";"; each is read on its own,
// since a Set-Cookie parse would take the later pairs for attributes and drop them.
QList<QNetworkCookie> parseCookieText(const QByteArray &text)
{
    QList<QNetworkCookie> cookies;
    for (QByteArray part : text.split(';')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        try {
            cookies += QNetworkCookie::parseCookies(part);
        } catch (...) {
            tvc_error(false, kModule, __FILE__, __LINE__, 1, "TVCNetworkReplyBuilder::setCookie.error: %s",
                      part.constData());
        }
    }
    return cookies;
}

const int kCookieListType = qRegisterMetaType<QList<QNetworkCookie>>();

} // namespace

TVCNetworkReplyBuilder::TVCNetworkReplyBuilder() = default;

TVCNetworkReplyBuilder::TVCNetworkReplyBuilder(const QString &url) : url(url, QUrl::TolerantMode) {}

TVCNetworkReplyBuilder::TVCNetworkReplyBuilder(const QUrl &url) : url(url) {}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setUrl(const QString &text)
{
    url = QUrl(text, QUrl::TolerantMode);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setUrl(const QUrl &value)
{
    url = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setHeaders(const QVariantMap &value)
{
    headers = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setRawHeader(const QString &name, const QVariant &value)
{
    rawHeaders.insert(name, value);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setRawHeaders(const QVariantMap &value)
{
    rawHeaders = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setStandardHeader(int header, const QVariant &value)
{
    standardHeaders.insert(header, value);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setStandardHeaders(const QMap<int, QVariant> &value)
{
    standardHeaders = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setContentType(const QString &contentType)
{
    return setStandardHeader(QNetworkRequest::ContentTypeHeader, contentType);
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setCookie(const QVariant &cookie)
{
    QVariant stored;
    switch (static_cast<QMetaType::Type>(cookie.type())) {
    case QMetaType::QString:
        stored = QVariant::fromValue(parseCookieText(cookie.toString().toUtf8()));
        break;
    case QMetaType::QByteArray:
        stored = QVariant::fromValue(parseCookieText(cookie.toByteArray()));
        break;
    case QMetaType::QVariantList:
        stored = cookie;
        break;
    default:
        return *this;
    }
    if (!stored.isNull())
        standardHeaders.insert(QNetworkRequest::CookieHeader, stored);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setCookie(const QList<QVariant> &values)
{
    QList<QNetworkCookie> cookies;
    for (const QVariant &value : values) {
        if (value.type() == QVariant::String)
            cookies += parseCookieText(value.toString().toUtf8());
        else if (value.type() == QVariant::ByteArray)
            cookies += parseCookieText(value.toByteArray());
    }
    standardHeaders.insert(QNetworkRequest::CookieHeader,
                           cookies.isEmpty() ? QVariant() : QVariant::fromValue(cookies));
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::addQuery(const QString &key, const QVariant &value)
{
    queries.insert(key, value);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setQueries(const QVariantMap &value)
{
    queries = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setBody(const QByteArray &value)
{
    body = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::addFormData(const QString &key, const QVariant &value)
{
    formData.insert(key, value);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setFormData(const QVariantMap &value)
{
    formData = value;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::addJsonField(const QString &key, const QVariant &value)
{
    jsonObject.insert(key, QJsonValue::fromVariant(value));
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setJsonObject(const QVariantMap &object)
{
    jsonObject = QJsonObject::fromVariantMap(object);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setJsonObject(const QJsonObject &object)
{
    jsonObject = object;
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::appendJsonArray(const QVariant &value)
{
    jsonArray.append(QJsonValue::fromVariant(value));
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setJsonArray(const QList<QVariant> &array)
{
    jsonArray = QJsonArray::fromVariantList(array);
    return *this;
}

TVCNetworkReplyBuilder &TVCNetworkReplyBuilder::setJsonArray(const QJsonArray &array)
{
    jsonArray = array;
    return *this;
}

QUrl TVCNetworkReplyBuilder::buildUrl(const QUrl &value)
{
    return value;
}

QNetworkRequest &TVCNetworkReplyBuilder::buildHeaders(QNetworkRequest &request)
{
    // rawHeaders come second, so a name in both ends with its value.
    for (const QVariantMap *map : {&headers, &rawHeaders}) {
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            // A null value would erase the header; an empty one is sent empty.
            QByteArray value = it.value().toString().toUtf8();
            if (value.isNull())
                value = QByteArray("");
            request.setRawHeader(it.key().toUtf8(), value);
        }
    }
    for (auto it = standardHeaders.cbegin(); it != standardHeaders.cend(); ++it)
        request.setHeader(static_cast<QNetworkRequest::KnownHeaders>(it.key()), it.value());
    return request;
}

QUrlQuery TVCNetworkReplyBuilder::buildQuery(const QVariantMap &items)
{
    QUrlQuery query;
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const QByteArray encoded = QUrl::toPercentEncoding(it.value().toString());
        query.addQueryItem(it.key(), QString::fromLatin1(encoded));
    }
    return query;
}

QByteArray TVCNetworkReplyBuilder::buildBody()
{
    if (!body.isEmpty())
        return body;
    if (!formData.isEmpty())
        return buildQuery(formData).toString(QUrl::FullyEncoded).toUtf8();
    if (!jsonObject.isEmpty())
        return QJsonDocument(jsonObject).toJson(QJsonDocument::Indented);
    if (!jsonArray.isEmpty())
        return QJsonDocument(jsonArray).toJson(QJsonDocument::Indented);
    return QByteArray();
}

QNetworkRequest TVCNetworkReplyBuilder::buildRequest()
{
    if (!queries.isEmpty())
        url.setQuery(buildQuery(queries));
    QNetworkRequest request(buildUrl(url));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    buildHeaders(request);
    return request;
}

QNetworkAccessManager *TVCNetworkReplyBuilder::sharedManager()
{
    static std::once_flag once;
    std::call_once(once, [] {
        (void)kCookieListType;
        g_manager = new QNetworkAccessManager;
        qAddPostRoutine(deleteSharedManager);
    });
    return g_manager;
}

namespace {
QNetworkAccessManager *managerOr(QNetworkAccessManager *manager)
{
    return manager ? manager : TVCNetworkReplyBuilder::sharedManager();
}
} // namespace

QNetworkReply *TVCNetworkReplyBuilder::get(QNetworkAccessManager *manager)
{
    return managerOr(manager)->get(buildRequest());
}

QNetworkReply *TVCNetworkReplyBuilder::post(QNetworkAccessManager *manager)
{
    const QNetworkRequest request = buildRequest();
    return managerOr(manager)->post(request, buildBody());
}

QNetworkReply *TVCNetworkReplyBuilder::post(QHttpMultiPart *multiPart, QNetworkAccessManager *manager)
{
    return managerOr(manager)->post(buildRequest(), multiPart);
}

QNetworkReply *TVCNetworkReplyBuilder::put(QNetworkAccessManager *manager)
{
    const QNetworkRequest request = buildRequest();
    return managerOr(manager)->put(request, buildBody());
}

QNetworkReply *TVCNetworkReplyBuilder::patch(QNetworkAccessManager *manager)
{
    const QNetworkRequest request = buildRequest();
    return managerOr(manager)->sendCustomRequest(request, "PATCH", buildBody());
}

QNetworkReply *TVCNetworkReplyBuilder::deleteResource(QNetworkAccessManager *manager)
{
    return managerOr(manager)->deleteResource(buildRequest());
}

QNetworkReply *TVCNetworkReplyBuilder::sendCustomRequest(const char *verb, const QByteArray &data,
                                                         QNetworkAccessManager *manager)
{
    return managerOr(manager)->sendCustomRequest(buildRequest(), verb, data);
}
