// Draws the brows, eyes and lips of every face as a triangle mesh over its landmarks into the
// "Face Mask Texture": the source's own pixels there, zero elsewhere.
#pragma once

#include "TVCFaceInfo.h"
#include "TVCRenderObj.h"

#include <cstdint>
#include <memory>
#include <vector>

class TVCDetailMaskPass : public TVCRenderPass {
public:
    TVCDetailMaskPass();
    ~TVCDetailMaskPass() override;
    bool InitShader() override;
    bool InitBuffers() override;
    bool EnsureMask(TVCTexture2D *src);
    bool RenderFaces(const std::vector<TVCFaceInfo> &faces, TVCTexture2D *src);

    static const std::uint32_t kTriangles[102];

    float vertices[106][4] = {};
    std::uint32_t indices[102] = {};
    std::shared_ptr<TVCTexture2D> mask;
};
