#pragma once
// The shopping-live tests' service and channel: the shared stand-in's settings written to this
// studio's services.ini, and the record a sign-in leaves put into the channel store.

#include "KeltoShoppingStandIn.h"
#include "PlatformTestSetup.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "paths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QVariantMap>

namespace shopping_test {

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::KeltoShoppingStandIn;
using tvc::test::RecordedRequest;

inline const QByteArray kKey = KeltoShoppingStandIn::kKey;
inline const QString kRoutingKey = QString::fromLatin1(KeltoShoppingStandIn::kRoutingKey);
inline const QString kToken = QString::fromLatin1(KeltoShoppingStandIn::kToken);
inline const QString kUuid = QString::fromLatin1(KeltoShoppingStandIn::kUuid);
inline const QString kCookie = QString::fromLatin1(KeltoShoppingStandIn::kCookie);

inline bool writeSettings(KeltoShoppingStandIn &service, bool listUploader = true)
{
    return service.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), listUploader);
}

inline void clearSetting(const char *key)
{
    tvc::test::setServiceSetting(QLatin1String(key), QString());
}

inline QVariantMap shoppingRecord(const QString &token = kToken, const QString &cookie = QString())
{
    return KeltoShoppingStandIn::signInRecord(token, cookie);
}

inline void seedChannel(const QVariantMap &channel = shoppingRecord())
{
    // The lookup by uuid decides between adding and updating, so seeding the same channel twice
    // changes the stored entry instead of adding a second one.
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (store->getChannelInfo(channel.value(channel_data::g_channelUUID).toString()).isEmpty())
        store->addChannelInfo(channel, false);
    else
        store->setChannelInfos(channel, false);
}

// The products the service knows, as the tests gave them; asked by number, it answers those it has
// (the list reloads a broadcast's products this way).
class ProductCatalogue {
public:
    static ProductCatalogue &instance()
    {
        static ProductCatalogue catalogue;
        return catalogue;
    }
    QJsonObject add(const QJsonObject &product)
    {
        QMutexLocker locker(&m_mutex);
        // Going through QVariant accepts productNo as a number or as text. A missing or unreadable
        // one is stored under 0, and a repeated number replaces the earlier product.
        m_products.insert(product.value(QStringLiteral("productNo")).toVariant().toLongLong(), product);
        return product;
    }
    void serve(HttpTestServer &api)
    {
        // The handler keeps a bare this, which holds because the catalogue is a function static
        // that lives until the program ends.
        api.route("GET", "/v1/products", [this](const RecordedRequest &request) {
            QJsonObject found;
            QMutexLocker locker(&m_mutex);
            for (const auto &item : request.queryItems) {
                if (item.first != QLatin1String("productNos"))
                    continue;
                // With 11 and 12 added, productNos=11,12,99 answers an object with the keys "11"
                // and "12". Unknown numbers are left out, and no match at all gives {}.
                for (const QString &number : item.second.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (m_products.contains(number.toLongLong()))
                        found.insert(number, m_products.value(number.toLongLong()));
            }
            return HttpTestResponse::json(QJsonDocument(found).toJson(QJsonDocument::Compact));
        });
    }

private:
    QMutex m_mutex;
    QMap<qint64, QJsonObject> m_products;
};

} // namespace shopping_test
