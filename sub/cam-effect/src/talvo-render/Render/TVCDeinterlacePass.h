#pragma once
// Deinterlaces camera frames with one of eight methods, from the current and the previous frame.

#include "TVCRenderObj.h"

class TVCDeinterlacePass : public TVCRenderPass {
public:
    struct Params {
        float width;
        float height;
        std::int32_t field_order;
        std::int32_t second_frame;
    };
    static_assert(sizeof(Params) == 16, "deinterlace block");

    TVCDeinterlacePass();
    bool InitShader() override;
    bool InitBuffers() override;
    // Loads the mode's shader when the mode changes; field order and flag are stored always.
    void SetMode(std::int32_t mode, std::int32_t fieldOrder, bool secondFrame);
    void SetSize(std::uint32_t width, std::uint32_t height);
    void DrawFields(TVCTexture2D *previous, TVCTexture2D *current, TVCTexture2D *target, bool clear);

    static const char *ModeName(std::int32_t mode);
    static const char *ModeShader(std::int32_t mode);

    std::int32_t mode = 0;
    bool ready = false;

private:
    Params params {};
};
