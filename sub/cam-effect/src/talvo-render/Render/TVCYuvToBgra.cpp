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

// Sixteen pixels a round; the pixels done.
__attribute__((target("avx2"))) int rowAvx2(const Fixed &f, const std::uint8_t *Y, const std::uint8_t *U,
                                             const std::uint8_t *V, bool interleaved, std::uint32_t *out, int width)
{
    const __m256i ylo = _mm256_set1_epi16(short(f.lo[0])), yhi = _mm256_set1_epi16(short(f.hi[0]));
    const __m256i uvlo = pair16(f.lo[1], f.lo[2]), uvhi = pair16(f.hi[1], f.hi[2]);
    __m256i cuv[3], ce[3], co[3], k[3];
    for (int c = 0; c < 3; ++c) {
        cuv[c] = pair16(f.cu[c], f.cv[c]);
        ce[c] = pair16(f.cy[c], 0);
        co[c] = pair16(0, f.cy[c]);
        k[c] = _mm256_set1_epi32(f.k[c]);
    }
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m256i y16 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Y + x)));
        y16 = _mm256_max_epi16(_mm256_min_epi16(y16, yhi), ylo);
        const __m128i uvBytes = interleaved
                                    ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(U + x))
                                    : _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(U + x / 2)),
                                                        _mm_loadl_epi64(reinterpret_cast<const __m128i *>(V + x / 2)));
        __m256i uv16 = _mm256_cvtepu8_epi16(uvBytes);
        uv16 = _mm256_max_epi16(_mm256_min_epi16(uv16, uvhi), uvlo);
        __m256i even[3], odd[3];
        for (int c = 0; c < 3; ++c) {
            const __m256i chroma = _mm256_add_epi32(_mm256_madd_epi16(uv16, cuv[c]), k[c]);
            even[c] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(y16, ce[c]), chroma), kShift);
            odd[c] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(y16, co[c]), chroma), kShift);
            even[c] = _mm256_min_epi32(_mm256_max_epi32(even[c], zero), top);
            odd[c] = _mm256_min_epi32(_mm256_max_epi32(odd[c], zero), top);
        }
        const __m256i pe = _mm256_or_si256(_mm256_or_si256(even[2], _mm256_slli_epi32(even[1], 8)),
                                           _mm256_or_si256(_mm256_slli_epi32(even[0], 16), alpha));
        const __m256i po = _mm256_or_si256(_mm256_or_si256(odd[2], _mm256_slli_epi32(odd[1], 8)),
                                           _mm256_or_si256(_mm256_slli_epi32(odd[0], 16), alpha));
        // Lanes hold pixels 0-7 and 8-15 as even/odd halves: interleave, then put the halves in order.
        const __m256i lo = _mm256_unpacklo_epi32(pe, po), hi = _mm256_unpackhi_epi32(pe, po);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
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
    TVCForRows(0, height, [&](int y) {
        const int sy = info.bottom_up ? height - 1 - y : y;
        const std::uint8_t *Y = frame->data[0] + std::ptrdiff_t(sy) * frame->linesize[0];
        const std::uint8_t *U = frame->data[1] + std::ptrdiff_t(sy / 2) * frame->linesize[1];
        const std::uint8_t *V = interleaved ? U + 1 : frame->data[2] + std::ptrdiff_t(sy / 2) * frame->linesize[2];
        const int row = flipRows ? height - 1 - y : y;
        auto *out = reinterpret_cast<std::uint32_t *>(pixels + std::ptrdiff_t(row) * pitch);
        int done = 0;
#ifdef TVC_YUV_AVX2
        if (avx2)
            done = rowAvx2(f, Y, U, V, interleaved, out, width);
#endif
        rowScalar(f, Y, U, V, interleaved ? 2 : 1, out, done, width);
        if (mirror)
            std::reverse(out, out + width);
    });
    return true;
}
