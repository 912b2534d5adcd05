// Faces at 1280x720: one detection beside the 30 fps frame interval (in video mode, mostly near
// the last face, and in still mode, always over the whole frame: a frame with the portrait, one
// with nobody, and a 720x1280 frame of a portrait camera), and the beauty pass with the built-in
// preset on a found face beside the default pass, in the same run.

#include "TVCBeautyPass.h"
#include "TVCD3DHandler.h"
#include "TVCDefaultPass.h"
#include "TVCRenderObj.h"
#include "st_mobile_human_action.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
using Clock = std::chrono::steady_clock;

// The portrait, enlarged to 600 px, on a grey 1280x720 BGRA frame; kind 1: nobody on it; kind 2:
// the portrait at 500 px at the foot of a 720x1280 frame.
cv::Mat frame(int kind = 0)
{
    const bool upright = kind == 2;
    cv::Mat out(upright ? kWidth : kHeight, upright ? kHeight : kWidth, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    cv::Mat portrait = cv::imread(TEST_PICTURES "/astronaut.png");
    if (portrait.empty())
        return {};
    if (kind == 1)
        return out;
    const int side = upright ? 500 : 600;
    cv::resize(portrait, portrait, cv::Size(side, side));
    cv::cvtColor(portrait, portrait, cv::COLOR_BGR2BGRA);
    portrait.copyTo(out(upright ? cv::Rect(110, 780, side, side) : cv::Rect(340, 60, side, side)));
    return out;
}

std::string model()
{
    std::ifstream in(tvc::test::treePathUtf8(FACE_MODEL_DIR "/M_SenseME_Face_Video_5.3.3.model"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Rows: 0 video mode, 1 still mode; the frame's kind.
void BM_DetectFaces(benchmark::State &state)
{
    const cv::Mat f = frame(int(state.range(1)));
    const std::string m = model();
    st_handle_t h = nullptr;
    const unsigned config = state.range(0) ? 0x401C0u : 0x201E0u;
    if (f.empty() || st_mobile_human_action_create_from_buffer(m.data(), unsigned(m.size()), config, &h) != 0) {
        state.SkipWithError("no picture or model");
        return;
    }
    double total = 0;
    int faces = 0;
    for (auto _ : state) {
        st_mobile_human_action_t r;
        const auto t0 = Clock::now();
        st_mobile_human_action_detect(h, f.data, ST_PIX_FMT_BGRA8888, f.cols, f.rows, int(f.step), ST_CLOCKWISE_ROTATE_0,
                                      ST_MOBILE_FACE_DETECT, &r);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        faces = r.face_count;
    }
    st_mobile_human_action_destroy(h);
    const double ms = total / double(state.iterations()) * 1e3;
    state.counters["detect_ms"] = ms;
    state.counters["faces"] = faces;
    state.counters["ratio_to_frame_interval"] = ms / (1000.0 / 30.0);
}

void BM_BeautyBesideDefault(benchmark::State &state)
{
    auto handler = std::make_shared<TVCD3DHandler>();
    handler->shaderFolder = tvc::test::treePathUtf8(TALVO_RENDER_SHADER_DIR "/");
    if (!handler->Initialize()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SetCurrentRenderHandler(handler);
    {
        const cv::Mat f = frame();
        const std::string m = model();
        st_handle_t h = nullptr;
        st_mobile_human_action_create_from_buffer(m.data(), unsigned(m.size()), 0x401C0, &h);
        st_mobile_human_action_t r;
        st_mobile_human_action_detect(h, f.data, ST_PIX_FMT_BGRA8888, f.cols, f.rows, int(f.step), ST_CLOCKWISE_ROTATE_0,
                                      ST_MOBILE_FACE_DETECT, &r);
        std::vector<TVCFaceInfo> faces;
        for (int i = 0; i < r.face_count; ++i)
            faces.emplace_back(reinterpret_cast<const unsigned char *>(&r.p_faces[i]), kWidth, kHeight);
        st_mobile_human_action_destroy(h);

        TVCTexture2D source(kWidth, kHeight, kTextureFormatBGRA, true, false, "Source");
        TVCTexture2D target(kWidth, kHeight, kTextureFormatBGRA, false, true, "Target");
        WriteTexture(&source, f.data, kWidth, kHeight, std::uint32_t(f.step), false);
        TVCDefaultPass plain;
        plain.Init();
        TVCBeautyPass beauty(tvc::test::treePathUtf8(PRESET_FOLDER));
        beauty.Init();
        beauty.SetParams("{}");
        beauty.UpdateFaces(faces);
        beauty.UpdateBuffers();

        // Each draw is followed by a read-back, so its time includes the GPU's work.
        double plainTime = 0, beautyTime = 0;
        for (auto _ : state) {
            void *data = nullptr;
            std::uint32_t pitch = 0;
            auto t0 = Clock::now();
            plain.Render(&source, &target, true);
            MapTexture(&target, &data, &pitch);
            UnmapTexture(&target);
            auto t1 = Clock::now();
            beauty.Render(&source, &target, true);
            MapTexture(&target, &data, &pitch);
            UnmapTexture(&target);
            auto t2 = Clock::now();
            plainTime += std::chrono::duration<double>(t1 - t0).count();
            beautyTime += std::chrono::duration<double>(t2 - t1).count();
        }
        const double n = double(state.iterations());
        state.counters["default_ms"] = plainTime / n * 1e3;
        state.counters["beauty_ms"] = beautyTime / n * 1e3;
        state.counters["entries"] = beauty.Params().count;
        state.counters["ratio_beauty_to_default"] = plainTime > 0 ? beautyTime / plainTime : 0;
    }
    SetCurrentRenderHandler(nullptr);
}

} // namespace

BENCHMARK(BM_DetectFaces)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BeautyBesideDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
