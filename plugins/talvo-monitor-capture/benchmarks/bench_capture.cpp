// One frame of the monitor capture's fast path (the worker's grab step and the graphics thread's
// upload) beside a bare MIT-SHM grab of the root and texture upload, on the first monitor of the
// display (Xvfb 1920x1080 in the test command). A window changes colour before every frame of
// both; a third case leaves the screen still, where XDamage lets the capture skip the grab.

#include "monitor-duplicator-core.h"
#include "monitor-info.h"

#include "ObsTestVideo.h"

#include <benchmark/benchmark.h>
#include <obs-nix-platform.h>
#include <obs.hpp>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>

namespace {

// Setup in main fills these before the benchmarks run. g_width and g_height hold the first
// monitor's size, which the bare grab uses for its image and texture.
Display *g_display = nullptr;
Window g_window = 0;
GC g_gc = nullptr;
int g_width = 0;
int g_height = 0;

// XSync waits until the server has carried out the fill. The bare grab runs on another X
// connection, and the server keeps requests in order only within one connection, so without the
// wait a grab could still see the old colour.
void changeScreen(unsigned long pixel)
{
    XSetForeground(g_display, g_gc, pixel);
    XFillRectangle(g_display, g_window, g_gc, 0, 0, 400, 300);
    XSync(g_display, False);
}

// The grab has its own connection, apart from the one that paints the window. Segment, image and
// texture are made before the loop and freed after it, so the timing covers only the repaint, grab
// and upload of each frame.
void BM_BareXShmGrabUpload(benchmark::State &state)
{
    Display *display = XOpenDisplay(nullptr);
    const int screen = DefaultScreen(display);
    XShmSegmentInfo shm = {};
    XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                    ZPixmap, nullptr, &shm, unsigned(g_width), unsigned(g_height));
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height), IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    // Marked for removal while still attached, the segment vanishes with its last detach, even if
    // the process dies early. Linux still lets the X server attach to it by id afterwards.
    shmctl(shm.shmid, IPC_RMID, nullptr);
    XShmAttach(display, &shm);
    obs_enter_graphics();
    // GS_DYNAMIC is what allows gs_texture_set_image to rewrite the texture for each frame.
    gs_texture_t *texture = gs_texture_create(uint32_t(g_width), uint32_t(g_height), GS_BGRX, 1, nullptr, GS_DYNAMIC);
    obs_leave_graphics();
    unsigned long pixel = 0;
    for (auto _ : state) {
        changeScreen(pixel += 0x010203);
        XShmGetImage(display, DefaultRootWindow(display), image, 0, 0, AllPlanes);
        XSync(display, False);
        obs_enter_graphics();
        gs_texture_set_image(texture, reinterpret_cast<uint8_t *>(image->data), uint32_t(image->bytes_per_line), false);
        // Submits the queued upload inside the timed loop, as captureFrames does too, so both
        // sides carry the same cost.
        gs_flush();
        obs_leave_graphics();
    }
    obs_enter_graphics();
    gs_texture_destroy(texture);
    obs_leave_graphics();
    XShmDetach(display, &shm);
    // The pixels are shared memory, not heap, so the image must let go of them before it is
    // destroyed; shmdt then unmaps them through shm.shmaddr.
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
}

// Shared body of both capture cases; change decides whether the window is repainted before each
// frame. The grab runs outside the graphics context and only the upload holds it.
void captureFrames(benchmark::State &state, bool change)
{
    TVCDuplicatorCore core(TVC_COPY_STAGING, 0, 0);
    if (!core.init()) {
        state.SkipWithError("no fast path on this display");
        return;
    }
    gs_texture_t *texture = nullptr;
    unsigned long pixel = 0;
    for (auto _ : state) {
        if (change)
            changeScreen(pixel += 0x010203);
        core.capture_frame();
        obs_enter_graphics();
        core.update_staging_texture(texture);
        gs_flush();
        obs_leave_graphics();
    }
    // To be read against the fixed 300 iterations: a lower number means some frames were served
    // without copying the screen.
    state.counters["grabs"] = double(core.frames_copied());
    obs_enter_graphics();
    gs_texture_destroy(texture);
    obs_leave_graphics();
}

void BM_MonitorCapture(benchmark::State &state)
{
    captureFrames(state, true);
}

void BM_MonitorCaptureStillScreen(benchmark::State &state)
{
    captureFrames(state, false);
}

// The fixed count gives each case the same number of frames instead of letting the library choose
// one per case.
BENCHMARK(BM_BareXShmGrabUpload)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_MonitorCapture)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_MonitorCaptureStillScreen)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char **argv)
{
    g_display = XOpenDisplay(nullptr);
    if (!g_display) {
        fprintf(stderr, "needs an X display\n");
        return 1;
    }
    const std::vector<TVCMonitorInfo> monitors = tvc_enum_monitors(g_display);
    if (monitors.empty()) {
        fprintf(stderr, "needs RandR 1.5 monitors\n");
        return 1;
    }
    g_width = monitors.front().width;
    g_height = monitors.front().height;
    XSetWindowAttributes attributes = {};
    // Keeps a window manager from moving or decorating the window, so it stays at the root's
    // top-left corner, inside the grabbed area.
    attributes.override_redirect = True;
    g_window = XCreateWindow(g_display, DefaultRootWindow(g_display), 0, 0, 400, 300, 0, CopyFromParent, InputOutput,
                             CopyFromParent, CWOverrideRedirect, &attributes);
    XMapRaised(g_display, g_window);
    g_gc = XCreateGC(g_display, g_window, 0, nullptr);
    XSync(g_display, False);

    // Drops OBS's log lines so that they don't mix with the benchmark table.
    base_set_log_handler([](int, const char *, va_list, void *) {}, nullptr);
    // Platform and display have to be set before obs_startup, which reads them.
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(g_display);
    if (!obs_startup("en-US", nullptr, nullptr))
        return 1;
    tvc::test::resetTestVideo(uint32_t(g_width), uint32_t(g_height));
    printf("capturing %dx%d\n", g_width, g_height);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // OBS was handed g_display, so it shuts down before the connection closes.
    tvc::test::shutdownObs();
    XFreeGC(g_display, g_gc);
    XCloseDisplay(g_display);
    return 0;
}
