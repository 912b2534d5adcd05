#include "TVCDrawPenEffects.h"

#include <QCoreApplication>

#include <obs.h>

#include <algorithm>
#include <mutex>

namespace {
constexpr int kMaxGlowRange = 32;
} // namespace

void tvc_drawpen_add_data_path()
{
    static std::once_flag once;
    std::call_once(once, []() {
        const QByteArray dir =
            (QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/drawpen/")).toUtf8();
        obs_add_data_path(dir.constData());
    });
}

TVCDrawPenEffect::TVCDrawPenEffect(const char *file)
{
    tvc_drawpen_add_data_path();
    char *path = obs_find_data_file(file);
    if (!path)
        return;
    char *errors = nullptr;
    obs_enter_graphics();
    effect = gs_effect_create_from_file(path, &errors);
    obs_leave_graphics();
    if (!effect)
        blog(LOG_WARNING, "[drawpen] %s did not load: %s", file, errors ? errors : "");
    bfree(errors);
    bfree(path);
}

TVCDrawPenEffect::~TVCDrawPenEffect()
{
    if (!effect)
        return;
    obs_enter_graphics();
    gs_effect_destroy(effect);
    obs_leave_graphics();
}

gs_eparam_t *TVCDrawPenEffect::Param(const char *name) const
{
    return gs_effect_get_param_by_name(effect, name);
}

template<typename SetParams>
void TVCDrawPenEffect::Run(gs_texture_t *sprite, gs_texture_t *target, bool clear, SetParams set)
{
    if (!effect)
        return;
    obs_enter_graphics();
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    const bool srgb = gs_framebuffer_srgb_enabled();
    const enum gs_cull_mode cull = gs_get_cull_mode();
    const uint32_t cx = gs_texture_get_width(target), cy = gs_texture_get_height(target);

    gs_set_render_target(target, nullptr);
    gs_viewport_push();
    gs_projection_push();
    gs_matrix_push();
    gs_matrix_identity();
    gs_blend_state_push();
    gs_enable_blending(false);
    gs_enable_framebuffer_srgb(false);
    gs_set_cull_mode(GS_NEITHER);
    if (clear) {
        struct vec4 zero;
        vec4_zero(&zero);
        gs_clear(GS_CLEAR_COLOR, &zero, 1.0f, 0);
    }
    gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
    gs_set_viewport(0, 0, int(cx), int(cy));

    set();
    gs_technique_t *technique = gs_effect_get_technique(effect, "Draw");
    if (gs_technique_begin(technique)) {
        if (gs_technique_begin_pass(technique, 0)) {
            gs_draw_sprite(sprite, 0, gs_texture_get_width(sprite), gs_texture_get_height(sprite));
            gs_technique_end_pass(technique);
        }
        gs_technique_end(technique);
    }

    gs_blend_state_pop();
    gs_set_cull_mode(cull);
    gs_enable_framebuffer_srgb(srgb);
    gs_viewport_pop();
    gs_projection_pop();
    gs_matrix_pop();
    gs_set_render_target(previous, previousZ);
    obs_leave_graphics();
}

TVCDrawPenGlowEffect::TVCDrawPenGlowEffect() : TVCDrawPenEffect("outer_glow.effect")
{
    gs_sampler_info info = {};
    info.filter = GS_FILTER_POINT;
    info.address_u = GS_ADDRESS_CLAMP;
    info.address_v = GS_ADDRESS_CLAMP;
    info.address_w = GS_ADDRESS_CLAMP;
    info.max_anisotropy = 1;
    info.border_color = 0;
    obs_enter_graphics();
    sampler = gs_samplerstate_create(&info);
    obs_leave_graphics();
}

TVCDrawPenGlowEffect::~TVCDrawPenGlowEffect()
{
    if (!sampler)
        return;
    obs_enter_graphics();
    gs_samplerstate_destroy(sampler);
    obs_leave_graphics();
}

void TVCDrawPenGlowEffect::Render(gs_texture_t *source, gs_texture_t *target, uint32_t color, double range,
                                  bool clear)
{
    if (!source || !target)
        return;
    for (int i = 0; i < 4; ++i)
        glowColor[i] = float((color >> (8 * i)) & 0xFF) / 255.0f;
    Run(source, target, clear, [&]() {
        struct vec2 size;
        vec2_set(&size, float(gs_texture_get_width(target)), float(gs_texture_get_height(target)));
        gs_effect_set_vec2(Param("tex_size"), &size);
        // The shader visits (2 range + 1)² neighbours: a bound keeps an odd width from stalling the device.
        gs_effect_set_int(Param("range"), std::clamp(int(range), 0, kMaxGlowRange));
        struct vec4 glow;
        vec4_set(&glow, glowColor[0], glowColor[1], glowColor[2], glowColor[3]);
        gs_effect_set_vec4(Param("glow_color"), &glow);
        gs_eparam_t *image = Param("image");
        gs_effect_set_texture(image, source);
        gs_effect_set_next_sampler(image, sampler);
    });
}

TVCDrawPenHighlighterEffect::TVCDrawPenHighlighterEffect() : TVCDrawPenEffect("opaque_tvc.effect") {}

void TVCDrawPenHighlighterEffect::Render(gs_texture_t *source, gs_texture_t *target, bool clear, float opacity)
{
    if (!source || !target)
        return;
    Run(source, target, clear, [&]() {
        gs_effect_set_float(Param("opacity"), opacity);
        gs_effect_set_texture(Param("image"), source);
    });
}

TVCDrawPenMixEffect::TVCDrawPenMixEffect() : TVCDrawPenEffect("mix_texture.effect") {}

void TVCDrawPenMixEffect::Render(gs_texture_t *top, gs_texture_t *bottom, gs_texture_t *target)
{
    if (!target)
        return;
    // A missing side is transparent: the other one is the picture.
    if (!top || !bottom) {
        tvc_drawpen_copy_texture(target, top ? top : bottom);
        return;
    }
    Run(top, target, true, [&]() {
        gs_effect_set_texture(Param("bottom_image"), bottom);
        gs_effect_set_texture(Param("top_image"), top);
    });
}

void tvc_drawpen_clear_texture(gs_texture_t *texture)
{
    if (!texture)
        return;
    obs_enter_graphics();
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    gs_set_render_target(texture, nullptr);
    struct vec4 zero;
    vec4_zero(&zero);
    gs_clear(GS_CLEAR_COLOR, &zero, 1.0f, 0);
    gs_set_render_target(previous, previousZ);
    obs_leave_graphics();
}

void tvc_drawpen_copy_texture(gs_texture_t *dest, gs_texture_t *source)
{
    if (!dest)
        return;
    if (!source) {
        tvc_drawpen_clear_texture(dest);
        return;
    }
    obs_enter_graphics();
    gs_copy_texture(dest, source);
    obs_leave_graphics();
}
