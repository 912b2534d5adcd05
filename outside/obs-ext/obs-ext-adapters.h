#pragma once
// The graphics adapters, for the start-up reports: the DRM devices of the machine before video
// starts, and the OpenGL renderer of the running graphics device.
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct gs_adapter_record {
    char *name;    // the adapter's name (bmalloc'd)
    char *version; // the graphics API version text (bmalloc'd)
    uint32_t index;
} gs_adapter_record_t;

typedef struct gs_adapter_list {
    uint32_t current; // index of the adapter in use
    size_t count;
    gs_adapter_record_t *adapters; // bmalloc'd array
} gs_adapter_list_t;

// Inside the graphics context: one record, GL_RENDERER and GL_VERSION of the current context,
// index 0 in use. False outside a context or without an OpenGL library.
OBS_EXT_API bool gs_adapter_get_info(gs_adapter_list_t *list);
// Before video starts: the DRM devices of /sys/class/drm (driver and PCI id; version "DRM"), the
// first one counted as in use. render_module is the renderer the program will load; only
// "libobs-opengl" is known here. False when the list would be empty.
OBS_EXT_API bool gs_get_adapter_info_initially(const char *render_module, gs_adapter_list_t *list);
// Frees the texts and the array and empties the list.
OBS_EXT_API void gs_adapter_list_free(gs_adapter_list_t *list);

#ifdef __cplusplus
}
#endif
