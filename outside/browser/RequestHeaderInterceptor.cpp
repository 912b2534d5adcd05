/*
 * Sets the configured headers on a request whose origin matches the latest target, so setTarget
 * has to run before the load it is meant for.
 */
#include "RequestHeaderInterceptor.h"

#include <QMutexLocker>

RequestHeaderInterceptor::RequestHeaderInterceptor(const QList<QPair<QByteArray, QByteArray>> &headers,
                                                   QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_headers(headers)
{
}

void RequestHeaderInterceptor::setTarget(const QUrl &url)
{
    QMutexLocker lock(&m_mutex);
    m_target = url;
}

void RequestHeaderInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (m_headers.isEmpty()) {
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (!sameOrigin(info.requestUrl(), m_target)) {
            return;
        }
    }
    // The list is const, so reading it needs no lock; the mutex guards only the target.
    for (const auto &header : m_headers) {
        info.setHttpHeader(header.first, header.second);
    }
}

bool RequestHeaderInterceptor::sameOrigin(const QUrl &a, const QUrl &b)
{
    // A target not yet set has no host, so it matches nothing.
    if (a.host().isEmpty() || b.host().isEmpty()) {
        return false;
    }
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}
