#pragma once
// The renderer's frame sink: keeps the newest captured video frames for the render thread with
// the colour data they need, converts audio to the audio ring's format and writes it there, and
// writes the render thread's results to the video ring.

#include "NamedHandles.h"
#include "TVCIRender.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioCircleBuffer;
class SharedHandleBuffer;
class TVCAsyncDelayFilter;
class TVCAudioResampler;

// One queued video frame.
struct cache_frame_info {
    cache_frame_info() = default;
    ~cache_frame_info();
    cache_frame_info(const cache_frame_info &) = delete;
    cache_frame_info &operator=(const cache_frame_info &) = delete;

    AVFrame *frame = nullptr;
    std::uint8_t push_audio = 0;
    std::uint8_t reserved = 0;
};

// One captured frame ready to render.
struct render_frame_info {
    AVFrame *frame = nullptr;
    float color_matrix[16] = {};
    float color_range_min[3] = {};
    float color_range_max[3] = {};
    std::int32_t color_range = 0;
    std::int32_t color_space = 0;
    std::uint8_t flip_vertical = 0;
    std::uint8_t bottom_up = 0;
    std::int32_t video_format = 0;
    std::uint8_t flip_horizontal = 0;
    std::uint64_t frame_interval = 0;
    std::uint8_t push_audio = 0;
    std::uint8_t reserved = 0;
};

// One rendered frame for the video ring.
struct shared_handle_info {
    std::int64_t timestamp = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t reserved = 0;
    std::uint64_t shared_handle = 0;
    std::uint32_t luid_low = 0;
    std::int32_t luid_high = 0;
    std::uint8_t push_audio = 0;
};

// Log name of an FFmpeg pixel format ("AV_PIX_FMT_NV12" ...), or its number as text.
std::string PixelFormatName(std::int32_t format);
// The video format code (libobs numbering) of an FFmpeg pixel format; 0 for none.
std::int32_t VideoFormatCode(std::int32_t format);

class TVCFrameMgr : public TVCICamDataCallback {
public:
    enum RenderFrameResult { kCopyFailed = 0, kNoCameraData = 1, kNewFrame = 2, kNothingNew = 3 };

    TVCFrameMgr();
    ~TVCFrameMgr() override;
    TVCFrameMgr(const TVCFrameMgr &) = delete;
    TVCFrameMgr &operator=(const TVCFrameMgr &) = delete;

    void Reserved() override;
    void OnAudioData(AVFrame *frame) override;
    void SetAudioFormat(std::int32_t format, std::int32_t channels, std::int32_t sampleRate) override;
    void OnVideoData(const video_data *data) override;
    void SetColorInfo(std::int32_t color_space, std::int32_t range, std::uint8_t flip_vertical,
                      std::uint8_t flip_horizontal) override;
    void SetVideoDelay(std::int32_t intervalMs, std::uint8_t enable) override;
    void OnDeviceRestart() override;
    void OnFirstVideoFrame(std::uint8_t started, std::uint64_t frame_interval, const std::string &text) override;

    // For the render engine.
    bool InitRings(const std::string &prefix);
    void ReleaseRings();
    void SetRenderFps(std::int32_t fps);
    std::int32_t WaitMs() const { return wait_ms.load(); }
    bool WaitForFrame();
    std::int32_t GetRenderFrame(render_frame_info &info);
    bool PushSharedHandle(const shared_handle_info &info);

private:
    void WriteAudio(const AVFrame *frame);
    void ApplyColor(std::int32_t color_space, std::int32_t range);

    std::atomic<std::uint8_t> reset_pending {1};
    std::shared_ptr<AudioCircleBuffer> audio_ring;
    std::shared_ptr<SharedHandleBuffer> video_ring;
    std::recursive_mutex settings_lock;
    std::recursive_mutex audio_lock;
    // The newest frame, rendered in place: the sink writes only into records it takes back from
    // `recycled`, and this one goes there at the earliest in the next GetRenderFrame.
    std::shared_ptr<cache_frame_info> rendering;
    std::int64_t last_rendered_timestamp = -1;
    float color_matrix[16] = {};
    float color_range_min[3] = {};
    float color_range_max[3] = {};
    std::int32_t color_range = 0;
    std::int32_t color_space = 0;
    std::uint8_t flip_vertical = 0;
    std::atomic<std::uint8_t> bottom_up {0};
    std::uint8_t flip_horizontal = 0;
    std::int32_t audio_out_format = -1;
    std::int32_t audio_out_channels = 0;
    std::int32_t audio_out_rate = 0;
    // False when SetAudioFormat asked for a layout the audio item cannot hold.
    bool audio_out_usable = true;
    std::unique_ptr<TVCAudioResampler> resampler;
    // OnVideoData runs on the capture's thread and, when the device is lost, on the capture's
    // control thread: video_state and last_input_format are kept under this lock.
    std::mutex input_lock;
    std::int32_t video_state = 0;
    std::uint64_t last_shared_handle = ~0ull;
    std::int32_t last_input_format = -1;
    std::unique_ptr<TVCAsyncDelayFilter> delay_filter;
    std::recursive_mutex incoming_lock;
    std::list<std::shared_ptr<cache_frame_info>> incoming;
    std::recursive_mutex recycle_lock;
    std::list<std::shared_ptr<cache_frame_info>> recycled;
    TVCHandle frame_event = nullptr;
    std::uint64_t frame_interval = 0;
    std::atomic<std::int32_t> wait_ms {16};
    const float full_range_min[3] = {0.0f, 0.0f, 0.0f};
    const float full_range_max[3] = {1.0f, 1.0f, 1.0f};
    const std::int32_t max_queued = 10;
    std::vector<unsigned char> audio_info;
    std::vector<unsigned char> audio_buffer;
};
