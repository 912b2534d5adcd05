#pragma once
// What a browser widget or dialog is made from: a handle on a shared record, so that copies share
// the settings and setters chain on one expression. copy() makes an independent record.

#include "Cookie.h"
#include "libwebview_global.h"

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace tvc::browser {

class Browser;
struct ParamsImpl;

using UrlChangedCallback = std::function<void(Browser *browser, const QString &url, const QList<Cookie> &cookies)>;
using LoadEndedCallback = std::function<void(Browser *browser)>;
using MsgReceivedCallback = std::function<void(Browser *browser, const QString &type, const QJsonObject &msg)>;
using BrowserDoneCallback = std::function<void(Browser *browser, int code)>;

class LIBWEBVIEW_API Params {
public:
    Params();
    Params(const Params &other);
    Params &operator=(const Params &other);
    // The moved-from handle has no record and must not be used again.
    Params(Params &&other) noexcept;
    Params &operator=(Params &&other) noexcept;
    explicit Params(const std::shared_ptr<ParamsImpl> &impl);
    ~Params();

    Params copy() const;
    const std::shared_ptr<ParamsImpl> &impl() const { return m_impl; }

    const Params &url(const QString &url) const;
    const Params &url(const QUrl &url) const;
    // Signed for the API gateway; an empty key or address leaves it unsigned.
    const Params &hmacUrl(const QString &url, const QByteArray &key) const;
    const Params &hmacUrl(const QUrl &url, const QByteArray &key) const;
    // Empty text, an empty map, a null parent or an empty function unset the field.
    const Params &css(const QString &css) const;
    const Params &script(const QString &script) const;
    const Params &headers(const QMap<QString, QString> &headers) const;
    // The record forgets a parent that is destroyed.
    const Params &parent(QWidget *parent) const;
    const Params &showAtLoadEnded(bool show) const;
    const Params &allowPopups(bool allow) const;
    const Params &autoSetTitle(bool autoSet) const;
    const Params &size(const QSize &size) const;
    const Params &title(const QString &title) const;
    const Params &icon(const QIcon &icon) const;
    const Params &initBkgColor(const QColor &color) const;
    const Params &cookieStoragePath(const QString &path) const;
    const Params &loadEnded(const LoadEndedCallback &callback) const;
    const Params &msgReceived(const MsgReceivedCallback &callback) const;
    const Params &urlChanged(const UrlChangedCallback &callback) const;
    const Params &browserDone(const BrowserDoneCallback &callback) const;

    QUrl url() const;
    QString css() const;
    QString script() const;
    QString title() const;
    QString cookieStoragePath() const;
    QMap<QString, QString> headers() const;
    QIcon icon() const;
    QColor initBkgColor() const;
    QSize size() const;
    QWidget *parent() const;
    bool showAtLoadEnded() const;
    bool allowPopups() const;
    bool autoSetTitle() const;

private:
    std::shared_ptr<ParamsImpl> m_impl;
};

} // namespace tvc::browser
