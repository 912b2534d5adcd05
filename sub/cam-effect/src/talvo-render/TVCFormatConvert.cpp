/*
 * Converts each camera frame to BGRA by one of two routes and remembers which route this machine
 * uses. The constructor reads an optional setting, and CheckDevice settles the choice once the
 * render handler exists, so the first frames' entry points call it before they look at use_gpu.
 * Convert fills a texture through either the GPU pass or ConvertOnCpu, while ConvertToMemory
 * writes rows into a caller's buffer. After a successful processor conversion, CpuFrame hands out
 * the same pixels without reading the texture back. The pass, rescaler and CPU texture are created
 * on first need and kept between frames.
 */
#include "TVCFormatConvert.h"

#include "CommonHelpers.h"
#include "RenderLog.h"
#include "TVCAVConverter.h"
#include "TVCFormatConvertPass.h"
#include "TVCFrameMgr.h"
#include "TVCRenderData.h"
#include "TVCRenderHandler.h"
#include "TVCRenderObj.h"
#include "TVCYuvToBgra.h"

#include <nlohmann/json.hpp>

#include <cctype>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

TVCFormatConvert::TVCFormatConvert(TVCRenderData *data, const std::string &path)
    : cpu_format(AV_PIX_FMT_BGRA), render_data(data), resource_path(path)
{
    // The name is appended directly, so resource_path must already end in a separator. Missing or
    // empty text leaves use_gpu at 1 and configured false, which still lets CheckDevice pick the
    // processor later.
    const std::string text = ReadFileText(resource_path + "cam_session_test.json");
    if (text.empty())
        return;
    // A file that is not what it should be is reported and leaves the GPU path on.
    const nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        RENDER_LOG_WARN("cam_session_test.json is not a JSON object, format conversion stays on the GPU");
    } else if (config.contains("FormatConversionTypeGPU")) {
        const nlohmann::json &value = config["FormatConversionTypeGPU"];
        if (value.is_number_integer() || value.is_number_unsigned()) {
            // Any non-zero integer selects the GPU. Setting configured also matters for the value
            // 1: it stops CheckDevice from overriding the file on a software rasterizer.
            use_gpu = value.get<long long>() != 0 ? 1 : 0;
            configured = true;
        }
        else
            RENDER_LOG_WARN("FormatConversionTypeGPU is not an integer, format conversion stays on the GPU");
    }
    RENDER_LOG_INFO(use_gpu ? "Format conversion type: GPU" : "Format conversion type: CPU");
}

TVCFormatConvert::~TVCFormatConvert() = default;

bool TVCFormatConvert::IsSoftwareRasterizer(const std::u16string &adapterName)
{
    std::string name;
    // Characters outside ASCII become '?', so tolower gets only values it is defined for.
    // "SwiftShader" becomes "swiftshader" and then matches by substring, wherever in the name it
    // stands.
    for (char16_t c : adapterName)
        name.push_back(c < 128 ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '?');
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "swiftshader", "software rasterizer"})
        if (name.find(software) != std::string::npos)
            return true;
    return false;
}

bool TVCFormatConvert::CheckGpu()
{
    // The pass is kept even when Init fails, so Init runs once and later calls report the stored
    // valid flag instead of trying again for each frame.
    if (!gpu_pass) {
        gpu_pass = std::make_unique<TVCFormatConvertPass>();
        if (!gpu_pass->Init()) {
            RENDER_LOG_WARN("GPU Format convertion check error");
            return false;
        }
    }
    return gpu_pass->valid;
}

bool TVCFormatConvert::Convert(const render_frame_info *info, TVCTexture2D *target)
{
    if (!info || !info->frame || !target || !render_data) {
        RENDER_LOG_WARN("Format convert input param error");
        return false;
    }
    // Cleared before any work, so a GPU conversion or a failed one cannot leave CpuFrame offering
    // an earlier picture.
    cpu_frame = nullptr;
    const AVFrame *frame = info->frame;
    NoteFormat(frame->format);
    CheckDevice();
    if (use_gpu) {
        // A failed GPU step ends the call with false; the frame is not passed on to ConvertOnCpu.
        if (!CheckGpu() || !gpu_pass->Prepare(info))
            return false;
        gpu_pass->Process(nullptr, target);
        return true;
    }
    return ConvertOnCpu(info, target);
}

void TVCFormatConvert::NoteFormat(std::int32_t format)
{
    if (format == last_format)
        return;
    RENDER_LOG_INFO("Conversion format changed from [%s] to [%s]", PixelFormatName(last_format).c_str(),
                    PixelFormatName(format).c_str());
    last_format = format;
}

void TVCFormatConvert::CheckDevice()
{
    // Without a handler the check stays open and is repeated on the next call, because the
    // adapter's name cannot be read yet.
    if (deviceChecked || !render_data || !render_data->handler)
        return;
    deviceChecked = true;
    if (!configured && use_gpu && IsSoftwareRasterizer(render_data->handler->GetAdapterName())) {
        use_gpu = 0;
        RENDER_LOG_INFO("Format conversion type: CPU (the device is a software rasterizer)");
    }
}

bool TVCFormatConvert::ConvertsToMemory(const render_frame_info *info)
{
    if (!info || !info->frame)
        return false;
    // This can be asked before the first Convert, so the route has to be settled here too.
    CheckDevice();
    return !use_gpu && TVCYuvToBgraSupports(info->frame->format);
}

bool TVCFormatConvert::ConvertToMemory(const render_frame_info *info, std::uint8_t *pixels, int pitch, bool flip,
                                       bool mirror)
{
    // The picture goes only to the caller's buffer, so CpuFrame has nothing to offer afterwards.
    cpu_frame = nullptr;
    if (!ConvertsToMemory(info) || !pixels) {
        RENDER_LOG_WARN("Format convert input param error");
        return false;
    }
    NoteFormat(info->frame->format);
    return TVCYuvToBgra(*info, pixels, pitch, flip, mirror);
}

bool TVCFormatConvert::ConvertOnCpu(const render_frame_info *info, TVCTexture2D *target)
{
    const AVFrame *frame = info->frame;
    const std::uint8_t *pixels = nullptr;
    int pitch = 0;
    if (TVCYuvToBgraSupports(frame->format)) {
        // NV12 and I420 as the GPU pass computes them, without libswscale's passes.
        pitch = frame->width * 4;
        // Rows are packed with no padding: 1280x720 gives a pitch of 5120 and 3,686,400 bytes. If
        // the conversion below fails, pixels stays null and the frame takes the rescaler route
        // instead.
        cpu_pixels.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(frame->height));
        if (TVCYuvToBgra(*info, cpu_pixels.data(), pitch, false, false))
            pixels = cpu_pixels.data();
    }
    if (pixels) {
        // Top row first already.
    } else if (frame->format != cpu_format) {
        if (!rescaler)
            rescaler = std::make_unique<TVCVideoRescaler>();
        const TVCVideoParams &current = rescaler->GetParams();
        // The rescaler is set up again only when the input format or size differs from what it
        // holds; the output keeps the input's size, so only the pixel layout changes.
        if (current.src_format != frame->format || current.src_width != frame->width
            || current.src_height != frame->height) {
            TVCVideoParams params;
            params.src_format = frame->format;
            params.src_width = frame->width;
            params.src_height = frame->height;
            params.dst_format = cpu_format;
            params.dst_width = frame->width;
            params.dst_height = frame->height;
            if (!configured) {
                // The automatic choice is for speed.
                params.fast = true;
            }
            if (rescaler->Init(params))
                colorDetails = -1;
        }
        // The frame's range and matrix may change without its format or size.
        const int details = info->color_range * 16 + info->color_space;
        if (details != colorDetails && rescaler->SetColorDetails(info->color_range, info->color_space))
            colorDetails = details;
        AVFrame *scaled = nullptr;
        if (!rescaler->Scale(frame, &scaled)) {
            RENDER_LOG_WARN("Video frame rescale error");
            return false;
        }
        frame = scaled;
    }
    // Either the input was BGRA already or the rescaler produced it. The frame's own linesize is
    // used because its rows may be padded beyond width * 4.
    if (!pixels) {
        pixels = frame->data[0];
        pitch = frame->linesize[0];
    }
    // TVCYuvToBgra was asked for no flip, so its output is top row first, and the frame's
    // bottom_up flag applies only to pixels from elsewhere.
    const bool bottomUp = pixels != cpu_pixels.data() && info->bottom_up != 0;
    // The texture is reused while the size holds; a new size drops it and the next lines create
    // another.
    if (cpu_texture && (cpu_texture->width != static_cast<std::uint32_t>(frame->width)
                       || cpu_texture->height != static_cast<std::uint32_t>(frame->height)))
        cpu_texture.reset();
    if (!cpu_texture)
        cpu_texture = std::make_unique<TVCTexture2D>(frame->width, frame->height, kTextureFormatBGRA, true, false,
                                                    "cpu_texture");
    if (!cpu_texture->valid) {
        cpu_texture.reset();
        RENDER_LOG_INFO("Create texture for cpu conversion failed");
        return false;
    }
    if ((pixels != cpu_pixels.data() && frame->format != AV_PIX_FMT_BGRA) || cpu_texture->format != kTextureFormatBGRA) {
        RENDER_LOG_WARN("Frame format[%d] and texture format[%d] incompatible", frame->format, cpu_texture->format);
        return false;
    }
    // BGRA and BGR0 frames arrive bottom-up; rescaling keeps the row order.
    if (!WriteTexture(cpu_texture.get(), pixels, frame->width, frame->height, pitch, bottomUp))
        return false;
    CopyTexture(target, cpu_texture.get());
    // Recorded only once the upload has succeeded. The pointer is borrowed from cpu_pixels, the
    // rescaler's frame or the input frame itself, so it lasts no longer than that owner keeps its
    // pixels.
    cpu_frame = pixels;
    cpu_width = frame->width;
    cpu_height = frame->height;
    cpu_pitch = pitch;
    cpu_bottom_up = bottomUp;
    return true;
}

const std::uint8_t *TVCFormatConvert::CpuFrame(int &width, int &height, int &pitch, bool &bottomUp) const
{
    width = cpu_width;
    height = cpu_height;
    pitch = cpu_pitch;
    bottomUp = cpu_bottom_up;
    return cpu_frame;
}
