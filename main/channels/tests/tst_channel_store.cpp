// The channel store: adding rules, one signal per change, the display order, readers on the
// main thread against writers on another, the busy counter, the task queue and the next
// schedule sent to the launch wizard.

#include "ChannelDataBaseHandler.h"
#include "ChannelTestHelpers.h"
#include "TVCLaunchWizardView.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QThread>

using namespace channel_test;
using namespace ChannelData;

namespace {

// Makes CIRKLO a platform whose account holds several channels. The removal test needs this to see
// one removal take the sibling record along.
class MultiChildHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("CIRKLO"); }
    bool isMultiChildren() override { return true; }
};

// An error type of 0 leaves the key out instead of storing 0, so an entry without an error has
// just the uuid and the time.
QVariantMap schedule(const QString &uuid, qint64 time, int errorType = 0)
{
    QVariantMap entry{{channel_data::g_channelUUID, uuid}, {channel_data::g_timeStamp, time}};
    if (errorType)
        entry.insert(channel_data::g_errorType, errorType);
    return entry;
}

} // namespace

class ChannelStoreTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        store()->connectUIsignals();
        QVERIFY(settle());
    }

    // Empties the store and then lets it settle before the case sets up its spies, so that late
    // signals from the case before are not counted in this one.
    void init()
    {
        store()->clearAll();
        QVERIFY(settle());
    }

    // An invalid QVariant stands for a record without the key: the test then removes data_type
    // instead of setting it.
    void refusesOtherDataTypes_data()
    {
        QTest::addColumn<QVariant>("dataType");
        QTest::newRow("data_type 2") << QVariant(2);
        QTest::newRow("no data_type") << QVariant();
    }
    void refusesOtherDataTypes()
    {
        QFETCH(QVariant, dataType);
        QVariantMap info = record(QStringLiteral("Twitch"), PlatformChannel);
        if (dataType.isValid())
            info[channel_data::g_data_type] = dataType;
        else
            info.remove(channel_data::g_data_type);
        // The spy is set up before the call. A refused record must leave no trace in the store and
        // must not announce an adding either.
        QSignalSpy adding(store(), &TVCChannelDataAPI::sigTryToAddChannel);
        store()->addChannelInfo(info, true);
        QVERIFY(store()->isEmpty());
        QCOMPARE(adding.count(), 0);
    }

    // A valid leader channel is switched on when the rules allow it; an exclusive platform
    // switches the others off, or is switched off by a new one.
    void switchOnAtAdd_data()
    {
        // switchedOn lists the platforms that are on beforehand, addedStatus is the new channel's
        // final user status, stillOn is how many of the earlier ones remain on, and addedOn says
        // whether the new record arrives switched on.
        QTest::addColumn<QStringList>("switchedOn");
        QTest::addColumn<QString>("added");
        QTest::addColumn<int>("addedStatus");
        QTest::addColumn<int>("stillOn");
        QTest::addColumn<bool>("addedOn");
        QTest::newRow("first channel") << QStringList() << "Twitch" << 1 << 0 << false;
        // Six is the limit: the new channel is stored but stays off, and all six keep their state.
        QTest::newRow("six already on") << QStringList{"Custom RTMP", "Custom RTMP", "Custom RTMP", "Custom RTMP", "Custom RTMP", "Custom RTMP"} << "Twitch" << 0 << 6 << false;
        // A second channel of a platform that is already on does not take over: the new one stays
        // at 0 and the first stays on.
        QTest::newRow("same platform on") << QStringList{"Twitch"} << "Twitch" << 0 << 1 << false;
        QTest::newRow("other platform on") << QStringList{"YouTube"} << "Twitch" << 1 << 1 << false;
        // The exclusive platform wins as the newcomer: both earlier channels go off, so stillOn is
        // 0 and only the added one is on.
        QTest::newRow("exclusive added") << QStringList{"YouTube", "Facebook"} << "ZORBI" << 1 << 0 << false;
        // The reverse case: the exclusive channel is the earlier one and gives way to the new
        // Twitch channel.
        QTest::newRow("exclusive on") << QStringList{"Tova"} << "Twitch" << 1 << 0 << false;
        // The record of a sign-in that comes switched on already: the channel is not counted as
        // its own platform's channel that is on, so an exclusive one stays on after its switch-offs.
        QTest::newRow("exclusive added, on from its sign-in") << QStringList{"YouTube"} << "ZORBI" << 1 << 0 << true;
        // Five others and the added channel make six, which does not exceed the limit. The added
        // one stays on, and being exclusive it switches the five off.
        QTest::newRow("five on, added on from its sign-in") << QStringList{"Custom RTMP", "Custom RTMP", "Custom RTMP", "Custom RTMP", "Custom RTMP"} << "ZORBI" << 1 << 0 << true;
    }
    void switchOnAtAdd()
    {
        QFETCH(QStringList, switchedOn);
        QFETCH(QString, added);
        QFETCH(int, addedStatus);
        QFETCH(int, stillOn);
        QFETCH(bool, addedOn);
        QStringList existing;
        for (const QString &platform : switchedOn) {
            // Custom RTMP entries are stored as RTMP channels, the others as platform channels.
            // The rows with five and six entries depend on several RTMP channels being on
            // together.
            const int type = platform == QLatin1String("Custom RTMP") ? RtmpChannel : PlatformChannel;
            QVariantMap info = record(platform, type, Valid, Enabled);
            info[channel_data::g_channelName] = platform;
            store()->addChannelInfo(info, false);
            existing << uuidOf(info);
        }
        const QVariantMap info = record(added, PlatformChannel, Valid, addedOn ? Enabled : Disabled);
        store()->addChannelInfo(info, false);
        // Set up after the record is stored, so that it counts only what finishAdding() emits.
        // That call applies the switch-on rules to a record that is already in the store.
        QSignalSpy addedSpy(store(), &TVCChannelDataAPI::channelAdded);
        store()->finishAdding(uuidOf(info));
        QVERIFY(settle());
        QCOMPARE(addedSpy.count(), 1);
        QCOMPARE(store()->getChannelUserStatus(uuidOf(info)), addedStatus);
        int on = 0;
        for (const QString &uuid : qAsConst(existing))
            on += store()->getChannelUserStatus(uuid) == Enabled;
        QCOMPARE(on, stillOn);
        // The display order is renumbered in every case.
        QVERIFY(store()->getValueOfChannel(uuidOf(info), channel_data::g_displayOrder, -1) >= 0);
    }

    void oneSignalPerChange()
    {
        const QVariantMap info = record(QStringLiteral("Twitch"), PlatformChannel, Valid, Disabled);
        const QString uuid = uuidOf(info);
        store()->addChannelInfo(info, false);
        QSignalSpy modified(store(), &TVCChannelDataAPI::channelModified);
        QSignalSpy active(store(), &TVCChannelDataAPI::channelActiveChanged);

        // The record was stored as Valid, so this writes the value it already has and must not
        // signal. The change to Error below is the first real one.
        store()->setChannelStatus(uuid, Valid);
        QVERIFY(settle());
        QCOMPARE(modified.count(), 0);
        store()->setChannelStatus(uuid, Error);
        QVERIFY(settle());
        QCOMPARE(modified.count(), 1);
        QCOMPARE(store()->getChannelStatus(uuid), Error);

        // With false as the last argument the value is stored silently: the status reads 1
        // afterwards, but neither spy moves.
        store()->setChannelUserStatus(uuid, Enabled, false);
        QVERIFY(settle());
        QCOMPARE(store()->getChannelUserStatus(uuid), 1);
        QCOMPARE(modified.count(), 1);
        QCOMPARE(active.count(), 0);

        // Edits a copy and hands the whole record back. Only the user status differs, from Enabled
        // to Disabled, which gives one channelActiveChanged whose second argument is false and no
        // further channelModified.
        QVariantMap changed = store()->getChannelInfo(uuid);
        changed[channel_data::g_channelUserStatus] = Disabled;
        store()->setChannelInfos(changed, false);
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.at(0).at(1).toBool(), false);
        QCOMPARE(modified.count(), 1);

        // A stored uuid that is not there changes nothing.
        store()->setChannelStatus(QStringLiteral("{missing}"), Valid);
        QVERIFY(settle());
        QCOMPARE(modified.count(), 1);
        // An empty uuid is answered with UnInitialized, the same as a channel without a known
        // state.
        QCOMPARE(store()->getChannelStatus(QString()), UnInitialized);
    }

    void displayOrder()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The two RTMP records share a name and differ by one day in creation time, so only that
        // time can order them. The two YouTube records are told apart by their display line.
        QVariantMap oldRtmp = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        oldRtmp[channel_data::g_createTime] = now.addDays(-1);
        QVariantMap newRtmp = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        newRtmp[channel_data::g_createTime] = now;
        QVariantMap youtubeB = record(QStringLiteral("YouTube"), PlatformChannel);
        youtubeB[channel_data::g_displayLine1] = QStringLiteral("b channel");
        QVariantMap youtubeA = record(QStringLiteral("YouTube"), PlatformChannel);
        youtubeA[channel_data::g_displayLine1] = QStringLiteral("a channel");
        const QVariantMap twitch = record(QStringLiteral("Twitch"), PlatformChannel);
        const QVariantMap unlisted = record(QStringLiteral("Elsewhere"), PlatformChannel);
        // Added in a mixed order, so that the expected result cannot come from the order of
        // insertion.
        for (const QVariantMap &info : {oldRtmp, youtubeB, newRtmp, twitch, youtubeA, unlisted})
            store()->addChannelInfo(info, false);

        const QList<QVariantMap> sorted = store()->sortChannelsForDisplay();
        QStringList order;
        for (const QVariantMap &info : sorted)
            order << uuidOf(info);
        // The unlisted platform comes first, then Twitch, then YouTube by display line with a
        // before b, and the RTMP channels last with the newer one ahead.
        const QStringList expected{uuidOf(unlisted), uuidOf(twitch), uuidOf(youtubeA),
                                   uuidOf(youtubeB), uuidOf(newRtmp), uuidOf(oldRtmp)};
        QCOMPARE(order, expected);
        // Sorting also writes each position back into the stored record: the unlisted channel gets
        // 0 and the older RTMP channel gets 5.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(store()->getValueOfChannel(expected.at(i), channel_data::g_displayOrder, -1), i);
    }

    void removesWholeMultiChannelAccount()
    {
        store()->registerHandler(new MultiChildHandler);
        const QVariantMap first = record(QStringLiteral("CIRKLO"), PlatformChannel);
        const QVariantMap second = record(QStringLiteral("CIRKLO"), PlatformChannel);
        const QVariantMap other = record(QStringLiteral("Twitch"), PlatformChannel);
        for (const QVariantMap &info : {first, second, other})
            store()->addChannelInfo(info, false);
        QSignalSpy removed(store(), &TVCChannelDataAPI::channelRemoved);
        // Only the first uuid is named, yet both CIRKLO records go and each gives its own signal.
        // The Twitch record is the one left.
        store()->tryRemoveChannel(uuidOf(first));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(store()->channelCount(), 1);
        QVERIFY(store()->isChannelInfoExists(uuidOf(other)));
    }

    // Readers get copies, taken under the lock, while another thread changes and replaces the
    // records; a reader never sees a record of another uuid or a torn map.
    void readersAgainstWriters()
    {
        QList<QVariantMap> records;
        for (int i = 0; i < 8; ++i) {
            records << record(QStringLiteral("Twitch"), PlatformChannel);
            store()->addChannelInfo(records.last(), false);
        }
        // Written by this thread and read by the writer, hence atomic. The writer's lambda
        // captures it and the records by reference, so both must outlive the thread.
        std::atomic<bool> stop{false};
        QThread *writer = QThread::create([&]() {
            int round = 0;
            while (!stop) {
                // Walks the eight records in turn, so round 9 works on record 1.
                const QVariantMap &info = records.at(round % records.size());
                const QString uuid = uuidOf(info);
                QVariantMap changed = info;
                changed[channel_data::g_displayLine1] = QString::number(round);
                store()->setChannelInfos(changed, false);
                // Edits the stored map in place through the reference, unlike the call above,
                // which hands over a complete record.
                store()->changeChannelInfo(uuid, [round](QVariantMap &stored) {
                    stored[channel_data::g_displayLine2] = QString::number(round);
                });
                // Takes the record out and puts it back in every third round. As 3 and 8 share no
                // divisor, the removals reach all eight records: rounds 0, 3, 6 and 9 hit records
                // 0, 3, 6 and 1.
                if (round % 3 == 0) {
                    store()->removeChannelInfo(uuid, false, false);
                    store()->addChannelInfo(info, false);
                }
                ++round;
            }
        });
        writer->start();
        for (int i = 0; i < 20000; ++i) {
            const QString uuid = uuidOf(records.at(i % records.size()));
            const QVariantMap copy = store()->getChanelInfoRef(uuid);
            // Empty is a valid answer, because the writer may just have removed the record. A
            // filled one must belong to the uuid that was asked for.
            QVERIFY(copy.isEmpty() || copy.value(channel_data::g_channelUUID).toString() == uuid);
            const QVariantMap byName = store()->getChannelInfoByName(QStringLiteral("Twitch"), PlatformChannel);
            QVERIFY(byName.isEmpty() || byName.value(channel_data::g_channelName).toString() == "Twitch");
            // The writer only puts back what it took out, so the count may drop for a moment but
            // never passes eight.
            QVERIFY(store()->channelCount() <= records.size());
            // The result is not used; the call is here to walk the records while the writer
            // changes them.
            store()->getCurrentSelectedChannels();
        }
        stop = true;
        // The thread has to finish before it is deleted, since destroying a running QThread ends
        // the program.
        writer->wait();
        delete writer;
    }

    void busyCounter()
    {
        QSignalSpy released(store(), &TVCChannelDataAPI::lockerReleased);
        QVERIFY(store()->isIdle());
        store()->endBusy(); // an end without a begin neither blocks nor signals
        QCOMPARE(released.count(), 0);
        // Two begins need two ends: the first end leaves one holder and stays silent, the second
        // brings the count to zero and gives the single lockerReleased.
        store()->beginBusy();
        store()->beginBusy();
        store()->endBusy();
        QCOMPARE(released.count(), 0);
        QVERIFY(!store()->isIdle());
        store()->endBusy();
        QCOMPARE(released.count(), 1);
        QVERIFY(store()->isIdle());
    }

    void taskQueue()
    {
        QSignalSpy done(store(), &TVCChannelDataAPI::sigAllChannelRefreshDone);
        // With nothing queued and no command set, a run must not claim that a refresh is done.
        store()->runTaskQueue();
        QCOMPARE(done.count(), 0);

        store()->setTransactionValue(channel_transactions_keys::g_CMDType, RefreshChannelsCMD);
        QCOMPARE(store()->currentCmdType(), RefreshChannelsCMD);
        QThread *ranOn = nullptr;
        QVariant parameter;
        // The task notes its thread and its argument in locals captured by reference, so the test
        // has to see it run before returning.
        store()->addTask(QVariantMap{{channel_transactions_keys::g_functions,
                                      QVariant::fromValue(TaskFun([&](const QVariant &value) {
                                          ranOn = QThread::currentThread();
                                          parameter = value;
                                      }))},
                                     {channel_transactions_keys::g_taskParameters, 7},
                                     {channel_transactions_keys::g_context, QVariant::fromValue<QObject *>(this)},
                                     {channel_transactions_keys::g_taskName, QStringLiteral("named")}});
        // A task with a name and no function. The queue has to get past it and still finish with
        // one done signal.
        store()->addTask(QVariantMap{{channel_transactions_keys::g_taskName, QStringLiteral("empty")}});
        QCOMPARE(store()->countTasksNamed(QStringLiteral("named")), 1);
        // Run from the store's thread; the task's context is this test object on the main thread.
        QMetaObject::invokeMethod(store(), [] { store()->runTaskQueue(); }, Qt::QueuedConnection);
        // This wait keeps the main thread's event loop turning. The task is due on that thread, so
        // a wait that blocked it would keep the task from running.
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, thread());
        QCOMPARE(parameter.toInt(), 7);
        QCOMPARE(done.count(), 1);
        // Finishing the queue also resets the command that was set before the run.
        QCOMPARE(store()->currentCmdType(), NoneCMD);
    }

    void nextSchedule_data()
    {
        QTest::addColumn<QVariantList>("schedules");
        QTest::addColumn<QVariantList>("selected");
        QTest::addColumn<int>("expected"); // index into schedules, -1 empty, -2 first of selected
        // Cuts the present time down to a full minute and goes ten minutes ahead: 125 seconds
        // gives 2 + 10 = 12 minutes, or 720. From a full minute, base + 59 is still in the same
        // minute and base + 60 is in the next.
        const qint64 base = (QDateTime::currentSecsSinceEpoch() / 60 + 10) * 60;
        // The times are one second apart but fall into different minutes, so a is chosen. Neither
        // uuid is in the store, so display order plays no part.
        QTest::newRow("earlier minute first") << QVariantList{schedule("b", base + 60), schedule("a", base + 59)}
                                              << QVariantList() << 1;
        // late is due 59 seconds sooner, but both fall into the same minute. The display order
        // then decides, and early has 0 against 1.
        QTest::newRow("same minute, display order") << QVariantList{schedule("late", base), schedule("early", base + 59)}
                                                    << QVariantList() << 1;
        QTest::newRow("past dropped") << QVariantList{schedule("early", base - 3600 * 24), schedule("late", base)}
                                      << QVariantList() << 1;
        // The only schedule lies far in the past and is dropped. One selected entry has error type
        // 2, and the answer is the first selected entry, x, not the failed y.
        QTest::newRow("none left, network failure") << QVariantList{schedule("early", 100)}
                                                    << QVariantList{schedule("x", 5), schedule("y", 6, 2)} << -2;
        // Error type 1 does not count as a network failure, so the answer is an empty map even
        // though a selected entry exists.
        QTest::newRow("none left, no network failure") << QVariantList() << QVariantList{schedule("x", 5, 1)} << -1;
    }
    void nextSchedule()
    {
        QFETCH(QVariantList, schedules);
        QFETCH(QVariantList, selected);
        QFETCH(int, expected);
        // "early" is placed before "late" in the display order.
        QVariantMap early = record(QStringLiteral("Twitch"), PlatformChannel);
        // The generated uuid is replaced by the one the schedule rows use, which is how a schedule
        // finds its channel's display order.
        early[channel_data::g_channelUUID] = QStringLiteral("early");
        early[channel_data::g_displayOrder] = 0;
        QVariantMap late = record(QStringLiteral("YouTube"), PlatformChannel);
        late[channel_data::g_channelUUID] = QStringLiteral("late");
        late[channel_data::g_displayOrder] = 1;
        store()->addChannelInfo(early, false);
        store()->addChannelInfo(late, false);
        // The clock is read again here, later than for the rows. The ten minutes of lead in base
        // keep the future entries in the future.
        const QVariantMap next = store()->nextSchedule(schedules, selected, QDateTime::currentSecsSinceEpoch());
        const QVariantMap wanted = expected >= 0 ? schedules.at(expected).toMap()
                                   : expected == -2 ? selected.first().toMap()
                                                    : QVariantMap();
        QCOMPARE(next, wanted);
    }

    // The schedule refresh tells the launch wizard it is loading, then the next schedule and
    // that it is done; while living it does nothing.
    void scheduleMessagesToWizard()
    {
        TVCLaunchWizardView *wizard = TVCLaunchWizardView::instance();
        // Messages earlier cases left queued reach the wizard before the spy listens.
        QCoreApplication::sendPostedEvents();
        QSignalSpy messages(wizard, &TVCLaunchWizardView::messageReceived);
        store()->startUpdateScheduleList();
        QTRY_COMPARE(messages.count(), 3);
        // Unpacks the first argument of the given message, which carries the type and the msg
        // object.
        auto message = [&](int i) { return messages.at(i).at(0).value<QVariantHash>(); };
        QCOMPARE(message(0).value("type").toInt(), 5);
        QCOMPARE(message(0).value("msg").toJsonObject().value("talvo_state").toInt(), 0);
        QCOMPARE(message(1).value("type").toInt(), 1);
        // init() left the store without channels, so there is no next schedule and an empty object
        // is sent between the loading message (state 0) and the done message (state 1).
        QVERIFY(message(1).value("msg").toJsonObject().isEmpty());
        QCOMPARE(message(2).value("msg").toJsonObject().value("talvo_state").toInt(), 1);
    }
};

TVC_TEST_MAIN(ChannelStoreTest)
#include "tst_channel_store.moc"
