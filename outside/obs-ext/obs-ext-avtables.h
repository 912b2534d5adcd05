#pragma once
// libobs's names for FFmpeg's sample formats and for channel counts, shared by the plug-ins that
// decode with libavcodec.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// FFmpeg's sample format (AVSampleFormat) as libobs's audio format; AUDIO_FORMAT_UNKNOWN for
// double samples and anything else libobs lacks.
OBS_EXT_API enum audio_format obs_ext_audio_format_from_av(int sample_format);
// 1 mono, 2 stereo, 3 2.1, 4 4.0, 5 4.1, 6 5.1, 8 7.1; SPEAKERS_UNKNOWN for any other count.
OBS_EXT_API enum speaker_layout obs_ext_speakers_from_channels(int channels);

#ifdef __cplusplus
}
#endif
