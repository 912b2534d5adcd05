#pragma once
// NV12 and I420 camera frames to BGRA rows on the processor, by the frame's colour matrix and
// range as the GPU conversion pass computes them (each 2x2 block's chroma from its own sample),
// in 13-bit fixed point: within one level of the pass. Rows go in a few stripes on the effects'
// pool; AVX2 where the processor has it.

#include <cstdint>

struct render_frame_info;

// Whether frames of this FFmpeg pixel format are converted here.
bool TVCYuvToBgraSupports(int format);

// The frame into `pixels` (rows of `pitch` bytes, top row first), upside down when `flipRows`,
// mirrored when `mirror`. False for another format or a matrix beyond the fixed-point range.
bool TVCYuvToBgra(const render_frame_info &info, std::uint8_t *pixels, int pitch, bool flipRows, bool mirror);
