#pragma once
// A browser cookie as the library hands it to callers, with its JSON and Qt network forms.

#include "libwebview_global.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QString>

namespace tvc::browser {

class LIBWEBVIEW_API Cookie {
public:
    Cookie() = default;
    // Missing keys and values of another JSON type give the defaults.
    explicit Cookie(const QJsonObject &json);

    // Always every key: "name", "value", "domain", "path", "isOnlyHttp", "isSecure".
    QJsonObject toJsonObject() const;

    bool operator==(const Cookie &other) const;
    bool operator!=(const Cookie &other) const { return !(*this == other); }

    QString name;
    QString value;
    QString domain;
    QString path;
    bool isOnlyHttp = false;
    // Kept apart from isOnlyHttp: a cookie may be both, and losing either changes where it goes.
    bool isSecure = false;
};

LIBWEBVIEW_API QJsonArray toJsonArray(const QList<Cookie> &cookies);
// An element that is not an object gives a cookie with every default.
LIBWEBVIEW_API QList<Cookie> fromJsonArray(const QJsonArray &array);
// Without an expiry date.
LIBWEBVIEW_API QNetworkCookie toNetworkCookie(const Cookie &cookie);
LIBWEBVIEW_API QList<QNetworkCookie> toNetworkCookieList(const QList<Cookie> &cookies);

} // namespace tvc::browser
