#pragma once
// The phone stream's decoders over libavcodec: H.264 pictures into libobs frame records and AAC
// blocks into libobs audio records. The records point into the decoder's frame, valid until the
// next decode on the same decoder.

#include <obs.h>

#include <cstdint>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;

namespace rtmp {

struct DecoderState {
    AVCodecContext *context = nullptr;
    const AVCodec *codec = nullptr;
    AVFrame *frame = nullptr;
    // The packet's bytes with FFmpeg's input padding after them.
    std::vector<uint8_t> input;
    // Pictures in a format libobs does not take, converted to one it does.
    SwsContext *scaler = nullptr;
    AVFrame *converted = nullptr;
    int unshownFormat = -1; // the last format that could not be converted (logged once)
};

struct DecodeResult {
    bool ok = false;
    bool got = false;
};

// 0, -1 when FFmpeg has no decoder for the id, or FFmpeg's error from opening. Decoding runs in
// software whatever hardware says: no hardware device types are tried.
int InitDecoder(DecoderState &state, int codecId, bool hardware, const uint8_t *config, size_t configSize);
// packetTime: in, the packet's time; out, the time of the packet the frame came from.
// range: VIDEO_RANGE_DEFAULT takes the frame's own range. The colour matrix is recomputed only
// when the range changes. A picture whose format libobs does not take (4:4:4 and high bit depths
// among them) comes converted, in its own colour range.
// padded: the caller guarantees AV_INPUT_BUFFER_PADDING_SIZE zero bytes after data (the chunk
// reader's payloads), so it is decoded where it lies; otherwise a padded copy is made.
DecodeResult DecodeVideo(DecoderState &state, const uint8_t *data, size_t size, int64_t &packetTime,
                         video_range_type range, obs_source_frame2 &frame, bool padded = false);
// Without data, collects a further block of the last packet. An unknown channel count leaves
// SPEAKERS_UNKNOWN in the record for the caller to drop.
DecodeResult DecodeAudio(DecoderState &state, const uint8_t *data, size_t size, obs_source_audio &audio,
                         bool padded = false);
void FlushDecoder(DecoderState &state);
// The opened decoder's channel count and sample rate; 0 without a decoder.
int DecoderChannels(const DecoderState &state);
int DecoderSampleRate(const DecoderState &state);
void FreeDecoder(DecoderState &state);

// libobs's format of a picture format it takes as it is; VIDEO_FORMAT_NONE for the others.
video_format VideoFormatOf(int pixelFormat);
// The picture format (AVPixelFormat) a picture of another format is converted to: 8-bit planar
// YUV of the same chroma layout, grey for grey, BGRA for RGB; -1 when none serves.
int ConversionTargetOf(int pixelFormat);
audio_format AudioFormatOf(int sampleFormat);
speaker_layout SpeakerLayoutOf(int channels);

} // namespace rtmp
