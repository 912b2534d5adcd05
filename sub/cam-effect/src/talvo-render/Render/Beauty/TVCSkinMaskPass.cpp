/*
 * Renders a skin mask for a frame: RenderMask has EnsureMask provide a target of the frame's size,
 * then draws the frame into it through the base class.
 */
#include "TVCSkinMaskPass.h"

TVCSkinMaskPass::TVCSkinMaskPass() : TVCRenderPass("SkinMaskPass") {}

TVCSkinMaskPass::~TVCSkinMaskPass()
{
    mask.reset();
}

bool TVCSkinMaskPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsSkinMaskPS.cso", &kQuadInputLayout, "SkinMaskPass Shader");
    return shader->valid;
}

bool TVCSkinMaskPass::EnsureMask(TVCTexture2D *src)
{
    if (!src)
        return false;
    // A new frame size drops the old mask, so its texture never differs from the frame.
    if (mask && (mask->width != src->width || mask->height != src->height))
        mask.reset();
    if (!mask)
        mask = std::make_shared<TVCTexture2D>(src->width, src->height, kTextureFormatBGRA, false, true,
                                              "Face Mask Texture");
    return mask->valid;
}

bool TVCSkinMaskPass::RenderMask(TVCTexture2D *src)
{
    if (!src || !EnsureMask(src))
        return false;
    Render(src, mask.get(), true);
    return true;
}
