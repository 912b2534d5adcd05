/*
 * Supplies only the plain quad shaders; the drawing is inherited from TVCRenderPass.
 */
#include "TVCDefaultPass.h"

TVCDefaultPass::TVCDefaultPass() : TVCRenderPass("DefaultPass") {}

bool TVCDefaultPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsDefaultPS.cso", &kQuadInputLayout, "DefaultPass Shader");
    return shader->valid;
}
