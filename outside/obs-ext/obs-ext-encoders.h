#pragma once
// Encoder extensions that stock libobs lacks: the encoder-state request of the exit watchdog
// (every encoder's state written to the log), the error report of an encoder, and the HEVC
// key-frame test by NAL type. No name clashes with stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Logs one line per encoder (name, id, kind, active or idle, and its last reported error), then
// their number.
OBS_EXT_API void obs_send_encoder_state_list(void);

// An encoder reports a failed call: a warning line, and the error is kept as the encoder's last
// one for the state list. A null encoder is ignored; a null operation is logged as "".
OBS_EXT_API void obs_send_encoder_error(obs_encoder_t *encoder, const char *operation, int code);
// The encoder's last reported error: false when it reported none. operation may be null; the text
// stays valid until the encoder's next report.
OBS_EXT_API bool obs_encoder_get_reported_error(const obs_encoder_t *encoder, const char **operation, int *code);

// Whether an HEVC NAL unit of this type starts a random-access point (IRAP: types 16 to 23).
OBS_EXT_API bool obs_hevc_keynal(int nal_type);

#ifdef __cplusplus
}
#endif
