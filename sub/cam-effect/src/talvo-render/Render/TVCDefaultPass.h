#pragma once
// Draws a texture into another: a copy, or a scaled copy when the sizes differ.

#include "TVCRenderObj.h"

class TVCDefaultPass : public TVCRenderPass {
public:
    TVCDefaultPass();
    bool InitShader() override;
};
