/*
 * Applies a person mask to a frame: it passes the frame through, draws the portrait alone, or
 * treats portrait and background as separate layers and joins them, with an optional blur of the
 * background. SetParams chooses the mode, UpdateTexture uploads the mask, and Process draws one
 * frame with both. The shader's choice of layer travels in params.portrait, which reaches the GPU
 * only through UpdateBuffers, so each change needs that call before the next draw. The settings
 * are shared under paramLock, while the layer textures and helper passes are made when first
 * needed and kept between frames.
 */
#include "TVCSegmentPass.h"

#include "RenderLog.h"
#include "TVCDefaultPass.h"
#include "TVCGaussBlurPass.h"
#include "TVCOpacityPass.h"
#include "TVCRenderHandler.h"

#include <nlohmann/json.hpp>

#include <algorithm>

TVCSegmentPass::TVCSegmentPass() : TVCRenderPass("SegmentPass") {}

TVCSegmentPass::~TVCSegmentPass()
{
    delete maskTexture;
    delete background;
    delete composite;
    delete opacity;
    delete blur;
    delete halfBackground;
    delete halfScratch;
}

// Both textures follow the source's size and format and are remade when either changes. A 1281x720
// source gives 640x360, and the lower bound of 1 keeps a one-pixel side from becoming zero. On
// false the caller takes the full-size path instead.
bool TVCSegmentPass::PrepareHalfSize(const TVCTexture2D *src)
{
    const std::uint32_t w = std::max(1u, src->width / 2), h = std::max(1u, src->height / 2);
    for (TVCTexture2D **texture : {&halfBackground, &halfScratch}) {
        if (*texture && ((*texture)->width != w || (*texture)->height != h || (*texture)->format != src->format)) {
            delete *texture;
            *texture = nullptr;
        }
        if (!*texture)
            *texture = new TVCTexture2D(w, h, src->format, false, true, "half-size background");
        if (!(*texture)->valid) {
            delete *texture;
            *texture = nullptr;
            return false;
        }
    }
    return true;
}

bool TVCSegmentPass::InitShader()
{
    delete shader;
    shader = new TVCShader("dxsDefaultVS.cso", "dxsSegmentPS.cso", &kQuadInputLayout, "SegmentPass Shader");
    return shader->valid;
}

// The buffer entry keeps the address of params, so writing the field and calling UpdateBuffers is
// enough to change what the shader sees.
bool TVCSegmentPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    psBuffers.clear();
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

// Each call replaces all three settings: a missing key returns to its default instead of keeping
// the earlier value. For example, {"blur": 3} gives mode 1, strength 3 and blur disabled. The
// result is 0 for rejected settings too, so callers cannot detect a rejection from it.
int TVCSegmentPass::SetParams(const std::string &json)
{
    std::lock_guard<std::mutex> guard(paramLock);
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and is therefore rejected below.
    const nlohmann::json settings = nlohmann::json::parse(json, nullptr, false);
    bool usable = settings.is_object();
    // Once usable is false this returns false, so the remaining type checks are skipped.
    const auto has = [&](const char *key) { return usable && settings.contains(key); };
    if (has("vb_select_type") && !settings["vb_select_type"].is_number_integer())
        usable = false;
    if (has("blur") && !settings["blur"].is_number_integer())
        usable = false;
    if (has("blur_enable") && !settings["blur_enable"].is_boolean())
        usable = false;
    if (!usable) {
        // The settings stay whole: all keys or none.
        if (!badSettingsLogged)
            RENDER_LOG_WARN("SegmentPass settings ignored: not a JSON object with keys of the right types");
        badSettingsLogged = true;
        return 0;
    }
    mode = settings.value("vb_select_type", 1);
    blurStrength = settings.value("blur", 1);
    blurEnabled = settings.value("blur_enable", false);
    return 0;
}

std::int32_t TVCSegmentPass::Mode()
{
    std::lock_guard<std::mutex> guard(paramLock);
    return mode;
}

bool TVCSegmentPass::BlurEnabled()
{
    std::lock_guard<std::mutex> guard(paramLock);
    return blurEnabled;
}

std::int32_t TVCSegmentPass::BlurStrength()
{
    std::lock_guard<std::mutex> guard(paramLock);
    return blurStrength;
}

bool TVCSegmentPass::NeedsDetection()
{
    std::lock_guard<std::mutex> guard(paramLock);
    return mode != 0;
}

// Expects one byte per pixel, hence the stride must be at least the width; a larger stride allows
// padded rows. The texture is kept while the size stays the same, so a steady stream of masks
// costs only the upload.
bool TVCSegmentPass::UpdateTexture(const TVCMaskImage *mask)
{
    if (!mask || !mask->data || mask->width <= 0 || mask->height <= 0 || mask->stride < mask->width)
        return false;
    const auto w = static_cast<std::uint32_t>(mask->width);
    const auto h = static_cast<std::uint32_t>(mask->height);
    if (maskTexture && (maskTexture->width != w || maskTexture->height != h)) {
        delete maskTexture;
        maskTexture = nullptr;
    }
    if (!maskTexture) {
        RENDER_LOG_INFO("TVCTexture2D w:%d h:%d", mask->width, mask->height);
        maskTexture = new TVCTexture2D(w, h, kTextureFormatA8, true, false, "SegmentTexture");
    }
    if (!maskTexture->valid) {
        delete maskTexture;
        maskTexture = nullptr;
        RENDER_LOG_INFO("TVCSegmentPass::UpdateTexture failed w:%d h:%d", mask->width, mask->height);
        RENDER_LOG_INFO("UpdateTexture failed");
        return false;
    }
    WriteTexture(maskTexture, mask->data, w, h, static_cast<std::uint32_t>(mask->stride), false);
    return true;
}

// Draws with whatever params were last uploaded. Both textures are bound before dst is touched, so
// a failed binding leaves dst as it was. Passing clear as false keeps what dst already shows
// beneath the draw.
void TVCSegmentPass::Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return;
    handler->UseLinearSampler();
    if (!handler->BindTexture(src, 0) || !handler->BindTexture(maskTexture, 1))
        return;
    if (clear)
        handler->ClearTexture(dst);
    handler->SetRenderTarget(dst);
    handler->Draw(this);
}

// The lock is held for the whole frame, so the settings cannot change between its draws. The mutex
// is not recursive: code called from here must not use SetParams, Mode or the other locking
// getters of this object.
void TVCSegmentPass::Process(TVCTexture2D *src, TVCTexture2D *dst)
{
    std::lock_guard<std::mutex> guard(paramLock);
    if (!src || !dst)
        return;
    if (mode == 0) {
        CopyTexture(dst, src);
        return;
    }
    if (mode == 2) {
        params.portrait = 1;
        TVCRenderPass::UpdateBuffers();
        Render(src, dst, true);
        return;
    }
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return;
    if (!MakePassOnce(composite) || !MakePassOnce(opacity))
        return;
    // After a failed Init the pointer is null again, so the next frame with blur enabled tries
    // anew; this frame continues without blur.
    if (blurEnabled && !blur) {
        blur = new TVCGaussBlurPass;
        blurReady = blur->Init();
        if (!blurReady) {
            delete blur;
            blur = nullptr;
        }
    }
    if (background && !background->IsSameFormat(src)) {
        delete background;
        background = nullptr;
    }
    if (!background)
        background = new TVCTexture2D(src->width, src->height, src->format, false, true, "texture without portrait");
    if (!background->valid) {
        delete background;
        background = nullptr;
        RENDER_LOG_WARN("UpdateTextureWithoutPortrait failed");
        return;
    }
    if (blurEnabled && blurReady && blur && PrepareHalfSize(src)) {
        // The background is blurred on a half-size copy (a quarter of the pixels for the six
        // blur draws; the taps keep their spacing in the frame's pixels, so it looks the same),
        // brought back into the background layer, and the person goes over it in one draw.
        blur->SetBlurParams(1.0f / static_cast<float>(src->width), 1.0f / static_cast<float>(src->height), blurStrength);
        composite->UpdateBuffers();
        // The frame is drawn smaller into halfBackground, blurred into halfScratch, then enlarged
        // into background. Each draw reads one texture and writes another, and src is left
        // unchanged on this path.
        composite->TVCRenderPass::Render(src, halfBackground, true);
        blur->Render(halfBackground, halfScratch, true);
        composite->TVCRenderPass::Render(halfScratch, background, true);
        params.portrait = 2;
        TVCRenderPass::UpdateBuffers();
        handler->UseLinearSampler();
        // Written out here because Render binds only the frame and the mask, while this draw also
        // reads the blurred background.
        if (!handler->BindTexture(src, 0) || !handler->BindTexture(maskTexture, 1) || !handler->BindTexture(background, 2))
            return;
        handler->ClearTexture(dst);
        handler->SetRenderTarget(dst);
        handler->Draw(this);
        return;
    }
    // Layered path, taken when blur is off or unavailable, or the half-size textures could not be
    // made. The portrait goes to dst and the rest of the frame to background, with an upload of
    // params before each draw.
    params.portrait = 1;
    TVCRenderPass::UpdateBuffers();
    Render(src, dst, true);
    params.portrait = 0;
    TVCRenderPass::UpdateBuffers();
    Render(src, background, true);
    // With blur ready, this point is reached only after PrepareHalfSize failed, so the blur runs
    // at full size. Both layers are already drawn, so src can serve as the copy that the blur
    // reads while it writes background.
    if (blurEnabled && blurReady && blur) {
        blur->SetBlurParams(1.0f / static_cast<float>(src->width), 1.0f / static_cast<float>(src->height), blurStrength);
        CopyTexture(src, background);
        blur->Render(src, background, true);
    }
    // From here src is scratch space and the caller's frame in it is lost. It takes the portrait
    // layer first, since dst is about to be overwritten with the background.
    CopyTexture(src, dst);
    CopyTexture(dst, background);
    handler->SetBlend(true);
    composite->UpdateBuffers();
    // Clearing is off here, because the portrait in src has to blend over the background already
    // in dst. Blending is switched off again right after so that later draws overwrite their
    // target.
    composite->TVCRenderPass::Render(src, dst, false);
    handler->SetBlend(false);
    // The joined picture moves to src so that the final opacity draw can read it while writing to
    // a cleared dst.
    CopyTexture(src, dst);
    opacity->SetOpacity(1.0f);
    opacity->UpdateBuffers();
    opacity->TVCRenderPass::Render(src, dst, true);
}
