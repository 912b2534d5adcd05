#include "obs-ext-canvas.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr const char *kSourceId = "tvc_scene_canvas";
constexpr uint32_t kCanvasChannel = MAX_CHANNELS - 3;
constexpr uint64_t kAdapterLuid = 0x10de0001;

struct Canvas {
    gs_texture_t *texture = nullptr;
    bool committed = false;
};

// Scenes whose end is watched; an entry stays until the scene ends, so each is watched once.
std::mutex g_watchMutex;
std::map<obs_scene_t *, bool> g_watched;

// Lock order: the graphics context first, then this table.
std::mutex g_mutex;
std::map<obs_scene_t *, Canvas> g_canvases;
std::atomic<uint64_t> g_luid{kAdapterLuid};

void dropCanvas(obs_scene_t *scene)
{
    obs_enter_graphics();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_canvases.find(scene);
        if (it != g_canvases.end()) {
            gs_texture_destroy(it->second.texture);
            g_canvases.erase(it);
        }
    }
    obs_leave_graphics();
}

void sceneDestroyed(void *, calldata_t *data)
{
    obs_source_t *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
    obs_scene_t *scene = obs_scene_from_source(source);
    dropCanvas(scene);
    std::lock_guard<std::mutex> lock(g_watchMutex);
    g_watched.erase(scene);
}

// What channel 0 holds, followed through libobs's channel signal: a channel's render may not ask
// libobs for its channels (that lock is held while they render).
std::mutex g_programMutex;
obs_weak_source_t *g_program = nullptr;
signal_handler_t *g_watchedCore = nullptr;

void setProgram(obs_source_t *source)
{
    obs_weak_source_t *weak = source ? obs_source_get_weak_source(source) : nullptr;
    std::lock_guard<std::mutex> lock(g_programMutex);
    obs_weak_source_release(g_program);
    g_program = weak;
}

void channelChanged(void *, calldata_t *data)
{
    if (calldata_int(data, "channel") == 0)
        setProgram(static_cast<obs_source_t *>(calldata_ptr(data, "source")));
}

void watchProgram()
{
    signal_handler_t *core = obs_get_signal_handler();
    if (core == g_watchedCore)
        return;
    g_watchedCore = core;
    signal_handler_connect(core, "channel_change", channelChanged, nullptr);
    obs_source_t *current = obs_get_output_source(0);
    setProgram(current);
    obs_source_release(current);
}

// The scene the program shows: channel 0's scene, or the scene a transition there shows now.
obs_scene_t *programScene(obs_source_t **held)
{
    obs_source_t *channel = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_programMutex);
        channel = obs_weak_source_get_source(g_program);
    }
    if (channel && obs_source_get_type(channel) == OBS_SOURCE_TYPE_TRANSITION) {
        obs_source_t *active = obs_transition_get_active_source(channel);
        obs_source_release(channel);
        channel = active;
    }
    *held = channel;
    return channel ? obs_scene_from_source(channel) : nullptr;
}

const char *sourceName(void *)
{
    return "Scene canvas";
}

void *sourceCreate(obs_data_t *, obs_source_t *source)
{
    return source;
}

void sourceDestroy(void *) {}

uint32_t baseWidth(void *)
{
    obs_video_info ovi = {};
    return obs_get_video_info(&ovi) ? ovi.base_width : 0;
}

uint32_t baseHeight(void *)
{
    obs_video_info ovi = {};
    return obs_get_video_info(&ovi) ? ovi.base_height : 0;
}

// The entry of the scene; for a private copy of a scene (what the program shows in studio mode)
// without one of its own, the entry of the scene it copies, which has its name. Under g_mutex.
std::map<obs_scene_t *, Canvas>::iterator canvasOf(obs_scene_t *scene)
{
    auto it = scene ? g_canvases.find(scene) : g_canvases.end();
    obs_source_t *source = scene ? obs_scene_get_source(scene) : nullptr;
    if (it != g_canvases.end() || !source || !obs_obj_is_private(source))
        return it;
    const char *name = obs_source_get_name(source);
    for (auto other = g_canvases.begin(); other != g_canvases.end(); ++other) {
        const char *otherName = obs_source_get_name(obs_scene_get_source(other->first));
        if (name && otherName && strcmp(name, otherName) == 0)
            return other;
    }
    return g_canvases.end();
}

// Inside the graphics context: the scene's canvas over the current target, at the base size.
void drawCanvas(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = canvasOf(scene);
    if (it == g_canvases.end() || !it->second.texture)
        return;
    const bool previousSrgb = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(false);
    gs_blend_state_push();
    // The canvas is premultiplied.
    gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t *image = gs_effect_get_param_by_name(effect, "image");
    while (gs_effect_loop(effect, "Draw")) {
        gs_effect_set_texture(image, it->second.texture);
        gs_draw_sprite(it->second.texture, 0, baseWidth(nullptr), baseHeight(nullptr));
    }
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(previousSrgb);
}

void sourceRender(void *, gs_effect_t *)
{
    obs_source_t *held = nullptr;
    drawCanvas(programScene(&held));
    obs_source_release(held);
}

void registerSource()
{
    if (obs_get_source_output_flags(kSourceId) != 0)
        return;
    obs_source_info info = {};
    info.id = kSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_CAP_DISABLED;
    info.get_name = sourceName;
    info.create = sourceCreate;
    info.destroy = sourceDestroy;
    info.get_width = baseWidth;
    info.get_height = baseHeight;
    info.video_render = sourceRender;
    obs_register_source(&info);
}

void ensureOnChannel()
{
    obs_source_t *current = obs_get_output_source(kCanvasChannel);
    const bool ours = current && strcmp(obs_source_get_id(current), kSourceId) == 0;
    obs_source_release(current);
    if (ours)
        return;
    watchProgram();
    registerSource();
    // The channel keeps the only reference, so libobs's shutdown releases it.
    obs_source_t *source = obs_source_create_private(kSourceId, kSourceId, nullptr);
    obs_set_output_source(kCanvasChannel, source);
    obs_source_release(source);
}

} // namespace

void obs_scene_update_canvas(obs_scene_t *scene, gs_texture_t *texture, bool commit)
{
    if (!scene || !obs_initialized())
        return;
    if (!texture) {
        dropCanvas(scene);
        return;
    }
    obs_enter_graphics();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const uint32_t w = gs_texture_get_width(texture), h = gs_texture_get_height(texture);
        const gs_color_format format = gs_texture_get_color_format(texture);
        auto it = g_canvases.find(scene);
        if (it == g_canvases.end())
            it = g_canvases.emplace(scene, Canvas()).first;
        Canvas &canvas = it->second;
        if (canvas.texture && (gs_texture_get_width(canvas.texture) != w || gs_texture_get_height(canvas.texture) != h
                               || gs_texture_get_color_format(canvas.texture) != format)) {
            gs_texture_destroy(canvas.texture);
            canvas.texture = nullptr;
        }
        if (!canvas.texture)
            canvas.texture = gs_texture_create(w, h, format, 1, nullptr, GS_RENDER_TARGET);
        if (canvas.texture)
            gs_copy_texture(canvas.texture, texture);
        canvas.committed = commit;
    }
    obs_leave_graphics();
    {
        std::lock_guard<std::mutex> lock(g_watchMutex);
        if (g_watched.emplace(scene, true).second)
            signal_handler_connect(obs_source_get_signal_handler(obs_scene_get_source(scene)), "destroy",
                                   sceneDestroyed, nullptr);
    }
    ensureOnChannel();
}

gs_texture_t *obs_scene_get_canvas(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_canvases.find(scene);
    return it == g_canvases.end() ? nullptr : it->second.texture;
}

bool obs_scene_canvas_committed(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_canvases.find(scene);
    return it != g_canvases.end() && it->second.committed;
}

void obs_scene_render_canvas(obs_scene_t *scene)
{
    drawCanvas(scene);
}

uint64_t gs_adapter_get_luid(void)
{
    return g_luid;
}

void obs_test_set_adapter_luid(uint64_t luid)
{
    g_luid = luid;
}
