// 1920x1080 NV12 to 1280x720 YUY2 and I420: the camera's converter beside swscale's point scaler
// on the same frames. The ratio of the two is printed after the runs.
#include "frame-converter.h"
#include "vcam-test-pattern.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSrcW = 1920, kSrcH = 1080, kDstW = 1280, kDstH = 720;

const std::vector<uint8_t> &source()
{
    // Built on the first call and kept, so the converter and swscale read the very same bytes.
    static const std::vector<uint8_t> picture = vcamtest::pattern(kSrcW, kSrcH, 7);
    return picture;
}

void converter(benchmark::State &state, int format)
{
    frame_converter c;
    frame_converter_set(&c, format, kDstW, kDstH, kSrcW, kSrcH);
    // At 1280x720 this gives 1,843,200 bytes for YUY2 and 1,382,400 for I420.
    std::vector<uint8_t> out(frame_converter_size(format, kDstW, kDstH));
    for (auto _ : state) {
        frame_converter_convert(&c, out.data(), source().data());
        // Nothing reads the output, so without this the compiler could drop the work being timed.
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void swscalePoint(benchmark::State &state, AVPixelFormat format)
{
    SwsContext *sws = sws_getContext(kSrcW, kSrcH, AV_PIX_FMT_NV12, kDstW, kDstH, format, SWS_POINT, nullptr, nullptr,
                                     nullptr);
    // NV12 has two planes: 2,073,600 bytes of luma, then interleaved chroma. A chroma row holds
    // 960 pairs of two bytes, hence the same stride of 1920.
    const uint8_t *in[4] = {source().data(), source().data() + kSrcW * kSrcH, nullptr, nullptr};
    const int inStride[4] = {kSrcW, kSrcW, 0, 0};
    // Two bytes per pixel is what YUY2 needs; I420 fills only the first three quarters.
    std::vector<uint8_t> out(size_t(kDstW) * kDstH * 2);
    uint8_t *planes[4] = {out.data(), nullptr, nullptr, nullptr};
    int strides[4] = {kDstW * 2, 0, 0, 0};
    // I420 splits the buffer into three planes: Cb starts at byte 921,600 and Cr 230,400 bytes
    // later, each with rows of 640 bytes.
    if (format == AV_PIX_FMT_YUV420P) {
        planes[1] = out.data() + kDstW * kDstH;
        planes[2] = planes[1] + kDstW * kDstH / 4;
        strides[0] = kDstW;
        strides[1] = strides[2] = kDstW / 2;
    }
    for (auto _ : state) {
        sws_scale(sws, in, inStride, 0, kSrcH, planes, strides);
        benchmark::DoNotOptimize(out.data());
    }
    sws_freeContext(sws);
    state.SetItemsProcessed(state.iterations());
}

// Keeps each run's time per frame for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Keyed by the registered name, under which Finalize looks both sides up.
        for (const Run &run : runs)
            m_perFrame[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char *format : {"YUY2", "I420"}) {
            // A benchmark that did not run reads as 0 here and its ratio is skipped, which also
            // avoids dividing by zero. A ratio of 0.50 means the converter took half of swscale's
            // time.
            const double own = m_perFrame[std::string("converter/") + format];
            const double point = m_perFrame[std::string("swscale_point/") + format];
            if (own > 0 && point > 0)
                std::printf("ratio converter : swscale point, %s: %.2f\n", format, own / point);
        }
    }

private:
    std::map<std::string, double> m_perFrame;
};

} // namespace

// Finalize builds these same names as its keys; rename one here alone and its ratio line
// disappears.
BENCHMARK_CAPTURE(converter, YUY2, FRAME_CONVERTER_YUY2)->Name("converter/YUY2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(swscalePoint, YUY2, AV_PIX_FMT_YUYV422)->Name("swscale_point/YUY2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(converter, I420, FRAME_CONVERTER_I420)->Name("converter/I420")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(swscalePoint, I420, AV_PIX_FMT_YUV420P)->Name("swscale_point/I420")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
