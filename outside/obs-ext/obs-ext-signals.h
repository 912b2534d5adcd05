#pragma once
// Signals of libobs's global signal handler that stock libobs lacks, with the calls that raise
// them. None of these names clashes with stock libobs.
//
//   "device_rebuilt"       (string adapter_name, string dx_version): the graphics device was rebuilt
//   "source_action_notify" (ptr source, int message, string action_event_1, string action_event_2,
//                           string action_event_3, string action_event_target): a source reports a
//                           user action
//   "engine_notify_signal" (int notify_code): the engine reports trouble
//   "analog_codec_notify"  (string codec, string encodeDecode, bool hw): a codec came into use

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the four signals on the global signal handler of the running libobs; a handler must
// be connected only after this. Once per libobs start-up: a second call leaves the declarations
// as they are (libobs logs a warning for each).
OBS_EXT_API void obs_ext_declare_signals(void);

// Raise the signals on the calling thread; null texts are sent as empty ones.
OBS_EXT_API void obs_ext_signal_device_rebuilt(const char *adapter_name, const char *dx_version);
OBS_EXT_API void obs_ext_signal_source_action_notify(obs_source_t *source, int message, const char *event1,
                                                     const char *event2, const char *event3,
                                                     const char *target);
OBS_EXT_API void obs_ext_signal_engine_notify(int notify_code);
OBS_EXT_API void obs_ext_signal_analog_codec(const char *codec, const char *encode_decode, bool hw);

#ifdef __cplusplus
}
#endif
