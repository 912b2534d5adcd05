// The shopping-live API on the wire against a loopback service: each request's verb, path,
// query, headers and signature; the login cookie only on the sign-in address; the token renewal
// only from GET replies, stored before the result arrives; the failure classification with the
// platform's one alert before the callback; empty bodies; dropped results of a destroyed
// receiver; the two-step standby upload across two ports and the refused uploader; the records'
// lenient readers; and nothing of a token or reply body in the log.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "ReusedObjectStorage.h"
#include "KeltoShoppingTestChannel.h"

#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCPlatformKeltoShoppingLIVE.h"
#include "frontkit-shopping.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <tuple>

using namespace shopping_test;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using API = TVCKeltoShoppingLIVEAPI;
using Type = TVCAPIKeltoShoppingType;

// Lets the enum travel in a QVariant, which the Type columns and their QFETCH need. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(Type)

namespace {

// Encodes a small one-colour image in memory. The upload test calls this once for the file and
// again to compare, so it relies on the same image giving the same bytes each time.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The receiver check for tests whose receiver outlives the request. It refuses only null and
// cannot tell a destroyed object from a live one, which is why destroyedReceiver() passes a
// different check.
bool any(const QObject *object)
{
    return object != nullptr;
}

} // namespace

class tst_shopping_api : public QObject {
    Q_OBJECT

    KeltoShoppingStandIn m_service;
    // Owns the platform that platform() hands out as a bare pointer. That pointer is valid until
    // the next platform() call or cleanup().
    std::unique_ptr<TVCPlatformKeltoShoppingLIVE> m_platform;

    // Gives the channel store and the new platform the same record, so both start from kToken. The
    // two ids set here reappear in the expected paths, such as /v1/broadcast/b-100 and
    // /v1/upload-key/caster-9.
    TVCPlatformKeltoShoppingLIVE *platform(const QString &cookie = QString())
    {
        const QVariantMap channel = shoppingRecord(kToken, cookie);
        seedChannel(channel);
        m_platform = std::make_unique<TVCPlatformKeltoShoppingLIVE>();
        m_platform->setInitData(channel);
        m_platform->getUserInfo().broadcasterId = QStringLiteral("caster-9");
        m_platform->getLivingInfo().id = QStringLiteral("b-100");
        return m_platform.get();
    }

    // Runs a request whose one callback sets done.
    bool run(const std::function<void(const std::function<void()> &done)> &request)
    {
        // The flag is shared with the callback, so an answer that comes after the timeout writes
        // to memory that is still owned and not to a finished stack frame.
        auto done = std::make_shared<bool>(false);
        request([done]() { *done = true; });
        // Returns false when done was not called within 15 seconds, so callers have to check the
        // result.
        return waitFor([done]() { return *done; }, 15000);
    }

    // Waits for the answer of a living request and returns its type. Without an answer in 15
    // seconds it returns Type::All, which no test here expects, so a timeout shows up as a wrong
    // type.
    Type typeOf(const std::function<void(const API::LivingCallback &)> &request)
    {
        auto result = std::make_shared<std::optional<Type>>();
        request([result](Type type, const API::KeltoShoppingLivingInfo &) { *result = type; });
        waitFor([result]() { return result->has_value(); }, 15000);
        return result->value_or(Type::All);
    }

private slots:
    void initTestCase()
    {
        // The order matters: the studio is prepared before its services.ini is located, and the
        // servers run before their addresses are written into it. If a step fails, Qt Test does
        // not run the test functions.
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_service.start());
        QVERIFY(writeSettings(m_service));
    }

    void init()
    {
        // Requests recorded by an earlier row would spoil the request counts and lastRequest(), so
        // both servers are emptied first.
        m_service.api().clearRoutes();
        m_service.api().clear();
        m_service.uploader().clearRoutes();
        m_service.uploader().clear();
        // Set after the routes are cleared, so that clearing cannot take it away. A test that
        // forgets to script a path then gets a 404 and not an answer from an earlier test.
        m_service.answerAll(HttpTestResponse::notFound());
        // Written again each time because some tests blank a setting or leave the uploader
        // unlisted.
        QVERIFY(writeSettings(m_service));
    }

    // Runs after a failed test too, so the platform of one row is gone before the next row begins.
    void cleanup() { m_platform.reset(); }

    // Every request of the senders: verb, path, query, the service's headers and the signature.
    void requests_data()
    {
        // The number selects the case in requests(), so a new row needs a case with the same
        // number there.
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("query"); // "name=value" items that must be there
        QTest::addColumn<bool>("hasBody");
        QTest::newRow("create now") << 0 << QByteArray("POST") << QByteArray("/v1/broadcast") << QString() << true;
        QTest::newRow("create schedule") << 1 << QByteArray("PATCH") << QByteArray("/v1/broadcast/s-7/onair")
                                         << QString() << false;
        QTest::newRow("categories") << 2 << QByteArray("GET") << QByteArray("/v1/categories") << QString() << false;
        QTest::newRow("living") << 3 << QByteArray("GET") << QByteArray("/v1/broadcast/b-100") << QString() << false;
        // The call passes only page 3. The page size of 20 is added by the API itself, so this row
        // also fixes that value.
        QTest::newRow("schedules") << 4 << QByteArray("GET") << QByteArray("/v1/schedules")
                                   << QStringLiteral("pageNum=3&pageSize=20") << false;
        QTest::newRow("update living") << 5 << QByteArray("PUT") << QByteArray("/v1/broadcast/b-100/edit") << QString()
                                       << true;
        // The category is not an argument of the call either, so the row holds the API to sending
        // LIVE_ONAIR by itself.
        QTest::newRow("push") << 6 << QByteArray("GET") << QByteArray("/v1/broadcast/b-100/push")
                              << QStringLiteral("categoryType=LIVE_ONAIR") << false;
        // The boolean argument of stopLiving() becomes the last path segment: true gives /end/1
        // here, false gives /end/0 in the next row.
        QTest::newRow("stop real") << 7 << QByteArray("PATCH") << QByteArray("/v1/broadcast/b-100/end/1") << QString()
                                   << false;
        QTest::newRow("stop rehearsal") << 8 << QByteArray("PATCH") << QByteArray("/v1/broadcast/b-100/end/0")
                                        << QString() << false;
        // The list {11, 12} goes out as one comma-separated item and not as a repeated parameter.
        QTest::newRow("products by number") << 9 << QByteArray("GET") << QByteArray("/v1/products")
                                            << QStringLiteral("productNos=11,12") << false;
        QTest::newRow("store products") << 10 << QByteArray("GET") << QByteArray("/v1/stores/77/products")
                                        << QStringLiteral("page=2&pageSize=20") << false;
        // The case passes an empty token, and so this is the one row where the token header is
        // expected to be empty.
        QTest::newRow("delete token") << 11 << QByteArray("DELETE") << QByteArray("/v1/token") << QString() << false;
    }
    void requests()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QString, query);
        QFETCH(bool, hasBody);
        // The channel is given the login cookie on purpose: without it, the check below that no
        // request carries NID_SES would pass without proving anything.
        TVCPlatformKeltoShoppingLIVE *shop = platform(kCookie);
        // Any path gets the same empty object, since only the outgoing request matters here and
        // the callbacks ignore the result.
        m_service.answerAll(HttpTestResponse::json("{}"));
        const auto living = [](Type, const API::KeltoShoppingLivingInfo &) {};
        switch (which) {
        case 0: API::createInstantLiving(shop, QJsonObject{{"title", "t"}}, living, shop, any); break;
        case 1: API::createScheduleLiving(shop, QStringLiteral("s-7"), living, shop, any); break;
        case 2: API::getCategoryList(shop, {}, nullptr, any); break;
        case 3: API::getLivingInfo(shop, true, living, nullptr, any); break;
        case 4: API::getScheduleList(shop, 3, false, {}, nullptr, any); break;
        case 5: API::updateLiving(shop, QStringLiteral("b-100"), QJsonObject{{"title", "t"}}, {}, nullptr, any); break;
        case 6: API::sendPushNotification(shop, nullptr, {}, {}, any); break;
        case 7: API::stopLiving(shop, true, {}, shop, any); break;
        case 8: API::stopLiving(shop, false, {}, shop, any); break;
        case 9: API::productSearchByProductNos(shop, QList<qint64>{11, 12}, {}, nullptr, any); break;
        case 10: API::storeChannelProductSearch(shop, QStringLiteral("77"), QString(), 2, 20, {}, nullptr, any); break;
        case 11: API::deleteToken(shop, QString()); break;
        }
        // Waits for the request to reach the server, not for the callback, because several rows
        // pass no callback at all.
        QVERIFY(m_service.api().waitForRequests(1, 15000));
        const RecordedRequest request = m_service.api().lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        // An empty query column gives no items, and parameters beyond the listed ones are not
        // checked. For example, pageNum=3&pageSize=20 is compared as two separate items.
        for (const QString &item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QStringList pair = item.split(QLatin1Char('='));
            QCOMPARE(request.queryValue(pair.at(0)), pair.at(1));
        }
        // Recomputed with the same key the settings hold, so a request signed with another key or
        // changed after signing does not pass.
        const auto check = HttpTestServer::verifySignedUrl(request, kKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
        QCOMPARE(request.header("X-LIVE-COMMERCE-AUTH"), which == 11 ? QByteArray() : kToken.toUtf8());
        QCOMPARE(QString::fromUtf8(request.header("X-LIVE-COMMERCE-DEVICE-ID")), tvc_get_keltoshopping_deviceId());
        QCOMPARE(QString::fromUtf8(request.header("apigw-routing-key")), kRoutingKey);
        // Only the end is compared, which leaves open what agent text comes before it.
        QVERIFY(request.header("User-Agent").endsWith("KELTO(pc; talvo; talvo-pc; 3.0.1;)"));
        // The login cookie goes to the sign-in address only.
        QVERIFY2(!request.header("Cookie").contains("NID_SES"), request.header("Cookie").constData());
        // Checks both directions: a row without a body fails if one is sent, just as a row with a
        // body fails if it is missing.
        QCOMPARE(!request.body.isEmpty(), hasBody);
        if (hasBody)
            QVERIFY(request.header("Content-Type").startsWith("application/json"));
    }

    // The sign-in address gets the cookie; a GET reply's token header renews the channel's token
    // before the result arrives, a POST reply's does not.
    void cookieAndTokenRenewal()
    {
        TVCPlatformKeltoShoppingLIVE *shop = platform(kCookie);
        m_service.api().route("GET", "/v1/broadcaster",
                            HttpTestResponse::json(R"({"stalloInfo":[{"channelNo":"501","channelName":"Shop A"}]})")
                                .setHeader("X-LIVE-COMMERCE-AUTH", "token-renewed"));
        // The POST reply carries a different token from the GET reply, so a renewal from the wrong
        // reply would show as token-post.
        m_service.api().route("POST", "/v1/broadcast",
                            HttpTestResponse::json(R"({"id":"b-1"})").setHeader("X-LIVE-COMMERCE-AUTH", "token-post"));
        QString tokenAtCallback;
        QList<API::GetSelectiveAccountStore> stores;
        QVERIFY(run([&](const std::function<void()> &done) {
            API::getSelectiveAccountStores(
                shop,
                [&, done](bool ok, const QList<API::GetSelectiveAccountStore> &list) {
                    // A failing QVERIFY leaves only this lambda. done() is then not called, so
                    // run() also fails after its timeout.
                    QVERIFY(ok);
                    stores = list;
                    // Read inside the callback, because reading it after run() would not show
                    // whether the renewal came before or after the result.
                    tokenAtCallback = shop->getAccessToken();
                    done();
                },
                shop, any);
        }));
        QVERIFY(m_service.api().lastRequest().header("Cookie").contains("NID_SES=ses-4711"));
        QCOMPARE(stores.size(), 1);
        QCOMPARE(stores.at(0).channelNo, QStringLiteral("501"));
        QCOMPARE(tokenAtCallback, QStringLiteral("token-renewed"));
        QVERIFY(run([&](const std::function<void()> &done) {
            API::createInstantLiving(
                shop, {}, [done](Type, const API::KeltoShoppingLivingInfo &) { done(); }, shop, any);
        }));
        // Both replies have arrived by now, so the token still being token-renewed shows that the
        // POST header was ignored.
        QCOMPARE(shop->getAccessToken(), QStringLiteral("token-renewed"));
        QVERIFY(!m_service.api().lastRequest().header("Cookie").contains("NID_SES"));
    }

    // status x network error x body x request -> type, with one platform alert before the callback.
    void classification_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("schedule"); // createScheduleLiving, else createInstantLiving
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("alert");
        // The body holds a code that has a meaning of its own further down, which shows that
        // status 401 is decided before the body is looked at.
        QTest::newRow("401 whatever the body") << 401 << QByteArray(R"({"code":1067})") << false << Type::TokenExpired
                                               << QStringLiteral("keltoshopping.liveinfo.account.expired");
        QTest::newRow("not JSON") << 500 << QByteArray("<html>") << false << Type::Failed << QString();
        QTest::newRow("not reached")
            << 400 << QByteArray(R"({"message":"the reservation time has not been reached yet"})") << false
            << Type::ReservationNotReached << QStringLiteral("keltoshopping.liveinfo.reservation.not.reached");
        QTest::newRow("already on air") << 400 << QByteArray(R"({"message":"reservation is already on air"})") << false
                                        << Type::ReservationAlreadyLived
                                        << QStringLiteral("keltoshopping.liveinfo.reservation.is.lived");
        // The words "is living" count only together with code 1002. The next row has the same
        // message with code 1003 and ends as a plain failure without an alert.
        QTest::newRow("is living with 1002") << 400 << QByteArray(R"({"code":1002,"message":"b-1 is living"})") << false
                                             << Type::ReservationAlreadyLived
                                             << QStringLiteral("keltoshopping.liveinfo.reservation.is.lived");
        QTest::newRow("is living without 1002") << 400 << QByteArray(R"({"code":1003,"message":"b-1 is living"})")
                                                << false << Type::Failed << QString();
        QTest::newRow("deleted") << 400 << QByteArray(R"({"errorCode":5,"message":"reservation has been deleted"})")
                                 << false << Type::ReservationDeleted << QStringLiteral("broadcast.invalid.schedule");
        QTest::newRow("minor") << 400 << QByteArray(R"({"message":"minor purchase restricted"})") << false
                               << Type::MinorPurchaseRestricted
                               << QStringLiteral("keltoshopping.liveinfo.age.restrict.product");
        // Code 1067 depends on the request: it means an external stream when a schedule is
        // started, while the same body is a plain failure for an instant broadcast in the row
        // below.
        QTest::newRow("1067 schedule") << 400 << QByteArray(R"({"code":1067,"message":"x"})") << true
                                       << Type::ScheduleExternalStream
                                       << QStringLiteral("keltoshopping.create.schedule.external.stream");
        QTest::newRow("1067 now") << 400 << QByteArray(R"({"code":1067,"message":"x"})") << false << Type::Failed
                                  << QString();
    }
    void classification()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, schedule);
        QFETCH(Type, type);
        QFETCH(QString, alert);
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // The answer covers all paths, so the same row setup works for whichever of the two
        // requests is sent.
        m_service.answerAll(HttpTestResponse::json(body, status));
        // Created before the request, so that an alert raised while it runs is already being
        // recorded.
        ModalAnswerer alerts;
        // Starts at -1 so that a callback that never ran is not taken for one that saw no alerts.
        int alertsAtCallback = -1;
        const Type got = typeOf([&](const API::LivingCallback &callback) {
            // Counts the alerts at the moment the callback runs and then passes the type on to
            // typeOf(). Counting after the wait would not show that the alert came first.
            const auto wrapped = [&, callback](Type t, const API::KeltoShoppingLivingInfo &living) {
                alertsAtCallback = alerts.texts.size();
                callback(t, living);
            };
            if (schedule)
                API::createScheduleLiving(shop, QStringLiteral("s-1"), wrapped, shop, any);
            else
                API::createInstantLiving(shop, {}, wrapped, shop, any);
        });
        QCOMPARE(got, type);
        // The count is exact, so a second alert before the callback fails the row just as a
        // missing one does.
        QCOMPARE(alertsAtCallback, alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty())
            QVERIFY2(alerts.said(alert), qPrintable(alerts.texts.join('|')));
        // Asks the classifier directly with status 0 and a network error: the result is
        // NetworkError for the body of every row, including those whose text or code would
        // otherwise choose a type.
        QCOMPARE(API::classifyFailure(0, 99, body, QString()), Type::NetworkError);
    }

    // Empty success bodies: 204 and 200 without JSON, and the request that takes any body.
    void emptyBodies()
    {
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // Status 204 has a type of its own. The same empty body with status 200 is a failure in
        // the next step, because a living record was expected there.
        m_service.api().route("POST", "/v1/broadcast", HttpTestResponse(204));
        QCOMPARE(typeOf([&](const API::LivingCallback &cb) { API::createInstantLiving(shop, {}, cb, shop, any); }),
                 Type::NoContent);
        m_service.api().route("POST", "/v1/broadcast", HttpTestResponse(200));
        QCOMPARE(typeOf([&](const API::LivingCallback &cb) { API::createInstantLiving(shop, {}, cb, shop, any); }),
                 Type::Failed);
        // The push request takes an empty 200 reply as success, unlike the living request just
        // above.
        m_service.api().route("GET", "/v1/broadcast/b-100/push", HttpTestResponse(200));
        // Set by the success callback alone. The failure callback also calls done, so a wrong
        // outcome ends the wait at once and is caught by the check on this flag.
        bool pushed = false;
        QVERIFY(run([&](const std::function<void()> &done) {
            API::sendPushNotification(
                shop, shop,
                [&, done](const QJsonDocument &) {
                    pushed = true;
                    done();
                },
                [done](Type) { done(); }, any);
        }));
        QVERIFY(pushed);
    }

    void destroyedReceiver_data()
    {
        // In the second row a new object stands at the old address, a case that a check of the
        // address alone would mistake for the original receiver.
        QTest::addColumn<bool>("replaced");
        QTest::newRow("deleted") << false;
        QTest::newRow("another object made at its address") << true;
    }

    // A receiver destroyed while its request runs never hears of it, nor does an object made
    // later in its place; a live one sent after does.
    void destroyedReceiver()
    {
        QFETCH(bool, replaced);
        tvc::test::ReusedObjectStorage storage;
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // The delay of 200 ms keeps the reply away until the receiver has been destroyed below.
        m_service.api().route("GET", "/v1/categories", HttpTestResponse::json("[]").delayed(200));
        QObject *gone = storage.make();
        bool called = false;
        // Uses the platform's own validity check and not any(), which would accept the old address
        // because it is not null.
        API::getCategoryList(shop, [&](Type, const QList<API::LiveCategory> &) { called = true; }, gone,
                             [](const QObject *o) { return tvc_object_is_valid(o); });
        storage.destroy();
        // Comparing the addresses makes sure the row really covers reuse. If the new object landed
        // elsewhere, the test would fail here and not pass for the wrong reason.
        if (replaced)
            QCOMPARE(static_cast<void *>(storage.make()), static_cast<void *>(gone));
        QObject alive;
        // The second request goes out later and has the same delay, so waiting for its answer
        // gives the first reply time to come in. It also shows that a live receiver is still
        // served.
        QVERIFY(run([&](const std::function<void()> &done) {
            API::getCategoryList(shop, [done](Type, const QList<API::LiveCategory> &) { done(); }, &alive,
                                 [](const QObject *o) { return tvc_object_is_valid(o); });
        }));
        // Confirms that the first request did reach the server, so the missing callback is not
        // explained by a request that was never sent.
        QVERIFY(m_service.api().waitForRequests(2));
        // Lets callbacks still queued on this thread run, so that a late one is seen by the check
        // that follows.
        QCoreApplication::processEvents();
        QVERIFY(!called);
    }

    // The standby image: a key from the service, the file to the uploader (multipart), the
    // uploader's XML answer; a plain-http uploader that no setting lists receives nothing.
    void twoStepUpload_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QString>("url");
        // The url in the answer has no leading slash, and the expected address shows that one is
        // put between it and the delivery domain.
        QTest::newRow("uploaded") << true << QByteArray("<item><url>s1/a.png</url></item>") << Type::Success
                                  << QStringLiteral("https://img.example/s1/a.png");
        QTest::newRow("no url element") << true << QByteArray("<item><path>/s1/a.png</path></item>") << Type::Failed
                                        << QString();
        // The answer would be usable, so the failure can come only from the uploader not being
        // listed.
        QTest::newRow("uploader not listed") << false << QByteArray("<item><url>/s1/a.png</url></item>")
                                             << Type::Failed << QString();
    }
    void twoStepUpload()
    {
        QFETCH(bool, listed);
        QFETCH(QByteArray, xml);
        QFETCH(Type, type);
        QFETCH(QString, url);
        // init() has already listed the uploader, so the settings are written again with the row's
        // choice before the request.
        QVERIFY(writeSettings(m_service, listed));
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("standby.png"));
        {
            // The inner block closes the file before the upload starts, so its bytes have left the
            // write buffer by then.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(png());
        }
        // Serves both as a segment of the upload path and as the text searched for in the log at
        // the end.
        const QByteArray key = "sk-secret-31";
        // The service names both hosts: the uploader that receives the file and the delivery
        // domain that the resulting address is built on.
        const QJsonObject grant{
            {"sessionKey", QString::fromLatin1(key)},
            {"phinfInfo", QJsonObject{{"uploaderDomain", m_service.uploader().urlString(QString())},
                                      {"deliveryDomain", "https://img.example"}}}};
        // caster-9 is the broadcaster id that platform() sets. With another id the request would
        // miss this route and get the 404 from init().
        m_service.api().route("GET", "/v1/upload-key/caster-9",
                            HttpTestResponse::json(QJsonDocument(grant).toJson(QJsonDocument::Compact)));
        m_service.uploader().route("POST", "/" + key + "/simpleUpload/0", HttpTestResponse::ok(xml, "text/xml"));
        tvc::test::LogCapture log;
        std::optional<QPair<Type, QString>> result;
        QVERIFY(run([&](const std::function<void()> &done) {
            API::uploadImage(
                shop, file,
                [&, done](Type t, const QString &u) {
                    result = qMakePair(t, u);
                    done();
                },
                shop, any);
        }));
        QCOMPARE(result->first, type);
        QCOMPARE(result->second, url);
        // An unlisted uploader must see no request at all, so the refusal has to come before
        // anything is sent and not from its reply.
        QCOMPARE(m_service.uploader().requestCount(), listed ? 1 : 0);
        if (listed) {
            const RecordedRequest upload = m_service.uploader().lastRequest();
            // The service's token belongs to the API server, so the request to the uploader must
            // not carry it.
            QVERIFY(!upload.hasHeader("X-LIVE-COMMERCE-AUTH"));
            const auto parts = upload.multipartParts();
            QCOMPARE(parts.size(), 2);
            bool image = false;
            bool user = false;
            // The parts may come in either order, so each flag is gathered over all of them. The
            // count of two rules out any additional part.
            for (const auto &part : parts) {
                image |= part.header("Content-Disposition").contains("name=\"image\"") && part.body == png();
                user |= part.header("Content-Disposition").contains("name=\"userId\"") && part.body == "caster-9";
            }
            QVERIFY(image && user);
        }
        // The session key is part of the upload address, so a log line that printed the full
        // address would fail here.
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(QString::fromLatin1(key)), qPrintable(line));
    }

    // The user record: token from the reply header (none: empty and still a success), the
    // profile image downloaded, and the refusals of the token refresh.
    void userInfo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<Type>("type");
        // The bodies of the 200 rows stay empty here, because userInfo() builds them once the
        // server's address is known.
        QTest::newRow("with token") << 200 << QByteArray() << QByteArray("token-fresh") << Type::Success;
        QTest::newRow("without token") << 200 << QByteArray() << QByteArray() << Type::Success;
        QTest::newRow("401 no code") << 401 << QByteArray(R"({"message":"no"})") << QByteArray() << Type::Failed;
        QTest::newRow("401 1003") << 401 << QByteArray(R"({"code":1003})") << QByteArray() << Type::NoLiveRight;
        // The code is given as errorCode here and as code in the rows around it, so both names
        // have to be read.
        QTest::newRow("401 1029") << 401 << QByteArray(R"({"errorCode":1029})") << QByteArray() << Type::TokenExpired;
        QTest::newRow("401 1036") << 401 << QByteArray(R"({"code":1036})") << QByteArray() << Type::LoginFailed;
        // The same code 1003 that means NoLiveRight with status 401 is a plain failure with 500:
        // the codes count only for a refused token.
        QTest::newRow("500 1003") << 500 << QByteArray(R"({"code":1003})") << QByteArray() << Type::Failed;
    }
    void userInfo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, header);
        QFETCH(Type, type);
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // The profile image address contains the server's own address, which is not a constant, so
        // the record cannot be written in the data table.
        if (status == 200) {
            const QJsonObject user{{"serviceId", "SELECTIVE"},
                                   {"broadcasterId", "caster-9"},
                                   {"nickname", "Seller"},
                                   {"profileImageUrl", m_service.api().urlString(QStringLiteral("/img/profile.png"))}};
            body = QJsonDocument(user).toJson(QJsonDocument::Compact);
        }
        HttpTestResponse response = HttpTestResponse::json(body, status);
        // Without this header the call must still succeed, with an empty access token and not the
        // old one carried over.
        if (!header.isEmpty())
            response.setHeader("X-LIVE-COMMERCE-AUTH", header);
        m_service.api().route("GET", "/v1/broadcaster", response);
        m_service.api().route("GET", "/img/profile.png", HttpTestResponse::ok(png(), "image/png"));
        tvc::test::LogCapture log;
        std::optional<QPair<Type, API::KeltoShoppingUserInfo>> result;
        QVERIFY(run([&](const std::function<void()> &done) {
            API::refreshTokenAndGetUserInfo(
                shop,
                [&, done](Type t, const API::KeltoShoppingUserInfo &user) {
                    result = qMakePair(t, user);
                    done();
                },
                shop, any);
        }));
        QCOMPARE(result->first, type);
        // Holds for the refusals too: their header column is empty, so the token in the result
        // must be empty.
        QCOMPARE(result->second.accessToken, QString::fromUtf8(header));
        if (status == 200) {
            QCOMPARE(result->second.nickname, QStringLiteral("Seller"));
            // The image must already be on disk when the callback has run, not merely requested.
            QVERIFY(QFileInfo::exists(result->second.profileImagePath));
        }
        // The token went as a header, and neither it nor the reply reached a log line.
        QCOMPARE(m_service.api().request(0).header("X-LIVE-COMMERCE-AUTH"), kToken.toUtf8());
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(kToken) && !line.contains("token-fresh") && !line.contains("SELECTIVE"),
                     qPrintable(line));
    }

    // A keyword goes out percent-encoded once; paging of the reply.
    void keywordSearch()
    {
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // The product number comes as text and is expected as a number below. The total of 21 is
        // one more than the page size of 20, the smallest total that leaves another page.
        m_service.api().route("GET", "/v1/products/search",
                            HttpTestResponse::json(R"({"list":[{"productNo":"12345","discountRate":0.004}],)"
                                                   R"("page":0,"totalCount":21})"));
        std::optional<std::tuple<bool, QList<API::ProductInfo>, bool>> result;
        QVERIFY(run([&](const std::function<void()> &done) {
            API::productSearchByTag(
                shop, QStringLiteral("red bag 한"), 0, 20,
                [&, done](bool ok, const QList<API::ProductInfo> &list, bool hasMore, int) {
                    result = std::make_tuple(ok, list, hasMore);
                    done();
                },
                shop, any);
        }));
        // A space becomes %20 and the Korean letter its three UTF-8 bytes. Encoding twice would
        // turn %20 into %2520 and fail the comparison.
        QVERIFY(m_service.api().lastRequest().query.contains("query=red%20bag%20%ED%95%9C"));
        QVERIFY(std::get<0>(*result));
        // Page 0 with 20 per page covers 20 of the 21 products, so one is left and there is more
        // to load.
        QVERIFY(std::get<2>(*result));
        QCOMPARE(std::get<1>(*result).size(), 1);
        QCOMPARE(std::get<1>(*result).at(0).productNo, 12345);
        // A rate of 0.004 is present and above zero, yet too small to count as a discount.
        QVERIFY(!std::get<1>(*result).at(0).hasDiscountRate);
    }

    // Records read leniently.
    void records()
    {
        // A record read from JSON without the minor-purchase entry is not purchasable by minors,
        // while a default-constructed one is. The two ways of making a record are therefore not
        // interchangeable.
        const API::ProductInfo read(QJsonDocument::fromJson(R"({"discountRate":"15","productStatus":"SALE"})").object());
        QVERIFY(!read.isMinorPurchasable);
        QVERIFY(API::ProductInfo().isMinorPurchasable);
        QVERIFY(read.hasSaleDiscountRate());
        // The rate is given as the text "15" and must still be read as a number.
        QCOMPARE(read.discountRate, 15.0);
        QCOMPARE(read.accountNo, QStringLiteral("0"));
        // Without a date the time stamp stays 0, and such a schedule must not pass the start check
        // even when the time compared with is 0 as well.
        const API::ScheduleInfo undated(QJsonObject{{"id", "s"}});
        QCOMPARE(undated.timeStamp, 0);
        QVERIFY(undated.startTimeUTC.isEmpty());
        QVERIFY(!undated.checkStartTime(0, 900));
        // The default is "NONE", but reading an object without the entry gives an empty string, so
        // code that tests for one value has to allow for the other.
        QCOMPARE(API::KeltoShoppingLivingInfo().externalExposeAgreementStatus, QStringLiteral("NONE"));
        QVERIFY(API::KeltoShoppingLivingInfo(QJsonObject()).externalExposeAgreementStatus.isEmpty());
        // The first url element in the text is nested one level deeper and is skipped. Only the
        // one directly under the root counts.
        QCOMPARE(API::getUploadImageUrl("<a><b><url>no</url></b><url>yes</url></a>"), QStringLiteral("yes"));
    }

    // The store sign-in page: signed, with the routing key and the device id; only an http or
    // https page is handed on, anything else fails; one answer, on the main thread. Without the
    // gateway key nothing goes out unsigned.
    void storeSignIn_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("page");
        QTest::newRow("https page") << QByteArray("{\"stalloLoginUrl\":\"https://store.example/login?x=1\"}") << 200
                                    << true << "https://store.example/login?x=1";
        QTest::newRow("http page") << QByteArray("{\"stalloLoginUrl\":\"http://127.0.0.1/store\"}") << 200 << true
                                   << "http://127.0.0.1/store";
        // The scheme is compared with its case: HTTPS in capitals is refused although it names the
        // same protocol. An empty page column means that the failure callback is expected.
        QTest::newRow("scheme in capitals") << QByteArray("{\"stalloLoginUrl\":\"HTTPS://store.example\"}") << 200
                                            << true << "";
        QTest::newRow("other scheme") << QByteArray("{\"stalloLoginUrl\":\"javascript:alert(1)\"}") << 200 << true << "";
        QTest::newRow("no page") << QByteArray("{\"other\":\"x\"}") << 200 << true << "";
        QTest::newRow("not json") << QByteArray("stalloLoginUrl") << 200 << true << "";
        // The body holds a usable page, so this row shows that the status alone makes the request
        // fail.
        QTest::newRow("server error") << QByteArray("{\"stalloLoginUrl\":\"https://s\"}") << 500 << true << "";
        QTest::newRow("no gateway key") << QByteArray("{\"stalloLoginUrl\":\"https://s\"}") << 200 << false << "";
    }
    void storeSignIn()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, keyed);
        QFETCH(QString, page);
        m_service.answerAll(HttpTestResponse::json(body, status));
        // Cleared after init() has written all settings. The next init() puts the key back, so the
        // following tests are signed again.
        if (!keyed)
            clearSetting("TVC_PC_HMAC_KEY_ACT");
        QObject receiver;
        // Collects every answer and not just the first, so a second callback or a success followed
        // by a failure makes the final comparison fail.
        auto answers = std::make_shared<QStringList>();
        // An answer from another thread is recorded with "off " in front, so the one comparison
        // below checks the thread as well as the content.
        const auto onMain = [] { return QThread::currentThread() == qApp->thread() ? QString() : QStringLiteral("off "); };
        API::requestStoreLogin(
            &receiver, [answers, onMain](const QString &url) { *answers << onMain() + url; },
            [answers, onMain]() { *answers << onMain() + QStringLiteral("fail"); });
        QVERIFY(waitFor([answers]() { return !answers->isEmpty(); }, 15000));
        // Gives a second answer that is already queued the chance to arrive before the list is
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(*answers, QStringList{page.isEmpty() ? QStringLiteral("fail") : page});
        // Without the key the failure must come before anything is sent, so the server has to see
        // no request.
        QCOMPARE(m_service.api().requestCount(), keyed ? 1 : 0);
        if (!keyed)
            return;
        const RecordedRequest request = m_service.api().lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        const auto check = HttpTestServer::verifySignedUrl(request, kKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
        QCOMPARE(QString::fromUtf8(request.header("apigw-routing-key")), kRoutingKey);
        QCOMPARE(QString::fromUtf8(request.header("X-LIVE-COMMERCE-DEVICE-ID")), tvc_get_keltoshopping_deviceId());
    }

    // A request whose setting is empty fails after the call with nothing sent.
    void notConfigured()
    {
        TVCPlatformKeltoShoppingLIVE *shop = platform();
        // Cleared after the platform is built, and read again by the request itself. init()
        // restores it for the next test.
        clearSetting("KeltoShoppingLivingPath");
        // Set only once getLivingInfo() has returned, so a callback that runs inside the call
        // finds it false and marks itself as early. Callers can thus rely on finishing their own
        // code before the failure reaches them.
        bool returned = false;
        bool early = false;
        QCOMPARE(typeOf([&](const API::LivingCallback &cb) {
                     API::getLivingInfo(
                         shop, true,
                         [&, cb](Type t, const API::KeltoShoppingLivingInfo &l) {
                             early = !returned;
                             cb(t, l);
                         },
                         shop, any);
                     returned = true;
                 }),
                 Type::Failed);
        QVERIFY(!early);
        // Shows that the failure was decided locally: a request to a wrong path would have been
        // recorded and answered with 404.
        QCOMPARE(m_service.api().requestCount(), 0);
    }
};

// The include that follows brings in the generated meta-object code, which is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
TVC_TEST_MAIN_STUDIO(tst_shopping_api)
#include "tst_shopping_api.moc"
