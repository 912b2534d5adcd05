#include "TVCRenderEngine.h"

#include "CommonHelpers.h"
#include "RenderLog.h"
#include "TVCD3DHandler.h"
#include "TVCDefaultPass.h"
#include "TVCDeinterlacer.h"
#include "TVCFilterMgr.h"
#include "TVCFormatConvert.h"
#include "TVCFrameMgr.h"
#include "TVCRenderData.h"
#include "TVCRenderHandler.h"
#include "TVCRenderObj.h"
#include "TVCRowLoop.h"
#include "TVCStatistics.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The window's size, read on a connection of our own.
bool windowSize(std::uint64_t window, std::int32_t &width, std::int32_t &height)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XWindowAttributes attributes {};
    const bool ok = XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
    XCloseDisplay(display);
    width = attributes.width;
    height = attributes.height;
    return ok;
}

} // namespace

TVCRenderEngine::TVCRenderEngine()
    : frame_mgr(std::make_shared<TVCFrameMgr>()), filter_mgr(std::make_shared<TVCFilterMgr>()),
      render_data(std::make_shared<TVCRenderData>())
{
    render_data->handler = std::make_shared<TVCD3DHandler>();
}

TVCRenderEngine::~TVCRenderEngine()
{
    StopThread();
}

void TVCRenderEngine::Report(std::int32_t code)
{
    if (callback)
        callback->OnRenderEvent(code, 0);
}

std::int32_t TVCRenderEngine::Init(const render_init_info *info)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!frame_mgr || !filter_mgr) {
        RENDER_LOG_ERROR("TVCRenderEngine constructor failed!!!");
        return 2;
    }
    if (!info || render_thread.joinable())
        return 2;
    if (!frame_mgr->InitRings(info->channel_prefix)) {
        RENDER_LOG_ERROR("Init frame manager failed!!!");
        return 2;
    }
    const std::string folder = info->resource_folder.empty() ? GetModuleDirectory() + "data/talvo-studio"
                                                             : info->resource_folder;
    resourcePath = folder + "/beauty/";
    render_data->handler->SetAdapterLuid(info->luid_low, info->luid_high);
    if (auto *gl = dynamic_cast<TVCD3DHandler *>(render_data->handler.get()))
        gl->SetSharedPrefix(info->channel_prefix);
    if (!InitRenderData(info->window, resourcePath)) {
        RENDER_LOG_ERROR("Init render data failed, Render can not be effect!!!");
        return 2;
    }
    filter_mgr->Initialize(info->resource_folder);
    {
        std::lock_guard<std::mutex> stop(stopLock);
        stopRequested = false;
    }
    try {
        render_thread = std::thread([this] { RenderLoop(); });
    } catch (const std::system_error &) {
        return 5;
    }
    channel_prefix = info->channel_prefix;
    resource_folder = info->resource_folder;
    RENDER_LOG_INFO(" Render Engine has been Initialized");
    return 0;
}

bool TVCRenderEngine::InitRenderData(std::uint64_t window, const std::string &path)
{
    auto &handler = render_data->handler;
    handler->shaderFolder = path;
    auto *gl = dynamic_cast<TVCD3DHandler *>(handler.get());
    if (window && gl) {
        // A display needs the context on the window's X server.
        const char *name = std::getenv("DISPLAY");
        gl->UseWindowSystem(name ? name : "");
    }
    if (!handler->Initialize())
        return false;
    SetCurrentRenderHandler(handler);
    render_data->display.reset();
    std::int32_t width = 0, height = 0;
    if (window && windowSize(window, width, height))
        render_data->display = std::make_shared<TVCDisplay>(reinterpret_cast<void *>(window), width, height, "MainDisplay");
    render_data->defaultPass = std::make_shared<TVCDefaultPass>();
    if (!render_data->defaultPass->Init())
        return false;
    format_converter = std::make_shared<TVCFormatConvert>(render_data.get(), path);
    deinterlacer = std::make_unique<TVCDeinterlacer>();
    return format_converter->CheckGpu();
}

void TVCRenderEngine::StopThread()
{
    {
        std::lock_guard<std::mutex> stop(stopLock);
        stopRequested = true;
    }
    stopWake.notify_all();
    if (render_thread.joinable())
        render_thread.join();
}

void TVCRenderEngine::Uninit()
{
    StopThread();
    std::lock_guard<std::mutex> guard(lock);
    PrintStatistics();
    if (filter_mgr)
        filter_mgr->UnInitialize();
    // GPU objects go before the handler they live on.
    format_converter.reset();
    input_texture.reset();
    output_texture.reset();
    deinterlacer.reset();
    filter_mgr.reset();
    if (render_data) {
        render_data->display.reset();
        render_data->defaultPass.reset();
        render_data->canvas.reset();
        if (render_data->handler)
            render_data->handler->Uninitialize();
    }
    render_data.reset();
    frame_mgr.reset();
    SetCurrentRenderHandler(nullptr);
    RENDER_LOG_INFO(" Render Engine has been UnInitialized");
}

std::shared_ptr<TVCICamDataCallback> TVCRenderEngine::GetCamDataCallback()
{
    return frame_mgr;
}

bool TVCRenderEngine::EnableFilter(FILTER_TYPE type, const std::string &settings)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!render_data || !render_data->handler || !render_data->handler->IsInitialized()) {
        Report(2);
        return false;
    }
    if (!filter_mgr)
        return false;
    const std::int32_t r = filter_mgr->EnableFilter(type, settings);
    if (r == 0)
        return true;
    Report(r);
    return r == 4;
}

void TVCRenderEngine::DisableFilter(FILTER_TYPE type)
{
    std::lock_guard<std::mutex> guard(lock);
    if (filter_mgr)
        filter_mgr->DisableFilter(type);
}

void TVCRenderEngine::SetRenderCallback(TVCIRenderCallback *callback_)
{
    std::lock_guard<std::mutex> guard(lock);
    callback = callback_;
}

bool TVCRenderEngine::UpdateAdapterLuid(const std::int32_t *luid)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!luid || !render_data || !render_data->handler)
        return false;
    std::uint32_t low = 0;
    std::int32_t high = 0;
    render_data->handler->GetAdapterLuid(low, high);
    const auto newLow = static_cast<std::uint32_t>(luid[0]);
    const std::int32_t newHigh = luid[1];
    if (newLow == low && newHigh == high)
        return false;
    RENDER_LOG_INFO("Update Luid: low_part[%ld], high_part[%ld]", static_cast<long>(newLow), static_cast<long>(newHigh));
    pending_luid_low = newLow;
    pending_luid_high = newHigh;
    luid_pending = true;
    return true;
}

std::u16string TVCRenderEngine::GetCurrentAdapterName()
{
    std::lock_guard<std::mutex> guard(lock);
    return render_data && render_data->handler ? render_data->handler->GetAdapterName() : std::u16string();
}

std::string TVCRenderEngine::GetVideoAdapter()
{
    std::lock_guard<std::mutex> guard(lock);
    return render_data && render_data->handler ? render_data->handler->GetVideoAdapterName() : std::string();
}

void TVCRenderEngine::SetDeinterlace(std::int32_t mode, std::int32_t fieldOrder)
{
    std::lock_guard<std::mutex> guard(lock);
    if (deinterlacer)
        deinterlacer->SetMode(mode, fieldOrder);
}

void TVCRenderEngine::SetRenderFps(std::int32_t fps)
{
    std::lock_guard<std::mutex> guard(lock);
    if (frame_mgr)
        frame_mgr->SetRenderFps(fps);
}

void TVCRenderEngine::RenderLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> stop(stopLock);
            if (stopRequested)
                return;
        }
        if (!frame_mgr->WaitForFrame()) {
            // No frame event: idle for a wait time instead of spinning.
            std::unique_lock<std::mutex> stop(stopLock);
            stopWake.wait_for(stop, std::chrono::milliseconds(frame_mgr->WaitMs()), [this] { return stopRequested; });
            continue;
        }
        RenderRound();
    }
}

bool TVCRenderEngine::DeviceStep()
{
    std::lock_guard<std::mutex> guard(lock);
    auto &handler = render_data->handler;
    if (!handler)
        return false;
    if (luid_pending) {
        if (handler->SetAdapterLuid(pending_luid_low, pending_luid_high) && !handler->_Rebuild())
            return false;
        if (callback)
            callback->OnAdapterChanged(handler->GetAdapterName());
        luid_pending = false;
    }
    if (!handler->IsInitialized() && !handler->_Rebuild())
        return false;
    return true;
}

void TVCRenderEngine::RenderRound()
{
    render_frame_info info;
    if (!DeviceStep()) {
        // The device is gone and could not be rebuilt: try again after a wait time.
        std::unique_lock<std::mutex> stop(stopLock);
        stopWake.wait_for(stop, std::chrono::milliseconds(frame_mgr->WaitMs()), [this] { return stopRequested; });
        return;
    }
    const std::int32_t result = frame_mgr->GetRenderFrame(info);
    if (result == TVCFrameMgr::kNewFrame) {
        const bool flipVertical = info.flip_vertical != 0;
        const bool flipHorizontal = info.flip_horizontal != 0;
        if (!PrepareTextures(info)) {
            PresentDisplay();
            return;
        }
        if (RenderDirect(info)) {
            PublishOutput(info);
            PresentDisplay();
            return;
        }
        StartTiming("format convert to texture");
        const bool converted = format_converter->Convert(&info, input_texture.get());
        StopTiming("format convert to texture");
        bool filtered = false;
        if (converted && Deinterlace(info)) {
            // The effects go where the conversion went: a software rasterizer draws them on the
            // processor, from the converted picture itself unless the deinterlacer changed it.
            filter_mgr->SetProcessorEffects(!format_converter->UsesGpu());
            int w = 0, h = 0, pitch = 0;
            bool bottomUp = false;
            const std::uint8_t *picture = format_converter->CpuFrame(w, h, pitch, bottomUp);
            filter_mgr->SetProcessorFrame(DeinterlaceActive() ? nullptr : picture, w, h, pitch, bottomUp);
            StartTiming("render all filters");
            filtered = filter_mgr->RenderFilters(render_data.get(), render_data->canvas.get(), input_texture.get(),
                                                 flipVertical, flipHorizontal);
            StopTiming("render all filters");
        }
        if (filtered) {
            CopyTexture(output_texture.get(), render_data->canvas.get());
            render_data->handler->Flush();
            PublishOutput(info);
        }
        PresentDisplay();
    } else if (result == TVCFrameMgr::kNoCameraData) {
        if (deinterlacer && deinterlacer->IsActive())
            deinterlacer->Reset();
        frame_mgr->PushSharedHandle(shared_handle_info());
    }
}

bool TVCRenderEngine::RenderDirect(const render_frame_info &info)
{
    // With no deinterlacing and no window, a frame that the processor converts goes into the
    // shared output's memory, through the effects on the processor when any is on: no texture,
    // copy or read-back on the way.
    auto *gl = dynamic_cast<TVCD3DHandler *>(render_data->handler.get());
    if (!gl || render_data->display || DeinterlaceActive() || !format_converter->ConvertsToMemory(&info))
        return false;
    const bool flipVertical = info.flip_vertical != 0, mirror = info.flip_horizontal != 0;
    if (filter_mgr->EnabledFilters() == 0) {
        StartTiming("format convert to shared output");
        const bool written = gl->WriteSharedPixels(output_texture.get(), [&](std::uint8_t *pixels, std::uint32_t pitch) {
            return format_converter->ConvertToMemory(&info, pixels, static_cast<int>(pitch), flipVertical, mirror);
        });
        StopTiming("format convert to shared output");
        return written;
    }
    // Converted into the effects' own frame, which they draw on in place.
    const int w = info.frame->width, h = info.frame->height;
    int pitch = 0;
    std::uint8_t *picture = filter_mgr->ProcessorFrameBuffer(w, h, pitch);
    StartTiming("format convert on the processor");
    const bool converted = picture && format_converter->ConvertToMemory(&info, picture, pitch, false, false);
    StopTiming("format convert on the processor");
    if (!converted)
        return false;
    filter_mgr->SetProcessorEffects(true);
    filter_mgr->SetProcessorFrame(picture, w, h, pitch, false);
    StartTiming("render all filters");
    int drawnPitch = 0;
    const std::uint8_t *drawn = filter_mgr->RenderFiltersToMemory(static_cast<std::uint32_t>(w),
                                                                  static_cast<std::uint32_t>(h), mirror, drawnPitch);
    StopTiming("render all filters");
    if (!drawn)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    return gl->WriteSharedPixels(output_texture.get(), [&](std::uint8_t *pixels, std::uint32_t outPitch) {
        if (outPitch < rowBytes || static_cast<std::uint32_t>(h) != output_texture->height)
            return false;
        TVCForRows(0, h, [&](int y) {
            const int from = flipVertical ? h - 1 - y : y;
            std::memcpy(pixels + static_cast<std::size_t>(y) * outPitch,
                        drawn + static_cast<std::size_t>(from) * static_cast<std::size_t>(drawnPitch), rowBytes);
        });
        return true;
    });
}

void TVCRenderEngine::PublishOutput(const render_frame_info &info)
{
    shared_handle_info item;
    item.timestamp = info.frame ? info.frame->pts : 0;
    item.width = static_cast<std::int32_t>(output_texture->width);
    item.height = static_cast<std::int32_t>(output_texture->height);
    item.shared_handle = output_texture->sharedHandle;
    render_data->handler->GetAdapterLuid(item.luid_low, item.luid_high);
    item.push_audio = info.push_audio;
    frame_mgr->PushSharedHandle(item);
}

bool TVCRenderEngine::PrepareTextures(const render_frame_info &info)
{
    if (!info.frame)
        return false;
    const auto w = static_cast<std::uint32_t>(info.frame->width);
    const auto h = static_cast<std::uint32_t>(info.frame->height);
    if (input_texture && (input_texture->width != w || input_texture->height != h))
        input_texture.reset();
    if (!input_texture) {
        input_texture = std::make_shared<TVCTexture2D>(w, h, kTextureFormatBGRA, false, true, "input_texture");
        SetInputResolution(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    }
    if (!input_texture->valid) {
        input_texture.reset();
        return false;
    }
    auto &canvas = render_data->canvas;
    if (canvas && !canvas->IsSameFormat(input_texture.get()))
        canvas.reset();
    if (!canvas)
        canvas = std::make_shared<TVCTexture2D>(w, h, input_texture->format, false, true, "CanvasTexture");
    if (!canvas->valid) {
        canvas.reset();
        RENDER_LOG_WARN(" Create canvas texture failed, w:%d, height:%d, format:%d", static_cast<int>(w),
                        static_cast<int>(h), static_cast<int>(input_texture->format));
        return false;
    }
    if (output_texture && !output_texture->IsSameFormat(input_texture.get()))
        output_texture.reset();
    if (!output_texture)
        output_texture = std::make_unique<TVCTexture2D>(w, h, kTextureFormatBGRA, true, "OutputShareTexture");
    if (!output_texture->valid) {
        output_texture.reset();
        RENDER_LOG_WARN(" Create output shared texture failed, w:%d, height:%d, format:%d", static_cast<int>(w),
                        static_cast<int>(h), 2);
        return false;
    }
    return true;
}

bool TVCRenderEngine::DeinterlaceActive()
{
    std::lock_guard<std::mutex> guard(lock);
    return deinterlacer && deinterlacer->IsActive();
}

bool TVCRenderEngine::Deinterlace(const render_frame_info &info)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!deinterlacer || !deinterlacer->IsActive())
        return true;
    const std::int64_t timestamp = info.frame ? info.frame->pts : 0;
    return deinterlacer->Process(input_texture.get(), timestamp, info.frame_interval);
}

void TVCRenderEngine::PresentDisplay()
{
    if (!render_data->display)
        return;
    // A window that changed its size gets a viewport of its new size.
    render_data->handler->ResizeDisplay(render_data->display.get());
    // The canvas is drawn into the window, scaled to it.
    if (render_data->canvas && render_data->defaultPass)
        render_data->defaultPass->RenderToDisplay(render_data->canvas.get(), render_data->display.get());
    else
        ::PresentDisplay(render_data->display.get());
}
