/*
 * Checks the action records from the calls that build them down to the signed requests that arrive
 * at a local HTTP server. The registered sender keeps a copy of each text and then passes it to
 * the live-service client, so a test reads the text at once through takePosted() and the network
 * result later through m_server. The slots share one start-up state and depend on their order: the
 * first needs both queues still closed, the following ones need them open, and the last one clears
 * the service address for a while. A test should take what it caused to be posted, because
 * leftovers show up in the next test.
 */
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "TVCAction.h"
#include "TVCPlatformTalvo.h"
#include "application.h"
#include "file-helpers.h"
#include "frontkit.h"
#include "obs-test-ext.h"
#include "paths.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <obs.hpp>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <cstdlib>
#include <ctime>
#include <mutex>

using tvc::test::HttpTestServer;

namespace {

// Written to the settings for signing and used again to verify each request, so both sides have to
// take it from here.
const QByteArray kKey = "action-key";

// Every action text in the order it was handed to the live-service client, which still posts it.
std::mutex g_postedMutex;
// Guarded by g_postedMutex. It grows until takePosted() empties it.
QStringList g_posted;

// The inner block ends the lock before the client is called, so sendAction() never runs with
// g_postedMutex held and may itself lead to another record without a deadlock.
void recordAndSend(const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(g_postedMutex);
        g_posted << text;
    }
    TVCPlatformTalvo::instance()->sendAction(text);
}

// Swapping under the lock hands over the texts and empties the list in one step, so a second call
// returns just what was posted since the first.
QStringList takePosted()
{
    std::lock_guard<std::mutex> lock(g_postedMutex);
    QStringList posted;
    posted.swap(g_posted);
    return posted;
}

// A record travels as an array holding exactly one object. Text that is not JSON, or an array of
// another size, gives an empty object, so the caller's field comparison fails instead of reading a
// wrong element.
QJsonObject recordOf(const QString &text)
{
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    return array.size() == 1 ? array.first().toObject() : QJsonObject();
}

// Rewrites the service address and key in the ini file. An empty address stands for a client that
// is not configured, which the last test uses. The sync() call puts the values on disk before the
// next record is sent, so other settings objects can pick them up.
void setActionService(const QString &address)
{
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    settings.setValue("Services/StatusAddress", address);
    settings.setValue("Services/GatewayKey", QString::fromLatin1(kKey));
    settings.sync();
}

// Matches for example 2024-05-06T07:08:09.123+09:00: exactly three digits of milliseconds and a
// numeric offset. The fixed +09:00 depends on the zone that initTestCase() sets.
const QRegularExpression kTimeText(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\+09:00$"));

} // namespace

class TestAction : public QObject {
    Q_OBJECT

private slots:
    // The sender and the hashed user code are registered before any test sends a record, and the
    // server is started before its address goes into the settings. libobs has to be running before
    // the test sources can be registered.
    void initTestCase()
    {
        // A zone east of UTC, so the time text shows its offset.
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library read the TZ value that was just changed.
        tzset();
        QVERIFY(m_server.start());
        setActionService(m_server.urlString("/status"));
        tvc_register_action_sender(recordAndSend);
        tvc_register_hashed_user_code([] { return QStringLiteral("hashed-42"); });
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        // The number in each id is the icon type the source reports, and the type name of a record
        // depends on it: tvc_test_icon_12 is reported as "web". editedSettings() builds the same
        // ids from its iconType column.
        for (int iconType : {1, 2, 7, 9, 11, 12})
            tvc::test::registerTestSource("tvc_test_icon_" + std::to_string(iconType),
                                          static_cast<obs_icon_type>(iconType));
    }

    void cleanupTestCase() { tvc::test::shutdownObs(); }

    // Runs first: the two start-up queues.
    void recordsWaitForStartUpInOrder()
    {
        tvc_send_action_event(ActionEvent("button", "first", "clicked", "1"));
        // The last argument defers this record until tvc_action_deferred_ready(). Its "own-id"
        // does not survive the wait: the record leaves with "hashed-42", the registered user code.
        tvc_send_action_event(ActionEvent("module", "loaded", "done", "m", "own-id", true));
        tvc_send_action_event(ActionEvent("button", "second", "clicked", "2", "res-2", false));
        // Taken after the records are created and before any is released. Comparing the time text
        // with it later proves that eventAt holds the moment of the event and not the moment of
        // sending.
        const QDateTime beforeReady = QDateTime::currentDateTime();
        // Runs the event loop for a while, so that a send started by a timer or a queued call
        // would show up in the check that follows.
        QTest::qWait(50);
        QVERIFY(takePosted().isEmpty());

        // A short record is queued, not deferred: deferred-ready alone leaves it waiting.
        tvc_action_deferred_ready();
        QStringList posted = takePosted();
        QCOMPARE(posted.size(), 1);
        const QJsonObject deferred = recordOf(posted[0]);
        QCOMPARE(deferred["event1"].toString(), QString("module"));
        QCOMPARE(deferred["resourceId"].toString(), QString("hashed-42"));
        QVERIFY2(kTimeText.match(deferred["eventAt"].toString()).hasMatch(),
                 qPrintable(deferred["eventAt"].toString()));
        QVERIFY(QDateTime::fromString(deferred["eventAt"].toString(), Qt::ISODateWithMs) <= beforeReady);

        // Sender-ready, while the remote configuration does not name its connection yet: the
        // texts wait, and a new record queues behind them instead of overtaking them.
        QVERIFY(tvc_get_varno_connection().url.isEmpty());
        // Sender-ready alone does not open the queue: the connection's address is still empty,
        // which the line above makes sure of.
        tvc_action_sender_ready();
        tvc_send_action_event(ActionEvent("button", "third", "clicked", "3"));
        QTest::qWait(50);
        QVERIFY(takePosted().isEmpty());

        // Once the cached configuration has the connection, the next record takes them along.
        QVERIFY(tvc_write_data(tvc_get_talvo_subpath(QStringLiteral("user/varno.json")),
                               "{\"apis\": {\"url\": \"https://config.test\", "
                               "\"fallback\": {\"url\": \"https://fallback.test\", \"ssl\": true}}}"));
        const Connection connection = tvc_get_varno_connection();
        QCOMPARE(connection.url, QString("https://config.test"));
        QCOMPARE(connection.fallbackUrl, QString("https://fallback.test"));
        // The JSON value true arrives as the text "true", since the field is a string.
        QCOMPARE(connection.fallbackSsl, QString("true"));
        tvc_send_action_event(ActionEvent("button", "fourth", "clicked", "4"));
        posted = takePosted();
        // First, second, third and fourth, in the order they were created. The deferred record is
        // not among them because it already left.
        QCOMPARE(posted.size(), 4);
        QCOMPARE(recordOf(posted[2])["event2"].toString(), QString("third"));
        QCOMPARE(recordOf(posted[3])["event2"].toString(), QString("fourth"));
        const QJsonObject first = recordOf(posted[0]), second = recordOf(posted[1]);
        QCOMPARE(first["event2"].toString(), QString("first"));
        // Without a resource id the key is left out altogether; it is not sent as an empty string.
        QVERIFY(!first.contains("resourceId"));
        QCOMPARE(second["event2"].toString(), QString("second"));
        QCOMPARE(second["resourceId"].toString(), QString("res-2"));
        QVERIFY(kTimeText.match(first["eventAt"].toString()).hasMatch());
        // The indented form of a one-element array.
        QVERIFY(posted[0].startsWith("[\n    {\n        \""));

        // All five reach the action address, signed.
        QVERIFY(m_server.waitForRequests(5, 30000));
        for (const auto &request : m_server.requests()) {
            QCOMPARE(request.path, QByteArray("/status/talvopc/action"));
            QVERIFY2(HttpTestServer::verifySignedUrl(request, kKey).valid,
                     qPrintable(HttpTestServer::verifySignedUrl(request, kKey).reason));
            // Five fields are present in each record: event1, event2, event3, targetId and
            // eventAt. The bool adds one when the body has a resourceId, so "first" must have 5
            // fields and "second" 6.
            QCOMPARE(recordOf(QString::fromUtf8(request.body)).size(), 5 + int(request.body.contains("resourceId")));
        }
    }

    // Relies on recordsWaitForStartUpInOrder() having opened both queues. From then on each record
    // is posted inside the call, so no waiting is needed before takePosted().
    void afterStartUpRecordsLeaveAtOnce()
    {
        tvc_send_action_event(ActionEvent("a", "b", "c", "t", QString(), false));
        // Once the deferred queue is open, the same flag delays nothing and the record keeps its
        // own resource id instead of the hashed user code.
        tvc_send_action_event(ActionEvent("late", "deferred", "c", "t", "own", true));
        const QStringList posted = takePosted();
        QCOMPARE(posted.size(), 2);
        QVERIFY(!recordOf(posted[0]).contains("resourceId"));
        QCOMPARE(recordOf(posted[1])["resourceId"].toString(), QString("own"));
    }

    // The source types are joined with commas inside parentheses into a single target id, so two
    // added sources make one record and not two.
    void groupRecord()
    {
        tvc_action_join_texts({"image", "web"});
        const QStringList posted = takePosted();
        QCOMPARE(posted.size(), 1);
        const QJsonObject record = recordOf(posted[0]);
        QCOMPARE(record["event1"].toString(), QString("event"));
        QCOMPARE(record["event2"].toString(), QString("group"));
        QCOMPARE(record["event3"].toString(), QString("Added"));
        QCOMPARE(record["targetId"].toString(), QString("(image,web)"));
    }

    // Covers the ways a name is found: null gives "unknown", "scene" and "group" keep their names,
    // a registered source is named by its icon type, and an id that libobs does not know comes
    // back unchanged.
    void sourceTypeNames()
    {
        QCOMPARE(tvc_action_source_type(nullptr), QString("unknown"));
        QCOMPARE(tvc_action_source_type("scene"), QString("scene"));
        QCOMPARE(tvc_action_source_type("group"), QString("group"));
        QCOMPARE(tvc_action_source_type("tvc_test_icon_12"), QString("web"));
        QCOMPARE(tvc_action_source_type("tvc_test_icon_2"), QString("colorPanel"));
        QCOMPARE(tvc_action_source_type("no_such_kind"), QString("no_such_kind"));
    }

    void editedSettings_data()
    {
        QTest::addColumn<int>("iconType");
        QTest::addColumn<QByteArray>("oldJson");
        QTest::addColumn<QByteArray>("newJson");
        QTest::addColumn<bool>("force");
        // "event2|event3|targetId" of each record sent.
        QTest::addColumn<QStringList>("records");
        // "name=value" of each action-log line.
        QTest::addColumn<QStringList>("logged");

        // 4278255360 is 0xFF00FF00, and the target shows the stored number in upper-case hex.
        QTest::newRow("colour changed") << 2 << QByteArray("{\"color\": 1}")
            << QByteArray("{\"color\": 4278255360}") << false
            << QStringList{"colorPanel|confirmed|ABGR#FF00FF00"} << QStringList{"editEvent=ABGR#FF00FF00"};
        QTest::newRow("colour unchanged") << 2 << QByteArray("{\"color\": 5}")
            << QByteArray("{\"color\": 5}") << false << QStringList{} << QStringList{};
        // Force reports a colour even when it did not change. The hex text is not padded: 255
        // gives "ABGR#FF", not eight digits.
        QTest::newRow("colour forced") << 2 << QByteArray("{\"color\": 255}")
            << QByteArray("{\"color\": 255}") << true << QStringList{"colorPanel|confirmed|ABGR#FF"}
            << QStringList{"editEvent=ABGR#FF"};
        QTest::newRow("image extension") << 1 << QByteArray("{\"file\": \"/a/old.jpg\"}")
            << QByteArray("{\"file\": \"/a/new.png\"}") << false
            << QStringList{"image|confirmed|.png"} << QStringList{"editEvent=.png"};
        // The comparison is made on the whole path while the record carries just the extension, so
        // going from one.png to two.png still sends ".png".
        QTest::newRow("image of the same type") << 1 << QByteArray("{\"file\": \"/a/one.png\"}")
            << QByteArray("{\"file\": \"/a/two.png\"}") << false
            << QStringList{"image|confirmed|.png"} << QStringList{"editEvent=.png"};
        // Unlike a colour, an unchanged image is not reported even when force is set.
        QTest::newRow("image unchanged") << 1 << QByteArray("{\"file\": \"/a/one.png\"}")
            << QByteArray("{\"file\": \"/a/one.png\"}") << true << QStringList{} << QStringList{};
        QTest::newRow("media .mpeg") << 11 << QByteArray("{}")
            << QByteArray("{\"is_local_file\": true, \"local_file\": \"/v/clip.mpeg\"}") << false
            << QStringList{"video|confirmed|.mpeg"} << QStringList{"editEvent=.mpeg"};
        // A short suffix such as .mpeg is sent as the extension, but one as long as .backup does
        // not count as one, and the whole path is sent instead.
        QTest::newRow("media long suffix") << 11 << QByteArray("{}")
            << QByteArray("{\"is_local_file\": true, \"local_file\": \"/v/archive.backup\"}") << false
            << QStringList{"video|confirmed|/v/archive.backup"} << QStringList{"editEvent=/v/archive.backup"};
        // With is_local_file false the value comes from "input" and not from "local_file". There
        // is no dot in it, so it is sent whole.
        QTest::newRow("media no dot") << 11 << QByteArray("{}")
            << QByteArray("{\"is_local_file\": false, \"input\": \"rtmp://host/app\"}") << false
            << QStringList{"video|confirmed|rtmp://host/app"} << QStringList{"editEvent=rtmp://host/app"};
        QTest::newRow("window unchanged") << 7 << QByteArray("{\"method\": 0, \"window\": \"w\"}")
            << QByteArray("{\"method\": 0, \"window\": \"w\"}") << false << QStringList{} << QStringList{};
        // Force repeats the capture mode, where method 0 is shown as AUTO, but not the unchanged
        // window.
        QTest::newRow("window forced") << 7 << QByteArray("{\"method\": 0, \"window\": \"w\"}")
            << QByteArray("{\"method\": 0, \"window\": \"w\"}") << true
            << QStringList{"window|modeSelected|AUTO"} << QStringList{"modeEvent=AUTO"};
        // Method and window are compared separately. When both change two records leave, the mode
        // first, and method 2 is shown as WGC.
        QTest::newRow("window changed") << 7 << QByteArray("{\"method\": 1, \"window\": \"a\"}")
            << QByteArray("{\"method\": 2, \"window\": \"b\"}") << false
            << QStringList{"window|modeSelected|WGC", "window|confirmed|b"}
            << QStringList{"modeEvent=WGC", "editEvent=b"};
        // The address leaves without user-info, query and fragment, encoded twice.
        const QString web = QString::fromUtf8(QUrl::toPercentEncoding(
            QString::fromUtf8(QUrl::toPercentEncoding("https://example.com/live/page"))));
        // Encoding twice turns ":" into "%3A" and then into "%253A", so the expected text holds
        // "https%253A%252F%252F" and so on. The user name, password, token and fragment in the new
        // settings must not appear in it.
        QTest::newRow("browser address") << 12 << QByteArray("{\"url\": \"https://example.com/\"}")
            << QByteArray("{\"url\": \"https://user:pw@example.com/live/page?token=s3cret#frag\"}")
            << false << QStringList{"web|confirmed|" + web} << QStringList{"editEvent=" + web};
        // The device id decides whether the camera changed, but the record carries the readable
        // name from video_device_id_selected_name.
        QTest::newRow("camera") << 9 << QByteArray("{\"video_device_id\": \"old\"}")
            << QByteArray("{\"video_device_id\": \"cam1\", \"video_device_id_selected_name\": \"Cam One\"}")
            << false << QStringList{"videoCaptureDevice|confirmed|Cam One"}
            << QStringList{"editEvent=Cam One"};
    }

    // Runs one edit for each row and compares both outputs, the records posted and the lines
    // written to the action log. Order counts in both lists.
    void editedSettings()
    {
        QFETCH(int, iconType);
        QFETCH(QByteArray, oldJson);
        QFETCH(QByteArray, newJson);
        QFETCH(bool, force);
        QFETCH(QStringList, records);
        QFETCH(QStringList, logged);

        const std::string id = "tvc_test_icon_" + std::to_string(iconType);
        OBSDataAutoRelease oldSettings = obs_data_create_from_json(oldJson.constData());
        OBSDataAutoRelease newSettings = obs_data_create_from_json(newJson.constData());
        // A row whose JSON does not parse gives null settings and stops here, rather than passing
        // as an edit that sends nothing.
        QVERIFY(oldSettings && newSettings);
        OBSSourceAutoRelease source = obs_source_create(id.c_str(), "edited", newSettings, nullptr);
        QVERIFY(source);

        // Created after the source, directly before the edit, so that the lines collected belong
        // to the edit.
        tvc::test::LogCapture log;
        tvc_action_audio_capture_edited(OBSSource(source), oldSettings, newSettings, force);

        QStringList sent;
        for (const QString &text : takePosted()) {
            const QJsonObject record = recordOf(text);
            QCOMPARE(record["event1"].toString(), QString("button"));
            sent << record["event2"].toString() + "|" + record["event3"].toString() + "|" +
                        record["targetId"].toString();
        }
        QCOMPARE(sent, records);

        QStringList lines;
        for (const auto &line : log.lines("action-log")) {
            // An earlier record's post may fail meanwhile; that line is the client's.
            if (QString::fromStdString(line.message).startsWith(QStringLiteral("send action log failed")))
                continue;
            QCOMPARE(line.level, int(TVC_LOG_INFO));
            QVERIFY(QString::fromStdString(line.message).startsWith(
                QStringLiteral("Quilo action log. <%1> [").arg(QString::fromStdString(id))));
            const QString message = QString::fromStdString(line.message);
            const int open = message.indexOf('[');
            // Takes the text between the brackets: the length leaves out the opening bracket and
            // the final character. "[editEvent : .png]" becomes "editEvent=.png", the form used in
            // the logged column.
            lines << message.mid(open + 1, message.size() - open - 2).replace(" : ", "=");
        }
        QCOMPARE(lines, logged);

        // For the camera the edit must also leave a command in the source's private data, with
        // notify_user_confirm as its method.
        if (iconType == 9) {
            OBSDataAutoRelease command = obs_source_get_private_data(source);
            QVERIFY(command);
            QCOMPARE(QString(obs_data_get_string(command, "method")), QString("notify_user_confirm"));
        }
    }

    void editedNeedsSourceAndSettings()
    {
        OBSDataAutoRelease settings = obs_data_create();
        // The null source alone ends the call: the settings are valid and force is on, yet nothing
        // is posted.
        tvc_action_audio_capture_edited(OBSSource(), settings, settings, true);
        QVERIFY(takePosted().isEmpty());
    }

    // Last: without an action address the client says so once and drops what it is given.
    void notConfiguredDropsRecords()
    {
        setActionService(QString());
        tvc::test::LogCapture log;
        tvc_send_action_event(ActionEvent("a", "b", "c", "dropped-1"));
        tvc_send_action_event(ActionEvent("a", "b", "c", "dropped-2"));
        // recordAndSend() notes a text before the client sees it, so both records are counted here
        // although the client drops them.
        QCOMPARE(takePosted().size(), 2);
        QTRY_COMPARE(log.count("not configured"), 1);
        // A record sent after them to a configured address arrives; they never do.
        setActionService(m_server.urlString("/status"));
        tvc_send_action_event(ActionEvent("a", "b", "c", "arrives"));
        // Collects the target ids of all requests since the server started, including those of
        // earlier tests.
        const auto targets = [this] {
            QStringList ids;
            for (const auto &request : m_server.requests())
                ids << recordOf(QString::fromUtf8(request.body))["targetId"].toString();
            return ids;
        };
        // Waiting for a later record is what gives the next check its meaning: if the client had
        // kept the dropped ones, they would have been posted along with or before this one.
        QTRY_VERIFY_WITH_TIMEOUT(targets().contains("arrives"), 30000);
        QVERIFY(!targets().contains("dropped-1") && !targets().contains("dropped-2"));
        QCOMPARE(log.count("not configured"), 1);
    }

private:
    // Shared by all slots and never reset, so the wait for five requests in the first test is
    // right just because nothing was sent before it.
    HttpTestServer m_server;
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestAction)
#include "tst_action.moc"
