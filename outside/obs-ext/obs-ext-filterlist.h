#pragma once
// Filter-list helpers the filters window needs beyond stock libobs 29: moving a filter by a row
// offset, the outside module that registered a filter type, and a path's file name.

#include "obs_ext_global.h"

#include <obs.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Moves filter by offset rows in the order obs_source_enum_filters gives (negative: towards the
// first row), as that many single stock moves, so "reorder_filters" follows each. Stops at either
// end; nothing happens for a null source or filter, or a filter that is not on the source.
OBS_EXT_API void obs_source_filter_set_order_by_index(obs_source_t *source, obs_source_t *filter, int offset);

// The display name of the outside module that registered the type id, for the plug-in notice;
// null when the type is the program's or a stock module's (no outside modules are known here).
OBS_EXT_API const char *obs_get_external_module_display_name(const char *id);

// Writes the part of path after its last "/" into name, cut to size - 1 bytes and terminated;
// "" for a null path. Nothing is written when name is null or size is 0.
OBS_EXT_API void os_extract_file_name(const char *path, char *name, size_t size);

#ifdef __cplusplus
}
#endif
