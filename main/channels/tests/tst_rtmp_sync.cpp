// The custom RTMP synchronisation against the loopback HTTP fixture as the maker's server: the
// request body and signature, the stored rtmpSeq, restore and removal on failures, the error
// records of the status and body codes, and the reconciliation with the server's list.
#include "ChannelRtmpSync.h"
#include "ChannelTestSession.h"
#include "HttpTestServer.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "channel-data.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::RecordedRequest;
using namespace ChannelData;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// The synchronisation runs on the store's thread, where its replies arrive.
bool onStore(const std::function<bool()> &call)
{
    // The lambda writes to this local by reference, which works only because the blocking
    // connection waits for it. With a plain queued connection the function would return false
    // early and leave a dangling reference.
    bool result = false;
    QMetaObject::invokeMethod(store(), [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Builds a complete record without rtmpSeq, as before the server has numbered it. Entries of extra
// replace defaults with the same key or add new ones; a key cannot be taken out this way.
QVariantMap rtmpRecord(const QString &uuid, const QVariantMap &extra = {})
{
    QVariantMap record{{"channel_uuid", uuid},
                       {"channel_name", "Custom RTMP"},
                       {"data_type", 3},
                       {"display_name", "My server"},
                       {"rtmp_url", "rtmp://127.0.0.1/live"},
                       {"stream_key", "the-key"},
                       {"user_id", "me"},
                       {"password", "the-password"},
                       {"other_info", "notes"},
                       {"channel_status", 7},
                       {"is_updated", true}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

// Takes error records until the store hands back an empty map, so the store holds none afterwards.
// Prepending reverses the order in which they were taken. clearStore() calls it just to discard
// leftovers.
QList<int> takeErrorTypes()
{
    QList<int> types;
    for (QVariantMap error = store()->takeLastErrorInfo(); !error.isEmpty(); error = store()->takeLastErrorInfo())
        types.prepend(error.value("error_type").toInt());
    return types;
}

} // namespace

class tst_rtmp_sync : public QObject {
    Q_OBJECT
    HttpTestServer m_server;
    // The counters are atomic because the signal handlers run on the emitting thread while the
    // test thread reads and resets them.
    std::atomic<int> m_expired{0};
    std::atomic<int> m_added{0};
    std::atomic<int> m_removed{0};

    void clearStore()
    {
        // keys() returns a list of its own, so removing records does not disturb the iteration.
        for (const QString &uuid : store()->getAllChannelInfo().keys())
            store()->removeChannelInfo(uuid, false, false);
        takeErrorTypes();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        tvc::test::startChannelSession(m_server.urlString(QString()));
        // A direct connection counts at the moment of emission. A queued one would need this
        // thread's event loop to run before a count could be seen.
        connect(store(), &TVCChannelDataAPI::talvoTokenExpired, this, [this] { ++m_expired; }, Qt::DirectConnection);
        connect(store(), &TVCChannelDataAPI::channelAdded, this, [this] { ++m_added; }, Qt::DirectConnection);
        connect(store(), &TVCChannelDataAPI::channelRemoved, this, [this] { ++m_removed; }, Qt::DirectConnection);
    }

    // Qt Test calls this before every test function and every data row, so no row sees another's
    // records, routes or requests.
    void init()
    {
        clearStore();
        m_server.clear();
        m_server.clearRoutes();
        // Zeroed last, so that removals made by clearStore() are not counted for the coming test.
        m_expired = m_added = m_removed = 0;
    }

    // The service is the channel name in capitals without spaces, so "Kelto Shopping LIVE" gives
    // KELTOSHOPPINGLIVE. "Custom RTMP" is the exception: it gives CUSTOM, not CUSTOMRTMP.
    void body_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("service");
        QTest::newRow("custom") << "Custom RTMP" << "CUSTOM";
        QTest::newRow("preset") << "Twitch" << "TWITCH";
        QTest::newRow("spaces") << "Kelto Shopping LIVE" << "KELTOSHOPPINGLIVE";
    }
    void body()
    {
        QFETCH(QString, name);
        QFETCH(QString, service);
        store()->addChannelInfo(rtmpRecord("b1", {{"channel_name", name}}), false);
        const QJsonObject json = createRtmpJson("b1");
        QCOMPARE(json.value("publishService").toString(), service);
        // QJsonValue compares type as well as value: interval has to be a number and resolution a
        // string.
        QCOMPARE(json.value("interval"), QJsonValue(2));
        QCOMPARE(json.value("resolution"), QJsonValue("720"));
        QCOMPARE(json.value("streamKey"), QJsonValue("the-key"));
        QCOMPARE(json.value("username"), QJsonValue("me"));
        // Searching the serialised text catches the password under whatever key it might be sent.
        QVERIFY(!QJsonDocument(json).toJson().contains("the-password"));
        QVERIFY(createRtmpJson("unknown").isEmpty());
    }

    // The server's answer is merged, its rtmpSeq kept; the request is signed with the session.
    void addStoresSeq()
    {
        m_server.route("POST", "/rtmp/channels", HttpTestResponse::json("{\"rtmpSeq\":17}"));
        // is_updated starts as false, so the wait for true below proves that the reply was
        // processed.
        store()->addChannelInfo(rtmpRecord("a1", {{"is_updated", false}}), false);
        QVERIFY(onStore([] { return addRTMP("a1"); }));
        QVERIFY(tvc::test::waitFor([] { return store()->getChannelInfo("a1").contains("rtmpSeq"); }));
        QCOMPARE(store()->getChannelInfo("a1").value("rtmpSeq").toInt(), 17);
        QVERIFY(tvc::test::waitFor([] { return store()->getChannelInfo("a1").value("is_updated").toBool(); }));
        const RecordedRequest request = m_server.lastRequest();
        const auto check = HttpTestServer::verifySignedUrl(request, tvc::test::kChannelGatewayKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
        QVERIFY(request.header("Cookie").contains("NEO_SES=" + tvc::test::kChannelSessionToken.toUtf8()));
        const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
        // The expected body is built after the reply was merged, so this holds only while
        // createRtmpJson leaves out what the merge adds, such as rtmpSeq.
        QCOMPARE(sent, createRtmpJson("a1"));
        // Lets the store finish before the next init() clears it.
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));
    }

    // Each row gives a request method and the server's reply, then what must follow: the
    // error_type values recorded, how often talvoTokenExpired fires, and whether the record is
    // still stored.
    void failures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<int>("expired");
        QTest::addColumn<bool>("kept");
        // An expired session is reported by the signal alone; no error record is added.
        QTest::newRow("change 401/3000") << QByteArray("PUT") << 401 << QByteArray("{\"code\":3000}") << QList<int>{} << 1
                                         << true;
        QTest::newRow("change 500/-1") << QByteArray("PUT") << 500 << QByteArray("{\"code\":-1}") << QList<int>{5} << 0
                                       << true;
        // Status and body code both matter: with the same 404, code 9000 records error type 7 and
        // code -1 records type 5. Either way the record stays, since the server did not confirm
        // the deletion.
        QTest::newRow("delete 404/9000") << QByteArray("DELETE") << 404 << QByteArray("{\"code\":9000}")
                                         << QList<int>{7} << 0 << true;
        QTest::newRow("delete 404/-1") << QByteArray("DELETE") << 404 << QByteArray("{\"code\":-1}") << QList<int>{5}
                                       << 0 << true;
        QTest::newRow("delete ok") << QByteArray("DELETE") << 200 << QByteArray("{}") << QList<int>{} << 0 << false;
        // A refused add takes the local record away again, whereas a refused change or deletion
        // keeps it.
        QTest::newRow("add 500") << QByteArray("POST") << 500 << QByteArray("{}") << QList<int>{5} << 0 << false;
    }
    void failures()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QList<int>, errors);
        QFETCH(int, expired);
        QFETCH(bool, kept);
        // Change and delete address the entry by its rtmpSeq, so the 42 here must match the one in
        // the record stored below. An add posts to the collection itself.
        const QByteArray path = method == "POST" ? "/rtmp/channels" : "/rtmp/channels/42";
        m_server.route(method, path, HttpTestResponse::json(reply, status));
        store()->addChannelInfo(rtmpRecord("f1", {{"rtmpSeq", 42}, {"display_name", "Before"}}), false);
        if (method == "PUT") {
            // The backup holds "Before" and the store then holds "Edited". After the failed PUT
            // the name must read "Before" again, which shows the backup was put back.
            store()->backupChannelInfo("f1");
            QVariantMap edited = rtmpRecord("f1", {{"rtmpSeq", 42}, {"display_name", "Edited"}});
            store()->setChannelInfos(edited, false, false);
        }
        // The result only says that the request went out, so it is true even in the rows where the
        // server refuses.
        const bool sent = onStore([&method] {
            return method == "POST" ? addRTMP("f1") : method == "PUT" ? updateRTMP("f1") : removeRTMP("f1");
        });
        QVERIFY(sent);
        // The request is awaited first, then the end of the store's work, and the short spin
        // leaves room for anything still queued. Checking earlier could see the record before the
        // reply has changed it.
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));
        tvc::test::spin(50);
        QCOMPARE(store()->isChannelInfoExists("f1"), kept);
        if (method == "PUT")
            QCOMPARE(store()->getChannelInfo("f1").value("display_name").toString(), QStringLiteral("Before"));
        QCOMPARE(takeErrorTypes(), errors);
        QCOMPARE(m_expired.load(), expired);
    }

    // Each row gives the records stored beforehand and the body of the server's list, then the
    // display names left and the number of channelAdded and channelRemoved signals expected.
    void reconcile_data()
    {
        QTest::addColumn<QList<QVariantMap>>("stored");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QStringList>("names");  // display names afterwards, sorted
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QList<int>>("errors");
        const QByteArray entry1 = "{\"rtmpSeq\":1,\"streamName\":\"One\",\"rtmpUrl\":\"rtmp://a/live\",\"streamKey\":\"k1\","
                                  "\"publishService\":\"CUSTOM\"}";
        const QByteArray entry2 = "{\"rtmpSeq\":2,\"streamName\":\"Two\",\"rtmpUrl\":\"rtmp://b/live\",\"streamKey\":\"k2\"}";
        QTest::newRow("new entry added")
            << QList<QVariantMap>{} << "[" + entry1 + "]" << QStringList{"One"} << 1 << 0 << QList<int>{};
        // Traced: s1 has seq 1, matches the first entry and changes from "Old" to "One". s2 has
        // seq 9, which the list lacks, so it is removed. Seq 2 is not stored yet, so "Two" is
        // added. That makes one added and one removed.
        QTest::newRow("known seq updated, unknown removed")
            << QList<QVariantMap>{rtmpRecord("s1", {{"rtmpSeq", 1}, {"display_name", "Old"}}),
                                  rtmpRecord("s2", {{"rtmpSeq", 9}})}
            << "[" + entry1 + "," + entry2 + "]" << QStringList{"One", "Two"} << 1 << 1 << QList<int>{};
        // An empty array is a valid answer meaning the server has no channels, so both records go.
        // The second loses its data_type through a lambda because rtmpRecord can only add keys.
        QTest::newRow("empty list removes records without data_type too")
            << QList<QVariantMap>{rtmpRecord("s3"), [] {
                   QVariantMap r = rtmpRecord("s4");
                   r.remove("data_type");
                   return r;
               }()}
            << QByteArray("[]") << QStringList{} << 0 << 2 << QList<int>{};
        // With rtmpSeq missing on both sides the two count as the same channel: "Plain" becomes
        // "Plain2" in place, with nothing added or removed.
        QTest::newRow("no seq matches no seq")
            << QList<QVariantMap>{rtmpRecord("s5", {{"display_name", "Plain"}})}
            << QByteArray("[{\"streamName\":\"Plain2\",\"rtmpUrl\":\"rtmp://c/live\"}]") << QStringList{"Plain2"} << 0 << 0
            << QList<int>{};
        // Unlike an empty array, a body of another shape says nothing about the channels, so the
        // record must survive and error type 5 is recorded.
        QTest::newRow("not an array keeps records")
            << QList<QVariantMap>{rtmpRecord("s6", {{"rtmpSeq", 3}})} << QByteArray("{\"error\":\"x\"}")
            << QStringList{"My server"} << 0 << 0 << QList<int>{5};
    }
    void reconcile()
    {
        QFETCH(QList<QVariantMap>, stored);
        QFETCH(QByteArray, list);
        QFETCH(QStringList, names);
        QFETCH(int, added);
        QFETCH(int, removed);
        QFETCH(QList<int>, errors);
        // The store takes no record without data_type; such records come from an old cache only.
        for (QVariantMap record : stored) {
            record.insert("data_type", record.value("data_type", 3));
            store()->addChannelInfo(record, false);
        }
        // The loop above changed copies, so stored still shows which records lack data_type. The
        // key is taken out of those inside the store.
        for (const QVariantMap &record : stored)
            if (!record.contains("data_type"))
                store()->changeChannelInfo(record.value("channel_uuid").toString(),
                                           [](QVariantMap &r) { r.remove("data_type"); });
        // Storing the records above may have raised channelAdded, so counting starts again just
        // before the reconciliation.
        m_added = m_removed = 0;
        m_server.route("GET", "/rtmp/channels", HttpTestResponse::json(list));
        onStore([] {
            updateAllRTMPs();
            return true;
        });
        // In rows expecting 0 and 0 the counter wait below is met at once, so it is this wait that
        // keeps the checks from running before the reply is handled.
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY2(tvc::test::waitFor([&] { return m_added.load() == added && m_removed.load() == removed; }),
                 qPrintable(QStringLiteral("added %1, removed %2").arg(m_added.load()).arg(m_removed.load())));
        QStringList got;
        for (const QVariantMap &record : store()->getAllChannelInfo()) {
            got << record.value("display_name").toString();
            QCOMPARE(record.value("channel_status").toInt(), 7);
        }
        // The records come in the container's order, not by display name, so the names are sorted
        // to match the expected lists.
        got.sort();
        QCOMPARE(got, names);
        for (const QVariantMap &record : store()->getAllChannelInfo()) {
            // Only a successful list marks records as updated and copies display_name to
            // display_line1. rtmpRecord sets no display_line1, so the check would fail for a
            // record kept after an error.
            if (errors.isEmpty()) {
                QVERIFY(record.value("is_updated").toBool());
                QCOMPARE(record.value("display_line1"), record.value("display_name"));
            }
        }
        QCOMPARE(takeErrorTypes(), errors);
        const auto check = HttpTestServer::verifySignedUrl(m_server.lastRequest(), tvc::test::kChannelGatewayKey);
        QVERIFY2(check.valid, qPrintable(check.reason));
    }

    // Without a session nothing is sent and the calls say so. Last: the session does not come back.
    void noSession()
    {
        store()->addChannelInfo(rtmpRecord("n1", {{"rtmpSeq", 1}}), false);
        tvc::test::endChannelSession();
        QVERIFY(!onStore([] { return addRTMP("n1"); }));
        QVERIFY(!onStore([] { return removeRTMP("n1"); }));
        // An unknown uuid returns true even without a session, so true does not prove that a
        // request was sent. The request count below confirms that none was.
        QVERIFY(onStore([] { return addRTMP("not-stored"); }));
        QCOMPARE(m_server.requestCount(), 0);
        QVERIFY(store()->isIdle());
        // A call refused for lack of a session leaves the record alone, unlike an add that the
        // server refuses.
        QVERIFY(store()->isChannelInfoExists("n1"));
    }

    void cleanupTestCase()
    {
        clearStore();
        m_server.stop();
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_rtmp_sync)
#include "tst_rtmp_sync.moc"
