#pragma once
// Capability records of a capture pin: what sizes, intervals, rates and channels each of its
// media types allows.

#include "MediaType.h"

#include <vector>

namespace DShow {

struct VideoCaps {
    int32_t minCX = 0, minCY = 0, maxCX = 0, maxCY = 0;
    int32_t granularityCX = 0, granularityCY = 0;
    int64_t minInterval = 0, maxInterval = 0;
    VideoFormat format = VideoFormat::Any;
};

struct AudioCaps {
    int32_t minChannels = 0, maxChannels = 0, channelsGranularity = 0;
    int32_t minSampleRate = 0, maxSampleRate = 0, sampleRateGranularity = 0;
    AudioFormat format = AudioFormat::Any;
};

// One entry of a pin's capability list: a media type and, when the pin reports one, its range.
struct PinCapability {
    OwnedMediaType type;
    bool hasCaps = false;
    VIDEO_STREAM_CONFIG_CAPS video;
    AUDIO_STREAM_CONFIG_CAPS audio;
};

// caps is a VIDEO_STREAM_CONFIG_CAPS for video, AUDIO_STREAM_CONFIG_CAPS for audio, or null.
DSHOW_EXPORT bool MakeVideoCaps(const AM_MEDIA_TYPE &type, const VIDEO_STREAM_CONFIG_CAPS *caps, VideoCaps &out);
DSHOW_EXPORT bool MakeAudioCaps(const AM_MEDIA_TYPE &type, const AUDIO_STREAM_CONFIG_CAPS *caps, AudioCaps &out);

} // namespace DShow
