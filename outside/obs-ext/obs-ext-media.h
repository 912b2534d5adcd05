#pragma once
// Media sources beyond stock libobs 29: the states stock "ffmpeg_source" never reports (opening,
// error) and the signals that follow them, the network state of a media source, a restart at a
// position, a switch of a source's audio output; and the small libobs-side helpers the studio's
// plug-ins name (audio output format, hotkey flags, the properties window's OK button).
//
// A stock controllable media source whose media signals are declared
// (obs_source_declare_media_signals, obs-ext-notify.h) is followed by a state poll on every video
// tick. A start of its media ("media_started": an update that opens a file, a restart) counts as
// opening until the media has a duration or a play time (a start of the input it was playing while
// it was paused, as the stock source reports its resume, is none); a start that ends, stops or stays
// without either (3 s for a local file, 15 s for a network input) is an error. The poll raises,
// on a thread of its own and in order:
//   "media_state_changed" (ptr source, int state): the state above changed
//   "media_load"          (ptr source, bool load, bool is_open): opening began (load) or ended
//   "media_skipped"       (ptr source): an opening ended in an error
// Signals of other sources are raised by the source itself through the calls below.
//
// Names: obs_source_media_get_state is stock; the followed state is tvc_source_media_get_state.
// The others do not exist in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>
#include <util/platform.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The followed state of a polled source (OBS_MEDIA_STATE_OPENING and _ERROR included); the
// stock state for any other source.
OBS_EXT_API enum obs_media_state tvc_source_media_get_state(obs_source_t *source);

// Raise the media signals on the source (declared on first use), on the calling thread.
OBS_EXT_API void obs_source_media_state_changed(obs_source_t *source);
OBS_EXT_API void obs_source_media_load(obs_source_t *source, bool load);
// The source's property list must be rebuilt: "update_properties" (stock) and
// "media_properties_changed".
OBS_EXT_API void obs_source_properties_changed(obs_source_t *source);

// Whether the source's audio is output: 0 mutes it and takes it out of every mix, any other
// value gives it back (all six mixes). A source starts with 1.
OBS_EXT_API void obs_source_set_audio_output_flag(obs_source_t *source, int flag);
OBS_EXT_API int obs_source_get_audio_output_flag(obs_source_t *source);

// The stock media source opens a network input again whenever it ends, drops or is stopped, after
// "reconnect_delay_sec" (10 s unless set), in a thread that its next update and its destruction
// wait for, and plays it. A player the program drives itself takes the shortest delay the stock
// source knows (1 s) into its settings, and loses a network input it must not play again: its
// input emptied, which the reconnect then finds (a local file is left as it is). With only_input,
// the input is emptied only while it is still that one, not once a newer one was set.
OBS_EXT_API void tvc_media_set_short_reconnect(obs_data_t *settings);
OBS_EXT_API void tvc_media_forget_network_input(obs_source_t *source, const char *only_input);

// Restarts the media and moves it to pos milliseconds (nothing more when pos is 0 or less).
// flag is kept for the callers; it changes nothing.
OBS_EXT_API void obs_source_media_restart_to_pos(obs_source_t *source, int flag, int64_t pos);

// The network of the program went off (flag true) or came back. An extended type gets its
// network_state_changed slot (obs-ext-records.h); any other source keeps the flag, which its
// query "network_off" answers, and raises "network_changed" (ptr source, bool network_off).
// Defined in obs-ext-records.cpp.
//   OBS_EXT_API void obs_source_network_state_changed(obs_source_t *source, bool flag);
// The flag last given to a source that is not extended; false when none was.
OBS_EXT_API bool obs_source_get_network_off(obs_source_t *source);

// Enables or disables the OK button of the open properties window of the source: raises
// "update_properties_ok_button_enable" (ptr source, bool enable), declared on first use.
OBS_EXT_API void obs_source_properties_view_ok_button_enable(obs_source_t *source, bool enabled);

// The main audio output's sample rate and speaker layout; 0 and SPEAKERS_UNKNOWN without audio.
OBS_EXT_API void obs_audio_output_get_info(uint32_t *samples_per_sec, enum speaker_layout *speakers);

// Hotkey flags kept beside libobs, dropped when the hotkey is unregistered.
// Flag 1: the hotkey is left out of the program's hotkey settings.
#define OBS_HOTKEY_FLAG_NOT_IN_SETTINGS 1u
OBS_EXT_API void obs_hotkey_add_flags(obs_hotkey_id id, uint32_t flags);
OBS_EXT_API void obs_hotkey_remove_flags(obs_hotkey_id id, uint32_t flags);
OBS_EXT_API uint32_t obs_hotkey_get_flags(obs_hotkey_id id);

// The plug-ins' name of the stock os_file_exists.
static inline bool os_is_file_exist(const char *path)
{
    return os_file_exists(path);
}

#ifdef __cplusplus
}
#endif
