// Every request of the shopping-live API and the reading of its reply into the caller's callback.
#include "TVCKeltoShoppingLIVEAPI.h"

#include "KeltoShoppingLog_p.h"
#include "TVCKeltoShoppingLIVEDataManager.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "app-state.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-login.h"
#include "frontkit-masking.h"
#include "frontkit-platforms.h"
#include "frontkit-shopping.h"
#include "frontkit.h"
#include "libnetclient.h"

#include <QJsonParseError>
#include <QPointer>

using namespace keltoshopping;
using API = TVCKeltoShoppingLIVEAPI;
using Type = TVCAPIKeltoShoppingType;

namespace {

const QString kShowAlert = QStringLiteral("ApiPropertyShowAlert");
const QString kHandleExpire = QStringLiteral("ApiPropertyHandleTokenExpire");

TVCKeltoShoppingApiProps noAlert()
{
    return {{int(Type::All), QVariantMap{{kShowAlert, false}}}};
}

TVCKeltoShoppingApiProps quiet()
{
    return {{int(Type::All), QVariantMap{{kShowAlert, false}, {kHandleExpire, false}}}};
}

QObject *orPlatform(QObject *receiver, TVCPlatformKeltoShoppingLIVE *platform)
{
    return receiver ? receiver : static_cast<QObject *>(platform);
}

// A request whose settings are missing fails after the call returned, as a sent one would.
void failLater(const Endpoint &point, QObject *receiver, const API::ReceiverCheck &check,
               const std::function<void()> &fail)
{
    Q_UNUSED(point)
    tvc_async_call_mt(tvc_object_guard(receiver), check, [fail]() {
        if (fail)
            fail();
    });
}

QString livingId(TVCPlatformKeltoShoppingLIVE *platform)
{
    return platform ? platform->getLivingInfo().id : QString();
}

QString broadcasterId(TVCPlatformKeltoShoppingLIVE *platform)
{
    return platform ? platform->getUserInfo().broadcasterId : QString();
}

void readProductPage(const QJsonDocument &doc, int pageSize, const API::ProductPageCallback &callback)
{
    const QJsonObject object = doc.object();
    QList<API::ProductInfo> list;
    for (const QJsonValue &value : object.value(QStringLiteral("list")).toArray())
        list.append(API::ProductInfo(value.toObject()));
    const int page = tvc_json_int_value(object, QStringLiteral("page"));
    const int totalCount = tvc_json_int_value(object, QStringLiteral("totalCount"));
    const bool hasMore = (page > 0 ? page : 1) * pageSize < totalCount;
    if (callback)
        callback(true, list, hasMore, page);
}

} // namespace

void API::createInstantLiving(TVCPlatformKeltoShoppingLIVE *platform, const QJsonObject &body,
                              const LivingCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    const Endpoint point =
        endpoint("KeltoShoppingNowLivingPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_CREATE_NOW_LIVING_ACT());
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, KeltoShoppingLivingInfo());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    postRequest(
        platform, {point.url, QString()}, QStringLiteral("create keltoshopping now living"),
        [callback](const QJsonDocument &doc) {
            if (callback)
                callback(Type::Success, KeltoShoppingLivingInfo(doc.object()));
        },
        fail, receiver, check, body);
}

void API::createScheduleLiving(TVCPlatformKeltoShoppingLIVE *platform, const QString &scheduleId,
                               const LivingCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    const Endpoint point = endpoint("KeltoShoppingScheduleLivingPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_CREATE_SCHEDULE_LIVING_ACT(),
                                    {scheduleId});
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, KeltoShoppingLivingInfo());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    patchRequest(
        platform, {point.url, QString()}, QStringLiteral("create keltoshopping schedule living"),
        [callback](const QJsonDocument &doc) {
            if (callback)
                callback(Type::Success, KeltoShoppingLivingInfo(doc.object()));
        },
        fail, receiver, check);
}

void API::getCategoryList(TVCPlatformKeltoShoppingLIVE *platform, const CategoryCallback &callback,
                          QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point =
        endpoint("KeltoShoppingCategoryListPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_CATEGORY_LIST_ACT());
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, {});
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("get category list"),
        [callback](const QJsonDocument &doc) {
            QList<LiveCategory> list;
            for (const QJsonValue &value : doc.array())
                list.append(LiveCategory(value.toObject()));
            if (callback)
                callback(Type::Success, list);
        },
        fail, receiver, check);
}

void API::getLivingInfo(TVCPlatformKeltoShoppingLIVE *platform, bool silent, const LivingCallback &callback,
                        QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingLivingPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_GET_LIVING_INFO_ACT(),
                                    {livingId(platform)});
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, KeltoShoppingLivingInfo());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("get living info"),
        [callback](const QJsonDocument &doc) {
            if (callback)
                callback(Type::Success, KeltoShoppingLivingInfo(doc.object()));
        },
        fail, receiver, check, {}, silent ? noAlert() : TVCKeltoShoppingApiProps());
}

void API::getScheduleList(TVCPlatformKeltoShoppingLIVE *platform, int pageNum, bool filter,
                          const ScheduleListCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point =
        endpoint("KeltoShoppingScheduleListPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_SCHEDULE_LIST_ACT());
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, {}, 0, 0);
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    getRequest(
        platform, {point.url, QString()},
        filter ? QStringLiteral("get schedule list filter beforeSeconds and afterSeconds")
               : QStringLiteral("get schedule list"),
        [callback](const QJsonDocument &doc) {
            const QJsonObject object = doc.object();
            QList<ScheduleInfo> list;
            for (const QJsonValue &value : object.value(QStringLiteral("list")).toArray()) {
                const QJsonObject entry = value.toObject();
                if (tvc_json_bool_value(entry, QStringLiteral("presetting")))
                    list.append(ScheduleInfo(entry));
            }
            if (callback)
                callback(Type::Success, list, object.value(QStringLiteral("page")).toInt(),
                         object.value(QStringLiteral("totalCount")).toInt());
        },
        fail, receiver, check, {{QStringLiteral("pageNum"), pageNum}, {QStringLiteral("pageSize"), 20}},
        filter ? quiet() : TVCKeltoShoppingApiProps(), false, true);
}

void API::getSelectiveAccountStores(TVCPlatformKeltoShoppingLIVE *platform, const StoresCallback &callback,
                                    QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point =
        endpoint("KeltoShoppingUserPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT());
    const auto fail = [callback](Type) {
        if (callback)
            callback(false, {});
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("get selective account stores"),
        [callback](const QJsonDocument &doc) {
            QList<GetSelectiveAccountStore> stores;
            for (const QJsonValue &value : doc.object().value(QStringLiteral("stalloInfo")).toArray())
                stores.append(GetSelectiveAccountStore(value.toObject()));
            if (callback)
                callback(true, stores);
        },
        fail, receiver, check, {}, noAlert());
}

void API::productSearchByUrl(TVCPlatformKeltoShoppingLIVE *platform, const QString &url,
                             const ProductUrlCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingProductByUrlPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_URL_ACT());
    const auto fail = [callback](Type) {
        if (callback)
            callback(false, false, ProductInfo());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("product search by url"),
        [callback](const QJsonDocument &doc) {
            const QJsonObject object = doc.object();
            if (!callback)
                return;
            if (hasProductNo(object))
                callback(true, true, ProductInfo(object));
            else
                callback(true, false, ProductInfo());
        },
        fail, receiver, check, {{QStringLiteral("url"), url}}, noAlert());
}

void API::sendNotice(TVCPlatformKeltoShoppingLIVE *platform, const QJsonObject &body, QObject *receiver,
                     const OkCallback &ok, const FailCallback &fail, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point =
        endpoint("KeltoShoppingNoticePath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_SEND_NOTICE_ACT());
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() {
            if (fail)
                fail(Type::Failed);
        });
    postRequest(platform, {point.url, QString()}, QStringLiteral("send keltoshopping notice request"), ok, fail,
                receiver, check, body, quiet());
}

void API::sendPushNotification(TVCPlatformKeltoShoppingLIVE *platform, QObject *receiver, const OkCallback &ok,
                               const FailCallback &fail, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingPushPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_PSUH_NOTIFICATION_ACT(),
                                    {livingId(platform)});
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() {
            if (fail)
                fail(Type::Failed);
        });
    getRequest(platform, {point.url, QString()}, QStringLiteral("send push notification"), ok, fail, receiver,
               check, {{QStringLiteral("categoryType"), QStringLiteral("LIVE_ONAIR")}}, {}, true);
}

void API::updateLiving(TVCPlatformKeltoShoppingLIVE *platform, const QString &id, const QJsonObject &body,
                       const TypeCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    const Endpoint point = endpoint("KeltoShoppingUpdateLivingPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_UPDATE_LIVING_ACT(), {id});
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type);
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    putRequest(
        platform, {point.url, QString()}, QStringLiteral("update keltoshopping living"),
        [callback](const QJsonDocument &) {
            if (callback)
                callback(Type::Success);
        },
        fail, receiver, check, body);
}

void API::updateScheduleInfo(TVCPlatformKeltoShoppingLIVE *platform, const QString &scheduleId,
                             const QJsonObject &body, const ScheduleCallback &callback, QObject *receiver,
                             const ReceiverCheck &check)
{
    const Endpoint point = endpoint("KeltoShoppingUpdateLivingPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_UPDATE_LIVING_ACT(), {scheduleId});
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, ScheduleInfo());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    putRequest(
        platform, {point.url, QString()}, QStringLiteral("update schedule info"),
        [callback](const QJsonDocument &doc) {
            if (callback)
                callback(Type::Success, ScheduleInfo(doc.object()));
        },
        fail, receiver, check, body);
}

void API::productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QStringList &productNos,
                                    const ProductsCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingProductsByNoPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_PRODUCTNOS_ACT());
    const auto fail = [callback](Type) {
        if (callback)
            callback(false, {});
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    QStringList masked;
    for (const QString &no : productNos)
        masked.append(tvc_masking_person_info(no));
    const QString logText = QStringLiteral("%1?productNos=%2").arg(point.url.toString(), masked.join(QLatin1Char(',')));
    getRequest(
        platform, {point.url, logText}, QStringLiteral("product search by product nos"),
        [callback, productNos](const QJsonDocument &doc) {
            const QJsonObject object = doc.object();
            QList<ProductInfo> list;
            for (const QString &no : productNos) {
                const QJsonValue value = object.value(no);
                if (value.isObject())
                    list.append(ProductInfo(no.toLongLong(), value.toObject()));
            }
            if (callback)
                callback(true, list);
        },
        fail, receiver, check, {{QStringLiteral("productNos"), productNos.join(QLatin1Char(','))}}, noAlert());
}

void API::productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QList<qint64> &productNos,
                                    const ProductsCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    QStringList texts;
    for (qint64 no : productNos)
        texts.append(QString::number(no));
    productSearchByProductNos(platform, texts, callback, receiver, check);
}

void API::productSearchByProductNos(TVCPlatformKeltoShoppingLIVE *platform, const QList<qint64> &first,
                                    const QList<qint64> &second, const ProductPairCallback &callback,
                                    QObject *receiver, const ReceiverCheck &check)
{
    productSearchByProductNos(
        platform, first + second,
        [first, second, callback](bool ok, const QList<ProductInfo> &products) {
            if (!callback)
                return;
            if (!ok) {
                callback(false, {}, {});
                return;
            }
            QList<ProductInfo> firstFound;
            QList<ProductInfo> secondFound;
            for (const ProductInfo &product : products) {
                if (!first.isEmpty() && first.contains(product.productNo))
                    firstFound.append(product);
                else
                    secondFound.append(product);
            }
            if (firstFound.size() != first.size() || secondFound.size() != second.size())
                TVC_WARN(kModule, "product search by product nos: %d of %d products no longer exist",
                         int(first.size() + second.size() - firstFound.size() - secondFound.size()),
                         int(first.size() + second.size()));
            callback(true, firstFound, secondFound);
        },
        receiver, check);
}

void API::productSearchByTag(TVCPlatformKeltoShoppingLIVE *platform, const QString &keyword, int page, int pageSize,
                             const ProductPageCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingProductsByTagPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_PRODUCT_SEARCH_BY_TAG_ACT());
    const auto fail = [callback](Type) {
        if (callback)
            callback(false, {}, false, 0);
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    // Encoded here once; the library keeps an encoded value as it is.
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("product search by tag"),
        [callback, pageSize](const QJsonDocument &doc) { readProductPage(doc, pageSize, callback); }, fail, receiver,
        check,
        {{QStringLiteral("query"), percentEncoded(keyword)},
         {QStringLiteral("page"), page},
         {QStringLiteral("pageSize"), pageSize}},
        noAlert());
}

void API::storeChannelProductSearch(TVCPlatformKeltoShoppingLIVE *platform, const QString &storeChannelNo,
                                    const QString &productName, int page, int pageSize,
                                    const ProductPageCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const Endpoint point = endpoint("KeltoShoppingStoreProductsPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_STORE_CHANNEL_PRODUCT_SEARCH_ACT(),
                                    {storeChannelNo});
    const auto fail = [callback](Type) {
        if (callback)
            callback(false, {}, false, 0);
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    QVariantMap params{{QStringLiteral("page"), page}, {QStringLiteral("pageSize"), pageSize}};
    if (!productName.isEmpty())
        params.insert(QStringLiteral("productName"), percentEncoded(productName));
    getRequest(
        platform, {point.url, QString()}, QStringLiteral("store channel product search"),
        [callback, pageSize](const QJsonDocument &doc) { readProductPage(doc, pageSize, callback); }, fail, receiver,
        check, params, noAlert());
}

// ---- the standby image upload

void API::uploadImage(TVCPlatformKeltoShoppingLIVE *platform, const QString &imagePath,
                      const ImageUrlCallback &callback, QObject *receiver, const ReceiverCheck &check)
{
    receiver = orPlatform(receiver, platform);
    const QString id = broadcasterId(platform);
    const Endpoint point = endpoint("KeltoShoppingUploadKeyPath",
                                    TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_GET_SEESION_KEY_ACT(), {id});
    const auto fail = [callback](Type type) {
        if (callback)
            callback(type, QString());
    };
    if (!point.isValid())
        return failLater(point, receiver, check, [fail]() { fail(Type::Failed); });
    const QString logText = getHostUrl(tvc_fill_url_template(
        TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_GET_SEESION_KEY_ACT(), {tvc_masking_person_info(id)}));
    const QPointer<TVCPlatformKeltoShoppingLIVE> owner(platform);
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    getRequest(
        platform, {point.url, logText}, QStringLiteral("upload userImage"),
        [owner, imagePath, callback, target, check](const QJsonDocument &doc) {
            const QJsonObject object = doc.object();
            const QString sessionKey = tvc_json_string_value(object, QStringLiteral("sessionKey"));
            const QJsonObject info = object.value(QStringLiteral("phinfInfo")).toObject();
            const QString uploader = info.value(QStringLiteral("uploaderDomain")).toString();
            const QString delivery = info.value(QStringLiteral("deliveryDomain")).toString();
            if (sessionKey.isEmpty() || uploader.isEmpty() || delivery.isEmpty()) {
                if (callback)
                    callback(Type::Failed, QString());
                return;
            }
            // A local file goes only to an https uploader or one the settings list.
            if (!isUploaderAllowed(uploader)) {
                TVC_ERROR(kModule, "Kelto Shopping LIVE upload image refused, uploader not allowed: %s",
                          QUrl(uploader).host().toUtf8().constData());
                if (callback)
                    callback(Type::Failed, QString());
                return;
            }
            uploadLocalImage(owner.data(), QStringLiteral("%1/%2/simpleUpload/0").arg(uploader, sessionKey), delivery,
                             imagePath, callback, target.data(), check, sessionKey);
        },
        fail, receiver, check);
}

void API::uploadLocalImage(TVCPlatformKeltoShoppingLIVE *platform, const QString &uploadUrl,
                           const QString &deliveryDomain, const QString &imagePath, const ImageUrlCallback &callback,
                           QObject *receiver, const ReceiverCheck &check, const QString &sessionKey)
{
    QString shownUrl = uploadUrl;
    if (!sessionKey.isEmpty())
        shownUrl.replace(sessionKey, QStringLiteral("***"));
    TVC_INFO(kModule, "Kelto Shopping LIVE upload image, uploadUrl: %s,deliveryUrl = %s", shownUrl.toUtf8().constData(),
             deliveryDomain.toUtf8().constData());
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    tvc::http::Request request;
    request.method(tvc::http::Method::Post)
        .url(QUrl(uploadUrl))
        .userAgent(getUserAgent())
        .form(QStringLiteral("image"), imagePath, true)
        .form(QStringLiteral("userId"), broadcasterId(platform), false)
        .withBeforeLog(shownUrl)
        .onReceiverThread(receiver, check)
        .okResult([deliveryDomain, callback, target, check](const tvc::http::Reply &reply) {
            const QString path = getUploadImageUrl(reply.data());
            tvc_async_call_mt(target, check, [callback, path, deliveryDomain]() {
                if (!callback)
                    return;
                if (path.isEmpty())
                    callback(Type::Failed, QString());
                else
                    callback(Type::Success, QStringLiteral("%1/%2").arg(deliveryDomain, path));
            });
        })
        .failResult([callback, target, check](const tvc::http::Reply &) {
            TVC_ERROR(kModule, "%s", "Kelto Shopping LIVE upload image failed");
            tvc_async_call_mt(target, check, [callback]() {
                if (callback)
                    callback(Type::Failed, QString());
            });
        });
    if (!sessionKey.isEmpty())
        request.hideInLogs(sessionKey);
    tvc::http::request(request);
}

// ---- requests built without a sender

void API::requestStoreLogin(QObject *receiver, const std::function<void(const QString &)> &ok,
                            const std::function<void()> &fail)
{
    const auto failed = [receiver, fail]() {
        tvc_async_call_mt(tvc_object_guard(receiver), [fail]() {
            if (fail)
                fail();
        });
    };
    QString api = TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_GET_STORE_LOGIN_ACT();
    const QByteArray key = TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8();
    if (api.isEmpty() || key.isEmpty()) {
        TVC_ERROR(kModule, "Kelto Shopping Live not configured: [Services] %s of services.ini is empty",
                  api.isEmpty() ? "KeltoShoppingStoreLoginApi" : "TVC_PC_HMAC_KEY_ACT");
        failed();
        return;
    }
    api = tvc_fill_url_template(api, {tvc_get_varno_connection().gatewayUrl});
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    tvc::http::Request request;
    request.method(tvc::http::Method::Get)
        .hmacUrl(QUrl(api), key)
        .rawHeader(QStringLiteral("X-LIVE-COMMERCE-DEVICE-ID"), tvc_get_keltoshopping_deviceId())
        .rawHeader(QStringLiteral("apigw-routing-key"), TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT())
        .userAgent(getUserAgent())
        .jsonContentType()
        .onReceiverThread(receiver)
        .objectOkResult(
            [ok, fail, target](const tvc::http::Reply &, const QJsonObject &object) {
                const QString url = tvc_json_string_value(object, QStringLiteral("stalloLoginUrl"));
                const bool valid =
                    url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
                if (!valid)
                    TVC_ERROR(kModule, "Kelto Shopping Live get store login url failed, invalid login url: %s",
                              tvc_url_for_log(url).toUtf8().constData());
                tvc_async_call_mt(target, [ok, fail, url, valid]() {
                    if (valid && ok)
                        ok(url);
                    else if (!valid && fail)
                        fail();
                });
            },
            // A body that is no JSON object reads as an empty one: no address.
            [fail, target](const tvc::http::Reply &, const QJsonParseError &) {
                TVC_ERROR(kModule, "%s", "Kelto Shopping Live get store login url failed, the reply is no JSON object");
                tvc_async_call_mt(target, [fail]() {
                    if (fail)
                        fail();
                });
            })
        .failResult([fail, target](const tvc::http::Reply &) {
            TVC_ERROR(kModule, "%s", "Kelto Shopping Live get store login url failed");
            tvc_async_call_mt(target, [fail]() {
                if (fail)
                    fail();
            });
        });
    tvc::http::request(request);
}

void API::deleteToken(TVCPlatformKeltoShoppingLIVE *platform, const QString &accessToken)
{
    const Endpoint point =
        endpoint("KeltoShoppingTokenPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_DELETE_TOKEN_ACT());
    if (!point.isValid())
        return;
    tvc::http::Request request;
    request.method(tvc::http::Method::Delete)
        .rawHeader(QStringLiteral("X-LIVE-COMMERCE-AUTH"), accessToken)
        .rawHeader(QStringLiteral("X-LIVE-COMMERCE-DEVICE-ID"),
                   platform ? platform->getDeviceId() : tvc_get_keltoshopping_deviceId())
        .rawHeader(QStringLiteral("apigw-routing-key"), TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT())
        .hmacUrl(point.url, TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .userAgent(getUserAgent())
        .okResult([](const tvc::http::Reply &) { TVC_INFO(kModule, "%s", "Kelto Shopping Live delete token success"); })
        .failResult(
            [](const tvc::http::Reply &) { TVC_INFO(kModule, "%s", "Kelto Shopping Live delete token failed"); });
    tvc::http::request(request);
}

void API::refreshTokenAndGetUserInfo(TVCPlatformKeltoShoppingLIVE *platform, const UserCallback &callback,
                                     QObject *receiver, const ReceiverCheck &check)
{
    const Endpoint point =
        endpoint("KeltoShoppingUserPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT());
    if (!point.isValid())
        return failLater(point, receiver, check, [callback]() {
            if (callback)
                callback(Type::Failed, KeltoShoppingUserInfo());
        });
    const QString token = platform ? platform->getAccessToken() : QString();
    const QString cookie = platform ? platform->getChannelCookie() : QString();
    const QByteArray serviceId = platform ? platform->getUserInfo().serviceId.toUtf8() : QByteArray();
    tvc::http::Request request;
    if (token.isEmpty()) {
        request.cookie(cookie);
        TVC_INFO(kModule, "Kelto Shopping use cookie request v1/brocaster,serviceId: %s", serviceId.constData());
    } else {
        request.rawHeader(QStringLiteral("X-LIVE-COMMERCE-AUTH"), token)
            .rawHeader(QStringLiteral("X-LIVE-COMMERCE-DEVICE-ID"), platform->getDeviceId());
        if (!cookie.isEmpty())
            request.cookie(cookie);
        TVC_INFO(kModule, "Kelto Shopping use token request v1/brocaster,serviceId: %s", serviceId.constData());
    }
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    request.rawHeader(QStringLiteral("apigw-routing-key"), TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT())
        .method(tvc::http::Method::Get)
        .hmacUrl(point.url, TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .userAgent(getUserAgent())
        .jsonContentType()
        .onReceiverThread(receiver, check)
        .objectOkResult(
            [callback, target, check](const tvc::http::Reply &reply, const QJsonObject &object) {
                const QString header = QString::fromUtf8(reply.rawHeader("X-LIVE-COMMERCE-AUTH"));
                const QString imageUrl = tvc_json_string_value(object, QStringLiteral("profileImageUrl"));
                // The record is read on the main thread, once the profile image is there.
                tvc_async_call_mt(target, check, [callback, target, check, header, imageUrl, object]() {
                    TVCKeltoShoppingLIVEDataManager::instance()->downloadImage(
                        imageUrl,
                        [callback, header, object](bool ok, const QString &path) {
                            TVC_INFO(kModule,
                                     "Kelto Shopping Live refresh token and get user info success and image download "
                                     "succeed:%d",
                                     ok ? 1 : 0);
                            KeltoShoppingUserInfo user(object);
                            user.profileImagePath = path;
                            user.accessToken = header;
                            if (callback)
                                callback(Type::Success, user);
                        },
                        target.data(), check, TALVO_NET_REQUEST_TIMEOUT);
                });
            },
            [callback, target, check](const tvc::http::Reply &, const QJsonParseError &error) {
                TVC_ERROR(kModule, "Kelto Shopping Live refresh token and get user info failed, reason: %s",
                          error.errorString().toUtf8().constData());
                tvc_async_call_mt(target, check, [callback]() {
                    if (callback)
                        callback(Type::Failed, KeltoShoppingUserInfo());
                });
            })
        .failResult([callback, target, check](const tvc::http::Reply &reply) {
            const int status = reply.statusCode();
            const int error = int(reply.error());
            // The body stays out of the log: it may describe the account.
            TVC_ERROR(kModule,
                      "Kelto Shopping Live refresh token and get user info failed, networkError: %d, statusCode: %d, "
                      "data: %d bytes",
                      error, status, int(reply.data().size()));
            Type type = Type::Failed;
            if (status == 0 && error >= 1 && error <= 99)
                type = Type::NetworkError;
            else if (status == 401)
                type = getErrorType(reply.data());
            tvc_async_call_mt(target, check, [callback, type]() {
                if (callback)
                    callback(type, KeltoShoppingUserInfo());
            });
        });
    tvc::http::request(request);
}

void API::stopLiving(TVCPlatformKeltoShoppingLIVE *platform, bool real, const StopCallback &callback,
                     QObject *receiver, const ReceiverCheck &check)
{
    const Endpoint point =
        endpoint("KeltoShoppingStopLivingPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_STOP_LIVING_ACT(),
                 {livingId(platform), real ? QStringLiteral("1") : QStringLiteral("0")});
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    // The result is handed on on the main thread, whatever thread the reply arrives on.
    const auto deliver = [callback, target, check](bool ok) {
        tvc_async_call_mt(target, check, [callback, ok]() {
            if (callback)
                callback(ok);
        });
    };
    if (!point.isValid()) {
        deliver(false);
        return;
    }
    tvc::http::Request request;
    request.method(QByteArrayLiteral("PATCH"));
    request.rawHeader(QStringLiteral("X-LIVE-COMMERCE-AUTH"), platform ? platform->getAccessToken() : QString())
        .rawHeader(QStringLiteral("X-LIVE-COMMERCE-DEVICE-ID"), platform ? platform->getDeviceId() : QString())
        .rawHeader(QStringLiteral("apigw-routing-key"), TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT());
    request.hmacUrl(point.url, TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8())
        .userAgent(getUserAgent())
        .onReceiverThread(receiver, check)
        .okResult([deliver](const tvc::http::Reply &) {
            TVC_INFO(kModule, "%s", "Kelto Shopping Live stop keltoshopping living success");
            deliver(true);
        })
        .failResult([deliver](const tvc::http::Reply &) {
            TVC_INFO(kModule, "%s", "Kelto Shopping Live stop keltoshopping living failed");
            deliver(false);
        });
    tvc::http::request(request);
}

// ---- image downloads

namespace {

tvc::http::Request downloadRequest(const QString &url, QObject *receiver, const API::ReceiverCheck &check,
                                   int timeoutMs)
{
    tvc::http::Request request;
    request.url(QUrl(url))
        .forDownload(true)
        .userAgent(API::getUserAgent())
        .withBeforeLog(tvc_masking_person_info(url))
        .saveFileNamePrefix(QStringLiteral("KeltoShoppingLIVE-"))
        .saveDir(TVCKeltoShoppingLIVEDataManager::getCacheDirPath())
        // Stopped at the limit while the bytes arrive, before the image is looked at.
        .maxDownloadBytes(TVCKeltoShoppingLIVEDataManager::kMaxImageBytes)
        .onReceiverThread(receiver, check)
        .timeout(timeoutMs);
    return request;
}

} // namespace

void API::downloadImage(const QString &url, const DownloadCallback &callback, QObject *receiver,
                        const ReceiverCheck &check, int timeoutMs)
{
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    const tvc::http::Request request = downloadRequest(url, receiver, check, timeoutMs);
    request
        .okResult([callback, target, check](const tvc::http::Reply &reply) {
            const QString path = reply.downloadFilePath();
            tvc_async_call_mt(target, check, [callback, path]() {
                if (callback)
                    callback(true, path);
            });
        })
        .failResult([callback, target, check](const tvc::http::Reply &) {
            tvc_async_call_mt(target, check, [callback]() {
                if (callback)
                    callback(false, QString());
            });
        });
    tvc::http::request(request);
}

void API::downloadImages(const QStringList &urls, const DownloadsCallback &callback, QObject *receiver,
                         const ReceiverCheck &check, int timeoutMs)
{
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    tvc::http::Requests batch;
    for (const QString &url : urls)
        batch.add(downloadRequest(url, receiver, check, timeoutMs));
    batch.onReceiverThread(receiver, check).results([callback, target, check](const tvc::http::Replies &replies) {
        QList<QPair<bool, QString>> files;
        replies.replies([&files](const tvc::http::Reply &reply) {
            files.append(qMakePair(reply.isOk(), reply.isOk() ? reply.downloadFilePath() : QString()));
        });
        tvc_async_call_mt(target, check, [callback, files]() {
            if (callback)
                callback(files);
        });
    });
    tvc::http::requests(batch);
}
