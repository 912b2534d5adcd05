#pragma once
// For the pass tests: a GL handler made current for the test (counting its draws), BGRA
// pictures uploaded into render targets and read back, and the CPU sampling the passes rely on.

#include "GpuTestSupport.h"
#include "TVCD3DHandler.h"
#include "TVCRenderHandler.h"
#include "TVCRenderObj.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

class CountingHandler : public TVCD3DHandler {
public:
    void Draw(TVCRenderPass *pass) override
    {
        ++draws;
        TVCD3DHandler::Draw(pass);
    }
    // Which threads ask for GPU objects.
    bool CreateObject(TVCRenderObj *object) override
    {
        {
            std::lock_guard<std::mutex> guard(creatorsLock);
            creators.insert(std::this_thread::get_id());
        }
        return TVCD3DHandler::CreateObject(object);
    }
    std::set<std::thread::id> takeCreators()
    {
        std::lock_guard<std::mutex> guard(creatorsLock);
        return std::exchange(creators, {});
    }
    std::atomic<int> draws {0};

private:
    std::mutex creatorsLock;
    std::set<std::thread::id> creators;
};

struct CountingGpu : TestGpu {
    std::shared_ptr<CountingHandler> counting;
    bool start()
    {
        counting = std::make_shared<CountingHandler>();
        return startOn(counting);
    }
};

// A BGRA picture of w x h, rows packed.
struct Picture {
    int w = 0, h = 0;
    QByteArray px;
    Picture() = default;
    Picture(int w_, int h_, char fill = 0) : w(w_), h(h_), px(w_ * h_ * 4, fill) {}
    unsigned char *at(int x, int y) { return reinterpret_cast<unsigned char *>(px.data()) + (y * w + x) * 4; }
    int c(int x, int y, int ch) const { return static_cast<unsigned char>(px[(y * w + x) * 4 + ch]); }
};

// A render target holding the picture.
inline std::unique_ptr<TVCTexture2D> upload(const Picture &p, const char *name = "test picture")
{
    TVCTexture2D staging(std::uint32_t(p.w), std::uint32_t(p.h), kTextureFormatBGRA, true, false, "staging");
    WriteTexture(&staging, p.px.constData(), std::uint32_t(p.w), std::uint32_t(p.h), std::uint32_t(p.w * 4), false);
    auto target = std::make_unique<TVCTexture2D>(std::uint32_t(p.w), std::uint32_t(p.h), kTextureFormatBGRA, false,
                                                 true, name);
    CopyTexture(target.get(), &staging);
    return target;
}

inline std::unique_ptr<TVCTexture2D> target(int w, int h, const char *name = "test target")
{
    return std::make_unique<TVCTexture2D>(std::uint32_t(w), std::uint32_t(h), kTextureFormatBGRA, false, true, name);
}

inline Picture readPicture(TVCTexture2D &texture)
{
    Picture p(int(texture.width), int(texture.height));
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!MapTexture(&texture, &data, &pitch))
        return {};
    for (int y = 0; y < p.h; ++y)
        std::memcpy(p.px.data() + y * p.w * 4, static_cast<const char *>(data) + y * pitch, size_t(p.w) * 4);
    UnmapTexture(&texture);
    return p;
}

// Largest difference of any channel; -1 when the sizes differ.
inline int maxDiff(const Picture &a, const Picture &b)
{
    if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size())
        return -1;
    int worst = 0;
    for (int i = 0; i < a.px.size(); ++i)
        worst = std::max(worst, std::abs(int(static_cast<unsigned char>(a.px[i])) - int(static_cast<unsigned char>(b.px[i]))));
    return worst;
}

// Texel fetch with the samplers' clamp to edge.
inline float fetch(const Picture &p, int x, int y, int ch)
{
    return float(p.c(std::clamp(x, 0, p.w - 1), std::clamp(y, 0, p.h - 1), ch));
}

inline unsigned char toByte(float v)
{
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0l, 255l));
}

// The blur's direction passes on the CPU: nine taps, `step` texels apart, weights exp(-k^2/8).
inline Picture cpuGaussPass(const Picture &in, int step, bool horizontal)
{
    Picture out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            for (int ch = 0; ch < 4; ++ch) {
                float sum = 0, total = 0;
                for (int k = -4; k <= 4; ++k) {
                    const float w = std::exp(-float(k * k) / 8.0f);
                    sum += w * (horizontal ? fetch(in, x + k * step, y, ch) : fetch(in, x, y + k * step, ch));
                    total += w;
                }
                out.at(x, y)[ch] = toByte(sum / total);
            }
    return out;
}

// The whole blur: horizontal then vertical, three times.
inline Picture cpuGaussBlur(Picture p, int step)
{
    for (int i = 0; i < 3; ++i)
        p = cpuGaussPass(cpuGaussPass(p, step, true), step, false);
    return p;
}

#include "tracelog-testing.h"

#include <string>

inline int loggedLines(const std::string &part)
{
    int n = 0;
    for (const auto &r : tracelog::testing::captured())
        if (r.type == "log" && r.message.find(part) != std::string::npos)
            ++n;
    return n;
}
