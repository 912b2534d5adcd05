#pragma once
// The encoder-state request of the exit watchdog, which stock libobs lacks: every encoder's
// state written to the log. The name does not clash with stock libobs.

#include "obs_ext_global.h"

#ifdef __cplusplus
extern "C" {
#endif

// Logs one line per encoder (name, id, kind, active or idle), then their number.
OBS_EXT_API void obs_send_encoder_state_list(void);

#ifdef __cplusplus
}
#endif
