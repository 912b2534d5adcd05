// The studio's own hotkeys: the key names handed to libobs, the routing of every hotkey event
// onto the main thread, the stream, record, mute, preview and studio-mode hotkeys with their
// conditions, and their bindings in the profile's [Hotkeys] section.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "TVCApplication.h"
#include "TVCBasicStats.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "app-state.h"
#include "invoke-if-present.h"
#include "log-setup.h"
#include "tracelog.h"

#include <QMetaObject>

#include <obs-hotkey.h>
#include <util/config-file.h>
#include <util/profiler.hpp>

namespace {

const char *kHotkeysModule = "main/hotkeys";

// The locale text of key; the key itself when the locale has none.
const char *hotkeyText(const char *key)
{
    auto *app = TVCApplication::Get();
    return app ? app->GetString(key) : key;
}

// The "bindings" array of the hotkey's value in [Hotkeys]; null when it is missing or unreadable.
obs_data_array_t *profileBindings(config_t *profile, const char *name)
{
    // A null profile, a key without a value and an empty value end the same way, as null. The
    // hotkey is then still registered, just without stored bindings.
    const char *text = profile ? config_get_string(profile, "Hotkeys", name) : nullptr;
    if (!text || !*text)
        return nullptr;
    // The parsed object is released when this function returns, while obs_data_get_array hands out
    // a reference of its own. The array therefore outlives data, and the caller has to release it,
    // as CreateHotkeys does with OBSDataArrayAutoRelease.
    OBSDataAutoRelease data = obs_data_create_from_json(text);
    return data ? obs_data_get_array(data, "bindings") : nullptr;
}

// libobs calls this on its hotkey thread. The window lives on the main thread, so AutoConnection
// turns the call into a queued one there. The slot is found by its name and by the argument type
// names, so a renamed slot or a changed type fails at run time and not at compile time.
void routeHotkey(void *data, obs_hotkey_id id, bool pressed)
{
    QMetaObject::invokeMethod(static_cast<TVCBasic *>(data), "ProcessHotkey", Qt::AutoConnection,
                              Q_ARG(obs_hotkey_id, id), Q_ARG(bool, pressed));
}

// A window without an output handler counts as not streaming: the start hotkey may then go on, and
// both stop hotkeys do nothing.
bool outputStreaming(const TVCBasic *main)
{
    BasicOutputHandler *handler = main->GetOutputHandler();
    return handler && handler->StreamingActive();
}

bool outputRecording(const TVCBasic *main)
{
    BasicOutputHandler *handler = main->GetOutputHandler();
    return handler && handler->RecordingActive();
}

// The store's view of the broadcast, asked separately from the output's because the two need not
// change at the same moment.
bool storeLiving()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    return store && store->isLiving();
}

bool storeRecording()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    return store && store->isRecording();
}

// One half of a pair. Returning true tells libobs that this half used the press, and the other
// half is then skipped until the release. With one key bound to both halves, the first press
// starts and is not also taken as a stop; on the next press this half returns false and the stop
// half acts.
bool startStreamingHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    // Starting needs both the output and the store to be idle. A press while either is still busy,
    // such as during a start or a stop under way, is dropped and not kept for later.
    if (!pressed || outputStreaming(main) || storeLiving())
        return false;
    TVC_INFO(kHotkeysModule, "Starting stream due to hotkey");
    emit TVCChannelDataAPI::getInstance()->toStartBroadcast();
    return true;
}

bool stopStreamingHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    // The mirror of the start test: both sides have to be live. With the output running and the
    // store not living, neither half of the pair acts, and just the force-stop hotkey remains.
    if (!pressed || !outputStreaming(main) || !storeLiving())
        return false;
    TVC_INFO(kHotkeysModule, "Stopping stream due to hotkey");
    emit TVCChannelDataAPI::getInstance()->toStopBroadcast();
    return true;
}

// Asks for the running output alone, not for the store, so it can end a stream that the ordinary
// stop hotkey refuses. It goes to the platform coordinator directly instead of through the store's
// signal.
void forceStopStreamingHotkey(void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || !outputStreaming(main))
        return;
    if (TVCPlatformApi *coordinator = TVCPlatformApi::instance())
        coordinator->stopStreamingWithReason(QStringLiteral("Click HotKey Stop Streaming button"), 3);
}

// Works as the stream pair does, with the recording state of the output and of the store in place
// of the streaming state.
bool startRecordingHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || outputRecording(main) || storeRecording())
        return false;
    TVC_INFO(kHotkeysModule, "Starting recording due to hotkey");
    emit TVCChannelDataAPI::getInstance()->toStartRecord();
    return true;
}

bool stopRecordingHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || !outputRecording(main) || !storeRecording())
        return false;
    TVC_INFO(kHotkeysModule, "Stopping recording due to hotkey");
    emit TVCChannelDataAPI::getInstance()->toStopRecord();
    return true;
}

// The pair's condition is one flag, so exactly one half can act on a press: this one while
// something is still unmuted, the other once IsAllMuted() holds.
bool muteAllHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || main->IsAllMuted())
        return false;
    TVC_INFO(kHotkeysModule, "Mute All due to hotkey");
    main->MuteAllAudio();
    return true;
}

bool unmuteAllHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || !main->IsAllMuted())
        return false;
    TVC_INFO(kHotkeysModule, "Unmute All due to hotkey");
    main->UnmuteAllAudio();
    return true;
}

// The condition reads the window's own previewEnabled through IsPreviewEnabled(), so the two
// halves alternate only if EnablePreview() and DisablePreview() keep that flag up to date.
bool enablePreviewHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || main->IsPreviewEnabled())
        return false;
    TVC_INFO(kHotkeysModule, "Enabling preview due to hotkey");
    main->EnablePreview();
    return true;
}

bool disablePreviewHotkey(void *data, obs_hotkey_pair_id, obs_hotkey_t *, bool pressed)
{
    auto *main = static_cast<TVCBasic *>(data);
    if (!pressed || !main->IsPreviewEnabled())
        return false;
    TVC_INFO(kHotkeysModule, "Disabling preview due to hotkey");
    main->DisablePreview();
    return true;
}

// The slot runs after the hotkey event has been handled.
void invokeOnPress(void *data, const char *slot, bool pressed)
{
    // Releases are dropped here; otherwise a toggle such as studio mode would flip twice for one
    // key stroke.
    if (pressed)
        tvc_invoke_if_present(static_cast<TVCBasic *>(data), slot, Qt::QueuedConnection);
}

} // namespace

// Called by LoadModulesAndServices before the modules are loaded, so the key names and the routing
// are already in place when modules register hotkeys of their own.
void TVCBasic::InitHotkeys()
{
    ProfileScope("TVCBasic::InitHotkeys");

    // Zeroed first, so that a field with no assignment below is null instead of a stray pointer.
    obs_hotkeys_translations t = {};
    t.insert = hotkeyText("Hotkeys.Insert");
    t.del = hotkeyText("Hotkeys.Delete");
    t.home = hotkeyText("Hotkeys.Home");
    t.end = hotkeyText("Hotkeys.End");
    t.page_up = hotkeyText("Hotkeys.PageUp");
    t.page_down = hotkeyText("Hotkeys.PageDown");
    t.num_lock = hotkeyText("Hotkeys.NumLock");
    t.scroll_lock = hotkeyText("Hotkeys.ScrollLock");
    t.caps_lock = hotkeyText("Hotkeys.CapsLock");
    t.backspace = hotkeyText("Hotkeys.Backspace");
    t.tab = hotkeyText("Hotkeys.Tab");
    t.print = hotkeyText("Hotkeys.Print");
    t.pause = hotkeyText("Hotkeys.Pause");
    t.left = hotkeyText("Hotkeys.Left");
    t.right = hotkeyText("Hotkeys.Right");
    t.up = hotkeyText("Hotkeys.Up");
    t.down = hotkeyText("Hotkeys.Down");
    t.meta = hotkeyText("Hotkeys.Windows");
    t.menu = hotkeyText("Hotkeys.Menu");
    t.space = hotkeyText("Hotkeys.Space");
    t.numpad_num = hotkeyText("Hotkeys.NumpadNum");
    t.numpad_divide = hotkeyText("Hotkeys.NumpadDivide");
    t.numpad_multiply = hotkeyText("Hotkeys.NumpadMultiply");
    t.numpad_minus = hotkeyText("Hotkeys.NumpadSubtract");
    t.numpad_plus = hotkeyText("Hotkeys.NumpadAdd");
    t.numpad_decimal = hotkeyText("Hotkeys.NumpadDecimal");
    t.apple_keypad_num = hotkeyText("Hotkeys.AppleKeypadNum");
    t.apple_keypad_divide = hotkeyText("Hotkeys.AppleKeypadDivide");
    t.apple_keypad_multiply = hotkeyText("Hotkeys.AppleKeypadMultiply");
    t.apple_keypad_minus = hotkeyText("Hotkeys.AppleKeypadSubtract");
    t.apple_keypad_plus = hotkeyText("Hotkeys.AppleKeypadAdd");
    t.apple_keypad_decimal = hotkeyText("Hotkeys.AppleKeypadDecimal");
    t.apple_keypad_equal = hotkeyText("Hotkeys.AppleKeypadEqual");
    t.mouse_num = hotkeyText("Hotkeys.MouseButton");
    t.escape = hotkeyText("Hotkeys.Escape");
    obs_hotkeys_set_translations(&t);

    obs_hotkeys_set_audio_hotkeys_translations(hotkeyText("Mute"), hotkeyText("Unmute"), hotkeyText("Push-to-mute"),
                                               hotkeyText("Push-to-talk"));
    obs_hotkeys_set_sceneitem_hotkeys_translations(hotkeyText("SceneItemShow"), hotkeyText("SceneItemHide"));

    // With rerouting on, libobs no longer runs hotkey callbacks on its own thread but hands each
    // event to the routing function. Nothing happens for a hotkey until ProcessHotkey gives the
    // event back, so these two calls belong together.
    obs_hotkey_enable_callback_rerouting(true);
    obs_hotkey_set_callback_routing_func(routeHotkey, this);
}

// The loops go over the addresses of the members, so that each id can be set back to the invalid
// value after it is unregistered. A second call then finds nothing to do. A new hotkey member has
// to be added to one of these lists, or a profile switch registers it twice.
void TVCBasic::ClearHotkeys()
{
    for (obs_hotkey_pair_id *pair : {&streamingHotkeys, &recordingHotkeys, &muteHotkeys, &previewHotkeys}) {
        if (*pair != OBS_INVALID_HOTKEY_PAIR_ID)
            obs_hotkey_pair_unregister(*pair);
        *pair = OBS_INVALID_HOTKEY_PAIR_ID;
    }
    for (obs_hotkey_id *single : {&forceStreamingStopHotkey, &togglePreviewProgramHotkey, &transitionHotkey,
                                  &statsHotkey, &regionCaptureHotkey}) {
        if (*single != OBS_INVALID_HOTKEY_ID)
            obs_hotkey_unregister(*single);
        *single = OBS_INVALID_HOTKEY_ID;
    }
}

void TVCBasic::CreateHotkeys()
{
    ProfileScope("TVCBasic::CreateHotkeys");
    // A profile switch registers the set again.
    ClearHotkeys();

    config_t *profile = basicConfig;
    // Registers both halves, then loads what the profile stored for each. The names serve as the
    // libobs names and as the keys in [Hotkeys], so changing one loses the bindings users have
    // saved under it.
    auto registerPair = [this, profile](const char *name0, const char *name1, const char *desc0, const char *desc1,
                                        obs_hotkey_active_func func0, obs_hotkey_active_func func1) {
        // The window is passed as the data of both halves; the callbacks cast it back to TVCBasic
        // without a check. The hotkeys must therefore be unregistered before the window goes.
        const obs_hotkey_pair_id id = obs_hotkey_pair_register_frontend(
            name0, hotkeyText(desc0), name1, hotkeyText(desc1), func0, func1, this, this);
        OBSDataArrayAutoRelease bindings0 = profileBindings(profile, name0);
        OBSDataArrayAutoRelease bindings1 = profileBindings(profile, name1);
        obs_hotkey_pair_load(id, bindings0, bindings1);
        return id;
    };
    // The same steps for a hotkey with one callback, which reports nothing back to libobs and so
    // sees presses and releases alike.
    auto registerSingle = [this, profile](const char *name, const char *desc, obs_hotkey_func func) {
        const obs_hotkey_id id = obs_hotkey_register_frontend(name, hotkeyText(desc), func, this);
        OBSDataArrayAutoRelease bindings = profileBindings(profile, name);
        obs_hotkey_load(id, bindings);
        return id;
    };

    streamingHotkeys = registerPair("TVCBasic.StartStreaming", "TVCBasic.StopStreaming", "Basic.Main.StartStreaming",
                                    "Basic.Main.StopStreaming", startStreamingHotkey, stopStreamingHotkey);
    forceStreamingStopHotkey = registerSingle("TVCBasic.ForceStopStreaming", "Basic.Main.ForceStopStreaming",
                                              forceStopStreamingHotkey);
    recordingHotkeys = registerPair("TVCBasic.StartRecording", "TVCBasic.StopRecording", "Basic.Main.StartRecording",
                                    "Basic.Main.StopRecording", startRecordingHotkey, stopRecordingHotkey);
    muteHotkeys = registerPair("TVCBasic.MuteAllAudio", "TVCBasic.UnmuteAllAudio", "Basic.Main.MuteAllAudio",
                               "Basic.Main.UnmuteAllAudio", muteAllHotkey, unmuteAllHotkey);
    previewHotkeys = registerPair("TVCBasic.EnablePreview", "TVCBasic.DisablePreview",
                                  "Basic.Main.PreviewConextMenu.Enable", "Basic.Main.Preview.Disable",
                                  enablePreviewHotkey, disablePreviewHotkey);
    // A lambda without captures, since libobs takes a plain function pointer; the window comes in
    // through data. The same holds for the other lambdas below.
    togglePreviewProgramHotkey = registerSingle(
        "TVCBasic.TogglePreviewProgram", "Basic.TogglePreviewProgramMode",
        [](void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed) {
            invokeOnPress(data, "on_actionStudioMode_triggered()", pressed);
        });
    transitionHotkey = registerSingle("TVCBasic.Transition", "Transition",
                                      [](void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed) {
                                          invokeOnPress(data, "TransitionClicked()", pressed);
                                      });
    statsHotkey = registerSingle("TVCBasic.ResetStats", "Basic.Stats.ResetStats",
                                 [](void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed) {
                                     invokeOnPress(data, "ResetStatsHotkey()", pressed);
                                 });
    // Releases act too: the selector is then open, so the release opens nothing more.
    regionCaptureHotkey = registerSingle("TVCBasic.RegionCapture", "RegionCapture.hotkeyName",
                                         [](void *data, obs_hotkey_id, obs_hotkey_t *, bool) {
                                             // Called directly, with no queueing: the routing has
                                             // already brought the event to the window's thread.
                                             static_cast<TVCBasic *>(data)->OpenRegionCapture();
                                         });
    tvc_info(false, kHotkeysModule, __FILE__, __LINE__, 0, "hotkeys created");
}

// The landing point of routeHotkey. Events can still be waiting in the queue when the main window
// is torn down, and those are logged and dropped here.
void TVCBasic::ProcessHotkey(obs_hotkey_id id, bool pressed)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s", "TVCBasic::ProcessHotkey");
        return;
    }
    // Looks the hotkey up by id and runs its registered callback on the current thread. This is
    // why the callbacks above may touch the window and its widgets.
    obs_hotkey_trigger_routed_callback(id, pressed);
}

void TVCBasic::ResetStatsHotkey()
{
    // The statistics widgets are searched for under the main view, which holds the window's frame;
    // without one the search starts at this window. Each one found is reset.
    QWidget *frame = mainView ? mainView : this;
    for (TVCBasicStats *stats : frame->findChildren<TVCBasicStats *>())
        QMetaObject::invokeMethod(stats, "Reset");
}
