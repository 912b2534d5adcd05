#pragma once
// Reading a capture pin's capabilities into records, and choosing the media type closest to a
// requested configuration, adjusted to it where the pin's ranges allow.

#include "DeviceConfig.h"
#include "Filter.h"

namespace DShow {

// caps is the pin's VIDEO_STREAM_CONFIG_CAPS or AUDIO_STREAM_CONFIG_CAPS, or null.
using PinCapsProc = std::function<bool(const AM_MEDIA_TYPE &type, const void *caps)>;

DSHOW_EXPORT bool EnumPinCaps(OutputPin *pin, const PinCapsProc &callback);
DSHOW_EXPORT bool EnumVideoCaps(OutputPin *pin, std::vector<VideoCaps> &caps);
DSHOW_EXPORT bool EnumAudioCaps(OutputPin *pin, std::vector<AudioCaps> &caps);
DSHOW_EXPORT bool GetClosestVideoMediaType(SourceFilter *filter, const VideoConfig &config, OwnedMediaType &type);
DSHOW_EXPORT bool GetClosestAudioMediaType(SourceFilter *filter, const AudioConfig &config, OwnedMediaType &type);

} // namespace DShow
