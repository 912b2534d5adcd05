#pragma once
// The one implementation of TVCIRender: owns the frame sink, the filter manager, the format
// converter and the GPU side, and runs the render thread that turns every captured frame into
// the shared output texture and announces it on the video ring.

#include "TVCIRender.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class TVCFrameMgr;
class TVCFilterMgr;
class TVCFormatConvert;
class TVCTexture2D;
class TVCDeinterlacer;
struct TVCRenderData;
struct render_frame_info;

class TVCRenderEngine : public TVCIRender, public std::enable_shared_from_this<TVCRenderEngine> {
public:
    TVCRenderEngine();
    ~TVCRenderEngine() override;

    std::int32_t Init(const render_init_info *info) override;
    void Uninit() override;
    std::shared_ptr<TVCICamDataCallback> GetCamDataCallback() override;
    bool EnableFilter(FILTER_TYPE type, const std::string &settings) override;
    void DisableFilter(FILTER_TYPE type) override;
    void SetRenderCallback(TVCIRenderCallback *callback) override;
    bool UpdateAdapterLuid(const std::int32_t *luid) override;
    std::u16string GetCurrentAdapterName() override;
    std::string GetVideoAdapter() override;
    void SetDeinterlace(std::int32_t mode, std::int32_t fieldOrder) override;
    void SetRenderFps(std::int32_t fps) override;

    // The folder the handler reads shaders from, and the filter manager's folder, after Init.
    std::string ResourcePath() const { return resourcePath; }

private:
    bool InitRenderData(std::uint64_t window, const std::string &path);
    void RenderLoop();
    void RenderRound();
    bool DeviceStep();
    bool PrepareTextures(const render_frame_info &info);
    // The frame converted (and its effects drawn) into the shared output by the processor alone,
    // where nothing needs it on the device; false to take the road through the textures.
    bool RenderDirect(const render_frame_info &info);
    void PublishOutput(const render_frame_info &info);
    bool Deinterlace(const render_frame_info &info);
    bool DeinterlaceActive();
    void PresentDisplay();
    void StopThread();
    void Report(std::int32_t code);

    std::shared_ptr<TVCFrameMgr> frame_mgr;
    std::shared_ptr<TVCFilterMgr> filter_mgr;
    std::shared_ptr<TVCRenderData> render_data;
    std::mutex lock;
    std::thread render_thread;
    // The stop event: a flag under its own mutex, with a condition variable the thread idles on.
    std::mutex stopLock;
    std::condition_variable stopWake;
    bool stopRequested = false;
    std::string channel_prefix;
    TVCIRenderCallback *callback = nullptr;
    std::shared_ptr<TVCFormatConvert> format_converter;
    std::shared_ptr<TVCTexture2D> input_texture;
    std::unique_ptr<TVCTexture2D> output_texture;
    std::unique_ptr<TVCDeinterlacer> deinterlacer;
    std::uint32_t pending_luid_low = 0xFFFFFFFFu;
    std::int32_t pending_luid_high = 2147483647;
    bool luid_pending = false;
    std::string resource_folder;
    std::string resourcePath;
};
