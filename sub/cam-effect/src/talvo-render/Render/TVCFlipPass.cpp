/*
 * Pairs the default vertex shader with a pixel shader that flips.
 */
#include "TVCFlipPass.h"

TVCFlipPass::TVCFlipPass() : TVCRenderPass("FlipPass") {}

bool TVCFlipPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsFlipPS.cso", &kQuadInputLayout, "FlipPass Shader");
    return shader->valid;
}
