// The render engine on llvmpipe: frames per second from the frame sink to the video ring at
// 640x360 and 1280x720 with no filter, then beauty, beauty with skin smooth, the face maker and
// segmentation, each also as a ratio to no filter of the same size in the same run; and the
// segmentation's GrabCut step beside the 30 fps frame interval.

#include "CircleBufferIPC.h"
#include "TVCIRender.h"
#include "TVCSenseTime.h"
#include "st_mobile_human_action.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// The portrait on grey, as an NV12 frame of w x h.
AVFrame *portraitFrame(int w, int h)
{
    cv::Mat bgra(h, w, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    cv::Mat portrait = cv::imread(TEST_PICTURES "/astronaut.png");
    if (portrait.empty())
        return nullptr;
    const int side = h * 5 / 6;
    cv::resize(portrait, portrait, cv::Size(side, side));
    cv::cvtColor(portrait, portrait, cv::COLOR_BGR2BGRA);
    portrait.copyTo(bgra(cv::Rect((w - side) / 2, h - side, side, side)));
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = w;
    frame->height = h;
    av_frame_get_buffer(frame, 32);
    SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_NV12, SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::uint8_t *src[1] = {bgra.data};
    const int stride[1] = {int(bgra.step)};
    sws_scale(sws, src, stride, 0, h, frame->data, frame->linesize);
    sws_freeContext(sws);
    return frame;
}

std::map<int, double> g_plain; // frames per second without filters, by width

void BM_Engine(benchmark::State &state)
{
    const int w = int(state.range(0)), h = w * 9 / 16;
    const int filters = int(state.range(1));
    TVCSenseTime::SetRuntimeCheckProgram(RUNTIME_CHECK);
    TVCSenseTime::GetInstance()->STRuntimeCheck(DATA_FOLDER);
    auto render = CreateRender(nullptr);
    render_init_info info;
    info.resource_folder = DATA_FOLDER;
    info.channel_prefix = "{bench-engine}";
    AVFrame *frame = portraitFrame(w, h);
    if (!frame || render->Init(&info) != 0) {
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
        on = render->EnableFilter(FILTER_TYPE_SEGMENTATION, R"({"vb_select_type":1,"blur":4,"blur_enable":true})") && on;
    if (!on) {
        render->Uninit();
        av_frame_free(&frame);
        state.SkipWithError("filter not available");
        return;
    }
    auto sink = render->GetCamDataCallback();
    sink->SetColorInfo(2, 1, 0, 0);
    SharedHandleBuffer ring("{bench-engine}");
    ring.Open();
    std::int64_t pts = 0;
    double total = 0;
    for (auto _ : state) {
        frame->pts = ++pts;
        const auto t0 = Clock::now();
        video_data data {frame, 0, 0};
        sink->OnVideoData(&data);
        VideoItemInfo item {};
        std::uint64_t handle = 0;
        while (!(ring.Read(&item, sizeof item, &handle, sizeof handle) && item.timestamp == pts))
            ring.WaitDataChanged(5);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double fps = double(state.iterations()) / total;
    state.counters["fps"] = fps;
    if (filters == 0)
        g_plain[w] = fps;
    else if (g_plain.count(w))
        state.counters["ratio_to_none"] = fps / g_plain[w];
    render->Uninit();
    av_frame_free(&frame);
}

void BM_GrabCutStep(benchmark::State &state)
{
    const int w = int(state.range(0)), h = w * 9 / 16;
    std::ifstream in(DATA_FOLDER "/beauty/M_Segment_small_Human_1_4.12.11.model", std::ios::binary);
    const std::string m((std::istreambuf_iterator<char>(in)), {});
    st_handle_t handle = nullptr;
    cv::Mat portrait = cv::imread(TEST_PICTURES "/astronaut.png");
    if (portrait.empty() || st_mobile_human_action_create_from_buffer(m.data(), unsigned(m.size()), 0x201E0, &handle) != 0) {
        state.SkipWithError("no picture or model");
        return;
    }
    cv::Mat bgra(h, w, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    const int side = h * 5 / 6;
    cv::resize(portrait, portrait, cv::Size(side, side));
    cv::cvtColor(portrait, portrait, cv::COLOR_BGR2BGRA);
    portrait.copyTo(bgra(cv::Rect((w - side) / 2, h - side, side, side)));
    double total = 0;
    for (auto _ : state) {
        st_mobile_human_action_setparam(handle, ST_HUMAN_ACTION_PARAM_BACKGROUND_MAX_SIZE, float(w));
        st_mobile_human_action_t r;
        const auto t0 = Clock::now();
        st_mobile_human_action_detect(handle, bgra.data, ST_PIX_FMT_BGRA8888, w, h, int(bgra.step), ST_CLOCKWISE_ROTATE_0,
                                      ST_MOBILE_SEG_BACKGROUND, &r);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double ms = 1000.0 * total / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["of_frame_interval"] = ms / (1000.0 / 30.0);
    st_mobile_human_action_destroy(handle);
}

} // namespace

// Rows: width, filter bits (0 none, 1 beauty, 3 beauty + skin smooth, 8 face maker, 4 segmentation).
BENCHMARK(BM_Engine)->ArgsProduct({{640, 1280}, {0, 1, 3, 8, 4}})->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCutStep)->Arg(640)->Arg(960)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
