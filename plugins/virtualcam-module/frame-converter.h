#pragma once
// Nearest-neighbour scaling of NV12 pictures into NV12, I420 or YUY2, in integer arithmetic.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum frame_converter_format { FRAME_CONVERTER_NV12 = 0, FRAME_CONVERTER_I420 = 1, FRAME_CONVERTER_YUY2 = 2 };

struct frame_converter {
    int32_t format;
    int32_t scx, scy;
    int32_t dcx, dcy;
};

// Destination before source.
void frame_converter_set(struct frame_converter *converter, int32_t format, int32_t dcx, int32_t dcy, int32_t scx,
                         int32_t scy);
// The source is NV12 at the source size, tightly packed; the destination holds the output format
// at the destination size. Odd or zero sizes write nothing.
void frame_converter_convert(const struct frame_converter *converter, uint8_t *destination, const uint8_t *source);
// Bytes of a picture of that format and size (12 bits per pixel for NV12 and I420, 16 for YUY2).
uint32_t frame_converter_size(int32_t format, int32_t cx, int32_t cy);

#ifdef __cplusplus
}
#endif
