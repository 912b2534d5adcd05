#pragma once
// What the person mask's worker delivers, counted while someone asks (a benchmark): the masks
// taken by the frames, and for each frame drawn with a mask that mask's age, from the copy of
// the frame it was made of to the frame it is drawn on. Off, it costs one atomic load a frame.

#include "talvo_render_global.h"

#include <cstdint>
#include <vector>

namespace tvc::render {

struct MaskStatistics {
    std::uint64_t masks = 0;
    std::vector<std::int64_t> agesMs;
};

// Starts counting from nothing, or stops.
TALVO_RENDER_API void setMaskStatistics(bool on);
// What was counted since it started; counting goes on.
TALVO_RENDER_API MaskStatistics maskStatistics();

// For the filters: a mask taken, and a frame drawn with a mask of this age.
void countMaskTaken();
void countMaskDrawn(std::int64_t ageMs);

} // namespace tvc::render
