#pragma once
// Adds a page's extra request headers to the requests it sends to the origin of the address it
// was told to load, so that values meant for that site never travel to other sites.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class RequestHeaderInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    RequestHeaderInterceptor(const QList<QPair<QByteArray, QByteArray>> &headers, QObject *parent);

    void setTarget(const QUrl &url);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    const QList<QPair<QByteArray, QByteArray>> m_headers;
    QMutex m_mutex; // the engine may ask on a thread of its own
    QUrl m_target;
};
