/*
 * Draws a watermark image over the program through a private source on a high output channel.
 * obs_watermark_update stores the policy under g_mutex and puts the source on its channel or takes
 * it off; the source copies the policy at each render, so a change needs no call into it. Image
 * and effect belong to the source and are loaded, used and freed in the graphics context. Timing
 * counts from the latest update.
 */
#include "obs-ext-watermark.h"

#include "obs-ext.h"

#include <graphics/image-file.h>
#include <util/platform.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr const char *kSourceId = "tvc_watermark";
constexpr uint32_t kWatermarkChannel = MAX_CHANNELS - 2;

// The image's alpha times "opacity", for the fades.
constexpr const char *kEffect = R"(
uniform float4x4 ViewProj;
uniform texture2d image;
uniform float opacity;
sampler_state def_sampler { Filter = Linear; AddressU = Clamp; AddressV = Clamp; };
struct VertInOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VertInOut VSDefault(VertInOut vert_in)
{
    VertInOut vert_out;
    vert_out.pos = mul(float4(vert_in.pos.xyz, 1.0), ViewProj);
    vert_out.uv = vert_in.uv;
    return vert_out;
}
float4 PSDraw(VertInOut vert_in) : TARGET
{
    float4 rgba = image.Sample(def_sampler, vert_in.uv);
    rgba.a *= opacity;
    return rgba;
}
technique Draw { pass { vertex_shader = VSDefault(vert_in); pixel_shader = PSDraw(vert_in); } }
)";

struct Policy {
    obs_watermark_policy values = {};
    // Owns the text of the image path, because the pointer in the caller's policy is not kept
    // after the update.
    std::string path;
    uint64_t startNs = 0;
};

// Guards g_hasPolicy and g_policy, written by the updating thread and read by the graphics thread.
std::mutex g_mutex;
bool g_hasPolicy = false;
Policy g_policy;

// The private source's own data: the image of the path it last loaded, on the graphics side.
struct Watermark {
    std::string loadedPath;
    gs_image_file3_t image = {};
    bool hasImage = false;
    gs_effect_t *effect = nullptr;
};

// Opacity of the image elapsedUs after the update, 0 to 1.
float opacityAt(const obs_watermark_policy &p, uint64_t elapsedUs)
{
    // Only the periodic type uses the delay, cycle and fades. With a delay of 1 s, display 5 s,
    // interval 10 s and fades of 1 s, an elapsed 16.5 s is 0.5 s into the second 15 s cycle, so
    // opacity is 0.5; at 5.75 s, 0.25 s are left, so it is 0.25.
    if (p.type != OBS_WATERMARK_PERIODIC)
        return 1.0f;
    if (elapsedUs < p.startup_delay_us)
        return 0.0f;
    const uint64_t cycle = p.display_duration_us + p.interval_us;
    // Returning here also keeps the modulo below from dividing by zero when the interval is 0 too.
    if (p.display_duration_us == 0)
        return 0.0f;
    const uint64_t at = (elapsedUs - p.startup_delay_us) % cycle;
    if (at >= p.display_duration_us)
        return 0.0f;
    float opacity = 1.0f;
    if (p.fade_in_us > 0 && at < p.fade_in_us)
        opacity = std::min(opacity, float(at) / float(p.fade_in_us));
    const uint64_t left = p.display_duration_us - at;
    // Where the two fades overlap in a short display, the lower opacity wins.
    if (p.fade_out_us > 0 && left < p.fade_out_us)
        opacity = std::min(opacity, float(left) / float(p.fade_out_us));
    return opacity;
}

// Needs the graphics context, as it frees a texture. Clearing the struct leaves a null texture
// pointer, so nothing can draw the freed image.
void freeImage(Watermark *w)
{
    if (w->hasImage)
        gs_image_file3_free(&w->image);
    w->image = {};
    w->hasImage = false;
}

const char *sourceName(void *)
{
    return "Watermark";
}

void *sourceCreate(obs_data_t *, obs_source_t *)
{
    return new Watermark;
}

void sourceDestroy(void *data)
{
    auto *w = static_cast<Watermark *>(data);
    // Destruction may happen outside the graphics thread, so the context is entered before the
    // texture and the effect are freed.
    obs_enter_graphics();
    freeImage(w);
    gs_effect_destroy(w->effect);
    obs_leave_graphics();
    delete w;
}

// The source reports the whole canvas as its size, because sourceRender places the image within
// it; 0 without video.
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

// Runs in the graphics context, drawing in the view's base coordinates.
void sourceRender(void *data, gs_effect_t *)
{
    auto *w = static_cast<Watermark *>(data);
    Policy policy;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_hasPolicy)
            return;
        // A copy lets the image load and the drawing run without the lock, so an update does not
        // wait for them.
        policy = g_policy;
    }
    if (!obs_watermark_get_enabled() || policy.values.type == OBS_WATERMARK_NO_EXPOSURE)
        return;
    if (w->loadedPath != policy.path) {
        freeImage(w);
        // Remembered before the load and whatever its result: a file that fails is not read again
        // at each frame, and the same path is not reloaded if the file's content changes.
        w->loadedPath = policy.path;
        // Straight alpha is needed because the shader scales alpha alone and the blend below
        // multiplies the colour by it; premultiplied colour would not fade properly.
        gs_image_file3_init(&w->image, policy.path.c_str(), GS_IMAGE_ALPHA_STRAIGHT);
        gs_image_file3_init_texture(&w->image);
        w->hasImage = true;
        if (!w->image.image2.image.texture)
            blog(LOG_WARNING, "[watermark] the image does not load: %s", policy.path.c_str());
    }
    gs_texture_t *texture = w->image.image2.image.texture;
    if (!texture)
        return;
    // Built at the first draw, when the graphics context is current, and then kept until the
    // source is destroyed.
    if (!w->effect) {
        char *error = nullptr;
        w->effect = gs_effect_create(kEffect, "tvc_watermark.effect", &error);
        if (!w->effect) {
            blog(LOG_WARNING, "[watermark] the effect does not build: %s", error ? error : "");
            bfree(error);
            return;
        }
    }

    const uint64_t elapsedUs = (os_gettime_ns() - policy.startNs) / 1000;
    const float opacity = opacityAt(policy.values, elapsedUs);
    if (opacity <= 0.0f)
        return;

    const float cx = float(baseWidth(nullptr));
    const float cy = float(baseHeight(nullptr));
    const float imageCx = float(gs_texture_get_width(texture));
    const float imageCy = float(gs_texture_get_height(texture));
    float drawCx = imageCx;
    float drawCy = imageCy;
    // A positive ratio sets the width as a share of the canvas and keeps the image's proportions:
    // 0.1 of 1920 makes a 400x100 image 192x48. Otherwise the image keeps its pixel size.
    if (policy.values.scale_ratio > 0.0f && imageCx > 0.0f) {
        drawCx = cx * policy.values.scale_ratio;
        drawCy = drawCx * imageCy / imageCx;
    }
    // Margins are shares of the canvas, measured from its right and bottom edges. For that 192x48
    // image on 1920x1080, margins of 0.02 and 0.05 give x = 1920 - 38.4 - 192 = 1689.6 and y =
    // 1080 - 54 - 48 = 978.
    const float x = cx - cx * policy.values.right_margin_ratio - drawCx;
    const float y = cy - cy * policy.values.bottom_margin_ratio - drawCy;

    // Blended in linear light, as libobs's own image source does.
    const bool previousSrgb = gs_framebuffer_srgb_enabled();
    gs_enable_framebuffer_srgb(true);
    gs_blend_state_push();
    gs_enable_blending(true);
    gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
    // The sRGB variant decodes the texture to linear on sampling and pairs with the framebuffer
    // setting above, which encodes again on writing; one without the other would shift the
    // colours.
    gs_effect_set_texture_srgb(gs_effect_get_param_by_name(w->effect, "image"), texture);
    gs_effect_set_float(gs_effect_get_param_by_name(w->effect, "opacity"), opacity);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    while (gs_effect_loop(w->effect, "Draw"))
        gs_draw_sprite(texture, 0, uint32_t(drawCx + 0.5f), uint32_t(drawCy + 0.5f));
    gs_matrix_pop();
    gs_blend_state_pop();
    gs_enable_framebuffer_srgb(previousSrgb);
}

// Registered on first use, after libobs has started (again after a restart of libobs).
void registerSource()
{
    // An unknown id gives 0, while the flags registered below are nonzero, so this tells whether
    // the type is there.
    if (obs_get_source_output_flags(kSourceId) != 0)
        return;
    obs_source_info info = {};
    info.id = kSourceId;
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Custom draw lets the source use its own effect; the disabled flag marks the type as one not
    // to offer to users.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_CAP_DISABLED;
    info.get_name = sourceName;
    info.create = sourceCreate;
    info.destroy = sourceDestroy;
    info.get_width = baseWidth;
    info.get_height = baseHeight;
    info.video_render = sourceRender;
    obs_register_source(&info);
}

bool onChannel()
{
    obs_source_t *current = obs_get_output_source(kWatermarkChannel);
    // An empty channel gives null, which the short circuit keeps from strcmp. A foreign source
    // counts as not ours, so a removal leaves it in place.
    const bool ours = current && strcmp(obs_source_get_id(current), kSourceId) == 0;
    obs_source_release(current);
    return ours;
}

} // namespace

void obs_watermark_update(const struct obs_watermark_policy *policy)
{
    const bool shows = policy && policy->type != OBS_WATERMARK_NO_EXPOSURE;
    {
        // The lock ends before the libobs calls below, since sourceRender takes it on the graphics
        // thread.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_hasPolicy = shows;
        if (shows) {
            g_policy.values = *policy;
            g_policy.path = policy->file_path ? policy->file_path : "";
            g_policy.values.file_path = nullptr;
            g_policy.startNs = os_gettime_ns();
        }
    }
    // Before libobs runs only the policy is stored; the channel is set by an update made
    // afterwards.
    if (!obs_initialized())
        return;
    if (!shows) {
        if (onChannel())
            obs_set_output_source(kWatermarkChannel, nullptr);
        blog(LOG_INFO, "[watermark] removed");
        return;
    }
    // A source already on the channel stays and picks up the new policy at its next render.
    if (!onChannel()) {
        registerSource();
        // The channel keeps the only reference, so libobs's shutdown releases it.
        obs_source_t *source = obs_source_create_private(kSourceId, "tvc_watermark", nullptr);
        obs_set_output_source(kWatermarkChannel, source);
        obs_source_release(source);
    }
    blog(LOG_INFO, "[watermark] type %d, image %s", int(policy->type), policy->file_path ? policy->file_path : "");
}

bool obs_watermark_is_active(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Tells that a policy is set and enabled, not that the image is visible now: it stays true
    // during the delay and the intervals, or when the image did not load.
    return g_hasPolicy && obs_watermark_get_enabled();
}
