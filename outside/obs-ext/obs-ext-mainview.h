#pragma once
// What the main window, its source list and its displays ask of libobs beyond the other groups:
// the name suffix a source shows after its name with its "rename_ext" signal, the sources drawn
// without an editing frame, the chat source's parameters, restarting a running transition, the
// current render target's pixels, and the module list of the exit step.
//
// Names: none of these exists in stock libobs 29. The setters are the program's own; the
// sources that have such states (the program's plug-ins) call them.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the signal "rename_ext" (call data "source") on the source, once. A null source is
// ignored.
OBS_EXT_API void obs_source_declare_rename_ext(obs_source_t *source);
// Sets the suffix shown after the source's name (null clears it) and, when it changed, raises
// "rename_ext". A null source is ignored.
OBS_EXT_API void obs_source_set_name_ext(obs_source_t *source, const char *suffix);
// The suffix, "" when none was set; the text stays valid until the suffix changes or the source
// goes. Null for a null source.
OBS_EXT_API const char *obs_source_get_name_ext(const obs_source_t *source);

// The main preview draws no editing frame around such sources (the program's overlays).
OBS_EXT_API void obs_source_set_invisible_on_main_view(obs_source_t *source, bool invisible);
OBS_EXT_API bool obs_source_invisible_on_main_view(const obs_source_t *source);
// How many times the setter changed a source's state, so that a reader can tell that none did
// since it last looked. A source whose type answers for itself is not counted: it may answer
// otherwise at any time, and says so through obs_source_invisible_on_main_view_by_type.
OBS_EXT_API uint32_t obs_main_view_invisibility_changes(void);
OBS_EXT_API bool obs_source_invisible_on_main_view_by_type(const obs_source_t *source);

// Hands the chat source its outside parameters (a JSON text) of a kind: when the source's
// procedure handler has "void update_extern_params(string json, int type)" it is called. The
// last parameters of each source are kept (obs_source_get_chat_extern_params). Null source or
// json is ignored.
OBS_EXT_API void obs_source_chat_update_extern_params(obs_source_t *source, const char *json, int type);
// The last parameters handed to the source, "" when none; valid until the next update.
OBS_EXT_API const char *obs_source_get_chat_extern_params(const obs_source_t *source);

// Ends a running transition at its destination (which becomes its one source, and its
// "transition_stop" signal is raised), so that another one may start at once; nothing for a
// transition without a destination, another source or null.
OBS_EXT_API void obs_transition_reset_sources(obs_source_t *transition);

// The render target being drawn into (stock gs_get_render_target); call it inside the graphics
// context.
OBS_EXT_API gs_texture_t *gs_get_current_display_target(void);
// Reads the current render target back through a stage surface. The pixels stay valid until the
// next call on the same thread. False outside a render target or when the read fails. Call it
// inside the graphics context.
OBS_EXT_API bool gs_device_canvas_map(uint32_t *width, uint32_t *height, enum gs_color_format *format,
                                      uint8_t **pixels, uint32_t *linesize);

// The exit step's module list: nothing to report here.
OBS_EXT_API void os_win_enum_modules(void);

#ifdef __cplusplus
}
#endif
