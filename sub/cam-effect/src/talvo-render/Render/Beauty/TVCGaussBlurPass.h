#pragma once
// A separable Gaussian blur: one-direction passes along x and y, and the driver that runs the
// pair three times, ping-ponging between its source and destination.

#include "TVCRenderObj.h"

// The vertex-stage block of the direction passes.
struct TVCGaussParams {
    float texelWidth;
    float texelHeight;
    float strength; // the integer strength x 0.06
};
static_assert(sizeof(TVCGaussParams) == 12, "blur block");

class TVCGaussDirectionPass : public TVCRenderPass {
public:
    TVCGaussDirectionPass(const std::string &name, const char *vertexFile, const char *shaderName);
    bool InitShader() override;
    bool InitBuffers() override;
    void SetBlurParams(const TVCGaussParams &block) { params = block; }
    const TVCGaussParams &BlurParams() const { return params; }

private:
    const char *vertexFile;
    const char *shaderName;
    TVCGaussParams params {1.0f, 1.0f, 0.0f};
};

class TVCGaussHorizonPass : public TVCGaussDirectionPass {
public:
    TVCGaussHorizonPass();
};

class TVCGaussVerticalPass : public TVCGaussDirectionPass {
public:
    TVCGaussVerticalPass();
};

class TVCGaussBlurPass : public TVCRenderPass {
public:
    TVCGaussBlurPass();
    ~TVCGaussBlurPass() override;
    bool Init() override;
    void SetBlurParams(float texelWidth, float texelHeight, int strength);
    // Six draws, horizontal first; the result is in dst and src is overwritten.
    void Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear) override;

    const TVCGaussParams &BlurParams() const { return params; }

private:
    TVCGaussParams params {1.0f, 1.0f, 0.0f};
    TVCGaussVerticalPass *vertical;
    TVCGaussHorizonPass *horizontal;
};
