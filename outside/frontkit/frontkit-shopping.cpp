#include "frontkit-shopping.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-login.h"
#include "frontkit-varno.h"
#include "frontkit.h"
#include "frontkit_p.h"

#include "Registry.h"
#include "libnetclient.h"
#include "paths.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

#include <mutex>

namespace {

constexpr const char *kModule = "frontkit";
const QString kDeviceIdValue = QStringLiteral("KeltoShoppingDeviceId");
std::mutex g_deviceIdMutex;

// On the main thread, whatever thread the reply arrives on.
void onMainThread(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app)
        QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
}

} // namespace

QString tvc_get_keltoshopping_deviceId()
{
    std::lock_guard<std::mutex> lock(g_deviceIdMutex);
    const QString key = tvc_product_registry_key();
    QString id = tvc::platform::registryValue(key, kDeviceIdValue).toString();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!tvc::platform::setRegistryValue(key, kDeviceIdValue, id))
            tvc_warn(false, kModule, __FILE__, __LINE__, 0, "the shopping-live device id could not be kept");
    }
    return id;
}

void tvc_keltoshopping_get_store_login_url(QWidget *receiver, const std::function<void(const QString &)> &ok,
                                           const std::function<void()> &fail)
{
    // The studio's API sends the one signed request; without the studio there is no page.
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks()) {
        c->tvc_keltoshopping_get_store_login_url(receiver, ok, fail);
        return;
    }
    tvc_error(false, kModule, __FILE__, __LINE__, 0, "Kelto Shopping Live get store login url failed: no studio");
    onMainThread([fail]() {
        if (fail)
            fail();
    });
}

namespace TVCNetUrlValues {
using frontkit_detail::settingOf;
QString CHANNEL_KELTO_SHOPPING_HOST_ACT() { return settingOf("KeltoShoppingHost"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT() { return settingOf("KeltoShoppingRoutingKey"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_LOGIN_ACT() { return settingOf("KeltoShoppingSellerToolUrl"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT() { return settingOf("KeltoShoppingUserPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_DELETE_TOKEN_ACT() { return settingOf("KeltoShoppingTokenPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_CREATE_NOW_LIVING_ACT() { return settingOf("KeltoShoppingNowLivingPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_CREATE_SCHEDULE_LIVING_ACT() { return settingOf("KeltoShoppingScheduleLivingPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_GET_LIVING_INFO_ACT() { return settingOf("KeltoShoppingLivingPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_UPDATE_LIVING_ACT() { return settingOf("KeltoShoppingUpdateLivingPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_STOP_LIVING_ACT() { return settingOf("KeltoShoppingStopLivingPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_SCHEDULE_LIST_ACT() { return settingOf("KeltoShoppingScheduleListPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_CATEGORY_LIST_ACT() { return settingOf("KeltoShoppingCategoryListPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_URL_ACT() { return settingOf("KeltoShoppingProductByUrlPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_PRODUCTNOS_ACT() { return settingOf("KeltoShoppingProductsByNoPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_TAG_ACT() { return settingOf("KeltoShoppingProductsByTagPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_STORE_CHANNEL_PRODUCT_SEARCH_ACT() { return settingOf("KeltoShoppingStoreProductsPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_SEND_NOTICE_ACT() { return settingOf("KeltoShoppingNoticePath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_PSUH_NOTIFICATION_ACT() { return settingOf("KeltoShoppingPushPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_GET_SEESION_KEY_ACT() { return settingOf("KeltoShoppingUploadKeyPath"); }
QString CHANNEL_KELTO_SHOPPING_LIVE_UPLOAD_HOSTS_ACT() { return settingOf("KeltoShoppingUploadHosts"); }
} // namespace TVCNetUrlValues
