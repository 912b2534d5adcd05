#pragma once
// The background filter's pass: from the frame and the person mask it draws the frame as it
// is (mode 0), the person over the (optionally blurred) background (mode 1), or the person
// alone with the mask as alpha (mode 2).

#include "TVCRenderObj.h"

#include <cstdint>

class TVCDefaultPass;
class TVCOpacityPass;
class TVCGaussBlurPass;

// A mask handed to UpdateTexture: one byte a pixel, rows `stride` bytes apart.
struct TVCMaskImage {
    const std::uint8_t *data = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
};

class TVCSegmentPass : public TVCRenderPass {
public:
    TVCSegmentPass();
    ~TVCSegmentPass() override;
    bool InitShader() override;
    bool InitBuffers() override;
    // 0. Text that does not parse, or a key of the wrong type, is logged once and changes nothing.
    int SetParams(const std::string &json) override;
    bool NeedsDetection();
    bool UpdateTexture(const TVCMaskImage *mask);
    void Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear) override;
    void Process(TVCTexture2D *src, TVCTexture2D *dst) override;

    std::int32_t Mode();
    bool BlurEnabled();
    std::int32_t BlurStrength();
    const TVCTexture2D *MaskTexture() const { return maskTexture; }
    const TVCTexture2D *BackgroundTexture() const { return background; }

private:
    // The two half-size textures the background is blurred on; false when they cannot be made.
    bool PrepareHalfSize(const TVCTexture2D *src);

    struct Params {
        std::int32_t portrait;
        std::int32_t zero[3];
    };
    static_assert(sizeof(Params) == 16, "segment block");

    Params params {};
    std::int32_t mode = 0;
    bool blurEnabled = false;
    std::int32_t blurStrength = 0;
    bool blurReady = false;
    bool badSettingsLogged = false;
    TVCTexture2D *maskTexture = nullptr;
    TVCTexture2D *background = nullptr;
    TVCDefaultPass *composite = nullptr;
    TVCOpacityPass *opacity = nullptr;
    TVCGaussBlurPass *blur = nullptr;
    TVCTexture2D *halfBackground = nullptr;
    TVCTexture2D *halfScratch = nullptr;
};
