#pragma once
// A still of the program video at a chosen size, and the flag of the borderless window capture.
//
// obs_thumbnail_request asks for one frame; in the graphics thread's next render of the program
// its channels are drawn at the base size, scaled into a texture of the asked size, staged and
// copied out as RGBX bytes (rows of width * 4, red first, filler byte last). The callback then
// runs on the graphics thread with success true, or false when nothing could be rendered;
// while it runs (and until obs_thumbnail_free) obs_thumbnail_retrieve hands out the
// frame. A new request replaces a pending one.

#include "obs_ext_global.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Only the last argument, the success flag, carries news; the others are the request's
// parameter and the frame's size (0 on failure).
typedef bool (*obs_thumbnail_callback_t)(void *param, uint32_t width, uint32_t height, bool success);

// False for a zero size or a null callback, or without a running video.
OBS_EXT_API bool obs_thumbnail_request(uint32_t width, uint32_t height, obs_thumbnail_callback_t callback,
                                       void *param);
// The frame of the last successful request; false when there is none. The bytes stay valid
// until obs_thumbnail_free or the next frame.
OBS_EXT_API bool obs_thumbnail_retrieve(uint8_t **data, uint32_t *width, uint32_t *height);
OBS_EXT_API void obs_thumbnail_free(void);

// There is no borderless window capture on this system: the flag is only kept.
OBS_EXT_API void obs_set_wgc_borderless_enable(bool enable);
OBS_EXT_API bool obs_get_wgc_borderless_enable(void);

#ifdef __cplusplus
}
#endif
