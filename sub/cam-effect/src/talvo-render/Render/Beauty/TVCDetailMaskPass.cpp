/*
 * Copies the source's pixels under a triangle mesh of facial features into a mask of the source's
 * size. RenderFaces ensures the mask, then for each face rewrites the one vertex array, uploads it
 * and draws, so each upload must come before its draw.
 */
#include "TVCDetailMaskPass.h"

#include <cstring>

// 34 triangles. The numbers are landmarks and vertices alike, because RenderFaces writes landmark
// i to vertex i.
const std::uint32_t TVCDetailMaskPass::kTriangles[102] = {
    // left brow
    33, 34, 64, 34, 35, 65, 34, 65, 64, 35, 36, 66, 35, 66, 65, 36, 37, 67, 36, 67, 66,
    // right brow
    38, 39, 69, 38, 69, 68, 39, 40, 70, 39, 70, 69, 40, 41, 71, 40, 71, 70, 41, 42, 71,
    // left eye
    52, 53, 57, 53, 72, 73, 53, 73, 57, 72, 54, 56, 72, 56, 73, 54, 55, 56,
    // right eye
    58, 59, 63, 59, 75, 76, 59, 76, 63, 75, 60, 62, 75, 62, 76, 60, 61, 62,
    // lips
    84, 85, 95, 85, 86, 94, 85, 94, 95, 86, 88, 92, 86, 92, 94, 88, 89, 91, 88, 91, 92, 89, 90, 91};

TVCDetailMaskPass::TVCDetailMaskPass() : TVCRenderPass("DetailPass") {}

TVCDetailMaskPass::~TVCDetailMaskPass()
{
    mask.reset();
}

bool TVCDetailMaskPass::InitShader()
{
    shader = new TVCShader("dxsDefaultVS.cso", "dxsDefaultPS.cso", &kQuadInputLayout, "DetailMaskPass Shader");
    return shader->valid;
}

bool TVCDetailMaskPass::InitBuffers()
{
    std::memcpy(indices, kTriangles, sizeof(indices));
    // The old buffers are freed first, so a repeated call does not leak them. A vertex is four
    // floats, 16 bytes.
    delete vertexBuffer;
    delete indexBuffer;
    vertexBuffer = new TVCBuffer(vertices, 106, 16, true);
    indexBuffer = new TVCBuffer(indices, 102, 4, false);
    topology = 4;
    return true;
}

bool TVCDetailMaskPass::EnsureMask(TVCTexture2D *src)
{
    if (!src)
        return false;
    // A source of another size gets a new mask; whoever still holds the old one keeps it alive.
    if (mask && (mask->width != src->width || mask->height != src->height))
        mask.reset();
    if (!mask)
        mask = std::make_shared<TVCTexture2D>(src->width, src->height, kTextureFormatBGRA, false, true,
                                              "Face Mask Texture");
    return mask->valid;
}

bool TVCDetailMaskPass::RenderFaces(const std::vector<TVCFaceInfo> &faces, TVCTexture2D *src)
{
    if (!EnsureMask(src))
        return false;
    bool first = true;
    for (const auto &face : faces) {
        for (int i = 0; i < 106; ++i) {
            const Vec2 p = face.NormalizedPoint(i);
            // Clip space runs from -1 to 1 with y up, landmarks run down: (0.25, 0.25) becomes
            // (-0.5, 0.5). The texture coordinates stay unflipped.
            vertices[i][0] = 2 * p.x - 1;
            vertices[i][1] = 1 - 2 * p.y;
            vertices[i][2] = p.x;
            vertices[i][3] = p.y;
        }
        UpdateBuffers();
        // Only the first face clears the mask, or each face would wipe out the one before.
        Render(src, mask.get(), first);
        first = false;
    }
    return true;
}
