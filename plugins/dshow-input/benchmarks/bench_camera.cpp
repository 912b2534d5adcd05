// Two figures of the camera source, one after the other in one run:
// - a 1920x1080 YUY2 synthetic camera at 30 fps (a still picture, so the device hands out one
//   buffer) through dshow_input_obs, beside a bare thread handing the same buffer to
//   obs_source_output_video of a plain async source at the same rate and in the same libobs mode
//   (unbuffered, as the source sets it for this format): the process's CPU time per frame libobs
//   received, and the ratio source : bare. The sides take turns in slices (the camera made anew
//   for each of its slices), so that the machine's load falls on both alike;
// - 1280x720 MJPEG frames decoded by the source's decoder beside libavcodec alone, per frame.
// --seconds=N or TVC_BENCH_SECONDS (default 10) per side of the first, --slices=N (default 5).
// The frames are taken as a renderer would but not drawn, and the canvas is 64x64, so that
// libobs's software rendering under Xvfb does not drown the figures. Needs an X display.
#include "ffmpeg-decode.h"

#include "ObsPluginModule.h"
#include "ObsTestSource.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <obs.hpp>
#include <util/platform.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;
constexpr int kMjpegWidth = 1280;
constexpr int kMjpegHeight = 720;
constexpr int kMjpegFrames = 300;

double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Side {
    int frames = 0;
    double cpu = 0;
    double wall = 0;
};

// Takes the frames libobs received for the source during the given time, as a renderer would,
// counting the new ones; the CPU time of the whole process over that time.
Side drain(obs_source_t *source, double seconds)
{
    Side side;
    uint64_t last = 0;
    const double cpu0 = cpuSeconds();
    const uint64_t start = os_gettime_ns();
    const uint64_t end = start + uint64_t(seconds * 1e9);
    while (os_gettime_ns() < end) {
        if (obs_source_frame *frame = obs_source_get_frame(source)) {
            if (frame->timestamp != last) {
                last = frame->timestamp;
                ++side.frames;
            }
            obs_source_release_frame(source, frame);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    side.wall = double(os_gettime_ns() - start) / 1e9;
    side.cpu = cpuSeconds() - cpu0;
    return side;
}

void print(const char *name, const Side &side)
{
    std::printf("%-34s frames %5d  CPU %6.3f ms/frame  (%.1f fps)\n", name, side.frames,
                side.frames ? side.cpu * 1000 / side.frames : 0.0, side.frames / side.wall);
}

bool writeCamera()
{
    const QString folder = tvc::test::TestEnvironment::userFolder();
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/synthetic-cameras.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(R"({"cameras": [{"name": "Bench", "still": true, "capabilities": [
        {"format": "YUY2", "width": 1920, "height": 1080, "fps": 30}]}]})");
    return true;
}

Side &operator+=(Side &a, const Side &b)
{
    a.frames += b.frames;
    a.cpu += b.cpu;
    a.wall += b.wall;
    return a;
}

double perFrame(const Side &side)
{
    return side.frames ? side.cpu / side.frames : 0.0;
}

// One slice of the camera: the source made, warmed up until its frames flow, drained for the
// time, then destroyed with its device before the next slice. Copies one of its frames into
// buffer for the bare side when buffer is empty.
Side cameraSlice(double seconds, std::vector<uint8_t> &buffer)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "video_device_id", "Bench:synthetic#3ABench");
    obs_data_set_int(settings, "res_type", 1);
    obs_data_set_string(settings, "resolution", "1920x1080");
    obs_data_set_int(settings, "frame_interval", 333333);
    obs_data_set_int(settings, "video_format", 301); // YUY2
    obs_data_set_bool(settings, "synchronous_activate", true);
    Side side;
    {
        OBSSourceAutoRelease source = obs_source_create("dshow_input_obs", "Bench camera", settings, nullptr);
        if (!source)
            return {};
        bool flowing = false;
        const uint64_t patience = os_gettime_ns() + 20000000000ull;
        while (!flowing && os_gettime_ns() < patience) {
            if (obs_source_frame *frame = obs_source_get_frame(source)) {
                if (frame->width == kWidth && frame->height == kHeight && frame->format == VIDEO_FORMAT_YUY2 &&
                    frame->linesize[0] == kWidth * 2) {
                    flowing = true;
                    if (buffer.empty())
                        buffer.assign(frame->data[0], frame->data[0] + size_t(kWidth) * 2 * kHeight);
                }
                obs_source_release_frame(source, frame);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!flowing)
            return {};
        side = drain(source, seconds);
    }
    obs_wait_for_destroy_queue();
    return side;
}

// One slice of the same buffer through a bare obs_source_output_video, paced like the camera.
Side bareSlice(obs_source_t *source, double seconds, const std::vector<uint8_t> &buffer)
{
    obs_source_frame frame = {};
    frame.data[0] = const_cast<uint8_t *>(buffer.data());
    frame.linesize[0] = kWidth * 2;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.format = VIDEO_FORMAT_YUY2;
    video_format_get_parameters(VIDEO_CS_709, VIDEO_RANGE_PARTIAL, frame.color_matrix, frame.color_range_min,
                                frame.color_range_max);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        auto next = std::chrono::steady_clock::now();
        while (!stop) {
            frame.timestamp = os_gettime_ns();
            obs_source_output_video(source, &frame);
            next += std::chrono::microseconds(1000000 / kFps);
            std::this_thread::sleep_until(next);
        }
    });
    const Side side = drain(source, seconds);
    stop = true;
    feeder.join();
    return side;
}

// 1280x720 MJPEG pictures (a moving gradient) from libavcodec's encoder.
std::vector<std::vector<uint8_t>> mjpegFrames()
{
    std::vector<std::vector<uint8_t>> out;
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return out;
    context->width = kMjpegWidth;
    context->height = kMjpegHeight;
    context->pix_fmt = AV_PIX_FMT_YUVJ422P;
    context->time_base = {1, kFps};
    AVFrame *picture = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0) {
        picture->format = context->pix_fmt;
        picture->width = kMjpegWidth;
        picture->height = kMjpegHeight;
        av_frame_get_buffer(picture, 0);
        for (int f = 0; f < 30; ++f) {
            av_frame_make_writable(picture);
            for (int y = 0; y < kMjpegHeight; ++y) {
                for (int x = 0; x < kMjpegWidth; ++x)
                    picture->data[0][y * picture->linesize[0] + x] = uint8_t(x + y + f * 8);
                for (int x = 0; x < kMjpegWidth / 2; ++x) {
                    picture->data[1][y * picture->linesize[1] + x] = uint8_t(128 + ((x + f) & 63));
                    picture->data[2][y * picture->linesize[2] + x] = uint8_t(128 - ((y + f) & 63));
                }
            }
            picture->pts = f;
            avcodec_send_frame(context, picture);
            while (avcodec_receive_packet(context, packet) == 0) {
                out.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&context);
    return out;
}

struct Decoded {
    int pictures = 0;
    double cpu = 0;
    double wall = 0;
};

Decoded decodeInSource(const std::vector<std::vector<uint8_t>> &frames)
{
    Decoded result;
    dshowinput::MediaDecoder decoder;
    if (!decoder.OpenFor(AV_CODEC_ID_MJPEG))
        return result;
    obs_source_frame2 out = {};
    const double cpu0 = cpuSeconds();
    const uint64_t start = os_gettime_ns();
    for (int i = 0; i < kMjpegFrames; ++i) {
        const std::vector<uint8_t> &bytes = frames[size_t(i) % frames.size()];
        long long timestamp = i;
        bool got = false;
        if (decoder.DecodeVideo(bytes.data(), bytes.size(), &timestamp, VIDEO_RANGE_DEFAULT, &out, &got) && got)
            ++result.pictures;
    }
    result.wall = double(os_gettime_ns() - start) / 1e9;
    result.cpu = cpuSeconds() - cpu0;
    return result;
}

Decoded decodeBare(const std::vector<std::vector<uint8_t>> &frames)
{
    Decoded result;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext *context = avcodec_alloc_context3(codec);
    context->thread_count = 0;
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    if (avcodec_open2(context, codec, nullptr) == 0) {
        const double cpu0 = cpuSeconds();
        const uint64_t start = os_gettime_ns();
        for (int i = 0; i < kMjpegFrames; ++i) {
            const std::vector<uint8_t> &bytes = frames[size_t(i) % frames.size()];
            packet->data = const_cast<uint8_t *>(bytes.data());
            packet->size = int(bytes.size());
            packet->pts = i;
            if (avcodec_send_packet(context, packet) >= 0 && avcodec_receive_frame(context, picture) == 0)
                ++result.pictures;
        }
        result.wall = double(os_gettime_ns() - start) / 1e9;
        result.cpu = cpuSeconds() - cpu0;
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return result;
}

void print(const char *name, const Decoded &d)
{
    std::printf("%-34s pictures %4d  CPU %6.3f ms  wall %6.3f ms per picture\n", name, d.pictures,
                d.pictures ? d.cpu * 1000 / d.pictures : 0.0, d.pictures ? d.wall * 1000 / d.pictures : 0.0);
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    double seconds = 10;
    if (const char *env = std::getenv("TVC_BENCH_SECONDS"))
        seconds = std::atof(env);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
    if (seconds <= 0)
        seconds = 10;
    int slices = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--slices=", 9) == 0)
            slices = std::max(1, std::atoi(argv[i] + 9));

    // The MJPEG decoding needs no libobs.
    const std::vector<std::vector<uint8_t>> mjpeg = mjpegFrames();
    if (mjpeg.empty()) {
        std::fprintf(stderr, "no MJPEG encoder\n");
        return 1;
    }
    const Decoded bare = decodeBare(mjpeg);
    const Decoded inSource = decodeInSource(mjpeg);
    print("MJPEG 1280x720, libavcodec alone", bare);
    print("MJPEG 1280x720, the source's decoder", inSource);
    if (bare.pictures && inSource.pictures)
        std::printf("ratio source : libavcodec (CPU)    %.2f\n",
                    (inSource.cpu / inSource.pictures) / (bare.cpu / bare.pictures));

    base_set_log_handler([](int, const char *, va_list, void *) {}, nullptr);
    tvc::test::ObsTestStartup obs;
    if (!obs.start("en-US") || tvc::test::resetTestVideo(64, 64) != OBS_VIDEO_SUCCESS) {
        std::fprintf(stderr, "libobs needs an X display\n");
        return 1;
    }
    if (!writeCamera() ||
        !tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "dshow-input")) {
        std::fprintf(stderr, "the dshow-input module did not load\n");
        return 1;
    }
    tvc::test::registerTestSource("bench_bare_frames", OBS_ICON_TYPE_CAMERA, OBS_SOURCE_ASYNC_VIDEO);
    OBSSourceAutoRelease bareSource = obs_source_create("bench_bare_frames", "Bench bare", nullptr, nullptr);
    obs_source_set_async_unbuffered(bareSource, true);
    std::vector<uint8_t> buffer;
    Side camera, plain;
    std::vector<double> ratios;
    const double slice = seconds / slices;
    for (int i = 0; i < slices; ++i) {
        // The sides take turns leading.
        Side cameraPart, barePart;
        if (i % 2 == 0 || buffer.empty()) {
            cameraPart = cameraSlice(slice, buffer);
            if (!buffer.empty())
                barePart = bareSlice(bareSource, slice, buffer);
        } else {
            barePart = bareSlice(bareSource, slice, buffer);
            cameraPart = cameraSlice(slice, buffer);
        }
        if (!cameraPart.frames || !barePart.frames) {
            std::fprintf(stderr, "the camera gave no frames\n");
            return 1;
        }
        camera += cameraPart;
        plain += barePart;
        ratios.push_back(perFrame(cameraPart) / perFrame(barePart));
    }
    print("1920x1080 YUY2, camera source", camera);
    print("1920x1080 YUY2, bare output_video", plain);
    std::sort(ratios.begin(), ratios.end());
    std::printf("ratio source : bare (CPU per frame) %.2f  (slices: median %.2f, %.2f-%.2f)\n",
                perFrame(camera) / perFrame(plain), ratios[ratios.size() / 2], ratios.front(), ratios.back());
    bareSource = nullptr;
    obs.stop();
    return 0;
}
