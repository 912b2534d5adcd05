#pragma once
// What the camera source's benchmarks share: the length of a phase from --seconds=N or
// TVC_BENCH_SECONDS (default 20), libobs started with the camera plug-in and a synthetic camera,
// and the wait until the source's frames flow at a size.

#include "ObsPluginModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>

#include <obs.h>
#include <util/platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tvc::bench {

inline double phaseSeconds(int argc, char *argv[])
{
    double seconds = 20;
    if (const char *env = std::getenv("TVC_BENCH_SECONDS"))
        seconds = std::atof(env);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::atof(argv[i] + 10);
    return seconds > 0 ? seconds : 20;
}

// Writes the synthetic cameras' list of the test user folder, then starts libobs (a 64x64 canvas,
// so that the software renderer stays out of the figures) and loads the camera plug-in; false,
// with the reason printed, when one of them fails.
inline bool startWithCameras(tvc::test::ObsTestStartup &obs, const char *camerasJson)
{
    QDir().mkpath(tvc::test::TestEnvironment::userFolder());
    QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
    if (!cameras.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "the synthetic cameras' list cannot be written\n");
        return false;
    }
    cameras.write(camerasJson);
    cameras.close();
    if (!obs.start("en-US") || tvc::test::resetTestVideo(64, 64) != OBS_VIDEO_SUCCESS) {
        std::fprintf(stderr, "libobs needs an X display\n");
        return false;
    }
    if (!tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow")) {
        std::fprintf(stderr, "the camera plug-in did not load\n");
        return false;
    }
    return true;
}

// True once the source hands out a frame of width x height, within a minute.
inline bool waitForFrames(obs_source_t *source, uint32_t width, uint32_t height)
{
    const uint64_t patience = os_gettime_ns() + 60000000000ull;
    while (os_gettime_ns() < patience) {
        if (obs_source_frame *frame = obs_source_get_frame(source)) {
            const bool flowing = frame->width == width && frame->height == height;
            obs_source_release_frame(source, frame);
            if (flowing)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The frames with a new timestamp that the source hands out in the time given.
struct FrameCount {
    int frames = 0;
    uint64_t first = 0;
    uint64_t last = 0;
    double rate() const { return frames > 1 ? (frames - 1) * 1e9 / double(last - first) : 0.0; }
    double intervalMs() const { return frames > 1 ? double(last - first) / 1e6 / (frames - 1) : 0.0; }
};

inline FrameCount countFrames(obs_source_t *source, double seconds)
{
    FrameCount count;
    const uint64_t end = os_gettime_ns() + uint64_t(seconds * 1e9);
    while (os_gettime_ns() < end) {
        if (obs_source_frame *frame = obs_source_get_frame(source)) {
            if (frame->timestamp != count.last) {
                count.last = frame->timestamp;
                if (!count.first)
                    count.first = count.last;
                ++count.frames;
            }
            obs_source_release_frame(source, frame);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return count;
}

} // namespace tvc::bench
