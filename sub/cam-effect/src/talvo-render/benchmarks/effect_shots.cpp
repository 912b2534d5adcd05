// Pictures for comparing the effects by eye: each test portrait through the render engine with
// each effect row, once on the GPU passes (the converter told to stay on the GPU) and once on
// the processor's road, as <folder>/<portrait>-<effect>.png with the GPU passes on the left and
// the processor's road on the right. Transparent pixels (the person alone) show a grey checker.
// Usage: talvo-render_effect_shots <folder>

#include "CircleBufferIPC.h"
#include "SharedFramePool.h"
#include "TVCIRender.h"
#include "TVCSenseTime.h"
#include "TestPaths.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Both rectangles must lie inside `frame`, because scene() takes them as regions of the picture
// and OpenCV refuses a region that crosses the edge. The dark 1280x720 row just fits: 80 + 640 =
// 720. `picture` stands last so that a row can leave it out and get the astronaut.
struct Portrait {
    const char *name;
    cv::Size frame;
    cv::Scalar ground; // BGR
    // Where the astronaut goes, and a second one with red and blue swapped (0 wide: none).
    cv::Rect place, second;
    const char *picture = "astronaut.png";
};

// The pictures of the effect and face tests.
const Portrait kPortraits[] = {
    {"grey-640x360", {640, 360}, {90, 90, 90}, {140, 0, 360, 360}, {}},
    {"blue-left-640x360", {640, 360}, {200, 90, 40}, {20, 40, 320, 320}, {}},
    {"green-right-960x540", {960, 540}, {0, 160, 0}, {420, 0, 540, 540}, {}},
    {"dark-1280x720", {1280, 720}, {20, 20, 20}, {400, 80, 640, 640}, {}},
    {"grey-1280x720", {1280, 720}, {128, 128, 128}, {340, 120, 600, 600}, {}},
    {"two-people-960x540", {960, 540}, {90, 90, 90}, {40, 60, 420, 420}, {520, 120, 360, 360}},
    {"cat-640x360", {640, 360}, {90, 90, 90}, {170, 0, 300, 360}, {}, "chelsea.png"},
};

// render() enables the filters in list order, each with its JSON settings. The strings are
// literals, so the plain pointers stay valid for the whole run.
struct Effect {
    const char *name;
    std::vector<std::pair<FILTER_TYPE, const char *>> filters;
};

// Shared between rows, so that "all" combines the same sharpening and blur that the simpler rows
// show.
const char *const kSharp = R"({"category":"Sharp"})";
const char *const kBlurred = R"({"vb_select_type":1,"blur":4,"blur_enable":true})";
const Effect kEffects[] = {
    {"beauty", {{FILTER_TYPE_BEAUTY, kSharp}}},
    {"beauty-skin", {{FILTER_TYPE_BEAUTY, kSharp}, {FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":0.8})"}}},
    {"face-maker", {{FILTER_TYPE_FACE_MAKER, "{}"}}},
    {"blurred", {{FILTER_TYPE_SEGMENTATION, kBlurred}}},
    {"replaced", {{FILTER_TYPE_SEGMENTATION, R"({"vb_select_type":2})"}}},
    {"all", {{FILTER_TYPE_FACE_MAKER, "{}"}, {FILTER_TYPE_BEAUTY, kSharp},
             {FILTER_TYPE_SKIN_SMOOTH, R"({"smooth":0.8})"}, {FILTER_TYPE_SEGMENTATION, kBlurred}}},
};

// Returns an empty matrix when the picture can't be read; main() stops the run on that.
cv::Mat scene(const Portrait &p)
{
    cv::Mat bgr(p.frame, CV_8UC3, p.ground);
    const cv::Mat picture = cv::imread(std::string(TEST_PICTURES "/") + p.picture);
    if (picture.empty())
        return {};
    const auto put = [&](const cv::Rect &where, bool swapped) {
        if (where.width <= 0)
            return;
        cv::Mat sized;
        // Stretched to the rectangle's exact size, whatever the picture's own proportions.
        cv::resize(picture, sized, where.size(), 0, 0, cv::INTER_AREA);
        if (swapped)
            cv::cvtColor(sized, sized, cv::COLOR_BGR2RGB);
        // bgr(where) is a view onto the same pixels. Size and type already match, so copyTo writes
        // through the view instead of allocating a new matrix.
        sized.copyTo(bgr(where));
    };
    put(p.place, false);
    put(p.second, true);
    return bgr;
}

// The caller owns the frame and frees it with av_frame_free. Format and size have to be set before
// av_frame_get_buffer, which works out the planes from them.
AVFrame *nv12From(const cv::Mat &bgr)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = bgr.cols;
    frame->height = bgr.rows;
    av_frame_get_buffer(frame, 32);
    SwsContext *sws = sws_getContext(bgr.cols, bgr.rows, AV_PIX_FMT_BGR24, bgr.cols, bgr.rows, AV_PIX_FMT_NV12,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    const std::uint8_t *src[1] = {bgr.data};
    // The row length in bytes, not pixels, as swscale expects.
    const int stride[1] = {int(bgr.step)};
    sws_scale(sws, src, stride, 0, bgr.rows, frame->data, frame->linesize);
    sws_freeContext(sws);
    return frame;
}

// The renderer's files, with the converter told to keep to the GPU for the earlier road.
std::string dataFolder(const fs::path &scratch, bool gpu)
{
    if (!gpu)
        return tvc::test::treePathUtf8(DATA_FOLDER);
    const fs::path beauty = scratch / "beauty";
    fs::create_directories(beauty);
    // This runs again for each effect with the same scratch folder, and create_symlink throws if
    // the name exists, hence the check.
    for (const auto &entry : fs::directory_iterator(fs::path(tvc::test::treePathUtf8(DATA_FOLDER)) / "beauty"))
        if (!fs::exists(beauty / entry.path().filename()))
            fs::create_symlink(entry.path(), beauty / entry.path().filename());
    // The temporary stream closes at the end of this statement, so the file is complete before an
    // engine is given the folder.
    std::ofstream(beauty / "cam_session_test.json") << R"({"FormatConversionTypeGPU":1})";
    return scratch.string();
}

// Two seconds of the camera's frames through the engine, the effects' detections settling; the
// last frame's output as BGRA.
cv::Mat render(const std::string &folder, const std::string &prefix, AVFrame *frame, const Effect &effect)
{
    auto engine = CreateRender(nullptr);
    render_init_info info;
    info.resource_folder = folder;
    info.channel_prefix = prefix;
    if (engine->Init(&info) != 0)
        return {};
    for (const auto &f : effect.filters)
        engine->EnableFilter(f.first, f.second);
    auto sink = engine->GetCamDataCallback();
    sink->SetColorInfo(2, 1, 0, 0);
    // Opened under the engine's own prefix and before the first frame is sent.
    SharedHandleBuffer ring(prefix);
    ring.Open();
    constexpr int kFrames = 60;
    const auto start = Clock::now();
    for (int i = 1; i <= kFrames; ++i) {
        // Waiting for points counted from a fixed start keeps the pace even when a frame takes
        // long to hand over. The last one goes out at 60 x 33333 us, just under two seconds.
        std::this_thread::sleep_until(start + i * std::chrono::microseconds(33333));
        // The same picture is sent each time under a new number, by which the loop below
        // recognises the output of the last frame.
        frame->pts = i;
        video_data data {frame, 0, 0};
        sink->OnVideoData(&data);
    }
    cv::Mat out;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (out.empty() && Clock::now() < end) {
        VideoItemInfo item {};
        std::uint64_t handle = 0;
        SharedFrame picture;
        // Output of earlier frames fails the timestamp test and is passed over. The pixels are
        // fetched only once the entry is the last frame's; if that fails too, the loop tries again
        // until the ten seconds are up and `out` stays empty.
        if (ring.Read(&item, sizeof item, &handle, sizeof handle) && item.timestamp == kFrames
            && ReadSharedFrame(prefix, handle, picture)) {
            // This matrix only wraps the pixels of `picture`, which ends with this turn of the
            // loop, so the result has to be cloned.
            cv::Mat rows(int(picture.height), int(picture.width), CV_8UC4, picture.pixels.data(), picture.pitch);
            out = rows.clone();
        } else {
            ring.WaitDataChanged(20);
        }
    }
    engine->Uninit();
    return out;
}

// BGRA over a grey checker, as BGR.
cv::Mat overChecker(const cv::Mat &bgra)
{
    cv::Mat out(bgra.size(), CV_8UC3);
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x) {
            const cv::Vec4b p = bgra.at<cv::Vec4b>(y, x);
            // Squares of 16 pixels: (0,0) gives 110, (16,0) gives 170 and (16,16) gives 110 again.
            const int ground = ((x / 16 + y / 16) % 2) ? 170 : 110;
            cv::Vec3b &o = out.at<cv::Vec3b>(y, x);
            // Blends with straight alpha, the 127 rounding to the nearest value. Colour 200 with
            // alpha 128 over 110 gives (25600 + 13970 + 127) / 255 = 155.
            for (int c = 0; c < 3; ++c)
                o[c] = cv::saturate_cast<std::uint8_t>((p[c] * p[3] + ground * (255 - p[3]) + 127) / 255);
        }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("tvc-effect-shots-" + std::to_string(getpid()));
    TVCSenseTime::SetRuntimeCheckProgram(tvc::test::treePathUtf8(RUNTIME_CHECK));
    TVCSenseTime::GetInstance()->STRuntimeCheck(tvc::test::treePathUtf8(DATA_FOLDER));
    int failed = 0, run = 0;
    for (const Portrait &p : kPortraits) {
        const cv::Mat picture = scene(p);
        if (picture.empty()) {
            std::fprintf(stderr, "no picture %s in %s\n", p.picture, TEST_PICTURES);
            return 1;
        }
        // One frame serves all the effects of this portrait, since render() changes nothing in it
        // but the pts.
        AVFrame *frame = nv12From(picture);
        for (const Effect &e : kEffects) {
            cv::Mat sides[2];
            // The GPU run comes first and lands in sides[0], the left half.
            for (int gpu = 1; gpu >= 0; --gpu) {
                // A new prefix for each render, so that none can pick up pictures published by the
                // one before.
                const std::string prefix = "{effect-shots-" + std::to_string(getpid()) + "-" + std::to_string(++run) + "}";
                const cv::Mat out = render(dataFolder(scratch, gpu != 0), prefix, frame, e);
                // A failed render becomes a red picture of the portrait's size, in the same
                // three-channel type as the other side, which hconcat requires.
                sides[1 - gpu] = out.empty() ? cv::Mat(picture.size(), CV_8UC3, cv::Scalar(0, 0, 255)) : overChecker(out);
                failed += out.empty();
            }
            cv::Mat both;
            cv::hconcat(sides[0], sides[1], both);
            const fs::path file = folder / (std::string(p.name) + "-" + e.name + ".png");
            cv::imwrite(file.string(), both);
            std::printf("%s\n", file.c_str());
            std::fflush(stdout);
        }
        av_frame_free(&frame);
    }
    // Removes the links themselves, not the data files they point to.
    fs::remove_all(scratch);
    if (failed)
        std::fprintf(stderr, "%d renders gave no picture (red)\n", failed);
    return failed ? 1 : 0;
}
