#pragma once
// Whether a source delivers a picture, as the source itself reports it, and whether the program
// is loading a collection's sources: what the displays ask before they show or create anything.
// Both live beside stock libobs, which keeps neither.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the signal "capture_state" on the source, once, so that it can be connected before
// the source first reports its state. A null source is ignored.
OBS_EXT_API void obs_source_declare_capture_state(obs_source_t *source);
// Records the source's capture state and its code (0 when valid; 2 not found, 3 camera in use
// elsewhere, 4 camera not found, others general) and, when either changed, raises the source's
// signal "capture_state" (call data "source"). A null source is ignored.
OBS_EXT_API void obs_source_set_capture_valid(obs_source_t *source, bool valid, int code);
// The state last set; a source that never set one is valid with code 0. code may be null. A
// null source is not valid.
OBS_EXT_API bool obs_source_get_capture_valid(const obs_source_t *source, int *code);

// Set by the program while it creates the sources of a collection.
OBS_EXT_API void obs_set_source_is_loading(bool loading);
OBS_EXT_API bool obs_get_source_is_loading(void);

#ifdef __cplusplus
}
#endif
