/*
 * Adds an opening phase and a lasting error state to the stock media states, and keeps audio,
 * network and hotkey flags beside libobs. tvc_media_follow enters a source in the table and
 * connects its signals; mediaStarted then marks it as opening, and the poll on each tick settles
 * that as opened or failed. Both gather their events under the table mutex and queue them after
 * releasing it, for a task thread to raise. The "destroy" signal removes a source's entries, and
 * the tick callback goes when no followed source is left.
 */
#include "obs-ext-media.h"

#include "obs-ext-media_p.h"
#include "obs-ext-notify.h"

#include <callback/calldata.h>
#include <callback/signal.h>
#include <util/task.h>

#include <obs.hpp>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Nanoseconds a start may take before it counts as failed: 3 seconds for a local file, 15 for a
// network input.
constexpr uint64_t kLocalOpenNs = 3000000000ull;
constexpr uint64_t kNetworkOpenNs = 15000000000ull;

// One polled source. The stock state is the one last seen, so that a followed state the stock
// one does not know (an error) stays until the stock state moves.
struct Followed {
    // Owned by the table entry and released in forgetSource. Being weak, it does not keep a
    // followed source alive.
    obs_weak_source_t *weak = nullptr;
    // The state that tvc_source_media_get_state reports, which can differ from the stock one while
    // opening and after a failure.
    obs_media_state state = OBS_MEDIA_STATE_NONE;
    obs_media_state stock = OBS_MEDIA_STATE_NONE;
    bool opening = false;
    // On the clock of os_gettime_ns; it has a meaning only while opening is true.
    uint64_t deadline = 0;
    // Paused through the media calls, and the input the last start opened: a start of that same
    // input while paused is the resume, not an opening.
    bool paused = false;
    std::string input;
};

enum class Event { StateChanged, LoadBegins, Opened, Skipped };

// An event waiting to be raised. It owns one weak reference, which raiseTask releases, or
// queueRaises when the task cannot be queued. The state is the one at the time of the event, not
// at the time it is raised.
struct Raise {
    obs_weak_source_t *weak;
    Event event;
    obs_media_state state;
};

// Where both mutexes are needed, tickMutex is taken first and mutex inside it; keep that order, or
// two threads can block each other.
struct MediaTable {
    std::mutex mutex;
    std::unordered_map<obs_source_t *, Followed> followed;
    // Per source beside the poll: the network flag and the audio output flag.
    std::unordered_map<const obs_source_t *, bool> networkOff;
    std::unordered_map<const obs_source_t *, int> audioOutput;
    // Tick registration; never held while the poll waits on the table.
    std::mutex tickMutex;
    bool ticking = false;
    // Made by the first follow and shared by all followed sources. A single queue keeps their
    // events in the order they were queued.
    os_task_queue_t *raiser = nullptr;
};

MediaTable &table()
{
    static MediaTable *t = new MediaTable; // lives as long as the process: the poll may run late
    return *t;
}

// Runs the handlers on the calling thread, so call it with the table mutex released: a handler may
// ask for the media state, which takes that mutex.
void raiseOnSource(obs_source_t *source, Event event, obs_media_state state)
{
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    if (!handler)
        return;
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    switch (event) {
    case Event::StateChanged:
        calldata_set_int(&data, "state", state);
        signal_handler_signal(handler, "media_state_changed", &data);
        break;
    case Event::LoadBegins:
    case Event::Opened:
        // The two flags are opposites: a beginning load sends load true and is_open false, an
        // opened one the reverse.
        calldata_set_bool(&data, "load", event == Event::LoadBegins);
        calldata_set_bool(&data, "is_open", event == Event::Opened);
        signal_handler_signal(handler, "media_load", &data);
        break;
    case Event::Skipped: signal_handler_signal(handler, "media_skipped", &data); break;
    }
    calldata_free(&data);
}

void raiseTask(void *param)
{
    auto *raise = static_cast<Raise *>(param);
    // A source that went away before its turn gives null here; the event is dropped, but its weak
    // reference is still released below.
    if (obs_source_t *source = obs_weak_source_get_source(raise->weak)) {
        raiseOnSource(source, raise->event, raise->state);
        obs_source_release(source);
    }
    obs_weak_source_release(raise->weak);
    delete raise;
}

// Queues the events in order on the raising thread (never on the thread that polls: libobs
// holds its tick lock there, and handlers may create or release sources).
void queueRaises(os_task_queue_t *raiser, std::vector<Raise> &raises)
{
    for (Raise &raise : raises) {
        // The heap copy takes over the weak reference, so clearing the vector afterwards releases
        // nothing.
        auto *task = new Raise(raise);
        if (!raiser || !os_task_queue_queue_task(raiser, raiseTask, task)) {
            obs_weak_source_release(task->weak);
            delete task;
        }
    }
    raises.clear();
}

// Call it with the table mutex held and after f.state has its new value, because the event copies
// that value. The extra reference lets the event outlast the table entry.
void addEvent(std::vector<Raise> &raises, const Followed &f, Event event)
{
    obs_weak_source_addref(f.weak);
    raises.push_back({f.weak, event, f.state});
}

// Compares each followed source with what the last tick saw. A source that is opening waits for
// proof of playable media or for its deadline; the others just take over a stock state that has
// moved.
void poll(void *, float)
{
    MediaTable &t = table();
    std::vector<Raise> raises;
    const uint64_t now = os_gettime_ns();
    os_task_queue_t *raiser = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        raiser = t.raiser;
        for (auto &[source, f] : t.followed) {
            const obs_media_state stock = obs_source_media_get_state(source);
            if (f.opening) {
                // An input without a known duration, such as a live stream, counts as opened once
                // its time has passed 0.
                const bool opened = obs_source_media_get_duration(source) > 0 || obs_source_media_get_time(source) > 0;
                const bool over = stock == OBS_MEDIA_STATE_STOPPED || stock == OBS_MEDIA_STATE_ENDED ||
                                  stock == OBS_MEDIA_STATE_ERROR;
                // An ended or stopped state counts too, so a clip short enough to finish between
                // two ticks is reported as opened and not as failed.
                if (opened && (over || stock == OBS_MEDIA_STATE_PLAYING || stock == OBS_MEDIA_STATE_PAUSED)) {
                    f.opening = false;
                    f.state = stock;
                    addEvent(raises, f, Event::Opened);
                    addEvent(raises, f, Event::StateChanged);
                } else if (over || now >= f.deadline) {
                    // Reached when the stock state is over with neither duration nor time, or when
                    // the deadline has come: a local start at 10 s fails on the first tick from 13
                    // s on. Listeners get the skip first, then the end of the load, then the error
                    // state.
                    f.opening = false;
                    f.state = OBS_MEDIA_STATE_ERROR;
                    blog(LOG_WARNING, "media of '%s' did not open", obs_source_get_name(source));
                    addEvent(raises, f, Event::Skipped);
                    addEvent(raises, f, Event::Opened);
                    addEvent(raises, f, Event::StateChanged);
                }
                // Kept up to date during the opening as well. If an opening fails while the stock
                // state is stopped, the error then stays until the stock state becomes something
                // other than stopped.
                f.stock = stock;
                continue;
            }
            if (stock != f.stock) {
                f.stock = stock;
                // The stock state may only be catching up: when it turns to error after the poll
                // has already reported one, no second event is raised.
                if (stock != f.state) {
                    f.state = stock;
                    addEvent(raises, f, Event::StateChanged);
                }
            }
        }
    }
    // Done with the table mutex free; the raiser was copied under it above.
    queueRaises(raiser, raises);
}

// A start of the media: opening until the poll sees it play. The stock source also says its media
// started when it resumes from a pause; that start opens nothing.
void mediaStarted(void *, calldata_t *params)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    if (!source)
        return;
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    // Settings that are missing, or that never had "is_local_file" set, count as a local file and
    // so get the shorter deadline.
    const bool local = !settings || !obs_data_has_user_value(settings, "is_local_file") ||
                       obs_data_get_bool(settings, "is_local_file");
    const std::string input = settings ? obs_data_get_string(settings, local ? "local_file" : "input") : "";
    MediaTable &t = table();
    std::vector<Raise> raises;
    os_task_queue_t *raiser = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.followed.find(source);
        if (it == t.followed.end())
            return;
        Followed &f = it->second;
        // Pausing one file and starting another is an opening, although the source was paused;
        // only an unchanged input makes it a resume.
        const bool resumed = f.paused && input == f.input;
        // Cleared on both paths, so one pause can excuse only one start.
        f.paused = false;
        if (resumed)
            return;
        f.input = input;
        f.opening = true;
        // A start during an opening sets a fresh deadline and announces the load again.
        f.deadline = os_gettime_ns() + (local ? kLocalOpenNs : kNetworkOpenNs);
        f.state = OBS_MEDIA_STATE_OPENING;
        addEvent(raises, f, Event::LoadBegins);
        addEvent(raises, f, Event::StateChanged);
        raiser = t.raiser;
    }
    queueRaises(raiser, raises);
}

// Records the pause for mediaStarted, which alone reads it. The reported state is left to the
// poll.
void mediaPausedOrPlayed(bool paused, calldata_t *params)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    MediaTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.followed.find(source);
    if (it != t.followed.end())
        it->second.paused = paused;
}

void mediaPaused(void *, calldata_t *params)
{
    mediaPausedOrPlayed(true, params);
}

void mediaPlayed(void *, calldata_t *params)
{
    mediaPausedOrPlayed(false, params);
}

// Runs on "destroy" for a source in any of the three tables, followed or not. The tick callback is
// considered only when this call removed the last followed source.
void forgetSource(void *, calldata_t *params)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    MediaTable &t = table();
    bool stopTicking = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.networkOff.erase(source);
        t.audioOutput.erase(source);
        auto it = t.followed.find(source);
        if (it != t.followed.end()) {
            obs_weak_source_release(it->second.weak);
            t.followed.erase(it);
            stopTicking = t.followed.empty();
        }
    }
    if (!stopTicking)
        return;
    std::lock_guard<std::mutex> lock(t.tickMutex);
    // Looked up again under tickMutex, because another source may have been followed since the
    // first lock was released.
    bool empty = false;
    {
        std::lock_guard<std::mutex> tableLock(t.mutex);
        empty = t.followed.empty();
    }
    if (empty && t.ticking) {
        // The table mutex must be free here: libobs holds its tick lock while the poll waits for
        // that mutex, and removing the callback needs the tick lock.
        obs_remove_tick_callback(poll, nullptr);
        t.ticking = false;
    }
}

// Each source gets one "destroy" connection for the tables of this file.
void watchDestroy(obs_source_t *source)
{
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    // Disconnecting a callback that is not connected does nothing, so this also works on the first
    // call.
    signal_handler_disconnect(handler, "destroy", forgetSource, nullptr);
    signal_handler_connect(handler, "destroy", forgetSource, nullptr);
}

// Gives the handler with the media signals declared on it, or null for a null source, which
// callers use as their only null check.
signal_handler_t *declaredHandler(obs_source_t *source)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (handler)
        obs_source_declare_media_signals(source);
    return handler;
}

} // namespace

// Expects a source that is not null. Following it again returns early, so the signals below are
// connected once and the state is not reset.
void tvc_media_follow(obs_source_t *source)
{
    MediaTable &t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (t.followed.count(source))
            return;
        Followed f;
        // The reference passes to the table with the copy of f below, so it is not released here.
        f.weak = obs_source_get_weak_source(source);
        f.stock = f.state = obs_source_media_get_state(source);
        t.followed.emplace(source, f);
        if (!t.raiser)
            t.raiser = os_task_queue_create();
    }
    watchDestroy(source);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    signal_handler_connect(handler, "media_started", mediaStarted, nullptr);
    signal_handler_connect(handler, "media_pause", mediaPaused, nullptr);
    signal_handler_connect(handler, "media_play", mediaPlayed, nullptr);
    // Taken only after the table mutex has been released, so that adding the tick callback cannot
    // block against a running poll.
    std::lock_guard<std::mutex> lock(t.tickMutex);
    if (!t.ticking) {
        obs_add_tick_callback(poll, nullptr);
        t.ticking = true;
    }
}

enum obs_media_state tvc_source_media_get_state(obs_source_t *source)
{
    if (!source)
        return OBS_MEDIA_STATE_NONE;
    {
        MediaTable &t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.followed.find(source);
        if (it != t.followed.end())
            return it->second.state;
    }
    // Sources that are not followed get the plain stock state, asked for with the mutex released.
    return obs_source_media_get_state(source);
}

void obs_source_media_state_changed(obs_source_t *source)
{
    if (declaredHandler(source))
        raiseOnSource(source, Event::StateChanged, obs_source_media_get_state(source));
}

void obs_source_media_load(obs_source_t *source, bool load)
{
    if (declaredHandler(source))
        obs_source_signal_media_load(source, load, false);
}

void obs_source_properties_changed(obs_source_t *source)
{
    signal_handler_t *handler = declaredHandler(source);
    if (!handler)
        return;
    // Refreshes the stock properties first, then tells listeners of the media signal.
    obs_source_update_properties(source);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    signal_handler_signal(handler, "media_properties_changed", &data);
    calldata_free(&data);
}

void obs_source_set_audio_output_flag(obs_source_t *source, int flag)
{
    if (!source)
        return;
    MediaTable &t = table();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        t.audioOutput[source] = flag;
    }
    watchDestroy(source);
    // Flag 0 mutes the source and takes it off every mixer; any other value unmutes it and sets
    // the low six mixer bits (0x3f).
    obs_source_set_muted(source, flag == 0);
    obs_source_set_audio_mixers(source, flag == 0 ? 0 : 0x3f);
}

int obs_source_get_audio_output_flag(obs_source_t *source)
{
    MediaTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.audioOutput.find(source);
    // A source whose flag was never set reads as 1.
    return it == t.audioOutput.end() ? 1 : it->second;
}

void obs_source_media_restart_to_pos(obs_source_t *source, int, int64_t pos)
{
    if (!source)
        return;
    // The restart comes first, as it would undo an earlier seek. A position of 0 or less leaves
    // the media at its beginning.
    obs_source_media_restart(source);
    if (pos > 0)
        obs_source_media_set_time(source, pos);
}

void tvc_media_set_short_reconnect(obs_data_t *settings)
{
    // Changes only the given settings object; the caller has to apply it to a source.
    obs_data_set_int(settings, "reconnect_delay_sec", 1);
}

void tvc_media_forget_network_input(obs_source_t *source, const char *only_input)
{
    OBSDataAutoRelease settings = obs_source_get_settings(source);
    if (!settings || obs_data_get_bool(settings, "is_local_file") || !*obs_data_get_string(settings, "input"))
        return;
    // With only_input given, a source that has meanwhile moved to another input keeps it; null
    // clears whatever input is set.
    if (only_input && std::strcmp(obs_data_get_string(settings, "input"), only_input) != 0)
        return;
    // An update merges into the existing settings, so an object with just this key leaves the
    // other settings alone.
    OBSDataAutoRelease emptied = obs_data_create();
    obs_data_set_string(emptied, "input", "");
    obs_source_update(source, emptied);
}

void tvc_media_set_network_off(obs_source_t *source, bool off)
{
    signal_handler_t *handler = declaredHandler(source);
    if (!handler)
        return;
    {
        MediaTable &t = table();
        std::lock_guard<std::mutex> lock(t.mutex);
        // Stored before the signal goes out, so a handler that asks obs_source_get_network_off
        // gets the new value. The signal is raised on each call, even when the value is the same.
        t.networkOff[source] = off;
    }
    watchDestroy(source);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_bool(&data, "network_off", off);
    signal_handler_signal(handler, "network_changed", &data);
    calldata_free(&data);
}

bool obs_source_get_network_off(obs_source_t *source)
{
    MediaTable &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.networkOff.find(source);
    return it != t.networkOff.end() && it->second;
}

namespace {

std::mutex g_okMutex;
// Only the presence of a key counts: it means that the signal was already added to that source.
std::unordered_map<const obs_source_t *, bool> g_okDeclared;

void forgetOkDeclared(void *, calldata_t *params)
{
    std::lock_guard<std::mutex> lock(g_okMutex);
    g_okDeclared.erase(static_cast<obs_source_t *>(calldata_ptr(params, "source")));
}

} // namespace

void obs_source_properties_view_ok_button_enable(obs_source_t *source, bool enabled)
{
    signal_handler_t *handler = source ? obs_source_get_signal_handler(source) : nullptr;
    if (!handler)
        return;
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(g_okMutex);
        // The emplace succeeds only for a source not in the map yet, so one caller adds the
        // signal.
        first = g_okDeclared.emplace(source, true).second;
    }
    if (first) {
        signal_handler_add(handler, "void update_properties_ok_button_enable(ptr source, bool enable)");
        // Removes the mark with the source; otherwise a later source at the same address would be
        // taken as declared and never get the signal.
        signal_handler_connect(handler, "destroy", forgetOkDeclared, nullptr);
    }
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_bool(&data, "enable", enabled);
    signal_handler_signal(handler, "update_properties_ok_button_enable", &data);
    calldata_free(&data);
}

void obs_audio_output_get_info(uint32_t *samples_per_sec, enum speaker_layout *speakers)
{
    obs_audio_info info = {};
    // Without running audio the caller gets 0 and SPEAKERS_UNKNOWN. Either pointer may be null.
    const bool running = obs_get_audio_info(&info);
    if (samples_per_sec)
        *samples_per_sec = running ? info.samples_per_sec : 0;
    if (speakers)
        *speakers = running ? info.speakers : SPEAKERS_UNKNOWN;
}

// ---- hotkey flags
namespace {

struct HotkeyFlags {
    std::mutex mutex;
    std::unordered_map<obs_hotkey_id, uint32_t> flags;
    // The global handler the flags belong to. It is compared as a pointer, to tell one libobs
    // start from the next.
    signal_handler_t *watched = nullptr;
};

HotkeyFlags &hotkeyFlags()
{
    static HotkeyFlags h;
    return h;
}

void hotkeyUnregistered(void *, calldata_t *params)
{
    auto *key = static_cast<obs_hotkey_t *>(calldata_ptr(params, "key"));
    if (!key)
        return;
    HotkeyFlags &h = hotkeyFlags();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.flags.erase(obs_hotkey_get_id(key));
}

// The table belongs to one running libobs: a new start (a new global handler) empties it.
void watchHotkeys(HotkeyFlags &h)
{
    // Call it with h.mutex held, before the flags are touched. While libobs is not running there
    // is no handler, and the table stays as it is.
    signal_handler_t *global = obs_get_signal_handler();
    if (!global || global == h.watched)
        return;
    h.flags.clear();
    h.watched = global;
    signal_handler_connect(global, "hotkey_unregister", hotkeyUnregistered, nullptr);
}

} // namespace

void obs_hotkey_add_flags(obs_hotkey_id id, uint32_t flags)
{
    if (id == OBS_INVALID_HOTKEY_ID)
        return;
    HotkeyFlags &h = hotkeyFlags();
    std::lock_guard<std::mutex> lock(h.mutex);
    watchHotkeys(h);
    // Flags add up: 1 and then 4 give 5.
    h.flags[id] |= flags;
}

void obs_hotkey_remove_flags(obs_hotkey_id id, uint32_t flags)
{
    HotkeyFlags &h = hotkeyFlags();
    std::lock_guard<std::mutex> lock(h.mutex);
    watchHotkeys(h);
    auto it = h.flags.find(id);
    if (it == h.flags.end())
        return;
    it->second &= ~flags;
    // Removing the last bit drops the entry, which reads the same as a hotkey without flags: 0.
    if (!it->second)
        h.flags.erase(it);
}

uint32_t obs_hotkey_get_flags(obs_hotkey_id id)
{
    HotkeyFlags &h = hotkeyFlags();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Flags left from an earlier start are not reported. The reader only ignores them; the next
    // add or remove clears them.
    if (obs_get_signal_handler() != h.watched)
        return 0;
    auto it = h.flags.find(id);
    return it == h.flags.end() ? 0 : it->second;
}
