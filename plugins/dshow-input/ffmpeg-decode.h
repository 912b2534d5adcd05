#pragma once
// One FFmpeg decoder of the camera source: MJPEG and H.264 pictures, AAC, AC-3 and MPEG audio,
// decoded in software into libobs frames and audio packets.
#include <obs.h>

#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace dshowinput {

class MediaDecoder {
public:
    MediaDecoder() = default;
    ~MediaDecoder() { Close(); }
    MediaDecoder(const MediaDecoder &) = delete;
    MediaDecoder &operator=(const MediaDecoder &) = delete;

    // 0, or -1 when there is no decoder for the id, or FFmpeg's error.
    int Open(AVCodecID id);
    void Close();
    // Open for id, closing a decoder of another codec first; false when it cannot be opened.
    bool OpenFor(AVCodecID id)
    {
        if (context && codecId != id)
            Close();
        return context || Open(id) == 0;
    }
    bool IsOpen() const { return context != nullptr; }
    AVCodecID CodecId() const { return codecId; }

    // timestamp goes in as the packet's time and comes back as the picture's; range default asks
    // for the picture's own. False on a failed decode.
    bool DecodeVideo(const uint8_t *data, size_t size, long long *timestamp, video_range_type range,
                     obs_source_frame2 *out, bool *gotPicture);
    // data null takes further output of the last packet.
    bool DecodeAudio(const uint8_t *data, size_t size, obs_source_audio *out, bool *gotSamples);

private:
    bool PreparePacket(const uint8_t *data, size_t size);

    AVCodecContext *context = nullptr;
    const AVCodec *codec = nullptr;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    uint8_t *packetBuffer = nullptr;
    size_t packetCapacity = 0;
};

// Every block of audio one packet holds, each stamped (in 100 ns from startTime) after the blocks
// before it, handed to deliver. False on a failed decode.
bool DecodeAudioPacket(MediaDecoder &decoder, const uint8_t *data, size_t size, long long startTime,
                       obs_source_audio *out, const std::function<void(const obs_source_audio &)> &deliver);

} // namespace dshowinput
