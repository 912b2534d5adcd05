#include "obs-ext-canvas.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr const char *kFilterId = OBS_SCENE_CANVAS_FILTER_ID;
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

// Putting the filter on scenes, outside the graphics context and the table's lock.
std::mutex g_attachMutex;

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

// The scene comes with the connection: at libobs's shutdown the source's type (what
// obs_scene_from_source reads) may be gone before its last destroy signal.
void sceneDestroyed(void *param, calldata_t *)
{
    auto *scene = static_cast<obs_scene_t *>(param);
    dropCanvas(scene);
    std::lock_guard<std::mutex> lock(g_watchMutex);
    g_watched.erase(scene);
}

uint32_t baseWidth()
{
    obs_video_info ovi = {};
    return obs_get_video_info(&ovi) ? ovi.base_width : 0;
}

uint32_t baseHeight()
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
        gs_draw_sprite(it->second.texture, 0, baseWidth(), baseHeight());
    }
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(previousSrgb);
}

bool isCanvasFilter(obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && strcmp(id, kFilterId) == 0;
}

const char *filterName(void *)
{
    return "Scene canvas";
}

void *filterCreate(obs_data_t *, obs_source_t *source)
{
    return source;
}

void filterDestroy(void *) {}

// The scene first, then its canvas over it. Copies of the filter (a duplicated scene, pasted
// filters) may stand on one scene: only the one nearest the scene draws.
void filterRender(void *data, gs_effect_t *)
{
    obs_source_t *filter = static_cast<obs_source_t *>(data);
    obs_source_skip_video_filter(filter);
    obs_source_t *parent = obs_filter_get_parent(filter);
    for (obs_source_t *below = obs_filter_get_target(filter); below && below != parent;
         below = obs_filter_get_target(below))
        if (isCanvasFilter(below))
            return;
    drawCanvas(obs_scene_from_source(parent));
}

void registerFilter()
{
    if (obs_get_source_output_flags(kFilterId) != 0)
        return;
    obs_source_info info = {};
    info.id = kFilterId;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CAP_DISABLED;
    info.get_name = filterName;
    info.create = filterCreate;
    info.destroy = filterDestroy;
    info.video_render = filterRender;
    obs_register_source(&info);
}

bool hasCanvasFilter(obs_source_t *source)
{
    bool found = false;
    obs_source_enum_filters(
        source, [](obs_source_t *, obs_source_t *filter, void *param) {
            *static_cast<bool *>(param) = *static_cast<bool *>(param) || isCanvasFilter(filter);
        },
        &found);
    return found;
}

void attachFilter(obs_source_t *scene)
{
    if (hasCanvasFilter(scene))
        return;
    obs_source_t *filter = obs_source_create_private(kFilterId, kFilterId, nullptr);
    obs_source_filter_add(scene, filter);
    obs_source_release(filter);
}

// The scene and the private copies of it that exist already (later copies take the filter with
// the scene's others) draw the canvas.
void attachFilters(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(g_attachMutex);
    registerFilter();
    obs_source_t *source = obs_scene_get_source(scene);
    attachFilter(source);
    struct Copies {
        const char *name;
        std::vector<obs_source_t *> found;
    } copies{obs_source_get_name(source), {}};
    obs_enum_all_sources(
        [](void *param, obs_source_t *other) {
            auto *c = static_cast<Copies *>(param);
            const char *name = obs_source_get_name(other);
            if (obs_obj_is_private(other) && obs_source_is_scene(other) && name && c->name
                && strcmp(name, c->name) == 0)
                c->found.push_back(obs_source_get_ref(other));
            return true;
        },
        &copies);
    for (obs_source_t *copy : copies.found) {
        if (copy)
            attachFilter(copy);
        obs_source_release(copy);
    }
}

void watchScene(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(g_watchMutex);
    if (g_watched.emplace(scene, true).second)
        signal_handler_connect(obs_source_get_signal_handler(obs_scene_get_source(scene)), "destroy", sceneDestroyed,
                               scene);
}

// Copies all of the texture, or the rectangles when the scene's canvas already has its size and
// format; true when the scene had no canvas before.
bool updateCanvas(obs_scene_t *scene, gs_texture_t *texture, bool commit, const gs_rect *rects, size_t count)
{
    bool added = false;
    obs_enter_graphics();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const uint32_t w = gs_texture_get_width(texture), h = gs_texture_get_height(texture);
        const gs_color_format format = gs_texture_get_color_format(texture);
        auto it = g_canvases.find(scene);
        if (it == g_canvases.end()) {
            it = g_canvases.emplace(scene, Canvas()).first;
            added = true;
        }
        Canvas &canvas = it->second;
        if (canvas.texture && (gs_texture_get_width(canvas.texture) != w || gs_texture_get_height(canvas.texture) != h
                               || gs_texture_get_color_format(canvas.texture) != format)) {
            gs_texture_destroy(canvas.texture);
            canvas.texture = nullptr;
        }
        const bool whole = !canvas.texture || !rects;
        if (!canvas.texture)
            canvas.texture = gs_texture_create(w, h, format, 1, nullptr, GS_RENDER_TARGET);
        if (canvas.texture && whole) {
            gs_copy_texture(canvas.texture, texture);
        } else if (canvas.texture) {
            for (size_t i = 0; i < count; ++i) {
                const gs_rect &rect = rects[i];
                if (rect.x < 0 || rect.y < 0 || rect.cx <= 0 || rect.cy <= 0)
                    continue;
                const uint32_t x = uint32_t(rect.x), y = uint32_t(rect.y);
                if (x < w && y < h)
                    gs_copy_texture_region(canvas.texture, x, y, texture, x, y, std::min(uint32_t(rect.cx), w - x),
                                           std::min(uint32_t(rect.cy), h - y));
            }
        }
        canvas.committed = commit;
    }
    obs_leave_graphics();
    return added;
}

void update(obs_scene_t *scene, gs_texture_t *texture, bool commit, const gs_rect *rects, size_t count)
{
    if (!scene || !obs_initialized())
        return;
    if (!texture) {
        dropCanvas(scene);
        return;
    }
    if (!updateCanvas(scene, texture, commit, rects, count))
        return;
    watchScene(scene);
    attachFilters(scene);
}

} // namespace

void obs_scene_update_canvas(obs_scene_t *scene, gs_texture_t *texture, bool commit)
{
    update(scene, texture, commit, nullptr, 0);
}

void obs_scene_update_canvas_rects(obs_scene_t *scene, gs_texture_t *texture, bool commit, const gs_rect *rects,
                                   size_t count)
{
    static const gs_rect none = {};
    update(scene, texture, commit, rects ? rects : &none, rects ? count : 0);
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

bool obs_filter_is_scene_canvas(obs_source_t *filter)
{
    return isCanvasFilter(filter);
}

uint64_t gs_adapter_get_luid(void)
{
    return g_luid;
}

void obs_test_set_adapter_luid(uint64_t luid)
{
    g_luid = luid;
}
