// Lightens a frame where the skin mask marks skin, by a strength the face maker sets.
#pragma once

#include "TVCRenderObj.h"

class TVCWhitenPass : public TVCRenderPass {
public:
    TVCWhitenPass();
    bool InitShader() override;
    bool InitBuffers() override;
    bool RenderWhiten(TVCTexture2D *src, TVCTexture2D *mask, TVCTexture2D *dst, bool clear);

    float strength = 1.0f;
};
