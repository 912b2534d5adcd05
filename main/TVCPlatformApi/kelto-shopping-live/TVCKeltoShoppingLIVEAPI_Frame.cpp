// The shopping-live API's frame: endpoint URLs, the four senders with the service's headers and
// signed URLs, the common success and failure paths and the failure classification. No token,
// cookie or reply body reaches a log line.
#include "TVCKeltoShoppingLIVEAPI.h"

#include "KeltoShoppingLog_p.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "TVCSyncServerManager.h"
#include "app-state.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-platforms.h"
#include "frontkit-shopping.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "live-objects.h"

#include <QJsonParseError>
#include <QXmlStreamReader>

using namespace keltoshopping;

namespace {

// Used in both directions: requests send the access token under this name, and getRequest reads a
// renewed token from the same header of a reply.
const char *kAuthHeader = "X-LIVE-COMMERCE-AUTH";
const char *kDeviceHeader = "X-LIVE-COMMERCE-DEVICE-ID";
const char *kRoutingHeader = "apigw-routing-key";

// The texts the service puts into its failure messages; the service's own, in every UI language.
const QString kNotReachedText = QStringLiteral("reservation time has not been reached");
const QString kLivingText = QStringLiteral("reservation is already on air");
// Short enough to occur in other messages, so classifyFailure accepts it only with code 1002.
const QString kIsLvingText = QStringLiteral("is living");
const QString kDeleteText = QStringLiteral("reservation has been deleted");
const QString kMinorPurchaseText = QStringLiteral("minor purchase restricted");

// In Qt's numbering of network errors, 1 to 99 are connection failures, such as 1 for a refused
// connection. An HTTP answer like "not found" (203) lies outside, so its body still gets
// classified.
bool isNetworkError(int error)
{
    return error >= 1 && error <= 99;
}

// Read from the settings on each call, so no copy of the key is kept here. endpoint() refuses to
// build an address while it is empty.
QByteArray hmacKey()
{
    return TVCNetUrlValues::TVC_PC_HMAC_KEY_ACT().toUtf8();
}

// The service names its code either "code" or "errorCode". The presence of the key decides, not
// its value: with both present "code" wins, and with neither the result is 0.
qint64 serviceCode(const QJsonObject &object)
{
    if (object.contains(QStringLiteral("code")))
        return tvc_json_longlong_value(object, QStringLiteral("code"));
    if (object.contains(QStringLiteral("errorCode")))
        return tvc_json_longlong_value(object, QStringLiteral("errorCode"));
    return 0;
}

// The platform's headers of a broadcast request.
void addServiceHeaders(const tvc::http::Request &request, TVCPlatformKeltoShoppingLIVE *platform)
{
    // Both headers are set even without a platform, with empty values.
    request.rawHeader(QString::fromLatin1(kAuthHeader), platform ? platform->getAccessToken() : QString())
        .rawHeader(QString::fromLatin1(kDeviceHeader), platform ? platform->getDeviceId() : QString());
}

// Adds what a request needs besides the account headers: the routing key and the signature, made
// from the address and the HMAC key.
void addRouting(const tvc::http::Request &request, const QUrl &url)
{
    request.rawHeader(QString::fromLatin1(kRoutingHeader), TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT())
        .hmacUrl(url, hmacKey());
}

} // namespace

namespace keltoshopping {

// Builds a request's address from a path pattern and its arguments, or names the setting that
// prevents it. pathKey serves only as that name; the pattern itself comes from the caller. The
// checks run in a fixed order and the first empty setting is reported, so with both host and key
// empty only the host is named.
Endpoint endpoint(const char *pathKey, const QString &pattern, std::initializer_list<QString> arguments)
{
    Endpoint point;
    if (TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_HOST_ACT().isEmpty())
        point.missing = QStringLiteral("KeltoShoppingHost");
    else if (pattern.isEmpty())
        point.missing = QString::fromLatin1(pathKey);
    else if (hmacKey().isEmpty())
        point.missing = QStringLiteral("TVC_PC_HMAC_KEY_ACT");
    else if (TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_HEADER_ACT().isEmpty())
        point.missing = QStringLiteral("KeltoShoppingRoutingKey");
    // The returned endpoint has no address here; callers must test isValid() before they use url.
    if (!point.isValid()) {
        TVC_ERROR(kModule, "Kelto Shopping Live not configured: [Services] %s of services.ini is empty",
                  point.missing.toUtf8().constData());
        return point;
    }
    point.url = QUrl(TVCKeltoShoppingLIVEAPI::getHostUrl(tvc_fill_url_template(pattern, arguments)));
    return point;
}

} // namespace keltoshopping

// With the host setting "%1/shop", the gateway "G" and the path "/v1/a" the result is
// "G/shop/v1/a". The path is appended after the filling, so a percent sequence in it, such as
// "%12", is not taken for a placeholder.
QString TVCKeltoShoppingLIVEAPI::getHostUrl(const QString &path)
{
    // The host's "%1" is the gateway base; the path follows the host.
    return tvc_fill_url_template(TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_HOST_ACT(),
                                 {tvc_get_varno_connection().gatewayUrl})
           + path;
}

QString TVCKeltoShoppingLIVEAPI::getUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (Windows NT 6.2; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/75.0.3770.100 Safari/537.36 KELTO(pc; talvo; talvo-pc; 3.0.1;)");
}

// settingKey is meant to be the name endpoint() leaves in missing, so the user reads which setting
// is empty.
QString TVCKeltoShoppingLIVEAPI::notConfiguredText(const QString &settingKey)
{
    return QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", "keltoshopping.not.configured")
        .replace(QStringLiteral("%1"), settingKey);
}

// ---- senders

void TVCKeltoShoppingLIVEAPI::getRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                                         const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                                         QObject *receiver, const ReceiverCheck &check, const QVariantMap &params,
                                         const TVCKeltoShoppingApiProps &props, bool allowNonJson, bool mainThread)
{
    // Both guards are taken before the request leaves, while the pointers are still valid; the
    // handlers below use the guards because either object may be gone when the reply arrives.
    const tvc::GuardedPtr<TVCPlatformKeltoShoppingLIVE> owner = tvc_object_guard(platform);
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    tvc::http::Request request;
    addServiceHeaders(request, platform);
    const QString cookie = platform ? platform->getChannelCookie() : QString();
    // Built only for the comparison below, which compares the complete address texts; a sign-in
    // address put together in another way than by endpoint() would not match and would go without
    // the cookie.
    const Endpoint refresh = endpoint("KeltoShoppingUserPath", TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_REFRESH_TOKEN_ACT());
    // The login cookie goes only to the sign-in's own address.
    if (!cookie.isEmpty() && refresh.isValid() && url.first.toString() == refresh.url.toString())
        request.cookie(cookie);
    if (mainThread)
        request.workInMainThread();
    addRouting(request, url.first);
    request.jsonContentType()
        .userAgent(getUserAgent())
        .urlParams(params)
        .withBeforeLog(url.second)
        .timeout(TALVO_NET_REQUEST_TIMEOUT)
        .onReceiverThread(receiver, check)
        .okResult([owner, requestName, ok, fail, target, check, allowNonJson](const tvc::http::Reply &reply) {
            // Everything needed is copied out of the reply here, because the closure below may run
            // after this handler has returned.
            const QByteArray body = reply.data();
            const int status = reply.statusCode();
            // Presence is tested apart from the value: without this test a reply lacking the
            // header would overwrite the stored token with an empty text.
            const bool renewed = reply.reply() && reply.reply()->hasRawHeader(kAuthHeader);
            const QString token = QString::fromUtf8(reply.rawHeader(kAuthHeader));
            // The renewed token is stored on the main thread before the result is delivered.
            tvc_async_call_mt(tvc::ObjectGuard(), [owner, renewed, token, body, requestName, ok, fail, target,
                                                   check, status, allowNonJson]() {
                // The empty guard passed above binds this step to no receiver, so a renewed token
                // is stored even when the window that asked has closed. The platform is tested
                // here, on the main thread.
                const bool alive = tvc_object_is_valid(owner);
                if (renewed && alive)
                    owner->setAccessToken(token);
                // Queues the callback in a second step, this time bound to the receiver and its
                // check.
                processRequestOk(alive ? owner.data() : nullptr, body, requestName, target, check, ok, fail,
                                 status, allowNonJson);
            });
        })
        .failResult([owner, requestName, fail, target, check, props](const tvc::http::Reply &reply) {
            processRequestFailed(owner, reply.statusCode(), reply.data(), requestName, int(reply.error()),
                                 target, check, fail, props);
        });
    tvc::http::request(request);
}

namespace {

// The common path of POST, PUT and PATCH. body is a pointer so that null can mean "no body", which
// is different from an empty JSON object. It is read only during this call, so a pointer to the
// caller's argument is enough.
void sendWithBody(const QByteArray &verb, TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                  const QString &requestName, const TVCKeltoShoppingLIVEAPI::OkCallback &ok,
                  const TVCKeltoShoppingLIVEAPI::FailCallback &fail, QObject *receiver,
                  const TVCKeltoShoppingLIVEAPI::ReceiverCheck &check, const QJsonObject *body,
                  const TVCKeltoShoppingApiProps &props)
{
    const tvc::GuardedPtr<TVCPlatformKeltoShoppingLIVE> owner = tvc_object_guard(platform);
    const tvc::GuardedPtr<QObject> target = tvc_object_guard(receiver);
    tvc::http::Request request;
    // POST and PUT have their own enum values; another verb, such as PATCH, is handed over as
    // text.
    if (verb == "POST")
        request.method(tvc::http::Method::Post);
    else if (verb == "PUT")
        request.method(tvc::http::Method::Put);
    else
        request.method(verb);
    addServiceHeaders(request, platform);
    addRouting(request, url.first);
    request.userAgent(TVCKeltoShoppingLIVEAPI::getUserAgent());
    // The JSON content type is set only together with a body.
    if (body)
        request.jsonContentType().body(*body);
    request.withBeforeLog(url.second)
        .onReceiverThread(receiver, check)
        .okResult([requestName, ok, fail, target, check](const tvc::http::Reply &reply) {
            // Without a receiver the answer comes on the network's worker, where the platform's
            // guard is not to be used; the delivery needs no platform.
            TVCKeltoShoppingLIVEAPI::processRequestOk(nullptr, reply.data(), requestName, target, check, ok, fail,
                                                      reply.statusCode(), false);
        })
        .failResult([owner, requestName, fail, target, check, props](const tvc::http::Reply &reply) {
            // owner is passed on as a guard and not opened here; it is tested later, on the main
            // thread.
            TVCKeltoShoppingLIVEAPI::processRequestFailed(owner, reply.statusCode(), reply.data(), requestName,
                                                          int(reply.error()), target, check, fail, props);
        });
    tvc::http::request(request);
}

} // namespace

void TVCKeltoShoppingLIVEAPI::postRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                                          const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                                          QObject *receiver, const ReceiverCheck &check, const QJsonObject &body,
                                          const TVCKeltoShoppingApiProps &props)
{
    sendWithBody("POST", platform, url, requestName, ok, fail, receiver, check, &body, props);
}

void TVCKeltoShoppingLIVEAPI::putRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                                         const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                                         QObject *receiver, const ReceiverCheck &check, const QJsonObject &body,
                                         const TVCKeltoShoppingApiProps &props)
{
    sendWithBody("PUT", platform, url, requestName, ok, fail, receiver, check, &body, props);
}

void TVCKeltoShoppingLIVEAPI::patchRequest(TVCPlatformKeltoShoppingLIVE *platform, const QPair<QUrl, QString> &url,
                                           const QString &requestName, const OkCallback &ok, const FailCallback &fail,
                                           QObject *receiver, const ReceiverCheck &check,
                                           const TVCKeltoShoppingApiProps &props)
{
    // The null body leaves out both the content and its JSON type.
    sendWithBody("PATCH", platform, url, requestName, ok, fail, receiver, check, nullptr, props);
}

// ---- results

void TVCKeltoShoppingLIVEAPI::processRequestOk(TVCPlatformKeltoShoppingLIVE *platform, const QByteArray &body,
                                               const QString &requestName, const tvc::ObjectGuard &receiver,
                                               const ReceiverCheck &check, const OkCallback &ok,
                                               const FailCallback &fail, int statusCode, bool allowNonJson)
{
    Q_UNUSED(platform)
    if (tvc_get_app_exiting())
        return;
    const QByteArray name = requestName.toUtf8();
    QJsonParseError parse;
    QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    // An empty body is a parse error too, so a reply without content lands here. With allowNonJson
    // it goes on to ok with an empty document; otherwise it ends in fail.
    if (parse.error != QJsonParseError::NoError) {
        if (!allowNonJson) {
            TVC_ERROR(kModule, "Kelto Shopping Live %s failed, reason: %s", name.constData(),
                      parse.errorString().toUtf8().constData());
            // Status 204 separates "nothing to return" from a broken reply: 204 with an empty body
            // gives NoContent, 200 with the same body gives Failed.
            const TVCAPIKeltoShoppingType type =
                statusCode == 204 ? TVCAPIKeltoShoppingType::NoContent : TVCAPIKeltoShoppingType::Failed;
            tvc_async_call_mt(receiver, check, [fail, type]() {
                if (fail)
                    fail(type);
            });
            return;
        }
        doc = QJsonDocument();
    }
    TVC_INFO(kModule, "Kelto Shopping Live %s success", name.constData());
    tvc_async_call_mt(receiver, check, [ok, doc]() {
        if (ok)
            ok(doc);
    });
}

// Tests from the general to the particular: connection, status 401, message texts, then the code
// of one request. For example, status 400 with code 1002 and a message containing "is living"
// gives ReservationAlreadyLived, while the same message with code 1000 falls through to Failed.
TVCAPIKeltoShoppingType TVCKeltoShoppingLIVEAPI::classifyFailure(int statusCode, int networkError,
                                                                 const QByteArray &body, const QString &requestName)
{
    if (isNetworkError(networkError))
        return TVCAPIKeltoShoppingType::NetworkError;
    if (statusCode == 401)
        return TVCAPIKeltoShoppingType::TokenExpired;
    // A body that is not a JSON object gives an empty object here, hence code 0 and an empty
    // message, and the result is Failed.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const qint64 code = serviceCode(object);
    const QJsonValue messageValue = object.value(QStringLiteral("message"));
    // A message that is not a text, for instance a number, is converted so that the searches below
    // work on it as well.
    const QString message = messageValue.isString() ? messageValue.toString() : messageValue.toVariant().toString();
    if (message.contains(kNotReachedText))
        return TVCAPIKeltoShoppingType::ReservationNotReached;
    if (message.contains(kLivingText))
        return TVCAPIKeltoShoppingType::ReservationAlreadyLived;
    if (message.contains(kIsLvingText) && code == 1002)
        return TVCAPIKeltoShoppingType::ReservationAlreadyLived;
    if (message.contains(kDeleteText))
        return TVCAPIKeltoShoppingType::ReservationDeleted;
    if (message.contains(kMinorPurchaseText))
        return TVCAPIKeltoShoppingType::MinorPurchaseRestricted;
    // The name is compared literally, so the request that starts a scheduled live must keep
    // exactly this name for the type to be found.
    if (requestName == QLatin1String("create keltoshopping schedule living") && code == 1067)
        return TVCAPIKeltoShoppingType::ScheduleExternalStream;
    return TVCAPIKeltoShoppingType::Failed;
}

void TVCKeltoShoppingLIVEAPI::processRequestFailed(const tvc::GuardedPtr<TVCPlatformKeltoShoppingLIVE> &owner,
                                                   int statusCode, const QByteArray &body, const QString &requestName,
                                                   int networkError, const tvc::ObjectGuard &receiver,
                                                   const ReceiverCheck &check, const FailCallback &fail,
                                                   const TVCKeltoShoppingApiProps &props)
{
    // While the application is closing neither the platform's handler nor fail runs, so callers
    // must not rely on an answer in that phase.
    if (tvc_get_app_exiting())
        return;
    const QByteArray name = requestName.toUtf8();
    // Classified before the queueing, so the closure carries just the type and not the reply body.
    const TVCAPIKeltoShoppingType type = classifyFailure(statusCode, networkError, body, requestName);
    if (type == TVCAPIKeltoShoppingType::NetworkError)
        TVC_ERROR(kModule, "Kelto Shopping Live %s network error, statuscode: %d", name.constData(), statusCode);
    else if (type == TVCAPIKeltoShoppingType::TokenExpired)
        TVC_ERROR(kModule, "Kelto Shopping Live %s invalid access token", name.constData());
    else
        TVC_ERROR(kModule, "Kelto Shopping Live %s other network error reason: %d", name.constData(), int(type));
    // The platform's handler runs first, to its end (an alert may hold it), then the caller's
    // callback while the receiver still passes its check.
    tvc_async_call_mt(receiver, check, [owner, type, props, fail, receiver, check]() {
        // The whole closure is bound to the receiver: if that is gone before it runs, the
        // platform's handler is skipped as well. With a null receiver it runs regardless.
        if (tvc_object_is_valid(owner))
            owner->onApiError(type, props);
        // A second test is needed because the receiver may have been destroyed while onApiError
        // was running.
        if (!tvc_object_is_null_or_valid(receiver, check))
            return;
        if (fail)
            fail(type);
    });
}

// Maps the service code in the body to a type, without looking at message texts:
// {"errorCode":1036} gives LoginFailed. A body that does not parse, lacks both code keys or holds
// an unlisted code gives Failed.
TVCAPIKeltoShoppingType TVCKeltoShoppingLIVEAPI::getErrorType(const QByteArray &body)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError)
        return TVCAPIKeltoShoppingType::Failed;
    const QJsonObject object = doc.object();
    if (!object.contains(QStringLiteral("code")) && !object.contains(QStringLiteral("errorCode")))
        return TVCAPIKeltoShoppingType::Failed;
    switch (serviceCode(object)) {
    case 1003:
    case 1030:
    case 1031:
    case 1035:
    case 1037:
        return TVCAPIKeltoShoppingType::NoLiveRight;
    case 1004:
    case 1029:
        return TVCAPIKeltoShoppingType::TokenExpired;
    case 1036:
        return TVCAPIKeltoShoppingType::LoginFailed;
    default:
        return TVCAPIKeltoShoppingType::Failed;
    }
}

namespace {

// An entry under All decides alone, and the type's own entry is then not read. If All is present
// without the key, the answer is true even where the type's own entry says false.
bool property(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props, const QString &key)
{
    const auto all = props.constFind(int(TVCAPIKeltoShoppingType::All));
    if (all != props.constEnd())
        return all->value(key, true).toBool();
    const auto own = props.constFind(int(type));
    if (own != props.constEnd())
        return own->value(key, true).toBool();
    return true;
}

} // namespace

bool TVCKeltoShoppingLIVEAPI::isShowAlert(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props)
{
    return property(type, props, QStringLiteral("ApiPropertyShowAlert"));
}

bool TVCKeltoShoppingLIVEAPI::isHandleTokenExpire(TVCAPIKeltoShoppingType type, const TVCKeltoShoppingApiProps &props)
{
    return property(type, props, QStringLiteral("ApiPropertyHandleTokenExpire"));
}

// ---- reply utilities

bool TVCKeltoShoppingLIVEAPI::hasProductNo(const QJsonObject &object)
{
    const QJsonValue value = object.value(QStringLiteral("productNo"));
    // Only the kind of value is tested, so 0 or an empty text passes as well.
    return value.isDouble() || value.isString();
}

QString TVCKeltoShoppingLIVEAPI::getUploadImageUrl(const QByteArray &xml)
{
    // The first "url" child of the document element.
    QXmlStreamReader reader(xml);
    // Counts the open elements: 1 is the root and 2 a direct child. A url element nested deeper,
    // at depth 3, is therefore passed over.
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("url"))
                return reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Also reached on malformed XML, since the reader reports its end after an error.
    return {};
}

// An https address passes with whatever host it has; an http address passes only if the setting
// lists its host. With the setting "a:8080,b", host a passes on port 8080 but not on 9090, and b
// passes on every port. QUrl gives hosts in lower case, so the entries have to be written that
// way.
bool TVCKeltoShoppingLIVEAPI::isUploaderAllowed(const QString &uploaderDomain)
{
    const QUrl url(uploaderDomain);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // port() is -1 when the address names none; the bare host is then compared.
    const QString withPort = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    const QStringList hosts = TVCNetUrlValues::CHANNEL_KELTO_SHOPPING_LIVE_UPLOAD_HOSTS_ACT().split(
        QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &entry : hosts) {
        const QString host = entry.trimmed();
        if (!host.isEmpty() && (host == withPort || host == url.host()))
            return true;
    }
    return false;
}

QString TVCKeltoShoppingLIVEAPI::percentEncoded(const QString &text)
{
    // The encoded bytes are plain ASCII, so the Latin-1 conversion loses nothing: "a b&" becomes
    // "a%20b%26".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool TVCKeltoShoppingLIVEAPI::isShoppingCategoryListed(const QString &wholeCategoryId, const QString &wholeCategoryName)
{
    // The id is a path whose last part counts: "1>2>3" gives "3". An empty id splits into one
    // empty part, so last() has an element to return.
    const QString last = wholeCategoryId.split(QLatin1Char('>')).last();
    for (const QJsonValue &value : TVCSyncServerManager::instance()->getShoppingCategoryList()) {
        const QJsonObject entry = value.toObject();
        // The variant lets an id stored as a number match as well as a text. The name must be
        // equal to the whole category name, not just to its last part.
        if (entry.value(QStringLiteral("categoryId")).toVariant().toString() == last
            && entry.value(QStringLiteral("categoryName")).toString() == wholeCategoryName)
            return true;
    }
    return false;
}
