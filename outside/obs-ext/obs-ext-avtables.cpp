/*
 * Two stateless switches map FFmpeg's numbers onto libobs enums and give an unknown value where no
 * counterpart is listed.
 */
#include "obs-ext-avtables.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

audio_format obs_ext_audio_format_from_av(int sample_format)
{
    // The parameter is a plain int, so AV_SAMPLE_FMT_NONE (-1) also lands in default.
    switch (sample_format) {
    case AV_SAMPLE_FMT_U8: return AUDIO_FORMAT_U8BIT;
    case AV_SAMPLE_FMT_S16: return AUDIO_FORMAT_16BIT;
    case AV_SAMPLE_FMT_S32: return AUDIO_FORMAT_32BIT;
    case AV_SAMPLE_FMT_FLT: return AUDIO_FORMAT_FLOAT;
    case AV_SAMPLE_FMT_U8P: return AUDIO_FORMAT_U8BIT_PLANAR;
    case AV_SAMPLE_FMT_S16P: return AUDIO_FORMAT_16BIT_PLANAR;
    case AV_SAMPLE_FMT_S32P: return AUDIO_FORMAT_32BIT_PLANAR;
    case AV_SAMPLE_FMT_FLTP: return AUDIO_FORMAT_FLOAT_PLANAR;
    default: return AUDIO_FORMAT_UNKNOWN;
    }
}

speaker_layout obs_ext_speakers_from_channels(int channels)
{
    // Only the count decides, not the channel arrangement: a quad stream still becomes 4.0. 0 and
    // 7 go to default.
    switch (channels) {
    case 1: return SPEAKERS_MONO;
    case 2: return SPEAKERS_STEREO;
    case 3: return SPEAKERS_2POINT1;
    case 4: return SPEAKERS_4POINT0;
    case 5: return SPEAKERS_4POINT1;
    case 6: return SPEAKERS_5POINT1;
    case 8: return SPEAKERS_7POINT1;
    default: return SPEAKERS_UNKNOWN;
    }
}
