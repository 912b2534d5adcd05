#include "TVCProcessorEffects.h"

#include "TVCDetailMaskPass.h"
#include "TVCRowLoop.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

inline std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.f, 255.f));
}

float smoothstep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
    return t * t * (3.f - 2.f * t);
}

} // namespace

void TVCProcessorEffects::WarpFaces(cv::Mat &frame, const TVCBeautyParams &params)
{
    const int W = frame.cols, H = frame.rows;
    const int count = std::clamp(params.count, 0, 100);
    const float aspect = params.aspect;
    if (count == 0 || W == 0 || H == 0 || !(aspect > 0.f))
        return;
    // The shader's coordinates: x across in units of the width, y up from the bottom edge in
    // units of the width too; the pixel (x, y) sits at ((x + 0.5) / W, (1 - (y + 0.5) / H) / aspect).
    struct Reach {
        int index, x0, x1, y0, y1;
        float cx, cy, outer2;
    };
    std::vector<Reach> reaches;
    cv::Rect box;
    for (int i = 0; i < count; ++i) {
        const TVCBeautyEntry &e = params.entries[i];
        if (!(e.radius[0] > 0.f) || !(e.radius[1] > 0.f))
            continue;
        Reach r;
        r.index = i;
        r.cx = e.center[0];
        r.cy = e.center[1] / aspect;
        const float outer = std::max(e.radius[0], e.radius[1]);
        r.outer2 = outer * outer * 1.001f;
        const float o = std::sqrt(r.outer2);
        r.x0 = std::max(0, int(std::floor((r.cx - o) * float(W) - 0.5f)));
        r.x1 = std::min(W - 1, int(std::ceil((r.cx + o) * float(W) - 0.5f)));
        r.y0 = std::max(0, int(std::floor((1.f - (r.cy + o) * aspect) * float(H) - 0.5f)));
        r.y1 = std::min(H - 1, int(std::ceil((1.f - (r.cy - o) * aspect) * float(H) - 0.5f)));
        if (r.x0 > r.x1 || r.y0 > r.y1)
            continue;
        const cv::Rect own(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
        box = box.empty() ? own : (box | own);
        reaches.push_back(r);
    }
    if (box.empty())
        return;
    moveX.create(box.size(), CV_32F);
    moveY.create(box.size(), CV_32F);
    TVCForRows(box.y, box.y + box.height, [&](int y) {
        float *mx = moveX.ptr<float>(y - box.y);
        float *my = moveY.ptr<float>(y - box.y);
        std::fill(mx, mx + box.width, 0.f);
        std::fill(my, my + box.width, 0.f);
        const float py = (1.f - (float(y) + 0.5f) / float(H)) / aspect;
        for (const Reach &r : reaches) {
            if (y < r.y0 || y > r.y1)
                continue;
            const TVCBeautyEntry &e = params.entries[r.index];
            const float inner = std::clamp(1.f - e.gradient, 0.f, 0.9f);
            const float *m = e.rotation;
            for (int x = r.x0; x <= r.x1; ++x) {
                const float dx = (float(x) + 0.5f) / float(W) - r.cx, dy = py - r.cy;
                if (dx * dx + dy * dy > r.outer2)
                    continue;
                // Into the ellipse's own axes: the inverse of the rotation.
                const float lx = (m[0] * dx + m[4] * dy) / e.radius[0];
                const float ly = (m[1] * dx + m[5] * dy) / e.radius[1];
                const float d = lx * lx + ly * ly;
                if (d >= 1.f)
                    continue;
                const float w = 1.f - smoothstep(inner, 1.f, d);
                const int i = x - box.x;
                if (e.kind == 0) {
                    mx[i] -= dx * e.strength * w;
                    my[i] -= dy * e.strength * w;
                } else {
                    mx[i] -= e.shift[0] * w;
                    my[i] -= e.shift[1] / (aspect * 3.16049385f) * w;
                }
            }
        }
        // The moves become the pixel each pixel samples (v runs down).
        for (int i = 0; i < box.width; ++i) {
            mx[i] = float(box.x + i) + mx[i] * float(W);
            my[i] = float(y) - my[i] * aspect * float(H);
        }
    });
    // Only the pixels the box samples are copied: the maps' reach, a pixel more for the
    // interpolation, within the frame (whose edges the border repeats either way).
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    cv::minMaxLoc(moveX, &x0, &x1);
    cv::minMaxLoc(moveY, &y0, &y1);
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
        return;
    const int left = std::clamp(int(std::floor(x0)) - 1, 0, W - 1), right = std::clamp(int(std::ceil(x1)) + 2, 1, W);
    const int top = std::clamp(int(std::floor(y0)) - 1, 0, H - 1), bottom = std::clamp(int(std::ceil(y1)) + 2, 1, H);
    const cv::Rect reach(left, top, std::max(1, right - left), std::max(1, bottom - top));
    frame(reach).copyTo(copy);
    moveX -= float(reach.x);
    moveY -= float(reach.y);
    cv::Mat out = frame(box);
    // A sample beyond the copy's edge is beyond the frame's too, so the repeated edge is the same.
    cv::remap(copy, out, moveX, moveY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
}

namespace {

// Eight lanes of floats: AVX where the processor has it (the clones below), two SSE halves else.
// The helpers are inlined into each clone, so no call passes a vector (the ABI note is moot).
#pragma GCC diagnostic ignored "-Wpsabi"
// Not under ThreadSanitizer: the loader runs the clones' resolver, instrumented, before the
// sanitizer's runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define TVC_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TVC_VECTOR_CLONES
#endif

typedef float v8f __attribute__((vector_size(32)));
typedef std::int32_t v8i __attribute__((vector_size(32)));

__attribute__((always_inline)) inline v8f load8(const float *p)
{
    v8f v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((always_inline)) inline void store8(float *p, const v8f &v)
{
    std::memcpy(p, &v, sizeof v);
}

// Eight BGRA pixels' colour bytes as floats.
__attribute__((always_inline)) inline void unpackBgr(const std::uint8_t *p, v8f &b, v8f &g, v8f &r)
{
    v8i px;
    std::memcpy(&px, p, sizeof px);
    b = __builtin_convertvector(px & 0xFF, v8f);
    g = __builtin_convertvector((px >> 8) & 0xFF, v8f);
    r = __builtin_convertvector((px >> 16) & 0xFF, v8f);
}

// exp(y) for y <= 0 from the float's bits (within about 3 %, far below a level of the average
// it weighs); below -80 it is 0.
__attribute__((always_inline)) inline v8f fastExp(const v8f &exponent)
{
    v8f y = exponent;
    const v8f floor = v8f {} - 80.f;
    y = y < floor ? floor : y;
    const v8i bits = __builtin_convertvector(y * 12102203.16f, v8i) + 1064866805;
    v8f out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// The skin smooth pass's bilateral: each pixel weighs its neighbours 1 and 2 away by spatial x
// exp(-factor x d^2) of the colour distance (colours in 8-bit steps).
struct Bilateral {
    float spatial[3]; // centre, 1 away, 2 away
    float factor;
};

// Along a line of three planes, valid from index -2 to lanes + 16. The weight of a pair serves
// both its pixels, so each pixel works out two weights, not four. w1 and w2: lanes + 16 floats.
TVC_VECTOR_CLONES void bilateralRow(const float *const in[3], float *const out[3],
                                                                    float *w1, float *w2, int lanes,
                                                                    const Bilateral &k)
{
    const float *B = in[0], *G = in[1], *R = in[2];
    // w1[i]: pixels i - 1 and i; w2[i]: pixels i - 2 and i.
    for (int i = 0; i < lanes + 8; i += 8) {
        const v8f b = load8(B + i), g = load8(G + i), r = load8(R + i);
        const v8f b1 = load8(B + i - 1) - b, g1 = load8(G + i - 1) - g, r1 = load8(R + i - 1) - r;
        const v8f b2 = load8(B + i - 2) - b, g2 = load8(G + i - 2) - g, r2 = load8(R + i - 2) - r;
        store8(w1 + i, fastExp((b1 * b1 + g1 * g1 + r1 * r1) * -k.factor) * k.spatial[1]);
        store8(w2 + i, fastExp((b2 * b2 + g2 * g2 + r2 * r2) * -k.factor) * k.spatial[2]);
    }
    const float s0 = k.spatial[0];
    for (int x = 0; x < lanes; x += 8) {
        const v8f wm2 = load8(w2 + x), wm1 = load8(w1 + x), wp1 = load8(w1 + x + 1), wp2 = load8(w2 + x + 2);
        const v8f total = wm2 + wm1 + wp1 + wp2 + s0;
        const float *p = B + x;
        store8(out[0] + x, (load8(p) * s0 + wm2 * load8(p - 2) + wm1 * load8(p - 1) + wp1 * load8(p + 1)
                            + wp2 * load8(p + 2)) / total);
        p = G + x;
        store8(out[1] + x, (load8(p) * s0 + wm2 * load8(p - 2) + wm1 * load8(p - 1) + wp1 * load8(p + 1)
                            + wp2 * load8(p + 2)) / total);
        p = R + x;
        store8(out[2] + x, (load8(p) * s0 + wm2 * load8(p - 2) + wm1 * load8(p - 1) + wp1 * load8(p + 1)
                            + wp2 * load8(p + 2)) / total);
    }
}

// Across five rows of three planes (row 2 the centre), into the colour bytes of a BGRA row of
// `width` pixels through `lift` (its alpha stays).
TVC_VECTOR_CLONES void bilateralColumn(const float *const rows[3][5],
                                                                       std::uint8_t *row, int width,
                                                                       const std::uint8_t *lift,
                                                                       const Bilateral &k)
{
    const int lanes = (width + 7) & ~7;
    const float f = -k.factor, s0 = k.spatial[0], s1 = k.spatial[1], s2 = k.spatial[2];
    for (int x = 0; x < lanes; x += 8) {
        const v8f cb = load8(rows[0][2] + x), cg = load8(rows[1][2] + x), cr = load8(rows[2][2] + x);
        v8f sb = cb * s0, sg = cg * s0, sr = cr * s0, total = v8f {} + s0;
        const auto tap = [&](int r, float spatial) __attribute__((always_inline)) {
            const v8f nb = load8(rows[0][r] + x), ng = load8(rows[1][r] + x), nr = load8(rows[2][r] + x);
            const v8f db = nb - cb, dg = ng - cg, dr = nr - cr;
            const v8f w = fastExp((db * db + dg * dg + dr * dr) * f) * spatial;
            sb += w * nb;
            sg += w * ng;
            sr += w * nr;
            total += w;
        };
        tap(0, s2);
        tap(1, s1);
        tap(3, s1);
        tap(4, s2);
        // Rounded into 0..255 in the lanes; then the lift, a byte at a time.
        const v8f low = v8f {}, high = v8f {} + 255.f;
        const auto level = [&](const v8f &value) __attribute__((always_inline)) {
            v8f v = value + 0.5f;
            v = v < low ? low : v;
            v = v > high ? high : v;
            return __builtin_convertvector(v, v8i);
        };
        const v8i b = level(sb / total), g = level(sg / total), r = level(sr / total);
        const int n = std::min(8, width - x);
        std::uint8_t *o = row + 4 * x;
        for (int i = 0; i < n; ++i, o += 4) {
            o[0] = lift[b[i]];
            o[1] = lift[g[i]];
            o[2] = lift[r[i]];
        }
    }
}

} // namespace

void TVCProcessorEffects::SmoothSkin(cv::Mat &frame, const float params[9])
{
    const int W = frame.cols, H = frame.rows;
    if (W == 0 || H == 0)
        return;
    // Five taps of nearly even spatial weights, range sigma 0.1 of full scale. The frame's
    // alpha stays (the camera's frame is opaque).
    Bilateral k;
    for (int i = 0; i < 3; ++i)
        k.spatial[i] = float(0.39894 * std::exp(-0.5 * double(i * i) / 169.0) / 13.0);
    k.factor = float(1.0 / (2.0 * 0.1 * 0.1 * 255.0 * 255.0));
    const float strength = params[7];
    // The lift of the colours by strength.
    std::uint8_t lift[256];
    const float amount = strength > 0.f ? std::clamp(strength * params[3], 0.f, 1.f) : 0.f;
    for (int v = 0; v < 256; ++v) {
        const float s = float(v) / 255.f;
        const float lifted = 1.f - std::pow(1.f - s, params[1]);
        lift[v] = toByte((s + (lifted - s) * amount) * 255.f);
    }
    // Planes of floats with room for the taps' reach on both sides (the edge pixel repeated).
    const int lanes = (W + 7) & ~7;
    constexpr int pad = 8;
    ToPlanes(frame, planes, pad);
    smoothed.create(planes.size(), CV_32F);
    TVCForRows(0, H, [&](int y) {
        const float *in[3];
        float *out[3];
        for (int ch = 0; ch < 3; ++ch) {
            in[ch] = planes.ptr<float>(ch * H + y) + pad;
            out[ch] = smoothed.ptr<float>(ch * H + y) + pad;
        }
        std::vector<float> weights(size_t(2 * (lanes + 16)));
        bilateralRow(in, out, weights.data(), weights.data() + lanes + 16, lanes, k);
    });
    // Back into the frame's colour bytes, lifted; its alpha stays.
    TVCForRows(0, H, [&](int y) {
        const float *rows[3][5];
        for (int ch = 0; ch < 3; ++ch)
            for (int r = 0; r < 5; ++r)
                rows[ch][r] = smoothed.ptr<float>(ch * H + std::clamp(y + r - 2, 0, H - 1)) + pad;
        bilateralColumn(rows, frame.ptr<std::uint8_t>(y), W, lift, k);
    });
}

namespace {

// Skin by its chroma and a floor of luma, eight pixels a round.
TVC_VECTOR_CLONES void skinRow(const std::uint8_t *p, std::uint8_t *m, int width)
{
    for (int x = 0; x < width; x += 8) {
        v8f b {}, g {}, r {};
        const int n = std::min(8, width - x);
        if (n == 8) {
            unpackBgr(p + 4 * x, b, g, r);
        } else {
            for (int i = 0; i < n; ++i) {
                b[i] = p[4 * (x + i)];
                g[i] = p[4 * (x + i) + 1];
                r[i] = p[4 * (x + i) + 2];
            }
        }
        const v8f luma = 0.299f * r + 0.587f * g + 0.114f * b;
        const v8f cb = 128.f - 0.168736f * r - 0.331264f * g + 0.5f * b;
        const v8f cr = 128.f + 0.5f * r - 0.418688f * g - 0.081312f * b;
        const v8i on = (cb >= 77.f) & (cb <= 127.f) & (cr >= 133.f) & (cr <= 173.f) & (luma >= 40.f);
        for (int i = 0; i < n; ++i)
            m[x + i] = on[i] ? 1 : 0;
    }
}

} // namespace

void TVCProcessorEffects::SkinMask(const cv::Mat &frame, cv::Mat &mask)
{
    mask.create(frame.size(), CV_8U);
    TVCForRows(0, frame.rows, [&](int y) { skinRow(frame.ptr<std::uint8_t>(y), mask.ptr<std::uint8_t>(y), frame.cols); });
}

void TVCProcessorEffects::DetailMask(const std::vector<TVCFaceInfo> &faces, cv::Size size, cv::Mat &mask)
{
    if (mask.size() != size || mask.type() != CV_8U)
        mask = cv::Mat::zeros(size, CV_8U);
    if (faces.empty())
        return;
    mask.setTo(0);
    constexpr int kShift = 8;
    for (const TVCFaceInfo &face : faces) {
        cv::Point points[106];
        for (int i = 0; i < 106; ++i) {
            const Vec2 p = face.NormalizedPoint(i);
            // Pixel centres are whole numbers here, at half a pixel in the shader's units.
            points[i] = cv::Point(int(std::lround((p.x * float(size.width) - 0.5f) * (1 << kShift))),
                                  int(std::lround((p.y * float(size.height) - 0.5f) * (1 << kShift))));
        }
        for (int t = 0; t < 34; ++t) {
            const cv::Point triangle[3] = {points[TVCDetailMaskPass::kTriangles[3 * t]],
                                           points[TVCDetailMaskPass::kTriangles[3 * t + 1]],
                                           points[TVCDetailMaskPass::kTriangles[3 * t + 2]]};
            cv::fillConvexPoly(mask, triangle, 3, cv::Scalar(1), cv::LINE_8, kShift);
        }
    }
}

namespace {

typedef std::uint8_t v16b __attribute__((vector_size(16)));
typedef std::uint16_t v16w __attribute__((vector_size(32)));

// c = (b (255 - w) + c w) / 255, rounded, byte by byte.
TVC_VECTOR_CLONES void blendBytes(std::uint8_t *c, const std::uint8_t *b,
                                                                  const std::uint8_t *w, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        v16b cb, bb, wb;
        std::memcpy(&cb, c + i, 16);
        std::memcpy(&bb, b + i, 16);
        std::memcpy(&wb, w + i, 16);
        const v16w cw = __builtin_convertvector(cb, v16w), bw = __builtin_convertvector(bb, v16w),
                   ww = __builtin_convertvector(wb, v16w);
        const v16w x = bw * (255 - ww) + cw * ww + 128;
        const v16b out = __builtin_convertvector((x + (x >> 8)) >> 8, v16b);
        std::memcpy(c + i, &out, 16);
    }
    for (; i < n; ++i) {
        const int x = int(b[i]) * (255 - int(w[i])) + int(c[i]) * int(w[i]) + 128;
        c[i] = static_cast<std::uint8_t>((x + (x >> 8)) >> 8);
    }
}

// Eight pixels of the face maker's smoothing: 7 x 7 taps, each weighed by exp(-(x^2 + y^2) / 18)
// and by exp(-40 d^2) of its colour distance to the centre (full scale 1). rows[ch][r]: the
// plane ch of the row r - 3 away, at the first of the eight pixels, valid 3 pixels either side.
TVC_VECTOR_CLONES void smoothBlock(const float *const rows[3][7], float *out[3])
{
    constexpr float kRange = -40.f / (255.f * 255.f);
    const v8f cb = load8(rows[0][3]), cg = load8(rows[1][3]), cr = load8(rows[2][3]);
    v8f sb {}, sg {}, sr {}, total {};
    for (int ky = 0; ky < 7; ++ky) {
        const float *B = rows[0][ky], *G = rows[1][ky], *R = rows[2][ky];
        for (int kx = -3; kx <= 3; ++kx) {
            const float spatial = -float((ky - 3) * (ky - 3) + kx * kx) / 18.f;
            const v8f nb = load8(B + kx), ng = load8(G + kx), nr = load8(R + kx);
            const v8f db = nb - cb, dg = ng - cg, dr = nr - cr;
            const v8f w = fastExp((db * db + dg * dg + dr * dr) * kRange + spatial);
            sb += w * nb;
            sg += w * ng;
            sr += w * nr;
            total += w;
        }
    }
    store8(out[0], sb / total);
    store8(out[1], sg / total);
    store8(out[2], sr / total);
}

} // namespace

namespace {

// A BGRA row into three planes of floats.
TVC_VECTOR_CLONES void planesRow(const std::uint8_t *p, float *b, float *g, float *r, int width)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        v8f vb, vg, vr;
        unpackBgr(p + 4 * x, vb, vg, vr);
        store8(b + x, vb);
        store8(g + x, vg);
        store8(r + x, vr);
    }
    for (; x < width; ++x) {
        b[x] = float(p[4 * x]);
        g[x] = float(p[4 * x + 1]);
        r[x] = float(p[4 * x + 2]);
    }
}

} // namespace

void TVCProcessorEffects::ToPlanes(const cv::Mat &frame, cv::Mat &into, int pad)
{
    const int W = frame.cols, H = frame.rows;
    const int stride = ((W + 7) & ~7) + 2 * pad + 16;
    into.create(3 * H, stride, CV_32F);
    TVCForRows(0, H, [&](int y) {
        float *b = into.ptr<float>(y) + pad, *g = into.ptr<float>(H + y) + pad, *r = into.ptr<float>(2 * H + y) + pad;
        planesRow(frame.ptr<std::uint8_t>(y), b, g, r, W);
        for (float *in : {b, g, r}) {
            std::fill(in - pad, in, in[0]);
            std::fill(in + W, in - pad + stride, in[W - 1]);
        }
    });
}

void TVCProcessorEffects::AdvSmooth(cv::Mat &frame, const cv::Mat &skin, const cv::Mat &detail, float strength)
{
    const float amount = std::clamp(strength, 0.f, 1.f);
    const int W = frame.cols, H = frame.rows;
    if (amount <= 0.f || skin.size() != frame.size() || detail.size() != frame.size())
        return;
    // Only the blocks of eight pixels with skin outside the details are worked out.
    constexpr int pad = 8;
    ToPlanes(frame, smoothPlanes, pad);
    TVCForRows(0, H, [&](int y) {
        const std::uint8_t *s = skin.ptr<std::uint8_t>(y);
        const std::uint8_t *d = detail.ptr<std::uint8_t>(y);
        const float *lines[3][7];
        for (int ch = 0; ch < 3; ++ch)
            for (int r = 0; r < 7; ++r)
                lines[ch][r] = smoothPlanes.ptr<float>(ch * H + std::clamp(y + r - 3, 0, H - 1)) + pad;
        std::uint8_t *o = frame.ptr<std::uint8_t>(y);
        float done[3][8];
        float *out[3] = {done[0], done[1], done[2]};
        for (int x0 = 0; x0 < W; x0 += 8) {
            const int n = std::min(8, W - x0);
            bool any = false;
            for (int i = 0; i < n; ++i)
                any = any || (s[x0 + i] && !d[x0 + i]);
            if (!any)
                continue;
            const float *rows[3][7];
            for (int ch = 0; ch < 3; ++ch)
                for (int r = 0; r < 7; ++r)
                    rows[ch][r] = lines[ch][r] + x0;
            smoothBlock(rows, out);
            for (int i = 0; i < n; ++i) {
                if (!s[x0 + i] || d[x0 + i])
                    continue;
                std::uint8_t *c = o + 4 * (x0 + i);
                for (int ch = 0; ch < 3; ++ch)
                    c[ch] = toByte(float(c[ch]) + (done[ch][i] - float(c[ch])) * amount);
            }
        }
    });
}

void TVCProcessorEffects::Whiten(cv::Mat &frame, const cv::Mat &skin, float strength)
{
    const float amount = std::clamp(strength, 0.f, 1.f);
    if (amount <= 0.f || skin.size() != frame.size())
        return;
    std::array<std::uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v) {
        const float c = float(v) / 255.f;
        const float lifted = 1.f - (1.f - c) * (1.f - c);
        table[size_t(v)] = toByte((c + (lifted - c) * amount) * 255.f);
    }
    TVCForRows(0, frame.rows, [&](int y) {
        const std::uint8_t *s = skin.ptr<std::uint8_t>(y);
        std::uint8_t *p = frame.ptr<std::uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x)
            if (s[x])
                for (int ch = 0; ch < 3; ++ch)
                    p[4 * x + ch] = table[p[4 * x + ch]];
    });
}

double TVCProcessorEffects::BlurSigma(int blur)
{
    if (blur <= 0)
        return 0.0;
    // The variance of the nine taps' weights exp(-d^2 / 8), in taps.
    double sum = 0, moment = 0;
    for (int k = -4; k <= 4; ++k) {
        const double w = std::exp(-double(k * k) / 8.0);
        sum += w;
        moment += double(k * k) * w;
    }
    return double(blur) * std::sqrt(3.0 * moment / sum);
}

const cv::Mat &TVCProcessorEffects::FullMask(const cv::Mat &mask, cv::Size size)
{
    if (mask.size() == size)
        return mask;
    cv::resize(mask, maskFull, size, 0, 0, cv::INTER_LINEAR);
    return maskFull;
}

void TVCProcessorEffects::BlurBackground(cv::Mat &frame, const cv::Mat &mask, int blur)
{
    const double sigma = BlurSigma(blur);
    if (frame.empty() || mask.empty() || sigma <= 0.0)
        return;
    // A wide blur loses nothing on a smaller copy: a quarter of the size from 8 pixels of
    // spread, half from 3.
    const int factor = sigma >= 8.0 ? 4 : sigma >= 3.0 ? 2 : 1;
    if (factor > 1) {
        cv::resize(frame, small, cv::Size(std::max(1, frame.cols / factor), std::max(1, frame.rows / factor)), 0, 0,
                   cv::INTER_AREA);
        cv::GaussianBlur(small, smallBlurred, cv::Size(), sigma / factor, sigma / factor, cv::BORDER_REPLICATE);
        cv::resize(smallBlurred, background, frame.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        cv::GaussianBlur(frame, background, cv::Size(), sigma, sigma, cv::BORDER_REPLICATE);
    }
    const cv::Mat &m = FullMask(mask, frame.size());
    TVCForRows(0, frame.rows, [&](int y) {
        std::uint8_t *c = frame.ptr<std::uint8_t>(y);
        const std::uint8_t *p = m.ptr<std::uint8_t>(y);
        // The person's share a = alpha x mask, for each byte of the pixel; the person's alpha
        // byte taken as full, so the blend gives a + background alpha x (1 - a).
        std::vector<std::uint8_t> share(size_t(4 * frame.cols));
        for (int x = 0; x < frame.cols; ++x) {
            const auto a = static_cast<std::uint8_t>((int(c[4 * x + 3]) * int(p[x]) + 127) / 255);
            std::memset(share.data() + 4 * x, a, 4);
            c[4 * x + 3] = 255;
        }
        blendBytes(c, background.ptr<std::uint8_t>(y), share.data(), 4 * frame.cols);
    });
}

void TVCProcessorEffects::CutPortrait(cv::Mat &frame, const cv::Mat &mask)
{
    if (frame.empty() || mask.empty())
        return;
    const cv::Mat &m = FullMask(mask, frame.size());
    TVCForRows(0, frame.rows, [&](int y) {
        std::uint8_t *c = frame.ptr<std::uint8_t>(y);
        const std::uint8_t *p = m.ptr<std::uint8_t>(y);
        for (int x = 0; x < frame.cols; ++x)
            c[4 * x + 3] = static_cast<std::uint8_t>((int(c[4 * x + 3]) * int(p[x]) + 127) / 255);
    });
}
