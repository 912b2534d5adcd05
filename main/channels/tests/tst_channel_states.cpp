// The live and record state machines against an object with the main window's slot names:
// requested states and slot answers give the final state and the signals; a check slot that
// runs a modal loop while the stream-stopped event arrives; exit while the store waits.

#include "ChannelTestHelpers.h"
#include "TVCPlatformApi.h"
#include "TestEnvironment.h"

#include <QEventLoop>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace channel_test;
using namespace ChannelData;

// The main window's slots that the machines call by name; each answers true unless refused.
class MainWindowDouble : public QObject {
    Q_OBJECT

public:
    // Names of the slots that answer false. An empty set accepts everything.
    QSet<QString> refused;
    // Slot names in call order, refused ones included, since answer() adds the name before it
    // looks up the refusal.
    QStringList calls;
    // Optional hooks, run at the start of their check slot while the store still waits for the
    // answer. The slots test them first, because calling an empty std::function throws.
    std::function<void()> duringStopCheck;
    std::function<void()> duringStartCheck;

    bool answer(const char *name)
    {
        calls << QString::fromLatin1(name);
        return !refused.contains(QString::fromLatin1(name));
    }

public slots:
    bool startStreamingCheck()
    {
        if (duringStartCheck)
            duringStartCheck();
        return answer("startStreamingCheck");
    }
    bool CheckHevcEncoder() { return answer("CheckHevcEncoder"); }
    bool StartStreaming() { return answer("StartStreaming"); }
    bool stopStreamingCheck()
    {
        if (duringStopCheck)
            duringStopCheck();
        return answer("stopStreamingCheck");
    }
    // Returns nothing, so a stop can be refused only in stopStreamingCheck(), not here.
    void StopStreaming() { answer("StopStreaming"); }
    bool startRecordCheck() { return answer("startRecordCheck"); }
    bool StartRecording() { return answer("StartRecording"); }
    bool stopRecordCheck() { return answer("stopRecordCheck"); }
    bool StopRecording() { return answer("StopRecording"); }
};

// The store works on its own thread while the window's slots answer on the test's thread. The
// lists below are filled by direct connections on the store's thread, so a test must let the store
// settle before it reads or clears them.
class ChannelStatesTest : public QObject {
    Q_OBJECT

    MainWindowDouble window;
    // Signals of both machines in one list, so their order relative to each other is kept.
    QStringList events;
    QList<int> liveStates;
    QList<int> recordStates;
    QSet<QThread *> stateThreads;

    // Requests the states one after another without waiting in between and settles once at the
    // end. The states are plain integers so that the data tables can list them. A failing QVERIFY
    // in here returns only from this helper: the test is marked as failed, but the caller carries
    // on.
    void request(const QList<int> &states, bool record)
    {
        for (int state : states) {
            if (record)
                store()->setRecordState(static_cast<RecordState>(state));
            else
                store()->setBroadcastState(static_cast<LiveState>(state));
        }
        QVERIFY(settle());
    }

private slots:
    void initTestCase()
    {
        TVCChannelDataAPI::setMainWindowTarget(&window);
        TVCChannelDataAPI *channels = store();
        channels->connectUIsignals();
        // Going live needs a switched-on channel.
        const QVariantMap on = record(QStringLiteral("Custom RTMP"), RtmpChannel, Valid, Enabled);
        channels->addChannelInfo(on, false);
        QVERIFY(settle());
        QCOMPARE(channels->currentSelectedCount(), 1);
        // Signals without arguments share one member pointer type, which lets a single loop
        // connect them. The two that carry a state are connected separately below.
        const QList<QPair<const char *, void (TVCChannelDataAPI::*)()>> named{
            {"broadcastGo", &TVCChannelDataAPI::broadcastGo},
            {"canBroadcast", &TVCChannelDataAPI::canBroadcast},
            {"toBeBroadcasting", &TVCChannelDataAPI::toBeBroadcasting},
            {"broadcasting", &TVCChannelDataAPI::broadcasting},
            {"stopBroadcastGo", &TVCChannelDataAPI::stopBroadcastGo},
            {"stopping", &TVCChannelDataAPI::stopping},
            {"broadcastStopped", &TVCChannelDataAPI::broadcastStopped},
            {"broadCastEnded", &TVCChannelDataAPI::broadCastEnded},
            {"canRecord", &TVCChannelDataAPI::canRecord},
            {"recordStopGo", &TVCChannelDataAPI::recordStopGo},
            {"recordStopped", &TVCChannelDataAPI::recordStopped},
        };
        // Direct connections: the signals are recorded on the store's thread, in emission order.
        for (const auto &entry : named) {
            const QString name = QString::fromLatin1(entry.first);
            connect(channels, entry.second, this, [this, name]() {
                // These two also note the state at the moment of emission. "recordStopped@0" shows
                // that the record machine was already back at 0 when the signal went out,
                // "stopBroadcastGo@5" that the live machine was still at 5.
                if (name == QLatin1String("recordStopped"))
                    events << name + QStringLiteral("@") + QString::number(store()->currentRecordState());
                else if (name == QLatin1String("stopBroadcastGo"))
                    events << name + QStringLiteral("@") + QString::number(store()->currentBroadcastState());
                else
                    events << name;
            }, Qt::DirectConnection);
        }
        connect(channels, &TVCChannelDataAPI::liveStateChanged, this, [this](int s) {
            liveStates << s;
            // With a direct connection the lambda runs on the emitting thread, so this collects
            // the threads on which the live state changes.
            stateThreads.insert(QThread::currentThread());
        }, Qt::DirectConnection);
        connect(channels, &TVCChannelDataAPI::recordingChanged, this, [this](int s) { recordStates << s; },
                Qt::DirectConnection);
    }

    void init()
    {
        // Runs before every test function and every data row. The order matters: the reset itself
        // may change states and emit signals, so the lists are cleared only after the store has
        // settled.
        store()->setBroadcastState(ReadyState);
        store()->setRecordState(RecordReady);
        QVERIFY(settle());
        window.refused.clear();
        window.calls.clear();
        window.duringStopCheck = nullptr;
        window.duringStartCheck = nullptr;
        events.clear();
        liveStates.clear();
        recordStates.clear();
    }

    void liveMachine_data()
    {
        // requests are made in order, refused names the slots that answer false, visited lists
        // each reported state including those the machine falls back to by itself, and signalsSeen
        // lists the signals in order.
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QStringList>("signalsSeen");
        // The machine stays at 8 after the stream has stopped. It takes the coordinator's end to
        // bring it through 9 to 0, as in the last row of coordinatorAnswers.
        QTest::newRow("whole broadcast")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << QStringList() << QList<int>{1, 2, 3, 4, 5, 6, 7, 8}
            << QStringList{"broadcastGo", "canBroadcast", "toBeBroadcasting", "broadcasting", "stopBroadcastGo@5",
                           "stopping", "broadcastStopped"};
        // State 1 is reported before the check is made, and the refusal then leads back to 0.
        // broadcastGo is missing because it goes out only after both checks have passed.
        QTest::newRow("start check refused") << QList<int>{1} << QStringList{"startStreamingCheck"}
                                             << QList<int>{1, 0} << QStringList();
        QTest::newRow("encoder check refused") << QList<int>{1} << QStringList{"CheckHevcEncoder"}
                                               << QList<int>{1, 0} << QStringList();
        // broadcastGo belongs to state 1 and is already out. canBroadcast stays away because
        // StartStreaming answered false in state 2.
        QTest::newRow("stream does not start") << QList<int>{1, 2} << QStringList{"StartStreaming"}
                                               << QList<int>{1, 2, 0} << QStringList{"broadcastGo"};
        // A state out of order is still reported before it is rejected: 3 is visited, then 0
        // follows, and toBeBroadcasting is not emitted.
        QTest::newRow("3 not after 2") << QList<int>{1, 3} << QStringList() << QList<int>{1, 3, 0}
                                       << QStringList{"broadcastGo"};
        // A refused stop enters state 4 a second time, so broadcasting is emitted twice and
        // stopBroadcastGo not at all.
        QTest::newRow("stop refused") << QList<int>{1, 2, 3, 4, 5} << QStringList{"stopStreamingCheck"}
                                      << QList<int>{1, 2, 3, 4, 5, 4}
                                      << QStringList{"broadcastGo", "canBroadcast", "toBeBroadcasting",
                                                     "broadcasting", "broadcasting"};
        // 4 is accepted straight from 0, which other tests use as a short way to a running
        // broadcast. 7 needs 6 before it and falls back to 0.
        QTest::newRow("7 not after 6") << QList<int>{4, 7} << QStringList() << QList<int>{4, 7, 0}
                                       << QStringList{"broadcasting"};
        QTest::newRow("ended by the coordinator") << QList<int>{4, 9} << QStringList() << QList<int>{4, 9, 0}
                                                  << QStringList{"broadcasting", "broadCastEnded"};
        // init() has left the machine at 0, so asking for 0 is no change and nothing may be
        // reported.
        QTest::newRow("same state again") << QList<int>{0} << QStringList() << QList<int>() << QStringList();
    }
    void liveMachine()
    {
        QFETCH(QList<int>, requests);
        QFETCH(QStringList, refused);
        QFETCH(QList<int>, visited);
        QFETCH(QStringList, signalsSeen);
        window.refused = QSet<QString>(refused.cbegin(), refused.cend());
        request(requests, false);
        QCOMPARE(liveStates, visited);
        QCOMPARE(events, signalsSeen);
        QCOMPARE(int(store()->currentBroadcastState()), visited.isEmpty() ? 0 : visited.last());
        // Read as an implication: in the ready state isRehearsal must be off, in other states it
        // may have either value.
        QVERIFY(!store()->isRehearsal || store()->currentBroadcastState() != ReadyState);
    }

    void recordMachine_data()
    {
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::newRow("start") << QList<int>{1} << QStringList() << QList<int>{1} << QStringList{"canRecord"};
        QTest::newRow("check refused") << QList<int>{1} << QStringList{"startRecordCheck"} << QList<int>{1, 0}
                                       << QStringList();
        // The check passes here and only StartRecording fails, yet canRecord is missing: it needs
        // both slots to answer true.
        QTest::newRow("recording fails") << QList<int>{1} << QStringList{"StartRecording"} << QList<int>{1, 0}
                                         << QStringList();
        QTest::newRow("stop refused") << QList<int>{3, 4} << QStringList{"stopRecordCheck"} << QList<int>{3, 4, 3}
                                      << QStringList();
        // Unlike the live machine at 8, the record machine goes on from 6 to 0 by itself.
        QTest::newRow("stopped after stopping") << QList<int>{3, 4, 5, 6} << QStringList()
                                                << QList<int>{3, 4, 5, 6, 0}
                                                << QStringList{"recordStopGo", "recordStopped@0"};
    }
    void recordMachine()
    {
        QFETCH(QList<int>, requests);
        QFETCH(QStringList, refused);
        QFETCH(QList<int>, visited);
        QFETCH(QStringList, signalsSeen);
        window.refused = QSet<QString>(refused.cbegin(), refused.cend());
        request(requests, true);
        QCOMPARE(recordStates, visited);
        QCOMPARE(events, signalsSeen);
    }

    // The coordinator's answers drive the machine: prepared or not, a failed start while
    // living, the end of its stop chain and the end for the user interface.
    void coordinatorAnswers_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QList<int>>("visited");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("prepared") << 1 << "livePrepared(true)" << QList<int>{2} << QStringList{"StartStreaming"};
        QTest::newRow("not prepared") << 1 << "livePrepared(false)" << QList<int>{9, 0} << QStringList();
        // The failed start leads into the normal stop path. The machine then rests at 5 until the
        // stop chain is reported as ended, which is the next row.
        QTest::newRow("start failed while living") << 4 << "liveStarted(false)" << QList<int>{5}
                                                   << QStringList{"stopStreamingCheck"};
        QTest::newRow("stop chain ended") << 5 << "liveToStop" << QList<int>{6} << QStringList{"StopStreaming"};
        QTest::newRow("ended for the user interface") << 8 << "liveEndedForUi" << QList<int>{9, 0} << QStringList();
    }
    void coordinatorAnswers()
    {
        QFETCH(int, from);
        QFETCH(QString, answer);
        QFETCH(QList<int>, visited);
        QFETCH(QStringList, calls);
        // Reach the starting state through the states before it.
        QList<int> path;
        for (int state = 1; state <= from; ++state)
            path << state;
        // A shorter way to 8, starting from 4. The states 5, 6 and 7 cannot be left out, since 7
        // is accepted only after 6 and 8 only after 7.
        if (from == 8)
            path = {4, 5, 6, 7, 8};
        request(path, false);
        QCOMPARE(int(store()->currentBroadcastState()), from);
        // Forgets the way to the starting state, so that the comparisons see only what the answer
        // caused.
        liveStates.clear();
        window.calls.clear();
        store()->isRehearsal = true;
        TVCPlatformApi *coordinator = TVCPlatformApi::instance();
        // The test emits the coordinator's own signals in its place. The last branch takes any
        // other text, so a misspelled answer in the table would end up as liveEndedForUi.
        if (answer == QLatin1String("livePrepared(true)"))
            emit coordinator->livePrepared(true);
        else if (answer == QLatin1String("livePrepared(false)"))
            emit coordinator->livePrepared(false);
        else if (answer == QLatin1String("liveStarted(false)"))
            emit coordinator->liveStarted(false);
        else if (answer == QLatin1String("liveToStop"))
            emit coordinator->liveToStop();
        else
            emit coordinator->liveEndedForUi();
        QVERIFY(settle());
        QCOMPARE(liveStates, visited);
        QCOMPARE(window.calls, calls);
        // A return to the ready state ends a rehearsal.
        QCOMPARE(bool(store()->isRehearsal), visited.last() != 0);
    }

    // The stop check runs a modal loop; the stream-stopped event arrives meanwhile on the main
    // thread. Nothing deadlocks and the event is handled after the check, in arrival order; the
    // records stay writable while the store waits for the check.
    void checkInModalLoopWhileStreamStops()
    {
        request({4}, false);
        bool eventArrived = false;
        // The hook refers to local variables of this test. init() removes it before the next test,
        // so it is not called after they are gone.
        window.duringStopCheck = [&]() {
            // Writes a record from inside the check. If the store kept its records locked while
            // waiting for the answer, this call would never return.
            store()->addChannelInfo(record(QStringLiteral("Twitch"), PlatformChannel), false);
            QEventLoop modal;
            // The timer can fire only once modal.exec() runs, so the event comes in while the
            // store's thread is still waiting for the check. setBroadcastState() must return
            // without waiting for the store, or both threads would wait for each other.
            QTimer::singleShot(0, &modal, [&]() {
                store()->setBroadcastState(StreamStopped);
                eventArrived = true;
                modal.quit();
            });
            modal.exec();
        };
        liveStates.clear();
        stateThreads.clear();
        events.clear();
        store()->setBroadcastState(StopBroadcastGo);
        // Waiting this way keeps the main thread's event loop running, which the store's call into
        // the window needs in order to be answered.
        QTRY_VERIFY(eventArrived);
        QVERIFY(settle());
        // 8 reached the store after the stop check had answered (5 was still the state then):
        // it was not after 7, so 0. Every change ran on the store's thread.
        QCOMPARE(liveStates, (QList<int>{5, 8, 0}));
        // broadcastStopped is absent because 8 was rejected.
        QCOMPARE(events, QStringList{"stopBroadcastGo@5"});
        QCOMPARE(stateThreads, QSet<QThread *>{TVCChannelDataAPI::storeThread()});
    }

    // Runs last: exit ends the store's thread while the store waits for the main window. The
    // first check queues the exit ahead of the store's second call, which is refused.
    void exitWhileStoreWaits()
    {
        // Test functions run in the order of their declaration, so this one has to stay the last:
        // init() of a later test would request states from a store whose thread has ended.
        bool exited = false;
        window.duringStartCheck = [&]() {
            QTimer::singleShot(0, this, [&]() {
                store()->exitApi();
                // Set after exitApi() has returned, so waiting for it also proves that the exit
                // does not hang on the store's pending call.
                exited = true;
            });
        };
        store()->setBroadcastState(BroadcastGo);
        QTRY_VERIFY_WITH_TIMEOUT(exited, 20000);
        // exitApi() must have waited for the thread's end and not just asked for it.
        QVERIFY(TVCChannelDataAPI::storeThread()->isFinished());
        QVERIFY(window.calls.contains(QStringLiteral("startStreamingCheck")));
        // The encoder check follows the start check whenever that one passes. Its absence shows
        // that the pending call was given up and not carried out late.
        QVERIFY(!window.calls.contains(QStringLiteral("CheckHevcEncoder")));
    }
};

TVC_TEST_MAIN(ChannelStatesTest)
#include "tst_channel_states.moc"
