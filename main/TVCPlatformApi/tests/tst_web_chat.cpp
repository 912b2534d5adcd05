// The web-chat bridge against the local services: the page requests the coordinator serves, the
// signed chat write with its platform filter as the services recorded it, events reaching only
// the added page sinks; and the end pages' decisions and the schedule refresh.
#include "TestEnvironment.h"
#include "LogCapture.h"
#include "ServicesStandIn.h"
#include "TestWait.h"

#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformBase.h"
#include "TVCPlatformTalvo.h"
#include "TVCStudioAPI.h"
#include "app-state.h"
#include "file-helpers.h"
#include "paths.h"
#include "tracelog.h"
#include "tvc-frontend-web.h"

#include <QJsonArray>
#include <QDir>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>

#include <util/config-file.h>

#include <memory>
#include <thread>

using tvc::test::waitFor;

namespace {

// A platform that is already live, with its service type and chat support chosen by the test, so
// no login or real channel is needed.
class ChatPlatform : public TVCPlatformBase {
public:
    ChatPlatform(int type, const QString &token, bool chatWrite)
        : TVCPlatformBase({{"channel_uuid", QStringLiteral("chat-%1").arg(type)}, {"access_token", token}}), m_type(type),
          m_chatWrite(chatWrite)
    {
        isActive = true;
        liveStartedResult = true;
        // Makes the number predictable from the type: type 1 gets 11, which chatWriteFiltered
        // looks for in the written item.
        simulcastSeq = 10 + type;
    }
    int getServiceType() const override { return m_type; }
    bool isSupportChatWrite() override { return m_chatWrite; }
    int m_type;
    bool m_chatWrite;
};

// Every event the frontend API hands to this sink.
struct PageSink {
    QList<QJsonObject> events;
    // Static, because the frontend API takes a plain function and a pointer. The pointer tells the
    // sinks apart, so one function can serve several PageSink objects.
    static void receive(const char *name, const char *json, void *param)
    {
        // Other event names are ignored; text that is not a JSON object would be kept as an empty
        // object.
        if (QByteArray(name) == "talvo_events")
            static_cast<PageSink *>(param)->events.append(QJsonDocument::fromJson(json).object());
    }
    // The types in order of arrival, so a comparison checks the order as well as the number of
    // events.
    QStringList types() const
    {
        QStringList list;
        for (const QJsonObject &event : events)
            list << event.value("type").toString();
        return list;
    }
};

// Builds the JSON text a page would send. The data may be an object or a string, which the "send
// as text" row uses.
QString request(const char *type, const QJsonValue &data)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"type", type}, {"data", data}}).toJson());
}

} // namespace

class TestWebChat : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;
    // Owns the platforms, while the API is handed plain pointers to them. Each sits in its own
    // allocation, so its address stays the same when the vector grows.
    std::vector<std::unique_ptr<ChatPlatform>> m_platforms;
    // The broadcast number shared by the seeded "lives" document, the API's videoSeq and the path
    // that chatWrites looks for; all three must agree.
    const int m_seq = 4321;

    TVCPlatformApi *api() { return TVCPlatformApi::instance(); }

    // Returns all writes recorded for this broadcast so far, earlier tests included, so callers
    // compare against a count taken before.
    QList<QJsonObject> chatWrites() const
    {
        return m_services.requestsTo(QStringLiteral("/talvo_pc/api/chat/%1/write").arg(m_seq), QStringLiteral("PUT"));
    }

    // Each pair is a service type and whether that platform can write chat.
    void usePlatforms(const QList<std::pair<int, bool>> &types)
    {
        m_platforms.clear();
        QList<TVCPlatformBase *> list;
        for (const auto &[type, chatWrite] : types) {
            m_platforms.push_back(std::make_unique<ChatPlatform>(type, QStringLiteral("token-%1").arg(type), chatWrite));
            list << m_platforms.back().get();
        }
        api()->setActivePlatforms(list);
    }

private slots:
    void initTestCase()
    {
        for (const char *folder : {"kelto_shopping", "Cache"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitGlobalConfig());
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        // Stores the services' own user record as the cached user, so the user here is the one who
        // owns the broadcast seeded below.
        QVERIFY(tvc_write_json_cbor(tvc_get_talvo_subpath(QStringLiteral("user/cache")), m_services.userRecord()));
        // A broadcast of the seeded user that the services know.
        const QString user = m_services.userRecord().value("userCode").toString();
        // The document is keyed by the broadcast number as text and names its owner and its state.
        QVERIFY(m_services.writeStateDocument("lives", {{QString::number(m_seq), QJsonObject{{"userCode", user}, {"status", "live"}}}}));
        TVCStudioAPI::Create(nullptr);
        // Chat writes then go to the path of broadcast 4321, where chatWrites looks for them.
        TVCPlatformTalvo::instance()->videoSeq = m_seq;
    }

    // Runs after each test and each data row. The API's list is emptied before the platforms are
    // destroyed, since it was given plain pointers to them.
    void cleanup()
    {
        api()->setActivePlatforms({});
        m_platforms.clear();
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    void cleanupTestCase() { m_services.stop(); }

    // Only added sinks get events; "init" lists the live platforms with chat, not custom RTMP or
    // the community service.
    void eventsReachOnlyAddedSinks()
    {
        // Types 1 and 2 are expected in the event as TWITCH and YOUTUBE; 0 and 6 have to be left
        // out.
        usePlatforms({{1, true}, {0, false}, {6, false}, {2, true}});
        PageSink page;
        PageSink removed;
        talvo_frontend_add_js_sink(&PageSink::receive, &page);
        talvo_frontend_add_js_sink(&PageSink::receive, &removed);
        talvo_frontend_remove_js_sink(&PageSink::receive, &removed);
        // At this point only "page" is registered; at the second send nobody is. Exactly one event
        // in "page" and none in "removed" proves both removals.
        api()->sendWebTalvoEvent(false);
        talvo_frontend_remove_js_sink(&PageSink::receive, &page);
        api()->sendWebTalvoEvent(false);
        // The checks start only once both sinks are removed: a failing QCOMPARE leaves the
        // function, and the API would otherwise keep pointers to dead local objects.
        QCOMPARE(page.events.size(), 1);
        QVERIFY(removed.events.isEmpty());
        const QJsonObject data = page.events.first().value("data").toObject();
        QCOMPARE(page.events.first().value("type").toString(), QStringLiteral("init"));
        QCOMPARE(data.value("videoSeq").toInt(), m_seq);
        // The default is the opposite of what is expected, so a missing key fails as well.
        QCOMPARE(data.value("hasRtmp").toBool(true), false);
        const QJsonArray platforms = data.value("platforms").toArray();
        QCOMPARE(platforms.size(), 2);
        QCOMPARE(platforms.at(0).toObject().value("name").toString(), QStringLiteral("TWITCH"));
        QCOMPARE(platforms.at(0).toObject().value("accessToken").toString(), QStringLiteral("token-1"));
        QCOMPARE(platforms.at(1).toObject().value("name").toString(), QStringLiteral("YOUTUBE"));
        // Only YouTube, and none at all before the broadcast's number exists.
        QCOMPARE(api()->getWebTalvoInit(true).value("data").toObject().value("platforms").toArray().size(), 1);
        TVCPlatformTalvo::instance()->videoSeq = 0;
        usePlatforms({});
        const QJsonObject empty = api()->getWebTalvoInit().value("data").toObject();
        // Put back before the checks, because a failing check returns at once and later tests need
        // the number.
        TVCPlatformTalvo::instance()->videoSeq = m_seq;
        // The default of -1 keeps a missing key from passing as 0.
        QCOMPARE(empty.value("videoSeq").toInt(-1), 0);
        QVERIFY(!empty.contains("platforms"));
    }

    // For each row: the event types the page must receive, in order, the number of chat writes,
    // and the live status set beforehand.
    void requests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("status");
        const QJsonObject message{{"message", "hi"}};
        QTest::newRow("send") << request("send", message) << QStringList() << 1 << int(TVCPlatformApi::Living);
        // The message arrives as JSON text inside a string instead of as an object and has to be
        // written just the same.
        QTest::newRow("send as text") << request("send", QString::fromUtf8(QJsonDocument(message).toJson())) << QStringList() << 1
                                      << int(TVCPlatformApi::Living);
        // The type "send" is matched with its letter case, unlike "webPageLogs" below.
        QTest::newRow("Send refused") << request("Send", message) << QStringList() << 0 << int(TVCPlatformApi::Living);
        QTest::newRow("not an object") << QStringLiteral("[\"send\"]") << QStringList() << 0 << int(TVCPlatformApi::Living);
        QTest::newRow("broadcast") << request("broadcast", QJsonObject{{"a", 1}}) << QStringList{"broadcast"} << 0
                                   << int(TVCPlatformApi::Living);
        // The three onReady rows show that "init" is answered while living or just started, but
        // not in the Normal state.
        QTest::newRow("onReady living") << request("onReady", QJsonObject()) << QStringList{"init"} << 0 << int(TVCPlatformApi::Living);
        QTest::newRow("onReady started") << request("onReady", QJsonObject()) << QStringList{"init"} << 0
                                         << int(TVCPlatformApi::LiveStarted);
        QTest::newRow("onReady idle") << request("onReady", QJsonObject()) << QStringList() << 0 << int(TVCPlatformApi::Normal);
        QTest::newRow("loaded empty") << request("loaded", QJsonObject{{"platform", QJsonArray()}}) << QStringList() << 0
                                      << int(TVCPlatformApi::Living);
        QTest::newRow("stat") << request("stat", QJsonObject()) << QStringList() << 0 << int(TVCPlatformApi::Living);
        QTest::newRow("token unknown") << request("token", QJsonObject{{"platform", "NONE"}}) << QStringList() << 0
                                       << int(TVCPlatformApi::Living);
    }

    // Page requests as the frontend API's hook hands them over, on another thread too.
    void requests()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, events);
        QFETCH(int, writes);
        QFETCH(int, status);
        usePlatforms({{1, true}});
        api()->liveStatus = status;
        PageSink page;
        talvo_frontend_add_js_sink(&PageSink::receive, &page);
        const int before = chatWrites().size();
        // Set up before the thread starts, so the signal cannot be missed.
        QSignalSpy handled(api(), &TVCPlatformApi::onWebRequest);
        std::thread caller([text]() { talvo_frontend_web_invoked(text.toUtf8().constData()); });
        caller.join();
        // The request may be handled only after the calling thread has ended, so the test waits
        // for the handled signal, which also lets this thread's event loop run.
        QVERIFY(waitFor([&]() { return handled.size() == 1; }));
        // Delivers what the handler may have queued while the sink is still registered.
        QCoreApplication::processEvents();
        talvo_frontend_remove_js_sink(&PageSink::receive, &page);
        QCOMPARE(page.types(), events);
        // A write travels to the services and back, so it gets up to 20 s. The count is relative:
        // with 1 write recorded before and 1 expected, the wait is for 2.
        if (writes)
            QVERIFY(waitFor([&]() { return chatWrites().size() == before + writes; }, 20000));
        else
            QCOMPARE(chatWrites().size(), before);
    }

    // "webPageLogs" in any letter case: the level, the module as flow, the kr copy.
    void webPageLogs()
    {
        // The capture starts before the request so that both lines are caught.
        tvc::test::LogCapture log;
        api()->doWebRequest(request("WEBPAGELOGS", QJsonObject{{"module", "chat-page"}, {"level", "error"}, {"value", "plain"},
                                                              {"valueKr", "kr text"}}));
        std::vector<tracelog::testing::Record> lines;
        // Every poll reads all records again, so the list is cleared first. Without that, one line
        // found in the first poll and two in the next would count as three.
        QVERIFY(waitFor([&]() {
            lines.clear();
            for (const auto &record : log.records())
                if (record.module == "chat-page")
                    lines.push_back(record);
            return lines.size() == 2;
        }));
        // The plain text has to come first and its kr copy second, with only the copy flagged as
        // kr.
        QCOMPARE(lines[0].message, std::string("plain"));
        QCOMPARE(lines[0].kr, false);
        QCOMPARE(lines[0].level, int(TVC_LOG_ERROR));
        QCOMPARE(lines[1].message, std::string("kr text"));
        QCOMPARE(lines[1].kr, true);
    }

    // With "twitch" only Twitch's item is written; YouTube and a platform without chat writes
    // are left out; the request is signed and carries the session.
    void chatWriteFiltered()
    {
        // Three live platforms, of which only type 1 passes both conditions: it can write chat and
        // it matches the filter.
        usePlatforms({{1, true}, {2, true}, {3, false}});
        // Earlier tests may have written to this chat, so only the growth of the list counts.
        QJsonObject before = m_services.stateDocument("chat");
        const int known = before.value(QString::number(m_seq)).toArray().size();
        // The filter is given in lower case, while the written item names the platform "TWITCH".
        api()->sendChatMessage({{"message", "hello chat"}, {"platform", "twitch"}});
        QJsonArray written;
        QVERIFY(waitFor([&]() {
            written = m_services.stateDocument("chat").value(QString::number(m_seq)).toArray();
            return written.size() > known;
        }, 20000));
        // The wait ends at any growth; this check then makes sure that exactly one item was added.
        QCOMPARE(written.size(), known + 1);
        const QJsonObject item = written.last().toObject();
        QCOMPARE(item.value("platform").toString(), QStringLiteral("TWITCH"));
        // 10 plus type 1, as ChatPlatform's constructor sets it.
        QCOMPARE(item.value("simulcastSeq").toInt(), 11);
        QCOMPARE(item.value("message").toString(), QStringLiteral("hello chat"));
        // The request as the services recorded it, with their own verdict on its signature.
        const QJsonObject line = chatWrites().last();
        QVERIFY(line.value("signatureOk").toBool());
        QVERIFY(!line.value("session").toString().isEmpty());
        QVERIFY(line.value("session").toString() != QLatin1String("unknown"));
        QCOMPARE(line.value("status").toInt(), 200);
    }

    // The live-end page waits until the call has returned; the record end after a recording the
    // stream started and stopped is skipped once.
    void endPages()
    {
        config_t *global = static_cast<TVCApp *>(qApp)->GlobalConfig();
        // These two settings make the recording start and stop with the stream, the case in which
        // the record end that follows is to be skipped.
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", true);
        config_set_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops", false);
        TVCChannelDataAPI::getInstance()->clickToStopRecord = false;
        // The recording is still running when the live ends, so its own end is yet to come.
        api()->recordingActive = true;
        usePlatforms({{1, true}});
        QSignalSpy shown(api(), &TVCPlatformApi::liveEndPageShowComplected);
        // The first argument returns in the signal: false for the live end, true for the record
        // end.
        api()->showEndView(false, true);
        // Nothing may be shown by the time the call returns; the signal comes once the event loop
        // runs.
        QVERIFY(shown.isEmpty());
        QVERIFY(shown.wait());
        QCOMPARE(shown.takeFirst().first().toBool(), false);
        // Set by the live end: the next record end belongs to the same stream and is to be passed
        // over.
        QVERIFY(api()->isIgnoreNextRecordShow);
        api()->recordingActive = false;
        tvc::test::LogCapture log;
        api()->showEndView(true, true);
        // For the record end the signal is there as soon as the call returns, even though the page
        // is skipped, and the skip is used up.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.takeFirst().first().toBool(), true);
        QVERIFY(!api()->isIgnoreNextRecordShow);
        QVERIFY(log.contains("Show end with parameter ignore this record end page", "main/end"));
        // The user stopped the recording: nothing is skipped.
        TVCChannelDataAPI::getInstance()->clickToStopRecord = true;
        // After a stop by the user no skip is left pending, and the click flag is reset by the
        // call as well.
        api()->showEndView(true, true);
        QVERIFY(!api()->isIgnoreNextRecordShow);
        QVERIFY(!TVCChannelDataAPI::getInstance()->clickToStopRecord);
        // Switched off again so that later tests do not run with automatic recording.
        config_set_bool(global, "BasicWindow", "RecordWhenStreaming", false);
    }

    // A live-end page queued before the exit began is not shown once it has: the modal page held
    // the teardown until the exit watchdog ended the program.
    void endPageNotShownOnceExiting()
    {
        api()->recordingActive = false;
        usePlatforms({{1, true}});
        QSignalSpy shown(api(), &TVCPlatformApi::liveEndPageShowComplected);
        tvc::test::LogCapture log;
        api()->showEndView(false, true);
        // The exit flag goes up between queueing the page and delivering it, so the check has to
        // be made on delivery, not when showEndView is called.
        tvc_set_app_exiting(true);
        // The queued page.
        QCoreApplication::sendPostedEvents(api(), QEvent::MetaCall);
        // Lowered before the checks; a failing check would otherwise leave later tests running as
        // if the program were exiting.
        tvc_set_app_exiting(false);
        QVERIFY(shown.isEmpty());
        QVERIFY(log.contains("live end page ignored, because app is exiting.", "main/end"));
    }

    // Two calls within the start timer make one refresh.
    void scheduleRefresh()
    {
        QSignalSpy updated(api(), &TVCPlatformApi::allScheduleListUpdated);
        // Both calls return 0 because the first has only started the timer. Once a refresh is
        // under way the result is 1, as silentPlatformTimesOut shows.
        QCOMPARE(api()->startUpdateScheduleList(), 0);
        QCOMPARE(api()->startUpdateScheduleList(), 0);
        QVERIFY(updated.wait());
        // One start timer: nothing else is pending once it has fired.
        QCoreApplication::processEvents();
        QCOMPARE(updated.size(), 1);
    }

    // A platform that never answers holds the refresh until the 15 s time-out; the test fires
    // that timer instead of waiting for it.
    void silentPlatformTimesOut()
    {
        // Two channels of the same kind, so they differ only in that one of them stays silent.
        TVCPlatformBase *answering = api()->getPlatformById(
            "answers", {{"channel_uuid", "answers"}, {"data_type", int(ChannelData::RtmpChannel)}}, false);
        TVCPlatformBase *silent = api()->getPlatformById(
            "silent", {{"channel_uuid", "silent"}, {"data_type", int(ChannelData::RtmpChannel)}}, false);
        QVERIFY(answering && silent && answering != silent);
        // With its signals blocked the platform's reply never reaches the API, which then sees a
        // platform that does not answer.
        silent->blockSignals(true);

        tvc::test::LogCapture log;
        QSignalSpy updated(api(), &TVCPlatformApi::allScheduleListUpdated);
        QCOMPARE(api()->startUpdateScheduleList(), 0);
        // The answering platform's reply is handled; the silent one keeps the refresh open.
        QVERIFY(waitFor([&]() { return api()->taskCounters.value("updateScheduleListTask") == 1; }));
        // The refresh is still open with one platform outstanding, so a new one is turned down
        // with 1.
        QCOMPARE(api()->startUpdateScheduleList(), 1);
        QTimer *timeout = nullptr;
        // The time-out timer is not exposed by name, so it is recognised as an active single-shot
        // timer of 15000 ms directly under the API object.
        for (QTimer *timer : api()->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->interval() == 15000 && timer->isSingleShot() && timer->isActive())
                timeout = timer;
        QVERIFY(timeout);
        // One more round of events proves that the refresh is really held and not just about to
        // finish.
        QCoreApplication::processEvents();
        QVERIFY(updated.isEmpty());

        // Invoked by name through the meta-object, because code outside QTimer cannot emit its
        // timeout signal directly.
        QMetaObject::invokeMethod(timeout, "timeout");
        // The update signal arrives only after the invoked call has returned, so the spy still has
        // to wait for it.
        QVERIFY(updated.wait());
        QCOMPARE(updated.size(), 1);
        QVERIFY(log.contains("force finished update schedule list for time out"));
        // The counter entry is gone, so the forced end leaves no refresh marked as running.
        QVERIFY(!api()->taskCounters.contains("updateScheduleListTask"));

        // Signals are let through again before the channels are cleared, so the blocking ends with
        // this test.
        silent->blockSignals(false);
        api()->onClearChannel();
    }
};

TVC_TEST_MAIN_STUDIO(TestWebChat)
#include "tst_web_chat.moc"
