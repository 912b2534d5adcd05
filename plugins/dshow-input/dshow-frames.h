#pragma once
// How a raw capture sample becomes a libobs frame or audio packet: plane layouts by format, the
// size each layout needs, the flip rule, speaker layouts and audio formats.
#include "DeviceConfig.h"

#include <obs.h>

namespace dshowinput {

// Fills frame's format, size, planes, line sizes, flip and timestamp (startTime in 100 ns) for a
// raw sample. False when the format is not a raw one or the sample is shorter than its planes
// (ARGB and XRGB must be exactly w x h x 4); the frame is then not to be output.
bool SetRawVideoFrame(obs_source_frame2 &frame, const DShow::VideoConfig &config, bool flipVertically,
                      unsigned char *data, size_t size, long long startTime);
// Bytes the format's planes take at cx x cy; 0 for formats without a raw layout.
size_t RawFrameSize(DShow::VideoFormat format, int cx, int cy);

speaker_layout SpeakerLayoutFromChannels(int channels);
audio_format AudioFormatFromDShow(DShow::AudioFormat format);
const char *AudioFormatName(DShow::AudioFormat format, char (&buffer)[16]);
// Fills audio for a raw sample; false when its format or layout is unknown (an empty packet is
// then due).
bool SetRawAudio(obs_source_audio &audio, const DShow::AudioConfig &config, unsigned char *data, size_t size,
                 long long startTime);

} // namespace dshowinput
