// talvo_x265's encode beside libx265 called directly with the same parameters, on the same
// 1280x720 I420 frames (a moving gradient), per frame. Needs an X display (libobs's video).

#include "talvo-x265-encoder.h"
#include "talvo-x265-settings.h"

#include "ObsTestVideo.h"

#include <benchmark/benchmark.h>
#include <obs-nix-platform.h>
#include <obs.hpp>

#include <X11/Xlib.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 64;

// Holds the input pictures as separate planes without row padding, so the strides passed to the
// encoders are just the plane widths. The 64 frames take about 88 MB.
struct Frames {
    std::vector<std::vector<uint8_t>> y, u, v;
    Frames()
    {
        for (int f = 0; f < kFrames; ++f) {
            std::vector<uint8_t> luma(size_t(kWidth) * kHeight), cb(size_t(kWidth / 2) * (kHeight / 2)), cr(cb.size());
            // The gradient moves 8 levels per frame and wraps at 256. A frame 64 would equal frame
            // 0, so starting over after frame 63 makes no jump in the picture.
            for (int row = 0; row < kHeight; ++row)
                for (int col = 0; col < kWidth; ++col)
                    luma[size_t(row) * kWidth + size_t(col)] = uint8_t((row + col + f * 8) & 0xff);
            // Chroma drifts by one step per frame: cb stays within 128 to 159, cr within 97 to
            // 128.
            for (size_t i = 0; i < cb.size(); ++i) {
                cb[i] = uint8_t(128 + ((int(i) + f) & 31));
                cr[i] = uint8_t(128 - ((int(i) + f) & 31));
            }
            y.push_back(std::move(luma));
            u.push_back(std::move(cb));
            v.push_back(std::move(cr));
        }
    }
};

// Built on the first call and shared by both benchmarks, so they encode identical pixels.
const Frames &frames()
{
    static Frames all;
    return all;
}

// Calls the encoder through the functions of its libobs record. The libobs encoder object supplies
// the name, video output and size that the create function asks for.
void BM_TalvoX265(benchmark::State &state)
{
    const obs_encoder_info &info = tvc_x265_encoder_info();
    OBSEncoderAutoRelease owner = obs_video_encoder_create("talvo_x265", "bench", nullptr, nullptr);
    obs_encoder_set_video(owner, obs_get_video());
    OBSDataAutoRelease settings = obs_data_create();
    // The create function is called directly here, so the defaults have to be put into the
    // settings first.
    info.get_defaults(settings);
    void *encoder = info.create(settings, owner);
    if (!encoder) {
        state.SkipWithError("talvo_x265 did not open");
        return;
    }
    encoder_frame frame = {};
    encoder_packet packet = {};
    bool received = false;
    int64_t pts = 0;
    for (auto _ : state) {
        // The pts keeps counting while the pictures repeat: pts 64 shows frame 0 again, yet
        // timestamps still rise.
        const int f = int(pts % kFrames);
        frame.data[0] = const_cast<uint8_t *>(frames().y[size_t(f)].data());
        frame.data[1] = const_cast<uint8_t *>(frames().u[size_t(f)].data());
        frame.data[2] = const_cast<uint8_t *>(frames().v[size_t(f)].data());
        frame.linesize[0] = kWidth;
        frame.linesize[1] = frame.linesize[2] = kWidth / 2;
        frame.pts = pts++;
        info.encode(encoder, &frame, &packet, &received);
        benchmark::DoNotOptimize(packet.size);
    }
    info.destroy(encoder);
}

// The baseline: the same defaults go through the same tvc_x265_apply_settings, so the difference
// between the two results comes from the code around x265 and not from other parameters.
void BM_LibX265Direct(benchmark::State &state)
{
    const x265_api *api = x265_api_get(8);
    x265_param *param = api->param_alloc();
    api->param_default(param);
    OBSDataAutoRelease settings = obs_data_create();
    tvc_x265_defaults(settings);
    TvcX265Video video;
    video.format = VIDEO_FORMAT_I420;
    video.width = kWidth;
    video.height = kHeight;
    tvc_x265_apply_settings(api, param, settings, video, "direct", nullptr);
    x265_encoder *encoder = api->encoder_open(param);
    if (!encoder) {
        state.SkipWithError("x265 did not open");
        return;
    }
    x265_picture in, out;
    // Must come before the fields are filled, as it resets the picture to what the parameters
    // imply.
    api->picture_init(param, &in);
    api->picture_init(param, &out);
    in.bitDepth = 8;
    int64_t pts = 0;
    for (auto _ : state) {
        const int f = int(pts % kFrames);
        in.planes[0] = const_cast<uint8_t *>(frames().y[size_t(f)].data());
        in.planes[1] = const_cast<uint8_t *>(frames().u[size_t(f)].data());
        in.planes[2] = const_cast<uint8_t *>(frames().v[size_t(f)].data());
        in.stride[0] = kWidth;
        in.stride[1] = in.stride[2] = kWidth / 2;
        in.pts = pts++;
        x265_nal *nals = nullptr;
        uint32_t count = 0;
        api->encoder_encode(encoder, &nals, &count, &in, &out);
        benchmark::DoNotOptimize(count);
    }
    // The encoder is closed before the parameters it was opened with are freed.
    api->encoder_close(encoder);
    api->param_free(param);
}

// A fixed count makes both benchmarks encode the same 300 frames: four rounds of the 64 pictures
// and 44 more.
BENCHMARK(BM_LibX265Direct)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_TalvoX265)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

// Brings up libobs on the X display, sets its video to the size of the test frames, then runs the
// benchmarks.
int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "needs an X display\n");
        return 1;
    }
    // An empty handler keeps log output from mixing with the results and from costing time in the
    // loop.
    base_set_log_handler([](int, const char *, va_list, void *) {}, nullptr);
    // Platform and display have to be known before libobs starts, since its graphics are opened on
    // them.
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", nullptr, nullptr))
        return 1;
    tvc::test::resetTestVideo(kWidth, kHeight);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // libobs still uses the display, so it is shut down before the display is closed.
    tvc::test::shutdownObs();
    XCloseDisplay(display);
    return 0;
}
