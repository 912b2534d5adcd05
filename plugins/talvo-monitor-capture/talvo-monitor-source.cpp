/*
 * Shows one whole monitor as an OBS source. The settings name the monitor and the method; a tick
 * then looks the monitor up again, drops a shared worker that no longer fits it and, while the
 * source is showing, has the worker update its texture. Rendering draws that texture, or makes a
 * plain GDI capture on the spot when there is none, and adds the cursor on top. Tick and render
 * share `current`, `used_method`, `monitor_missing` and `duplicator`, so a render works with what
 * the last tick settled.
 */
#include "talvo-monitor-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

using tvc::plugin::text;

// Radians per degree, since gs_matrix_rotaa4f takes radians: a rotation of 90 becomes about
// 1.5708.
constexpr float kDegrees = 0.017453292f;

struct MethodRow {
    int value;
    const char *label;
    const char *tip;
};
// The row order matters: properties() adds the rows in this order and later disables items by
// position, 0 for D3D11 and 1 for WGC. Moving a row without changing those positions would disable
// the wrong method.
const MethodRow kMethods[] = {{TVC_METHOD_D3D11, "MonitorCapture.Method.D3D11", "MonitorCapture.Tips.D3D11"},
                              {TVC_METHOD_WGC, "MonitorCapture.Method.WGC", "MonitorCapture.Tips.WGC"},
                              {TVC_METHOD_GDI, "MonitorCapture.Method.BitBlt", "MonitorCapture.Tips.BitBlt"}};

const char *nameOf(const talvo_monitor_source *self)
{
    return obs_source_get_name(self->source);
}

void resetCurrent(TVCMonitorInfo &m)
{
    m = TVCMonitorInfo();
}

// Takes over the settings and forgets what was learned under the old ones. It runs from create,
// from update and from videoTick for settings left in `pending`. `used_method` is left alone here;
// the next tick copies it from `method`.
void applySettings(talvo_monitor_source *self, obs_data_t *settings)
{
    // One number serves as both id and index, because the list in properties() stores a hardware
    // id where it is positive and the list position otherwise. The lookup in videoTick gets both
    // and so can match either kind.
    self->monitor_id = self->monitor_index = int(obs_data_get_int(settings, "monitor"));
    self->capture_cursor = obs_data_get_bool(settings, "capture_cursor");
    self->method = int(obs_data_get_int(settings, "method"));
    // Zero means "no attempt yet", so d3d11Step asks for a worker on its next run instead of
    // waiting out the 3000 ticks.
    self->retry_tick = 0;
    self->wgc_failed = false;
    // With `current` blank, the next tick compares the monitor it finds against empty values, so a
    // worker held for the old choice is not taken for a match by mistake.
    resetCurrent(self->current);
    self->method_warned = false;
    TVC_PLUGIN_LOG(TVC_LOG_INFO,
                   "[monitor(full) '%s' %p] monitor updated. displayID:%d monitor_index:%d capture_cursor:%d method:%s",
                   nameOf(self), static_cast<void *>(self), self->monitor_id, self->monitor_index,
                   self->capture_cursor, tvc_monitor_method_name(self->method));
}

// Gives up this source's share of the worker; the pool may hold another. Calling it without a
// worker only clears the flag.
void releaseDuplicator(talvo_monitor_source *self)
{
    self->wgc_failed = false;
    if (self->duplicator) {
        // The reference is dropped under the graphics lock because it may be the last one, and the
        // worker hands out textures.
        TVCAutoLockRender render;
        self->duplicator.reset();
    }
}

// Logs the method that really delivers the picture, once per change and not once per frame.
// `reported_method` starts at 0, which is no method's value, so the first rendered frame is logged
// too.
void reportMethod(talvo_monitor_source *self, int method)
{
    if (method == self->reported_method)
        return;
    self->reported_method = method;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "[monitor(full) '%s' %p] [display capture] Really using method: %s, selected: %s",
                   nameOf(self), static_cast<void *>(self), tvc_monitor_method_name(method),
                   tvc_monitor_method_name(self->used_method));
}

// The modified callback of "method": the settings go to the next tick, on the video thread.
bool methodChanged(void *data, obs_properties_t *, obs_property_t *, obs_data_t *settings)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    if (!self)
        return false;
    // The settings are copied because the view's object may change after this callback returns.
    // The copy is built before the lock is taken, which keeps the video thread's wait short.
    obs_data_t *copy = obs_data_create();
    obs_data_apply(copy, settings);
    std::lock_guard<std::mutex> lock(self->pending_mutex);
    // A copy that no tick has taken yet is replaced, so after several quick changes just the
    // newest one is applied. Releasing null is allowed, which covers the usual case of nothing
    // pending.
    obs_data_release(self->pending);
    self->pending = copy;
    return true;
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    auto *self = new talvo_monitor_source;
    resetCurrent(self->current);
    // No Windows Graphics Capture on this platform.
    self->wgc_supported = false;
    // Shared by all sources of this type, so the support line is written once per process. The
    // exchange lets one caller win even if two sources are created at the same moment.
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "[monitor(full) '%s' %p] [display capture] support WGC : %s",
                       obs_source_get_name(source), static_cast<void *>(self), self->wgc_supported ? "YES" : "NO");
    // Must be set before applySettings, whose log line asks OBS for the source's name through it.
    self->source = source;
    self->cursor = std::make_shared<TVCCursorCapture>();
    self->gdi = std::make_shared<TVCGdiCapture>();
    applySettings(self, settings);
    return self;
}

// Frees what the source holds, ending with settings that methodChanged queued and no tick picked
// up.
void destroy(void *data)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    releaseDuplicator(self);
    self->gdi.reset();
    self->cursor.reset();
    obs_data_release(self->pending);
    delete self;
}

void update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    // The new value is compared before applySettings overwrites the old one. The action is logged
    // when the monitor differs from the current choice and can be found; changing just the cursor
    // or the method logs nothing here.
    const int value = int(obs_data_get_int(settings, "monitor"));
    TVCMonitorInfo found;
    if ((value != self->monitor_id || value != self->monitor_index)
        && TVCMonitorList::instance().find(value, value, found)) {
        char size[40];
        snprintf(size, sizeof size, "%dx%d", found.width, found.height);
        tvc_logex(false, TVC_LOG_INFO, "talvo-monitor-capture", __FILE__, __LINE__,
                  {{"plugin", "talvo_monitor_capture"}, {"editEvent", size}}, -1,
                  "Quilo action log. <talvo_monitor_capture> [editEvent : %s]", size);
    }
    applySettings(self, settings);
}

void defaults(obs_data_t *settings)
{
    obs_data_set_default_bool(settings, "capture_cursor", true);
    obs_data_set_default_int(settings, "method", TVC_METHOD_D3D11);
}

obs_properties_t *properties(void *data)
{
    // May be null when properties are asked for a source type without an instance; the list is
    // then still built, but without the parts that need `self`.
    auto *self = static_cast<talvo_monitor_source *>(data);
    TVCMonitorList::instance().refresh(false);
    obs_properties_t *props = obs_properties_create();
    // The stock param slot holds obs-ext's records.
    tvc_properties_set_param(props, self, nullptr);

    obs_property_t *monitors =
        obs_properties_add_list(props, "monitor", text("Monitor"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    const std::vector<TVCMonitorInfo> all = TVCMonitorList::instance().get_all();
    for (size_t i = 0; i < all.size(); ++i) {
        const TVCMonitorInfo &m = all[i];
        // A name is cut to 39 bytes to keep the label short. A monitor without a name gets the
        // translated word and its list position, such as "Monitor 1" for the second entry.
        char base[64];
        if (m.name.empty())
            snprintf(base, sizeof base, "%s %d", text("Monitor"), int(i));
        else
            snprintf(base, sizeof base, "%.39s", m.name.c_str());
        char label[512];
        if (m.is_primary)
            snprintf(label, sizeof label, "%s: %dx%d %s", base, m.width, m.height, text("PrimaryMonitor"));
        else
            snprintf(label, sizeof label, "%s: %dx%d", base, m.width, m.height);
        // The stored value is what applySettings reads back: the hardware id if positive, else the
        // position in the list. A position is tied to the list's order, so it may mean another
        // screen once monitors are added or removed.
        obs_property_list_add_int(monitors, label, m.hardware_id > 0 ? m.hardware_id : static_cast<long long>(i));
    }

    obs_property_t *method = obs_properties_add_list(props, "method", text("MonitorCapture.Method"),
                                                     OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
    for (size_t i = 0; i < 3; ++i) {
        obs_property_list_add_int(method, text(kMethods[i].label), kMethods[i].value);
        obs_property_list_item_set_tips(props, method, i, text(kMethods[i].tip));
    }
    if (!is_win8_or_later())
        obs_property_list_item_disable(method, 0, true);
    if (self) {
        if (!self->wgc_supported)
            obs_property_list_item_disable(method, 1, true);
        // Registered just for a live instance, since the callback stores the settings in it.
        obs_property_set_modified_callback2(method, methodChanged, self);
    }
    obs_properties_add_bool(props, "capture_cursor", text("CaptureCursor"));
    return props;
}

// Gets a worker if none is held, then has it update its texture. It runs on a tick while the
// source is showing, after `current` has been set to the monitor found, because the pool is asked
// with those values.
void d3d11Step(talvo_monitor_source *self)
{
    if (!is_win8_or_later())
        return;
    if (!self->duplicator) {
        const uint32_t now = tvc_tick_count();
        // Covers a tick count that has wrapped to a small number: with `retry_tick` 4294967000 and
        // `now` 200, the wait restarts at 200 and the next attempt comes at 3200.
        if (self->retry_tick >= now)
            self->retry_tick = now;
        // Failed attempts are spaced by 3000 ticks, so a monitor that can't be captured this way
        // doesn't cost a new try on each frame. Meanwhile videoRender falls back to GDI.
        if (self->retry_tick == 0 || now - self->retry_tick >= 3000) {
            self->duplicator = TVCMonitorDuplicatorPool::instance().get_duplicator(
                self->current.adapter, self->current.output, self->current.hardware_id, true);
            self->retry_tick = now;
        }
    }
    if (!self->duplicator)
        return;
    if (!self->duplicator->update_texture()) {
        // The worker is dropped but `retry_tick` keeps the time of the last request, so a worker
        // that fails soon after it was obtained is not asked for again at once.
        releaseDuplicator(self);
        return;
    }
    if (gs_texture_t *texture = self->duplicator->request_texture()) {
        // The texture's own size replaces the one from the monitor list. It is the size before
        // drawFrame turns the picture, which is why width() and height() swap the two for 90 and
        // 270.
        self->current.width = int(gs_texture_get_width(texture));
        self->current.height = int(gs_texture_get_height(texture));
    }
}

void videoTick(void *data, float)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    check_display_change();
    obs_data_t *pending = nullptr;
    {
        // The lock covers just the swap. Applying the settings happens outside it, so
        // methodChanged never waits for that work, and this thread now owns the reference and must
        // release it.
        std::lock_guard<std::mutex> lock(self->pending_mutex);
        std::swap(pending, self->pending);
    }
    if (pending) {
        applySettings(self, pending);
        obs_data_release(pending);
    }

    // Fixed for this tick and the renders after it. The worker is useless to the other methods, so
    // it is let go as soon as one of them is chosen.
    self->used_method = self->method;
    if (self->method != TVC_METHOD_D3D11)
        releaseDuplicator(self);

    TVCMonitorInfo m;
    // Looked up on each tick, as monitors can come and go. While it is missing, videoRender draws
    // nothing and `current` keeps its last values.
    self->monitor_missing = !TVCMonitorList::instance().find(self->monitor_index, self->monitor_id, m);
    if (self->monitor_missing)
        return;

    // `current` still describes the monitor of the last tick that was shown, so this check has to
    // come before it is overwritten below. The pool is cleared along with the reference so that
    // the next request doesn't start from workers set up for the old layout.
    if (self->duplicator
        && (self->current.hardware_id != m.hardware_id || self->current.adapter != m.adapter
            || self->current.output != m.output)) {
        TVC_PLUGIN_LOG(TVC_LOG_INFO,
                       "[monitor(full) '%s' %p] [display capture] Display source should be reset. oldAdapter:%d "
                       "oldOutput:%d newAdapter:%d newOutput:%d",
                       nameOf(self), static_cast<void *>(self), self->current.adapter, self->current.output,
                       m.adapter, m.output);
        releaseDuplicator(self);
        TVCMonitorDuplicatorPool::instance().clear();
    }
    if (self->duplicator && !self->duplicator->is_adapter_valid()) {
        releaseDuplicator(self);
        TVCMonitorDuplicatorPool::instance().clear();
        TVC_PLUGIN_LOG(TVC_LOG_INFO,
                       "[monitor(full) '%s' %p] [display capture] Display source should be reset because adapter "
                       "is changed.",
                       nameOf(self), static_cast<void *>(self));
    }
    if (self->duplicator && self->duplicator->is_expired())
        releaseDuplicator(self);

    // A hidden source stops here: it keeps a worker that passed the checks above, but asks for no
    // new one and updates no texture.
    if (!obs_source_showing(self->source))
        return;
    // Has to precede d3d11Step, which reads adapter, output and id from `current` and then
    // replaces its width and height with the texture's.
    self->current = m;
    TVCAutoLockRender render;
    if (self->used_method == TVC_METHOD_D3D11)
        d3d11Step(self);
    // The WGC step has nothing to make here: wgc_supported is false.
}

// Draws one frame with the opaque effect, which ignores the alpha of the captured pixels, and then
// the cursor with the default effect, which needs its alpha.
void drawFrame(talvo_monitor_source *self, gs_texture_t *texture)
{
    const int rotation = tvc_grab_rotation(self->current);
    gs_effect_t *opaque = obs_get_base_effect(OBS_EFFECT_OPAQUE);
    while (gs_effect_loop(opaque, "Draw")) {
        if (rotation && self->duplicator) {
            float x = 0, y = 0;
            tvc_rotation_offset(rotation, self->current.width, self->current.height, &x, &y);
            // The later matrix call acts on the picture first: it is turned about its top left
            // corner, then shifted back into view. A 1920x1080 frame turned by 90 covers x from
            // -1080 to 0, and the shift of 1080 brings it to 0 to 1080.
            gs_matrix_push();
            gs_matrix_translate3f(x, y, 0.0f);
            gs_matrix_rotaa4f(0.0f, 0.0f, 1.0f, float(rotation) * kDegrees);
            obs_source_draw(texture, 0, 0, 0, 0, false);
            gs_matrix_pop();
        } else {
            obs_source_draw(texture, 0, 0, 0, 0, false);
        }
    }
    if (self->capture_cursor) {
        const bool sideways = rotation == 90 || rotation == 270;
        // The cursor goes onto the turned picture, so its bounds are the turned size: 1080x1920
        // for a 1920x1080 frame at 90. The negative offsets turn desktop positions into positions
        // on this monitor.
        const int w = sideways ? self->current.height : self->current.width;
        const int h = sideways ? self->current.width : self->current.height;
        gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
        while (gs_effect_loop(effect, "Draw"))
            self->cursor->draw(-self->current.left, -self->current.top, w, h);
    }
}

// Tries the worker's texture first and falls back to GDI within the same call, so a worker that
// has no texture yet doesn't leave the source blank.
void videoRender(void *data, gs_effect_t *)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    if (self->monitor_missing || !obs_source_showing(self->source))
        return;
    TVCAutoLockRender render;
    if (self->used_method == TVC_METHOD_D3D11 && self->duplicator) {
        if (gs_texture_t *texture = self->duplicator->request_texture()) {
            drawFrame(self, texture);
            reportMethod(self, TVC_METHOD_D3D11);
            return;
        }
    }
    reportMethod(self, TVC_METHOD_GDI);
    // Warns once until applySettings clears the flag. Choosing GDI itself is no fallback and gives
    // no warning.
    if (self->used_method != TVC_METHOD_GDI && !self->method_warned) {
        self->method_warned = true;
        TVC_PLUGIN_LOG(TVC_LOG_WARN, "[monitor(full) '%s' %p] [display capture] %s method is invalid and choose GDI",
                       nameOf(self), static_cast<void *>(self), tvc_monitor_method_name(self->used_method));
    }
    if (self->gdi->init(self->current.width, self->current.height, 0)) {
        // The capture is asked to leave the cursor out, because drawFrame adds it and it would
        // otherwise appear twice.
        self->gdi->capture(self->current.left, self->current.top, false, self->current.left, self->current.top,
                           1.0f);
        if (gs_texture_t *texture = self->gdi->texture())
            drawFrame(self, texture);
    }
}

// With a worker, `current` holds the frame's size before turning, so a 1920x1080 frame at 90
// reports 1080 here and 1920 from height(). Without one, the size from the monitor list is used as
// it is.
uint32_t width(void *data)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    const int r = tvc_grab_rotation(self->current);
    if (self->duplicator)
        return uint32_t(r == 90 || r == 270 ? self->current.height : self->current.width);
    return uint32_t(self->current.width);
}

uint32_t height(void *data)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    const int r = tvc_grab_rotation(self->current);
    if (self->duplicator)
        return uint32_t(r == 90 || r == 270 ? self->current.width : self->current.height);
    return uint32_t(self->current.height);
}

// Builds a short summary of the chosen monitor and method. The caller receives the only reference
// to the new object and has to release it.
obs_data_t *propsParams(void *data)
{
    auto *self = static_cast<talvo_monitor_source *>(data);
    if (!self)
        return nullptr;
    TVCMonitorInfo m;
    TVCMonitorList::instance().find(self->monitor_index, self->monitor_id, m);
    obs_data_t *summary = obs_data_create();
    obs_data_set_string(summary, "monitor", m.name.c_str());
    obs_data_set_string(summary, "method", tvc_monitor_method_name(self->method));
    return summary;
}

} // namespace

// The value comes straight from the settings, so numbers outside the enum can arrive and get a
// name as well. The strings are literals and need no freeing.
const char *tvc_monitor_method_name(int method)
{
    switch (method) {
    case TVC_METHOD_D3D11: return "D3D11";
    case TVC_METHOD_WGC: return "WGC";
    case TVC_METHOD_GDI: return "GDI";
    default: return "unknown";
    }
}

// Turning a frame about its top left corner moves it out of view, and this gives the shift that
// brings it back. For 1920x1080: 90 gives (1080, 0), 180 gives (1920, 1080), 270 gives (0, 1920),
// and any other value gives (0, 0).
void tvc_rotation_offset(int rotation, int width, int height, float *x, float *y)
{
    *x = *y = 0.0f;
    if (rotation == 90)
        *x = float(height);
    else if (rotation == 180) {
        *x = float(width);
        *y = float(height);
    } else if (rotation == 270)
        *y = float(width);
}

void register_talvo_monitor_source()
{
    obs_source_info info = {};
    info.id = "talvo_monitor_capture";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Custom draw tells OBS that videoRender runs its own effects. The no-duplicate flag makes
    // scene copies refer to the same source instead of opening a second capture.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = OBS_ICON_TYPE_DESKTOP_CAPTURE;
    info.get_name = [](void *) { return text("MonitorCapture"); };
    info.create = create;
    info.destroy = destroy;
    info.get_width = width;
    info.get_height = height;
    info.get_defaults = defaults;
    info.get_properties = properties;
    info.update = update;
    info.video_tick = videoTick;
    info.video_render = videoRender;
    tvc_source_ext_info ext = {};
    ext.get_props_params = propsParams;
    tvc_register_source_ext(&info, &ext);
}
