/*
 * Runs two local HTTP servers, one for the service's API and one for image uploads, and writes the
 * settings that direct the studio to them. start() has to come before writeSettings(), which
 * copies the servers' address and port into the settings. record() builds a signed-in channel and
 * seedChannel() puts it into the TVCChannelDataAPI singleton, where it stays for later tests. The
 * constants at the top feed both the settings and the record, so tests can compare requests
 * against them.
 */
#pragma once
// The shopping-live service for the tests of this folder: one loopback HttpTestServer scripted
// per path, an image uploader on a second one, and the services.ini settings that point the
// studio at them. Every request is recorded by the servers.

#include "HttpTestServer.h"
#include "PlatformTestSetup.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"

#include <QVariantMap>

namespace shopping_test {

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

inline const QByteArray kKey = "shopping-test-key";
inline const QString kRoutingKey = QStringLiteral("shopping-routing");
inline const QString kToken = QStringLiteral("token-4711");
inline const QString kUuid = QStringLiteral("{shopping-channel-1}");
inline const QString kCookie = QStringLiteral("NID_SES=ses-4711");

struct ShoppingStandIn {
    HttpTestServer api;
    HttpTestServer uploader;

    bool start()
    {
        // The uploader is not started when the API server fails, so false can mean that neither of
        // them is running.
        return api.start() && uploader.start();
    }

    // The endpoints' settings; the uploader's host is listed for plain http when asked.
    void writeSettings(bool listUploader = true)
    {
        using tvc::test::setServiceSetting;
        setServiceSetting(QStringLiteral("TVC_PC_HMAC_KEY_ACT"), QString::fromLatin1(kKey));
        // The %1 is stored literally, since no arg() fills it here. The paths below start with a
        // slash and can follow the address directly.
        setServiceSetting(QStringLiteral("KeltoShoppingHost"), api.urlString(QString()) + QStringLiteral("%1"));
        setServiceSetting(QStringLiteral("KeltoShoppingRoutingKey"), kRoutingKey);
        // The %1 and %2 markers are stored unfilled as well. Each path must differ from the
        // others, because the server is scripted by path.
        const QList<QPair<const char *, const char *>> paths = {
            {"KeltoShoppingUserPath", "/v1/broadcaster"},
            {"KeltoShoppingTokenPath", "/v1/token"},
            {"KeltoShoppingNowLivingPath", "/v1/broadcast"},
            {"KeltoShoppingScheduleLivingPath", "/v1/broadcast/%1/onair"},
            {"KeltoShoppingLivingPath", "/v1/broadcast/%1"},
            {"KeltoShoppingUpdateLivingPath", "/v1/broadcast/%1/edit"},
            {"KeltoShoppingStopLivingPath", "/v1/broadcast/%1/end/%2"},
            {"KeltoShoppingScheduleListPath", "/v1/schedules"},
            {"KeltoShoppingCategoryListPath", "/v1/categories"},
            {"KeltoShoppingProductByUrlPath", "/v1/products/url"},
            {"KeltoShoppingProductsByNoPath", "/v1/products"},
            {"KeltoShoppingProductsByTagPath", "/v1/products/search"},
            {"KeltoShoppingStoreProductsPath", "/v1/stores/%1/products"},
            {"KeltoShoppingNoticePath", "/v1/notice"},
            {"KeltoShoppingPushPath", "/v1/broadcast/%1/push"},
            {"KeltoShoppingUploadKeyPath", "/v1/upload-key/%1"},
        };
        for (const auto &path : paths)
            setServiceSetting(QLatin1String(path.first), QLatin1String(path.second));
        setServiceSetting(QStringLiteral("KeltoShoppingStoreLoginApi"),
                          api.urlString(QStringLiteral("/v1/store-login")) + QStringLiteral("%1"));
        setServiceSetting(QStringLiteral("KeltoShoppingUploadHosts"),
                          listUploader ? QStringLiteral("127.0.0.1:%1").arg(uploader.port()) : QString());
    }

    static void clearSetting(const char *key) { tvc::test::setServiceSetting(QLatin1String(key), QString()); }

    // The channel record the store holds for the test channel.
    static QVariantMap record(const QString &token = kToken, const QString &cookie = QString())
    {
        // The token entry is present even when the token passed in is empty, unlike the cookie
        // below.
        QVariantMap record{{channel_data::g_channelUUID, kUuid},
                           {channel_data::g_channelName, QStringLiteral("Kelto Shopping LIVE")},
                           {channel_data::g_data_type, 1},
                           {channel_data::g_channelStatus, 7},
                           {QStringLiteral("access_token"), token}};
        // Without a cookie the key is left out altogether, so a reader meets a missing entry and
        // not an empty string.
        if (!cookie.isEmpty())
            record.insert(QStringLiteral("cookie"), cookie);
        return record;
    }

    // The default argument is evaluated at each call, so every plain seedChannel() starts from a
    // fresh record with kToken and no cookie.
    static void seedChannel(const QVariantMap &channel = record())
    {
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        // An entry already stored under this uuid is updated, and only an unknown uuid is added.
        if (store->getChannelInfo(channel.value(channel_data::g_channelUUID).toString()).isEmpty())
            store->addChannelInfo(channel, false);
        else
            store->setChannelInfos(channel, false);
    }
};

} // namespace shopping_test
