/*
 * Draws a frame and its skin mask into a target with the whitening shader. RenderWhiten sends the
 * current strength first, then binds the frame to slot 0 and the mask to slot 1.
 */
#include "TVCWhitenPass.h"

#include "TVCRenderHandler.h"

TVCWhitenPass::TVCWhitenPass() : TVCRenderPass("WhitenPass") {}

bool TVCWhitenPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsWhitenPS.cso", &kQuadInputLayout, "WhitenPass Shader");
    return shader->valid;
}

bool TVCWhitenPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    // A strength set before this call is lost, so it has to be set afterwards.
    strength = 0.0f;
    psBuffers.emplace_back(&strength, 4, 1);
    return true;
}

bool TVCWhitenPass::RenderWhiten(TVCTexture2D *src, TVCTexture2D *mask, TVCTexture2D *dst, bool clear)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler || !src || !mask || !dst)
        return false;
    UpdateBuffers();
    handler->UseLinearSampler();
    if (!handler->BindTexture(src, 0) || !handler->BindTexture(mask, 1))
        return false;
    if (clear)
        handler->ClearTexture(dst);
    handler->SetRenderTarget(dst);
    handler->Draw(this);
    return true;
}
