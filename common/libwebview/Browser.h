#pragma once
// What every browser widget and dialog offers its caller: the page address, finishing with a
// result code, the cookies of its store and messages to the page.

#include "Cookie.h"
#include "libwebview_global.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace tvc::browser {

using CookiesCallback = std::function<void(const QList<Cookie> &cookies)>;

class LIBWEBVIEW_API Browser {
public:
    virtual ~Browser();

    virtual void setURL(const QString &url) = 0;
    // The address last given through Params or setURL, not where the page has gone since.
    virtual QString url() const = 0;
    virtual void done(int code) = 0;
    // The answers come later on the application thread, and only while the receiver lives.
    virtual void getAllCookies(QObject *receiver, const CookiesCallback &callback) = 0;
    virtual void getCookies(const QString &url, QObject *receiver, const CookiesCallback &callback) = 0;
    virtual void setCookie(const QString &url, const Cookie &cookie) = 0;
    virtual void deleteCookies(const QString &url, const QString &name) = 0;
    virtual bool flushCookies() = 0;
    virtual void send(const QString &type, const QJsonObject &msg) = 0;
};

} // namespace tvc::browser
