/*
 * Converts one tightly packed NV12 picture per call into the format and size held in a
 * frame_converter. frame_converter_convert checks the sizes, then either rearranges the bytes one
 * to one or picks the nearest source sample for each output sample. Chroma is picked at half
 * resolution, with its own row and column steps. No memory is allocated and no state outlives a
 * call, so the caller must supply a destination of at least frame_converter_size bytes.
 */
#include "frame-converter.h"

#include <cstring>

void frame_converter_set(frame_converter *converter, int32_t format, int32_t dcx, int32_t dcy, int32_t scx, int32_t scy)
{
    converter->format = format;
    converter->dcx = dcx;
    converter->dcy = dcy;
    converter->scx = scx;
    converter->scy = scy;
}

uint32_t frame_converter_size(int32_t format, int32_t cx, int32_t cy)
{
    const uint32_t pixels = uint32_t(cx) * uint32_t(cy);
    // A format other than YUY2 counts as 12 bits per pixel, in line with the converting code,
    // which treats unknown formats as NV12.
    return format == FRAME_CONVERTER_YUY2 ? pixels * 2 : pixels * 3 / 2;
}

namespace {

// floor(i * numerator / denominator) for i = 0, 1, 2 ... without a division per step.
struct Stepper {
    Stepper(int32_t numerator, int32_t denominator)
        : whole(numerator / denominator), part(numerator % denominator), denominator(denominator)
    {
    }
    int32_t next()
    {
        // The remainder stays below the denominator, so one carry per step is enough. For 1920 to
        // 1280, whole is 1 and part is 640, which yields columns 0, 1, 3, 4, 6.
        const int32_t now = value;
        value += whole;
        rest += part;
        if (rest >= denominator) {
            rest -= denominator;
            ++value;
        }
        return now;
    }
    int32_t whole, part, denominator;
    int32_t value = 0, rest = 0;
};

void copySameSize(const frame_converter &c, uint8_t *dst, const uint8_t *src)
{
    const int32_t w = c.dcx, h = c.dcy;
    const uint8_t *uv = src + size_t(w) * size_t(h);
    switch (c.format) {
    case FRAME_CONVERTER_I420: {
        std::memcpy(dst, src, size_t(w) * size_t(h));
        uint8_t *cb = dst + size_t(w) * size_t(h);
        uint8_t *cr = cb + size_t(w / 2) * size_t(h / 2);
        // One Cb, Cr pair serves a block of 2x2 pixels, so a quarter of the pixel count covers the
        // plane.
        const size_t pairs = size_t(w) * size_t(h) / 4;
        for (size_t k = 0; k < pairs; ++k) {
            cb[k] = uv[2 * k];
            cr[k] = uv[2 * k + 1];
        }
        break;
    }
    case FRAME_CONVERTER_YUY2:
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *luma = src + size_t(y) * size_t(w);
            // YUY2 has chroma in each row but NV12 only in every second, so rows 0 and 1 both take
            // chroma row 0.
            const uint8_t *chroma = uv + size_t(y / 2) * size_t(w);
            uint8_t *out = dst + size_t(y) * size_t(w) * 2;
            // Four output bytes carry two pixels: their two luma values with the shared Cb and Cr
            // in between.
            for (int32_t j = 0; j < w / 2; ++j) {
                out[4 * j] = luma[2 * j];
                out[4 * j + 1] = chroma[2 * j];
                out[4 * j + 2] = luma[2 * j + 1];
                out[4 * j + 3] = chroma[2 * j + 1];
            }
        }
        break;
    // NV12 and unknown formats: the layout is already right, so both planes go in one copy.
    default:
        std::memcpy(dst, src, size_t(w) * size_t(h) * 3 / 2);
        break;
    }
}

void scale(const frame_converter &c, uint8_t *dst, const uint8_t *src)
{
    const int32_t scx = c.scx, scy = c.scy, dcx = c.dcx, dcy = c.dcy;
    const uint8_t *uv = src + size_t(scx) * size_t(scy);
    if (c.format == FRAME_CONVERTER_YUY2) {
        const int32_t hsx = scx / 2, hsy = scy / 2, hdx = dcx / 2, hdy = dcy / 2;
        for (int32_t y = 0; y < dcy; ++y) {
            // From 1080 to 720 rows, output row 5 reads luma row 7 and, below, chroma row 3. The
            // product is taken in 32 bits, so the two heights multiplied must stay under 2^31.
            const uint8_t *luma = src + size_t(y * scy / dcy) * size_t(scx);
            const uint8_t *chroma = uv + size_t(hsy * (y / 2) / hdy) * size_t(scx);
            uint8_t *out = dst + size_t(y) * size_t(dcx) * 2;
            // Two luma columns are taken for each chroma pair, so column advances twice per pass
            // and pair once.
            Stepper column(scx, dcx), pair(hsx, hdx);
            for (int32_t x = 0; x < dcx; x += 2) {
                // This c hides the converter of the same name: inside the loop it is the Cb, Cr
                // pair.
                const uint8_t *c = chroma + 2 * size_t(pair.next());
                out[2 * x] = luma[column.next()];
                out[2 * x + 1] = c[0];
                out[2 * x + 2] = luma[column.next()];
                out[2 * x + 3] = c[1];
            }
        }
        return;
    }
    // NV12 and I420 have the same luma plane and differ only in how chroma is stored below.
    for (int32_t y = 0; y < dcy; ++y) {
        const uint8_t *luma = src + size_t(y * scy / dcy) * size_t(scx);
        uint8_t *out = dst + size_t(y) * size_t(dcx);
        Stepper column(scx, dcx);
        for (int32_t x = 0; x < dcx; ++x)
            out[x] = luma[column.next()];
    }
    uint8_t *chromaOut = dst + size_t(dcx) * size_t(dcy);
    uint8_t *cb = chromaOut;
    uint8_t *cr = cb + size_t(dcx / 2) * size_t(dcy / 2);
    for (int32_t r = 0; r < dcy / 2; ++r) {
        const uint8_t *chroma = uv + size_t(r * scy / dcy) * size_t(scx);
        // The full widths serve for chroma pairs too, because halving both leaves the ratio
        // unchanged.
        Stepper column(scx, dcx);
        for (int32_t k = 0; k < dcx / 2; ++k) {
            const uint8_t *pair = chroma + 2 * size_t(column.next());
            if (c.format == FRAME_CONVERTER_I420) {
                cb[size_t(r) * size_t(dcx / 2) + size_t(k)] = pair[0];
                cr[size_t(r) * size_t(dcx / 2) + size_t(k)] = pair[1];
            } else {
                chromaOut[size_t(r) * size_t(dcx) + 2 * size_t(k)] = pair[0];
                chromaOut[size_t(r) * size_t(dcx) + 2 * size_t(k) + 1] = pair[1];
            }
        }
    }
}

} // namespace

void frame_converter_convert(const frame_converter *converter, uint8_t *destination, const uint8_t *source)
{
    // Nothing is returned, so a caller cannot tell a refused call from a finished one; the
    // destination simply keeps its old bytes.
    if (!converter || !destination || !source || converter->dcx <= 0 || converter->dcy <= 0 || converter->scx <= 0
        || converter->scy <= 0)
        return;
    // The formats carry even sizes only; an odd one would write past a row.
    if ((converter->dcx | converter->dcy | converter->scx | converter->scy) & 1)
        return;
    if (converter->scx == converter->dcx && converter->scy == converter->dcy)
        copySameSize(*converter, destination, source);
    else
        scale(*converter, destination, source);
}
