#include "obs-ext-outputs.h"
#include "obs-ext-output-tables_p.h"

#include "obs-ext-watermark.h"

#include <media-io/audio-io.h>
#include <media-io/video-io.h>

#include <obs.h>
#include <util/platform.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<uint64_t> g_availableCalls{0};
std::atomic<uint64_t> g_id3v2Clears{0};
std::atomic<bool> g_watermarkRefresh{false};
std::atomic<uint64_t> g_guardedHolds{0};

// How long a stop waits for the media threads to reach their holds, and how long a thread stays
// held at most: a frame is 33 ms at 30 frames a second, a stop a few milliseconds.
constexpr auto kReachLimit = std::chrono::seconds(2);
constexpr auto kHoldLimit = std::chrono::seconds(5);

// libobs's video and audio threads each run their frame callbacks one after the other under the
// lock of their input list: while a thread sits in a callback of ours, none of the others runs.
struct MediaHold {
    std::mutex mutex;
    std::condition_variable changed;
    bool videoHeld = false;
    bool audioHeld = false;
    bool released = false;
};

// Once per stop: after the release the callback only returns until it is disconnected.
void holdThread(MediaHold *hold, bool MediaHold::*held, const char *which)
{
    std::unique_lock<std::mutex> lock(hold->mutex);
    if (hold->released || hold->*held)
        return;
    hold->*held = true;
    hold->changed.notify_all();
    if (!hold->changed.wait_for(lock, kHoldLimit, [hold]() { return hold->released; }))
        blog(LOG_WARNING, "[output stop] the %s thread goes on before the stop has returned", which);
}

void holdVideo(void *param, struct video_data *)
{
    holdThread(static_cast<MediaHold *>(param), &MediaHold::videoHeld, "video");
}

void holdAudio(void *param, size_t, struct audio_data *)
{
    holdThread(static_cast<MediaHold *>(param), &MediaHold::audioHeld, "audio");
}

void stopNow(obs_output_t *output, bool force)
{
    if (force)
        obs_output_force_stop(output);
    else
        obs_output_stop(output);
}

// A value per output, keyed by a weak reference. The weak reference only compares addresses, so
// the entries of destroyed outputs are dropped before every lookup: a new output at the same
// address must not inherit a value.
template <typename T>
class OutputTable {
public:
    // f(T *) under the table's lock, with the output's value; with none, null, or when add is
    // set, a new value of T's default.
    template <typename F>
    auto visit(obs_output_t *output, bool add, F f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        prune();
        for (Entry &entry : m_entries) {
            if (obs_weak_output_references_output(entry.weak, output))
                return f(&entry.value);
        }
        if (!add)
            return f(static_cast<T *>(nullptr));
        m_entries.push_back({obs_output_get_weak_output(output), T()});
        return f(&m_entries.back().value);
    }
    void pruneGone()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        prune();
    }

private:
    struct Entry {
        obs_weak_output_t *weak;
        T value;
    };
    void prune()
    {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            obs_output_t *alive = obs_weak_output_get_output(it->weak);
            if (alive) {
                obs_output_release(alive);
                ++it;
            } else {
                obs_weak_output_release(it->weak);
                it = m_entries.erase(it);
            }
        }
    }
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

class OutputFlags {
public:
    void set(obs_output_t *output, bool value)
    {
        m_table.visit(output, true, [value](bool *flag) { *flag = value; });
    }
    bool get(obs_output_t *output)
    {
        return m_table.visit(output, false, [](const bool *flag) { return flag && *flag; });
    }
    void pruneGone() { m_table.pruneGone(); }

private:
    OutputTable<bool> m_table;
};

OutputFlags &immersiveFlags()
{
    static OutputFlags flags;
    return flags;
}

OutputFlags &internalStops()
{
    static OutputFlags flags;
    return flags;
}

// ---- starts of FFmpeg's output, whose connect runs on a thread of its own

std::atomic<uint64_t> g_startWaits{0};

// How long a start waits for an earlier connect to end: a local file opens in milliseconds.
constexpr auto kConnectEndLimit = std::chrono::seconds(2);

struct StartState {
    obs_weak_output_t *weak = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool starting = false;       // from the start call to the end of its connect thread
    bool inStartCall = false;
    std::thread::id caller;
    bool activated = false;      // the connect opened the output ("activate" came)
    bool stopPending = false;
    bool forcePending = false;
    ~StartState() { obs_weak_output_release(weak); }
};

// The start states of the outputs guarded so far.
class StartStates {
public:
    std::shared_ptr<StartState> find(obs_output_t *output)
    {
        return m_table.visit(output, false,
                             [](const std::shared_ptr<StartState> *state) { return state ? *state : nullptr; });
    }
    // With the first, the signals that watch the connect thread are connected, once per output.
    std::shared_ptr<StartState> get(obs_output_t *output, signal_callback_t onActivate, signal_callback_t onStop)
    {
        bool made = false;
        std::shared_ptr<StartState> state = m_table.visit(output, true, [&](std::shared_ptr<StartState> *known) {
            if (!*known) {
                *known = std::make_shared<StartState>();
                (*known)->weak = obs_output_get_weak_output(output);
                made = true;
            }
            return *known;
        });
        if (made) {
            signal_handler_t *signals = obs_output_get_signal_handler(output);
            signal_handler_connect(signals, "activate", onActivate, nullptr);
            signal_handler_connect(signals, "stop", onStop, nullptr);
        }
        return state;
    }
    void pruneGone() { m_table.pruneGone(); }

private:
    OutputTable<std::shared_ptr<StartState>> m_table;
};

StartStates &startStates()
{
    static StartStates states;
    return states;
}

bool startsOnConnectThread(obs_output_t *output)
{
    const char *id = obs_output_get_id(output);
    return id && std::strcmp(id, "ffmpeg_output") == 0;
}

void stopGuarded(obs_output_t *output, bool force);

// The connect thread has returned from its work: a stop asked meanwhile is carried out now.
void connectEnded(const std::shared_ptr<StartState> &state)
{
    bool stop = false;
    bool force = false;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        stop = state->stopPending && state->activated;
        force = state->forcePending;
        state->stopPending = state->forcePending = false;
    }
    if (stop) {
        obs_output_t *output = obs_weak_output_get_output(state->weak);
        if (output) {
            blog(LOG_INFO, "[output start] '%s' has started: the stop asked meanwhile follows",
                 obs_output_get_name(output));
            stopGuarded(output, force);
            obs_output_release(output);
        }
    }
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->starting = false;
        state->stopPending = state->forcePending = false;
    }
    state->changed.notify_all();
}

// Ends with the connect thread, after the output's own code on it has returned.
thread_local bool t_connectEnding = false;
struct ConnectThreadEnd {
    std::vector<std::shared_ptr<StartState>> states;
    ~ConnectThreadEnd()
    {
        t_connectEnding = true;
        for (const std::shared_ptr<StartState> &state : states)
            connectEnded(state);
    }
};
thread_local ConnectThreadEnd t_connectThreadEnd;

// "activate" (the connect opened the output) or "stop" of a guarded output, on whichever thread
// raises it; libobs raises "activate" before it marks the output active.
void onConnectSignal(calldata_t *params, bool activated)
{
    if (t_connectEnding)
        return;
    obs_output_t *output = static_cast<obs_output_t *>(calldata_ptr(params, "output"));
    std::shared_ptr<StartState> state = output ? startStates().find(output) : nullptr;
    if (!state)
        return;
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->starting || state->caller == std::this_thread::get_id())
        return;
    state->activated = activated;
    if (state->inStartCall) {
        ++g_startWaits;
        if (!state->changed.wait_for(lock, kHoldLimit, [&state]() { return !state->inStartCall; }))
            blog(LOG_WARNING, "[output start] '%s' connects before its start call has returned",
                 obs_output_get_name(output));
    }
    std::vector<std::shared_ptr<StartState>> &watched = t_connectThreadEnd.states;
    if (std::find(watched.begin(), watched.end(), state) == watched.end())
        watched.push_back(state);
}

void onConnectActivate(void *, calldata_t *params)
{
    onConnectSignal(params, true);
}

void onConnectStop(void *, calldata_t *params)
{
    onConnectSignal(params, false);
}

// A stop asked while the connect runs is kept for its end; true when so.
bool keepStopForConnect(obs_output_t *output, bool force)
{
    std::shared_ptr<StartState> state = startStates().find(output);
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    if (!state->starting || t_connectEnding)
        return false;
    state->stopPending = true;
    state->forcePending = state->forcePending || force;
    blog(LOG_INFO, "[output stop] '%s' is still starting: it stops once started", obs_output_get_name(output));
    return true;
}

bool isRegisteredEncoder(const char *id)
{
    const char *type = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i) {
        if (type && std::strcmp(type, id) == 0)
            return true;
    }
    return false;
}

// The FFmpeg codec name of a hardware type ("h264_nvenc", "hevc_vaapi"), empty for others.
std::string hardwareCodecName(const char *id, bool *vaapi)
{
    const bool nvenc = std::strstr(id, "nvenc") != nullptr;
    *vaapi = std::strstr(id, "vaapi") != nullptr;
    if (!nvenc && !*vaapi)
        return {};
    const char *codec = obs_get_encoder_codec(id);
    std::string base = codec && *codec ? codec : "h264";
    return base + (nvenc ? "_nvenc" : "_vaapi");
}

bool hardwareOpens(obs_encoder_t *encoder, const std::string &codecName, bool vaapi)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec)
        return false;
    if (vaapi) {
        // The encoder needs a device first; without one FFmpeg cannot open it.
        AVBufferRef *device = nullptr;
        obs_data_t *settings = obs_encoder_get_settings(encoder);
        const char *path = settings ? obs_data_get_string(settings, "vaapi_device") : nullptr;
        const int result = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, path && *path ? path : nullptr,
                                                  nullptr, 0);
        obs_data_release(settings);
        av_buffer_unref(&device);
        return result >= 0;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return false;
    const uint32_t width = obs_encoder_get_width(encoder);
    const uint32_t height = obs_encoder_get_height(encoder);
    context->width = width ? int(width) : 1280;
    context->height = height ? int(height) : 720;
    context->time_base = AVRational{1, 30};
    context->framerate = AVRational{30, 1};
    context->pix_fmt = AV_PIX_FMT_NV12;
    context->bit_rate = 2500000;
    const bool opened = avcodec_open2(context, codec, nullptr) >= 0;
    avcodec_free_context(&context);
    return opened;
}

// A media file FFmpeg can open and find streams in.
bool mediaOpens(const char *path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
        return false;
    const bool ok = avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0;
    avformat_close_input(&format);
    return ok;
}

// Above every channel the program uses, so the clip covers the whole picture.
constexpr uint32_t kOutroChannel = MAX_CHANNELS - 1;

struct Outro {
    std::mutex mutex;
    bool active = false;
    std::thread worker;
    // The worker's wake-up; of the standard library, so nothing of libobs's memory outlives it.
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool woken = false;
    std::atomic<bool> outputStopped{false};
    obs_output_t *output = nullptr;
    obs_source_t *scene = nullptr;
    obs_source_t *media = nullptr;
    // At exit a finished worker is still joinable; it is left to end with the process.
    ~Outro()
    {
        if (worker.joinable())
            worker.detach();
    }
};

Outro &outro()
{
    static Outro state;
    return state;
}

void wakeOutro()
{
    Outro &state = outro();
    {
        std::lock_guard<std::mutex> lock(state.wakeMutex);
        state.woken = true;
    }
    state.wakeCondition.notify_all();
}

void onMediaEnded(void *, calldata_t *)
{
    wakeOutro();
}

void onOutputStop(void *, calldata_t *)
{
    outro().outputStopped = true;
    wakeOutro();
}

void onOutputStart(void *, calldata_t *params)
{
    internalStops().set(static_cast<obs_output_t *>(calldata_ptr(params, "output")), false);
}

void runOutro(uint64_t timeoutUs)
{
    Outro &state = outro();
    {
        std::unique_lock<std::mutex> lock(state.wakeMutex);
        const auto woken = [&state] { return state.woken; };
        if (timeoutUs > 0)
            state.wakeCondition.wait_for(lock, std::chrono::microseconds(timeoutUs), woken);
        else
            state.wakeCondition.wait(lock, woken);
    }

    if (!state.outputStopped) {
        blog(LOG_INFO, "[outro] the clip has ended or timed out: stopping the stream output");
        internalStops().set(state.output, true);
        obs_output_stop(state.output);
    }
    // The clip stays on the picture until the stream has sent its last frame.
    while (obs_output_active(state.output))
        os_sleep_ms(20);

    obs_source_t *current = obs_get_output_source(kOutroChannel);
    if (current == state.scene)
        obs_set_output_source(kOutroChannel, nullptr);
    obs_source_release(current);
    signal_handler_disconnect(obs_source_get_signal_handler(state.media), "media_ended", onMediaEnded, nullptr);
    signal_handler_t *outputSignals = obs_output_get_signal_handler(state.output);
    signal_handler_disconnect(outputSignals, "stop", onOutputStop, nullptr);

    std::lock_guard<std::mutex> lock(state.mutex);
    obs_source_release(state.media);
    obs_source_release(state.scene);
    obs_output_release(state.output);
    state.media = state.scene = nullptr;
    state.output = nullptr;
    state.active = false;
}

bool findActiveStream(void *param, obs_output_t *output)
{
    if (!(obs_output_get_flags(output) & OBS_OUTPUT_SERVICE) || !obs_output_active(output))
        return true;
    *static_cast<obs_output_t **>(param) = obs_output_get_ref(output);
    return false;
}

// A private scene of the base size: black, with the clip scaled into it, centred.
obs_source_t *makeOutroScene(obs_source_t *media)
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi))
        return nullptr;
    obs_scene_t *scene = obs_scene_create_private("tvc_outro_scene");
    obs_data_t *colour = obs_data_create();
    obs_data_set_int(colour, "color", 0xff000000);
    obs_data_set_int(colour, "width", ovi.base_width);
    obs_data_set_int(colour, "height", ovi.base_height);
    obs_source_t *background = obs_source_create_private("color_source_v3", "tvc_outro_background", colour);
    obs_data_release(colour);
    if (background) {
        obs_scene_add(scene, background);
        obs_source_release(background);
    }
    obs_sceneitem_t *item = obs_scene_add(scene, media);
    vec2 bounds;
    vec2_set(&bounds, float(ovi.base_width), float(ovi.base_height));
    obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_SCALE_INNER);
    obs_sceneitem_set_bounds_alignment(item, OBS_ALIGN_CENTER);
    obs_sceneitem_set_bounds(item, &bounds);
    return obs_scene_get_source(scene);
}

} // namespace

bool obs_encoder_avaliable(obs_encoder_t *encoder)
{
    ++g_availableCalls;
    if (!encoder)
        return false;
    const char *id = obs_encoder_get_id(encoder);
    if (!id || !isRegisteredEncoder(id)) {
        blog(LOG_WARNING, "[encoder] type '%s' is not registered", id ? id : "");
        return false;
    }
    bool vaapi = false;
    const std::string codec = hardwareCodecName(id, &vaapi);
    if (codec.empty())
        return true;
    const bool opens = hardwareOpens(encoder, codec, vaapi);
    if (!opens)
        blog(LOG_WARNING, "[encoder] FFmpeg cannot open '%s' for '%s' here", codec.c_str(), id);
    return opens;
}

uint64_t obs_encoder_avaliable_calls(void)
{
    return g_availableCalls.load();
}

bool obs_outro_activate(const char *path, uint64_t timeout_us)
{
    if (!path || !*path || !mediaOpens(path)) {
        blog(LOG_WARNING, "[outro] the outro file does not open");
        return false;
    }
    Outro &state = outro();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.active)
        return false;
    obs_output_t *output = nullptr;
    obs_enum_outputs(findActiveStream, &output);
    if (!output)
        return false;

    obs_data_t *settings = obs_data_create();
    obs_data_set_bool(settings, "is_local_file", true);
    obs_data_set_string(settings, "local_file", path);
    obs_data_set_bool(settings, "looping", false);
    obs_data_set_bool(settings, "restart_on_activate", true);
    obs_data_set_bool(settings, "clear_on_media_end", false);
    obs_data_set_bool(settings, "hw_decode", false);
    obs_source_t *media = obs_source_create_private("ffmpeg_source", "tvc_outro_media", settings);
    obs_data_release(settings);
    obs_source_t *scene = media ? makeOutroScene(media) : nullptr;
    if (!scene) {
        obs_source_release(media);
        obs_output_release(output);
        return false;
    }

    if (state.worker.joinable())
        state.worker.join();
    {
        std::lock_guard<std::mutex> lock(state.wakeMutex);
        state.woken = false;
    }
    state.outputStopped = false;
    state.output = output;
    state.scene = scene;
    state.media = media;
    state.active = true;
    signal_handler_connect(obs_source_get_signal_handler(media), "media_ended", onMediaEnded, nullptr);
    signal_handler_t *outputSignals = obs_output_get_signal_handler(output);
    signal_handler_connect(outputSignals, "stop", onOutputStop, nullptr);
    // Once per output: a later start clears the mark of an outro's stop.
    signal_handler_disconnect(outputSignals, "start", onOutputStart, nullptr);
    signal_handler_connect(outputSignals, "start", onOutputStart, nullptr);
    obs_set_output_source(kOutroChannel, scene);
    blog(LOG_INFO, "[outro] playing on the stream, time-out %llu us", static_cast<unsigned long long>(timeout_us));
    state.worker = std::thread(runOutro, timeout_us);
    return true;
}

bool obs_outro_is_active(void)
{
    std::lock_guard<std::mutex> lock(outro().mutex);
    return outro().active;
}

bool obs_output_stopped_internal(obs_output_t *output)
{
    return output && internalStops().get(output);
}

void obs_output_stop_guarded(obs_output_t *output, bool force)
{
    if (!output || keepStopForConnect(output, force))
        return;
    stopGuarded(output, force);
}

bool obs_output_start_guarded(obs_output_t *output)
{
    if (!output)
        return false;
    if (!startsOnConnectThread(output))
        return obs_output_start(output);
    std::shared_ptr<StartState> state = startStates().get(output, onConnectActivate, onConnectStop);
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        if (!state->changed.wait_for(lock, kConnectEndLimit, [&state]() { return !state->starting; })) {
            blog(LOG_WARNING, "[output start] '%s' is still connecting", obs_output_get_name(output));
            return false;
        }
        state->starting = true;
        state->inStartCall = true;
        state->caller = std::this_thread::get_id();
        state->activated = false;
        state->stopPending = state->forcePending = false;
    }
    const bool started = obs_output_start(output);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        // The caller stays noted: its own signals are not the connect thread's.
        state->inStartCall = false;
        if (!started)
            state->starting = false;
    }
    state->changed.notify_all();
    return started;
}

bool obs_output_starting(obs_output_t *output)
{
    std::shared_ptr<StartState> state = output ? startStates().find(output) : nullptr;
    if (!state)
        return false;
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->starting;
}

uint64_t obs_output_start_guarded_waits(void)
{
    return g_startWaits.load();
}

namespace {

void stopGuarded(obs_output_t *output, bool force)
{
    const uint32_t flags = obs_output_get_flags(output);
    if ((flags & OBS_OUTPUT_ENCODED) || !obs_output_active(output)) {
        stopNow(output, force);
        return;
    }
    video_t *video = (flags & OBS_OUTPUT_VIDEO) ? obs_output_video(output) : nullptr;
    audio_t *audio = (flags & OBS_OUTPUT_AUDIO) ? obs_output_audio(output) : nullptr;
    MediaHold hold;
    // Callbacks without a conversion of their own: the threads' native formats cost nothing.
    const bool onVideo = video && video_output_connect(video, nullptr, holdVideo, &hold);
    const bool onAudio = audio && audio_output_connect(audio, 0, nullptr, holdAudio, &hold);
    {
        std::unique_lock<std::mutex> lock(hold.mutex);
        const bool reached = hold.changed.wait_for(lock, kReachLimit, [&]() {
            return (!onVideo || hold.videoHeld) && (!onAudio || hold.audioHeld);
        });
        if (!reached)
            blog(LOG_WARNING, "[output stop] '%s' stops before its media threads are held",
                 obs_output_get_name(output));
        else if (onVideo || onAudio)
            ++g_guardedHolds;
    }
    stopNow(output, force);
    {
        std::lock_guard<std::mutex> lock(hold.mutex);
        hold.released = true;
    }
    hold.changed.notify_all();
    // Each disconnect waits for the thread to leave its callbacks, so the hold outlives them.
    if (onVideo)
        video_output_disconnect(video, holdVideo, &hold);
    if (onAudio)
        audio_output_disconnect(audio, 0, holdAudio, &hold);
}

} // namespace

void obs_ext_prune_output_flags()
{
    immersiveFlags().pruneGone();
    internalStops().pruneGone();
    startStates().pruneGone();
}

void obs_ext_release_gone_outputs(void)
{
    obs_ext_prune_output_flags();
    obs_ext_prune_replay_outputs();
    obs_ext_prune_start_rates();
}

uint64_t obs_output_stop_guarded_holds(void)
{
    return g_guardedHolds.load();
}

void mi_clear_id3v2_queue(void)
{
    ++g_id3v2Clears;
}

uint64_t mi_clear_id3v2_queue_calls(void)
{
    return g_id3v2Clears.load();
}

void obs_watermark_set_refresh(bool refresh)
{
    g_watermarkRefresh = refresh;
    // No output needs the picture any more: the program view shows it no longer, and the next
    // broadcast's policy puts it back.
    if (refresh)
        obs_watermark_update(nullptr);
}

bool obs_watermark_get_refresh(void)
{
    return g_watermarkRefresh.load();
}

void obs_output_set_immersive_audio(obs_output_t *output, bool immersive)
{
    if (output)
        immersiveFlags().set(output, immersive);
}

bool obs_output_get_immersive_audio(obs_output_t *output)
{
    return output && immersiveFlags().get(output);
}
