#pragma once
// The status bar's CPU figure that stock libobs lacks: a CPU usage query that gives the whole
// machine's use beside the process's share (the "_ex" names, which stock libobs 29 does not
// use). An output's starting, dynamic and buffered figures are in obs-ext-output-figures.h.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct os_cpu_usage_info_ex os_cpu_usage_info_ex_t;
// Starts a query; its first answer covers the time since this call. Null when neither figure
// can be read.
OBS_EXT_API os_cpu_usage_info_ex_t *os_cpu_usage_info_start_ex(void);
// Since the previous query: this process's share of the whole machine and the machine's use,
// both in percent (0 to 100). False on a null handle; a figure that cannot be read is 0.
OBS_EXT_API bool os_cpu_usage_info_query_ex(os_cpu_usage_info_ex_t *info, double *process, double *total);
// Null is ignored.
OBS_EXT_API void os_cpu_usage_info_destroy_ex(os_cpu_usage_info_ex_t *info);

// The program's video, or null while no video has been reset: stock obs_get_video reads the
// main mix, which exists only after a reset, so the timers that sample it ask here.
OBS_EXT_API video_t *obs_get_video_if_reset(void);

#ifdef __cplusplus
}
#endif
