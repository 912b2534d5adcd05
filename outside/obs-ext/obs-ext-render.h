#pragma once
// Drawing one source into a texture of its own, as sources that show a private child do, and a
// chunk of another source's audio output as a source's own.
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Inside the graphics context: *texture as an RGBA render target of w x h, made when missing or
// of another size (the old one destroyed); null when it cannot be made.
OBS_EXT_API gs_texture_t *tvc_render_target_texture(gs_texture_t **texture, uint32_t w, uint32_t h);
// Inside the graphics context: draws the source into the texture over its whole size, with depth
// test and culling off, and leaves the render target, projection, viewport, matrix and blend state
// as they were. clear: to transparent black first; copy: blending (one, zero), so that the
// source's alpha goes in unchanged. A null texture or source draws nothing.
OBS_EXT_API void tvc_render_source_into(gs_texture_t *texture, obs_source_t *source, bool clear, bool copy);
// Inside the graphics context: the render target cleared to transparent black; null is ignored.
OBS_EXT_API void tvc_clear_texture(gs_texture_t *texture);
// Inside the graphics context: reads the texture back through a stage surface of format
// (GS_UNKNOWN: the texture's own) and gives take its rows, linesize bytes apart, while they are
// mapped. False for a null or empty texture, or when the surface cannot be made or mapped.
typedef void (*tvc_texture_rows_t)(void *param, const uint8_t *data, uint32_t linesize, uint32_t width,
                                   uint32_t height, enum gs_color_format format);
OBS_EXT_API bool tvc_read_texture(gs_texture_t *texture, enum gs_color_format format, tvc_texture_rows_t take,
                                  void *param);

// A chunk of another source's audio (a capture callback's) output as the source's own: its planes,
// frames and timestamp, float planar at the main audio output's rate and layout. Nothing without
// audio, for an empty chunk or a null source.
OBS_EXT_API void obs_source_output_captured_audio(obs_source_t *source, const struct audio_data *audio);

#ifdef __cplusplus
}
#endif
