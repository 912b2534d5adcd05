#pragma once
// The result signal of a replay buffer's save. Stock libobs's replay buffer raises "saved"
// without a result, and nothing when the save fails early; the program needs the code and the
// error text of each save:
//
//   "replay_buffer_saved" (int code, string last_error): raised on the replay buffer's own
//   signal handler after each save; code 0 (OBS_OUTPUT_SUCCESS) with an empty text when the
//   file was written, OBS_OUTPUT_ERROR with the reason when libobs reported the save but no
//   file is there.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares "replay_buffer_saved" on the output and raises it after each of its saves from now
// on. Once per output: a second call changes nothing. False for null or an output without the
// replay buffer's "saved" signal.
OBS_EXT_API bool obs_replay_buffer_attach_saved_signal(obs_output_t *replay_buffer);

#ifdef __cplusplus
}
#endif
