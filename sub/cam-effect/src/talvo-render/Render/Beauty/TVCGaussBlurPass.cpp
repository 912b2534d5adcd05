/*
 * Blurs a texture by drawing it alternately through a horizontal and a vertical pass. The driver
 * owns both passes and hands them its parameter block before each draw. Init must succeed and
 * SetBlurParams must set the block before Render gives a meaningful blur.
 */
#include "TVCGaussBlurPass.h"

// Keeps the two char pointers without copying the text, so they must outlive the pass; the
// subclasses hand in string literals.
TVCGaussDirectionPass::TVCGaussDirectionPass(const std::string &name_, const char *vertexFile_,
                                             const char *shaderName_)
    : TVCRenderPass(name_), vertexFile(vertexFile_), shaderName(shaderName_)
{
}

bool TVCGaussDirectionPass::InitShader()
{
    delete shader;
    // Both directions share this pixel shader and differ only in the vertex shader.
    shader = new TVCShader(vertexFile, "dxsGaussBlurPS.cso", &kQuadInputLayout, shaderName);
    return shader->valid;
}

bool TVCGaussDirectionPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    params = {0.0f, 0.0f, 0.0f};
    // Cleared first so that a repeated init does not add a second entry for the same block.
    vsBuffers.clear();
    // Hands over the address of params, which stays right because SetBlurParams overwrites that
    // member in place.
    vsBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

TVCGaussHorizonPass::TVCGaussHorizonPass()
    : TVCGaussDirectionPass("GaussHorizon Pass", "dxsGaussBlurHVS.cso", "GaussHorizon Shader")
{
}

TVCGaussVerticalPass::TVCGaussVerticalPass()
    : TVCGaussDirectionPass("GaussVertical Pass", "dxsGaussBlurVVS.cso", "GaussVertical Shader")
{
}

TVCGaussBlurPass::TVCGaussBlurPass()
    : TVCRenderPass("GaussBlurPass"), vertical(new TVCGaussVerticalPass), horizontal(new TVCGaussHorizonPass)
{
    // Never registered: the driver has no GPU object of its own.
    registered = false;
}

TVCGaussBlurPass::~TVCGaussBlurPass()
{
    delete horizontal;
    delete vertical;
}

bool TVCGaussBlurPass::Init()
{
    // If the horizontal pass fails, the vertical one is not initialised at all.
    valid = horizontal->Init() && vertical->Init();
    return valid;
}

void TVCGaussBlurPass::SetBlurParams(float texelWidth, float texelHeight, int strength)
{
    // A strength of 5 is stored as 0.3.
    params = {texelWidth, texelHeight, static_cast<float>(strength) * 0.06f};
}

void TVCGaussBlurPass::Render(TVCTexture2D *src, TVCTexture2D *dst, bool)
{
    if (!src || !dst || !horizontal || !vertical)
        return;
    for (int i = 0; i < 3; ++i) {
        horizontal->SetBlurParams(params);
        horizontal->UpdateBuffers();
        // The qualified name calls the base Render directly, without virtual dispatch.
        horizontal->TVCRenderPass::Render(src, dst, true);
        CopyTexture(src, dst);
        vertical->SetBlurParams(params);
        vertical->UpdateBuffers();
        vertical->TVCRenderPass::Render(src, dst, true);
        // The last result stays in dst, and no further round needs it in src, so six draws take
        // five copies.
        if (i < 2)
            CopyTexture(src, dst);
    }
}
