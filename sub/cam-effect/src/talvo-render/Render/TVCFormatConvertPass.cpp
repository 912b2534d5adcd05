/*
 * Uploads the planes of a decoded frame and draws them through a converting shader. Prepare lays
 * out the planes for the format code, makes or reuses their textures, fills them and then sets the
 * constant block; Process binds those textures and draws. Process ignores its source argument and
 * works from what Prepare left, so it belongs after a Prepare that returned true.
 */
#include "TVCFormatConvertPass.h"

#include "RenderLog.h"
#include "TVCFrameMgr.h"
#include "TVCRenderHandler.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

// The planes are held by shared_ptr, so the textures live until the last holder lets go.
TVCFmtConvertTexInfo::~TVCFmtConvertTexInfo()
{
    for (TVCTexture2D *&texture : textures) {
        delete texture;
        texture = nullptr;
    }
}

TVCFormatConvertPass::TVCFormatConvertPass()
    : TVCRenderPass("FormatConvertPass"), planes(std::make_shared<TVCFmtConvertTexInfo>())
{
}

bool TVCFormatConvertPass::InitShader()
{
    shader = new TVCShader("dxsFormatConvertVS.cso", "dxsFormatConvertPS.cso", &kQuadInputLayout,
                           "FormatConvPass Shader");
    return shader->valid;
}

bool TVCFormatConvertPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    params = {};
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

// Sets sizes, formats and count but leaves the textures, which Prepare compares with the new
// layout. Code 2 at 1280 x 720 gives an R8 plane of 1280 x 720 and an RG8 plane of 640 x 360. An
// unknown code leaves the layout unchanged.
bool TVCFormatConvertPass::LayoutPlanes(std::int32_t code, std::int32_t w, std::int32_t h, TVCFmtConvertTexInfo &layout)
{
    struct Plane {
        std::int32_t width, height, format;
    };
    const Plane full8 {w, h, kTextureFormatR8};
    const Plane quarter {w / 2, h / 2, kTextureFormatR8};
    const Plane half {w / 2, h, kTextureFormatR8};
    Plane list[4] = {};
    std::int32_t count = 0;
    const auto set = [&](std::initializer_list<Plane> planes) {
        for (const Plane &plane : planes)
            list[count++] = plane;
    };
    switch (code) {
    case 1: set({full8, quarter, quarter}); break;
    case 2: set({full8, {w / 2, h / 2, kTextureFormatRG8}}); break;
    case 3:
    case 4:
    // Two pixels share one four-byte texel, so a row of 1280 pixels is 640 texels.
    case 5: set({{w / 2, h, kTextureFormatBGRA}}); break;
    case 6: set({{w, h, kTextureFormatRGBA}}); break;
    case 7: set({{w, h, kTextureFormatBGRA}}); break;
    case 8: set({{w, h, kTextureFormatBGRX}}); break;
    case 9: set({full8}); break;
    case 10: set({full8, full8, full8}); break;
    // Three bytes a pixel, uploaded as single-byte texels: 1280 pixels become 3840.
    case 11: set({{3 * w, h, kTextureFormatR8}}); break;
    case 12: set({full8, half, half}); break;
    case 13: set({full8, quarter, quarter, full8}); break;
    case 14: set({full8, half, half, full8}); break;
    case 15: set({full8, full8, full8, full8}); break;
    case 16: set({{w, h, kTextureFormatBGRA}}); break;
    default: return false;
    }
    layout.count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        layout.widths[i] = list[i].width;
        layout.heights[i] = list[i].height;
        layout.formats[i] = list[i].format;
    }
    return true;
}

bool TVCFormatConvertPass::Prepare(const render_frame_info *info)
{
    if (!info || info->video_format == 0 || !info->frame)
        return false;
    sourceFormat = info->video_format;
    const AVFrame *frame = info->frame;
    TVCFmtConvertTexInfo &layout = *planes;
    if (!LayoutPlanes(sourceFormat, frame->width, frame->height, layout))
        return false;
    // Textures of the same size and format are reused from frame to frame; only a mismatch makes a
    // new one.
    for (std::int32_t i = 0; i < layout.count; ++i) {
        TVCTexture2D *&texture = layout.textures[i];
        if (texture
            && (texture->width != static_cast<std::uint32_t>(layout.widths[i])
                || texture->height != static_cast<std::uint32_t>(layout.heights[i]) || texture->format != layout.formats[i])) {
            delete texture;
            texture = nullptr;
        }
        if (!texture)
            texture = new TVCTexture2D(static_cast<std::uint32_t>(layout.widths[i]),
                                       static_cast<std::uint32_t>(layout.heights[i]), layout.formats[i], true, false,
                                       "gpu convert texture");
        if (!texture->valid) {
            // Dropped so that the next call tries again instead of reusing an invalid texture.
            delete texture;
            texture = nullptr;
            RENDER_LOG_WARN("texture check error");
            return false;
        }
    }
    for (std::int32_t i = 0; i < layout.count; ++i) {
        // A negative line size would become a huge unsigned stride, so it is refused; a bottom-up
        // frame is told by its flag.
        if (!frame->data[i] || frame->linesize[i] <= 0
            || !WriteTexture(layout.textures[i], frame->data[i], static_cast<std::uint32_t>(layout.widths[i]),
                             static_cast<std::uint32_t>(layout.heights[i]), static_cast<std::uint32_t>(frame->linesize[i]),
                             info->bottom_up != 0))
            return false;
    }
    // Reached only when every plane was uploaded, so a failed call leaves the constants of the
    // earlier frame, though sourceFormat and the layout may have changed.
    params.width = static_cast<float>(frame->width);
    params.height = static_cast<float>(frame->height);
    params.half_width = static_cast<float>(frame->width) * 0.5f;
    params.format = sourceFormat;
    const bool full = info->color_range == 2;
    params.full_range = full ? 1 : 0;
    std::memcpy(params.matrix, info->color_matrix, sizeof params.matrix);
    for (int c = 0; c < 3; ++c) {
        // Full range uses 0 to 1 and ignores the limits that came with the frame.
        params.range_min[c] = full ? 0.0f : info->color_range_min[c];
        params.range_max[c] = full ? 1.0f : info->color_range_max[c];
    }
    return true;
}

void TVCFormatConvertPass::Process(TVCTexture2D *, TVCTexture2D *dst)
{
    auto handler = GetCurrentRenderHandler();
    if (!dst || !handler)
        return;
    UpdateBuffers();
    handler->SetBlend(false);
    // Point sampling keeps neighbouring texels unmixed, which matters where one texel packs the
    // bytes of two pixels.
    handler->UsePointSampler();
    // Plane i goes to slot i. Binding comes before the clear, so a failure leaves dst as it was.
    for (std::int32_t i = 0; i < planes->count; ++i)
        if (!handler->BindTexture(planes->textures[i], static_cast<std::uint32_t>(i)))
            return;
    handler->ClearTexture(dst);
    handler->SetRenderTarget(dst);
    handler->Draw(this);
}
