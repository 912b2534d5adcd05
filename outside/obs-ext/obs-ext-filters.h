#pragma once
// Copying a source's filters with a say on each (stock libobs copies all of them or none), and
// asking whether a source has a filter of a type.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Answers whether the filter is copied.
typedef bool (*obs_copy_filter_cb)(void *param, obs_source_t *filter);

// Duplicates each filter of src for which cb answers true (every one without cb; never the hidden
// filter that draws a scene's canvas) onto dst, in src's order; a name dst already uses gets " 2",
// " 3"… appended. Nothing happens when either source is null or both are the same.
OBS_EXT_API void obs_source_copy_filters_with_callback(obs_source_t *dst, obs_source_t *src,
                                                       obs_copy_filter_cb cb, void *param);

// Whether the source has a filter of the type id (its unversioned id); false when either is null.
OBS_EXT_API bool obs_source_filter_valid(obs_source_t *source, const char *id);

#ifdef __cplusplus
}
#endif
