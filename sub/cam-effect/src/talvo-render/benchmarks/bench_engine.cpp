// The render engine on llvmpipe with a camera's 30 fps at 640x360, 1280x720 and 1920x1080 (the
// portrait moving as a person does, so no detection meets the same picture twice): with no
// filter, beauty, beauty with skin smooth, the face maker, a blurred and a replaced background
// and all together, the frames delivered per second, the added latency and the processor cores;
// the frame's road with no effect beside a memcpy of the frame; and one person mask, the trained
// network's and GrabCut's, beside the 15 Hz mask interval. The rows with the background filter
// also give the masks taken per second and the age of the mask each frame is drawn with.

#include "CircleBufferIPC.h"
#include "TVCIRender.h"
#include "TVCMaskStatistics.h"
#include "TVCSenseTime.h"
#include "st_mobile_human_action.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// The portrait on grey, `shift` of the frame's width off the middle and a little lower as it
// goes off, as BGRA of w x h.
cv::Mat portraitPicture(int w, int h, double shift)
{
    cv::Mat bgra(h, w, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    cv::Mat portrait = cv::imread(TEST_PICTURES "/astronaut.png");
    if (portrait.empty())
        return cv::Mat();
    const int side = h * 5 / 6;
    cv::resize(portrait, portrait, cv::Size(side, side));
    cv::cvtColor(portrait, portrait, cv::COLOR_BGR2BGRA);
    const int x = (w - side) / 2 + int(shift * w);
    const int y = h - side + int(std::abs(shift) * h / 4);
    const cv::Rect place = cv::Rect(x, y, side, side) & cv::Rect(0, 0, w, h);
    portrait(cv::Rect(place.x - x, place.y - y, place.width, place.height)).copyTo(bgra(place));
    return bgra;
}

// A second of a camera's frames (NV12, w x h): the portrait swaying left and right and back.
// BENCH_STILL_FRAME=1 in the environment gives the one frame in the middle instead, to compare
// with runs that fed a still picture.
std::vector<AVFrame *> portraitFrames(int w, int h)
{
    std::vector<AVFrame *> frames;
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const int count = std::getenv("BENCH_STILL_FRAME") ? 1 : 30;
    for (int i = 0; i < count; ++i) {
        const cv::Mat bgra = portraitPicture(w, h, 0.12 * std::sin(2 * 3.14159265358979 * i / 30));
        if (bgra.empty())
            break;
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = w;
        frame->height = h;
        av_frame_get_buffer(frame, 32);
        const std::uint8_t *src[1] = {bgra.data};
        const int stride[1] = {int(bgra.step)};
        sws_scale(sws, src, stride, 0, h, frame->data, frame->linesize);
        frames.push_back(frame);
    }
    sws_freeContext(sws);
    return frames;
}

void freeFrames(std::vector<AVFrame *> &frames)
{
    for (AVFrame *&f : frames)
        av_frame_free(&f);
    frames.clear();
}

// The processor time of this process (all its threads, llvmpipe's among them), in seconds.
double processSeconds()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Frames of a 30 fps camera pushed into the frame sink at their times for a few seconds, while
// this thread reads the video ring: frames delivered per second, the added latency (frame in ->
// video item out) and the processor cores the whole renderer used meanwhile.
void BM_Engine(benchmark::State &state)
{
    const int w = int(state.range(0)), h = w * 9 / 16;
    const int filters = int(state.range(1));
    const bool replaced = state.range(2) != 0;
    TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(RUNTIME_CHECK));
    TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(DATA_FOLDER));
    auto render = CreateRender(nullptr);
    render_init_info info;
    info.resource_folder = tvc::test::treePathUtf8(DATA_FOLDER);
    // A ring of each row's own: an item left by the last row is no frame of this one.
    static int row = 0;
    const std::string prefix = "{bench-engine-" + std::to_string(++row) + "}";
    info.channel_prefix = prefix;
    std::vector<AVFrame *> frames = portraitFrames(w, h);
    if (frames.empty() || render->Init(&info) != 0) {
        state.SkipWithError("no picture or no renderer");
        return;
    }
    bool on = true;
    if (filters & FILTER_TYPE_BEAUTY)
        on = render->EnableFilter(FILTER_TYPE_BEAUTY, R"({"category":"Sharp"})") && on;
    if (filters & FILTER_TYPE_SKIN_SMOOTH)
        on = render->EnableFilter(FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":0.8})") && on;
    if (filters & FILTER_TYPE_FACE_MAKER)
        on = render->EnableFilter(FILTER_TYPE_FACE_MAKER, "{}") && on;
    if (filters & FILTER_TYPE_SEGMENTATION)
        on = render->EnableFilter(FILTER_TYPE_SEGMENTATION, replaced ? R"({"vb_select_type":2})"
                                                                    : R"({"vb_select_type":1,"blur":4,"blur_enable":true})")
             && on;
    if (!on) {
        render->Uninit();
        freeFrames(frames);
        state.SkipWithError("filter not available");
        return;
    }
    auto sink = render->GetCamDataCallback();
    sink->SetColorInfo(2, 1, 0, 0);
    SharedHandleBuffer ring(prefix);
    ring.Open();
    constexpr int kFrames = 150; // 5 s at 30 fps, after a second to settle
    constexpr int kSettle = 30;
    const auto interval = std::chrono::microseconds(33333);
    std::vector<Clock::time_point> sent(kSettle + kFrames + 1);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        std::thread camera([&] {
            for (int i = 1; i <= kSettle + kFrames; ++i) {
                std::this_thread::sleep_until(start + i * interval);
                sent[size_t(i)] = Clock::now();
                AVFrame *frame = frames[size_t(i) % frames.size()];
                frame->pts = i;
                video_data data {frame, 0, 0};
                sink->OnVideoData(&data);
            }
        });
        std::int64_t last = 0;
        int delivered = 0;
        double latency = 0, worst = 0, cpu0 = 0;
        Clock::time_point measureStart {};
        const auto end = start + (kSettle + kFrames + 3) * interval;
        while (Clock::now() < end) {
            VideoItemInfo item {};
            std::uint64_t handle = 0;
            if (!ring.Read(&item, sizeof item, &handle, sizeof handle) || item.timestamp <= last) {
                ring.WaitDataChanged(5);
                continue;
            }
            const auto now = Clock::now();
            last = item.timestamp;
            if (measureStart == Clock::time_point {} && last >= kSettle) {
                measureStart = now;
                cpu0 = processSeconds();
                tvc::render::setMaskStatistics(true);
            } else if (measureStart != Clock::time_point {}) {
                ++delivered;
                const double ms = std::chrono::duration<double, std::milli>(now - sent[size_t(last)]).count();
                latency += ms;
                worst = std::max(worst, ms);
            }
        }
        camera.join();
        const tvc::render::MaskStatistics masks = tvc::render::maskStatistics();
        tvc::render::setMaskStatistics(false);
        const double seconds = double(kFrames) * 0.033333;
        if (filters & FILTER_TYPE_SEGMENTATION) {
            // A detector that falls behind shows here, not in the frame rate: the frames go on
            // with the mask they hold.
            std::vector<std::int64_t> ages = masks.agesMs;
            std::sort(ages.begin(), ages.end());
            state.counters["masks_per_s"] = double(masks.masks) / seconds;
            state.counters["mask_age_ms"] = ages.empty() ? 0 : double(ages[ages.size() / 2]);
            state.counters["mask_age_p95_ms"] = ages.empty() ? 0 : double(ages[ages.size() * 95 / 100]);
        }
        state.counters["fps"] = delivered / seconds;
        state.counters["of_camera"] = delivered / double(kFrames);
        state.counters["latency_ms"] = delivered ? latency / delivered : 0;
        state.counters["latency_max_ms"] = worst;
        state.counters["cores"] = measureStart != Clock::time_point {}
                                      ? (processSeconds() - cpu0) / std::chrono::duration<double>(Clock::now() - measureStart).count()
                                      : 0;
    }
    render->Uninit();
    freeFrames(frames);
}

// The frame's road with no effect: one frame at a time from the frame sink to its video item
// (the sink's copy, the render thread's conversion into the shared output, the item), its
// median time and the process's CPU time per frame, beside a memcpy of the same NV12 bytes and
// of the BGRA frame written out, in the same run. The copies are hot: one source and one
// destination, both in the cache from the round before (stricter than the road, which writes the
// output pool's two slots in turn, each last written two frames ago).
void BM_Road(benchmark::State &state)
{
    const int w = int(state.range(0)), h = w * 9 / 16;
    auto render = CreateRender(nullptr);
    render_init_info info;
    info.resource_folder = tvc::test::treePathUtf8(DATA_FOLDER);
    info.channel_prefix = "{bench-road}";
    std::vector<AVFrame *> frames = portraitFrames(w, h);
    if (frames.empty() || render->Init(&info) != 0) {
        state.SkipWithError("no picture or no renderer");
        return;
    }
    AVFrame *frame = frames.front();
    auto sink = render->GetCamDataCallback();
    sink->SetColorInfo(2, 1, 0, 0);
    SharedHandleBuffer ring("{bench-road}");
    ring.Open();
    const std::size_t nv12 = std::size_t(w) * h * 3 / 2, bgra = std::size_t(w) * h * 4;
    std::vector<std::uint8_t> from(bgra, 1), to(bgra);
    std::vector<double> road, copyNv12, copyBgra;
    double cpu = 0;
    std::int64_t pts = 0;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const double cpu0 = processSeconds();
        const auto t0 = Clock::now();
        frame->pts = ++pts;
        video_data data {frame, 0, 0};
        sink->OnVideoData(&data);
        for (;;) {
            VideoItemInfo item {};
            std::uint64_t handle = 0;
            if (ring.Read(&item, sizeof item, &handle, sizeof handle) && item.timestamp == pts)
                break;
            ring.WaitDataChanged(1);
        }
        road.push_back(ms(Clock::now() - t0));
        cpu += processSeconds() - cpu0;
        auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), nv12);
        benchmark::DoNotOptimize(to.data());
        auto t2 = Clock::now();
        std::memcpy(to.data(), from.data(), bgra);
        benchmark::DoNotOptimize(to.data());
        auto t3 = Clock::now();
        copyNv12.push_back(ms(t2 - t1));
        copyBgra.push_back(ms(t3 - t2));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double r = median(road), a = median(copyNv12), b = median(copyBgra);
    state.counters["road_ms"] = r;
    state.counters["cpu_ms"] = 1000.0 * cpu / double(road.size());
    state.counters["memcpy_nv12_ms"] = a;
    state.counters["memcpy_bgra_ms"] = b;
    state.counters["of_memcpy_nv12"] = a > 0 ? r / a : 0;
    state.counters["of_memcpy_bgra"] = b > 0 ? r / b : 0;
    render->Uninit();
    freeFrames(frames);
}

// One person mask on the copy a camera's frame gets (w wide, 16:9; a negative w: a portrait
// frame |w| high), the portrait moving from mask to mask: the trained network's (network 1) or
// GrabCut's, in video mode, as the renderer's mask worker runs it.
void BM_MaskStep(benchmark::State &state)
{
    const bool portraitFrame = state.range(0) < 0;
    const int w = portraitFrame ? int(-state.range(0)) * 9 / 16 : int(state.range(0));
    const int h = portraitFrame ? int(-state.range(0)) : w * 9 / 16;
    const bool network = state.range(1) != 0;
    const std::string folder = tvc::test::treePathUtf8(DATA_FOLDER "/beauty/");
    std::ifstream in(folder + "M_Segment_small_Human_1_4.12.11.model", std::ios::binary);
    const std::string m((std::istreambuf_iterator<char>(in)), {});
    st_handle_t handle = nullptr;
    if (st_mobile_human_action_create_from_buffer(m.data(), unsigned(m.size()), 0x201E0, &handle) != 0) {
        state.SkipWithError("no model");
        return;
    }
    if (network) {
        for (const char *file : {"selfie_segmentation.onnx", "selfie_segmentation_landscape.onnx"})
            if (st_mobile_human_action_add_sub_model(handle, (folder + file).c_str()) != 0) {
                st_mobile_human_action_destroy(handle);
                state.SkipWithError("no network");
                return;
            }
    }
    std::vector<cv::Mat> pictures;
    for (int i = 0; i < 15; ++i)
        pictures.push_back(portraitPicture(w, h, 0.12 * std::sin(2 * 3.14159265358979 * i / 15)));
    if (pictures.front().empty()) {
        st_mobile_human_action_destroy(handle);
        state.SkipWithError("no picture");
        return;
    }
    st_mobile_human_action_setparam(handle, ST_HUMAN_ACTION_PARAM_BACKGROUND_MAX_SIZE, float(std::max(w, h)));
    double total = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const cv::Mat &bgra = pictures[i++ % pictures.size()];
        st_mobile_human_action_t r;
        const auto t0 = Clock::now();
        st_mobile_human_action_detect(handle, bgra.data, ST_PIX_FMT_BGRA8888, w, h, int(bgra.step), ST_CLOCKWISE_ROTATE_0,
                                      ST_MOBILE_SEG_BACKGROUND, &r);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double ms = 1000.0 * total / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["of_mask_interval"] = ms / (1000.0 / 15.0);
    st_mobile_human_action_destroy(handle);
}

} // namespace

// Rows: width, filter bits (0 none, 1 beauty, 3 beauty + skin smooth, 8 face maker, 4 segmentation,
// 15 all), and 1 for the replaced background (the person alone) in place of the blurred one.
BENCHMARK(BM_Engine)
    ->ArgsProduct({{640, 1280, 1920}, {0, 1, 3, 8, 4}, {0}})
    ->Args({640, 4, 1})->Args({1280, 4, 1})->Args({1920, 4, 1})
    ->Args({640, 15, 0})->Args({1280, 15, 0})->Args({1920, 15, 0})
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Road)->Arg(1280)->Arg(1920)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
// Rows: the copy's width (negative: a portrait copy that high), 1 the trained network, 0 GrabCut.
BENCHMARK(BM_MaskStep)
    ->ArgsProduct({{640, 960, -960}, {1, 0}})
    ->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
