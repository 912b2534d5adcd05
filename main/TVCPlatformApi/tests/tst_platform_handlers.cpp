// The Twitch and YouTube channel handlers against the loopback HTTP fixture standing in for the
// platforms: status tables, the YouTube step order, the token form body and queued refreshes.
#include "ChannelDataBaseHandler.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "TwitchDataHandler.h"
#include "channel-data.h"
#include "paths.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThread>

#include <atomic>
#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;

namespace {

// Gathers what the refresh callbacks deliver, with one entry in calls for each callback. Callbacks
// append on the store's thread while the test thread polls, so calls is touched only with mutex
// held.
struct Results {
    QMutex mutex;
    QList<QList<QVariantMap>> calls;

    int count()
    {
        QMutexLocker lock(&mutex);
        return calls.size();
    }
    // Gives the first record of the given callback. QList::value returns an empty default for an
    // index out of range, so a missing callback or an empty list yields an empty map and the
    // test's comparisons fail instead of the access crashing.
    QVariantMap record(int call)
    {
        QMutexLocker lock(&mutex);
        return calls.value(call).value(0);
    }
};

// Starts a refresh on the store's thread, where the handlers and their replies run.
void startOnStore(ChannelDataBaseHandler &handler, const QVariantMap &record, Results &results)
{
    // Blocks until tryToUpdate has returned, not until the refresh is over. Two calls in a row
    // therefore reach the handler in that order. Calling this from the store's own thread would
    // deadlock, and since the callback keeps a reference to results, a test has to wait for its
    // count before it returns.
    QMetaObject::invokeMethod(
        TVCChannelDataAPI::getInstance(),
        [&handler, record, &results] {
            handler.tryToUpdate(record, [&results](const QList<QVariantMap> &records) {
                QMutexLocker lock(&results.mutex);
                results.calls.append(records);
            });
        },
        Qt::BlockingQueuedConnection);
}

// A handler of the test's own: its refreshes run on the store's thread, so it goes only once that
// thread has finished what it runs for it (the store's own handlers are never destroyed).
template<typename Handler>
struct StoreHandler : Handler {
    // The empty closure queues behind the calls already waiting on the store's thread, and this
    // body runs before the Handler part is torn down, so those calls still find a whole object. It
    // does not wait for a network answer that has yet to arrive; tests wait for those themselves.
    ~StoreHandler() override
    {
        QMetaObject::invokeMethod(TVCChannelDataAPI::getInstance(), [] {}, Qt::BlockingQueuedConnection);
    }
};

// The avatars stored for a channel (the store's channelModified, told to this thread).
struct AvatarsStored {
    // Has to exist before the refresh starts, or an early signal is missed. With context as the
    // receiver the count is raised on the thread that built this object, so it moves only while
    // that thread handles events. The comparison adds 1 for the wanted uuid and 0 for others.
    explicit AvatarsStored(const QString &uuid)
    {
        QObject::connect(TVCChannelDataAPI::getInstance(), &TVCChannelDataAPI::channelModified, &context,
                         [this, uuid](const QString &changed) { count += changed == uuid; });
    }
    // Declared before context so that it is destroyed after it: once context is gone the
    // connection is cut, and nothing can still count into a dead member.
    std::atomic<int> count{0};
    QObject context;
};

// Builds a channel record from a uuid and further fields. The extra fields go in last, so one with
// the uuid's own key would replace it.
QVariantMap record(const QString &uuid, const QVariantMap &extra = {})
{
    QVariantMap map{{channel_data::g_channelUUID, uuid}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Lists the requested paths in the order the server recorded them, without their queries, so a
// test can compare a whole sequence of steps at once.
QStringList paths(const HttpTestServer &server)
{
    QStringList list;
    for (const RecordedRequest &request : server.requests())
        list << QString::fromLatin1(request.path);
    return list;
}

} // namespace

class tst_platform_handlers : public QObject {
    Q_OBJECT
    HttpTestServer m_server;

    // Writes the settings the handlers work from. The API and OAuth addresses lead to the loopback
    // server, while the two site addresses are example hosts that turn up only in the expected
    // share_url values. Also used by notConfigured to put back the setting it empties.
    void setAddresses(const QString &base)
    {
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        settings.setValue("Services/TwitchApiAddress", base);
        settings.setValue("Services/TwitchSiteAddress", QStringLiteral("https://twitch.example"));
        settings.setValue("Services/GoogleOAuthAddress", base);
        settings.setValue("Services/YoutubeApiAddress", base);
        settings.setValue("Services/YoutubeSiteAddress", QStringLiteral("https://youtube.example"));
        settings.setValue("Services/TwitchClientId", QStringLiteral("twitch-client"));
        settings.setValue("Services/YoutubeClientId", QStringLiteral("yt-client"));
        settings.setValue("Services/YoutubeClientKey", QStringLiteral("yt-secret"));
        settings.sync();
    }

private slots:
    void initTestCase()
    {
        // A broken rule of the store (a closure off its thread, a count below zero) ends the test.
        qputenv("TVC_FAULTS_FATAL", "1");
        // The server starts first because its address goes into services.ini, and that file is
        // filled before the store is first asked for.
        QVERIFY(m_server.start());
        setAddresses(m_server.urlString(QString()));
        TVCChannelDataAPI::getInstance();
        ChannelData::loadKeyMapping(QStringLiteral("Twitch"), ChannelData::platformKeyMappings);
        ChannelData::loadKeyMapping(QStringLiteral("YouTube"), ChannelData::platformKeyMappings);
        QVERIFY(ChannelData::platformKeyMappings.contains(QStringLiteral("Twitch")));
    }

    // Runs before each test function and each data row. Dropping the recorded requests makes
    // request(0) the row's own first request, and dropping the routes means a path the row did not
    // set up is answered with not found.
    void init()
    {
        m_server.clear();
        m_server.clearRoutes();
        m_server.setDefaultResponse(HttpTestResponse::notFound());
    }

    void tokenValidity_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("valid");
        const QDateTime now = QDateTime::currentDateTime();
        // Together with the next row this puts the limit of the default lifetime between 3319 and
        // 3320 seconds of age.
        QTest::newRow("default lifetime, 3319 s old") << QVariantMap{{"created_at", now.addSecs(-3319)}} << true;
        QTest::newRow("default lifetime, 3320 s old") << QVariantMap{{"created_at", now.addSecs(-3320)}} << false;
        // One second old and still refused: a stated lifetime is not usable to its end, and 180
        // seconds is too short to count from the start.
        QTest::newRow("lifetime 180, just made") << QVariantMap{{"created_at", now.addSecs(-1)}, {"expires_in", 180}}
                                                 << false;
        // A long lifetime does not help when the age is unknown.
        QTest::newRow("no created_at") << QVariantMap{{"expires_in", 100000}} << false;
        QTest::newRow("created_at as text") << QVariantMap{{"created_at", now.toString(Qt::ISODate)}, {"expires_in", 3600}}
                                            << true;
        // Differs from a missing expires_in: a token made now would pass under the default
        // lifetime, so text that is no number does not fall back to it.
        QTest::newRow("lifetime not a number") << QVariantMap{{"created_at", now}, {"expires_in", "soon"}} << false;
    }
    void tokenValidity()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, valid);
        QCOMPARE(ChannelData::isTokenValid(record), valid);
    }

    void twitchUsersStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("channelStatus");
        // A QVariant rather than an int, so that a record without any error_type (an invalid
        // QVariant) is told apart from one that holds 0.
        QTest::addColumn<QVariant>("errorType");
        QTest::addColumn<bool>("channelsAsked");
        QTest::newRow("ok") << 200 << 7 << QVariant() << true;
        QTest::newRow("401") << 401 << 5 << QVariant() << false;
        QTest::newRow("500") << 500 << 0 << QVariant(5) << false;
        // Status 0 is no HTTP code here; it makes the test close the connection without an answer.
        QTest::newRow("no answer") << 0 << 0 << QVariant(2) << false;
    }
    void twitchUsersStatus()
    {
        QFETCH(int, status);
        QFETCH(int, channelStatus);
        QFETCH(QVariant, errorType);
        QFETCH(bool, channelsAsked);
        // The picture address is put together at run time because it has to lead to this server.
        // The body is sent on the 200 row only; the error rows answer with an empty object.
        const QByteArray users = "{\"data\":[{\"id\":\"4711\",\"login\":\"streamer\",\"profile_image_url\":\""
                                 + m_server.urlString(QStringLiteral("/pic.png")).toUtf8() + "\"}]}";
        if (status == 0)
            m_server.route("GET", "/helix/users", HttpTestResponse::closeWithoutAnswer());
        else
            m_server.route("GET", "/helix/users", HttpTestResponse::json(status == 200 ? users : "{}", status));
        m_server.route("GET", "/helix/channels", HttpTestResponse::json(R"({"data":[{"game_name":"Chess"}]})"));
        m_server.route("GET", "/pic.png", HttpTestResponse::ok("png", "image/png"));
        // A known user's avatar follows the record; its download ends before the handler goes.
        const AvatarsStored avatars(QStringLiteral("t1"));

        StoreHandler<TwitchDataHandler> handler;
        Results results;
        startOnStore(handler, record("t1", {{"access_token", "tw-token"}}), results);
        // On the failing rows the avatar count is 0 from the start, so only the record is waited
        // for. On the ok row both the record and one stored avatar are needed.
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 1 && avatars.count.load() == (channelsAsked ? 1 : 0); }));
        const QVariantMap got = results.record(0);
        QCOMPARE(got.value("channel_status").toInt(), channelStatus);
        QCOMPARE(got.value("error_type"), errorType);

        // The users request comes first because the channels request needs the id from its answer.
        const RecordedRequest usersRequest = m_server.request(0);
        QCOMPARE(usersRequest.header("client-id"), QByteArray("twitch-client"));
        QCOMPARE(usersRequest.header("Authorization"), QByteArray("Bearer tw-token"));
        // The token belongs in the header; the request target, query included, must not carry it.
        QVERIFY(!usersRequest.target.contains("tw-token"));
        QCOMPARE(paths(m_server).contains("/helix/channels"), channelsAsked);
        if (channelsAsked) {
            QCOMPARE(got.value("user_name").toString(), QStringLiteral("streamer"));
            QCOMPARE(got.value("share_url").toString(), QStringLiteral("https://twitch.example/streamer"));
            QCOMPARE(got.value("catogry").toString(), QStringLiteral("Chess"));
            // 4711 is the id from the users answer, which shows that it was carried over into the
            // second step.
            QCOMPARE(m_server.request(1).queryValue("broadcaster_id"), QStringLiteral("4711"));
        }
        // Leaves time for a second callback to show up, so the count of 1 means the caller was
        // answered just once.
        tvc::test::spin(50);
        QCOMPARE(results.count(), 1);
    }

    void youtubeSteps_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        // The paths up to the channel request, without the avatar's. An empty grant in the next
        // column means that no token request is expected.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("grant");
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("new record: code exchange")
            << QVariantMap{{"channel_code", "the-code"}, {"created_at", now}}
            << QStringList{"/oauth2/v4/token", "/youtube/v3/channels"} << "authorization_code";
        // With no expires_in the default lifetime applies, and a token made now is within it, so
        // the token step is skipped.
        QTest::newRow("valid token: channel only")
            << QVariantMap{{"access_token", "a"}, {"token_type", "Bearer"}, {"created_at", now}}
            << QStringList{"/youtube/v3/channels"} << QString();
        // 4000 seconds is past the 3320 second limit that tokenValidity pins down, so the stored
        // token is refreshed before the channel is asked for.
        QTest::newRow("old token: refresh")
            << QVariantMap{{"access_token", "a"}, {"refresh_token", "the-refresh"}, {"created_at", now.addSecs(-4000)}}
            << QStringList{"/oauth2/v4/token", "/youtube/v3/channels"} << "refresh_token";
        // Differs from the first row only in the missing created_at, and that adds a second token
        // request before the channel request. The grant is checked on the first of the two.
        QTest::newRow("no token, no time: both")
            << QVariantMap{{"channel_code", "the-code"}}
            << QStringList{"/oauth2/v4/token", "/oauth2/v4/token", "/youtube/v3/channels"} << "authorization_code";
    }
    void youtubeSteps()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QStringList, expected);
        QFETCH(QString, grant);
        // One answer serves both the code exchange and the refresh, so the rows differ only in
        // what the handler sends.
        m_server.route("POST", "/oauth2/v4/token",
                       HttpTestResponse::json(R"({"access_token":"new-access","token_type":"Bearer","expires_in":3600})"));
        const QByteArray avatar = m_server.urlString(QStringLiteral("/none.png")).toUtf8();
        m_server.route("GET", "/youtube/v3/channels",
                       HttpTestResponse::json(R"({"items":[{"id":"UC1","snippet":{"title":"My channel",)"
                                              R"("thumbnails":{"high":{"url":")" + avatar + R"("}}}}]})"));
        m_server.route("GET", "/none.png", HttpTestResponse::ok(QByteArray("\x89PNG\r\n", 6), "image/png"));
        // The avatar follows the record; its download ends before the handler goes.
        const AvatarsStored avatars(QStringLiteral("y1"));
        StoreHandler<YoutubeHandler> handler;
        Results results;
        startOnStore(handler, record("y1", extra), results);
        // Waiting for the avatar too makes sure its request is already in the list that is
        // compared below.
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 1 && avatars.count.load() == 1; }));
        const QVariantMap got = results.record(0);
        QCOMPARE(got.value("channel_status").toInt(), 7);
        QCOMPARE(got.value("display_name").toString(), QStringLiteral("My channel"));
        QCOMPARE(got.value("share_url").toString(), QStringLiteral("https://youtube.example/channel/UC1"));
        QStringList asked = paths(m_server);
        // The picture's address comes from the channel answer, so its request has to be the last
        // one. Taking it off leaves the steps to compare with expected.
        QCOMPARE(asked.takeLast(), QStringLiteral("/none.png"));
        QCOMPARE(asked, expected);
        if (!grant.isEmpty()) {
            const RecordedRequest token = m_server.request(0);
            // Secrets travel in the form body only.
            QVERIFY(token.query.isEmpty());
            QList<QPair<QString, QString>> form = token.formItems();
            // A map for lookup by name; if a field were sent twice, the later value would count.
            QMap<QString, QString> fields;
            for (const auto &item : form)
                fields.insert(item.first, item.second);
            QCOMPARE(fields.value("grant_type"), grant);
            QCOMPARE(fields.value("client_secret"), QStringLiteral("yt-secret"));
            const bool refresh = grant == QLatin1String("refresh_token");
            // Each grant has its own credential field: a refresh sends refresh_token, an exchange
            // sends code.
            QCOMPARE(fields.value(refresh ? "refresh_token" : "code"),
                     refresh ? QStringLiteral("the-refresh") : QStringLiteral("the-code"));
        }
        // The channel request is the last of the expected steps, so with three expected paths it
        // is request 2, and with one it is request 0.
        const RecordedRequest channels = m_server.requests().value(expected.size() - 1);
        QCOMPARE(channels.queryValue("mine"), QStringLiteral("true"));
        // Rows with a token step must use the token just received, whatever type stands before it;
        // the row with a valid token keeps its stored one.
        QVERIFY(channels.header("Authorization").endsWith(" new-access") || channels.header("Authorization") == "Bearer a");
    }

    void youtubeStatus_data()
    {
        // An empty token reply marks a row whose stored token is still valid, so the channel
        // request is the failing step. The other rows fail in the refresh and leave the channel
        // columns unused.
        QTest::addColumn<QByteArray>("tokenReply");
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<QByteArray>("channelReply");
        QTest::addColumn<int>("channelStatus");
        QTest::addColumn<int>("expected");
        // An empty list and a missing list are different outcomes: 3 here, 2 in the next row.
        QTest::newRow("items empty") << QByteArray() << 0 << QByteArray(R"({"items":[]})") << 200 << 3;
        QTest::newRow("no items") << QByteArray() << 0 << QByteArray(R"({"kind":"x"})") << 200 << 2;
        // The error in the body decides, although the HTTP status is 200.
        QTest::newRow("invalid_grant") << QByteArray() << 0 << QByteArray(R"({"error":"invalid_grant"})") << 200 << 5;
        QTest::newRow("400") << QByteArray() << 0 << QByteArray("{}") << 400 << 1;
        QTest::newRow("403") << QByteArray() << 0 << QByteArray("{}") << 403 << 2;
        QTest::newRow("refresh revoked") << QByteArray(R"({"error":"invalid_grant"})") << 400 << QByteArray() << 0 << 5;
        // Recognised by the description text alone: the status is 200 and there is no error field.
        QTest::newRow("refresh expired text")
            << QByteArray(R"({"error_description":"Token has been expired or revoked"})") << 200 << QByteArray() << 0 << 5;
    }
    void youtubeStatus()
    {
        QFETCH(QByteArray, tokenReply);
        QFETCH(int, tokenStatus);
        QFETCH(QByteArray, channelReply);
        QFETCH(int, channelStatus);
        QFETCH(int, expected);
        const bool refresh = !tokenReply.isEmpty();
        m_server.route("POST", "/oauth2/v4/token", HttpTestResponse::json(tokenReply, tokenStatus));
        m_server.route("GET", "/youtube/v3/channels", HttpTestResponse::json(channelReply, channelStatus));
        // 5000 seconds is past the default lifetime and forces the refresh step first; an age of 0
        // goes straight to the channel request.
        const QDateTime created = QDateTime::currentDateTime().addSecs(refresh ? -5000 : 0);
        StoreHandler<YoutubeHandler> handler;
        Results results;
        startOnStore(handler, record("y2", {{"access_token", "a"}, {"refresh_token", "r"}, {"created_at", created}}),
                     results);
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 1; }));
        QCOMPARE(results.record(0).value("channel_status").toInt(), expected);
        // A failed step ends the refresh: no further request.
        QCOMPARE(m_server.requestCount(), 1);
        tvc::test::spin(50);
        QCOMPARE(results.count(), 1);
    }

    // The account picture lands in the temporary folder and its path in the stored record.
    void iconDownload()
    {
        const QByteArray users = "{\"data\":[{\"id\":\"7\",\"login\":\"pic\",\"profile_image_url\":\""
                                 + m_server.urlString("/avatar.png").toUtf8() + "\"}]}";
        m_server.route("GET", "/helix/users", HttpTestResponse::json(users));
        m_server.route("GET", "/helix/channels", HttpTestResponse::json("{\"data\":[]}"));
        m_server.route("GET", "/avatar.png", HttpTestResponse::ok("not really a png", "image/png"));
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        // The channel has to be in the store beforehand, because the picture's path is read back
        // from the stored record and not from the one the callback gets.
        store->addChannelInfo(record("icon", {{"channel_name", "Twitch"}, {"data_type", 1}, {"access_token", "t"}}), false);
        StoreHandler<TwitchDataHandler> handler;
        Results results;
        startOnStore(handler, store->getChannelInfo("icon"), results);
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 1; }));
        // A wait of its own, since the callback can come before the download has ended; until then
        // the path is empty.
        QVERIFY(tvc::test::waitFor(
            [store] { return !store->getChannelInfo("icon").value("user_icon_cache_path").toString().isEmpty(); }));
        const QString path = store->getChannelInfo("icon").value("user_icon_cache_path").toString();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Twitch")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The body is no real image, so this also shows that the bytes are written as received,
        // without being decoded.
        QCOMPARE(file.readAll(), QByteArray("not really a png"));
        store->removeChannelInfo("icon", false, false);
    }

    // A second refresh asked for while one runs waits, and each caller gets its own record.
    void backToBack()
    {
        // The delay keeps the first refresh busy while the second is asked for. The answer names
        // no picture, so no download mixes into the request numbers used below.
        m_server.route("GET", "/helix/users",
                       HttpTestResponse::json(R"({"data":[{"id":"1","login":"x"}]})").delayed(100));
        m_server.route("GET", "/helix/channels", HttpTestResponse::json(R"({"data":[]})"));
        StoreHandler<TwitchDataHandler> handler;
        Results results;
        startOnStore(handler, record("first", {{"access_token", "one"}}), results);
        startOnStore(handler, record("second", {{"access_token", "two"}}), results);
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 2; }));
        QCOMPARE(results.record(0).value("channel_uuid").toString(), QStringLiteral("first"));
        QCOMPARE(results.record(1).value("channel_uuid").toString(), QStringLiteral("second"));
        QCOMPARE(m_server.request(0).header("Authorization"), QByteArray("Bearer one"));
        // Two refreshes of two requests each: 0 and 1 belong to the first, 2 and 3 to the second,
        // which is why request 2 must carry the second token.
        QVERIFY(m_server.waitForRequests(4));
        QCOMPARE(m_server.request(2).header("Authorization"), QByteArray("Bearer two"));
        tvc::test::spin(100);
        QCOMPARE(results.count(), 2);
    }

    // Two accounts' refreshes, the second queued behind the first, and their pictures answered in
    // the opposite order: each card gets its own account's picture, and the store's callbacks ran
    // on the store's thread.
    void twoAccountsOwnPictures()
    {
        const QString base = m_server.urlString(QString());
        // Answers by token, so each account gets its own id, login and picture address from the
        // same path.
        m_server.route("GET", "/helix/users", [base](const RecordedRequest &request) {
            const QByteArray who = request.header("Authorization") == "Bearer one" ? "1" : "2";
            return HttpTestResponse::json("{\"data\":[{\"id\":\"" + who + "\",\"login\":\"user" + who
                                          + "\",\"profile_image_url\":\"" + base.toUtf8() + "/avatar" + who
                                          + ".png\"}]}");
        });
        m_server.route("GET", "/helix/channels", HttpTestResponse::json(R"({"data":[]})"));
        // Shared with the held answer, whose route stays on the server after this function
        // returns.
        auto released = std::make_shared<std::atomic<bool>>(false);
        m_server.route("GET", "/avatar1.png",
                       HttpTestResponse::ok("picture one", "image/png").heldUntil([released] { return released->load(); }));
        m_server.route("GET", "/avatar2.png", HttpTestResponse::ok("picture two", "image/png"));
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        store->addChannelInfo(record("acc1", {{"channel_name", "Twitch"}, {"data_type", 1}, {"access_token", "one"}}), false);
        store->addChannelInfo(record("acc2", {{"channel_name", "Twitch"}, {"data_type", 1}, {"access_token", "two"}}), false);
        // Gives an empty array while there is no path or the file can't be opened, so it can be
        // polled until the picture is there.
        const auto picture = [store](const QString &uuid) {
            const QString path = store->getChannelInfo(uuid).value("user_icon_cache_path").toString();
            QFile file(path);
            return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };

        StoreHandler<TwitchDataHandler> handler;
        QMutex mutex;
        QList<bool> onStore;
        Results results;
        // Unlike startOnStore, this reads the record on the store's thread and lets the callback
        // note which thread it runs on.
        const auto start = [&](const QString &uuid) {
            QMetaObject::invokeMethod(
                store,
                [&, uuid] {
                    handler.tryToUpdate(store->getChannelInfo(uuid), [&](const QList<QVariantMap> &records) {
                        QMutexLocker lock(&mutex);
                        onStore.append(QThread::currentThread() == TVCChannelDataAPI::storeThread());
                        // Taken inside the other lock. The other users of results.mutex hold no
                        // second lock, so the two can't block each other.
                        QMutexLocker resultsLock(&results.mutex);
                        results.calls.append(records);
                    });
                },
                Qt::BlockingQueuedConnection);
        };
        start("acc1");
        start("acc2");
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 2; }));
        // The second picture must arrive while the first is still held back; only then is the
        // first released.
        QVERIFY(tvc::test::waitFor([&] { return picture("acc2") == "picture two"; }));
        released->store(true);
        QVERIFY(tvc::test::waitFor([&] { return picture("acc1") == "picture one"; }));
        // Checked again after the late picture has come in, to show that it did not replace the
        // other account's.
        QCOMPARE(picture("acc2"), QByteArray("picture two"));
        {
            QMutexLocker lock(&mutex);
            QCOMPARE(onStore, (QList<bool>{true, true}));
        }
        store->removeChannelInfo("acc1", false, false);
        store->removeChannelInfo("acc2", false, false);
    }

    // An address not set up: the refresh fails at once, and the record's error names the setting
    // and the file, as the channel area shows it.
    void notConfigured_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QVariantMap>("extra");
        // The setting that the row empties. It is the address of the first step that the record
        // leads to: a code needs the OAuth address, while a valid token skips that and fails at
        // the channel request.
        QTest::addColumn<QString>("key");
        QTest::newRow("Twitch") << "Twitch" << QVariantMap{{"access_token", "tok"}} << "TwitchApiAddress";
        QTest::newRow("YouTube, a code to exchange") << "YouTube" << QVariantMap{{"channel_code", "c"}}
                                                     << "GoogleOAuthAddress";
        QTest::newRow("YouTube, a valid token")
            << "YouTube"
            << QVariantMap{{"access_token", "tok"}, {"token_type", "Bearer"}, {"created_at", QDateTime::currentDateTime()},
                           {"expires_in", 3600}}
            << "YoutubeApiAddress";
    }
    void notConfigured()
    {
        QFETCH(QString, platform);
        QFETCH(QVariantMap, extra);
        QFETCH(QString, key);
        // In place before the refresh starts, so the message naming the setting is caught.
        tvc::test::LogCapture log;
        {
            // The inner block destroys the settings object, which writes the emptied value out
            // before a handler looks for it.
            QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
            settings.setValue("Services/" + key, QString());
        }
        StoreHandler<TwitchDataHandler> twitch;
        StoreHandler<YoutubeHandler> youtube;
        // Works because YoutubeHandler derives from TwitchDataHandler. The cast gives both
        // branches one type; the two StoreHandler types have none in common otherwise.
        TwitchDataHandler &handler = platform == QLatin1String("Twitch") ? static_cast<TwitchDataHandler &>(twitch) : youtube;
        Results results;
        startOnStore(handler, record("t3", extra), results);
        QVERIFY(tvc::test::waitFor([&] { return results.count() == 1; }));
        // Put back before the checks, because a failed QCOMPARE returns at once and would leave
        // the setting empty for the next row.
        setAddresses(m_server.urlString(QString()));
        const QVariantMap answer = results.record(0);
        QCOMPARE(answer.value("channel_status").toInt(), 0);
        QCOMPARE(answer.value("error_type").toInt(), 6);
        // No translation is loaded: the text is its key, with the setting put in.
        QCOMPARE(answer.value("error_string").toString(), QStringLiteral("LiveInfo.%1.NotConfigured").arg(platform == "Twitch" ? "Twitch" : "Youtube"));
        QVERIFY(log.contains(key));
        // The server is running and would have recorded a request, so 0 means the refresh ended
        // before sending one.
        QCOMPARE(m_server.requestCount(), 0);
    }

    void cleanupTestCase() { m_server.stop(); }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_platform_handlers)
#include "tst_platform_handlers.moc"
