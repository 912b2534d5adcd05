#pragma once
// The draw pen's passes on libobs's graphics device: the glow around a painted outline, the
// highlighter's opacity and the mix of one picture over another, each an effect file of ours found
// through the draw pen's data path. Without its file a pass draws nothing.

#include "TVCDrawPenArea.h"

#include <graphics/graphics.h>

#include <cstdint>

// Adds the folder of the effect files to libobs's data paths (once per process).
void tvc_drawpen_add_data_path();

class TVCDrawPenEffect {
public:
    explicit TVCDrawPenEffect(const char *file);
    ~TVCDrawPenEffect();
    TVCDrawPenEffect(const TVCDrawPenEffect &) = delete;
    TVCDrawPenEffect &operator=(const TVCDrawPenEffect &) = delete;

    bool IsLoaded() const { return effect != nullptr; }

protected:
    gs_eparam_t *Param(const char *name) const;
    // Draws sprite through the technique "Draw" into target, with blending off: all of it, or
    // only the rectangles (canvas pixels) of rects, in one draw.
    template<typename SetParams>
    void Run(gs_texture_t *sprite, gs_texture_t *target, bool clear, const TVCDrawPenRects *rects, SetParams set);

private:
    gs_effect_t *effect = nullptr;
};

class TVCDrawPenGlowEffect : public TVCDrawPenEffect {
public:
    TVCDrawPenGlowEffect();
    ~TVCDrawPenGlowEffect();
    // color is packed, red in the lowest byte; range in pixels. With rects, only those change.
    void Render(gs_texture_t *source, gs_texture_t *target, uint32_t color, double range, bool clear,
                const TVCDrawPenRects *rects = nullptr);

private:
    gs_samplerstate_t *sampler = nullptr;
    float glowColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

class TVCDrawPenHighlighterEffect : public TVCDrawPenEffect {
public:
    TVCDrawPenHighlighterEffect();
    void Render(gs_texture_t *source, gs_texture_t *target, bool clear, float opacity,
                const TVCDrawPenRects *rects = nullptr);
};

class TVCDrawPenMixEffect : public TVCDrawPenEffect {
public:
    TVCDrawPenMixEffect();
    // top over bottom into target, which is cleared first; with rects, only those change.
    void Render(gs_texture_t *top, gs_texture_t *bottom, gs_texture_t *target, const TVCDrawPenRects *rects = nullptr);
};

// dest takes source's picture (within rects only, when given); without a source dest is cleared.
void tvc_drawpen_copy_texture(gs_texture_t *dest, gs_texture_t *source, const TVCDrawPenRects *rects = nullptr);
void tvc_drawpen_clear_texture(gs_texture_t *texture);
