#pragma once
// Per-source signals of the program's camera, chat and background sources, and which outside
// module registered a source type.
//
//   "source_notify"       (ptr source, int message, int sub_code): the source reports an event
//   "source_image_status" (ptr source, bool image_status): a camera's picture came or went
//   "media_state_changed" (ptr source): a media source's state changed
//   "media_load"          (ptr source, bool load, bool is_open): a media source begins or ends loading
//   "media_properties_changed" (ptr source): a media source's playlist or settings changed
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares "source_notify" on the source and, when image_status is set, "source_image_status".
// An extended type has them before its create; any other source gets "source_notify" when it
// first raises it, or from this call, which a connection to it needs first. A second
// declaration of either changes nothing. The sources only raise the signals.
OBS_EXT_API void obs_source_declare_notify_signals(obs_source_t *source, bool image_status);
// A handler that each source's "source_notify" gets, once, when it is declared from now on;
// removing it leaves the connections made so far. A pair added twice is kept once.
OBS_EXT_API void obs_ext_add_notify_handler(signal_callback_t callback, void *data);
OBS_EXT_API void obs_ext_remove_notify_handler(signal_callback_t callback, void *data);
// Raise the signals on the calling thread ("source_notify" declared first where it is not yet).
OBS_EXT_API void obs_source_signal_notify(obs_source_t *source, int message, int sub_code);
// The plug-ins' name of obs_source_signal_notify.
static inline void obs_source_send_notify(obs_source_t *source, int message, int sub_code)
{
    obs_source_signal_notify(source, message, sub_code);
}
OBS_EXT_API void obs_source_signal_image_status(obs_source_t *source, bool image_status);

// Declares the media signals on the source ("media_skipped" and "network_changed" (ptr source,
// bool network_off) beside the three above) and raises "media_state_changed" whenever libobs
// reports a play, pause, restart, start, stop or end of its media; a stock "ffmpeg_source" is
// polled instead (obs-ext-media.h). Only the first call for a source acts.
OBS_EXT_API void obs_source_declare_media_signals(obs_source_t *source);
OBS_EXT_API void obs_source_signal_media_load(obs_source_t *source, bool load, bool is_open);

// The file name of the outside module whose loading registered the source type id; "" for a type
// of libobs, of the program's own modules or an unknown id. The text lives as long as libobs.
OBS_EXT_API const char *obs_get_external_module_dll_name(const char *id);

#ifdef __cplusplus
}
#endif
