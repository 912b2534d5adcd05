/*
 * Sets up and runs one shader draw that reads a source picture together with a skin mask and a
 * detail mask, bound to slots 0, 1 and 2, after uploading the source's texel size.
 */
#include "TVCAdvSmoothPass.h"

#include "TVCRenderHandler.h"

TVCAdvSmoothPass::TVCAdvSmoothPass() : TVCRenderPass("AdvSmoothPass") {}

bool TVCAdvSmoothPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsAdvSmoothPS.cso", &kQuadInputLayout, "AdvSmoothPass Shader");
    return shader->valid;
}

bool TVCAdvSmoothPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    params = {};
    // 12 is the size of Params in bytes, three floats; a field added there needs a larger value
    // here.
    psBuffers.emplace_back(&params, 12, 1);
    return true;
}

void TVCAdvSmoothPass::RenderSmooth(TVCTexture2D *source, TVCTexture2D *skinMask, TVCTexture2D *detailMask,
                                    TVCTexture2D *target, bool clear)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler || !source || !target || source->width == 0 || source->height == 0)
        return;
    // The size of one texel in texture units, for example 1/1280 for a source 1280 wide.
    params.texelWidth = 1.0f / float(source->width);
    params.texelHeight = 1.0f / float(source->height);
    UpdateBuffers();
    handler->UseLinearSampler();
    handler->BindTexture(source, 0);
    handler->BindTexture(skinMask, 1);
    handler->BindTexture(detailMask, 2);
    if (clear)
        handler->ClearTexture(target);
    handler->SetRenderTarget(target);
    handler->Draw(this);
}
