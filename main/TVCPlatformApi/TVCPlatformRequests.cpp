#include "TVCPlatformRequests.h"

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
