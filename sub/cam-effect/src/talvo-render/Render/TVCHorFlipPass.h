#pragma once
// Draws a texture mirrored left to right.

#include "TVCRenderObj.h"

class TVCHorFlipPass : public TVCRenderPass {
public:
    TVCHorFlipPass();
    bool InitShader() override;
};
