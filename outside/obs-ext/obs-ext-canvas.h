#pragma once
// A drawing over a scene: each scene may hold a canvas texture of its own, kept in a side table
// beside the scene and dropped with it. The scene draws it over its items wherever it is drawn
// (the program, a projector of the scene, a scene nested in another one), through a hidden
// filter of type "tvc_scene_canvas" (not listed) that the first update puts on the scene; saved
// collections and copied filters leave that filter out. A private copy of a scene (what the
// program shows in studio mode) shows the canvas of the scene of its name.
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

#define OBS_SCENE_CANVAS_FILTER_ID "tvc_scene_canvas"

// Copies the texture (premultiplied BGRA) into the scene's own canvas, made or remade at its size;
// null takes the scene's canvas away. commit says whether the picture is a finished state (true)
// or a stroke in progress (false); both show alike. Enters the graphics context itself.
OBS_EXT_API void obs_scene_update_canvas(obs_scene_t *scene, gs_texture_t *texture, bool commit);
// The same for count rectangles of the texture only, where the rest of the scene's canvas holds
// the texture already; a canvas that is missing or of another size takes all of it.
OBS_EXT_API void obs_scene_update_canvas_rects(obs_scene_t *scene, gs_texture_t *texture, bool commit,
                                               const struct gs_rect *rects, size_t count);
// The scene's canvas texture, or null. Use it inside the graphics context: it lives until the
// next update of that scene or the scene's end.
OBS_EXT_API gs_texture_t *obs_scene_get_canvas(obs_scene_t *scene);
// Whether the last update of the scene was a committed one (false without a canvas).
OBS_EXT_API bool obs_scene_canvas_committed(obs_scene_t *scene);
// Whether the filter is the hidden one that draws a scene's canvas (lists of filters leave it out).
OBS_EXT_API bool obs_filter_is_scene_canvas(obs_source_t *filter);

// The identity of the adapter libobs renders on: one adapter here, a constant unless a test set
// another one to act out an adapter change.
OBS_EXT_API uint64_t gs_adapter_get_luid(void);
OBS_EXT_API void obs_test_set_adapter_luid(uint64_t luid);

#ifdef __cplusplus
}
#endif
