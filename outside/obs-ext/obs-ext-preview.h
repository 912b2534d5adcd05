#pragma once
// What the main window's preview and its source menus ask of libobs beyond stock libobs 29: the
// system-initialised flag under the name the preview uses, the program's own output flags of a
// source type, and the graphics device's texture limit.
//
// The program's output flag 0x8000 marks a type whose asynchronous video offers no
// deinterlacing. Stock libobs gives the same bit to OBS_SOURCE_SRGB, so the program's flags live
// in a side table keyed by type id and are never read from the stock flags. The calls take the
// prefix obs_ext_ beside the stock obs_source_get_output_flags.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The same flag as obs_is_system_initialized: the program's start-up is complete.
OBS_EXT_API bool obs_get_system_initialized(void);

// The type's asynchronous video is never interlaced: no deinterlacing entry.
#define OBS_EXT_SOURCE_NO_DEINTERLACE 0x8000u
// The program's own output flags.
#define OBS_EXT_SOURCE_OUTPUT_FLAGS_MASK OBS_EXT_SOURCE_NO_DEINTERLACE

// Sets the program's own output flags of the type id (bits outside the mask are dropped); 0
// removes the entry. A null or empty id is ignored.
OBS_EXT_API void obs_ext_source_type_set_output_flags(const char *id, uint32_t flags);
// The stock output flags of the source with the bits of the mask cleared, and the program's own
// flags of its type put in their place; 0 for a null source.
OBS_EXT_API uint32_t obs_ext_source_get_output_flags(const obs_source_t *source);

// The graphics device's largest texture side in pixels; 0 when it cannot be told. Call it
// inside the graphics context (obs_enter_graphics).
OBS_EXT_API uint32_t gs_ext_get_max_texture_size(void);

#ifdef __cplusplus
}
#endif
