#pragma once
// The figures of a running stream output that stock libobs keeps to itself: the bit rate it was
// started with, the bit rate it sends at now and how much it holds unsent. The names do not
// clash with stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// The "bitrate" setting (kb/s) of the output's video encoder as it was when the output was first
// asked while active; the current setting again once the output has been seen inactive. 0 for
// null, no encoder or no setting.
OBS_EXT_API int32_t obs_output_get_orig_bitrate(obs_output_t *output);
// The current "bitrate" setting of the output's video encoder: stock dynamic bit rate lowers the
// encoder's own setting. 0 for null, no encoder or no setting.
OBS_EXT_API int32_t obs_output_get_dbr_bitrate(obs_output_t *output);
// Microseconds of packets the output holds unsent. Stock "rtmp_output" publishes only its
// congestion, the held duration over its drop threshold ("drop_threshold_ms", 700 by default), so
// the figure is derived from that; other outputs hold nothing. Both out values get the figure
// (either may be null); returns the video part. 0 for null.
OBS_EXT_API int64_t obs_output_get_buffered_duration_usec(obs_output_t *output, int64_t *video, int64_t *audio);

#ifdef __cplusplus
}
#endif
