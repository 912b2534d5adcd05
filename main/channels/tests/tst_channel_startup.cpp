// The channels' start-up wiring: frontkit's events 1 and 5, the libobs output events as state
// requests of the store, and the launcher's messages, whose handlers are added once.
#include "ChannelDataBaseHandler.h"
#include "ChannelTestHelpers.h"
#include "ChannelTestSession.h"
#include "LogCapture.h"
#include "Mainproc.h"
#include "ModalAnswerer.h"
#include "TVCChannelDataAPI.h"
#include "TVCIPCHandler.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "channels-launcher.h"
#include "channels-startup.h"
#include "frontkit-channels.h"
#include "tvc-frontend-api.h"

#include <QSignalSpy>
#include <QThread>

#include <mutex>

using namespace ChannelData;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

} // namespace

// The cases call the wiring's free functions directly and read the outcome from the store's
// signals and records. They share one store and one TVCIPCHandler, so what a case leaves behind is
// still there for the next one.
class tst_channel_startup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        tvc::test::startChannelSession(QStringLiteral("http://127.0.0.1:9"));
        store();
    }

    void noMainWindow() { QVERIFY(!TVCChannelsArea::createChannelsArea()); }

    void obsEvents_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("state");
        QTest::newRow("stream started") << int(OBS_FRONTEND_EVENT_STREAMING_STARTED) << "broadcast" << 4;
        QTest::newRow("stream stopping") << int(OBS_FRONTEND_EVENT_STREAMING_STOPPING) << "broadcast" << 7;
        QTest::newRow("record starting") << int(OBS_FRONTEND_EVENT_RECORDING_STARTING) << "record" << 2;
        QTest::newRow("record started") << int(OBS_FRONTEND_EVENT_RECORDING_STARTED) << "record" << 3;
        QTest::newRow("record stopping") << int(OBS_FRONTEND_EVENT_RECORDING_STOPPING) << "record" << 5;
        QTest::newRow("record stopped") << int(OBS_FRONTEND_EVENT_RECORDING_STOPPED) << "record" << 6;
        // An event that asks for no state: the empty signal name makes both expected counts 0 and
        // skips the state comparison, so -1 is never compared.
        QTest::newRow("scene changed") << int(OBS_FRONTEND_EVENT_SCENE_CHANGED) << "" << -1;
    }
    void obsEvents()
    {
        QFETCH(int, event);
        QFETCH(QString, signal);
        QFETCH(int, state);
        // Both signals are watched in every row, so a request sent to the wrong machine fails as
        // well. For "record started" the broadcast spy must stay at 0 and the recording spy must
        // hold one signal with the argument 3.
        QSignalSpy broadcast(store(), &TVCChannelDataAPI::sigTrySetBroadcastState);
        QSignalSpy recording(store(), &TVCChannelDataAPI::sigTrySetRecordState);
        onChannelsObsEvent(event, nullptr);
        QCOMPARE(broadcast.size(), signal == "broadcast" ? 1 : 0);
        QCOMPARE(recording.size(), signal == "record" ? 1 : 0);
        // An empty name also selects the recording spy. Its list is empty then, and first() on an
        // empty list is not allowed, hence the condition before the comparison.
        QSignalSpy &spy = signal == "broadcast" ? broadcast : recording;
        if (!signal.isEmpty())
            QCOMPARE(spy.first().first().toInt(), state);
    }

    // Logout: the channels go and the empty list is what the cache keeps.
    void logoutClears()
    {
        store()->setInitialized(true);
        store()->addChannelInfo(QVariantMap{{"channel_uuid", "r1"}, {"channel_name", "Custom RTMP"}, {"data_type", 3},
                                            {"display_name", "x"}, {"rtmp_url", "rtmp://h/app"}},
                                false);
        // Created after the channel was added, so the count covers the logout alone.
        QSignalSpy cleared(store(), &TVCChannelDataAPI::sigAllClear);
        onChannelsFrontendEvent(1, {}, nullptr);
        QCOMPARE(cleared.size(), 1);
        QVERIFY(store()->isEmpty());
    }

    // However often event 5 comes, one launcher message is handled once.
    void launcherHandlersOnce()
    {
        TVCIPCHandler *ipc = TVCIPCHandler::instance();
        // Handlers for this event may exist already, so the check below asks for a growth of 2 and
        // not for a total. If each event 5 added its pair again, the size would be before + 4.
        const int before = ipc->registered(tvc::ipc::EventMessage).size();
        channel_test::StoreSpy refresh(store(), &TVCChannelDataAPI::sigRefreshAllChannels);
        onChannelsFrontendEvent(5, {}, nullptr);
        QVERIFY(tvc::test::waitFor([&] { return refresh.size() == 1; }));
        // A refresh may run on a handler: a new login keeps the handlers.
        const ChannelDataBaseHandler *twitch = store()->getHandler(QStringLiteral("twitch")).data();
        QVERIFY(twitch);
        onChannelsFrontendEvent(5, {}, nullptr);
        QVERIFY(tvc::test::waitFor([&] { return refresh.size() == 2; }));
        QCOMPARE(ipc->registered(tvc::ipc::EventMessage).size(), before + 2);
        // The first lookup was spelled "twitch" and this one "Twitch". Getting the same pointer
        // shows that the lookup accepts both spellings and that the second event 5 did not replace
        // the handler object.
        QCOMPARE(store()->getHandler(QStringLiteral("Twitch")).data(), twitch);
        QVERIFY(store()->getHandler(QStringLiteral("KELTO TV"))->isMultiChildren());

        // Capturing starts just before the dispatch, so the count belongs to this one message. A
        // second copy of the handlers would log " proc " again and give 2.
        tvc::test::LogCapture log;
        ipc->dispatch(tvc::ipc::subproc::Subproc(), tvc::ipc::EventMessage,
                      {{"type", 77}, {"msg", QJsonObject{{"k", "v"}}}});
        QCOMPARE(log.count(QStringLiteral(" proc ")), 1);
    }

    // Type 4 switches the schedule's channel on with the schedule kept; other types are ignored.
    void launcherSchedule()
    {
        // The channel's live-info dialog opens on the way and is answered (Twitch is not set up
        // here, so it closes after its alert).
        tvc::test::ModalAnswerer answerer;
        // The two records differ only in their uuid and both start with user_status 0, so the
        // different results below come from the message type.
        for (const char *uuid : {"s-ch1", "s-ch2"})
            store()->addChannelInfo(QVariantMap{{"channel_uuid", uuid}, {"channel_name", "Twitch"}, {"data_type", 1},
                                                {"channel_status", 7}, {"user_status", 0}},
                                    false);
        const QJsonObject schedule{{"channel_uuid", "s-ch1"}, {"id", "s1"}};
        handleLauncherMessage(4, schedule);
        QVERIFY(tvc::test::waitFor([] {
            return store()->getChannelInfo(QStringLiteral("s-ch1")).value("selected_schedule").toJsonObject()
                   == QJsonObject{{"channel_uuid", "s-ch1"}, {"id", "s1"}};
        }));
        QCOMPARE(store()->getChannelUserStatus(QStringLiteral("s-ch1")), 1);
        handleLauncherMessage(0, QJsonObject{{"channel_uuid", "s-ch2"}, {"id", "s2"}});
        // An ignored message gives nothing to wait for. The short spin leaves time for a wrong
        // change to appear; a check made at once could pass too early.
        tvc::test::spin(50);
        QVERIFY(!store()->getChannelInfo(QStringLiteral("s-ch2")).contains("selected_schedule"));
    }

    // Channel messages reach the launcher over a real link once it is connected; without one
    // nothing is sent.
    void sendsToLauncher()
    {
        QThread launcherThread;
        launcherThread.start();
        // Has no parent, because moveToThread() refuses an object with one. It is the context
        // through which the lambdas below run on the launcher's thread.
        QObject receiver;
        receiver.moveToThread(&launcherThread);
        std::mutex mutex;
        QList<QHash<QString, QVariant>> messages;
        tvc::ipc::mainproc::Mainproc launcher;
        // The launcher's side lives on its own thread, since opening the link waits for its hello.
        QMetaObject::invokeMethod(
            &receiver,
            [&]() {
                tvc::ipc::mainproc::Params params;
                params.listen(&receiver, [&](tvc::ipc::mainproc::Mainproc, tvc::ipc::Event event,
                                             const QHash<QString, QVariant> &message) {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (event == tvc::ipc::EventMessage)
                        messages << message;
                });
                // Assigned on the launcher's thread while this thread is blocked in the invoke, so
                // launcher can be read here without a lock as soon as the invoke returns.
                launcher = tvc::ipc::mainproc::init(params);
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(launcher.isListening());

        TVCIPCHandler *ipc = TVCIPCHandler::instance();
        // Sent before the link is set. It must be dropped and not kept for later: the single
        // message expected at the end carries "v", not "before".
        sendChannelInfoToLauncher({{"k", "before"}}, 7);
        tvc::ipc::subproc::Params params;
        params.serverPath = launcher.serverPath();
        params.connectTimeoutMs = 30000;
        tvc::ipc::subproc::Subproc link = tvc::ipc::subproc::init(params);
        QCOMPARE(link.status(), 2);
        // The handler now holds the address of a local variable, so it must be set back to null
        // before link goes out of scope.
        ipc->subproc = &link;
        sendChannelInfoToLauncher({{"k", "v"}}, 7);
        // The result is stored and checked only after the clean-up. A failing QVERIFY returns at
        // once, which here would leave the handler with a dangling pointer and destroy a QThread
        // that is still running.
        const bool arrived = tvc::test::waitFor([&]() {
            std::lock_guard<std::mutex> lock(mutex);
            return !messages.isEmpty();
        });
        ipc->subproc = nullptr;
        link = tvc::ipc::subproc::Subproc();
        // Releases the launcher on the thread it was created on. This has to come before quit(): a
        // blocking call to a thread whose event loop has ended would never return.
        QMetaObject::invokeMethod(&receiver, [&]() { launcher = tvc::ipc::mainproc::Mainproc(); },
                                  Qt::BlockingQueuedConnection);
        launcherThread.quit();
        // Once the thread has ended nothing can append to messages any more, so the checks below
        // read it without the mutex.
        launcherThread.wait();
        QVERIFY(arrived);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.constFirst().value("type").toInt(), 7);
        QCOMPARE(messages.constFirst().value("msg").toJsonObject(), (QJsonObject{{"k", "v"}}));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_channel_startup)
#include "tst_channel_startup.moc"
