#pragma once
// Figures of the status bar and its reports that stock libobs lacks: a CPU usage query that
// gives the whole machine's use beside the process's share, and an output's starting, dynamic
// and buffered figures. The names take the "_ex" suffix or output names that stock libobs 29
// does not use.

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

// The "bitrate" setting (kbps) that the output's video encoder had when this run of the output
// was first asked, kept until the output stops: the stream's dynamic bit rate lowers the encoder
// setting later, this keeps the starting one. 0 while the output is not active or has no
// video encoder.
OBS_EXT_API int32_t obs_output_get_orig_bitrate(obs_output_t *output);
// The current dynamic bit rate (kbps) of an active "rtmp_output" whose "dyn_bitrate" setting is
// on; the stock output writes it into its video encoder's "bitrate" setting. 0 otherwise.
OBS_EXT_API int32_t obs_output_get_dbr_bitrate(obs_output_t *output);
// Microseconds of packets held back by the output, in total, and in its video and audio parts
// when those are given. Stock outputs do not show their send buffers, so all are 0.
OBS_EXT_API int64_t obs_output_get_buffered_duration_usec(obs_output_t *output, int64_t *video, int64_t *audio);

#ifdef __cplusplus
}
#endif
