#pragma once
// TVCFrameDecoder: one FFmpeg software decoder of the capture (video or audio), made for one
// codec and reused from sample to sample.

#include <cstddef>
#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

class TVCFrameDecoder {
public:
    TVCFrameDecoder() = default;
    ~TVCFrameDecoder();
    TVCFrameDecoder(const TVCFrameDecoder &) = delete;
    TVCFrameDecoder &operator=(const TVCFrameDecoder &) = delete;

    // 0, or FFmpeg's error; -1 when there is no decoder for the codec. Audio decoders are told
    // the device's rate and channels, which raw AAC does not carry.
    int Init(int codecId, int sampleRate = 0, int channels = 0);
    int CodecId() const { return m_codecId; }

    // time: in the sample's presentation time, out the decoded frame's. True without a frame
    // when the decoder wants more input.
    bool DecodeVideo(const uint8_t *data, size_t size, int64_t &time, AVFrame *&frame, bool &gotFrame);
    // With no data only drains what the decoder still holds.
    bool DecodeAudio(const uint8_t *data, size_t size, AVFrame *&frame, bool &gotFrame);
    void Free();

private:
    bool Decode(AVPacket *packet, AVFrame *&frame, bool &gotFrame);

    AVFrame *m_frame = nullptr;
    int m_codecId = 0;
    AVCodecContext *m_context = nullptr;
};

// Whether the first slice of an Annex B H.264 buffer is an IDR slice.
bool IsAvcKeyframe(const uint8_t *data, size_t size);
