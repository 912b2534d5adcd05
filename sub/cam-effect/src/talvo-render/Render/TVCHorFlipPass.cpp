/*
 * Takes the default vertex shader and quad layout; only the pixel shader differs.
 */
#include "TVCHorFlipPass.h"

TVCHorFlipPass::TVCHorFlipPass() : TVCRenderPass("Horizontal FlipPass") {}

bool TVCHorFlipPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsHFlipPS.cso", &kQuadInputLayout, "Horizontal FlipPass Shader");
    return shader->valid;
}
