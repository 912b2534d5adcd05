#pragma once
// Source flags beyond stock libobs's and source loading with a progress callback.
//
// Stock libobs knows only source flag 2 (forced mono). The two further flags live in a side table
// over stock libobs, keyed by source and dropped when the source is destroyed. The flag calls take
// the prefix obs_ext_ because obs_source_set_flags and obs_source_get_flags are stock names with
// the same arguments. obs_load_sources with a progress callback is a C++ overload of the stock
// function (which keeps its C linkage and its three arguments).

#include "obs_ext_global.h"

#include <obs.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A global audio device source of output channels 1 to 6.
#define OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE 8u
// The collection reader removes the source after loading when its type is not registered.
#define OBS_EXT_SOURCE_FLAG_REMOVE_UNREGISTERED 4u
// The flags the side table carries.
#define OBS_EXT_SOURCE_FLAGS_MASK (OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE | OBS_EXT_SOURCE_FLAG_REMOVE_UNREGISTERED)

// Sets the source's flags: the extended bits go into the side table, the others to stock libobs.
// A null source is ignored.
OBS_EXT_API void obs_ext_source_set_flags(obs_source_t *source, uint32_t flags);
// The stock flags together with the extended ones; 0 for a null source.
OBS_EXT_API uint32_t obs_ext_source_get_flags(const obs_source_t *source);

// As obs_save_sources_filtered; each saved source's "flags" also holds its extended flags, so
// that obs_load_sources with a progress callback gives them back, and no scene's saved filters hold
// the one that draws its canvas.
OBS_EXT_API obs_data_array_t *obs_ext_save_sources_filtered(obs_save_source_filter_cb cb, void *data);

typedef void (*obs_load_source_progress_cb)(void *private_data);
// The data of the source at index, with a reference for the caller; null when there is none.
typedef obs_data_t *(*obs_ext_source_data_cb)(void *data, size_t index);

// As obs_load_sources with a progress callback, over count sources whose data element hands one
// at a time: each source is made as soon as its data is there, so that a caller still reading the
// later ones makes the first meanwhile. The sources are made and then loaded in the stock order,
// each through libobs's own calls, as when a user adds a source; unlike the stock loader, this one
// does not hold libobs's lock of its source list for the whole load. False, with every source it
// made removed, when element gives null or a source is a transition (whose saved state only the
// stock loader takes): the caller then loads the whole array with obs_load_sources.
OBS_EXT_API bool obs_ext_load_sources_streamed(size_t count, obs_ext_source_data_cb element, void *element_data,
                                               obs_load_source_cb cb, obs_load_source_progress_cb progress,
                                               void *private_data);

// Sets in a source's saved data (a collection file's element) the defaults that obs_load_source
// sets in it, with libobs's values: its own, its saved filters' and, for a scene or a group, its
// items'. Each item with a user value then has room for its default, so that a load on the main
// thread does not reallocate, item by item, data another thread parsed. No user value changes.
// Any thread; null is ignored.
OBS_EXT_API void obs_ext_prepare_source_data(obs_data_t *data);

#ifdef __cplusplus
}

// As the stock obs_load_sources: after each source is loaded and cb has seen it, progress is
// called (both with private_data). The extended flags saved in "flags" are set before cb runs.
// cb and progress may be null.
OBS_EXT_API void obs_load_sources(obs_data_array_t *array, obs_load_source_cb cb,
                                  obs_load_source_progress_cb progress, void *private_data);
#endif
