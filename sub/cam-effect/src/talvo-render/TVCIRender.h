#pragma once
// The renderer's contract with its two callers: the render interface that the effect session
// drives, the callback through which it hears back, and the frame sink that the camera capture
// library pushes frames into.

#include "talvo_render_global.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVFrame;

// Effect filters as single bits; a set of enabled filters is their OR.
enum FILTER_TYPE : std::int32_t {
    FILTER_TYPE_BEAUTY = 1,
    FILTER_TYPE_SKIN_SMOOTH = 2,
    FILTER_TYPE_SEGMENTATION = 4,
    FILTER_TYPE_FACE_MAKER = 8,
};

// The name a filter type goes by in the logs; "none" for anything that is not one filter.
inline const char *FilterTypeName(FILTER_TYPE type)
{
    switch (type) {
    case FILTER_TYPE_BEAUTY: return "beauty";
    case FILTER_TYPE_SKIN_SMOOTH: return "skin smooth";
    case FILTER_TYPE_SEGMENTATION: return "segmentation";
    case FILTER_TYPE_FACE_MAKER: return "face_maker";
    }
    return "none";
}

struct render_init_info {
    // X11 window id to present into as well; 0 means no display.
    std::uint64_t window = 0;
    // UTF-8; empty means the default resource folder.
    std::string resource_folder;
    // Put in front of the ring names "camera_video_output" and "camera_audio_output".
    std::string channel_prefix;
    std::uint32_t luid_low = 0;
    std::int32_t luid_high = 0;
};

struct video_data {
    // Null when the camera delivers nothing; never kept beyond the call.
    AVFrame *frame = nullptr;
    // 1 when the camera also delivers audio; carried into the video ring.
    std::uint8_t push_audio = 0;
    // 0 from the capture library; kept with the frame, unused.
    std::uint8_t reserved = 0;
};

// The video record under the camera capture library's name.
using VideoFrameRecord = video_data;

// Implemented by the caller of the renderer; the renderer does not own it.
class TVCIRenderCallback {
public:
    virtual ~TVCIRenderCallback() = default;
    // A filter could not be switched on (code 2: no usable graphics device, else the filter
    // manager's result); code 4 also comes when the filter was switched on. value is always 0.
    virtual void OnRenderEvent(std::int32_t code, std::int32_t value) = 0;
    // On the render thread, after a move to another adapter was carried out.
    virtual void OnAdapterChanged(const std::u16string &adapterName) = 0;
};

// The frame sink: called by the camera capture library from its own threads.
class TVCICamDataCallback {
public:
    virtual ~TVCICamDataCallback() = default;
    // Not called by the capture library; does nothing.
    virtual void Reserved() {}
    // One decoded audio frame; null when the camera's audio stops.
    virtual void OnAudioData(AVFrame *frame) = 0;
    // The format audio is written to the audio ring in; format is FFmpeg's sample-format number.
    virtual void SetAudioFormat(std::int32_t format, std::int32_t channels, std::int32_t sampleRate) = 0;
    // One captured frame, or (frame null) the message that the camera delivers nothing.
    virtual void OnVideoData(const video_data *data) = 0;
    // colorSpace 1 BT.601, 2 BT.709 (0 and 3 taken as BT.709); range 2 full, else partial.
    virtual void SetColorInfo(std::int32_t colorSpace, std::int32_t range, std::uint8_t flipVertical,
                              std::uint8_t flipHorizontal) = 0;
    virtual void SetVideoDelay(std::int32_t intervalMs, std::uint8_t enable) = 0;
    // The device is being (re)configured: nothing is rendered until a new frame arrives.
    virtual void OnDeviceRestart() = 0;
    // With the first frame of a device; frameInterval is in 100-nanosecond units.
    virtual void OnFirstVideoFrame(std::uint8_t started, std::uint64_t frameInterval, const std::string &text) = 0;

    // The same operations under the names the camera capture library calls them by.
    void OnAudioFrame(AVFrame *frame) { OnAudioData(frame); }
    void OnVideoFrame(const VideoFrameRecord *record) { OnVideoData(record); }
    void SetColorParams(std::int32_t colorSpace, std::int32_t range, bool flipVertical, bool flipHorizontal)
    {
        SetColorInfo(colorSpace, range, flipVertical ? 1 : 0, flipHorizontal ? 1 : 0);
    }
    void OnDeviceReset() { OnDeviceRestart(); }
    void OnVideoStarted(bool started, std::int64_t frameInterval, const std::string &sourceName)
    {
        OnFirstVideoFrame(started ? 1 : 0, std::uint64_t(frameInterval), sourceName);
    }
};

// The renderer's whole service; CreateRender makes the one implementation.
class TALVO_RENDER_API TVCIRender {
public:
    TVCIRender();
    TVCIRender(const TVCIRender &other);
    virtual ~TVCIRender();
    TVCIRender &operator=(const TVCIRender &other);

    // 0 on success, 2 on failure, 5 when the render thread's stop event cannot be made.
    virtual std::int32_t Init(const render_init_info *info) = 0;
    virtual void Uninit() = 0;
    // Empty only after Uninit.
    virtual std::shared_ptr<TVCICamDataCallback> GetCamDataCallback() = 0;
    // True when the filter is on; settings are JSON text whose keys the filter defines.
    virtual bool EnableFilter(FILTER_TYPE type, const std::string &settings);
    virtual void DisableFilter(FILTER_TYPE type) = 0;
    virtual void SetRenderCallback(TVCIRenderCallback *callback) = 0;
    // luid points at {low (unsigned), high (signed)}; true when a move was requested.
    virtual bool UpdateAdapterLuid(const std::int32_t *luid) = 0;
    // The session's name for the same request; not a slot of its own.
    bool UpdateLuid(const std::int32_t *luid) { return UpdateAdapterLuid(luid); }
    virtual std::u16string GetCurrentAdapterName() = 0;
    virtual std::string GetVideoAdapter() = 0;
    virtual void SetDeinterlace(std::int32_t mode, std::int32_t fieldOrder) = 0;
    virtual void SetRenderFps(std::int32_t fps) = 0;
};

// Makes the renderer (never empty; an allocation failure throws std::bad_alloc). A null callback
// means no events until SetRenderCallback.
TALVO_RENDER_API std::shared_ptr<TVCIRender> CreateRender(TVCIRenderCallback *callback);
