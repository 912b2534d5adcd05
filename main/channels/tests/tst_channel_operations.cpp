// The channel operations against the real store on its thread: adding (the limit, a linked
// platform, a call in progress, the RTMP editor), a multi-channel login and its refresh, stale
// sub-channels, expiry during a broadcast, the error alert, the version check, the exclusive
// rules, the go-live check without a channel and the launcher's schedule choice.

#include "ChannelDataBaseHandler.h"
#include "ChannelOperations.h"
#include "ChannelTestHelpers.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TVCLaunchWizardView.h"
#include "TVCVarnoData.h"
#include "TestEnvironment.h"
#include "channels-startup.h"
#include "file-helpers.h"
#include "frontkit-channels.h"
#include "paths.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>

using namespace channel_test;
using namespace ChannelData;
using tvc::test::waitFor;

namespace {

const QString kMulti = QStringLiteral("Facebook");

// Answers every alert with the chosen button and keeps its texts.
class AlertAnswerer : public tvc::test::ModalAnswerer {
public:
    // The button decides which branch the code under test takes after an alert: Yes, Cancel or the
    // plain Ok.
    explicit AlertAnswerer(QDialogButtonBox::StandardButton button = QDialogButtonBox::Ok) { answer = button; }
};

// A multi-channel platform whose refresh answers with the records set before, each a copy of
// the refreshed record (so every child carries the leader's uuid) with its own fields.
class MultiHandler : public ChannelDataBaseHandler {
public:
    // The store finds the handler for a record by this name, so it has to equal the platform name
    // the records carry.
    QString getPlatformName() override { return kMulti; }
    bool isMultiChildren() override { return true; }
    // Replies at once, calling the callback before it returns. The reply holds one record per
    // entry in children, and with no children it is an empty list. Tests set children before they
    // start a refresh and leave it alone while the refresh runs.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override
    {
        // Tests compare this count to prove how often a refresh reached the platform, for instance
        // once for a leader and its follower together.
        ++calls;
        QList<QVariantMap> reply;
        for (const QVariantMap &child : qAsConst(children)) {
            QVariantMap copy = record;
            // The child's fields win over the copied ones. For child("b") the id, name, status and
            // sort text are its own, while the uuid and the leader flag stay those of the
            // refreshed record.
            for (auto it = child.cbegin(); it != child.cend(); ++it)
                copy[it.key()] = it.value();
            reply << copy;
        }
        callback(reply);
        return true;
    }
    QList<QVariantMap> children;
    // Atomic because the test thread polls it while a refresh may be running on another thread.
    std::atomic<int> calls{0};
};

// Builds the fields in which one sub-channel differs from the refreshed record. Without a name,
// child("a") is called "name a", the same pattern as storedSubChannel, so an unchanged channel
// looks alike in the store and in the reply. An empty name can't be passed in, since it is
// replaced too.
QVariantMap child(const QString &subId, const QString &name = QString())
{
    return {{channel_data::g_subChannelId, subId},
            {channel_data::g_nickName, name.isEmpty() ? QStringLiteral("name ") + subId : name},
            {channel_data::g_channelStatus, static_cast<int>(Valid)},
            {channel_data::g_sortString, subId}};
}

// A stored sub-channel of the multi-channel platform.
QVariantMap storedSubChannel(const QString &subId, bool leader, bool updated)
{
    // The helper's record supplies everything not set here, including the uuid by which the tests
    // find the channel again.
    QVariantMap info = record(kMulti, PlatformChannel);
    info[channel_data::g_subChannelId] = subId;
    info[channel_data::g_nickName] = QStringLiteral("name ") + subId;
    info[channel_data::g_isLeader] = leader;
    // Tells whether the channel has finished its first refresh, which decides whether its removal
    // is announced.
    info[channel_data::g_isUpdated] = updated;
    return info;
}

// Reads back the platform channels of one platform, without its RTMP channels, in the order of
// their sub-channel ids. Tests can therefore index the result: with "a", "b" and "d" stored, index
// 1 is "b".
QList<QVariantMap> platformRecords(const QString &platform)
{
    QList<QVariantMap> records = store()->getChanelInfosByPlatformName(platform, PlatformChannel);
    std::sort(records.begin(), records.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(channel_data::g_subChannelId).toString() < b.value(channel_data::g_subChannelId).toString();
    });
    return records;
}

// The remote configuration as the account's cache holds it.
bool loadRemoteConfiguration(const QJsonObject &document)
{
    // Writes the document to the cache file and makes the shared configuration object read it
    // again. That object outlives the case, so a test that loads rules passes an empty document
    // afterwards to take them away again.
    const QString path = tvc_get_talvo_subpath(QStringLiteral("user/varno.json"));
    // Writing the file doesn't have to create its folder, which may be absent on the first call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!tvc_write_json(path, document))
        return false;
    // The order matters: the old document is dropped first, then the file is read, and last the
    // values are derived from what was read.
    TVCVarnoData::instance()->clearDocument();
    TVCVarnoData::instance()->loadVarnoFile();
    TVCVarnoData::instance()->initVarnoData();
    return true;
}

// Sets one entry in the Services group of the settings file, so "ExclusiveRtmpUrl" is stored as
// "Services/ExclusiveRtmpUrl".
void setServiceValue(const QString &key, const QString &value)
{
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Services/") + key, value);
    // Puts the value on disk at once, so that another QSettings object reading the file finds it.
    settings.sync();
}

// The main window's check slots, counted.
class MainWindowChecks : public QObject {
    Q_OBJECT

public:
    // One counter serves both slots: a value of 2 after a go-live check means each was asked once,
    // or one of them twice.
    int checks = 0;

public slots:
    // The count is at least 1 after the increment, so the slot agrees every time it is asked, as
    // does the one below.
    bool startStreamingCheck() { return ++checks > 0; }
    bool CheckHevcEncoder() { return ++checks > 0; }
};

} // namespace

// All cases share one store, one handler and the recording members below, and init empties them
// before each case or data row. A case typically fills the store, calls an operation or emits a
// store signal, waits until the store has finished, and then reads the records back. No real
// dialog or sign-in is needed: an opener notes each dialog in dialogs, and registered logins note
// their platform in logins and succeed at once. Much of the work runs on the store's thread, so
// checking without waiting first would race with it.
class ChannelOperationsTest : public QObject {
    Q_OBJECT

    MultiHandler *handler = nullptr;
    // Stands in for the main window for the whole run. Its counter isn't cleared by init, so the
    // case that reads it sets it to 0 first.
    MainWindowChecks mainWindow;
    // Each opened dialog with a copy of the data it was given, taken before the editor's answer
    // changes that data.
    QList<QPair<QString, QVariantMap>> dialogs;
    // Plays the user in the RTMP editor: it may change the record and returns 1 to accept or 0 to
    // cancel. When it is empty, the editor counts as cancelled.
    std::function<int(QVariantMap &)> editorAnswer;
    // The platforms whose sign-in was started, in order.
    QStringList logins;

    // Fills an empty store with custom RTMP channels. The check compares the store's whole count,
    // so anything else stored beforehand would make it fail.
    void fillStore(int count)
    {
        for (int i = 0; i < count; ++i)
            store()->addChannelInfo(record(QStringLiteral("Custom RTMP"), RtmpChannel), false);
        QCOMPARE(store()->channelCount(), count);
    }

    // Gives the names in the order of opening, so a comparison with a list also proves that no
    // other dialog was opened.
    QStringList dialogNames() const
    {
        QStringList names;
        for (const auto &entry : dialogs)
            names << entry.first;
        return names;
    }

    // Waits until the store has no request left. The store can look idle before a queued request
    // has started, and the end of a request can queue more work, hence a settle on both sides. The
    // first step that fails ends the chain and gives false.
    bool waitIdle()
    {
        return settle() && waitFor([]() { return store()->isIdle(); }) && settle();
    }

    // Also called by the live-information case, which takes the opener away for a while and needs
    // it back.
    void recordDialogs()
    {
        // The data comes by reference, so what the editor's answer changes reaches the code that
        // opened the dialog.
        setChannelDialogOpener([this](const QString &dialog, QVariantMap &data, QWidget *) {
            dialogs << qMakePair(dialog, data);
            // The name and a set answer are both needed before the answer is called. Any other
            // dialog returns 0, as if the user had closed it.
            return dialog == QLatin1String("TVCRtmpChannelView") && editorAnswer ? editorAnswer(data) : 0;
        });
    }

private slots:
    void initTestCase()
    {
        TVCChannelDataAPI::setMainWindowTarget(&mainWindow);
        store()->connectUIsignals();
        // The store gets this pointer, and the test keeps it as well to set the replies and read
        // the count. Nothing in this class deletes it.
        handler = new MultiHandler;
        store()->registerHandler(handler);
        recordDialogs();
        for (const QString &platform : {QStringLiteral("Twitch"), kMulti}) {
            // The platform is captured by value because the login is called long after this loop
            // has ended.
            tvc_register_channel_login(platform, [this, platform](const tvc_channel_login_cb &done, QWidget *) {
                logins << platform;
                // Calls back before returning, with the name "login Twitch" for Twitch. The
                // sign-in is thus over by the time the adding function gets control back.
                done(true, QJsonObject{{channel_data::g_nickName, "login " + platform}});
            });
        }
        QVERIFY(settle());
    }

    void init()
    {
        // QtTest runs init before every data row too, so the rows of one case don't see each
        // other's channels.
        store()->clearAll();
        // Cases that need the behaviour of a running program set this to true themselves, after
        // filling the store.
        store()->initialized = false;
        store()->setBroadcastState(ReadyState);
        // One call takes one error, so the loop goes on until the queue is empty. An error left
        // over would show up in a later case's alert.
        while (store()->hasErrorInfos())
            store()->takeLastErrorInfo();
        // Settling comes before the lists are cleared: a dialog or login still on its way from the
        // previous case is recorded first and then thrown away.
        QVERIFY(settle());
        dialogs.clear();
        logins.clear();
        editorAnswer = nullptr;
        handler->children.clear();
        handler->calls = 0;
    }

    // The limit holds for every platform; "Custom RTMP" always opens the editor, a platform
    // already linked signs in no more.
    void addChannel_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("limitAlert");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("signedIn");
        // Rows with 99 and 100 stored channels stand on both sides of the limit: the hundredth
        // channel may still be added, the next one not.
        QTest::newRow("99, custom RTMP") << 99 << "Custom RTMP" << false << false << QStringList{"TVCRtmpChannelView"}
                                         << QStringList();
        QTest::newRow("100, custom RTMP") << 100 << "Custom RTMP" << false << true << QStringList() << QStringList();
        QTest::newRow("99, Twitch") << 99 << "Twitch" << false << false << QStringList() << QStringList{"Twitch"};
        QTest::newRow("100, Twitch") << 100 << "Twitch" << false << true << QStringList() << QStringList();
        // The linked rows store two more channels than the first column says, so this one runs
        // with 3 and the next with 5, both far below the limit.
        QTest::newRow("Twitch linked") << 1 << "Twitch" << true << false << QStringList() << QStringList();
        QTest::newRow("custom RTMP beside others") << 3 << "Custom RTMP" << true << false
                                                   << QStringList{"TVCRtmpChannelView"} << QStringList();
    }

    void addChannel()
    {
        QFETCH(int, stored);
        QFETCH(QString, platform);
        QFETCH(bool, linked);
        QFETCH(bool, limitAlert);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, signedIn);
        // This has to come before the linked records, since fillStore compares the total count.
        fillStore(stored);
        if (linked) {
            store()->addChannelInfo(record(QStringLiteral("Twitch"), PlatformChannel), false);
            store()->addChannelInfo(record(QStringLiteral("Custom RTMP"), RtmpChannel), false);
        }
        // Must exist before the call below, because an alert is modal and would otherwise wait for
        // a user.
        AlertAnswerer answerer;
        loginAndAddChannel(platform);
        QCOMPARE(answerer.texts.size(), limitAlert ? 1 : 0);
        if (limitAlert)
            QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("Channels.MaxChannels")));
        // With no editor answer set, the editor is opened and then cancelled; only the fact that
        // it opened counts here.
        QCOMPARE(dialogNames(), opened);
        QCOMPARE(logins, signedIn);
        QVERIFY(waitIdle());
    }

    // A second add while the first is still in its synchronous part does nothing; once the
    // first has returned, adding works again.
    void addWhileAdding()
    {
        // The answer runs while the outer call is still waiting for the editor, so the inner call
        // really is a second add inside the first. Returning 0 then cancels the editor.
        editorAnswer = [](QVariantMap &) {
            loginAndAddChannel(QStringLiteral("Twitch"));
            return 0;
        };
        loginAndAddChannel(QStringLiteral("Custom RTMP"));
        QCOMPARE(dialogNames(), QStringList{"TVCRtmpChannelView"});
        QVERIFY(logins.isEmpty());
        // The first add ended in a cancel, so this also proves that a cancelled add lets the next
        // one through.
        loginAndAddChannel(QStringLiteral("Twitch"));
        QCOMPARE(logins, QStringList{"Twitch"});
        QVERIFY(waitIdle());
    }

    // The editor's accepted record is stored valid, its display name as its first line.
    void addRtmpFromEditor()
    {
        editorAnswer = [](QVariantMap &data) {
            data[channel_data::g_nickName] = QStringLiteral("My server");
            data[channel_data::g_channelRtmpUrl] = QStringLiteral("rtmp://127.0.0.1/live");
            return 1;
        };
        loginAndAddChannel(QStringLiteral("Custom RTMP"));
        QVERIFY(settle());
        const TVCChannelDataAPI::ChannelsMap all = store()->getAllChannelInfo();
        // The store was emptied by init, so the one record is the one the editor accepted.
        QCOMPARE(all.size(), 1);
        const QVariantMap stored = all.first();
        QCOMPARE(stored.value(channel_data::g_displayLine1).toString(), QStringLiteral("My server"));
        // The default is Error, so a record without a status could not pass for a valid one. The 0
        // in the next line serves the same purpose.
        QCOMPARE(getInfo(stored, channel_data::g_channelStatus, Error), Valid);
        QCOMPARE(getInfo(stored, channel_data::g_data_type, 0), int(RtmpChannel));
    }

    // A login yielding three channels: the leader shown, two hidden, one settings task that
    // opens the dialog filtered to the platform once the requests have ended.
    void loginYieldsThreeChannels()
    {
        // The login itself yields one name only; the three channels come from the refresh that
        // follows, which asks the handler.
        handler->children = {child("a"), child("b"), child("c")};
        loginAndAddChannel(kMulti);
        QCOMPARE(logins, QStringList{kMulti});
        // The dialog opens last, so waiting for it covers the whole chain of login, refresh and
        // merge.
        QVERIFY(waitFor([this]() { return dialogNames().contains(QStringLiteral("ChannelsSettingsWidget")); }));
        QVERIFY(waitIdle());
        const QList<QVariantMap> records = platformRecords(kMulti);
        QCOMPARE(records.size(), 3);
        QStringList uuids;
        for (int i = 0; i < 3; ++i) {
            uuids << uuidOf(records[i]);
            // The records are sorted by id, so index 0 is "a", the first of the reply. It alone
            // leads and is shown.
            QCOMPARE(records[i].value(channel_data::g_isLeader).toBool(), i == 0);
            QCOMPARE(records[i].value(channel_data::g_displayState).toBool(), i == 0);
            QVERIFY(records[i].value(channel_data::g_isUpdated).toBool());
        }
        // All three reply records carried the same uuid, so three different ones here mean the new
        // channels were given their own.
        QCOMPARE(QSet<QString>(uuids.cbegin(), uuids.cend()).size(), 3);
        // Three new channels, but a single dialog: they share one settings task.
        QCOMPARE(dialogNames(), QStringList{"ChannelsSettingsWidget"});
        QCOMPARE(dialogs.constFirst().second.value(QStringLiteral("platform")).toString(), kMulti);
        // The task must be used up, or it would open the dialog again after a later request.
        QCOMPARE(store()->countTasksNamed(QStringLiteral("showSettingTransation")), 0);
    }

    // On a refresh, a new sub-channel is hidden and the dialog opens unfiltered; sub-channels
    // missing from the reply go, announced only when they had finished their first refresh.
    void refreshMergesSubChannels()
    {
        // The reply below names a, b and d. Of the stored channels, c and e are therefore stale, a
        // and d are known, and b is new.
        const QVariantMap leader = storedSubChannel("a", true, true);
        const QVariantMap gone = storedSubChannel("c", false, true);
        const QVariantMap goneNew = storedSubChannel("e", false, false);
        const QVariantMap kept = storedSubChannel("d", false, true);
        for (const QVariantMap &info : {leader, gone, goneNew, kept})
            store()->addChannelInfo(info, false);
        store()->initialized = true;
        // Marks the requests as a refresh of existing channels and must be set before the signal
        // that starts them. The empty platform checked at the end belongs to this command.
        store()->setTransactionValue(channel_transactions_keys::g_CMDType, int(RefreshChannelsCMD));
        handler->children = {child("a", "a renamed"), child("b"), child("d", "name d")};
        // The spy has to be in place before the refresh starts, or an early removal would be
        // missed.
        QSignalSpy removed(store(), &TVCChannelDataAPI::channelRemoved);
        emit store()->sigTryToUpdateChannel(uuidOf(leader));
        QVERIFY(waitFor([this]() { return !dialogs.isEmpty(); }));
        QVERIFY(waitIdle());
        const QList<QVariantMap> records = platformRecords(kMulti);
        // Four were stored, c and e went and b came, which leaves three.
        QCOMPARE(records.size(), 3);
        QCOMPARE(uuidOf(records[0]), uuidOf(leader));
        QCOMPARE(records[0].value(channel_data::g_nickName).toString(), QStringLiteral("a renamed"));
        QCOMPARE(records[1].value(channel_data::g_subChannelId).toString(), QStringLiteral("b"));
        QCOMPARE(records[1].value(channel_data::g_displayState).toBool(), false);
        // A known sub-channel keeps its own uuid, whatever uuid the reply carries.
        QCOMPARE(uuidOf(records[2]), uuidOf(kept));
        QCOMPARE(records[2].value(channel_data::g_nickName).toString(), QStringLiteral("name d"));
        // Two channels were removed but one is announced: c had been updated before, e had not.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.constFirst().constFirst().toString(), uuidOf(gone));
        QCOMPARE(dialogNames(), QStringList{"ChannelsSettingsWidget"});
        QCOMPARE(dialogs.constFirst().second.value(QStringLiteral("platform")).toString(), QString());
    }

    // Refreshing all: each login's leader once, a custom RTMP channel's status accepted, then
    // the custom RTMP list; the launch wizard hears that the program is busy.
    void refreshAll()
    {
        const QVariantMap leader = storedSubChannel("a", true, true);
        const QVariantMap follower = storedSubChannel("b", false, true);
        // Starts with the status Error, so that the Valid found afterwards must come from the
        // refresh.
        const QVariantMap rtmp = record(QStringLiteral("Custom RTMP"), RtmpChannel, Error);
        for (const QVariantMap &info : {leader, follower, rtmp})
            store()->addChannelInfo(info, false);
        store()->initialized = true;
        // The reply names exactly the two stored channels, so nothing is added or removed and the
        // count stays at 2.
        handler->children = {child("a"), child("b")};
        QSignalSpy wizardMessages(TVCLaunchWizardView::instance(), &TVCLaunchWizardView::messageReceived);
        StoreSpy rtmpList(store(), &TVCChannelDataAPI::sigUpdateAllRtmp);
        emit store()->sigRefreshAllChannels();
        // The request for the RTMP list comes after the other refreshes, which makes it the signal
        // to wait for.
        QVERIFY(waitFor([&rtmpList]() { return !rtmpList.isEmpty(); }));
        QVERIFY(waitIdle());
        // Two channels of the platform are stored, but the leader's refresh covers its follower,
        // so the handler is asked once.
        QCOMPARE(handler->calls.load(), 1);
        QCOMPARE(rtmpList.size(), 1);
        QCOMPARE(store()->getChannelStatus(uuidOf(rtmp)), Valid);
        QCOMPARE(platformRecords(kMulti).size(), 2);
        // The wizard may receive other messages as well, and in its own time, so each poll
        // searches all that have arrived for one of type 5 with state 0.
        QVERIFY(waitFor([&wizardMessages]() {
            return std::any_of(wizardMessages.cbegin(), wizardMessages.cend(), [](const QList<QVariant> &arguments) {
                const QVariantHash message = arguments.at(0).value<QVariantHash>();
                return message.value("type").toInt() == 5
                       && message.value("msg").toJsonObject().value(channel_data::g_talvoState).toInt() == 0;
            });
        }));
    }

    // A record without display name ends the merge there: the rest of the reply is not merged
    // and nothing is removed as stale.
    void emptyNameEndsMerge()
    {
        const QVariantMap leader = storedSubChannel("a", true, true);
        // Not in the reply and not yet updated, so a completed merge would remove it silently, as
        // the previous refresh case shows for "e".
        const QVariantMap other = storedSubChannel("z", false, false);
        store()->addChannelInfo(leader, false);
        store()->addChannelInfo(other, false);
        store()->initialized = true;
        // The name is emptied afterwards, because child() turns an empty name into "name b".
        QVariantMap nameless = child("b");
        nameless[channel_data::g_nickName] = QString();
        handler->children = {child("a"), nameless, child("c")};
        emit store()->sigTryToUpdateChannel(uuidOf(leader));
        // The store can be idle before the refresh has begun, so the handler's call is awaited
        // first.
        QVERIFY(waitFor([this]() { return handler->calls == 1; }));
        QVERIFY(waitIdle());
        const QList<QVariantMap> records = platformRecords(kMulti);
        // Only "a" and "z" are left: the reply's "c" came after the nameless record and was never
        // added, and "z" was not removed as stale.
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].value(channel_data::g_subChannelId).toString(), QStringLiteral("z"));
    }

    // A platform reported disabled loses all its platform channels on its refresh; its custom
    // RTMP channels stay.
    void disabledPlatform()
    {
        // With this notice in the configuration, ZORBI counts as disabled once the platform states
        // have been updated.
        QVERIFY(loadRemoteConfiguration(QJsonObject{{"zorbiReorganizationNotice", QJsonObject{{"needNotice", true}}}}));
        store()->updatePlatformsStates();
        const QVariantMap leader = record(QStringLiteral("ZORBI"), PlatformChannel);
        QVariantMap second = record(QStringLiteral("ZORBI"), PlatformChannel);
        // The refresh below names the leader only. This channel must go too, although nothing asks
        // for it by its uuid.
        second[channel_data::g_isLeader] = false;
        const QVariantMap rtmp = record(QStringLiteral("ZORBI"), RtmpChannel);
        for (const QVariantMap &info : {leader, second, rtmp})
            store()->addChannelInfo(info, false);
        StoreSpy hold(store(), &TVCChannelDataAPI::addingHold);
        emit store()->sigTryToUpdateChannel(uuidOf(leader));
        // The signal that the hold is over comes after the removal, so the store can be read once
        // it has arrived.
        QVERIFY(waitFor([&hold]() { return !hold.isEmpty(); }));
        // The empty configuration is loaded before the comparisons, because a failed one leaves
        // the function and would keep ZORBI disabled for the cases after it.
        QVERIFY(loadRemoteConfiguration(QJsonObject()));
        store()->updatePlatformsStates();
        QCOMPARE(hold.constFirst().constFirst().toBool(), false);
        // Comparing the whole list of keys proves both halves: the two platform channels are gone
        // and the RTMP one is still there.
        QCOMPARE(store()->getAllChannelInfo().keys(), QStringList{uuidOf(rtmp)});
    }

    // Expiry while live only marks the channel; it goes when the broadcast has ended.
    void expiryWhileLiveWaitsForTheEnd()
    {
        const QVariantMap info = record(QStringLiteral("Twitch"), PlatformChannel);
        store()->addChannelInfo(info, false);
        store()->initialized = true;
        // The state has to be set and settled before the expiry, which decides by it whether the
        // channel may go now.
        store()->setBroadcastState(StreamStarted);
        QVERIFY(settle());
        // No alert is expected. The answerer is there so that an unexpected one is recorded and
        // doesn't block the run.
        AlertAnswerer answerer(QDialogButtonBox::Cancel);
        handleChannelExpired(uuidOf(info), true);
        QVERIFY(settle());
        QCOMPARE(store()->getChannelStatus(uuidOf(info)), Expired);
        QVERIFY(answerer.texts.isEmpty());
        store()->setBroadcastState(StreamEnd);
        QVERIFY(waitFor([&info]() { return !store()->isChannelInfoExists(uuidOf(info)); }));
        // Only StreamEnd was set here; the store itself moves on to ReadyState once the broadcast
        // is wound up.
        QCOMPARE(store()->currentBroadcastState(), ReadyState);
    }

    // Outside a broadcast the channel goes and the user is asked to sign in again; only a yes
    // opens the sign-in.
    void expiryAsksToSignInAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("signedIn");
        QTest::newRow("yes") << int(QDialogButtonBox::Yes) << QStringList{"Twitch"};
        // Cancel stands for closing the question without a yes.
        QTest::newRow("closed") << int(QDialogButtonBox::Cancel) << QStringList();
    }

    void expiryAsksToSignInAgain()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, signedIn);
        const QVariantMap info = record(QStringLiteral("Twitch"), PlatformChannel);
        store()->addChannelInfo(info, false);
        store()->initialized = true;
        // The question is put while the channel is being handled, so the answer has to be ready
        // before the call.
        AlertAnswerer answerer(static_cast<QDialogButtonBox::StandardButton>(answer));
        handleChannelExpired(uuidOf(info), true);
        QVERIFY(waitFor([&info]() { return !store()->isChannelInfoExists(uuidOf(info)); }));
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("Channels.expiredQuestion")));
        // The sign-in starts some time after the removal, so a yes has to wait for it. For the
        // other answer there is nothing to wait for, so the test lets 700 milliseconds pass in
        // which a wrong sign-in would show.
        if (!signedIn.isEmpty())
            QVERIFY(waitFor([this]() { return !logins.isEmpty(); }));
        else
            tvc::test::spin(700);
        QCOMPARE(logins, signedIn);
        QVERIFY(waitIdle());
    }

    // Three queued errors: the third is shown, the others dropped; nothing before the store
    // is initialised.
    void errorAlertShowsTheLast()
    {
        // Each error has its own number in title and text, so the alert's text tells which of the
        // three was shown.
        for (const QString &n : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
            store()->addErrorInfo({{channel_data::g_errorTitle, "title " + n}, {channel_data::g_errorString, "error " + n}});
        AlertAnswerer answerer;
        showChannelErrorAlert();
        QVERIFY(answerer.texts.isEmpty());
        // The early call must leave the queue alone, so that the errors can still be shown once
        // the store is ready.
        QVERIFY(store()->hasErrorInfos());
        store()->initialized = true;
        QSignalSpy hold(store(), &TVCChannelDataAPI::holdOnChannelArea);
        showChannelErrorAlert();
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("error 3")));
        QVERIFY(!answerer.texts.constFirst().contains(QStringLiteral("error 2")));
        // The one alert empties the queue, including the two errors that were never shown.
        QVERIFY(!store()->hasErrorInfos());
        QVERIFY(store()->isIdle());
        // The channel area is released exactly once, with false, after the alert.
        QCOMPARE(hold.size(), 1);
        QCOMPARE(hold.constFirst().constFirst().toBool(), false);
    }

    // A forced update refuses whatever the answer; a suggested one lets the user go on.
    void versionCheck_data()
    {
        QTest::addColumn<QStringList>("platforms");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("text");
        // The expected text is empty where no alert may appear, and the test derives the number of
        // alerts from that.
        QTest::newRow("supported") << QStringList{"Facebook"} << int(QDialogButtonBox::Cancel) << true << QString();
        QTest::newRow("suggested, go on") << QStringList{"YouTube"} << int(QDialogButtonBox::Cancel) << true
                                          << "Channels.suggestUpdate";
        QTest::newRow("suggested, update") << QStringList{"YouTube"} << int(QDialogButtonBox::Yes) << false
                                           << "Channels.suggestUpdate";
        QTest::newRow("forced, cancel") << QStringList{"Twitch"} << int(QDialogButtonBox::Cancel) << false
                                        << "Channels.needUpdate";
        // YouTube comes first and would only suggest an update, but the forced one for Twitch
        // decides, and the user sees a single alert.
        QTest::newRow("one forced among others")
            << QStringList{"YouTube", "Facebook", "Twitch"} << int(QDialogButtonBox::Cancel) << false
            << "Channels.needUpdate";
    }

    void versionCheck()
    {
        QFETCH(QStringList, platforms);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QString, text);
        // Version 99.0.0 stands for a requirement the program doesn't meet, 1.0.0 for one it does.
        // Facebook is marked as forced as well, which shows that the mark has no effect once the
        // version is high enough.
        const QJsonObject required{{"Twitch", QJsonObject{{"version", "99.0.0"}, {"needForceUpdate", true}}},
                                   {"YouTube", QJsonObject{{"version", "99.0.0"}, {"needForceUpdate", false}}},
                                   {"Facebook", QJsonObject{{"version", "1.0.0"}, {"needForceUpdate", true}}}};
        QVERIFY(loadRemoteConfiguration(QJsonObject{{"requiredVersion", required}}));
        AlertAnswerer answerer(static_cast<QDialogButtonBox::StandardButton>(answer));
        // The result is kept and the configuration emptied before anything is compared, so a
        // failing row can't leave its requirements to the next cases.
        const bool checked = checkPlatformsVersion(platforms, nullptr);
        QVERIFY(loadRemoteConfiguration(QJsonObject()));
        QCOMPARE(checked, result);
        QCOMPARE(answerer.texts.size(), text.isEmpty() ? 0 : 1);
        if (!text.isEmpty())
            QVERIFY(answerer.texts.constFirst().contains(text));
    }

    // Exclusive by platform name or by an address that matches the configured pattern.
    void exclusive_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("by name") << "Tova" << "" << true;
        // The capitals in the address show that the match ignores case.
        QTest::newRow("by address, capitals") << "Custom RTMP" << "rtmp://Ingest.TOVA.example/live" << true;
        QTest::newRow("other address") << "Custom RTMP" << "rtmp://ingest.example/live" << false;
        QTest::newRow("ordinary platform") << "Twitch" << "" << false;
    }

    void exclusive()
    {
        QFETCH(QString, platform);
        QFETCH(QString, url);
        QFETCH(bool, exclusive);
        // The value is a regular expression, so its dots are escaped to match only real dots. It
        // has to be found inside the address, which has more text before and after it.
        setServiceValue(QStringLiteral("ExclusiveRtmpUrl"), QStringLiteral("ingest\\.tova\\.example"));
        // Only custom RTMP rows become RTMP channels; the others are platform channels with an
        // empty address and are judged by their name.
        QVariantMap info = record(platform, platform == QLatin1String("Custom RTMP") ? RtmpChannel : PlatformChannel);
        info[channel_data::g_channelRtmpUrl] = url;
        QCOMPARE(isExclusiveChannel(info), exclusive);
    }

    // An exclusive channel switches the others off; an ordinary one switches the exclusive off.
    void exclusiveSelection()
    {
        // Set again here, because a case can be run alone and must not depend on the one before
        // it.
        setServiceValue(QStringLiteral("ExclusiveRtmpUrl"), QStringLiteral("ingest\\.tova\\.example"));
        const QVariantMap one = record(QStringLiteral("Twitch"), PlatformChannel, Valid, Enabled);
        const QVariantMap two = record(QStringLiteral("Custom RTMP"), RtmpChannel, Valid, Enabled);
        // Starts switched off, as a channel does at the moment the user chooses it.
        QVariantMap exclusive = record(QStringLiteral("Custom RTMP"), RtmpChannel, Valid, Disabled);
        exclusive[channel_data::g_channelRtmpUrl] = QStringLiteral("rtmp://ingest.tova.example/live");
        for (const QVariantMap &info : {one, two, exclusive})
            store()->addChannelInfo(info, false);
        applyExclusiveSelection(exclusive);
        QVERIFY(settle());
        // The count is 0, not 1: the function only switches the others off and leaves the chosen
        // channel as it is. Switching that on is a separate step, done next.
        QCOMPARE(store()->currentSelectedCount(), 0);
        store()->setChannelUserStatus(uuidOf(exclusive), Enabled, true);
        QVERIFY(settle());
        QCOMPARE(findSelectedExclusiveChannel(), uuidOf(exclusive));
        // The opposite direction: now an ordinary channel is chosen while the exclusive one is on.
        applyExclusiveSelection(one);
        QVERIFY(settle());
        QCOMPARE(store()->getChannelUserStatus(uuidOf(exclusive)), int(Disabled));
    }

    // Switching on a sub-channel of a multi-channel platform switches its other sub-channels
    // off; a single-channel platform keeps its other channels.
    void singleSelectedSubChannel()
    {
        // Seven channels are...
        QList<QVariantMap> multi;
        for (int i = 0; i < 3; ++i)
            multi << record(kMulti, PlatformChannel, Valid, Enabled);
        // An RTMP channel under the same platform name is no sub-channel, so it has to stay on.
        const QVariantMap multiRtmp = record(kMulti, RtmpChannel, Valid, Enabled);
        const QVariantMap single = record(QStringLiteral("Twitch"), PlatformChannel, Valid, Enabled);
        const QVariantMap singleOther = record(QStringLiteral("Twitch"), PlatformChannel, Valid, Enabled);
        for (const QVariantMap &info : multi + QList<QVariantMap>{multiRtmp, single, singleOther})
            store()->addChannelInfo(info, false);
        // The Twitch call comes first and must change nothing, although two Twitch channels are
        // on.
        keepSingleSelectedSubChannel(uuidOf(single));
        // Choosing the middle one shows that the channels before and after it are both switched
        // off.
        keepSingleSelectedSubChannel(uuidOf(multi[1]));
        QVERIFY(settle());
        const QStringList on = store()->getCurrentSelectedChannels().keys();
        QStringList expected{uuidOf(multi[1]), uuidOf(multiRtmp), uuidOf(single), uuidOf(singleOther)};
        // The uuids have no predictable order, so the expected list is sorted to match the order
        // of the store's keys.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(on, expected);
    }

    // The maker's session ending: the alert, then the program returns to the login view.
    void sessionExpired()
    {
        // The return to the login view is checked by its log line, so the capture has to begin
        // before the call.
        tvc::test::LogCapture log;
        AlertAnswerer answerer;
        onTalvoTokenExpired();
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("main.message.talvo.login.session.expired")));
        QVERIFY(log.contains(QStringLiteral("change over to the login view")));
    }

    // Going live with every channel off warns once and never asks the main window; with one
    // on, the main window's checks decide.
    void goLiveCheck_data()
    {
        QTest::addColumn<int>("userStatus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<int>("windowChecks");
        // With every channel off the check ends at the warning, so the window is asked 0 times.
        // With one on, both of its slots are asked, which makes 2.
        QTest::newRow("all off") << int(Disabled) << false << 1 << 0;
        QTest::newRow("one on") << int(Enabled) << true << 0 << 2;
    }

    void goLiveCheck()
    {
        QFETCH(int, userStatus);
        QFETCH(bool, result);
        QFETCH(int, warnings);
        QFETCH(int, windowChecks);
        store()->addChannelInfo(record(QStringLiteral("Custom RTMP"), RtmpChannel, Valid, userStatus), false);
        QVERIFY(settle());
        // Reset right before the check, so that calls from earlier rows don't count.
        mainWindow.checks = 0;
        AlertAnswerer answerer;
        // -1 means no answer yet, 0 refused and 1 agreed. It is atomic because the store's thread
        // writes it while this one reads it.
        std::atomic<int> checked{-1};
        // On the store's thread, which waits for this thread's answers.
        QMetaObject::invokeMethod(store(), [&checked]() { checked = startStreamingCheck() ? 1 : 0; },
                                  Qt::QueuedConnection);
        // waitFor keeps this thread handling events while it waits. A plain blocking wait would
        // leave both threads waiting for each other.
        QVERIFY(waitFor([&checked]() { return checked != -1; }));
        QCOMPARE(checked == 1, result);
        QCOMPARE(answerer.texts.size(), warnings);
        if (warnings)
            QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("Channels.ErrorEmptyChannelMessage")));
        QCOMPARE(mainWindow.checks, windowChecks);
    }

    // The launcher's type 4 switches the channel on, shows it and keeps the schedule.
    void launcherSchedule()
    {
        // Starts switched off, so that the Enabled found at the end must come from the message.
        const QVariantMap info = record(QStringLiteral("Twitch"), PlatformChannel, Valid, Disabled);
        store()->addChannelInfo(info, false);
        // The uuid tells which channel is meant. The message is kept whole as the chosen schedule,
        // uuid included, as the last comparison shows.
        const QJsonObject msg{{channel_data::g_channelUUID, uuidOf(info)}, {"id", "s1"}};
        handleLauncherMessage(4, msg);
        QVERIFY(waitFor([this]() { return !dialogs.isEmpty(); }));
        QCOMPARE(dialogNames(), QStringList{"TVCLiveInfoBase"});
        const QVariantMap stored = store()->getChannelInfo(uuidOf(info));
        QCOMPARE(stored.value(channel_data::g_displayState).toBool(), true);
        // The default is Disabled, so a missing status could not pass for a channel that is
        // switched on.
        QCOMPARE(getInfo(stored, channel_data::g_channelUserStatus, Disabled), Enabled);
        QCOMPARE(stored.value(channel_data::g_selectedSchedule).toJsonObject(), msg);
    }

    // A channel's configuration: live information for a platform channel, the editor for a
    // custom RTMP one (stored and sent on only when accepted), nothing for other types; the
    // share pop-up only with an address.
    void dialogEntries()
    {
        // A record of neither kind, which must be passed over without opening anything.
        const QVariantMap other = record(QStringLiteral("Twitch"), NoType);
        const QVariantMap platform = record(QStringLiteral("Twitch"), PlatformChannel);
        QVariantMap rtmp = record(QStringLiteral("Custom RTMP"), RtmpChannel);
        rtmp[channel_data::g_nickName] = QStringLiteral("Before");
        for (const QVariantMap &info : {other, platform, rtmp})
            store()->addChannelInfo(info, false);
        // Counts the refreshes asked for: none after a cancelled editor, one after an accepted
        // one.
        QSignalSpy update(store(), &TVCChannelDataAPI::sigTryToUpdateChannel);

        showChannelConfig(uuidOf(other));
        showChannelConfig(uuidOf(platform));
        showChannelConfig(uuidOf(rtmp));
        // Three calls but two dialogs, in the order of the calls.
        QCOMPARE(dialogNames(), (QStringList{"TVCLiveInfoBase", "TVCRtmpChannelView"}));
        QCOMPARE(dialogs.last().second.value(channel_data::g_nickName).toString(), QStringLiteral("Before"));
        // No editor answer is set yet, so the editor was cancelled and nothing may be sent on.
        QCOMPARE(update.size(), 0);

        editorAnswer = [](QVariantMap &data) {
            data[channel_data::g_nickName] = QStringLiteral("After");
            // The editor may hand the record back without its uuid. The change must still land on
            // the channel that was opened, which is why it is looked up by the old uuid below.
            data.remove(channel_data::g_channelUUID);
            return 1;
        };
        showChannelConfig(uuidOf(rtmp));
        const QVariantMap edited = store()->getChannelInfo(uuidOf(rtmp));
        QCOMPARE(edited.value(channel_data::g_displayLine1).toString(), QStringLiteral("After"));
        QCOMPARE(update.size(), 1);
        QCOMPARE(update.constFirst().constFirst().toString(), uuidOf(rtmp));

        // Forgets the dialogs opened so far, so that the list at the end holds the share pop-up
        // alone.
        dialogs.clear();
        AlertAnswerer answerer;
        showShareView(uuidOf(platform));
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.texts.constFirst().contains(QStringLiteral("Channels.EmptyShareUrl")));
        // Gives the stored record an address. It is the only difference between the call that
        // warned and the one that opens the pop-up.
        store()->changeChannelInfo(uuidOf(platform), [](QVariantMap &stored) {
            stored[channel_data::g_shareUrl] = QStringLiteral("https://example.invalid/s");
        });
        showShareView(uuidOf(platform));
        QCOMPARE(dialogNames(), QStringList{"TVCShareSourceItem"});
        QVERIFY(waitIdle());
    }

    // Without a test opener a platform channel's live information goes to the live-info
    // dispatch: each platform's dialog opens over its platform object (Twitch's and YouTube's
    // cannot load here, as neither is set up, and close; ZORBI's opens on a new live). The
    // record stays as it was.
    void liveInfoReachesTheDispatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alert");
        // The second column is a piece of text that one of the alerts must contain, which tells
        // the platforms' dialogs apart.
        QTest::newRow("ZORBI") << QStringLiteral("ZORBI") << QStringLiteral("ZORBI");
        QTest::newRow("Twitch") << QStringLiteral("Twitch") << QStringLiteral("LiveInfo.Twitch.NotConfigured");
        QTest::newRow("YouTube") << QStringLiteral("YouTube") << QStringLiteral("LiveInfo.Youtube.NotConfigured");
    }
    void liveInfoReachesTheDispatch()
    {
        QFETCH(QString, name);
        QFETCH(QString, alert);
        const bool dialog = !alert.isEmpty();
        const QVariantMap platform = record(name, PlatformChannel);
        store()->addChannelInfo(platform, false);
        QSignalSpy modified(store(), &TVCChannelDataAPI::channelModified);
        // An empty opener takes the recording one away, so the call below goes through the real
        // dialogs.
        setChannelDialogOpener({});
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer;
        showChannelConfig(uuidOf(platform));
        // Put back right after the call and before any check, since a failed check leaves the
        // function and later cases rely on the recorder.
        recordDialogs();
        QVERIFY(!log.contains(QStringLiteral("dialog not available")));
        if (dialog)
            QVERIFY2(answerer.said(alert), qPrintable(answerer.texts.join('|')));
        QCOMPARE(answerer.texts.isEmpty(), !dialog);
        // Every dialog opened on the way has to be closed again, or it would block the cases that
        // follow.
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(modified.size(), 0);
        QVERIFY(waitIdle());
    }
};

// Both MainWindowChecks and the test class are declared in this .cpp file with Q_OBJECT, so the
// moc output included below serves the two of them.
TVC_TEST_MAIN(ChannelOperationsTest)
#include "tst_channel_operations.moc"
