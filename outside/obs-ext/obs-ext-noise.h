#pragma once
// Noise suppression under the filter id "noise_suppress_filter_rnnoise", which stock libobs 29
// lacks: an audio filter denoising each channel with libspeexdsp's preprocessor.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Registers the filter once libobs runs (after the modules are loaded); a later call, or a
// registered type of that id, changes nothing. True when the id is registered afterwards.
OBS_EXT_API bool obs_ext_register_noise_suppression(void);

#ifdef __cplusplus
}
#endif
