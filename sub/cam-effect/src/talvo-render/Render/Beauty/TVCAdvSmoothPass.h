// Smooths skin: the picture through a shader that blurs where the skin mask marks skin and the
// detail mask (brows, eyes, lips) does not.
#pragma once

#include "TVCRenderObj.h"

class TVCAdvSmoothPass : public TVCRenderPass {
public:
    TVCAdvSmoothPass();
    bool InitShader() override;
    bool InitBuffers() override;
    void SetStrength(float value) { params.strength = value; }
    void RenderSmooth(TVCTexture2D *source, TVCTexture2D *skinMask, TVCTexture2D *detailMask, TVCTexture2D *target,
                      bool clear);

    struct Params {
        float texelWidth = 0;
        float texelHeight = 0;
        float strength = 0;
    } params;
};
