// The collection reader of the main window against a bare libobs load of the same sources, its
// switch between two files against a bare libobs switch (and load), and its writer, on 20 scenes
// of 10 colour and image sources each; the ratios come in one run.
// Needs an X display (libobs's OpenGL) and the stock image-source module. TVC_BENCH_ROUNDS sets
// the rounds of each (default 20), e.g. for a profile.

#include "QuietObsLog.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "global-config.h"
#include "user-dirs.h"

#include <benchmark/benchmark.h>
#include <obs.hpp>

#include <QAction>
#include <QDir>
#include <QImage>

#include <util/base.h>
#include <util/config-file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>

#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

const char *kImageModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
const char *kImageData = "/usr/share/obs/obs-plugins/image-source";
constexpr int kScenes = 20;
constexpr int kSourcesPerScene = 10;

TVCBasic *g_main = nullptr;
std::string g_collection;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The loading thread's own CPU time, waits and page faults, beside the wall clock.
struct ThreadUsage {
    double cpu = 0;
    long waits = 0;
    long preempted = 0;
    long faults = 0;
    static ThreadUsage now()
    {
        ThreadUsage usage;
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        usage.cpu = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
        rusage ru{};
        getrusage(RUSAGE_THREAD, &ru);
        usage.waits = ru.ru_nvcsw;
        usage.preempted = ru.ru_nivcsw;
        usage.faults = ru.ru_minflt;
        return usage;
    }
    ThreadUsage &operator+=(const ThreadUsage &since)
    {
        const ThreadUsage end = now();
        cpu += end.cpu - since.cpu;
        waits += end.waits - since.waits;
        preempted += end.preempted - since.preempted;
        faults += end.faults - since.faults;
        return *this;
    }
};

void reportUsage(benchmark::State &state, const char *prefix, const ThreadUsage &usage)
{
    const double rounds = static_cast<double>(state.iterations());
    const std::string p(prefix);
    state.counters[p + "_cpu_ms"] = usage.cpu / rounds * 1000;
    state.counters[p + "_waits"] = static_cast<double>(usage.waits) / rounds;
    state.counters[p + "_preempted"] = static_cast<double>(usage.preempted) / rounds;
    state.counters[p + "_faults"] = static_cast<double>(usage.faults) / rounds;
}

std::atomic<unsigned> g_destroyed{0};

void countDestroyed(void *, calldata_t *)
{
    ++g_destroyed;
}

void noTask(void *) {}

// libobs destroys removed sources on its own threads some time later; a round starts when the
// last round's are gone, so that no round looks its sources up among the earlier rounds' and no
// destruction runs beside a measurement. A source leaves libobs's list before its destruction
// task runs, and a task may queue more (a scene's items): the queue is through once a task put
// behind it finds that no source went meanwhile.
void waitForRemovedSources()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // The studio's handlers of removed scenes wait among the posted events.
        QCoreApplication::sendPostedEvents();
        const unsigned destroyed = g_destroyed;
        obs_queue_task(OBS_TASK_DESTROY, noTask, nullptr, true);
        const bool quiet = g_destroyed == destroyed;
        if (quiet)
            QCoreApplication::sendPostedEvents();
        if ((quiet && !tvc::test::libobsHoldsAnySource()) || std::chrono::steady_clock::now() > until)
            return;
        if (quiet)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// libobs's wait for its destruction queue, which ends a switch's clearing, first waits for the
// next video tick, so a switch takes longer the further its wait is from the next tick. A user's
// click lands anywhere in the frame: each round of both switches starts a set share of the
// frame after a tick (the same shares for both sides, in turn), not wherever the work before it
// left the video thread.
void startAtFramePhase(int round)
{
    constexpr int kPhases = 10;
    obs_video_info video{};
    if (!obs_get_video_info(&video) || !video.fps_num)
        return;
    obs_queue_task(OBS_TASK_GRAPHICS, noTask, nullptr, true);
    const double frame = static_cast<double>(video.fps_den) / video.fps_num;
    const auto until = std::chrono::steady_clock::now()
                       + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(frame * (round % kPhases) / kPhases));
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void removeEverything()
{
    g_main->ClearSceneData();
    waitForRemovedSources();
}

// Half colour, half image sources; the collection file is written by the studio itself.
void makeCollection(const std::string &folder)
{
    const std::string image = folder + "/tile.png";
    QImage tile(64, 64, QImage::Format_ARGB32);
    tile.fill(Qt::darkCyan);
    tile.save(QString::fromStdString(image));
    // Held until the file is written: a scene that nothing holds is gone before it is saved.
    std::vector<OBSSceneAutoRelease> scenes;
    for (int s = 0; s < kScenes; ++s) {
        scenes.emplace_back(obs_scene_create(("Scene " + std::to_string(s)).c_str()));
        obs_scene_t *scene = scenes.back();
        for (int i = 0; i < kSourcesPerScene; ++i) {
            const std::string name = "Source " + std::to_string(s) + "." + std::to_string(i);
            OBSDataAutoRelease settings = obs_data_create();
            const bool colour = i % 2 == 0;
            if (colour)
                obs_data_set_int(settings, "color", 0xff000000u + static_cast<uint32_t>(s * 10 + i));
            else
                obs_data_set_string(settings, "file", image.c_str());
            OBSSourceAutoRelease source =
                obs_source_create(colour ? "color_source_v3" : "image_source", name.c_str(), settings, nullptr);
            obs_scene_add(scene, source);
        }
        if (s == 0)
            g_main->SetCurrentScene(obs_scene_get_source(scene));
    }
    // The writer saves the scenes it holds: load the first file back so that it holds them all.
    OBSDataArrayAutoRelease sources = obs_save_sources();
    OBSDataAutoRelease data = obs_data_create();
    obs_data_set_array(data, "sources", sources);
    obs_data_set_string(data, "current_scene", "Scene 0");
    g_collection = folder + "/bench.json";
    obs_data_save_json(data, g_collection.c_str());
    scenes.clear();
    removeEverything();
    g_main->LoadSceneCollectionData(g_collection.c_str());
    g_main->Save(g_collection.c_str());
}

// A collection file's sources array, parsed by libobs's own reader.
OBSDataArrayAutoRelease parsedSources(const std::string &path)
{
    OBSDataAutoRelease file = obs_data_create_from_json_file(path.c_str());
    return obs_data_get_array(file, "sources");
}

void loadHeld(obs_data_array_t *sources, std::vector<OBSSource> *held)
{
    obs_load_sources(
        sources, [](void *param, obs_source_t *source) { static_cast<std::vector<OBSSource> *>(param)->emplace_back(source); },
        held);
}

void removeHeld(std::vector<OBSSource> *held)
{
    for (const OBSSource &source : *held)
        obs_source_remove(source);
    held->clear();
}

// A bare libobs load of the collection's sources, parsed by libobs's own reader before the clock
// starts, as a load from the file parses them: a load sets libobs's defaults (volume, balance,
// mixers, enabled...) in the elements it reads, so an array loaded before would hand a round
// elements that an earlier round filled. The loaded sources stay held, as the studio's views
// hold them, until they are removed after the measurement.
double bareLoadSeconds(ThreadUsage *usage)
{
    OBSDataArrayAutoRelease sources = parsedSources(g_collection);
    // libobs's signals reach no studio handler meanwhile.
    g_main->DisconnectTVCCallbacks();
    std::vector<OBSSource> held;
    const ThreadUsage before = ThreadUsage::now();
    const auto start = std::chrono::steady_clock::now();
    loadHeld(sources, &held);
    const double seconds = secondsSince(start);
    *usage += before;
    removeHeld(&held);
    waitForRemovedSources();
    g_main->ConnectTVCCallbacks();
    return seconds;
}

// A bare libobs switch between the same two files: the first one's sources loaded untimed, then
// removed and let go, libobs's destruction queue waited for (as a switch must before the next
// collection's devices open, and as the studio's clearing does), then the second one's sources
// loaded, parsed before the clock starts.
double bareSwitchSeconds(const std::string &from, const std::string &to, int round, ThreadUsage *usage)
{
    OBSDataArrayAutoRelease first = parsedSources(from);
    OBSDataArrayAutoRelease next = parsedSources(to);
    g_main->DisconnectTVCCallbacks();
    std::vector<OBSSource> held;
    loadHeld(first, &held);
    startAtFramePhase(round);
    const ThreadUsage before = ThreadUsage::now();
    const auto start = std::chrono::steady_clock::now();
    removeHeld(&held);
    while (obs_wait_for_destroy_queue()) {
    }
    loadHeld(next, &held);
    const double seconds = secondsSince(start);
    *usage += before;
    removeHeld(&held);
    waitForRemovedSources();
    g_main->ConnectTVCCallbacks();
    return seconds;
}

void BM_CollectionFile(benchmark::State &state)
{
    OBSDataArrayAutoRelease sources = parsedSources(g_collection);
    double studio = 0;
    double bare = 0;
    double save = 0;
    ThreadUsage studioUsage;
    ThreadUsage bareUsage;
    for (auto _ : state) {
        removeEverything();
        const ThreadUsage before = ThreadUsage::now();
        auto start = std::chrono::steady_clock::now();
        g_main->LoadSceneCollectionData(g_collection.c_str());
        const double loadTime = secondsSince(start);
        studioUsage += before;
        studio += loadTime;

        start = std::chrono::steady_clock::now();
        g_main->Save((g_collection + ".out").c_str());
        save += secondsSince(start);

        removeEverything();
        bare += bareLoadSeconds(&bareUsage);
        // The reported time is the studio's load.
        state.SetIterationTime(loadTime);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["studio_load_ms"] = studio / rounds * 1000;
    state.counters["bare_load_ms"] = bare / rounds * 1000;
    state.counters["save_ms"] = save / rounds * 1000;
    state.counters["load_ratio"] = studio / bare;
    state.counters["save_ratio"] = save / bare;
    state.counters["sources"] = static_cast<double>(obs_data_array_count(sources));
    reportUsage(state, "studio", studioUsage);
    reportUsage(state, "bare", bareUsage);
}

// ---- switching between two such collections of the scenes folder from their menu entries
// ("Apply": the current one goes, the other is loaded and the menu rebuilt) against a bare load
// of the same sources and a bare switch between the same files. Saving is held here, as before
// start-up ends, so the switch's save is not timed.
void BM_CollectionSwitch(benchmark::State &state)
{
    if (!App()->GlobalConfig() && !(MakeUserDirs() && App()->InitGlobalConfig())) {
        state.SkipWithError("no global configuration");
        return;
    }
    // Both files in the user's scenes folder, where the menu lists them.
    char scenes[512];
    if (GetConfigPath(scenes, sizeof(scenes), "TalvoCast/basic/scenes/") <= 0) {
        state.SkipWithError("no scenes folder");
        return;
    }
    const std::string folder = scenes;
    QDir().mkpath(QString::fromStdString(folder));
    const std::string files[2] = {folder + "switch-a.json", folder + "switch-b.json"};
    const char *names[2] = {"Switch A", "Switch B"};
    for (int i = 0; i < 2; ++i) {
        OBSDataAutoRelease data = obs_data_create_from_json_file(g_collection.c_str());
        obs_data_set_string(data, "name", names[i]);
        obs_data_save_json(data, files[i].c_str());
    }
    config_set_string(App()->GlobalConfig(), "Basic", "SceneCollection", names[0]);
    config_set_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile", "switch-a");
    removeEverything();
    g_main->LoadSceneCollectionData(files[0].c_str());
    // The menu as the start builds it: a switch then finds the folder listed and its names read.
    g_main->RefreshSceneCollections();
    QAction entries[2];
    for (int i = 0; i < 2; ++i) {
        entries[i].setProperty("file_name", QString::fromStdString(files[i]));
        entries[i].setProperty("name", QString::fromUtf8(names[i]));
    }
    double studio = 0;
    double bare = 0;
    double bareSwitch = 0;
    ThreadUsage studioUsage;
    ThreadUsage bareUsage;
    ThreadUsage bareSwitchUsage;
    int round = 0;
    for (auto _ : state) {
        // From A, loaded, to B: the studio clears A, then loads B.
        startAtFramePhase(round);
        const ThreadUsage before = ThreadUsage::now();
        auto start = std::chrono::steady_clock::now();
        g_main->ApplySceneCollection(&entries[1]);
        const double switchTime = secondsSince(start);
        studio += switchTime;
        studioUsage += before;

        removeEverything();
        bare += bareLoadSeconds(&bareUsage);
        bareSwitch += bareSwitchSeconds(files[0], files[1], round, &bareSwitchUsage);
        ++round;

        // Back to A for the next round, untimed.
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollection", names[0]);
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile", "switch-a");
        g_main->LoadSceneCollectionData(files[0].c_str());
        // What the load left to the event loop runs before a user's next switch.
        QCoreApplication::sendPostedEvents();
        state.SetIterationTime(switchTime);
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["switch_ms"] = studio / rounds * 1000;
    state.counters["bare_load_ms"] = bare / rounds * 1000;
    state.counters["switch_ratio"] = studio / bare;
    state.counters["bare_switch_ms"] = bareSwitch / rounds * 1000;
    state.counters["switch_to_bare_switch"] = studio / bareSwitch;
    reportUsage(state, "switch", studioUsage);
    reportUsage(state, "bare", bareUsage);
    reportUsage(state, "bare_switch", bareSwitchUsage);
}

} // namespace

int main(int argc, char **argv)
{
    tvc::test::TestEnvironment environment;
    // The application's clean-up writes its crash record there.
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    int appArgc = 1;
    TVCApp app(appArgc, argv, nullptr);
    tvcQuietObsLog();
    // Audio as the studio sets it: without it libobs's wait for its destruction queue, which a
    // switch's clearing makes, returns at once instead of waiting for a video and an audio tick.
    const obs_audio_info audio = {48000, SPEAKERS_STEREO};
    if (!obs_startup("en-US", nullptr, nullptr) || !obs_reset_audio(&audio)
        || tvc::test::resetTestVideo() != OBS_VIDEO_SUCCESS)
        return 1;
    obs_module_t *module = nullptr;
    if (obs_open_module(&module, kImageModule, kImageData) != MODULE_SUCCESS || !obs_init_module(module))
        return 1;
    signal_handler_connect(obs_get_signal_handler(), "source_destroy", countDestroyed, nullptr);
    g_main = new TVCBasic;
    // The libobs signal handlers that the studio connects at start-up, as it loads with them.
    g_main->InitTVCCallbacks();
    makeCollection(tvc::test::TestEnvironment::root().toStdString());

    int rounds = 20;
    if (const char *env = std::getenv("TVC_BENCH_ROUNDS"))
        rounds = std::max(1, std::atoi(env));
    benchmark::RegisterBenchmark("BM_CollectionFile", BM_CollectionFile)
        ->UseManualTime()
        ->Iterations(rounds)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CollectionSwitch", BM_CollectionSwitch)
        ->UseManualTime()
        ->Iterations(rounds)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    g_main->ClearSceneData();
    delete g_main;
    tvc::test::shutdownObs();
    return 0;
}
