#pragma once
// The watermark over the program video. Stock libobs 29 draws none, so obs-ext keeps a private
// source of its own type ("tvc_watermark", not listed) on output channel MAX_CHANNELS - 2: libobs
// draws the output channels in order over channel 0, so the image lies over the program picture
// in every output, below the outro on the last channel. It draws only while the watermark switch
// (obs_watermark_set_enabled, obs-ext.h) is on. None of these names clashes with stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum obs_watermark_type {
    OBS_WATERMARK_NO_EXPOSURE = 0,
    OBS_WATERMARK_ALWAYS = 1,
    OBS_WATERMARK_PERIODIC = 2,
};

// Times are microseconds. For a periodic watermark the image first shows startup_delay_us after
// the update, for display_duration_us (fading in over its first fade_in_us and out over its last
// fade_out_us), then stays away for interval_us, and so on. The image's right edge lies
// right_margin_ratio of the picture's width from the right edge, its bottom edge
// bottom_margin_ratio of the height from the bottom; scale_ratio is its width as a share of the
// picture's width (height by the image's aspect), 0 or less drawing it at its own pixel size.
struct obs_watermark_policy {
    int32_t type;
    const char *file_path; // UTF-8; copied by obs_watermark_update
    uint64_t reserved;     // ignored
    uint64_t startup_delay_us;
    uint64_t display_duration_us;
    uint64_t fade_in_us;
    uint64_t fade_out_us;
    uint64_t interval_us;
    float right_margin_ratio;
    float bottom_margin_ratio;
    float scale_ratio;
};

// Replaces the watermark by the policy (its timing starts now); null, or a policy of type
// OBS_WATERMARK_NO_EXPOSURE, takes the watermark off the picture. Call it after libobs has
// started its video; a file that does not load as an image draws nothing (logged).
OBS_EXT_API void obs_watermark_update(const struct obs_watermark_policy *policy);
// Whether a watermark is on the picture: a policy that shows an image is in place and the switch
// is on. A periodic one counts also between its showings.
OBS_EXT_API bool obs_watermark_is_active(void);

#ifdef __cplusplus
}
#endif
