#pragma once
// A drawing over a scene: each scene may hold a canvas texture of its own, kept in a side table
// beside the scene (never saved with the collection) and dropped with it. A private source of
// type "tvc_scene_canvas" (not listed) on output channel MAX_CHANNELS - 3 draws the canvas of the
// program's scene over the program picture, so it shows in every output, below the watermark.
// The graphics adapter's identity is a constant here, with a setter for tests.
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies the texture (premultiplied BGRA) into the scene's own canvas, made or remade at its size;
// null takes the scene's canvas away. commit says whether the picture is a finished state (true)
// or a stroke in progress (false); both show alike. Enters the graphics context itself.
OBS_EXT_API void obs_scene_update_canvas(obs_scene_t *scene, gs_texture_t *texture, bool commit);
// The scene's canvas texture, or null. Use it inside the graphics context: it lives until the
// next update of that scene or the scene's end.
OBS_EXT_API gs_texture_t *obs_scene_get_canvas(obs_scene_t *scene);
// Inside the graphics context: the scene's canvas over the current target at the base size, for
// views that draw the scene itself (the studio mode's preview); nothing without a canvas.
OBS_EXT_API void obs_scene_render_canvas(obs_scene_t *scene);
// Whether the last update of the scene was a committed one (false without a canvas).
OBS_EXT_API bool obs_scene_canvas_committed(obs_scene_t *scene);

// The identity of the adapter libobs renders on: one adapter here, a constant unless a test set
// another one to act out an adapter change.
OBS_EXT_API uint64_t gs_adapter_get_luid(void);
OBS_EXT_API void obs_test_set_adapter_luid(uint64_t luid);

#ifdef __cplusplus
}
#endif
