#pragma once
// What the program's asynchronous sources ask of libobs beyond stock libobs 29: dropping the
// cached frame, clearing frames and audio together, and asking the properties window to refresh
// one item.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Outputs a null frame: the source shows nothing until its next frame. A null source is ignored.
OBS_EXT_API void obs_source_clear_video_cache(obs_source_t *source);
// Clears the cached frame and resets the source's audio as stock libobs allows (its audio is
// switched off and on, which ends what the mixer held of it). A null source is ignored.
OBS_EXT_API void obs_source_sync_clear(obs_source_t *source);
// Declares "update_partial_property" (call data "source", "name") on the source; call it once,
// in the source's create, before a properties window connects to it.
OBS_EXT_API void obs_source_declare_partial_property(obs_source_t *source);
// Raises "update_partial_property" with name: an open properties window refreshes that item.
// Null source or name is ignored.
OBS_EXT_API void obs_source_update_partial_property(obs_source_t *source, const char *name);

#ifdef __cplusplus
}
#endif
