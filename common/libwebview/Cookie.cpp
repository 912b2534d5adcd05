#include "Cookie.h"

#include <QJsonValue>

namespace tvc::browser {

Cookie::Cookie(const QJsonObject &json)
    : name(json.value(QStringLiteral("name")).toString()),
      value(json.value(QStringLiteral("value")).toString()),
      domain(json.value(QStringLiteral("domain")).toString()),
      path(json.value(QStringLiteral("path")).toString()),
      isOnlyHttp(json.value(QStringLiteral("isOnlyHttp")).toBool(false)),
      isSecure(json.value(QStringLiteral("isSecure")).toBool(false))
{
}

QJsonObject Cookie::toJsonObject() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("value"), value},
        {QStringLiteral("domain"), domain},
        {QStringLiteral("path"), path},
        {QStringLiteral("isOnlyHttp"), isOnlyHttp},
        {QStringLiteral("isSecure"), isSecure},
    };
}

bool Cookie::operator==(const Cookie &other) const
{
    return name == other.name && value == other.value && domain == other.domain && path == other.path
        && isOnlyHttp == other.isOnlyHttp && isSecure == other.isSecure;
}

QJsonArray toJsonArray(const QList<Cookie> &cookies)
{
    QJsonArray array;
    for (const Cookie &cookie : cookies) {
        array.append(cookie.toJsonObject());
    }
    return array;
}

QList<Cookie> fromJsonArray(const QJsonArray &array)
{
    QList<Cookie> cookies;
    cookies.reserve(array.size());
    for (const QJsonValue &element : array) {
        cookies.append(Cookie(element.toObject()));
    }
    return cookies;
}

QNetworkCookie toNetworkCookie(const Cookie &cookie)
{
    QNetworkCookie out(cookie.name.toUtf8(), cookie.value.toUtf8());
    out.setDomain(cookie.domain);
    out.setPath(cookie.path);
    out.setHttpOnly(cookie.isOnlyHttp);
    out.setSecure(cookie.isSecure);
    return out;
}

QList<QNetworkCookie> toNetworkCookieList(const QList<Cookie> &cookies)
{
    QList<QNetworkCookie> out;
    out.reserve(cookies.size());
    for (const Cookie &cookie : cookies) {
        out.append(toNetworkCookie(cookie));
    }
    return out;
}

} // namespace tvc::browser
