#pragma once
// The converters that prepare decoded camera frames: audio to the audio ring's format with
// libswresample, video to another pixel format (or size) with libswscale. Neither locks: each
// belongs to one user that calls it under its own lock.

#include <cstdint>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;
struct SwsContext;

struct TVCAudioParams {
    std::int32_t src_format = -1;
    std::int32_t src_channels = 0;
    std::int32_t src_rate = 0;
    std::int32_t dst_format = -1;
    std::int32_t dst_channels = 0;
    std::int32_t dst_rate = 0;
};

struct TVCVideoParams {
    std::int32_t src_format = -1;
    std::int32_t src_width = 0;
    std::int32_t src_height = 0;
    std::int32_t dst_format = 26; // AV_PIX_FMT_RGBA
    std::int32_t dst_width = 0;
    std::int32_t dst_height = 0;
    // Each block's chroma as it is (as the GPU pass samples it), without the full interpolation:
    // about four times faster, within 3 levels of the GPU conversion.
    bool fast = false;
};

class TVCAudioResampler {
public:
    TVCAudioResampler() = default;
    virtual ~TVCAudioResampler();
    TVCAudioResampler(const TVCAudioResampler &) = delete;
    TVCAudioResampler &operator=(const TVCAudioResampler &) = delete;

    bool Init(const TVCAudioParams &params);
    // The output frame belongs to the resampler and stays valid until the next call.
    bool Resample(const AVFrame *frame, AVFrame **output);
    // Raw samples with the stored parameters; *outPlanes points into the resampler's buffer.
    bool ResampleRaw(const std::uint8_t *const *planes, std::int32_t count, std::int64_t *delayNs,
                     std::uint8_t *const **outPlanes, std::int32_t *outCount);
    const TVCAudioParams &GetParams() const { return params; }
    std::int32_t Capacity() const { return capacity; }
    std::int32_t PlaneCount() const { return planeCount; }

private:
    bool Configure(const TVCAudioParams &wanted);
    bool Reserve(std::int32_t needed);

    SwrContext *context = nullptr;
    AVFrame *outputFrame = nullptr;
    std::uint8_t *outputPlanes[8] = {};
    std::int32_t outputLineSizes[8] = {};
    std::int32_t capacity = 0;
    std::int32_t planeCount = 0;
    AVChannelLayout dstLayout {};
    TVCAudioParams params;
};

class TVCVideoRescaler {
public:
    TVCVideoRescaler() = default;
    virtual ~TVCVideoRescaler();
    TVCVideoRescaler(const TVCVideoRescaler &) = delete;
    TVCVideoRescaler &operator=(const TVCVideoRescaler &) = delete;

    bool Init(const TVCVideoParams &params);
    // range 2 = full; colorSpace 1 = BT.601, else BT.709. False before a successful Init.
    bool SetColorDetails(std::int32_t range, std::int32_t colorSpace);
    // The output frame belongs to the rescaler and stays valid until the next call.
    bool Scale(const AVFrame *frame, AVFrame **output);
    // Into the raw output buffer; flip turns the picture upside down.
    bool ScaleRaw(std::uint8_t *const planes[8], const std::int32_t lineSizes[8], std::int32_t height, bool flip);
    const TVCVideoParams &GetParams() const { return params; }
    std::uint8_t *const *RawPlanes() const { return outputPlanes; }
    const std::int32_t *RawLineSizes() const { return outputLineSizes; }

private:
    void FreeOutput();

    SwsContext *context = nullptr;
    AVFrame *outputFrame = nullptr;
    std::uint8_t *outputPlanes[8] = {};
    std::int32_t outputLineSizes[8] = {};
    TVCVideoParams params;
};
