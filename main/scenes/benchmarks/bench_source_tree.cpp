// A 300-item source list brought in line with libobs after one item moved (SyncOrderWithScene)
// against a full reload of the same list, side by side in one run, with their ratio. Needs an X
// display (libobs).

#include "ObsTestVideo.h"
#include "QuietObsLog.h"
#include "SourceTree.h"
#include "TVCApp.h"
#include "TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QDir>

#include <cstdio>
#include <string>

namespace {

constexpr int kItems = 300;

SourceTree *g_tree = nullptr;
obs_scene_t *g_scene = nullptr;
obs_sceneitem_t *g_moved = nullptr;
double g_syncNs = 0;
double g_reloadNs = 0;

// Moves one item up and back down between timed runs, so that each run has one move to follow.
void moveOne(bool up)
{
    obs_sceneitem_set_order(g_moved, up ? OBS_ORDER_MOVE_UP : OBS_ORDER_MOVE_DOWN);
}

// Each run follows one move of an item, up and back down in turn.
template<void (*Follow)()>
void BM_AfterOneMove(benchmark::State &state)
{
    bool up = true;
    for (auto _ : state) {
        state.PauseTiming();
        moveOne(up);
        up = !up;
        state.ResumeTiming();
        Follow();
    }
}

void syncOrder()
{
    g_tree->ReorderItems();
}

void reloadAll()
{
    g_tree->ReloadItems(g_scene);
}

// Google Benchmark's reporter keeps the figures; the ratio comes from them after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const double ns = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("Sync") != std::string::npos)
                g_syncNs = ns;
            else
                g_reloadNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    tvcQuietObsLog();
    if (!TVCApp::StartupOBS("en-US", nullptr) || tvc::test::resetTestVideo(640, 360) != OBS_VIDEO_SUCCESS)
        return 1;
    {
        OBSSceneAutoRelease scene = obs_scene_create("bench");
        g_scene = scene;
        for (int i = 0; i < kItems; ++i) {
            OBSSourceAutoRelease source =
                obs_source_create("scene", ("item " + std::to_string(i)).c_str(), nullptr, nullptr);
            obs_sceneitem_t *item = obs_scene_add(scene, source);
            if (i == kItems / 2)
                g_moved = item;
        }
        auto *tree = new SourceTree;
        tree->resize(300, 600);
        tree->show();
        g_tree = tree;
        tree->ReloadItems(scene);

        benchmark::RegisterBenchmark("SyncOrderWithScene after one move, 300 items", BM_AfterOneMove<syncOrder>)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("full reload, 300 items", BM_AfterOneMove<reloadAll>)->Unit(benchmark::kMicrosecond);
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        if (g_syncNs > 0)
            std::printf("ratio full reload : sync %.1f\n", g_reloadNs / g_syncNs);
        delete tree;
        g_tree = nullptr;
    }
    tvc::test::shutdownObs();
    return 0;
}
