/*
 * Keeps extra state per source in one table under one mutex, and serves a few transition and
 * render target requests. Setters reach their entry through extrasOf, which also ties the entry to
 * the source's "destroy" signal; getters only look up and leave the table as it is. Signals and
 * procedure calls go out after the mutex is released, so their handlers may call these functions
 * again. The pixel read-back keeps its result in storage of its own for each thread.
 */
#include "obs-ext-mainview.h"

#include "obs-ext-records_p.h"
#include "obs-ext-render.h"

#include <obs.hpp>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct SourceExtras {
    bool renameDeclared = false;
    // Read only for sources whose type does not answer for itself.
    bool invisibleOnMainView = false;
    std::string nameExt;
    std::string chatParams;
};

std::mutex g_mutex;
std::atomic<uint32_t> g_invisibilityChanges{0};
// Entries leave with their source, so a later source at the same address starts clean.
std::unordered_map<const obs_source_t *, SourceExtras> g_extras;

// Uses the pointer only as a key, so a source without an entry is harmless here.
void forgetSource(void *, calldata_t *data)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
    std::lock_guard<std::mutex> lock(g_mutex);
    g_extras.erase(source);
}

// The entry of the source, made when missing. Call it with the mutex held by `lock`. The clean-up
// on "destroy" is connected with the mutex released: "destroy" runs forgetSource under the
// signal's own lock, which connecting takes too.
SourceExtras &extrasOf(obs_source_t *source, std::unique_lock<std::mutex> &lock)
{
    if (g_extras.find(source) == g_extras.end()) {
        lock.unlock();
        signal_handler_connect(obs_source_get_signal_handler(source), "destroy", forgetSource, nullptr);
        lock.lock();
    }
    // Looks the source up again, because another thread may have made the entry while the mutex
    // was free. The reference survives a rehash of the map, but not the erasing of the entry, so
    // use it only while the lock is held.
    return g_extras[source];
}

void raiseRenameExt(obs_source_t *source)
{
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    signal_handler_signal(obs_source_get_signal_handler(source), "rename_ext", &data);
    calldata_free(&data);
}

} // namespace

void obs_source_declare_rename_ext(obs_source_t *source)
{
    if (!source)
        return;
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        SourceExtras &extras = extrasOf(source, lock);
        if (extras.renameDeclared)
            return;
        // Claimed under the mutex, so that of several callers only one goes on to add the signal.
        extras.renameDeclared = true;
    }
    signal_handler_add(obs_source_get_signal_handler(source), "void rename_ext(ptr source)");
}

void obs_source_set_name_ext(obs_source_t *source, const char *suffix)
{
    if (!source)
        return;
    // Comes before any raise, since a signal that is not declared on the handler reaches nobody.
    obs_source_declare_rename_ext(source);
    const std::string text = suffix ? suffix : "";
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        SourceExtras &extras = extrasOf(source, lock);
        // A new entry holds "", so clearing the suffix of a source that never had one raises
        // nothing.
        if (extras.nameExt == text)
            return;
        extras.nameExt = text;
    }
    raiseRenameExt(source);
}

const char *obs_source_get_name_ext(const obs_source_t *source)
{
    if (!source)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto entry = g_extras.find(source);
    return entry == g_extras.end() ? "" : entry->second.nameExt.c_str();
}

void obs_source_set_invisible_on_main_view(obs_source_t *source, bool invisible)
{
    if (!source)
        return;
    std::unique_lock<std::mutex> lock(g_mutex);
    bool &state = extrasOf(source, lock).invisibleOnMainView;
    // Counts real changes only: setting true, true and false on a new source adds 2.
    if (state != invisible)
        g_invisibilityChanges.fetch_add(1);
    state = invisible;
}

uint32_t obs_main_view_invisibility_changes(void)
{
    return g_invisibilityChanges.load();
}

bool obs_source_invisible_on_main_view_by_type(const obs_source_t *source)
{
    tvc_source_ext_info slots;
    // True only when the type has extra slots and fills this one; the callback itself is not run.
    return source && tvc_source_ext_slots(source, &slots) && slots.invisible_on_main_view;
}

bool obs_source_invisible_on_main_view(const obs_source_t *source)
{
    if (!source)
        return false;
    tvc_source_ext_info slots;
    // The type's own answer wins over the value kept in the table, and its callback runs without
    // the mutex. A source that has no instance data yet counts as visible.
    if (tvc_source_ext_slots(source, &slots) && slots.invisible_on_main_view) {
        void *data = obs_obj_get_data(const_cast<obs_source_t *>(source));
        return data && slots.invisible_on_main_view(data);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto entry = g_extras.find(source);
    return entry != g_extras.end() && entry->second.invisibleOnMainView;
}

void obs_source_chat_update_extern_params(obs_source_t *source, const char *json, int type)
{
    if (!source || !json)
        return;
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        // Stored before the procedure runs, so a source that asks for its parameters during the
        // call gets the new ones.
        extrasOf(source, lock).chatParams = json;
    }
    calldata_t data = {};
    calldata_set_string(&data, "json", json);
    calldata_set_int(&data, "type", type);
    // A source without the procedure ignores the call.
    proc_handler_call(obs_source_get_proc_handler(source), "update_extern_params", &data);
    calldata_free(&data);
}

const char *obs_source_get_chat_extern_params(const obs_source_t *source)
{
    if (!source)
        return "";
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto entry = g_extras.find(source);
    return entry == g_extras.end() ? "" : entry->second.chatParams.c_str();
}

void obs_transition_reset_sources(obs_source_t *transition)
{
    if (!transition || obs_source_get_type(transition) != OBS_SOURCE_TYPE_TRANSITION)
        return;
    // Stock force_stop only signals the stop; setting the destination as the one source ends it.
    OBSSourceAutoRelease destination = obs_transition_get_source(transition, OBS_TRANSITION_SOURCE_B);
    if (!destination)
        return;
    // The reference held by destination keeps that source alive while the transition replaces its
    // sources.
    obs_transition_set(transition, destination);
    obs_transition_force_stop(transition);
}

gs_texture_t *gs_get_current_display_target(void)
{
    return gs_get_render_target();
}

bool gs_device_canvas_map(uint32_t *width, uint32_t *height, enum gs_color_format *format, uint8_t **pixels,
                          uint32_t *linesize)
{
    struct Canvas {
        std::vector<uint8_t> copy;
        uint32_t cx = 0, cy = 0, line = 0;
        enum gs_color_format fmt = GS_UNKNOWN;
    };
    // Outlives the call, so the caller can go on reading the pixels, and separate threads do not
    // overwrite each other's copy.
    thread_local Canvas canvas;
    const auto take = [](void *param, const uint8_t *data, uint32_t line, uint32_t cx, uint32_t cy,
                         enum gs_color_format fmt) {
        auto *into = static_cast<Canvas *>(param);
        // Copies whole rows with their padding: a line size of 7680 bytes and 1080 rows make
        // 8294400 bytes. Widening line first keeps the product from overflowing 32 bits. Callers
        // must step by linesize, not by width.
        into->copy.assign(data, data + size_t(line) * cy);
        into->cx = cx;
        into->cy = cy;
        into->line = line;
        into->fmt = fmt;
    };
    // When the read fails, the caller's output variables are left untouched.
    if (!tvc_read_texture(gs_get_render_target(), GS_UNKNOWN, take, &canvas))
        return false;
    const uint32_t cx = canvas.cx, cy = canvas.cy, line = canvas.line;
    const enum gs_color_format fmt = canvas.fmt;
    std::vector<uint8_t> &copy = canvas.copy;
    if (width)
        *width = cx;
    if (height)
        *height = cy;
    if (format)
        *format = fmt;
    if (pixels)
        *pixels = copy.data();
    if (linesize)
        *linesize = line;
    return true;
}

void os_win_enum_modules(void) {}
