/*
 * Draws a deinterlaced frame from two textures with a pixel shader chosen by mode. SetMode swaps
 * the shader and SetSize stores the frame size, both writing into the constant block that
 * InitBuffers registers. DrawFields then binds the two frames and draws the quad.
 */
#include "TVCDeinterlacePass.h"

#include "RenderLog.h"
#include "TVCRenderHandler.h"

namespace {

struct ModeEntry {
    const char *name;
    const char *shader;
};

// Indexed by the mode value, so the order is the numbering: 4 is "blend 2x".
const ModeEntry kModes[] = {
    {"disable", nullptr},
    {"discard", "dxsDeinterlaceDiscardPS.cso"},
    {"retro", "dxsDeinterlaceRetroPS.cso"},
    {"blend", "dxsDeinterlaceBlendPS.cso"},
    {"blend 2x", "dxsDeinterlaceBlend2xPS.cso"},
    {"linear", "dxsDeinterlaceLinearPS.cso"},
    {"linear 2x", "dxsDeinterlaceLinear2xPS.cso"},
    {"yadif", "dxsDeinterlaceYadifPS.cso"},
    {"yadif 2x", "dxsDeinterlaceYadif2xPS.cso"},
};

} // namespace

TVCDeinterlacePass::TVCDeinterlacePass() : TVCRenderPass("DeinterlacePass") {}

const char *TVCDeinterlacePass::ModeName(std::int32_t value)
{
    return value >= 0 && value <= 8 ? kModes[value].name : "";
}

const char *TVCDeinterlacePass::ModeShader(std::int32_t value)
{
    return value >= 1 && value <= 8 ? kModes[value].shader : nullptr;
}

// Nothing to load yet, as the shader depends on the mode that SetMode receives.
bool TVCDeinterlacePass::InitShader()
{
    return true;
}

bool TVCDeinterlacePass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    params = {};
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

void TVCDeinterlacePass::SetMode(std::int32_t value, std::int32_t fieldOrder, bool secondFrame)
{
    // mode starts at 0, so a first call with 0 loads and logs nothing.
    if (value != mode) {
        mode = value;
        // Cleared first, so it stays false for a mode without a shader.
        ready = false;
        delete shader;
        shader = nullptr;
        if (const char *file = ModeShader(mode)) {
            shader = new TVCShader("dxsDefaultVS.cso", file, &kQuadInputLayout, "DefaultPass Shader");
            ready = shader->valid;
            RENDER_LOG_INFO("Deinterlace updated, mode:%s, shader:%s", ModeName(mode), file);
        } else {
            RENDER_LOG_INFO("empty deinterlace shader path, mode:%d", mode);
        }
    }
    params.field_order = fieldOrder;
    params.second_frame = secondFrame ? 1 : 0;
}

void TVCDeinterlacePass::SetSize(std::uint32_t width, std::uint32_t height)
{
    params.width = static_cast<float>(width);
    params.height = static_cast<float>(height);
}

void TVCDeinterlacePass::DrawFields(TVCTexture2D *previous, TVCTexture2D *current, TVCTexture2D *target, bool clear)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return;
    handler->UseLinearSampler();
    handler->SetBlend(false);
    // The current frame goes to slot 0, the previous to slot 1. A failed bind returns before the
    // clear, so the target keeps its content.
    if (!handler->BindTexture(current, 0) || !handler->BindTexture(previous, 1))
        return;
    if (clear)
        handler->ClearTexture(target);
    handler->SetRenderTarget(target);
    handler->Draw(this);
}
