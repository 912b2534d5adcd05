/*
 * Builds request URLs from a base address and a map of query items, and shortens timer lengths by
 * a configured divisor.
 */
#include "TVCPlatformRequests.h"

#include "frontkit.h"

#include <QUrl>
#include <QUrlQuery>

QString tvc_url_with_query(const QString &url, const QVariantMap &query)
{
    QUrl result(url);
    QUrlQuery items;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.addQueryItem(it.key(), it.value().toString());
    result.setQuery(items);
    return result.toString();
}

int tvc_platform_timer_ms(int ms)
{
    const qint64 divisor = tvc_get_service_setting(QStringLiteral("PlatformTimerDivisor")).toLongLong();
    // An unset setting reads as 0. With 100, 5000 ms become 50, and 20 ms become 1 instead of 0.
    if (divisor <= 1)
        return ms;
    return int(qMax<qint64>(1, ms / divisor));
}
