#pragma once
// The shopping-live service's pieces that the frontend library holds: the device id of this
// installation and the store sign-in page the service hands out.

#include "frontkit_global.h"

#include <QString>

#include <functional>

class QWidget;

// A random id made at the first call and kept in the user's registry; the same on every call.
FRONTKIT_API QString tvc_get_keltoshopping_deviceId();

// The store sign-in page, asked by the studio's shopping-live API (signed with the gateway key,
// with the routing key and the device id): later exactly one of ok (an http or https address)
// and fail, on the main thread; fail without the studio. receiver is the caller's object, whose
// going drops the answer.
FRONTKIT_API void tvc_keltoshopping_get_store_login_url(QWidget *receiver, const std::function<void(const QString &url)> &ok,
                                                        const std::function<void()> &fail);

// The shopping-live API's settings, read from [Services] of "services.ini" (keys in the
// comments; empty means not configured). Paths follow the host; "%1", "%2" are the markers that
// the requests fill.
namespace TVCNetUrlValues {
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_HOST_ACT();        // KeltoShoppingHost, "%1" the gateway base
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT(); // KeltoShoppingRoutingKey ("apigw-routing-key")
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_LOGIN_ACT();  // KeltoShoppingSellerToolUrl
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT();                 // KeltoShoppingUserPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_DELETE_TOKEN_ACT();                  // KeltoShoppingTokenPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_CREATE_NOW_LIVING_ACT();             // KeltoShoppingNowLivingPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_CREATE_SCHEDULE_LIVING_ACT();        // KeltoShoppingScheduleLivingPath, "%1" schedule id
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_GET_LIVING_INFO_ACT();               // KeltoShoppingLivingPath, "%1" broadcast id
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_UPDATE_LIVING_ACT();                 // KeltoShoppingUpdateLivingPath, "%1" broadcast id
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_STOP_LIVING_ACT();                   // KeltoShoppingStopLivingPath, "%1" broadcast id, "%2" 1 or 0
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_SCHEDULE_LIST_ACT();                 // KeltoShoppingScheduleListPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_CATEGORY_LIST_ACT();                 // KeltoShoppingCategoryListPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_URL_ACT();         // KeltoShoppingProductByUrlPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_PRODUCTNOS_ACT();  // KeltoShoppingProductsByNoPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_TAG_ACT();         // KeltoShoppingProductsByTagPath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_STORE_CHANNEL_PRODUCT_SEARCH_ACT();  // KeltoShoppingStoreProductsPath, "%1" store channel
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_SEND_NOTICE_ACT();                   // KeltoShoppingNoticePath
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_PSUH_NOTIFICATION_ACT();             // KeltoShoppingPushPath, "%1" broadcast id
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_GET_SEESION_KEY_ACT();               // KeltoShoppingUploadKeyPath, "%1" broadcaster id
// Uploader hosts ("host" or "host:port", comma-separated) that may receive a standby image over
// plain http; https uploaders need no entry.
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_UPLOAD_HOSTS_ACT(); // KeltoShoppingUploadHosts
} // namespace TVCNetUrlValues
