// A 1280x720 YUY2 synthetic camera at 30 fps (a still picture, so the device only copies it)
// through "dshow_input" and its effect session: the frames' interval as they arrive in the source
// beside the camera's 33.3 ms, their time from the renderer's write to their output in the
// source (the source's own figure, logged per 300 frames), and the CPU time per frame of the
// studio's process and of the session together. --seconds=N or TVC_BENCH_SECONDS (default 20).
// The frames are taken as a renderer would but not drawn (a 64x64 canvas). Needs an X display.
#include "BenchCamera.h"
#include "NamedEvent.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <obs.hpp>
#include <util/base.h>
#include <util/platform.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

QMutex g_mutex;
QList<double> g_ages;

void collectAges(int, const char *format, va_list args, void *)
{
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    const char *at = std::strstr(line, "renderer to source ");
    if (!at)
        return;
    QMutexLocker lock(&g_mutex);
    g_ages << std::atof(at + std::strlen("renderer to source "));
}

double ownCpu()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU seconds of this process's running sessions.
double sessionCpu()
{
    double total = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        if (!text.contains("(camfx-session)"))
            continue;
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields[1].toInt() == int(::getpid()))
            total += double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

} // namespace

int main(int argc, char *argv[])
{
    tvc::test::TestEnvironment environment;
    QApplication app(argc, argv);
    const double seconds = tvc::bench::phaseSeconds(argc, argv);

    base_set_log_handler(collectAges, nullptr);
    tvc::test::ObsTestStartup obs;
    if (!tvc::bench::startWithCameras(obs, R"({"cameras": [{"name": "Bench", "still": true, "capabilities": [
        {"format": "YUY2", "width": 1280, "height": 720, "fps": 30}]}]})"))
        return 1;
    // The sessions run while the studio's main window exists.
    auto mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "video_device_id", "Bench:synthetic#3ABench");
    obs_data_set_int(settings, "res_type", 1);
    obs_data_set_string(settings, "resolution", "1280x720");
    obs_data_set_int(settings, "frame_interval", 333333);
    obs_data_set_int(settings, "video_format", 301); // YUY2
    OBSSourceAutoRelease source = obs_source_create("dshow_input", "Bench camera", settings, nullptr);

    // Warm up until the session's frames flow at the camera's size.
    if (!tvc::bench::waitForFrames(source, 1280, 720)) {
        std::fprintf(stderr, "the camera gave no 1280x720 frames\n");
        return 1;
    }
    {
        QMutexLocker lock(&g_mutex);
        g_ages.clear();
    }

    const double cpu0 = ownCpu() + sessionCpu();
    const tvc::bench::FrameCount count = tvc::bench::countFrames(source, seconds);
    const int frames = count.frames;
    const double cpu = ownCpu() + sessionCpu() - cpu0;
    QList<double> ages;
    {
        QMutexLocker lock(&g_mutex);
        ages = g_ages;
    }
    double age = 0;
    for (double a : ages)
        age += a;
    std::printf("1280x720 YUY2 at 30 fps through the effect session\n");
    std::printf("frames in the source            %d in %.1f s\n", frames, seconds);
    std::printf("interval in the source          %.2f ms (the camera's: 33.33 ms)\n",
                count.intervalMs());
    std::printf("renderer's write to the source  %.2f ms (mean of %d blocks of 300 frames)\n",
                ages.isEmpty() ? 0.0 : age / ages.size(), int(ages.size()));
    std::printf("CPU per frame (studio + session) %.2f ms\n", frames ? cpu * 1000 / frames : 0.0);
    source = nullptr;
    mainWindow.reset();
    base_set_log_handler(nullptr, nullptr);
    obs.stop();
    return 0;
}
