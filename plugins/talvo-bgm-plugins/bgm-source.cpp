/*
 * Runs a background-music input around one private ffmpeg_source child. The first update creates
 * the child, whose audio is relayed as this source's own and whose media signals feed back into
 * the select queue and playlist code. Stop, pause and seek calls on the outer source are passed to
 * the child, while restart, next and previous go to the selection code. Each video tick first
 * feeds the child its input and then composes the card that the render callback draws. Flags
 * shared between threads are read or written in short state_mutex scopes that end before libobs is
 * called.
 */
#include "bgm-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>
#include <util/platform.h>

#include <cstdlib>

namespace {

constexpr size_t kFileNameLength = 261;

// Capture callback on the play source; param is the context registered in ensurePlaySource. Muted
// blocks are dropped instead of forwarded, so muting the child silences this source too.
void audioRelay(void *param, obs_source_t *, const audio_data *audio, bool muted)
{
    auto *ctx = static_cast<bgm_source_context *>(param);
    if (ctx && !muted)
        obs_source_output_captured_audio(ctx->source, audio);
}

// Gate for the three signal handlers. It is false while no play source is published, so a signal
// raised between connecting the handlers and storing the pointer is ignored.
bool fromPlaySource(bgm_source_context *ctx, calldata_t *params)
{
    return ctx->play_source && calldata_ptr(params, "source") == ctx->play_source;
}

void playSourceLoad(void *data, calldata_t *params)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    if (fromPlaySource(ctx, params))
        obs_source_media_load(ctx->source, calldata_bool(params, "load"));
}

void playSourceSkipped(void *data, calldata_t *params)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    if (fromPlaySource(ctx, params))
        pop_opening(ctx);
}

void playSourceState(void *data, calldata_t *params)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    if (!fromPlaySource(ctx, params))
        return;
    // The state the change was about: a later one may have followed before this handler ran.
    long long state = 0;
    // A signal without a "state" value makes this return false, and the child's present state is
    // used instead.
    if (!calldata_get_int(params, "state", &state))
        state = bgm_media_state(ctx);
    bgm_play_source_state_changed(ctx, static_cast<obs_media_state>(state));
}

// Names and handlers are paired by index, and both the connect and the disconnect loop run to 3. A
// new signal needs an entry at the same position in both arrays and a new bound in both loops.
const char *const kPlaySignals[] = {"media_state_changed", "media_load", "media_skipped"};
const signal_callback_t kPlayHandlers[] = {playSourceState, playSourceLoad, playSourceSkipped};

// Creates the child once; later calls return at the first check. If creation fails, play_source
// stays null and the next update tries again.
void ensurePlaySource(bgm_source_context *ctx)
{
    if (ctx->play_source)
        return;
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_bool(settings, "bgm_source", true);
    obs_data_set_bool(settings, "looping", false);
    // Active for the source's whole life: each item it is given starts at its update.
    obs_data_set_bool(settings, "restart_on_activate", false);
    // Its own reconnect delay would hold a next song or a close for 10 s.
    tvc_media_set_short_reconnect(settings);
    obs_source_t *play = obs_source_create_private("ffmpeg_source", "talvo_bgm_play_source", settings);
    if (!play)
        return;
    // Must come before the connects: a libobs signal handler does not attach a callback to a
    // signal name it has not been told about.
    obs_source_declare_media_signals(play);
    obs_source_add_audio_capture_callback(play, audioRelay, ctx);
    signal_handler_t *handler = obs_source_get_signal_handler(play);
    for (size_t i = 0; i < 3; ++i)
        signal_handler_connect(handler, kPlaySignals[i], kPlayHandlers[i], ctx);
    // The child sits in no scene, so nothing else would make it active. destroy gives this
    // reference back with obs_source_dec_active.
    obs_source_inc_active(play);
    // Stored last, so a thread that reads a non-null pointer finds a child whose relay and
    // handlers are already attached.
    ctx->play_source = play;
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    auto *ctx = new bgm_source_context;
    ctx->source = source;
    // Cover square in card pixels: x runs from 62 to 192 and y from 56 to 186. On the 242-high
    // card that leaves 56 above and 56 below, so it is vertically centred.
    ctx->cover_layer.x = 62;
    ctx->cover_layer.y = 56;
    ctx->cover_layer.w = 130;
    ctx->cover_layer.h = 130;
    ctx->font_face = bgm_pick_font_face();
    // Monitor-only sends the audio to the monitoring device and keeps it out of the output mix.
    obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);
    // libobs defers updates of a video source to its graphics thread, so update runs after create
    // has returned the context, and the play source is made there.
    obs_source_update(source, settings);
    return ctx;
}

void destroy(void *data)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    // The cover layer may display the play source, so the card goes first, while that child still
    // exists.
    bgm_destroy_card(ctx);
    if (obs_source_t *play = ctx->play_source) {
        obs_source_media_stop(ctx->source);
        obs_source_dec_active(play);
        // The relay and the handlers hold a raw pointer to ctx. They are detached before the
        // delete below because releasing our reference need not end the child if someone else
        // still holds one.
        obs_source_remove_audio_capture_callback(play, audioRelay, ctx);
        signal_handler_t *handler = obs_source_get_signal_handler(play);
        for (size_t i = 0; i < 3; ++i)
            signal_handler_disconnect(handler, kPlaySignals[i], kPlayHandlers[i], ctx);
        ctx->play_source = nullptr;
        obs_source_release(play);
    }
    delete ctx;
}

void update(void *data, obs_data_t *settings)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    ensurePlaySource(ctx);
    const bool show = obs_data_get_bool(settings, "is_show");
    const bool sceneEnable = obs_data_get_bool(settings, "scene enable");
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        // Compared with the previous values so that the properties view is refreshed only on a
        // real change. With both flags false by default and in a new context, a first update with
        // default settings refreshes nothing; switching is_show on does so once.
        changed = show != ctx->is_show || sceneEnable != ctx->scene_enable;
        ctx->is_show = show;
        ctx->scene_enable = sceneEnable;
    }
    if (changed)
        obs_source_properties_changed(ctx->source);
    bgm_update_card_sources(ctx);
}

obs_properties_t *properties(void *data)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    obs_properties_t *props = obs_properties_create();
    // Properties can be requested without an instance; a null context then gives an empty list and
    // a count of 0. The list comes from the copy in the private settings, not from ctx->playlist,
    // so state_mutex is not needed here.
    OBSDataAutoRelease priv = ctx ? obs_source_get_private_settings(ctx->source) : nullptr;
    OBSDataArrayAutoRelease list = priv ? obs_data_get_array(priv, "play list") : nullptr;
    const size_t count = list ? obs_data_array_count(list) : 0;
    const std::string tipsName = std::to_string(count) + tvc::plugin::text("SongCount");
    obs_properties_add_tips(props, tipsName.c_str(), tvc::plugin::text("Tips"));
    obs_property_t *music = obs_properties_add_bgm_music_list(props, "music", tvc::plugin::text("PlayList"));
    obs_property_set_enabled(music, true);
    obs_property_music_group_clear(music);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease element = obs_data_array_item(list, i);
        const bgm_item item = read_item(element);
        // Both durations are stored as text; atoi turns an empty or non-numeric string into 0.
        obs_property_music_group_add_item(music, item.title.c_str(), item.producer.c_str(), item.music.c_str(),
                                          std::atoi(item.duration.c_str()), std::atoi(item.duration_type.c_str()), 0);
    }
    obs_properties_add_button(props, "open_button", tvc::plugin::text("Add.And.Edit"), nullptr);
    obs_properties_add_bool(props, "is_show", tvc::plugin::text("ShowMusicInfo"));
    obs_property_t *scene = obs_properties_add_bool(props, "scene enable", tvc::plugin::text("PlayWhenActivate"));
    obs_property_set_long_description(scene, tvc::plugin::text("PlayWhenActivate.ToolTip"));
    return props;
}

// Copies the selection under the lock and logs after releasing it. With nothing selected it logs
// nothing.
void logStop(bgm_source_context *ctx)
{
    std::string music;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        music = ctx->selected_music;
    }
    if (music.empty())
        return;
    char name[kFileNameLength];
    os_extract_file_name(music.c_str(), name, sizeof(name));
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "bgm: stop music. url is %s .", name);
}

} // namespace

// Gives NONE for a null context or before the child exists. A result of PLAYING or PAUSED
// therefore also tells the caller that play_source was set, which activate and deactivate rely on.
obs_media_state bgm_media_state(bgm_source_context *ctx)
{
    return ctx && ctx->play_source ? tvc_source_media_get_state(ctx->play_source) : OBS_MEDIA_STATE_NONE;
}

void bgm_notify(bgm_source_context *ctx)
{
    obs_source_media_state_changed(ctx->source);
}

void bgm_notify_state(bgm_source_context *ctx, obs_media_state state)
{
    // Signalling an undeclared name reaches no handler, so the declaration comes first. Handlers
    // run inside signal_handler_signal, which is why the calldata can be freed right after it.
    obs_source_declare_media_signals(ctx->source);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", ctx->source);
    calldata_set_int(&data, "state", state);
    signal_handler_signal(obs_source_get_signal_handler(ctx->source), "media_state_changed", &data);
    calldata_free(&data);
}

bool bgm_media_is_update_done(void *data)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    return ctx->play_source && obs_source_media_is_update_done(ctx->play_source);
}

// Returns a new object that the caller must release. The three play-mode flags come from the
// private settings, and a missing one reads as false; "scene enable" is the value the last update
// applied.
obs_data_t *bgm_get_props_params(void *data)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    obs_data_t *params = obs_data_create();
    for (const char *key : {"is_loop", "play in order", "random play"})
        obs_data_set_bool(params, key, obs_data_get_bool(priv, key));
    bool sceneEnable = false;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        sceneEnable = ctx->scene_enable;
    }
    obs_data_set_bool(params, "scene enable", sceneEnable);
    return params;
}

obs_source_info bgm_source_info()
{
    obs_source_info info = {};
    info.id = "talvo_bgm_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Stock libobs passes media calls only to a source that says it is controllable.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_CONTROLLABLE_MEDIA;
    info.icon_type = static_cast<obs_icon_type>(3001);
    info.get_name = [](void *) { return tvc::plugin::text("TalvoBGMPlugins"); };
    info.create = create;
    info.destroy = destroy;
    info.get_width = [](void *data) { return static_cast<bgm_source_context *>(data)->width; };
    info.get_height = [](void *data) { return static_cast<bgm_source_context *>(data)->height; };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_bool(settings, "is_show", false);
        obs_data_set_default_bool(settings, "scene enable", false);
        obs_data_add_flags(settings, 1);
    };
    info.get_properties = properties;
    info.update = update;
    info.activate = [](void *data) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        // Resumes only when the flag set by deactivate is there; a paused item without it stays
        // paused.
        if (bgm_media_state(ctx) == OBS_MEDIA_STATE_PAUSED && ctx->paused_by_deactivate) {
            obs_source_media_play_pause(ctx->play_source, false);
            ctx->paused_by_deactivate = false;
        }
    };
    info.deactivate = [](void *data) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        bool sceneEnable = false;
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            sceneEnable = ctx->scene_enable;
        }
        // With "scene enable" off, the music plays on while the source is inactive. An item that
        // is opening or already paused is left alone and does not set the flag, so activate will
        // not start it.
        if (sceneEnable && bgm_media_state(ctx) == OBS_MEDIA_STATE_PLAYING) {
            obs_source_media_play_pause(ctx->play_source, true);
            ctx->paused_by_deactivate = true;
        }
    };
    info.video_tick = [](void *data, float) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        bgm_feed_play_source(ctx);
        bgm_compose_card(ctx);
    };
    info.video_render = [](void *data, gs_effect_t *) { bgm_render_card(static_cast<bgm_source_context *>(data)); };
    info.media_play_pause = [](void *data, bool pause) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        if (ctx->play_source)
            obs_source_media_play_pause(ctx->play_source, pause);
    };
    info.media_restart = [](void *data) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        // Selects the item first, then passes the source its own settings again. The values do not
        // change, but the update runs ensurePlaySource and bgm_update_card_sources once more.
        select_for_play(ctx);
        OBSDataAutoRelease settings = obs_source_get_settings(ctx->source);
        obs_source_update(ctx->source, settings);
    };
    info.media_stop = [](void *data) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            // Set before the child is told to stop, so a state change raised by that stop already
            // finds the flag in place.
            ctx->stopped = true;
        }
        if (ctx->play_source)
            obs_source_media_stop(ctx->play_source);
        logStop(ctx);
    };
    info.media_next = [](void *data) { bgm_next(static_cast<bgm_source_context *>(data)); };
    info.media_previous = [](void *data) { bgm_previous(static_cast<bgm_source_context *>(data)); };
    // Duration and time both read 0 until the first update has created the child.
    info.media_get_duration = [](void *data) -> int64_t {
        auto *ctx = static_cast<bgm_source_context *>(data);
        return ctx->play_source ? obs_source_media_get_duration(ctx->play_source) : 0;
    };
    info.media_get_time = [](void *data) -> int64_t {
        auto *ctx = static_cast<bgm_source_context *>(data);
        return ctx->play_source ? obs_source_media_get_time(ctx->play_source) : 0;
    };
    info.media_set_time = [](void *data, int64_t ms) {
        auto *ctx = static_cast<bgm_source_context *>(data);
        if (ctx->play_source)
            obs_source_media_set_time(ctx->play_source, ms);
    };
    info.media_get_state = [](void *data) { return bgm_media_state(static_cast<bgm_source_context *>(data)); };
    return info;
}
