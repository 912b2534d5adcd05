/*
 * Attaches command records to sources and checks whether the video engine could start, either by
 * simulating an outcome or by a real trial start. A command goes either to the slot of an extended
 * source type, or into a table from where the procedure named by its "method" is called. The table
 * owns one reference to each record it holds and gives it up when the record is replaced or the
 * source is destroyed. The simulated check only loads the graphics module, while the real one
 * starts and shuts down libobs and so needs a process where it is not running.
 */
#include "obs-test-ext.h"

#include "obs-ext-records_p.h"

#include <obs-nix-platform.h>
#include <util/platform.h>

#include <X11/Xlib.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// One entry per source that ever had a record; the entry goes with the source's "destroy".
struct RecordTable {
    std::mutex mutex;
    // The source pointer is only a key and holds no reference. A value may be null: the record was
    // cleared, but the entry stays.
    std::unordered_map<obs_source_t *, obs_data_t *> records;
};

RecordTable &recordTable()
{
    static RecordTable table;
    return table;
}

// Removes the entry with its source, since a later source could be created at the same address and
// would otherwise find the old record. The reference is released after the lock is given up, so
// freeing the data never runs under the table's mutex.
void onSourceDestroy(void *, calldata_t *cd)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(cd, "source"));
    obs_data_t *record = nullptr;
    {
        RecordTable &table = recordTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.records.find(source);
        if (it == table.records.end())
            return;
        record = it->second;
        table.records.erase(it);
    }
    obs_data_release(record);
}

} // namespace

void obs_source_set_private_data(obs_source_t *source, obs_data_t *data)
{
    if (!source)
        return;
    tvc_source_ext_info slots;
    // Sources handled here never get an entry, so obs_source_get_private_data gives null for them.
    if (tvc_source_ext_slots(source, &slots)) {
        // An extended type takes the command through its slot, synchronously; no record is kept.
        void *typeData = obs_obj_get_data(source);
        if (typeData && data && slots.set_private_data)
            slots.set_private_data(typeData, data);
        return;
    }
    // This reference belongs to the table. It is taken before the old record is released, so
    // setting the same data again cannot free it in between.
    obs_data_addref(data);
    obs_data_t *previous = nullptr;
    bool first = false;
    {
        RecordTable &table = recordTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.records.find(source);
        if (it == table.records.end()) {
            table.records.emplace(source, data);
            first = true;
        } else {
            previous = it->second;
            it->second = data;
        }
    }
    // Connected only when the entry is new; as clearing a record keeps the entry, onSourceDestroy
    // is connected once per source, however many commands follow.
    if (first)
        signal_handler_connect(obs_source_get_signal_handler(source), "destroy", onSourceDestroy, nullptr);
    obs_data_release(previous);

    const char *method = data ? obs_data_get_string(data, "method") : nullptr;
    if (!method || !*method)
        return;
    // The text belongs to data, which the procedure receives and may change, so a copy is kept for
    // the log line after the call.
    const std::string name(method);
    calldata_t cd;
    calldata_init(&cd);
    calldata_set_ptr(&cd, "data", data);
    const bool handled = proc_handler_call(obs_source_get_proc_handler(source), name.c_str(), &cd);
    calldata_free(&cd);
    blog(LOG_DEBUG, "source '%s' command '%s' %s", obs_source_get_name(source), name.c_str(),
         handled ? "delivered" : "recorded, no procedure of that name");
}

obs_data_t *obs_source_get_private_data(obs_source_t *source)
{
    if (!source)
        return nullptr;
    RecordTable &table = recordTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.records.find(source);
    if (it == table.records.end() || !it->second)
        return nullptr;
    // The reference is added under the lock; otherwise another thread could replace the record and
    // free it between the lookup and this call.
    obs_data_addref(it->second);
    return it->second;
}

int obs_engine_check_for_test(const struct obs_video_info *ovi, int mode)
{
    if (!ovi || !ovi->base_width || !ovi->base_height || !ovi->output_width || !ovi->output_height)
        return OBS_VIDEO_INVALID_PARAM;
    if (!ovi->graphics_module || !*ovi->graphics_module)
        return OBS_VIDEO_MODULE_NOT_FOUND;
    // Loading shows that the module and the libraries it depends on can be found; it is closed at
    // once and no device is created.
    void *module = os_dlopen(ovi->graphics_module);
    if (!module) {
        blog(LOG_WARNING, "engine check: graphics module '%s' not found", ovi->graphics_module);
        return OBS_VIDEO_MODULE_NOT_FOUND;
    }
    os_dlclose(module);

    int result = OBS_VIDEO_FAIL;
    switch (mode) {
    case OBS_ENGINE_TEST_NONE: result = OBS_VIDEO_SUCCESS; break;
    case OBS_ENGINE_TEST_FAILED: result = OBS_VIDEO_NOT_SUPPORTED; break;
    case OBS_ENGINE_TEST_INVALID_PARAM: result = OBS_VIDEO_INVALID_PARAM; break;
    case OBS_ENGINE_TEST_VERSION_TOO_LOW: result = OBS_VIDEO_VERSION_TOO_LOW; break;
    case OBS_ENGINE_TEST_DEVICE_REBUILD: result = OBS_VIDEO_FAIL; break;
    default: break;
    }
    blog(LOG_INFO, "engine check for test: mode %d, result %d", mode, result);
    return result;
}

struct obs_video_info obs_engine_check_video_info(void)
{
    obs_video_info ovi = {};
    ovi.graphics_module = "libobs-opengl";
    // A zero rate marks the rate as not chosen: obs_engine_check_for_test does not look at it, and
    // obs_check_init_video puts in its own.
    ovi.fps_num = 0;
    ovi.fps_den = 0;
    ovi.base_width = 1920;
    ovi.base_height = 1080;
    ovi.output_width = 1280;
    ovi.output_height = 720;
    ovi.output_format = VIDEO_FORMAT_NV12;
    ovi.adapter = 0;
    ovi.gpu_conversion = true;
    ovi.colorspace = VIDEO_CS_601;
    ovi.range = VIDEO_RANGE_FULL;
    ovi.scale_type = OBS_SCALE_BILINEAR;
    return ovi;
}

int obs_check_init_video(const struct obs_video_info *ovi)
{
    if (!ovi)
        return OBS_VIDEO_INVALID_PARAM;
    // Checked before anything is set, because the platform and display below are global to libobs
    // and a running engine relies on them.
    if (obs_initialized())
        return OBS_VIDEO_CURRENTLY_ACTIVE;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        blog(LOG_WARNING, "video check: no X display");
        return OBS_VIDEO_NOT_SUPPORTED;
    }
    // Platform and display must be in place before libobs starts, as its start-up and the video
    // reset read them.
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);

    obs_video_info trial = *ovi;
    // One zero replaces both numbers, so 60/0 is also tried as 30/1; the caller's description
    // stays unchanged because trial is a copy.
    if (!trial.fps_num || !trial.fps_den) {
        trial.fps_num = 30;
        trial.fps_den = 1;
    }
    int result = OBS_VIDEO_FAIL;
    // When the start fails, the result stays OBS_VIDEO_FAIL and there is nothing to shut down.
    if (obs_startup("en-US", nullptr, nullptr)) {
        result = obs_reset_video(&trial);
        obs_shutdown();
    }
    // The display is closed only after obs_shutdown, since the graphics device uses it until then,
    // and libobs's pointer to it is cleared first.
    obs_set_nix_platform_display(nullptr);
    XCloseDisplay(display);
    blog(LOG_INFO, "video check: result %d", result);
    return result;
}
