#pragma once
// Draws a texture upside down.

#include "TVCRenderObj.h"

class TVCFlipPass : public TVCRenderPass {
public:
    TVCFlipPass();
    bool InitShader() override;
};
