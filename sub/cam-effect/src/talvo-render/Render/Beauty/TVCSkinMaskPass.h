// Turns a frame into a skin mask of the same size: white where the colour lies in a skin range.
#pragma once

#include "TVCRenderObj.h"

#include <memory>

class TVCSkinMaskPass : public TVCRenderPass {
public:
    TVCSkinMaskPass();
    ~TVCSkinMaskPass() override;
    bool InitShader() override;
    bool EnsureMask(TVCTexture2D *src);
    bool RenderMask(TVCTexture2D *src);

    std::shared_ptr<TVCTexture2D> mask;
};
