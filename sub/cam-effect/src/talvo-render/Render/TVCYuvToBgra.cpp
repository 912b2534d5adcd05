#include "TVCYuvToBgra.h"

#include "TVCFrameMgr.h"
#include "TVCRowLoop.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TVC_YUV_AVX2 1
#endif

namespace {

constexpr int kShift = 13;

// Per output channel (R, G, B): out = (y*cy + u*cu + v*cv + k) >> kShift, the rounding in k.
struct Fixed {
    int cy[3], cu[3], cv[3], k[3];
    int lo[3], hi[3]; // the clamp of Y, U and V in bytes
};

bool fixedFrom(const render_frame_info &info, Fixed &f)
{
    const bool full = info.color_range == 2;
    for (int c = 0; c < 3; ++c) {
        const float *row = info.color_matrix + c * 4;
        const long y = std::lround(row[0] * (1 << kShift));
        const long u = std::lround(row[1] * (1 << kShift));
        const long v = std::lround(row[2] * (1 << kShift));
        for (long coefficient : {y, u, v})
            if (coefficient < -32768 || coefficient > 32767)
                return false;
        const double constant = double(row[3]) * 255.0 * (1 << kShift);
        if (std::fabs(constant) > double(1 << 28))
            return false;
        f.cy[c] = int(y);
        f.cu[c] = int(u);
        f.cv[c] = int(v);
        f.k[c] = int(std::lround(constant)) + (1 << (kShift - 1));
        f.lo[c] = full ? 0 : int(std::lround(std::clamp(info.color_range_min[c], 0.0f, 1.0f) * 255.0f));
        f.hi[c] = full ? 255 : int(std::lround(std::clamp(info.color_range_max[c], 0.0f, 1.0f) * 255.0f));
    }
    return true;
}

inline std::uint32_t pixel(const Fixed &f, int y, int u, int v)
{
    y = std::clamp(y, f.lo[0], f.hi[0]);
    u = std::clamp(u, f.lo[1], f.hi[1]);
    v = std::clamp(v, f.lo[2], f.hi[2]);
    std::uint32_t out = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
        const int s = std::clamp((y * f.cy[c] + u * f.cu[c] + v * f.cv[c] + f.k[c]) >> kShift, 0, 255);
        out |= std::uint32_t(s) << (8 * (2 - c)); // bytes B, G, R, A
    }
    return out;
}

// One row from `from` on; uvStep 2: interleaved chroma (u at U, v at U + 1), 1: planes.
void rowScalar(const Fixed &f, const std::uint8_t *Y, const std::uint8_t *U, const std::uint8_t *V, int uvStep,
               std::uint32_t *out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        const int h = (x / 2) * uvStep;
        out[x] = pixel(f, Y[x], U[h], V[h]);
    }
}

#ifdef TVC_YUV_AVX2
__attribute__((target("avx2"))) inline __m256i pair16(int first, int second)
{
    return _mm256_set1_epi32(int((std::uint32_t(std::uint16_t(second)) << 16) | std::uint16_t(first)));
}

// The row's terms kept in registers: GCC keeps arrays of vectors in memory.
struct Avx2Terms {
    __m256i b, g, r;
};

// Sixteen pixels of one source row from their chroma terms (per channel, one 32-bit term per
// pair, pairs 0-3 in the low lane and 4-7 in the high one), stored in order as BGRA.
__attribute__((target("avx2"), always_inline)) inline void pixels16(const std::uint8_t *Y, __m256i ylo, __m256i yhi,
                                                                    const Avx2Terms &ce, const Avx2Terms &co,
                                                                    bool sameY, const Avx2Terms &chroma,
                                                                    __m256i alpha, __m256i order, std::uint32_t *out)
{
    __m256i y16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Y)));
    y16 = _mm256_max_epi16(_mm256_min_epi16(y16, yhi), ylo);
    const __m256i ye = _mm256_madd_epi16(y16, ce.b), yo = _mm256_madd_epi16(y16, co.b);
    const __m256i eb = _mm256_srai_epi32(_mm256_add_epi32(ye, chroma.b), kShift);
    const __m256i ob = _mm256_srai_epi32(_mm256_add_epi32(yo, chroma.b), kShift);
    const __m256i eg = _mm256_srai_epi32(_mm256_add_epi32(sameY ? ye : _mm256_madd_epi16(y16, ce.g), chroma.g), kShift);
    const __m256i og = _mm256_srai_epi32(_mm256_add_epi32(sameY ? yo : _mm256_madd_epi16(y16, co.g), chroma.g), kShift);
    const __m256i er = _mm256_srai_epi32(_mm256_add_epi32(sameY ? ye : _mm256_madd_epi16(y16, ce.r), chroma.r), kShift);
    const __m256i orr = _mm256_srai_epi32(_mm256_add_epi32(sameY ? yo : _mm256_madd_epi16(y16, co.r), chroma.r), kShift);
    // Saturating packs clamp to 0..255: per lane B0 B2 B4 B6 G0 .. R0 .. A A A A, then each
    // pixel's four bytes together.
    const __m256i pe = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(eb, eg), _mm256_packs_epi32(er, alpha)), order);
    const __m256i po = _mm256_shuffle_epi8(
        _mm256_packus_epi16(_mm256_packs_epi32(ob, og), _mm256_packs_epi32(orr, alpha)), order);
    // Lanes hold pixels 0-7 and 8-15 as even/odd halves: interleave, then put the halves in order.
    const __m256i lo = _mm256_unpacklo_epi32(pe, po), hi = _mm256_unpackhi_epi32(pe, po);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Sixteen pixels a round of each of one or two source rows that share their chroma row (Y1 null
// for one); the pixels done.
__attribute__((target("avx2"))) int rowsAvx2(const Fixed &f, const std::uint8_t *Y0, const std::uint8_t *Y1,
                                             const std::uint8_t *U, const std::uint8_t *V, bool interleaved,
                                             std::uint32_t *out0, std::uint32_t *out1, int width)
{
    // Channel 0 is R, 2 is B.
    const __m256i ylo = _mm256_set1_epi16(short(f.lo[0])), yhi = _mm256_set1_epi16(short(f.hi[0]));
    const bool sameY = f.cy[0] == f.cy[1] && f.cy[0] == f.cy[2];
    const Avx2Terms cuv {pair16(f.cu[2], f.cv[2]), pair16(f.cu[1], f.cv[1]), pair16(f.cu[0], f.cv[0])};
    const Avx2Terms ce {pair16(f.cy[2], 0), pair16(f.cy[1], 0), pair16(f.cy[0], 0)};
    const Avx2Terms co {pair16(0, f.cy[2]), pair16(0, f.cy[1]), pair16(0, f.cy[0])};
    const Avx2Terms k {_mm256_set1_epi32(f.k[2]), _mm256_set1_epi32(f.k[1]), _mm256_set1_epi32(f.k[0])};
    const __m256i alpha = _mm256_set1_epi32(255);
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                           13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i uvlo = pair16(f.lo[1], f.lo[2]), uvhi = pair16(f.hi[1], f.hi[2]);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i uvBytes = interleaved
                                    ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(U + x))
                                    : _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(U + x / 2)),
                                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(V + x / 2)));
        __m256i uv16 = _mm256_cvtepu8_epi16(uvBytes);
        uv16 = _mm256_max_epi16(_mm256_min_epi16(uv16, uvhi), uvlo);
        const Avx2Terms chroma {_mm256_add_epi32(_mm256_madd_epi16(uv16, cuv.b), k.b),
                                _mm256_add_epi32(_mm256_madd_epi16(uv16, cuv.g), k.g),
                                _mm256_add_epi32(_mm256_madd_epi16(uv16, cuv.r), k.r)};
        pixels16(Y0 + x, ylo, yhi, ce, co, sameY, chroma, alpha, order, out0 + x);
        if (Y1)
            pixels16(Y1 + x, ylo, yhi, ce, co, sameY, chroma, alpha, order, out1 + x);
    }
    return x;
}
#endif

} // namespace

bool TVCYuvToBgraSupports(int format)
{
    return format == AV_PIX_FMT_NV12 || format == AV_PIX_FMT_YUV420P;
}

bool TVCYuvToBgra(const render_frame_info &info, std::uint8_t *pixels, int pitch, bool flipRows, bool mirror)
{
    const AVFrame *frame = info.frame;
    Fixed f {};
    if (!frame || !pixels || !TVCYuvToBgraSupports(frame->format) || frame->width <= 0 || frame->height <= 0
        || pitch < frame->width * 4 || !fixedFrom(info, f))
        return false;
    const bool interleaved = frame->format == AV_PIX_FMT_NV12;
    if (!frame->data[0] || !frame->data[1] || (!interleaved && !frame->data[2]))
        return false;
    const int width = frame->width, height = frame->height;
#ifdef TVC_YUV_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    // Source rows in pairs, the two rows of a chroma row together.
    TVCForRows(0, (height + 1) / 2, [&](int pair) {
        const int first = 2 * pair, count = std::min(2, height - first);
        const std::uint8_t *U = frame->data[1] + std::ptrdiff_t(pair) * frame->linesize[1];
        const std::uint8_t *V = interleaved ? U + 1 : frame->data[2] + std::ptrdiff_t(pair) * frame->linesize[2];
        const std::uint8_t *Y[2] = {};
        std::uint32_t *out[2] = {};
        for (int i = 0; i < count; ++i) {
            const int sy = first + i;
            Y[i] = frame->data[0] + std::ptrdiff_t(sy) * frame->linesize[0];
            const int y = info.bottom_up ? height - 1 - sy : sy;
            const int row = flipRows ? height - 1 - y : y;
            out[i] = reinterpret_cast<std::uint32_t *>(pixels + std::ptrdiff_t(row) * pitch);
        }
        int done = 0;
#ifdef TVC_YUV_AVX2
        if (avx2)
            done = rowsAvx2(f, Y[0], Y[1], U, V, interleaved, out[0], out[1], width);
#endif
        for (int i = 0; i < count; ++i) {
            rowScalar(f, Y[i], U, V, interleaved ? 2 : 1, out[i], done, width);
            if (mirror)
                std::reverse(out[i], out[i] + width);
        }
    });
    return true;
}
