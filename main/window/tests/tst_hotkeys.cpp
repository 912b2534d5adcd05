// The studio's hotkeys over real libobs on X11: a binding from the profile's [Hotkeys] pressed on
// the X server reaching the main thread, each hotkey's condition, releases, a profile switch and
// the mute and preview pairs.
#include "ChannelDefines.h"
#include "HotkeyLookup.h"
#include "ItemsTestStage.h"
#include "LogCapture.h"
#include "TVCChannelDataAPI.h"
#include "TVCRegionCapture.h"
#include "X11ServerKeyboard.h"
#include "TestWindowWait.h"

#include <QSignalSpy>
#include <QtTest>

#include <obs-hotkey.h>
#include <util/config-file.h>

#include <X11/keysym.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Counts the bindings libobs holds for the hotkey now, not those written in the profile, so a test
// sees what CreateHotkeys really loaded.
size_t bindingCount(const char *name)
{
    // obs_hotkey_save hands back a reference the caller owns; the wrapper drops it on return,
    // after the count is read.
    OBSDataArrayAutoRelease saved = obs_hotkey_save(tvc::test::hotkeyByName(name));
    return obs_data_array_count(saved);
}

} // namespace

// The slots run in the order they are declared and share one stage, one profile and one store.
// What a slot changes is still there for the next, so each sets the state it starts from or puts
// back what it touched.
class tst_hotkeys : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    TVCChannelDataAPI *store() const { return TVCChannelDataAPI::getInstance(); }
    config_t *profile() const { return stage.main->GetProfileConfig(); }

    // Goes straight to the window's handler on the calling thread, past the X server and libobs's
    // key polling. Only boundKeyReachesTheMainThread takes the long way.
    void press(const char *name, bool pressed = true) { stage.main->ProcessHotkey(tvc::test::hotkeyByName(name), pressed); }
    // A key pressed and let go: libobs ignores one half of a pair while the other is held.
    void tap(const char *name)
    {
        press(name, true);
        press(name, false);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(stage.start(1280, 720));
        // The profile has to be open before CreateHotkeys, which reads the bindings out of its
        // [Hotkeys] section.
        QVERIFY(stage.main->InitBasicConfig());
        stage.main->InitHotkeys();
        // Lets the polling in libobs turn held keys into presses; with this off, the F9 pressed on
        // the server would not mute anything.
        obs_hotkey_enable_background_press(true);
        stage.main->CreateHotkeys();
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
    }
    void cleanupTestCase()
    {
        // The hotkeys and the routing function go before the stage stops, so libobs cannot route a
        // press to a window that is being torn down.
        stage.main->ClearHotkeys();
        obs_hotkey_set_callback_routing_func(nullptr, nullptr);
        stage.stop();
    }

    void boundKeyReachesTheMainThread()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY(keyboard.isValid());
        config_set_string(profile(), "Hotkeys", "TVCBasic.MuteAllAudio", R"({"bindings":[{"key":"OBS_KEY_F9"}]})");
        stage.main->CreateHotkeys();
        QCOMPARE(bindingCount("TVCBasic.MuteAllAudio"), size_t(1));

        tvc::test::LogCapture log;
        // Starting unmuted means the muted state awaited below can only come from the key.
        stage.main->UnmuteAllAudio();
        QVERIFY(!stage.main->IsAllMuted());
        // libobs polls the keys: the key stays down until its hotkey has acted, and is let go
        // whatever the outcome.
        struct Release {
            tvc::test::ServerKeyboard &keyboard;
            // QTRY_VERIFY returns from the slot when it fails, so the key is let go in a
            // destructor. It runs before that of keyboard, which was declared earlier and is still
            // usable here.
            ~Release() { keyboard.key(XK_F9, false); }
        } release{keyboard};
        keyboard.key(XK_F9, true);
        // Waiting this way runs the event loop, which the main thread needs to take up a call
        // queued from the polling thread.
        QTRY_VERIFY(stage.main->IsAllMuted());
        // No Linux thread has the id 0, so the comparison also fails when the log line was never
        // written.
        uint32_t thread = 0;
        for (const auto &record : log.lines("main/hotkeys"))
            if (record.message == "Mute All due to hotkey")
                thread = record.threadId;
        QCOMPARE(thread, uint32_t(syscall(SYS_gettid)));

        config_remove_value(profile(), "Hotkeys", "TVCBasic.MuteAllAudio");
    }

    void profileSwitchAppliesItsBindings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("bindings");
        QTest::newRow("none") << QString() << 0;
        QTest::newRow("not JSON") << "{bindings" << 0;
        QTest::newRow("no bindings member") << R"({"keys":[{"key":"OBS_KEY_F7"}]})" << 0;
        QTest::newRow("two bindings") << R"({"bindings":[{"key":"OBS_KEY_F7"},{"key":"OBS_KEY_F8","shift":true}]})" << 2;
    }

    void profileSwitchAppliesItsBindings()
    {
        QFETCH(QString, value);
        QFETCH(int, bindings);
        // The "none" row stands for a profile without the entry, so the value is removed instead
        // of being set to an empty string.
        if (value.isEmpty())
            config_remove_value(profile(), "Hotkeys", "TVCBasic.ResetStats");
        else
            config_set_string(profile(), "Hotkeys", "TVCBasic.ResetStats", value.toUtf8().constData());
        stage.main->CreateHotkeys();
        QCOMPARE(bindingCount("TVCBasic.ResetStats"), size_t(bindings));
        // Registered once each, however often the set is made.
        int registered = 0;
        // Counting by name shows a hotkey left over from an earlier CreateHotkeys, which a lookup
        // of a single id would miss.
        obs_enum_hotkeys(
            [](void *data, obs_hotkey_id, obs_hotkey_t *key) {
                if (strcmp(obs_hotkey_get_name(key), "TVCBasic.ResetStats") == 0)
                    ++*static_cast<int *>(data);
                // Returning true keeps the enumeration going, so a second hotkey of the same name
                // would be counted.
                return true;
            },
            &registered);
        QCOMPARE(registered, 1);
        config_remove_value(profile(), "Hotkeys", "TVCBasic.ResetStats");
    }

    void streamingHotkeysFollowTheStore_data()
    {
        QTest::addColumn<QString>("name");
        // Holds a LiveState or a RecordState as a plain int; the hotkey's name decides which one
        // the test casts it back to.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("starts");
        QTest::newRow("start while idle") << "TVCBasic.StartStreaming" << int(ChannelData::ReadyState) << true << 1;
        QTest::newRow("start released") << "TVCBasic.StartStreaming" << int(ChannelData::ReadyState) << false << 0;
        QTest::newRow("start while living") << "TVCBasic.StartStreaming" << int(ChannelData::StreamStarted) << true << 0;
        QTest::newRow("record while idle") << "TVCBasic.StartRecording" << int(ChannelData::RecordReady) << true << 1;
        QTest::newRow("record while recording")
            << "TVCBasic.StartRecording" << int(ChannelData::RecordStarted) << true << 0;
    }

    void streamingHotkeysFollowTheStore()
    {
        QFETCH(QString, name);
        QFETCH(int, state);
        QFETCH(bool, pressed);
        QFETCH(int, starts);
        const bool record = name.contains(QStringLiteral("Recording"));
        if (record)
            store()->setRecordState(ChannelData::RecordState(state));
        else
            store()->setBroadcastState(ChannelData::LiveState(state));
        // The store takes its state on its own thread.
        QTRY_COMPARE(record ? int(store()->currentRecordState()) : int(store()->currentBroadcastState()), state);
        // The spies are made once the state has settled, so they count only what the hotkeys below
        // cause.
        QSignalSpy start(store(), record ? &TVCChannelDataAPI::toStartRecord : &TVCChannelDataAPI::toStartBroadcast);
        QSignalSpy stop(store(), record ? &TVCChannelDataAPI::toStopRecord : &TVCChannelDataAPI::toStopBroadcast);
        press(name.toUtf8().constData(), pressed);
        // The release must add nothing: "start while idle" sends true then false and expects 1,
        // "start released" sends false twice and expects 0.
        press(name.toUtf8().constData(), false);
        QCOMPARE(start.count(), starts);

        // Without an active output neither a stop nor a forced stop acts, whatever the store says.
        tap(record ? "TVCBasic.StopRecording" : "TVCBasic.StopStreaming");
        tap("TVCBasic.ForceStopStreaming");
        QCOMPARE(stop.count(), 0);
        store()->setRecordState(ChannelData::RecordReady);
        store()->setBroadcastState(ChannelData::ReadyState);
        QTRY_VERIFY(!store()->isLivingOrRecording());
        // What the state changes queued for the window runs while the window is whole.
        QCoreApplication::processEvents();
    }

    // Each hotkey of the pair is tapped once when its state already holds and once when it does
    // not: a second mute leaves the sound muted and does not toggle it.
    void mutePairFollowsTheMuteAllState()
    {
        stage.main->UpdateMuteAllState(false);
        QVERIFY(!stage.main->IsAllMuted());
        tap("TVCBasic.UnmuteAllAudio");
        QVERIFY(!stage.main->IsAllMuted());
        tap("TVCBasic.MuteAllAudio");
        QVERIFY(stage.main->IsAllMuted());
        tap("TVCBasic.MuteAllAudio");
        QVERIFY(stage.main->IsAllMuted());
        tap("TVCBasic.UnmuteAllAudio");
        QVERIFY(!stage.main->IsAllMuted());
    }

    void previewPairFollowsThePreviewState()
    {
        // Studio mode keeps the preview as it is.
        if (stage.main->IsPreviewProgramMode())
            stage.main->SetPreviewProgramMode(false);
        stage.main->EnablePreview();
        QVERIFY(stage.main->IsPreviewEnabled());
        tap("TVCBasic.EnablePreview");
        QVERIFY(stage.main->IsPreviewEnabled());
        tap("TVCBasic.DisablePreview");
        QVERIFY(!stage.main->IsPreviewEnabled());
        tap("TVCBasic.EnablePreview");
        QVERIFY(stage.main->IsPreviewEnabled());
    }

    // The release alone opens the selector, and the press that follows must keep that same widget,
    // not open a second one.
    void regionCaptureActsOnReleaseToo()
    {
        press("TVCBasic.RegionCapture", false);
        QVERIFY(stage.main->regionCapture);
        QPointer<QWidget> selector = stage.main->regionCapture.data();
        press("TVCBasic.RegionCapture", true);
        QCOMPARE(stage.main->regionCapture.data(), selector.data());
        // Deleting the widget directly also checks that the window's own pointer turns null with
        // it.
        delete selector.data();
        QVERIFY(!stage.main->regionCapture);
    }

    void studioModeHotkeyRunsAfterTheEvent()
    {
        const bool before = stage.main->IsPreviewProgramMode();
        press("TVCBasic.TogglePreviewProgram", false);
        // The mode is unchanged right after the press, as the switch waits for the event loop. Had
        // the release queued a switch as well, the two would cancel out and the mode would end
        // where it began.
        press("TVCBasic.TogglePreviewProgram");
        QCOMPARE(stage.main->IsPreviewProgramMode(), before);
        QTRY_COMPARE(stage.main->IsPreviewProgramMode(), !before);
        // Toggles studio mode back to what it was before the test.
        stage.main->on_actionStudioMode_triggered();
    }
};

TVC_TEST_MAIN_STUDIO(tst_hotkeys)
#include "tst_hotkeys.moc"
