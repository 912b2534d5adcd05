// One draw event of the stroke in progress over 10 and over 500 committed strokes, as a ratio in
// one run, and a full redraw of 500 strokes, on a 1920x1080 canvas. Needs an X display.

#include "QuietObsLog.h"
#include "RatioReporter.h"
#include "TVCDrawPenCore.h"
#include "TVCDrawPenDataMgr.h"

#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QApplication>

#include <cmath>

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

TVCDrawPenDataMgr *mgr()
{
    return TVCDrawPenDataMgr::instance();
}

// False means that there is no core or that the time ran out, so a timing taken after it is
// worthless.
bool flush(int timeoutMs = 20000)
{
    const std::shared_ptr<TVCDrawPenCore> core = mgr()->GetCore();
    return core && core->Flush(timeoutMs);
}

// Committed wavy strokes of the pen, in two colours so that a redraw makes batches.
void fillScene(int strokes)
{
    mgr()->Clear();
    for (int i = 0; i < strokes; ++i) {
        // The colour changes after each 50 strokes: 0 to 49 use index 0, 50 to 99 index 1, and 100
        // starts with 0 again.
        mgr()->SetColorIndex(uint32_t(i / 50 % 2));
        // Rows advance by 7 and wrap within 20 to 1059: stroke 148 lies at 1056 and stroke 149 at
        // 23.
        const float y = float(20 + (i * 7) % (kHeight - 40));
        mgr()->MousePressed({40, y});
        for (int k = 1; k <= 30; ++k)
            mgr()->MouseMoved({40.0f + 60 * k, y + 15.0f * float(std::sin(k * 0.7))});
        mgr()->MouseReleased({1840, y});
    }
    // The scene is drawn before anything is timed, however long a loaded machine takes.
    if (!flush(600000))
        qFatal("the render thread did not draw the scene");
}

// The scene and the first 40 moves are drawn before the loop, so only one more move and its flush
// are timed.
void drawEvent(benchmark::State &state, int strokes)
{
    fillScene(strokes);
    mgr()->MousePressed({100, 500});
    for (int k = 1; k <= 40; ++k)
        mgr()->MouseMoved({100.0f + 20 * k, 500.0f + 40.0f * float(std::sin(k * 0.3))});
    flush();
    float x = 900;
    for (auto _ : state) {
        mgr()->MouseMoved({x, 520});
        if (!flush())
            state.SkipWithError("the render thread did not answer");
        // A half pixel step makes each move a new point, so the stroke grows during the run.
        x += 0.5f;
    }
    mgr()->MouseReleased({x, 520});
    flush();
}

void BM_DrawEvent10(benchmark::State &state)
{
    drawEvent(state, 10);
}

void BM_DrawEvent500(benchmark::State &state)
{
    drawEvent(state, 500);
}

// Nothing changes between the rounds; the request alone makes the whole scene be drawn again.
void BM_RedrawAll500(benchmark::State &state)
{
    fillScene(500);
    for (auto _ : state) {
        mgr()->RequestRedrawAll();
        if (!flush())
            state.SkipWithError("the render thread did not answer");
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Only a default, so a platform chosen outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    tvc::test::TestEnvironment environment;
    // Qt sees only the program name, and the benchmark options remain for Initialize. The variable
    // must outlive the application, which keeps a reference to it.
    int appArgc = 1;
    QApplication app(appArgc, argv);
    tvcQuietObsLog();
    tvc::test::ObsTestStartup obs;
    if (!obs.start() || tvc::test::resetTestVideo(kWidth, kHeight) != OBS_VIDEO_SUCCESS)
        return 1;
    OBSSceneAutoRelease scene = obs_scene_create("Drawing");
    obs_set_output_source(0, obs_scene_get_source(scene));
    mgr()->AddScene(QStringLiteral("Drawing"));
    mgr()->OnVideoReset(kWidth, kHeight);
    mgr()->SetCurrentScene(scene);
    if (!mgr()->GetCore())
        return 1;

    // Wall time is needed because the render thread does the work while this one waits in Flush;
    // its CPU time would miss that.
    benchmark::RegisterBenchmark("BM_DrawEvent10", BM_DrawEvent10)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_DrawEvent500", BM_DrawEvent500)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_RedrawAll500", BM_RedrawAll500)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    // The names must equal the registered ones.
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{{"BM_DrawEvent500", "BM_DrawEvent10"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The drawing and the scene are given up before OBS shuts down, as they depend on it.
    mgr()->Release();
    mgr()->ClearAll();
    obs_set_output_source(0, nullptr);
    scene = nullptr;
    tvc::test::shutdownObs();
    obs.stop();
    return 0;
}
