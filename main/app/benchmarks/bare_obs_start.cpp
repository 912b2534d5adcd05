// The bare side of the start-up benchmark: a program that starts libobs as the studio does and
// nothing else. From its exec through obs_startup on the X display, the audio and video reset of
// the studio's first-run profile (48 kHz stereo; 1920 x 1080 at 30 frames per second, NV12,
// 601, partial range, bicubic) and loading every stock module libobs finds, then it prints one
// line "ready <wall clock in ms since the epoch> <resident KiB>" and shuts libobs down.
//
// Built a second time with TVC_BARE_WITH_QT as startup_bare_qt: the least a Qt Widgets program
// can add to that start. Its application object comes first, then the same libobs start, then a
// main window holding one label is shown, and the line is printed at that show.

#include <obs.h>
#include <obs-nix-platform.h>
#include <util/base.h>

// Qt's headers before Xlib's, whose macros they would meet.
#ifdef TVC_BARE_WITH_QT
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#endif

#include <X11/Xlib.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long residentKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace

int main(int argc, char **argv)
{
    // libobs's own lines would cost the bare side a console the studio does not write to.
    base_set_log_handler([](int, const char *, va_list, void *) {}, nullptr);
#ifdef TVC_BARE_WITH_QT
    QApplication app(argc, argv);
#endif
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const std::string config = argc > 1 ? argv[1] : "/tmp";
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    if (!obs_startup("en-US", config.c_str(), nullptr)) {
        std::fprintf(stderr, "obs_startup failed\n");
        return 1;
    }

    obs_audio_info audio = {};
    audio.samples_per_sec = 48000;
    audio.speakers = SPEAKERS_STEREO;
    obs_video_info video = {};
    video.graphics_module = "libobs-opengl.so";
    video.fps_num = 30;
    video.fps_den = 1;
    video.base_width = video.output_width = 1920;
    video.base_height = video.output_height = 1080;
    video.output_format = VIDEO_FORMAT_NV12;
    video.colorspace = VIDEO_CS_601;
    video.range = VIDEO_RANGE_PARTIAL;
    video.gpu_conversion = true;
    video.scale_type = OBS_SCALE_BICUBIC;
    if (!obs_reset_audio(&audio) || obs_reset_video(&video) != OBS_VIDEO_SUCCESS) {
        std::fprintf(stderr, "reset failed\n");
        obs_shutdown();
        return 1;
    }
    obs_load_all_modules();
    obs_post_load_modules();

#ifdef TVC_BARE_WITH_QT
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("TalvoCast")));
    window.resize(1280, 720);
    window.show();
#endif
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::printf("ready %lld %ld\n", static_cast<long long>(now), residentKiB());
    std::fflush(stdout);

    obs_shutdown();
    XCloseDisplay(display);
    return 0;
}
