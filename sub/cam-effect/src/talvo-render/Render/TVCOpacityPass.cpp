/*
 * Draws the quad with a single float as the pixel shader's constants.
 */
#include "TVCOpacityPass.h"

TVCOpacityPass::TVCOpacityPass() : TVCRenderPass("OpacityPass") {}

bool TVCOpacityPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsOpacityPS.cso", &kQuadInputLayout, "Opacity Shader");
    return shader->valid;
}

bool TVCOpacityPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    // Overwrites an earlier SetOpacity, so set the value after InitBuffers.
    opacity = 0.0f;
    psBuffers.emplace_back(&opacity, static_cast<std::int32_t>(sizeof opacity), 1);
    return true;
}
