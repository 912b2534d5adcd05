#pragma once
// A small libobs video for tests that need outputs, encoders or the graphics context: OpenGL on
// the X display, 64 x 64 (or the size given) at 30 frames per second.

#include <obs.h>
#include <obs.hpp>

#include <chrono>
#include <thread>
#include <vector>

// obs-ext's (outside/obs-ext/obs-ext-outputs.h): weak, so that a program without obs-ext links too.
extern "C" __attribute__((weak, visibility("default"))) void obs_ext_release_gone_outputs(void);

namespace tvc::test {

inline obs_video_info testVideoInfo(uint32_t cx = 64, uint32_t cy = 64)
{
    struct obs_video_info ovi = {};
    ovi.graphics_module = "libobs-opengl.so";
    ovi.fps_num = 30;
    ovi.fps_den = 1;
    ovi.base_width = ovi.output_width = cx;
    ovi.base_height = ovi.output_height = cy;
    ovi.output_format = VIDEO_FORMAT_NV12;
    ovi.colorspace = VIDEO_CS_709;
    ovi.range = VIDEO_RANGE_PARTIAL;
    ovi.gpu_conversion = true;
    ovi.scale_type = OBS_SCALE_BICUBIC;
    return ovi;
}

inline int resetTestVideo(uint32_t cx = 64, uint32_t cy = 64)
{
    struct obs_video_info ovi = testVideoInfo(cx, cy);
    return obs_reset_video(&ovi);
}

// Removes every item of the scene. Not from inside obs_scene_enum_items: the walk holds the
// scene's lock, an item's last release enters the graphics context, and a preview's draw takes
// the scene's lock inside that context.
inline void emptyTestScene(obs_scene_t *scene)
{
    std::vector<OBSSceneItem> items;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<std::vector<OBSSceneItem> *>(param)->emplace_back(item);
            return true;
        },
        &items);
    for (const OBSSceneItem &item : items)
        obs_sceneitem_remove(item);
}

// Whether libobs still holds a source that matches: released ones go on a thread of libobs's
// own, some time after their last release.
inline bool libobsHoldsSource(bool (*matches)(obs_source_t *))
{
    struct Search {
        bool (*matches)(obs_source_t *);
        bool found;
    } search{matches, false};
    obs_enum_all_sources(
        [](void *param, obs_source_t *source) {
            auto *search = static_cast<Search *>(param);
            search->found = search->matches(source);
            return !search->found;
        },
        &search);
    return search.found;
}

inline bool libobsHoldsAnySource()
{
    return libobsHoldsSource([](obs_source_t *) { return true; });
}

// A removed source is on its way to its destruction, or held by what the program still keeps.
inline bool libobsHoldsRemovedSource()
{
    return libobsHoldsSource([](obs_source_t *source) { return obs_source_removed(source); });
}

// How long libobs's destruction queue takes to run out, in milliseconds: the destruction of the
// sources released before.
inline long long destroyQueueMs()
{
    const auto start = std::chrono::steady_clock::now();
    obs_wait_for_destroy_queue();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Shuts libobs down once the sources released before have gone. libobs destroys them on a thread
// of its own, and obs_shutdown beside that destruction trips an assertion in libobs's arrays or
// frees twice (a scene's items unregistering their hotkeys while the shutdown frees them). The
// destruction queue can stand empty while removed sources are still on their way to it, so the
// wait lasts until none is left, or a few seconds for a source the program itself still holds.
inline void shutdownObs()
{
    // A test whose start failed still runs its clean-up: nothing to shut down then.
    if (!obs_initialized())
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // A destruction may release further sources: wait until the queue stays empty.
        while (obs_wait_for_destroy_queue()) {
        }
        if (!libobsHoldsRemovedSource() || std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The shutdown drops the graphics tasks still queued without running them, such as a
    // dialog's release of the textures it made there: one task waited for runs those before it.
    struct obs_video_info ovi = {};
    if (obs_get_video_info(&ovi))
        obs_queue_task(OBS_TASK_GRAPHICS, [](void *) {}, nullptr, true);
    // obs-ext's side tables keep weak references of outputs already destroyed, which the
    // shutdown counts as leaks (the studio's own shutdown releases them the same way).
    if (obs_ext_release_gone_outputs)
        obs_ext_release_gone_outputs();
    obs_shutdown();
}

} // namespace tvc::test
