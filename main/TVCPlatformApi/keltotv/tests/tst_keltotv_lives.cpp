// The TV platform's lives against a loopback server: the schedule window and list, saving the
// dialog's choice with the stream information and the quick start, the wait for a publishing
// stream before a scheduled live opens, the live status, and the adapter's steps of a broadcast
// (status poll end, live-status MQTT, end with or without a close, the chat parameters).
#include "HttpTestServer.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "ChannelPlatformHandlers.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKeltoTV.h"
#include "channel-data.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

namespace {

// Set as the service's signing key and used again to verify the signed address of a recorded
// request; the chat parameters carry it as well.
const QByteArray kKey = "keltotv-lives-key";
// One cookie per line. The request test looks for the first in the Cookie header, and the chat
// test expects the values "ses-1" and "aut-1" taken out of it by name.
const QString kCookie = QStringLiteral("KID_SES=ses-1\nkid_inf=inf-1\nKID_AUT=aut-1");

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

HttpTestResponse json(const QByteArray &body, int status = 200)
{
    return HttpTestResponse::json(body, status);
}

// A body that is empty or not a JSON object gives an empty QJsonObject, so comparing with
// QJsonObject() accepts a request without a body too.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Compares the whole path and ignores the method; each match adds 1 to the sum.
int countOf(const HttpTestServer &server, const QByteArray &path)
{
    int n = 0;
    for (const RecordedRequest &request : server.requests())
        n += request.path == path;
    return n;
}

// The values come back in the checks of a new live: id 501 as the opened live's id, "t1" as its
// ticket, manager as true and pcLiveUrl as the share address.
const QByteArray kQuickStartReply =
    "{\"liveCommentOptions\":{\"groupId\":\"g1\",\"ticketId\":\"t1\",\"objectId\":\"o1\",\"templateId\":\"tp1\","
    "\"idNo\":\"user-9\",\"manager\":true},\"oliveModel\":{\"id\":501,\"link\":{\"pcLiveUrl\":"
    "\"https://tv.example/live/501\",\"mobileLiveUrl\":\"https://m.tv.example/501\"}}}";

// Starts a request with a shared slot for its result and waits for it.
template<typename Result, typename Start> std::optional<Result> run(Start start)
{
    // The callback holds its own share of the slot, so an answer that comes after the wait has
    // given up still writes into existing memory. On a timeout the returned optional is empty.
    auto result = std::make_shared<std::optional<Result>>();
    start(result);
    waitFor([result]() { return result->has_value(); }, 20000);
    return *result;
}

} // namespace

// The cases call the platform's steps directly, without a studio around them, and look at three
// places: the platform's own fields, the requests the server recorded and the store's record of
// the channel. Each case makes its own platform, while the store, TVCPlatformApi and the server
// are shared by all.
class tst_keltotv_lives : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    QString m_uuid;
    std::unique_ptr<TVCPlatformKeltoTV> m_platform;

    // Starts a case with a platform that has no opened live and no stored choice; its data is the
    // store's current record of the channel. A second call would delete the platform the first one
    // returned.
    TVCPlatformKeltoTV *platform()
    {
        m_platform = std::make_unique<TVCPlatformKeltoTV>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        return m_platform.get();
    }

    // Saves a choice as the dialog does and waits for the callback, giving its flag and code as a
    // pair. An oliveId of -1 stands for a new live, any other picks the entry with that id from
    // the list.
    std::optional<QPair<bool, int>> save(TVCPlatformKeltoTV *tv, const QList<TVCPlatformKeltoTV::LiveInfo> &list,
                                         int oliveId, bool rehearsal, const QString &title,
                                         const QString &thumbnail = QString())
    {
        return run<QPair<bool, int>>([&](auto result) {
            // The slot is captured by value because the callback may run after this lambda has
            // returned. The outer captures may be references, since run() calls the lambda at
            // once.
            tv->saveLiveInfo(list, oliveId, rehearsal, title, thumbnail,
                             [result](bool ok, int code) { *result = qMakePair(ok, code); });
        });
    }

    // The key and server address stay the same in both forms; just the flag differs, on which the
    // opening of a scheduled live waits.
    void routeStreamInfo(bool publishing)
    {
        m_server.route("GET", "/channels/chan-5/stream",
                       json(QByteArray("{\"streamKey\":\"key-5\",\"serverUrl\":\"rtmp://127.0.0.1/live\",\"publishing\":")
                            + (publishing ? "true}" : "false}")));
    }

    // An opened live as the quick start leaves it.
    static void open(TVCPlatformKeltoTV *tv, int liveId)
    {
        // The fields are written through the returned reference, so they change the platform's own
        // record. The ids equal those of kQuickStartReply, and the status and chat cases expect
        // them back.
        TVCPlatformKeltoTV::OpenedLiveInfo &opened = tv->getOpenedLiveInfo();
        opened.liveId = liveId;
        opened.ticketId = QStringLiteral("t1");
        opened.objectId = QStringLiteral("o1");
        opened.templateId = QStringLiteral("tp1");
        opened.groupId = QStringLiteral("g1");
        opened.idNo = QStringLiteral("user-9");
        opened.pcLiveUrl = QStringLiteral("https://tv.example/live/%1").arg(liveId);
    }

    // The id is repeated in the title, so entries with different ids can be told apart by either.
    static TVCPlatformKeltoTV::LiveInfo scheduled(int oliveId)
    {
        TVCPlatformKeltoTV::LiveInfo live;
        live.isScheduled = true;
        live.oliveId = oliveId;
        live.title = QStringLiteral("Scheduled %1").arg(oliveId);
        return live;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_server.start());
        // The placeholder that takes the id is not the same in each address: %2 in most, but %1
        // for the comment options and the image upload. With the wrong one the request would miss
        // its route.
        const auto set = [this](const char *key, const char *path) {
            tvc::test::setServiceSetting(QLatin1String(key), m_server.urlString(QLatin1String(path)));
        };
        tvc::test::setServiceSetting(QStringLiteral("TVC_PC_HMAC_KEY_ACT"), QString::fromLatin1(kKey));
        set("KeltoTvLivesUrl", "/channels/%2/lives");
        set("KeltoTvStreamInfoUrl", "/channels/%2/stream");
        set("KeltoTvQuickStartUrl", "/channels/%2/quick-start");
        set("KeltoTvOpenUrl", "/lives/%2/open");
        set("KeltoTvModifyUrl", "/lives/%2/modify");
        set("KeltoTvCloseUrl", "/lives/%2/close");
        set("KeltoTvStatusUrl", "/lives/%2/status");
        set("KeltoTvCommentOptionsUrl", "/lives/%1/comment-options");
        set("KeltoTvUploadImageUrl", "/channels/%1/images");
        set("KeltoTvSiteAddress", "/");
        // These are static and hold for all cases. The wait for a publishing stream makes up to 15
        // retries, which at 20 ms is about 300 ms and far inside the 20 seconds run() allows.
        TVCPlatformKeltoTV::intervals.publishingRetryMs = 20;
        TVCPlatformKeltoTV::intervals.statusPollMs = 30;

        QVariantMap record =
            ChannelData::createDefaultChannelInfoMap(QStringLiteral("KELTO TV"), ChannelData::PlatformChannel);
        record.insert(QStringLiteral("cookie"), kCookie);
        record.insert(channel_data::g_subChannelId, QStringLiteral("chan-5"));
        // The chat case later tells this stored name from the one it sets on the platform object.
        record.insert(channel_data::g_nickName, QStringLiteral("Kelto Five"));
        store()->addChannelInfo(record, false);
        // The uuid comes from the record built above, so it is known without waiting for the
        // store.
        m_uuid = record.value(channel_data::g_channelUUID).toString();
    }

    void init()
    {
        m_server.clearRoutes();
        m_server.clear();
        // Both fields belong to the shared TVCPlatformApi. Cases leave PrepareLive or isToTalvo
        // set when they end, and the next would otherwise save or poll differently.
        api()->liveStatus = TVCPlatformApi::Normal;
        api()->isToTalvo = false;
    }

    void cleanup() { m_platform.reset(); }

    // The window is the service's wall clock (UTC+9) whatever the machine's time zone.
    void scheduleWindow_data()
    {
        // Neither zone is at +09:00. If local time leaked into the result, the 01:00 UTC used
        // below would come out as 01:00 or 06:30 and not as 10:00.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Asia/Kolkata") << QByteArray("Asia/Kolkata");
    }
    void scheduleWindow()
    {
        QFETCH(QByteArray, zone);
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, so tzset() is needed after each change of TZ.
        tzset();
        const qint64 at = QDateTime(QDate(2024, 3, 5), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
        // The start instant is 10:00 on 5 March at +09:00. The window begins 1800 seconds before
        // it, at 09:30, and ends 259200 seconds (three days) after it, at 10:00 on 8 March.
        const QPair<QString, QString> window = TVCPlatformKeltoTV::scheduleWindow(at, 1800, 259200);
        // Restored before the comparisons, because a failing QCOMPARE returns from the function
        // and would leave the later cases in the changed zone.
        qputenv("TZ", before);
        tzset();
        QCOMPARE(window.first, QStringLiteral("2024-03-05T09:30:00+09:00"));
        QCOMPARE(window.second, QStringLiteral("2024-03-08T10:00:00+09:00"));
    }

    // Entries keep the reply's order and values; each downloaded thumbnail lands on its own
    // entry, an empty address leaves its entry without one.
    void scheduleList()
    {
        m_server.route("GET", "/thumbs/a.png", HttpTestResponse(200, "png-a"));
        // Three shapes of an entry: one with all fields and a picture this server has, one without
        // numbers and with an empty picture address, and one whose picture address already has a
        // query.
        m_server.route("POST", "/channels/chan-5/lives",
                       json(QByteArray("{\"meta\":[{\"liveNo\":3,\"oliveId\":71,\"startDate\":12.9,\"title\":\"First\",\"thumbnailImageUrl\":\"")
                            + m_server.urlString(QStringLiteral("/thumbs/a.png")).toUtf8()
                            + "\"},{\"title\":\"Second\",\"thumbnailImageUrl\":\"\"},"
                            + "{\"oliveId\":73,\"thumbnailImageUrl\":\"https://tv.example/t.png?type=s1\"}]}"));
        TVCPlatformKeltoTV *tv = platform();
        // Puts flag and code into one number: a failure becomes -1, so a 0 below means success
        // with code 0.
        const auto result = run<QPair<int, QList<TVCPlatformKeltoTV::LiveInfo>>>([&](auto out) {
            tv->getScheduleList([out](bool ok, int code, const QList<TVCPlatformKeltoTV::LiveInfo> &list) {
                *out = qMakePair(ok ? code : -1, list);
            }, nullptr, false, false, false);
        });
        // Checked before it is dereferenced, since run() returns an empty optional on a timeout.
        QVERIFY(result);
        QCOMPARE(result->first, 0);
        const QList<TVCPlatformKeltoTV::LiveInfo> list = result->second;
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0].oliveId, 71);
        // The reply's 12.9 is cut to 12, not rounded to 13.
        QCOMPARE(list[0].startDate, qint64(12));
        QVERIFY(list[0].isScheduled);
        // An address without a query gets the size "?type=f880_495" added; the third entry, which
        // brings "?type=s1", keeps its own.
        QVERIFY(list[0].thumbnailImageUrl.endsWith(QLatin1String("a.png?type=f880_495")));
        // Numbers missing from an entry read as 0, and the entry stays in the list all the same.
        QCOMPARE(list[1].oliveId, 0);
        QCOMPARE(list[1].liveNo, 0);
        QVERIFY(list[1].thumbnailPath.isEmpty());
        QCOMPARE(list[2].thumbnailImageUrl, QStringLiteral("https://tv.example/t.png?type=s1"));
        QVERIFY(list[2].thumbnailPath.isEmpty()); // not on this machine

        // The list request comes first, as the picture addresses become known from its reply.
        const RecordedRequest request = m_server.requests().constFirst();
        QVERIFY(HttpTestServer::verifySignedUrl(request, kKey).valid);
        QVERIFY(request.header("Cookie").contains("KID_SES=ses-1"));
        QVERIFY(bodyOf(request).value(QStringLiteral("fromDate")).toString().endsWith(QLatin1String("+09:00")));
        QVERIFY(bodyOf(request).contains(QStringLiteral("toDate")));

        // fillScheduleList() works from liveInfos, so the fetched entries are placed there before
        // the call.
        tv->liveInfos = list;
        tv->fillScheduleList();
        QCOMPARE(tv->scheduleList.size(), 3);
        QCOMPARE(tv->scheduleList.first().toMap().value(channel_data::g_timeStamp).toLongLong(), 0);

        // Replaces the earlier answer for the same path. An empty list is a success with no
        // entries, not an error.
        m_server.route("POST", "/channels/chan-5/lives", json("{\"meta\":[]}"));
        const auto empty = run<QPair<bool, int>>([&](auto out) {
            // This callback takes no code; its parameter list selects the other overload of
            // getScheduleList().
            tv->getScheduleList([out](bool ok, const QList<TVCPlatformKeltoTV::LiveInfo> &l) {
                *out = qMakePair(ok, int(l.size()));
            }, nullptr, false, false, false);
        });
        QCOMPARE(*empty, qMakePair(true, 0));
    }

    // Outside the prepare step the choice is stored and nothing is sent.
    void saveOutsidePrepare()
    {
        TVCPlatformKeltoTV *tv = platform();
        // init() has set the status to Normal, so the save must succeed without a server route.
        // The title consists of two spaces to test the blank case together with a scheduled
        // choice.
        QCOMPARE(*save(tv, {scheduled(8)}, 8, false, QStringLiteral("  ")), qMakePair(true, 0));
        QCOMPARE(m_server.requestCount(), 0);
        QCOMPARE(tv->selectedLiveId, 8);
        QVERIFY(tv->getPrepareLiveInfo().isScheduled);
        // A blank title is the new live's default one.
        QVERIFY(!tv->getPrepareLiveInfo().title.isEmpty());
        // The default title replaces the blank one even though entry 8 has a title of its own,
        // "Scheduled 8".
        QCOMPARE(tv->getPrepareLiveInfo().title, tv->getNewLiveInfo().title);
        QVERIFY(tv->isScheduled);
    }

    // A new live in the prepare step: the stream information fills the stream settings, the
    // quick start's body follows the choice and its answer opens the live.
    void saveNewLive_data()
    {
        QTest::addColumn<bool>("rehearsal");
        QTest::newRow("live") << false;
        QTest::newRow("rehearsal") << true;
    }
    void saveNewLive()
    {
        QFETCH(bool, rehearsal);
        // The stream is not publishing yet, and the save still has to succeed: the wait for a
        // publishing stream belongs to scheduled lives.
        routeStreamInfo(false);
        m_server.route("POST", "/channels/chan-5/quick-start", json(kQuickStartReply));
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        TVCPlatformKeltoTV *tv = platform();
        QCOMPARE(*save(tv, {}, -1, rehearsal, QStringLiteral("My title")), qMakePair(true, 0));
        QCOMPARE(tv->streamKey, std::string("key-5"));
        QCOMPARE(tv->streamUrl, std::string("rtmp://127.0.0.1/live"));
        // The stream information is asked before the quick start, so the last recorded request is
        // the quick start.
        const QJsonObject body = bodyOf(m_server.lastRequest());
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("My title"));
        QCOMPARE(body.value(QStringLiteral("rehearsalYn")).toString(), rehearsal ? "Y" : "N");
        // Without a thumbnail the field carries the text "null", a JSON string and not a JSON
        // null.
        QCOMPARE(body.value(QStringLiteral("thumbnailImageUrl")).toString(), QStringLiteral("null"));
        QVERIFY(!body.contains(QStringLiteral("share")));
        QCOMPARE(tv->getOpenedLiveId(), 501);
        QCOMPARE(tv->openedLiveInfo->ticketId, QStringLiteral("t1"));
        QVERIFY(tv->openedLiveInfo->manager);
        QCOMPARE(tv->getShareUrl(), QStringLiteral("https://tv.example/live/501"));
        // The platform has the share address at once, but the store's record may take it later, so
        // this check waits.
        QVERIFY(waitFor([this]() {
            return store()->getChannelInfo(m_uuid).value(channel_data::g_shareUrl) == "https://tv.example/live/501";
        }));
        // Both rows expect the poll to run: a rehearsal is watched in the same way as a real live.
        QVERIFY(tv->liveStatusTimer && tv->liveStatusTimer->isActive());
        QCOMPARE(tv->isRehearsal(), rehearsal);
    }

    // A thumbnail that cannot be uploaded stops the new live before its quick start; a failed
    // quick start drops the opened live.
    void saveNewLiveFailures()
    {
        routeStreamInfo(false);
        // The upload fails with a 500 while the stream information succeeds, so the save gets as
        // far as the picture and ends there with code -10000.
        m_server.route("POST", "/channels/chan-5/images", HttpTestResponse(500));
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("thumb.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        // Closing writes the buffered bytes to disk, so the file has its content when the upload
        // reads it.
        file.close();
        TVCPlatformKeltoTV *tv = platform();
        QCOMPARE(*save(tv, {}, -1, false, QStringLiteral("t"), file.fileName()), qMakePair(false, -10000));
        QCOMPARE(countOf(m_server, "/channels/chan-5/quick-start"), 0);
        QVERIFY(!tv->openedLiveInfo);

        // The second try passes no thumbnail, so it skips the upload and reaches the quick start,
        // which is refused here.
        m_server.route("POST", "/channels/chan-5/quick-start",
                       json("{\"errorCode\":10009,\"errorMessage\":\"no\"}", 400));
        ModalAnswerer alerts;
        const auto failed = save(tv, {}, -1, false, QStringLiteral("t"));
        QCOMPARE(failed->first, false);
        // A refused quick start must leave neither a half-filled live nor a running poll behind.
        QVERIFY(!tv->openedLiveInfo);
        QVERIFY(!tv->liveStatusTimer);
    }

    // A scheduled entry takes its own id as the live's and creates nothing.
    void saveScheduled()
    {
        routeStreamInfo(false);
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        TVCPlatformKeltoTV *tv = platform();
        // The stream information is the one request sent. The live itself is opened later by
        // startScheduledLive(), once the stream is publishing.
        QCOMPARE(*save(tv, {scheduled(42)}, 42, false, QStringLiteral("x")), qMakePair(true, 0));
        QCOMPARE(tv->getOpenedLiveId(), 42);
        QCOMPARE(m_server.requestCount(), 1);
    }

    // The scheduled live opens once the service reports the stream: at the third check after
    // two retries; a stream that never arrives ends after the first check and 15 retries.
    void publishingWait_data()
    {
        // The number of the check that answers "publishing". The count starts at 1, so 0 matches
        // no check and stands for a stream that never arrives.
        QTest::addColumn<int>("publishingAt");
        QTest::addColumn<bool>("toTalvo");
        QTest::newRow("third check") << 3 << false;
        QTest::newRow("third check, simulcast") << 3 << true;
        QTest::newRow("never") << 0 << false;
    }
    void publishingWait()
    {
        QFETCH(int, publishingAt);
        QFETCH(bool, toTalvo);
        api()->isToTalvo = toTalvo;
        // The route keeps its own share of the counter, because it stays registered after this
        // function returns, until the next init() clears it.
        auto checks = std::make_shared<std::atomic<int>>(0);
        m_server.route("GET", "/channels/chan-5/stream", [checks, publishingAt](const RecordedRequest &) {
            const bool publishing = ++*checks == publishingAt;
            return json(QByteArray("{\"streamKey\":\"k\",\"serverUrl\":\"rtmp://127.0.0.1/live\",\"publishing\":")
                        + (publishing ? "true}" : "false}"));
        });
        m_server.route("POST", "/lives/42/open",
                       json("{\"currentStat\":{\"pv\":7.8},\"link\":{\"pcLiveUrl\":\"https://tv.example/live/42\"}}"));
        m_server.route("GET", "/lives/42/comment-options",
                       json("{\"groupId\":\"g\",\"ticketId\":\"t\",\"objectId\":\"o\",\"templateId\":\"tp\",\"idNo\":\"i\"}"));
        TVCPlatformKeltoTV *tv = platform();
        // Takes the place of the save that would have stored the scheduled entry's id;
        // startScheduledLive() builds its addresses from it.
        tv->getOpenedLiveInfo().liveId = 42;
        const auto result = run<QPair<bool, int>>([&](auto out) {
            tv->startScheduledLive([out](bool ok, int code) { *out = qMakePair(ok, code); }, false, false);
        });
        QVERIFY(result);
        if (publishingAt == 0) {
            QCOMPARE(*result, qMakePair(false, -10000));
            // The first check plus 15 retries make 16 requests, and after the last one the wait
            // gives up without trying to open.
            QCOMPARE(checks->load(), 16);
            QCOMPARE(countOf(m_server, "/lives/42/open"), 0);
            return;
        }
        QCOMPARE(*result, qMakePair(true, 0));
        QCOMPARE(checks->load(), 3);
        // The first check is not a retry, so success at the third check leaves the count at 2.
        QCOMPARE(tv->publishingRetryCount, 2);
        // Requests 0 to 2 are the three stream checks, which makes index 3 the open. It has
        // nothing in its body.
        QCOMPARE(bodyOf(m_server.requests().at(3)), QJsonObject());
        // The view count 7.8 of the open's reply is cut to 7.
        QCOMPARE(tv->openedLiveInfo->pv, qint64(7));
        QCOMPARE(tv->openedLiveInfo->ticketId, QStringLiteral("t"));
        // With isToTalvo set the live opens in the same way, but this platform starts no status
        // poll of its own.
        QCOMPARE(bool(tv->liveStatusTimer), !toTalvo);
    }

    // Failed comment options after the open close the live again and report their code.
    void openThenCommentOptionsFail()
    {
        // Publishing from the first check, so the case goes straight to the open without a retry.
        routeStreamInfo(true);
        m_server.route("POST", "/lives/42/open", json("{\"link\":{\"pcLiveUrl\":\"https://tv.example/live/42\"}}"));
        m_server.route("GET", "/lives/42/comment-options", json("{\"code\":10004,\"message\":\"no options\"}", 400));
        m_server.route("POST", "/lives/42/close", json("{}"));
        ModalAnswerer alerts;
        TVCPlatformKeltoTV *tv = platform();
        tv->getOpenedLiveInfo().liveId = 42;
        const auto result = run<QPair<bool, int>>([&](auto out) {
            tv->startScheduledLive([out](bool ok, int code) { *out = qMakePair(ok, code); }, false, false);
        });
        // The caller gets the code of the failed options, 10004, and not the outcome of the close
        // that follows and succeeds.
        QCOMPARE(*result, qMakePair(false, 10004));
        // Compared without waiting: the close must have reached the server before the failure is
        // reported.
        QCOMPARE(countOf(m_server, "/lives/42/close"), 1);
        QVERIFY(!tv->openedLiveInfo);
        QVERIFY(!tv->liveStatusTimer);
    }

    // Without a live id nothing is sent: open and status fail, close succeeds.
    void withoutALiveId()
    {
        TVCPlatformKeltoTV *tv = platform();
        // The result is read right after the call, so this also checks that openLive() answers
        // before it returns when there is no id.
        auto opened = std::make_shared<std::optional<QPair<bool, int>>>();
        tv->openLive([opened](bool ok, int code) { *opened = qMakePair(ok, code); }, false, false);
        QCOMPARE(**opened, qMakePair(false, 0));
        // Starts with the opposite of the expected value, so a callback that is not called fails
        // the case; closed below does the same.
        bool statusOk = true;
        tv->getLiveStatus([&statusOk](bool ok, qint64, qint64, qint64, bool) { statusOk = ok; });
        QVERIFY(!statusOk);
        bool closed = false;
        // With nothing to close the answer is success, so whoever ends a broadcast can go on as
        // after a real close.
        tv->closeLive([&closed](bool ok) { closed = ok; });
        QVERIFY(closed);
        QCOMPARE(m_server.requestCount(), 0);
    }

    // The status request carries the live's chat ids; only "CLOSED" closes, counts truncate.
    void liveStatus_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("closed");
        QTest::newRow("open") << QByteArray("OPEN") << false;
        // The comparison is case-sensitive: "closed" leaves the live open.
        QTest::newRow("lower case") << QByteArray("closed") << false;
        QTest::newRow("CLOSED") << QByteArray("CLOSED") << true;
    }
    void liveStatus()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, closed);
        m_server.route("GET", "/lives/77/status",
                       json("{\"status\":\"" + status + "\",\"pv\":12.9,\"likeCount\":3,\"commentCount\":4}"));
        TVCPlatformKeltoTV *tv = platform();
        // Fills in the ticket, object and template ids that the status request sends as headers.
        open(tv, 77);
        const auto result = run<QPair<qint64, bool>>([&](auto out) {
            // A failed request is turned into -1, which cannot be mistaken for the expected 12,
            // cut from 12.9.
            tv->getLiveStatus(
                [out](bool ok, qint64 pv, qint64, qint64, bool isClosed) { *out = qMakePair(ok ? pv : -1, isClosed); });
        });
        QCOMPARE(*result, qMakePair(qint64(12), closed));
        QCOMPARE(tv->openedLiveInfo->likeCount, qint64(3));
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.header("ticket"), QByteArray("t1"));
        QCOMPARE(request.header("objectId"), QByteArray("o1"));
        QCOMPARE(request.header("templateId"), QByteArray("tp1"));
        QCOMPARE(request.header("lang"), QByteArray("ko"));
        // The viewer count reaches the store's record after the callback, so it is waited for.
        QVERIFY(waitFor([this]() { return store()->getChannelInfo(m_uuid).value(channel_data::g_viewers) == "12"; }));
    }

    // The service ends the live during the poll: the broadcast is stopped before the alert
    // shows, and the records are cleared.
    void serviceEndsTheLive()
    {
        m_server.route("GET", "/lives/77/status", json("{\"status\":\"CLOSED\",\"pv\":1}"));
        TVCPlatformKeltoTV *tv = platform();
        // Creates the stored choice, so that the checks at the end have something that was really
        // cleared.
        tv->saveLiveInfo({}, -1, false, QStringLiteral("t"), QString(), {});
        open(tv, 77);
        ModalAnswerer alerts;
        // Stays -1 if the stop signal does not come, which tells that apart from the expected 0, a
        // stop with no alert raised yet.
        int alertsAtStop = -1;
        // A direct connection runs the lambda inside the emit, so the alerts are counted at the
        // moment of the stop. A queued one could run after the alert had come up and hide a wrong
        // order.
        const QMetaObject::Connection stop = connect(
            store(), &TVCChannelDataAPI::toStopBroadcast, this, [&]() { alertsAtStop = alerts.texts.size(); },
            Qt::DirectConnection);
        // Runs one poll by hand, so the case needs no timer.
        tv->onCheckStatus();
        QVERIFY(waitFor([&alerts]() { return !alerts.texts.isEmpty(); }, 20000));
        // The receiver is the test object, which lives on, while the lambda refers to locals of
        // this function; the connection has to end before they do.
        disconnect(stop);
        QCOMPARE(alertsAtStop, 0);
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.live.error.stoped.byRemote")));
        QVERIFY(!tv->openedLiveInfo);
        QVERIFY(!tv->prepareLiveInfo);
        QCOMPARE(tv->selectedLiveId, -1);
    }

    // The end of a broadcast: a rehearsal keeps its choice and sends nothing, a live the
    // service ended is not closed again, any other live is closed.
    void liveEnded_data()
    {
        QTest::addColumn<bool>("rehearsal");
        QTest::addColumn<bool>("byRemote");
        QTest::addColumn<int>("closes");
        QTest::newRow("live") << false << false << 1;
        QTest::newRow("rehearsal") << true << false << 0;
        QTest::newRow("ended by the service") << false << true << 0;
    }
    void liveEnded()
    {
        QFETCH(bool, rehearsal);
        QFETCH(bool, byRemote);
        QFETCH(int, closes);
        m_server.route("POST", "/lives/77/close", json("{}"));
        TVCPlatformKeltoTV *tv = platform();
        // The status is Normal, so this stores the choice and sends nothing; the opened live is
        // added by hand in the next step.
        tv->saveLiveInfo({scheduled(77)}, 77, rehearsal, QStringLiteral("t"), QString(), {});
        open(tv, 77);
        // Status 2 sets liveEndedByRemote, the flag that keeps onLiveEnded() from sending a close.
        if (byRemote)
            tv->onMqttStatusChanged(2);
        QCOMPARE(tv->liveEndedByRemote, byRemote);
        tv->onLiveEnded();
        // In the closing row the opened live goes away after the call has returned, so all rows
        // wait for it before counting the closes.
        QVERIFY(waitFor([tv]() { return !tv->openedLiveInfo; }));
        QCOMPARE(countOf(m_server, "/lives/77/close"), closes);
        // After a close the stored choice may be dropped a little later than the opened live, so
        // it gets a wait of its own.
        if (closes)
            QVERIFY(waitFor([tv]() { return !tv->prepareLiveInfo; }));
        // After a rehearsal the choice and its id 77 remain for the next broadcast; in the other
        // rows the choice is gone and the id is back to -1.
        QCOMPARE(bool(tv->prepareLiveInfo), rehearsal);
        QCOMPARE(tv->selectedLiveId, rehearsal ? 77 : -1);
    }

    // The store's refresh goes through the channel's TV platform object; a record without a
    // uuid or of another platform is answered at once with "channel_status" 0, on the store's
    // thread, and that answer is the refresh's one end.
    void dataHandler()
    {
        TVCKeltoTVDataHandler handler;
        // The callback may run on another thread, so the records are written and read under this
        // lock. The count goes up after the records are stored, so whoever sees the new count
        // finds the matching records.
        QMutex mutex;
        QList<QVariantMap> got;
        std::atomic<int> calls{0};
        const auto callback = [&](const QList<QVariantMap> &records) {
            QMutexLocker lock(&mutex);
            got = records;
            ++calls;
        };
        const auto status = [&]() {
            QMutexLocker lock(&mutex);
            return got.value(0).value(channel_data::g_channelStatus).toInt();
        };
        // The status starts as 7, so the 0 expected in the answer cannot be a value left over from
        // the input.
        QVariantMap noUuid{{channel_data::g_channelUUID, QString()}, {channel_data::g_channelStatus, 7}};
        // The call returns true even for a record it cannot refresh: the answer still comes
        // through the callback.
        QVERIFY(handler.tryToUpdate(noUuid, callback));
        QVERIFY(waitFor([&calls]() { return calls == 1; }));
        QCOMPARE(status(), 0);

        QVariantMap twitch =
            ChannelData::createDefaultChannelInfoMap(QStringLiteral("Twitch"), ChannelData::PlatformChannel);
        QVERIFY(handler.tryToUpdate(twitch, callback));
        QVERIFY(waitFor([&calls]() { return calls == 2; }));
        QCOMPARE(status(), 0);
        // Takes the Twitch channel out of TVCPlatformApi again, so that it does not reach later
        // cases.
        api()->onRemoveChannel(twitch.value(channel_data::g_channelUUID).toString());

        // No sign-in is configured here: the platform's refresh reports its own failure, once.
        QVERIFY(handler.tryToUpdate(store()->getChannelInfo(m_uuid), callback));
        // The platform's answer must not arrive inside the call, so the count is still 2 here and
        // becomes 3 in the wait that follows.
        QCOMPARE(calls.load(), 2);
        QVERIFY(waitFor([&calls]() { return calls == 3; }, 20000));
        {
            QMutexLocker lock(&mutex);
            QCOMPARE(got.size(), 1);
        }
        // The platform the refresh went through stays registered under the uuid and is marked as
        // account source. It is not the object platform() makes.
        QVERIFY(qobject_cast<TVCPlatformKeltoTV *>(api()->getPlatformById(m_uuid, {}, false))->isAccountSource);
        api()->onRemoveChannel(m_uuid);
    }

    // The chat page gets the live's ids and the session cookies only while a live is open.
    void webChatParams()
    {
        TVCPlatformKeltoTV *tv = platform();
        // Before a live is open the parameters consist of the name alone, without cookies, ids or
        // key.
        QCOMPARE(tv->getWebChatParams(), QJsonObject({{QStringLiteral("name"), QStringLiteral("KELTOTV")}}));
        QCOMPARE(tv->getDirectEndParams().value(QStringLiteral("serviceLiveLink")), QString());
        // The ids are filled in but the live id is -1. The parameters are then complete, yet
        // "disable" is true and the chat cannot be shown; an id of 1 below changes that.
        open(tv, -1);
        tv->nickName = QStringLiteral("Nick");
        const QJsonObject params = tv->getWebChatParams();
        // Cut out of the cookie text of the record: the line "KID_SES=ses-1" gives "ses-1".
        QCOMPARE(params.value(QStringLiteral("KID_SES")).toString(), QStringLiteral("ses-1"));
        QCOMPARE(params.value(QStringLiteral("KID_AUT")).toString(), QStringLiteral("aut-1"));
        QCOMPARE(params.value(QStringLiteral("ticket")).toString(), QStringLiteral("t1"));
        QCOMPARE(params.value(QStringLiteral("userType")).toString(), QString());
        QCOMPARE(params.value(QStringLiteral("HMAC_SALT")).toString(), QString::fromLatin1(kKey));
        QCOMPARE(params.value(QStringLiteral("username")).toString(), QStringLiteral("Nick"));
        QVERIFY(params.value(QStringLiteral("disable")).toBool());
        QVERIFY(!tv->isMqttChatCanShow({}));
        open(tv, 1);
        QVERIFY(tv->isMqttChatCanShow({}));
        const QJsonObject start = tv->getLiveStartParams();
        QCOMPARE(start.value(QStringLiteral("liveId")).toInt(), 1);
        QCOMPARE(start.value(QStringLiteral("channelId")).toString(), QStringLiteral("chan-5"));
        // Comes from the stored record and stays "Kelto Five", although nickName was set to "Nick"
        // above; the chat's username follows nickName.
        QCOMPARE(start.value(QStringLiteral("simulcastChannel")).toString(), QStringLiteral("Kelto Five"));
    }
};

// The .moc include has to come after the class, because Q_OBJECT is used in this .cpp and not in a
// header.
TVC_TEST_MAIN_STUDIO(tst_keltotv_lives)

#include "tst_keltotv_lives.moc"
