#pragma once
// Converts a camera frame in one of 16 pixel formats into an RGB texture on the GPU: the frame's
// planes are uploaded as they are into textures, and a shader converts them with the frame's
// colour matrix and range.

#include "TVCRenderObj.h"

#include <memory>

struct render_frame_info;

struct TVCFmtConvertTexInfo {
    ~TVCFmtConvertTexInfo();
    TVCTexture2D *textures[8] = {};
    std::int32_t widths[8] = {};
    std::int32_t heights[8] = {};
    std::int32_t formats[8] = {};
    std::int32_t count = 0;
};

class TVCFormatConvertPass : public TVCRenderPass {
public:
    struct Params {
        float width;
        float height;
        float half_width;
        std::int32_t format;
        std::int32_t full_range;
        std::uint8_t zero0[12];
        float matrix[12];
        float range_min[3];
        std::uint8_t zero1[4];
        float range_max[3];
        std::uint8_t zero2[4];
    };
    static_assert(sizeof(Params) == 112, "format-convert block");

    TVCFormatConvertPass();
    bool InitShader() override;
    bool InitBuffers() override;
    bool Prepare(const render_frame_info *info);
    void Process(TVCTexture2D *src, TVCTexture2D *dst) override;

    // The planes of a frame of the format code: false for a code outside 1 to 16.
    static bool LayoutPlanes(std::int32_t code, std::int32_t width, std::int32_t height, TVCFmtConvertTexInfo &layout);

    const std::shared_ptr<TVCFmtConvertTexInfo> &Planes() const { return planes; }
    std::int32_t sourceFormat = 0;

private:
    Params params {};
    std::shared_ptr<TVCFmtConvertTexInfo> planes;
};
