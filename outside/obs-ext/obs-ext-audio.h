#pragma once
// Volume meters over the program's output audio. Stock libobs meters only sources; here the
// output mix is fed into a private source of its own, to which the meter is attached.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Attaches the meter to output mix 0 in place of any source it had; false for a null meter or
// when the output audio is not running.
OBS_EXT_API bool obs_volmeter_attach_output_audio(obs_volmeter_t *volmeter);
// Detaches a meter attached by the call above and releases what fed it; call before
// obs_volmeter_destroy. Other meters are ignored.
OBS_EXT_API void obs_volmeter_detach_output_audio(obs_volmeter_t *volmeter);

#ifdef __cplusplus
}
#endif
