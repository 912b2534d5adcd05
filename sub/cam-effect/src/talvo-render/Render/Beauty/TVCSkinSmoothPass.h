#pragma once
// Skin smoothing: a separable bilateral filter in two draws, then a process draw that mixes the
// smoothed picture with the input under the smoothing strength ("smooth").

#include "TVCRenderObj.h"

#include <memory>

struct TVCBilateralParams {
    std::int32_t direction;
    std::int32_t width;
    std::int32_t height;
    float rangeSigma;
    float weights[5]; // five scalars in the shader's block, at the same offsets
};
static_assert(sizeof(TVCBilateralParams) == 36, "bilateral block");

class TVCBilateralPass : public TVCRenderPass {
public:
    TVCBilateralPass();
    bool InitShader() override;
    bool InitBuffers() override;
    void SetParams(std::int32_t width, std::int32_t height, std::int32_t direction);
    using TVCRenderPass::SetParams;
    const TVCBilateralParams &Params() const { return params; }
    // w2, w1, w0, w1, w2 of a Gaussian of sigma 13.
    static void SpatialWeights(float out[5]);

private:
    TVCBilateralParams params {};
    float weights[5];
};

class TVCProcessPass : public TVCRenderPass {
public:
    TVCProcessPass();
    bool InitShader() override;
    bool InitBuffers() override;
    void SetParams(const float parameters[9]);
    using TVCRenderPass::SetParams;
    void DrawWith(TVCTexture2D *input, TVCTexture2D *smoothed, TVCTexture2D *target);

private:
    float params[9] = {};
};

class TVCSkinSmoothPass : public TVCRenderPass {
public:
    TVCSkinSmoothPass();
    ~TVCSkinSmoothPass() override;
    bool Init() override;
    // 0. Text that does not parse, or a "smooth" that is no number, is logged once and changes nothing.
    int SetParams(const std::string &json) override;
    void UpdateBuffers() override {}
    void Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear) override;

    float Strength();
    // The nine values the process pass gets (the strength is the eighth).
    void CopyParams(float out[9]);
    const TVCBilateralPass &Bilateral() const { return *bilateral; }
    const TVCTexture2D *TempTexture() const { return temp.get(); }

private:
    std::shared_ptr<TVCProcessPass> process;
    std::shared_ptr<TVCBilateralPass> bilateral;
    std::shared_ptr<TVCTexture2D> temp;
    float smoothParams[9] = {2.0f, 1.17f, 1.125f, 0.8f, 0.8f, 0.8f, 1.0f, 0.8f, 0.5f};
    bool badSettingsLogged = false;
};
