#include "KeltoShoppingStandIn.h"

#include "StandInParts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

const QByteArray kBase("/v1/broadcast");

QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The broadcast id of "/v1/broadcast/<id>[/rest]", and the rest.
QPair<QByteArray, QByteArray> broadcastPath(const QByteArray &path)
{
    if (!path.startsWith(kBase + '/'))
        return {};
    const QByteArray tail = path.mid(kBase.size() + 1);
    const int slash = tail.indexOf('/');
    return slash < 0 ? qMakePair(tail, QByteArray()) : qMakePair(tail.left(slash), tail.mid(slash));
}

} // namespace

KeltoShoppingStandIn::KeltoShoppingStandIn()
{
    m_api.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

KeltoShoppingStandIn::~KeltoShoppingStandIn()
{
    m_api.stop();
    m_uploader.stop();
}

bool KeltoShoppingStandIn::start(const QString &rtmpBase)
{
    {
        QMutexLocker lock(&m_mutex);
        m_rtmpBase = rtmpBase;
    }
    return m_api.start() != 0 && m_uploader.start() != 0;
}

bool KeltoShoppingStandIn::writeServiceSettings(const QString &iniPath, bool listUploader)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    const auto set = [&ini](const char *key, const QString &value) {
        ini.setValue(QStringLiteral("Services/") + QLatin1String(key), value);
    };
    const QByteArray given = ini.value(QStringLiteral("Services/TVC_PC_HMAC_KEY_ACT")).toString().toUtf8();
    {
        QMutexLocker lock(&m_mutex);
        m_key = given.isEmpty() ? QByteArray(kKey) : given;
    }
    if (given.isEmpty())
        set("TVC_PC_HMAC_KEY_ACT", QString::fromLatin1(kKey));
    // Without "%1" the host stays the stand-in, whatever the gateway base is.
    set("KeltoShoppingHost", address());
    set("KeltoShoppingRoutingKey", QString::fromLatin1(kRoutingKey));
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
        set(path.first, QLatin1String(path.second));
    set("KeltoShoppingLoginUrl", address() + QLatin1String(kSignInPath));
    set("KeltoShoppingSignInHosts", QStringLiteral("127.0.0.1"));
    set("KeltoShoppingStoreLoginApi", m_api.urlString(QStringLiteral("/v1/store-login")) + QStringLiteral("%1"));
    set("KeltoShoppingUploadHosts", listUploader ? QStringLiteral("127.0.0.1:%1").arg(m_uploader.port()) : QString());
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap KeltoShoppingStandIn::signInRecord(const QString &token, const QString &cookie)
{
    QVariantMap record{{"channel_uuid", QString::fromLatin1(kUuid)},
                       {"channel_name", QStringLiteral("Kelto Shopping LIVE")},
                       {"data_type", 1},
                       {"channel_status", 7},
                       {"access_token", token}};
    if (!cookie.isEmpty())
        record.insert(QStringLiteral("cookie"), cookie);
    return record;
}

QByteArray KeltoShoppingStandIn::key() const
{
    QMutexLocker lock(&m_mutex);
    return m_key;
}

void KeltoShoppingStandIn::answerAll(const std::optional<HttpTestResponse> &response)
{
    QMutexLocker lock(&m_mutex);
    m_answerAll = response;
}

void KeltoShoppingStandIn::script(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_scripts.insert(method + ' ' + path, {status, body});
}

void KeltoShoppingStandIn::clearScripts()
{
    QMutexLocker lock(&m_mutex);
    m_scripts.clear();
}

void KeltoShoppingStandIn::setLivingStatus(const QString &status, const QString &displayType)
{
    QMutexLocker lock(&m_mutex);
    m_status = status;
    m_displayType = displayType;
}

void KeltoShoppingStandIn::setNextLivingId(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    m_nextId = id;
}

QList<RecordedRequest> KeltoShoppingStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    return standInRequestsTo(m_api, path, method);
}

QStringList KeltoShoppingStandIn::requestLines() const
{
    return standInRequestLines(m_api);
}

QStringList KeltoShoppingStandIn::refusals() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusals;
}

void KeltoShoppingStandIn::clearRefusals()
{
    QMutexLocker lock(&m_mutex);
    m_refusals.clear();
}

QString KeltoShoppingStandIn::refusalOf(const RecordedRequest &request) const
{
    const SignedUrlCheck signature = HttpTestServer::verifySignedUrl(request, m_key);
    if (!signature.valid)
        return QStringLiteral("signature: ") + signature.reason;
    if (request.header("apigw-routing-key") != kRoutingKey)
        return QStringLiteral("routing key");
    const QByteArray token = request.header("X-LIVE-COMMERCE-AUTH");
    const bool cookieSignIn = token.isEmpty() && request.path == "/v1/broadcaster"
                              && request.header("Cookie").contains(kCookie);
    if (!cookieSignIn && token != kToken)
        return QStringLiteral("token");
    return {};
}

HttpTestResponse KeltoShoppingStandIn::answer(const RecordedRequest &request)
{
    if (request.method == "GET" && request.path == "/img/profile.png")
        return HttpTestResponse::ok(standInPng(64, 64, 30), "image/png");
    if (request.method == "GET" && request.path.startsWith("/img/product-") && request.path.endsWith(".png"))
        return HttpTestResponse::ok(standInPng(200, 200, int(qHash(request.path) % 360)), "image/png");
    // The account's sign-in page ends in the app link with the seller's token.
    if (request.method == "GET" && request.path == kSignInPath)
        return HttpTestResponse::ok("<!doctype html><html><head><script>location.replace('keltoapp://livestream?token="
                                        + QByteArray(kToken) + "');</script></head><body></body></html>",
                                    "text/html");
    QMutexLocker lock(&m_mutex);
    if (m_answerAll)
        return *m_answerAll;
    const QString refusal = refusalOf(request);
    if (!refusal.isEmpty()) {
        m_refusals << QString::fromLatin1(request.method + ' ' + request.path) + QStringLiteral(": ") + refusal;
        return HttpTestResponse::json(R"({"code":"UNAUTHORIZED"})", 401);
    }
    // A script for "path?name=value&..." answers when the request has each of those query items.
    for (auto it = m_scripts.cbegin(); it != m_scripts.cend(); ++it) {
        const int mark = it.key().indexOf('?');
        if (mark < 0 || it.key().left(mark) != request.method + ' ' + request.path)
            continue;
        bool all = true;
        for (const QByteArray &item : it.key().mid(mark + 1).split('&')) {
            const int equals = item.indexOf('=');
            const QPair<QString, QString> wanted(QString::fromUtf8(item.left(equals)), QString::fromUtf8(item.mid(equals + 1)));
            all = all && request.queryItems.contains(wanted);
        }
        if (all)
            return HttpTestResponse::json(it.value().second, it.value().first);
    }
    const auto scripted = m_scripts.constFind(request.method + ' ' + request.path);
    if (scripted != m_scripts.cend())
        return HttpTestResponse::json(scripted->second, scripted->first);
    return reply(request);
}

QByteArray KeltoShoppingStandIn::living(const QString &id) const
{
    return compact(QJsonObject{{"id", id},
                               {"title", m_titles.value(id, QStringLiteral("Stand-in broadcast"))},
                               {"status", m_status},
                               {"releaseLevel", "REAL"},
                               {"displayType", m_displayType},
                               {"publishUrl", m_rtmpBase + QStringLiteral("/shop-key-") + id},
                               {"broadcastEndUrl", address() + QStringLiteral("/end/") + id}});
}

HttpTestResponse KeltoShoppingStandIn::reply(const RecordedRequest &request)
{
    const QByteArray &method = request.method;
    const QByteArray &path = request.path;
    if (method == "GET" && path == "/v1/broadcaster") {
        QJsonObject seller{{"broadcasterId", kBroadcasterId},
                           {"serviceId", kServiceId},
                           {"broadcastOwnerId", "owner-1"},
                           {"nickname", standInName(QStringLiteral("Stand-in Seller"))},
                           {"profileImageUrl", address() + "/img/profile.png"}};
        if (m_catalogue)
            seller.insert(QStringLiteral("storeAccountNo"), QString::number(kStoreAccountNo));
        HttpTestResponse response = standInJson(seller);
        response.setHeader("X-LIVE-COMMERCE-AUTH", kToken);
        return response;
    }
    if (method == "DELETE" && path == "/v1/token")
        return HttpTestResponse::json("{}");
    if (method == "POST" && path == kBase) {
        const QString id = m_nextId.isEmpty() ? QStringLiteral("b-%1").arg(++m_next) : m_nextId;
        m_nextId.clear();
        return HttpTestResponse::json(living(id));
    }
    if (method == "GET" && path == "/v1/schedules")
        return standInJson(QJsonObject{{"list", QJsonArray()}, {"page", 1}, {"totalCount", 0}});
    if (method == "GET" && path == "/v1/categories")
        return HttpTestResponse::json("[]");
    if (method == "POST" && path == "/v1/notice")
        return HttpTestResponse::json("{}");
    if (m_catalogue && method == "GET" && (path.startsWith("/v1/products") || path.startsWith("/v1/stores/")))
        return catalogueReply(request);
    const auto [id, rest] = broadcastPath(path);
    if (id.isEmpty())
        return HttpTestResponse::notFound();
    const QString livingId = QString::fromLatin1(id);
    if (method == "GET" && rest.isEmpty())
        return HttpTestResponse::json(living(livingId));
    if (method == "PATCH" && rest == "/onair")
        return HttpTestResponse::json(living(livingId));
    if ((method == "PUT" || method == "PATCH") && rest == "/edit") {
        const QString title = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("title")).toString();
        if (!title.isEmpty())
            m_titles.insert(livingId, title);
        return HttpTestResponse::json("{}");
    }
    if (method == "PATCH" && (rest == "/end/1" || rest == "/end/0"))
        return HttpTestResponse::json("{}");
    if (method == "GET" && rest == "/push")
        return HttpTestResponse::json("{}");
    return HttpTestResponse::notFound();
}

void KeltoShoppingStandIn::serveGoLive()
{
    script("GET", "/v1/categories", 200, QJsonDocument(QJsonArray{QJsonObject{{"id", "c2"}, {"displayName", "Food"}}}).toJson());
    m_api.route("GET", QByteArray("/v1/upload-key/") + kBroadcasterId,
                HttpTestResponse::json(QJsonDocument(QJsonObject{
                    {"sessionKey", "sk-1"},
                    {"phinfInfo", QJsonObject{{"uploaderDomain", m_uploader.urlString(QString())},
                                              {"deliveryDomain", "https://img.example"}}}}).toJson()));
    m_uploader.route("POST", "/sk-1/simpleUpload/0",
                     HttpTestResponse::ok(QByteArray("<item><url>") + kUploadedImage + "</url></item>", "text/xml"));
}

void KeltoShoppingStandIn::serveCatalogue()
{
    QMutexLocker lock(&m_mutex);
    m_catalogue = true;
}

QJsonArray KeltoShoppingStandIn::catalogue() const
{
    static const struct {
        qint64 number;
        const char *name;
        double price;
        double specialPrice;
    } kProducts[] = {
        {9001, "Green tea, 50 bags", 12900, 0},
        {9002, "Tea cup with saucer", 18500, 15900},
        {9003, "Honey, 500 g", 9900, 0},
    };
    QJsonArray products;
    for (const auto &product : kProducts) {
        const QString number = QString::number(product.number);
        products.append(QJsonObject{{"productNo", product.number},
                                    {"accountNo", kStoreAccountNo},
                                    {"channelNo", kStoreChannelNo},
                                    {"key", QStringLiteral("product-") + number},
                                    {"productName", QString::fromUtf8(product.name)},
                                    {"image", address() + QStringLiteral("/img/product-") + number + QStringLiteral(".png")},
                                    {"mallName", standInName(QStringLiteral("Stand-in Store"))},
                                    {"productStatus", "SALE"},
                                    {"productEndUrl", address() + QStringLiteral("/products/") + number},
                                    {"price", product.price},
                                    {"specialPrice", product.specialPrice},
                                    {"discountRate", 0},
                                    {"isMinorPurchasable", true},
                                    {"wholeCategoryId", "50000006>50000148"},
                                    {"wholeCategoryName", "Food>Tea"}});
    }
    return products;
}

HttpTestResponse KeltoShoppingStandIn::catalogueReply(const RecordedRequest &request) const
{
    const QJsonArray products = catalogue();
    const QByteArray &path = request.path;
    if (path == "/v1/products") {
        // An object of the numbers asked for that the store has.
        QJsonObject found;
        const QStringList numbers = request.queryValue(QStringLiteral("productNos")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QJsonValue &product : products) {
            const QString number = QString::number(product[QStringLiteral("productNo")].toVariant().toLongLong());
            if (numbers.contains(number))
                found.insert(number, product);
        }
        return standInJson(found);
    }
    if (path == "/v1/products/url") {
        const QString url = request.queryValue(QStringLiteral("url"));
        for (const QJsonValue &product : products)
            if (product[QStringLiteral("productEndUrl")].toString() == url)
                return standInJson(product.toObject());
        return standInJson(QJsonObject());
    }
    const bool store = path == QByteArray("/v1/stores/") + kBroadcasterId + "/products";
    if (!store && path != "/v1/products/search")
        return HttpTestResponse::notFound();
    // One page of the products whose name holds the words asked for (all of them for none).
    const QString words = request.queryValue(store ? QStringLiteral("productName") : QStringLiteral("query"));
    QJsonArray list;
    for (const QJsonValue &product : products)
        if (product[QStringLiteral("productName")].toString().contains(words.trimmed(), Qt::CaseInsensitive))
            list.append(product);
    return standInJson(QJsonObject{{"list", list}, {"page", 1}, {"totalCount", list.size()}});
}

} // namespace tvc::test
