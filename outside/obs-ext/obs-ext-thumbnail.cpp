/*
 * Renders one still of the program on request and keeps it for retrieval. A request fills a single
 * slot under g_lock; the render callback empties that slot on the graphics thread, draws, stores
 * the pixels and then notifies the requester. The lock guards the slot and the stored frame, and
 * is not held while drawing or notifying. A request replaced before it is rendered gets no
 * callback.
 */
#include "obs-ext-thumbnail.h"

#include "obs-ext-render.h"

#include <obs.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Pending {
    uint32_t width = 0;
    uint32_t height = 0;
    obs_thumbnail_callback_t callback = nullptr;
    void *param = nullptr;
};

std::mutex g_lock;
Pending g_pending;
std::vector<uint8_t> g_frame;
uint32_t g_width = 0;
uint32_t g_height = 0;
std::atomic<bool> g_borderless{false};

// The program's channels rendered at the base size and scaled into width x height; the render
// target of the program's own frame is put back afterwards.
bool renderFrame(uint32_t width, uint32_t height, std::vector<uint8_t> &out)
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi) || ovi.base_width == 0 || ovi.base_height == 0)
        return false;
    gs_texrender_t *texrender = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    bool ok = false;
    if (texrender && gs_texrender_begin(texrender, width, height)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        // The projection spans the base size while the target is width x height, and that does the
        // scaling: a 1920x1080 canvas in a 480x270 target shrinks to a quarter each way. Another
        // aspect ratio stretches the picture.
        gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
        gs_blend_state_push();
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
        // The program's sources drawn as the main view draws them.
        for (uint32_t channel = 0; channel < MAX_CHANNELS; ++channel) {
            // obs_get_output_source hands over a reference, which must be released for each
            // channel; empty channels give null.
            if (obs_source_t *source = obs_get_output_source(channel)) {
                obs_source_video_render(source);
                obs_source_release(source);
            }
        }
        gs_blend_state_pop();
        gs_texrender_end(texrender);

        const auto take = [](void *param, const uint8_t *data, uint32_t linesize, uint32_t cx, uint32_t cy,
                             enum gs_color_format) {
            auto *frame = static_cast<std::vector<uint8_t> *>(param);
            // Rows are copied one by one because linesize may exceed the pixel bytes: with cx 100
            // a row is 400 bytes, and at a linesize of 512 the other 112 are skipped.
            const size_t row = size_t(cx) * 4;
            frame->resize(row * cy);
            for (uint32_t y = 0; y < cy; ++y) {
                uint8_t *target = frame->data() + row * y;
                std::memcpy(target, data + size_t(linesize) * y, row);
                // The filler byte: the alpha of the render target means nothing here.
                for (size_t x = 3; x < row; x += 4)
                    target[x] = 0xff;
            }
        };
        ok = tvc_read_texture(gs_texrender_get_texture(texrender), GS_RGBA, take, &out);
    }
    gs_texrender_destroy(texrender);
    return ok;
}

// Called by libobs inside the program's render, in the graphics context.
void onRender(void *, uint32_t, uint32_t)
{
    Pending pending;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_pending.callback)
            return;
        pending = g_pending;
        // Emptying the slot in the same locked step gives each request at most one callback. A
        // request that arrives during the drawing waits here for a later render.
        g_pending = Pending();
    }
    std::vector<uint8_t> frame;
    const bool ok = renderFrame(pending.width, pending.height, frame);
    if (ok) {
        std::lock_guard<std::mutex> lock(g_lock);
        // The previous buffer moves into the local vector and is freed when onRender returns,
        // which ends the pointers handed out for it. A failed render leaves the stored frame as it
        // was.
        g_frame.swap(frame);
        g_width = pending.width;
        g_height = pending.height;
    }
    // Called without g_lock, since the callback may call obs_thumbnail_retrieve, which takes that
    // non-recursive mutex itself.
    pending.callback(pending.param, ok ? pending.width : 0, ok ? pending.height : 0, ok);
}

} // namespace

bool obs_thumbnail_request(uint32_t width, uint32_t height, obs_thumbnail_callback_t callback, void *param)
{
    if (!width || !height || !callback || !obs_get_video())
        return false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_pending = Pending{width, height, callback, param};
    }
    // Registered afresh each time, so that a restarted core has it too, and never twice.
    obs_remove_main_render_callback(onRender, nullptr);
    obs_add_main_render_callback(onRender, nullptr);
    return true;
}

bool obs_thumbnail_retrieve(uint8_t **data, uint32_t *width, uint32_t *height)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_frame.empty() || !data || !width || !height)
        return false;
    *data = g_frame.data();
    *width = g_width;
    *height = g_height;
    return true;
}

void obs_thumbnail_free(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // Swapping with a temporary gives the memory back, which clear() would not; the empty vector
    // also makes obs_thumbnail_retrieve return false.
    std::vector<uint8_t>().swap(g_frame);
    g_width = 0;
    g_height = 0;
}

void obs_set_wgc_borderless_enable(bool enable)
{
    g_borderless.store(enable);
}

bool obs_get_wgc_borderless_enable(void)
{
    return g_borderless.load();
}
