// The preview's draw callback with 50 selected items against a bare draw of libobs's main texture
// into the same display, frame by frame in one run. Two figures of each: the graphics thread's CPU
// time inside the callback (the studio's share: its overlays' building and drawing calls, with
// what Mesa does for them on that thread) and the wall clock up to the finished frame, as frames
// per second. Needs an X display (libobs's OpenGL) and the stock image-source module.

#include "QuietObsLog.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "SourceTree.h"
#include "TestPaths.h"
#include "GlReadPixels.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QDir>
#include <QImage>
#include <QHBoxLayout>
#include <QListWidget>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>
#include <util/base.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *kImageModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
const char *kImageData = "/usr/share/obs/obs-plugins/image-source";
constexpr int kItems = 50;

TVCBasic *g_main = nullptr;
// 0 idle, 1 the preview's callback, 2 the bare main texture, 3 the preview's callback read back.
std::atomic<int> g_mode{0};
tvc::test::ReadPixels g_readPixels = nullptr;
QImage g_grabbed;
std::atomic<int> g_frames{0};
std::atomic<long long> g_lastNs{0};
std::atomic<long long> g_lastCpuNs{0};

long long threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
void (*g_finish)() = nullptr;

void timedDraw(void *, uint32_t cx, uint32_t cy)
{
    const int mode = g_mode.load();
    if (!mode)
        return;
    const auto start = std::chrono::steady_clock::now();
    const long long cpuStart = threadCpuNs();
    if (mode == 1 || mode == 3) {
        TVCBasic::DrawPreview(g_main, cx, cy);
        if (mode == 3 && g_readPixels) {
            // GL_RGBA, GL_UNSIGNED_BYTE, bottom row first.
            QImage image(int(cx), int(cy), QImage::Format_RGBA8888);
            g_readPixels(0, 0, int(cx), int(cy), 0x1908, 0x1401, image.bits());
            g_grabbed = image.mirrored();
        }
    } else {
        // libobs's main texture placed as the studio places it: the display's viewport kept, the
        // canvas moved by the projection and scaled by the matrix.
        obs_video_info ovi;
        obs_get_video_info(&ovi);
        const TVCBasic::PreviewGeometry geometry = g_main->previewGeometrySnapshot();
        const float left = float(-geometry.x);
        const float top = float(-geometry.y);
        gs_projection_push();
        gs_ortho(left, float(cx) + left, top, float(cy) + top, -100.0f, 100.0f);
        gs_matrix_push();
        gs_matrix_scale3f(geometry.scale, geometry.scale, 1.0f);
        obs_render_main_texture();
        gs_matrix_pop();
        gs_projection_pop();
    }
    // Both sides end at the same point: llvmpipe runs the work it deferred (the main texture's
    // draw, on the bare side otherwise left to the swap) at the next state change or flush. The
    // rasterizing that the flush and the finish wait for runs on Mesa's threads and counts only in
    // the wall clock.
    gs_flush();
    g_lastCpuNs = threadCpuNs() - cpuStart;
    if (g_finish)
        g_finish();
    g_lastNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    g_mode = 0;
    ++g_frames;
}

struct Frame {
    double wall = 0; // seconds, up to the finished frame
    double cpu = 0;  // seconds of the graphics thread's CPU inside the callback
};

// One frame of the mode drawn on the graphics thread.
Frame drawOne(int mode)
{
    const int before = g_frames.load();
    g_mode = mode;
    while (g_frames.load() == before)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return {double(g_lastNs.load()) / 1e9, double(g_lastCpuNs.load()) / 1e9};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// Of each side: the callback's CPU time per frame (mean and median, in ms) and what the first
// adds to the second's, as a share of the second's; the mean and median frame rates and their
// ratio. On a loaded machine a frame now and then waits for a core; the medians leave those out.
void reportPair(benchmark::State &state, const char *first, const std::vector<Frame> &a, const char *second,
                const std::vector<Frame> &b)
{
    auto column = [](const std::vector<Frame> &frames, double Frame::*field) {
        std::vector<double> out;
        out.reserve(frames.size());
        for (const Frame &f : frames)
            out.push_back(f.*field);
        return out;
    };
    const std::vector<double> cpuA = column(a, &Frame::cpu);
    const std::vector<double> cpuB = column(b, &Frame::cpu);
    const std::vector<double> wallA = column(a, &Frame::wall);
    const std::vector<double> wallB = column(b, &Frame::wall);
    const std::string one(first);
    const std::string two(second);
    state.counters[one + "_cpu_ms"] = mean(cpuA) * 1e3;
    state.counters[two + "_cpu_ms"] = mean(cpuB) * 1e3;
    state.counters[one + "_median_cpu_ms"] = median(cpuA) * 1e3;
    state.counters[two + "_median_cpu_ms"] = median(cpuB) * 1e3;
    state.counters["cpu_added"] = mean(cpuA) / mean(cpuB) - 1.0;
    state.counters["median_cpu_added"] = median(cpuA) / median(cpuB) - 1.0;
    state.counters[one + "_fps"] = 1.0 / mean(wallA);
    state.counters[two + "_fps"] = 1.0 / mean(wallB);
    state.counters["fps_ratio"] = mean(wallB) / mean(wallA);
    state.counters["median_fps_ratio"] = median(wallB) / median(wallA);
}

void BM_PreviewDraw(benchmark::State &state)
{
    std::vector<Frame> preview;
    std::vector<Frame> bare;
    for (auto _ : state) {
        const Frame previewFrame = drawOne(1);
        bare.push_back(drawOne(2));
        preview.push_back(previewFrame);
        state.SetIterationTime(previewFrame.wall);
    }
    reportPair(state, "preview", preview, "bare", bare);
}
BENCHMARK(BM_PreviewDraw)->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

obs_scene_t *g_scene = nullptr;

// Every selected item a pixel to the right or back, as a drag of the selection moves them: the
// overlays' frames and handles change with each frame.
void dragSelection(int step)
{
    obs_scene_enum_items(
        g_scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            vec2 pos;
            obs_sceneitem_get_pos(item, &pos);
            pos.x += float(*static_cast<int *>(param));
            obs_sceneitem_set_pos(item, &pos);
            return true;
        },
        &step);
}

// ---- the editing overlays (frames and handles of every selected item, the overflow
// pattern) against the same draw callback with the preview locked, which draws neither; with
// the argument 1 the selection is dragged before every frame of both sides.
void BM_PreviewOverlays(benchmark::State &state)
{
    TVCBasicPreview *preview = g_main->form()->preview;
    const bool drag = state.range(0) == 1;
    std::vector<Frame> overlays;
    std::vector<Frame> plain;
    int step = 1;
    for (auto _ : state) {
        preview->SetLocked(false);
        if (drag)
            dragSelection(step);
        const Frame overlaysFrame = drawOne(1);
        preview->SetLocked(true);
        if (drag)
            dragSelection(step = -step);
        plain.push_back(drawOne(1));
        overlays.push_back(overlaysFrame);
        state.SetIterationTime(overlaysFrame.wall);
    }
    preview->SetLocked(false);
    reportPair(state, "overlays", overlays, "plain", plain);
}
BENCHMARK(BM_PreviewOverlays)->Arg(0)->Arg(1)->ArgName("drag")->UseManualTime()->Iterations(120)->Unit(benchmark::kMillisecond);

// With TVC_PREVIEW_GRABS set to a folder: a frame of the selection just dragged (its overlays
// drawn as they are) and one of it standing still (drawn from their texture), as PNG files there,
// so that two builds' drawings can be compared pixel by pixel.
float firstBoxLeft()
{
    float left = 0.0f;
    obs_scene_enum_items(
        g_scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            matrix4 box;
            obs_sceneitem_get_box_transform(item, &box);
            *static_cast<float *>(param) = box.t.x;
            return false;
        },
        &left);
    return left;
}

bool writeGrabs(const QString &folder)
{
    TVCBasicPreview *preview = g_main->form()->preview;
    preview->SetLocked(false);
    const auto grab = [&](const char *name) {
        drawOne(3);
        return g_grabbed.save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    };
    // libobs takes the items' new places as it next draws the scene, and the canvas shows them
    // in the frame after.
    const float before = firstBoxLeft();
    dragSelection(1);
    for (int i = 0; i < 500 && firstBoxLeft() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint32_t moved = obs_get_total_frames();
    for (int i = 0; i < 500 && obs_get_total_frames() < moved + 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool written = grab("dragged") && !preview->OverlaysFromTexture();
    for (int i = 0; i < 5 && !preview->OverlaysFromTexture(); ++i)
        drawOne(1);
    written = grab("still") && preview->OverlaysFromTexture() && written;
    dragSelection(-1);
    return written;
}

} // namespace

int main(int argc, char **argv)
{
    // llvmpipe takes its rasterizer threads from the process's CPU mask: a run pinned to one core
    // would rasterize on the graphics thread itself, inside the timing. As many threads as the
    // machine has cores, pinned or not.
    if (!getenv("LP_NUM_THREADS"))
        setenv("LP_NUM_THREADS", std::to_string(std::max(2L, sysconf(_SC_NPROCESSORS_ONLN))).c_str(), 1);
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    // The program's data (the overflow pattern among it) beside the program, as the studio finds it.
    QDir::setCurrent(tvc::test::treePath(TVC_PROGRAM_DIR));
    tvcQuietObsLog();
    if (!TVCApp::StartupOBS("en-US", nullptr) || tvc::test::resetTestVideo(1280, 720) != OBS_VIDEO_SUCCESS)
        return 1;
    obs_module_t *module = nullptr;
    if (obs_open_module(&module, kImageModule, kImageData) != MODULE_SUCCESS || !obs_init_module(module))
        return 1;

    auto *host = new QWidget;
    host->resize(1280, 800);
    g_main = new TVCBasic(host);
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(g_main);
    g_main->InitPrimitives();
    host->show();

    OBSSourceAutoRelease sceneSource = obs_source_create("scene", "bench", nullptr, nullptr);
    obs_scene_t *scene = obs_scene_from_source(sceneSource);
    g_scene = scene;
    for (int i = 0; i < kItems; ++i) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "color", 0xff000000u + uint32_t(i * 0x070503));
        obs_data_set_int(settings, "width", 160 + i * 8);
        obs_data_set_int(settings, "height", 90 + i * 4);
        OBSSourceAutoRelease source = obs_source_create("color_source_v3", ("item " + std::to_string(i)).c_str(), settings, nullptr);
        obs_sceneitem_t *item = obs_scene_add(scene, source);
        vec2 pos;
        vec2_set(&pos, float(i * 37 % 1100), float(i * 23 % 620));
        obs_sceneitem_set_pos(item, &pos);
        obs_sceneitem_select(item, true);
    }
    g_main->SetCurrentScene(sceneSource);

    TVCBasicPreview *preview = g_main->form()->preview;
    for (int i = 0; i < 500 && !preview->GetDisplay(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!preview->GetDisplay()) {
        fprintf(stderr, "the preview has no display\n");
        return 1;
    }
    QCoreApplication::processEvents();
    // The frame's GPU work counts: the timing ends after glFinish, found where the process has it
    // (libEGL is not always among the global symbols, so no eglGetProcAddress to ask).
    g_finish = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "glFinish"));
    using GetProcAddress = void *(*)(const char *);
    if (!g_finish)
        if (auto getProc = reinterpret_cast<GetProcAddress>(dlsym(RTLD_DEFAULT, "eglGetProcAddress")))
            g_finish = reinterpret_cast<void (*)()>(getProc("glFinish"));
    if (!g_finish) {
        fprintf(stderr, "no glFinish to end a frame's timing with\n");
        return 1;
    }
    obs_display_remove_draw_callback(preview->GetDisplay(), TVCBasic::DrawPreview, g_main);
    obs_display_add_draw_callback(preview->GetDisplay(), timedDraw, nullptr);

    int result = 0;
    if (const char *folder = getenv("TVC_PREVIEW_GRABS")) {
        g_readPixels = tvc::test::findReadPixels();
        QDir().mkpath(QString::fromLocal8Bit(folder));
        if (!g_readPixels || !writeGrabs(QString::fromLocal8Bit(folder))) {
            fprintf(stderr, "the preview's frames were not all written to %s\n", folder);
            result = 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    obs_display_remove_draw_callback(preview->GetDisplay(), timedDraw, nullptr);
    sceneSource = nullptr;
    delete host;
    obs_set_output_source(0, nullptr);
    tvc::test::shutdownObs();
    return result;
}
