// The camera source's frame rate with a virtual background: a 1280x720 YUY2 synthetic camera at
// 30 fps (a portrait over a plain canvas) through "dshow_input", its session and the renderer's
// segmentation, first with the origin background, then with a 1280x720 H.264 video behind the
// person (decoded and drawn in the source), in one run; the ratio of the two. Each phase lasts
// --seconds=N or TVC_BENCH_SECONDS (default 20) after a warm-up. Needs an X display.
#include "BenchCamera.h"
#include "NamedEvent.h"
#include "TestEnvironment.h"
#include "obs-ext-properties.h"

#include <QApplication>
#include <QProcess>

#include <obs.hpp>
#include <util/platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <thread>

namespace {

void segmentation(obs_source_t *source, int selectType, const QString &video)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_string(settings, "method", "segmentation");
    obs_data_set_int(settings, "background_select_type", selectType);
    obs_data_set_string(settings, "bg_type", "video");
    obs_data_set_bool(settings, "motion", true);
    obs_data_set_string(settings, "path", video.toUtf8().constData());
    obs_source_private_update(source, settings);
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    const double seconds = tvc::bench::phaseSeconds(argc, argv);

    const QString video = tvc::test::TestEnvironment::root() + QStringLiteral("/background.mp4");
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                     "testsrc2=size=1280x720:rate=30", "-t", "10", "-c:v", "libx264",
                                                     "-pix_fmt", "yuv420p", video})
        != 0) {
        std::fprintf(stderr, "ffmpeg did not make the background video\n");
        return 1;
    }
    tvc::test::ObsTestStartup obs;
    if (!tvc::bench::startWithCameras(obs, R"({"cameras": [{"name": "Bench", "still": true,
        "picture": "movie=/usr/share/talvo-test-pictures/astronaut.png,scale=720:720[fg];color=c=0x3060A0:size=1280x720:rate=30[bg];[bg][fg]overlay=280:0,format=pix_fmts=yuyv422[out]",
        "capabilities": [{"format": "YUY2", "width": 1280, "height": 720, "fps": 30}]}]})"))
        return 1;
    auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "video_device_id", "Bench:synthetic#3ABench");
    OBSSourceAutoRelease source = obs_source_create("dshow_input", "Bench camera", settings, nullptr);

    if (!tvc::bench::waitForFrames(source, 1280, 720)) {
        std::fprintf(stderr, "the camera gave no 1280x720 frames\n");
        return 1;
    }
    const double warmUp = std::min(5.0, seconds / 4);
    segmentation(source, 1, video);
    tvc::bench::countFrames(source, warmUp);
    const double origin = tvc::bench::countFrames(source, seconds).rate();
    segmentation(source, 3, video);
    tvc::bench::countFrames(source, warmUp);
    const double withVideo = tvc::bench::countFrames(source, seconds).rate();
    std::printf("1280x720 YUY2 camera at 30 fps, segmentation on, %.0f s each\n", seconds);
    std::printf("origin background          %.2f fps\n", origin);
    std::printf("1280x720 H.264 background  %.2f fps\n", withVideo);
    std::printf("ratio (video / origin)     %.3f\n", origin > 0 ? withVideo / origin : 0.0);
    source = nullptr;
    mainWindow.reset();
    obs.stop();
    return 0;
}
