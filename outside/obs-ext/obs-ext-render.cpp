/*
 * Graphics helpers that draw a source into a texture, clear a texture or read one back, and a
 * helper that passes captured audio on as a source's own. The drawing and clearing calls bind the
 * texture as render target and afterwards bind the previous target again, so they can be used in
 * the middle of other rendering. A caller usually gets its texture from tvc_render_target_texture,
 * which keeps it in the caller's pointer between frames.
 */
#include "obs-ext-render.h"

#include <media-io/audio-io.h>

gs_texture_t *tvc_render_target_texture(gs_texture_t **texture, uint32_t w, uint32_t h)
{
    if (!texture)
        return nullptr;
    // A zero width or height also ends here for an existing texture: it is destroyed, none is
    // made, and the caller's pointer is left null.
    if (*texture && (gs_texture_get_width(*texture) != w || gs_texture_get_height(*texture) != h)) {
        gs_texture_destroy(*texture);
        *texture = nullptr;
    }
    if (!*texture && w && h)
        *texture = gs_texture_create(w, h, GS_RGBA, 1, nullptr, GS_RENDER_TARGET);
    return *texture;
}

void tvc_render_source_into(gs_texture_t *texture, obs_source_t *source, bool clear, bool copy)
{
    if (!texture || !source)
        return;
    const uint32_t w = gs_texture_get_width(texture), h = gs_texture_get_height(texture);
    // The depth buffer is saved along with the colour target, because setting a target replaces
    // both.
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    gs_projection_push();
    gs_viewport_push();
    gs_matrix_push();
    gs_blend_state_push();
    gs_matrix_identity();
    // With source-alpha blending a colour of 1.0 at alpha 0.5 would land on a cleared texture as
    // 0.5; with (one, zero) it stays 1.0.
    if (copy)
        gs_blend_function(GS_BLEND_ONE, GS_BLEND_ZERO);
    gs_set_render_target(texture, nullptr);
    if (clear) {
        vec4 transparent = {};
        gs_clear(GS_CLEAR_COLOR, &transparent, 1.0f, 0);
    }
    gs_enable_depth_test(false);
    gs_set_cull_mode(GS_NEITHER);
    gs_set_viewport(0, 0, int(w), int(h));
    // One unit is one texel, so the source is not scaled to fit: one that draws itself 1920 wide
    // loses its right 640 columns in a texture 1280 wide.
    gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
    obs_source_video_render(source);
    gs_blend_state_pop();
    gs_matrix_pop();
    gs_viewport_pop();
    gs_projection_pop();
    gs_set_render_target(previous, previousZ);
}

void tvc_clear_texture(gs_texture_t *texture)
{
    if (!texture)
        return;
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    gs_set_render_target(texture, nullptr);
    vec4 transparent = {};
    gs_clear(GS_CLEAR_COLOR, &transparent, 1.0f, 0);
    gs_set_render_target(previous, previousZ);
}

bool tvc_read_texture(gs_texture_t *texture, enum gs_color_format format, tvc_texture_rows_t take, void *param)
{
    const uint32_t cx = texture ? gs_texture_get_width(texture) : 0;
    const uint32_t cy = texture ? gs_texture_get_height(texture) : 0;
    if (!cx || !cy)
        return false;
    if (format == GS_UNKNOWN)
        format = gs_texture_get_color_format(texture);
    gs_stagesurf_t *stage = gs_stagesurface_create(cx, cy, format);
    if (!stage)
        return false;
    gs_stage_texture(stage, texture);
    uint8_t *data = nullptr;
    uint32_t linesize = 0;
    const bool mapped = gs_stagesurface_map(stage, &data, &linesize);
    if (mapped) {
        // The rows are valid only during this call, so take must copy what it wants to keep.
        // Without take the result still tells whether the texture could be mapped.
        if (take)
            take(param, data, linesize, cx, cy, format);
        gs_stagesurface_unmap(stage);
    }
    gs_stagesurface_destroy(stage);
    return mapped;
}

void obs_source_output_captured_audio(obs_source_t *source, const struct audio_data *audio)
{
    audio_t *output = obs_get_audio();
    const audio_output_info *info = output ? audio_output_get_info(output) : nullptr;
    if (!source || !audio || !audio->frames || !info)
        return;
    obs_source_audio out = {};
    // Unused planes are copied as the null pointers they are.
    for (size_t i = 0; i < MAX_AV_PLANES; ++i)
        out.data[i] = audio->data[i];
    out.frames = audio->frames;
    out.timestamp = audio->timestamp;
    out.format = AUDIO_FORMAT_FLOAT_PLANAR;
    out.samples_per_sec = info->samples_per_sec;
    out.speakers = info->speakers;
    obs_source_output_audio(source, &out);
}
