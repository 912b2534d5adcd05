#pragma once
// Draws a texture with an opacity that its owner writes before UpdateBuffers.

#include "TVCRenderObj.h"

class TVCOpacityPass : public TVCRenderPass {
public:
    TVCOpacityPass();
    bool InitShader() override;
    bool InitBuffers() override;
    void SetOpacity(float value) { opacity = value; }

private:
    float opacity = 0.0f;
};
