/*
 * Keeps one picture flag per source in a side table keyed by its address, and raises a signal on
 * the source when the flag is set. Declaring a source inserts its entry, adds the signal and hooks
 * "destroy", which takes the entry out again. Button clicks by name are separate and touch none of
 * that state.
 */
#include "obs-ext-camera.h"

#include "obs-ext-properties.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Held only around table access and released before signals are raised, so a handler can read the
// status back without deadlocking on this non-recursive mutex.
std::mutex g_imageMutex;
// Entries leave with their source, so a later source at the same address starts without one.
std::unordered_map<const obs_source_t *, bool> g_imageStatus;

void forgetImageStatus(void *, calldata_t *data)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
    std::lock_guard<std::mutex> lock(g_imageMutex);
    g_imageStatus.erase(source);
}

} // namespace

void obs_source_declare_image_status(obs_source_t *source)
{
    if (!source)
        return;
    {
        std::lock_guard<std::mutex> lock(g_imageMutex);
        // emplace leaves an existing entry alone and reports false, so a repeated call neither
        // resets a true status nor connects the destroy handler twice.
        if (!g_imageStatus.emplace(source, false).second)
            return;
    }
    signal_handler_t *signals = obs_source_get_signal_handler(source);
    signal_handler_add(signals, "void source_image_status(ptr source, bool image_status)");
    signal_handler_connect(signals, "destroy", forgetImageStatus, nullptr);
}

void obs_source_set_image_status(obs_source_t *source, bool status)
{
    if (!source)
        return;
    obs_source_declare_image_status(source);
    {
        std::lock_guard<std::mutex> lock(g_imageMutex);
        g_imageStatus[source] = status;
    }
    signal_handler_t *signals = obs_source_get_signal_handler(source);
    calldata_t data = {};
    calldata_set_ptr(&data, "source", source);
    calldata_set_bool(&data, "image_status", status);
    // Raised on every call, even when the status is the same as before.
    signal_handler_signal(signals, "source_image_status", &data);
    calldata_free(&data);
}

bool obs_source_get_image_status(const obs_source_t *source)
{
    if (!source)
        return false;
    std::lock_guard<std::mutex> lock(g_imageMutex);
    const auto entry = g_imageStatus.find(source);
    return entry != g_imageStatus.end() && entry->second;
}

bool obs_property_button_group_clicked_by_name(obs_property_t *p, obs_source_t *source, const char *name)
{
    if (!p || !name)
        return false;
    const size_t count = obs_property_button_group_item_count(p);
    for (size_t i = 0; i < count; i++) {
        // Items without a name of their own go by their text.
        const char *itemName = obs_property_button_group_item_name(p, i);
        if (!itemName || !*itemName)
            itemName = obs_property_button_group_item_text(p, i);
        // The comparison is exact and case-sensitive, and the first match ends the search with
        // that click's result.
        if (itemName && std::strcmp(itemName, name) == 0)
            return tvc_property_button_group_click(p, source, i);
    }
    return false;
}
