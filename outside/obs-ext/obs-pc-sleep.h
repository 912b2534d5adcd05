#pragma once
// Whether the machine slept: a libobs extension for watchdogs that must not count time spent
// asleep as time the program hung.

#include "obs_ext_global.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// True when the machine was suspended since the previous call with the same state. The caller
// keeps *state between calls, starting at 0 (the first call only records and returns false).
// The state holds the machine's total time asleep since boot, in tenths of a second, plus one;
// sleeps shorter than about two tenths of a second are not told apart from clock jitter.
OBS_EXT_API bool obs_pc_sleep_changed(int *state);

#ifdef __cplusplus
}
#endif
