#pragma once
// What a camera source reports beside its capture state: whether it delivers a picture now
// (signal "source_image_status"), and a click on one of its property buttons by name.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the signal "source_image_status" on the source, once, so that it can be connected
// before the source first reports. A null source is ignored.
OBS_EXT_API void obs_source_declare_image_status(obs_source_t *source);
// Records whether the source delivers a picture and raises its signal "source_image_status"
// (call data "source", bool "image_status"), declared on first use. A null source is ignored.
OBS_EXT_API void obs_source_set_image_status(obs_source_t *source, bool status);
// The status last set; false for a source that never set one, or null.
OBS_EXT_API bool obs_source_get_image_status(const obs_source_t *source);

// Clicks the first button of a button group (kind 5001) of source's properties whose name (its text when it has
// none) is name, as tvc_property_button_group_click does; false when the property is not a button group, has no such
// button, or its click answers false.
OBS_EXT_API bool obs_property_button_group_clicked_by_name(obs_property_t *p, obs_source_t *source, const char *name);

#ifdef __cplusplus
}
#endif
