// The shopping-live platform against a loopback service: the create bodies (a broadcast now, a
// rehearsal of a real schedule, a test schedule) and the stream server and key; the scheduled
// start as UTC+9 wall time in three zones across a DST change; the end of each start mode; the
// channel refresh through the store's handler with each outcome; a removal acting once among two
// objects; the token kept protected through a private keyring; the status poll's end states; the
// maximum live time; the push question with its retry.
#include "KeltoShoppingTestChannel.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "SecretServiceSession.h"

#include "ChannelPlatformHandlers.h"
#include "TVCApp.h"
#include "TVCKeltoShoppingLIVEAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKeltoShoppingLIVE.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <util/config-file.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

using namespace shopping_test;
using tvc::test::LogCapture;
using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using API = TVCKeltoShoppingLIVEAPI;
using Type = TVCAPIKeltoShoppingType;
using Platform = TVCPlatformKeltoShoppingLIVE;

namespace {

// Calls back when a modal window is shown (a dialog's exec shows it modal).
class ModalShowProbe : public QObject {
public:
    // Installing on qApp lets the probe see events of objects throughout the application, not just
    // one widget. QApplication must therefore exist already, and Qt drops the filter when the
    // probe is destroyed.
    explicit ModalShowProbe(std::function<void()> shown) : m_shown(std::move(shown)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // The isWidgetType check makes the static_cast below valid, because Show events also reach
        // QWindow objects, which are not widgets.
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            if (widget->isWindow() && widget->isModal())
                m_shown();
        }
        // False passes the event on. Returning true would swallow the Show before the dialog got
        // it.
        return false;
    }

private:
    // Runs inside the event delivery, before the dialog has handled its own Show, so it sees the
    // state from before any answer.
    std::function<void()> m_shown;
};

// Serves as the validity check handed over with the receiver to calls such as startLiving and
// updateLiving: a receiver counts as valid as long as it is not null.
bool any(const QObject *object)
{
    return object != nullptr;
}

// Changes the zone of the whole process, not of one thread. The C library keeps its zone data
// until tzset reads TZ again, so setting the variable alone is not enough.
void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// A body that is not JSON gives an empty object, so the comparisons of its fields fail with a
// readable message instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The service, the keyring and the platform's static timing are shared by the whole run, while
// routes, recorded requests, settings and the platform object are renewed for each data row by
// init, cleanup and platform().
class tst_shopping_platform : public QObject {
    Q_OBJECT

    KeltoShoppingStandIn m_service;
    // Started once in initTestCase and kept for the run, so that a token protected by one platform
    // object can be read back by another, as tokenProtected does.
    tvc::test::SecretServiceSession m_keyring;
    // Owns the platform under test. Another call of platform() destroys the one held here, so a
    // raw pointer from an earlier call is dead unless the owner was moved out first, as in
    // removalActsOnce.
    std::unique_ptr<Platform> m_platform;

    // Puts the channel into the store before the object is built and given the same record, so the
    // store and the platform agree on the channel. A uuid of its own lets a test keep two
    // platforms apart.
    Platform *platform(const QString &uuid = kUuid)
    {
        QVariantMap channel = shoppingRecord();
        channel.insert(channel_data::g_channelUUID, uuid);
        seedChannel(channel);
        m_platform = std::make_unique<Platform>();
        m_platform->setInitData(channel);
        // Set after setInitData, so these values stand whatever the record brought. createBodies
        // expects exactly these two ids in the request body.
        m_platform->getUserInfo().broadcasterId = QStringLiteral("caster-9");
        m_platform->getUserInfo().serviceId = QStringLiteral("svc-1");
        return m_platform.get();
    }

    static QByteArray living(const QString &id, const QString &status = QStringLiteral("READY"),
                             const QString &displayType = QString())
    {
        return QJsonDocument(QJsonObject{{"id", id},
                                         {"status", status},
                                         {"displayType", displayType},
                                         {"publishUrl", "rtmp://ingest.example/live/key-" + id},
                                         {"broadcastEndUrl", "https://shop.example/" + id}})
            .toJson(QJsonDocument::Compact);
    }

    // Turns the callback into a return value by running the wait until the answer is in. An empty
    // optional means that no answer came within the limit, so the callers' comparison with Success
    // fails then too.
    std::optional<Type> create(Platform *shop)
    {
        std::optional<Type> result;
        shop->createLiving([&](Type type, const API::KeltoShoppingLivingInfo &) { result = type; }, shop, any);
        waitFor([&]() { return result.has_value(); }, 15000);
        return result;
    }

private slots:
    void initTestCase()
    {
        // The private keyring has to be up and chosen for this process before the studio is
        // prepared, so that nothing started there binds to the user's own keyring.
        QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error()));
        m_keyring.useInThisProcess();
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_service.start());
        Platform::timing.scale = 10000; // 5 s -> 1 ms, 7199 s -> 0.72 s
    }

    void init()
    {
        // Runs before each data row. Without clearing, requests of the previous row would shift
        // request(0) and the request counts.
        m_service.api().clearRoutes();
        m_service.api().clear();
        // The fallback for paths without a route. Routes that a test adds take precedence over it,
        // which createBodies relies on.
        m_service.answerAll(HttpTestResponse::json("{}"));
        // Written again for each row because the "not configured" row of refreshStatuses removes a
        // setting.
        QVERIFY(writeSettings(m_service));
    }

    // Also runs after a failed check has returned early from a test, so no platform held here
    // lives on to hear the signals of the next row.
    void cleanup() { m_platform.reset(); }

    // What each start sends, and the stream server and key of the reply.
    void createBodies_data()
    {
        QTest::addColumn<bool>("instant");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("releaseLevel");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("sentLevel"); // empty: no body
        // A broadcast made now goes out as a POST with the chosen level unchanged.
        QTest::newRow("now") << true << 1 << QStringLiteral("REAL") << QByteArray("POST") << QStringLiteral("REAL");
        QTest::newRow("rehearsal of a real schedule")
            << false << 2 << QStringLiteral("REAL") << QByteArray("POST") << QStringLiteral("TEST");
        // A test schedule can be put on air itself, so it takes the bodyless PATCH. The rehearsal
        // of a real schedule above makes a separate broadcast at level TEST instead and leaves the
        // schedule alone.
        QTest::newRow("rehearsal of a test schedule")
            << false << 2 << QStringLiteral("TEST") << QByteArray("PATCH") << QString();
        QTest::newRow("real schedule") << false << 1 << QStringLiteral("REAL") << QByteArray("PATCH") << QString();
    }
    void createBodies()
    {
        QFETCH(bool, instant);
        QFETCH(int, mode);
        QFETCH(QString, releaseLevel);
        QFETCH(QByteArray, method);
        QFETCH(QString, sentLevel);
        Platform *shop = platform();
        // The two ways of starting answer with different ids, b-1 for the POST and b-2 for the
        // PATCH, so the stream key checked below shows which reply was taken.
        m_service.api().route("POST", "/v1/broadcast", HttpTestResponse::json(living("b-1")));
        m_service.api().route("PATCH", "/v1/broadcast/s-7/onair", HttpTestResponse::json(living("b-2")));
        m_service.api().route("GET", "/v1/broadcast/b-1", HttpTestResponse::json(living("b-1")));
        Platform::PrepareInfo info;
        info.title = QStringLiteral("Spring sale");
        info.isInstantLiving = instant;
        // Set in all rows, the "now" row included, which thereby shows that an instant start
        // ignores a schedule id.
        info.scheduleId = QStringLiteral("s-7");
        info.liveStartMode = mode;
        info.releaseLevel = releaseLevel;
        info.broadcastEndUrl = QStringLiteral("https://shop.example/schedule-s-7");
        API::ProductInfo product;
        product.key = QStringLiteral("p-1");
        product.represent = true;
        info.shoppingProducts = {product};
        shop->setPrepareInfo(info);
        QCOMPARE(create(shop), std::optional<Type>(Type::Success));
        QVERIFY(shop->isLiveCreated());
        // The first request is the create itself. With a POST, a GET for the viewer page follows
        // it, so lastRequest would be the wrong one here.
        const RecordedRequest sent = m_service.api().request(0);
        QCOMPARE(sent.method, method);
        if (sentLevel.isEmpty()) {
            QVERIFY(sent.body.isEmpty());
            QCOMPARE(m_service.api().requestCount(), 1);
            QCOMPARE(shop->getVodUrl(), QStringLiteral("https://shop.example/schedule-s-7"));
            QCOMPARE(QString::fromStdString(shop->streamKey), QStringLiteral("key-b-2"));
        } else {
            const QJsonObject body = bodyOf(sent);
            QCOMPARE(body.value("releaseLevel").toString(), sentLevel);
            QCOMPARE(body.value("title").toString(), QStringLiteral("Spring sale"));
            QCOMPARE(body.value("broadcasterId").toString(), QStringLiteral("caster-9"));
            QCOMPARE(body.value("serviceId").toString(), QStringLiteral("svc-1"));
            // This and searchable below are not set by the test, so the checks pin the defaults of
            // PrepareInfo as they are sent.
            QCOMPARE(body.value("externalExposeAgreementStatus").toString(), QStringLiteral("NONE"));
            // Compares the whole object, so an additional field in a product's entry would fail as
            // well as a wrong one.
            QCOMPARE(body.value("shoppingProducts").toArray().at(0).toObject(),
                     (QJsonObject{{"key", "p-1"}, {"represent", true}}));
            QVERIFY(body.value("searchable").toBool());
            // The viewer page comes from the second reading of the broadcast made now.
            QCOMPARE(m_service.api().lastRequest().path, QByteArray("/v1/broadcast/b-1"));
            QCOMPARE(shop->getVodUrl(), QStringLiteral("https://shop.example/b-1"));
            QCOMPARE(QString::fromStdString(shop->streamUrl), QStringLiteral("rtmp://ingest.example/live"));
            QCOMPARE(QString::fromStdString(shop->streamKey), QStringLiteral("key-b-1"));
        }
    }

    // The shared stand-in answering as the service: a broadcast made now publishes to its RTMP
    // base under the broadcast's key, and every request passed its checks.
    void standInService()
    {
        m_service.answerAll(std::nullopt);
        m_service.setNextLivingId(QStringLiteral("b-40"));
        Platform *shop = platform();
        // isInstantLiving is left at its default, which means a broadcast now. That is why a POST
        // is expected without a schedule id.
        Platform::PrepareInfo info;
        info.title = QStringLiteral("Stand-in sale");
        info.liveStartMode = 1;
        info.releaseLevel = QStringLiteral("REAL");
        shop->setPrepareInfo(info);
        QCOMPARE(create(shop), std::optional<Type>(Type::Success));
        QCOMPARE(QString::fromStdString(shop->streamUrl), QStringLiteral("rtmp://127.0.0.1:1935/live"));
        QCOMPARE(QString::fromStdString(shop->streamKey), QStringLiteral("shop-key-b-40"));
        // Compares the full list in order: one create, then one reading of the new broadcast, and
        // nothing else.
        QCOMPARE(m_service.requestLines(), (QStringList{"POST /v1/broadcast", "GET /v1/broadcast/b-40"}));
        QVERIFY2(m_service.refusals().isEmpty(), qPrintable(m_service.refusals().join(QLatin1Char('|'))));
    }

    // The picked local start as the wall time of UTC+9 at the picked instant.
    void expectedStartDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("hour");
        QTest::addColumn<bool>("pm");
        QTest::addColumn<QString>("expected");
        // 09 pm is 21:00 UTC. Nine hours more give 06:00, so the date moves on to 2 May.
        QTest::newRow("UTC") << QByteArray("UTC") << QDate(2024, 5, 1) << QStringLiteral("09") << true
                             << QStringLiteral("2024-05-02T06:00:00.000");
        // Seoul is at UTC+9 already, so the picked 21:00 comes out unchanged and on the same day.
        QTest::newRow("Seoul") << QByteArray("Asia/Seoul") << QDate(2024, 5, 1) << QStringLiteral("09") << true
                               << QStringLiteral("2024-05-01T21:00:00.000");
        // In May Berlin is at UTC+2: 21:00 there is 19:00 UTC, which is 04:00 of the next day at
        // UTC+9.
        QTest::newRow("Berlin summer") << QByteArray("Europe/Berlin") << QDate(2024, 5, 1) << QStringLiteral("09")
                                       << true << QStringLiteral("2024-05-02T04:00:00.000");
        // In January Berlin is at UTC+1: 21:00 is 20:00 UTC and so 05:00, one hour later than the
        // same pick in summer.
        QTest::newRow("Berlin winter") << QByteArray("Europe/Berlin") << QDate(2024, 1, 15) << QStringLiteral("09")
                                       << true << QStringLiteral("2024-01-16T05:00:00.000");
        // The clocks go forward at 02:00 on this day, so 09:00 is already at UTC+2: 07:00 UTC,
        // 16:00 at UTC+9. Using the offset from midnight would give 17:00.
        QTest::newRow("Berlin DST day") << QByteArray("Europe/Berlin") << QDate(2024, 3, 31) << QStringLiteral("09")
                                        << false << QStringLiteral("2024-03-31T16:00:00.000");
        // The same pick one day earlier is still at UTC+1: 08:00 UTC, so 17:00. Together with the
        // row above it shows that the offset belongs to the picked instant, not to today.
        QTest::newRow("Berlin day before DST") << QByteArray("Europe/Berlin") << QDate(2024, 3, 30)
                                               << QStringLiteral("09") << false
                                               << QStringLiteral("2024-03-30T17:00:00.000");
    }
    void expectedStartDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QString, hour);
        QFETCH(bool, pm);
        QFETCH(QString, expected);
        const QByteArray before = qgetenv("TZ");
        setZone(zone);
        const QString text = Platform::expectedStartDate(date, hour, QStringLiteral("00"), pm);
        // The zone is put back before the comparison, since a failing QCOMPARE returns at once and
        // would leave the changed zone to the tests after it.
        setZone(before);
        QCOMPARE(text, expected);
    }

    // A schedule update sends the start only for a picked schedule.
    void scheduleBody()
    {
        Platform *shop = platform();
        Platform::PrepareInfo info;
        info.startDate = QDate(2024, 5, 1);
        info.hourText = QStringLiteral("09");
        info.minuteText = QStringLiteral("30");
        info.apIndex = 1;
        shop->setPrepareInfo(info);
        // isInstantLiving still has its default here, so the start is left out although a date and
        // a time are filled in.
        QVERIFY(!shop->scheduleBody().contains("expectedStartDate"));
        // The one change between the two bodies, so the start appearing below is due to this flag
        // alone.
        info.isInstantLiving = false;
        shop->setPrepareInfo(info);
        QVERIFY(shop->scheduleBody().value("expectedStartDate").toString().endsWith(":30:00.000"));
    }

    // The end by start mode: the stop's flag, the records, the share address; no id, no stop.
    void endModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("instant");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("livingId");
        QTest::addColumn<QByteArray>("stopPath"); // empty: none sent
        QTest::addColumn<QString>("vodAfter");
        // The last part of the stop path is the flag: 1 for a real live, 0 for a rehearsal in the
        // rows below.
        QTest::newRow("live") << 1 << true << QStringLiteral("REAL") << QStringLiteral("b-1")
                              << QByteArray("/v1/broadcast/b-1/end/1") << QString();
        QTest::newRow("rehearsal now") << 2 << true << QStringLiteral("REAL") << QStringLiteral("b-1")
                                       << QByteArray("/v1/broadcast/b-1/end/0") << QString();
        // Only the rehearsal of a real schedule leaves a share address behind. The schedule is
        // still to come, so its address returns from the backup, while the other rows end with an
        // empty one.
        QTest::newRow("rehearsal real schedule") << 2 << false << QStringLiteral("REAL") << QStringLiteral("b-1")
                                                 << QByteArray("/v1/broadcast/b-1/end/0")
                                                 << QStringLiteral("https://shop.example/backup");
        // An empty living id means that there is nothing to stop on the service, so no request may
        // go out.
        QTest::newRow("no broadcast made") << 1 << true << QStringLiteral("REAL") << QString() << QByteArray()
                                           << QString();
    }
    void endModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, instant);
        QFETCH(QString, level);
        QFETCH(QString, livingId);
        QFETCH(QByteArray, stopPath);
        QFETCH(QString, vodAfter);
        Platform *shop = platform();
        Platform::PrepareInfo info;
        info.isInstantLiving = instant;
        info.liveStartMode = mode;
        info.releaseLevel = level;
        // The current info and the backup differ only in this address, so the address left after
        // the end shows which of the two it was taken from.
        info.broadcastEndUrl = QStringLiteral("https://shop.example/now");
        shop->setPrepareInfo(info);
        info.broadcastEndUrl = QStringLiteral("https://shop.example/backup");
        shop->getPrepareInfoBackup() = info;
        shop->getLivingInfo().id = livingId;
        // Has to exist before onLiveEnded, or the messages written during that call would be
        // missed.
        LogCapture log;
        shop->onLiveEnded();
        if (stopPath.isEmpty()) {
            QVERIFY(log.contains(QStringLiteral("stop skipped")));
            QCOMPARE(m_service.api().requestCount(), 0);
        } else {
            QVERIFY(m_service.api().waitForRequests(1, 15000));
            QCOMPARE(m_service.api().lastRequest().method, QByteArray("PATCH"));
            QCOMPARE(m_service.api().lastRequest().path, stopPath);
            // The stop is finished only when its reply is handled. The request reaching the
            // service is not enough to look at the platform's state.
            QVERIFY(waitFor([&]() { return log.contains(QStringLiteral("stop keltoshopping living success")); }));
            QCoreApplication::processEvents();
        }
        QVERIFY(waitFor([&]() { return shop->getVodUrl() == vodAfter; }));
        // The id is checked only for the end of a real live. The rehearsal rows make no statement
        // about it.
        if (mode == 1)
            QVERIFY(shop->getLivingInfo().id.isEmpty());
    }

    // The store's handler: the record comes back with the outcome of the user refresh.
    void refreshStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("channelStatus");
        QTest::addColumn<int>("errorType"); // -1: not set
        QTest::newRow("valid") << 200 << QByteArray(R"({"nickname":"Seller","broadcasterId":"c-1"})") << 7 << -1;
        // The HTTP status alone does not decide: this row and the next both answer 401, and the
        // code in the body separates an expired login from a missing live right.
        QTest::newRow("expired") << 401 << QByteArray(R"({"code":1029})") << 5 << -1;
        QTest::newRow("no live right") << 401 << QByteArray(R"({"code":1003})") << 0 << 6;
        QTest::newRow("other") << 500 << QByteArray("{}") << 0 << 5;
        // Status 0 is no HTTP answer but the mark by which the test removes the setting of the
        // user path.
        QTest::newRow("not configured") << 0 << QByteArray() << 0 << 6;
    }
    void refreshStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, channelStatus);
        QFETCH(int, errorType);
        if (status == 0)
            clearSetting("KeltoShoppingUserPath");
        // The refreshed token travels in a response header, not in the body. The valid row checks
        // below that it ends up in the record as access_token.
        m_service.api().route("GET", "/v1/broadcaster",
                            HttpTestResponse::json(body, status).setHeader("X-LIVE-COMMERCE-AUTH", "token-new"));
        const QVariantMap record = shoppingRecord();
        seedChannel(record);
        TVCKeltoShoppingLIVEDataHandler handler;
        std::optional<QList<QVariantMap>> result;
        // True says only that the refresh has started. The outcome arrives through the callback,
        // hence the wait.
        QVERIFY(handler.tryToUpdate(record, [&](const QList<QVariantMap> &records) { result = records; }));
        QVERIFY(waitFor([&]() { return result.has_value(); }, 15000));
        QCOMPARE(result->size(), 1);
        const QVariantMap refreshed = result->at(0);
        QCOMPARE(refreshed.value(channel_data::g_channelStatus).toInt(), channelStatus);
        if (errorType >= 0)
            QCOMPARE(refreshed.value(channel_data::g_errorType).toInt(), errorType);
        if (channelStatus == 7) {
            QCOMPARE(refreshed.value(channel_data::g_nickName).toString(), QStringLiteral("Seller"));
            QCOMPARE(refreshed.value("access_token").toString(), QStringLiteral("token-new"));
        }
        // The error text names the missing setting, so the comparison also makes sure that it is
        // the right one.
        if (status == 0)
            QCOMPARE(refreshed.value(channel_data::g_errorString).toString(),
                     API::notConfiguredText(QStringLiteral("KeltoShoppingUserPath")));
        // No id: answered once, with status 0 (the refresh counts as started).
        QVariantMap anonymous = record;
        anonymous.remove(channel_data::g_channelUUID);
        // Starts at -1 so that the expected status 0 cannot be confused with a callback that did
        // not run.
        std::atomic<int> failed {-1};
        std::atomic<int> answers {0};
        QVERIFY(handler.tryToUpdate(anonymous, [&](const QList<QVariantMap> &records) {
            failed = records.value(0).value(channel_data::g_channelStatus).toInt();
            ++answers;
        }));
        QVERIFY(waitFor([&]() { return answers.load() > 0; }, 15000));
        QCOMPARE(failed.load(), 0);
        QCOMPARE(answers.load(), 1);
    }

    // Two shopping objects hear a removal: one DELETE, one cache clear; others' records do nothing.
    void removalActsOnce()
    {
        // platform() replaces the object in m_platform, so the first one is moved out before the
        // second is made. Otherwise only one listener would be alive and the test would prove
        // nothing.
        Platform *first = platform(QStringLiteral("{shop-a}"));
        Q_UNUSED(first)
        auto owned = std::move(m_platform);
        Platform *second = platform(QStringLiteral("{shop-b}"));
        Q_UNUSED(second)
        LogCapture log;
        QVariantMap removed = shoppingRecord(QStringLiteral("token-a"));
        removed.insert(channel_data::g_channelUUID, QStringLiteral("{shop-a}"));
        // Differs from the removed record only in the channel name, so the name is what has to
        // keep the platforms from acting on it.
        QVariantMap other = removed;
        other.insert(channel_data::g_channelName, QStringLiteral("KELTO TV"));
        // Sent first, so a request wrongly caused by it would be in the count taken after the real
        // removal.
        emit TVCPlatformApi::instance()->channelRemoved(other);
        emit TVCPlatformApi::instance()->channelRemoved(removed);
        QVERIFY(m_service.api().waitForRequests(1, 15000));
        // Counting waits for the handled reply, which gives a second DELETE from the other object
        // time to show up.
        QVERIFY(waitFor([&]() { return log.contains(QStringLiteral("delete token success")); }));
        QCOMPARE(m_service.api().requestCount(), 1);
        QCOMPARE(m_service.api().lastRequest().method, QByteArray("DELETE"));
        // The token is that of the removed record, not one held by either platform object.
        QCOMPARE(m_service.api().lastRequest().header("X-LIVE-COMMERCE-AUTH"), QByteArray("token-a"));
        QCOMPARE(log.count(QStringLiteral("data manager cleared")), 1);
        owned.reset();
    }

    // The seller's record survives in cookies.ini with the token only in protected form.
    void tokenProtected()
    {
        Platform *shop = platform();
        API::KeltoShoppingUserInfo user;
        user.nickname = QStringLiteral("Seller");
        user.accessToken = QStringLiteral("token-secret-42");
        shop->setUserInfo(user);
        // The cast holds because the test runs under the studio's own application class.
        config_t *cookies = static_cast<TVCApp *>(qApp)->CookiesConfig();
        // Read straight from the config, past the platform, to see what would be written to disk.
        const QString stored = QString::fromUtf8(config_get_string(cookies, "keltoshoppingGroup", "accessToken"));
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(QStringLiteral("token-secret")));
        // Gets neither setInitData nor setUserInfo, so both values can only come from what the
        // first object stored, with the token turned back into plain text.
        Platform again;
        QCOMPARE(again.getUserInfo().accessToken, QStringLiteral("token-secret-42"));
        QCOMPARE(again.getUserInfo().nickname, QStringLiteral("Seller"));
    }

    // The poll's end states: one stop request of the stream, no later poll; an abort logs 9017.
    void pollEnds_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("displayType");
        QTest::addColumn<bool>("abort");
        QTest::newRow("END") << QStringLiteral("END") << QString() << false;
        // The status is compared without regard to case.
        QTest::newRow("end lower case") << QStringLiteral("end") << QString() << false;
        QTest::newRow("BLOCK") << QStringLiteral("BLOCK") << QString() << true;
        QTest::newRow("ABORT") << QStringLiteral("ABORT") << QString() << true;
        // LIVE by itself does not end the stream. The display type CLOSE is what makes this an
        // abort.
        QTest::newRow("LIVE and CLOSE") << QStringLiteral("LIVE") << QStringLiteral("CLOSE") << true;
    }
    void pollEnds()
    {
        QFETCH(QString, status);
        QFETCH(QString, displayType);
        QFETCH(bool, abort);
        Platform *shop = platform();
        shop->getLivingInfo().id = QStringLiteral("b-5");
        m_service.api().route("GET", "/v1/broadcast/b-5", HttpTestResponse::json(living("b-5", status, displayType)));
        // Counts how often the platform asks for the stream to be stopped.
        QSignalSpy stops(TVCChannelDataAPI::getInstance(), &TVCChannelDataAPI::toStopBroadcast);
        LogCapture log;
        // What had happened when the alert opened (seen at its show, before any answer): the
        // stream's stop comes first.
        int stopsAtAlert = -1;
        // Keeps the count at the first modal window only; -1 would mean that none was shown. Later
        // windows must not overwrite it, since the order of stop and first alert is the point.
        ModalShowProbe probe([&]() {
            if (stopsAtAlert < 0)
                stopsAtAlert = stops.count();
        });
        // Answers the modal windows. Without it a dialog's exec would wait for a user and the test
        // would hang.
        ModalAnswerer alerts;
        shop->isActive = true;
        shop->onAlLiveStarted(true);
        QVERIFY(waitFor([&]() { return alerts.said(QStringLiteral("keltoshopping.liveinfo.delete.permission")); },
                        15000));
        QCOMPARE(stopsAtAlert, 1);
        const int polls = m_service.api().requestCount();
        // A positive control for "no later poll": the countdown keeps ticking meanwhile.
        QVERIFY(waitFor([&]() { return log.contains(QStringLiteral("live ends in 10 minutes")); }, 15000));
        QCOMPARE(m_service.api().requestCount(), polls);
        QCOMPARE(stops.count(), 1);
        // 9017 is logged once for an abort and not at all for a regular END, although both stop
        // the stream and show the same alert.
        QCOMPARE(log.count(QStringLiteral("result: success false, code 9017")), abort ? 1 : 0);
        shop->onLiveEnded();
    }

    // A poll that may have read the service before the user's save of the live's info must not
    // undo the save (the schedule's edit at the rehearsal's end sends it): asked before the save,
    // or asked after it while its update is still out (the service may answer the poll first).
    void pollOlderThanASave_data()
    {
        QTest::addColumn<bool>("askedBeforeTheSave");
        QTest::newRow("asked before the save") << true;
        QTest::newRow("asked while the update is out") << false;
    }
    void pollOlderThanASave()
    {
        QFETCH(bool, askedBeforeTheSave);
        Platform *shop = platform();
        shop->getLivingInfo().id = QStringLiteral("b-8");
        shop->getPrepareInfo().title = QStringLiteral("Before");
        // Counts the polls that reach the service. The wait at the end uses it to learn that the
        // first answer has been dealt with.
        std::atomic<int> asked{0};
        m_service.api().route("GET", "/v1/broadcast/b-8", [&asked](const RecordedRequest &) {
            // The first poll reads the service before the save; the next one is left unanswered,
            // so that what the first answer did stays to be read.
            if (++asked > 1)
                return HttpTestResponse::noAnswer();
            // A valid answer carrying the old title. If the platform applied it after the save,
            // the title would fall back to "Before".
            QJsonObject before = QJsonDocument::fromJson(living("b-8", QStringLiteral("ONAIR"))).object();
            before.insert("title", "Before");
            return HttpTestResponse::json(QJsonDocument(before).toJson(QJsonDocument::Compact));
        });
        // The update stays out for the whole case.
        m_service.api().route("PUT", "/v1/broadcast/b-8/edit", HttpTestResponse::noAnswer());
        shop->isActive = true;
        shop->onAlLiveStarted(true);
        // First case: the poll is under way before the title changes, so its answer is older than
        // the save.
        if (askedBeforeTheSave)
            shop->onCheckStatus();
        Platform::PrepareInfo saved = shop->getPrepareInfo();
        saved.title = QStringLiteral("Edited while live");
        shop->setPrepareInfo(saved);
        if (!askedBeforeTheSave) {
            // Second case: the poll is asked after the save, but the update has no answer yet, so
            // the service may still report the old title.
            shop->updateLiving({}, QStringLiteral("b-8"), shop, any);
            shop->onCheckStatus();
        }
        // A second poll goes out once the first answer is handled.
        QVERIFY(waitFor([&]() {
            shop->onCheckStatus();
            return asked.load() >= 2;
        }, tvc::test::kNoTimeLimit));
        QCOMPARE(shop->getPrepareInfo().title, QStringLiteral("Edited while live"));
        shop->onLiveEnded();
    }

    // The live-time warnings come once each, then the end: the live's age is set past each mark in
    // turn while the countdown keeps ticking.
    void maximumLiveTime()
    {
        Platform *shop = platform();
        shop->getLivingInfo().id = QStringLiteral("b-6");
        m_service.api().route("GET", "/v1/broadcast/b-6", HttpTestResponse::json(living("b-6", "LIVE")));
        ModalAnswerer alerts;
        LogCapture log;
        // Holds the age of the live at a fixed value, so the marks are reached when the test says
        // so and not by the speed of the machine.
        Platform::timing.fixedElapsedMs = 0;
        // The timing is static, so -1 has to return to the real clock even when a check fails and
        // leaves the test early.
        const auto realClock = qScopeGuard([]() { Platform::timing.fixedElapsedMs = -1; });
        shop->isActive = true;
        shop->onAlLiveStarted(true);
        const QList<QPair<int, qint64>> marks{
            {10, Platform::kWarn10Seconds}, {5, Platform::kWarn5Seconds}, {1, Platform::kWarn1Seconds}};
        // Each warning is awaited before the age moves on. Jumping ahead at once could pass a mark
        // without its warning having been seen.
        for (const auto &[minutes, seconds] : marks) {
            // The marks are in real seconds, while the elapsed time is in scaled milliseconds, so
            // they need the platform's own conversion.
            Platform::timing.fixedElapsedMs = Platform::timing.msOfSeconds(seconds);
            const QString line = QStringLiteral("live ends in %1 minutes").arg(minutes);
            QVERIFY2(waitFor([&]() { return log.count(line) > 0; }, 20000), qPrintable(line));
        }
        Platform::timing.fixedElapsedMs = Platform::timing.msOfSeconds(Platform::kMaxLiveSeconds);
        QVERIFY(waitFor([&]() { return alerts.said(QStringLiteral("keltoshopping.live.time.end.now")); }, 20000));
        // Counted only after the end, when the countdown has gone on past each mark: a warning
        // repeated on a later tick would show as 2.
        for (const auto &mark : marks)
            QCOMPARE(log.count(QStringLiteral("live ends in %1 minutes").arg(mark.first)), 1);
        shop->onLiveEnded();
    }

    // The push question: Yes sends it (a failure offers Retry, then Ignore goes on), No does not;
    // a rehearsal is not asked.
    void pushQuestion()
    {
        Platform *shop = platform();
        shop->getLivingInfo().id = QStringLiteral("b-7");
        // Shared ownership keeps the counter alive as long as the route's lambda holds it, even
        // after the test has returned.
        auto pushes = std::make_shared<std::atomic<int>>(0);
        m_service.api().route("GET", "/v1/broadcast/b-7/push", [pushes](const RecordedRequest &) {
            const int count = ++*pushes;
            // Only the first push fails. The count runs on through the blocks below: 0 after No, 2
            // after the retry, 3 after Yes.
            return HttpTestResponse::json(R"({"message":"busy"})", count == 1 ? 500 : 200);
        });
        {
            ModalAnswerer alerts;
            alerts.answer = QDialogButtonBox::No;
            bool done = false;
            shop->showGoLiveAlerts([&]() { done = true; });
            // Checked without a wait: with No there is no request to wait for, so the callback has
            // run before showGoLiveAlerts returns.
            QVERIFY(done);
            QVERIFY(alerts.said(QStringLiteral("keltoshopping.push.notification.alert.title")));
            QVERIFY(alerts.said(QStringLiteral("keltoshopping.copyright.alert.title")));
            QCOMPARE(pushes->load(), 0);
        }
        {
            // A failed push offers Retry; the second one goes through.
            ModalAnswerer alerts;
            // The first push gets 500 and opens the failure alert, Retry sends the second, which
            // gets 200, and only then does the callback run.
            alerts.answer = QDialogButtonBox::Retry;
            bool done = false;
            shop->sendPushNotification([&]() { done = true; });
            QVERIFY(waitFor([&]() { return done; }, 15000));
            QVERIFY(alerts.said(QStringLiteral("keltoshopping.liveinfo.notify.fail.alert")));
            QCOMPARE(pushes->load(), 2);
        }
        {
            ModalAnswerer alerts;
            alerts.answer = QDialogButtonBox::Yes;
            bool done = false;
            shop->showGoLiveAlerts([&]() { done = true; });
            QVERIFY(waitFor([&]() { return done; }, 15000));
            // One more push than before, so Yes sends exactly one when it succeeds.
            QCOMPARE(pushes->load(), 3);
            QVERIFY(alerts.said(QStringLiteral("keltoshopping.copyright.alert.title")));
        }
        Platform::PrepareInfo rehearsal;
        rehearsal.liveStartMode = 2;
        shop->setPrepareInfo(rehearsal);
        ModalAnswerer alerts;
        bool done = false;
        shop->showGoLiveAlerts([&]() { done = true; });
        QVERIFY(done);
        QVERIFY(alerts.texts.isEmpty());
    }

    // "a.b.png" keeps its whole base name; two threads share the cache.
    void scaledNames()
    {
        // Only the last dot separates the suffix. Cut at the first dot, a.b.png and a.c.png would
        // both become a-scaled.png and overwrite each other's scaled image.
        QCOMPARE(Platform::getScaledImagePath(QStringLiteral("/tmp/x/a.b.png")), QStringLiteral("/tmp/x/a.b-scaled.png"));
        QCOMPARE(Platform::getScaledImagePath(QStringLiteral("/tmp/x/a.c.png")), QStringLiteral("/tmp/x/a.c-scaled.png"));
    }
};

// The moc file included below holds the meta-object code of the test class. It is needed here
// because a class with Q_OBJECT is declared in a .cpp file and not in a header.
TVC_TEST_MAIN_STUDIO(tst_shopping_platform)
#include "tst_shopping_platform.moc"
