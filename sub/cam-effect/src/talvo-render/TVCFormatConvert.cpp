#include "TVCFormatConvert.h"

#include "CommonHelpers.h"
#include "RenderLog.h"
#include "TVCAVConverter.h"
#include "TVCFormatConvertPass.h"
#include "TVCFrameMgr.h"
#include "TVCRenderData.h"
#include "TVCRenderObj.h"

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

TVCFormatConvert::TVCFormatConvert(TVCRenderData *data, const std::string &path)
    : cpuFormat(AV_PIX_FMT_BGRA), renderData(data), resourcePath(path)
{
    const std::string text = ReadFileText(resourcePath + "cam_session_test.json");
    if (text.empty())
        return;
    // A file that is not what it should be is reported and leaves the GPU path on.
    const nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
    if (config.is_discarded() || !config.is_object()) {
        RENDER_LOG_WARN("cam_session_test.json is not a JSON object, format conversion stays on the GPU");
    } else if (config.contains("FormatConversionTypeGPU")) {
        const nlohmann::json &value = config["FormatConversionTypeGPU"];
        if (value.is_number_integer() || value.is_number_unsigned())
            useGpu = value.get<long long>() != 0 ? 1 : 0;
        else
            RENDER_LOG_WARN("FormatConversionTypeGPU is not an integer, format conversion stays on the GPU");
    }
    RENDER_LOG_INFO(useGpu ? "Format conversion type: GPU" : "Format conversion type: CPU");
}

TVCFormatConvert::~TVCFormatConvert() = default;

bool TVCFormatConvert::CheckGpu()
{
    if (!gpuPass) {
        gpuPass = std::make_unique<TVCFormatConvertPass>();
        if (!gpuPass->Init()) {
            RENDER_LOG_WARN("GPU Format convertion check error");
            return false;
        }
    }
    return gpuPass->valid;
}

bool TVCFormatConvert::Convert(const render_frame_info *info, TVCTexture2D *target)
{
    if (!info || !info->frame || !target || !renderData) {
        RENDER_LOG_WARN("Format convert input param error");
        return false;
    }
    const AVFrame *frame = info->frame;
    if (frame->format != lastFormat) {
        RENDER_LOG_INFO("Conversion format changed from [%s] to [%s]", PixelFormatName(lastFormat).c_str(),
                        PixelFormatName(frame->format).c_str());
        lastFormat = frame->format;
    }
    if (useGpu) {
        if (!CheckGpu() || !gpuPass->Prepare(info))
            return false;
        gpuPass->Process(nullptr, target);
        return true;
    }
    return ConvertOnCpu(info, target);
}

bool TVCFormatConvert::ConvertOnCpu(const render_frame_info *info, TVCTexture2D *target)
{
    const AVFrame *frame = info->frame;
    if (frame->format != cpuFormat) {
        if (!rescaler)
            rescaler = std::make_unique<TVCVideoRescaler>();
        const TVCVideoParams &current = rescaler->GetParams();
        if (current.src_format != frame->format || current.src_width != frame->width
            || current.src_height != frame->height) {
            TVCVideoParams params;
            params.src_format = frame->format;
            params.src_width = frame->width;
            params.src_height = frame->height;
            params.dst_format = cpuFormat;
            params.dst_width = frame->width;
            params.dst_height = frame->height;
            if (rescaler->Init(params))
                rescaler->SetColorDetails(info->color_range, info->color_space);
        }
        AVFrame *scaled = nullptr;
        if (!rescaler->Scale(frame, &scaled)) {
            RENDER_LOG_WARN("Video frame rescale error");
            return false;
        }
        frame = scaled;
    }
    if (cpuTexture && (cpuTexture->width != static_cast<std::uint32_t>(frame->width)
                       || cpuTexture->height != static_cast<std::uint32_t>(frame->height)))
        cpuTexture.reset();
    if (!cpuTexture)
        cpuTexture = std::make_unique<TVCTexture2D>(frame->width, frame->height, kTextureFormatBGRA, true, false,
                                                    "cpu_texture");
    if (!cpuTexture->valid) {
        cpuTexture.reset();
        RENDER_LOG_INFO("Create texture for cpu conversion failed");
        return false;
    }
    if (frame->format != AV_PIX_FMT_BGRA || cpuTexture->format != kTextureFormatBGRA) {
        RENDER_LOG_WARN("Frame format[%d] and texture format[%d] incompatible", frame->format, cpuTexture->format);
        return false;
    }
    // BGRA and BGR0 frames arrive bottom-up; rescaling keeps the row order.
    if (!WriteTexture(cpuTexture.get(), frame->data[0], frame->width, frame->height, frame->linesize[0],
                      info->bottom_up != 0))
        return false;
    CopyTexture(target, cpuTexture.get());
    return true;
}
