/*
 * Keeps extra source flags beside the stock ones and carries them through saving and loading. The
 * bits in OBS_EXT_SOURCE_FLAGS_MASK live in g_flags, keyed by source address and guarded by
 * g_flagsMutex; the other bits stay with libobs. Saving merges both into the "flags" value of each
 * item. Both loaders collect the extended bits by source name in a LoadContext first, and loaded
 * puts them back before it calls the caller's callbacks.
 */
#include "obs-ext-sources.h"

#include "obs-ext-canvas.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

std::mutex g_flagsMutex;
// Entries leave the table when their source is destroyed, so an address never carries the flags
// of a source that was freed before.
std::unordered_map<const obs_source_t *, uint32_t> g_flags;

// Runs on the source's "destroy" signal, which obs_ext_source_set_flags connects when it first
// makes an entry.
void forgetSource(void *, calldata_t *data)
{
    auto *source = static_cast<obs_source_t *>(calldata_ptr(data, "source"));
    std::lock_guard<std::mutex> lock(g_flagsMutex);
    g_flags.erase(source);
}

// Lives on the stack of the loading function, which is enough because loaded is called only while
// that function runs.
struct LoadContext {
    obs_load_source_cb cb;
    obs_load_source_progress_cb progress;
    void *data;
    // The extended flags of the sources that have any, by name.
    std::unordered_map<std::string, uint32_t> savedFlags;
};

// A scene's saved filters without the one that draws its canvas, which is never saved.
void dropCanvasFilters(obs_data_t *item)
{
    // This is the item's own array, not a copy, so erasing here changes the data that gets saved.
    obs_data_array_t *filters = obs_data_get_array(item, "filters");
    // Going backwards keeps the indices right: erasing entry 1 of 3 moves entry 2 down to 1, and
    // that one has already been checked.
    for (size_t i = obs_data_array_count(filters); i > 0; --i) {
        obs_data_t *filter = obs_data_array_item(filters, i - 1);
        if (strcmp(obs_data_get_string(filter, "id"), OBS_SCENE_CANVAS_FILTER_ID) == 0)
            obs_data_array_erase(filters, i - 1);
        obs_data_release(filter);
    }
    obs_data_array_release(filters);
}

void loaded(void *param, obs_source_t *source)
{
    auto *context = static_cast<LoadContext *>(param);
    const char *name = obs_source_get_name(source);
    const auto saved = context->savedFlags.empty() ? context->savedFlags.end()
                                                   : context->savedFlags.find(name ? name : "");
    // The saved bits are added to the flags the source already has. This comes before the
    // callback, so the callback sees the complete flags.
    if (saved != context->savedFlags.end())
        obs_ext_source_set_flags(source, obs_source_get_flags(source) | saved->second);
    if (context->cb)
        context->cb(context->data, source);
    if (context->progress)
        context->progress(context->data);
}

} // namespace

void obs_ext_source_set_flags(obs_source_t *source, uint32_t flags)
{
    if (!source)
        return;
    obs_source_set_flags(source, flags & ~OBS_EXT_SOURCE_FLAGS_MASK);
    bool connect = false;
    {
        std::lock_guard<std::mutex> lock(g_flagsMutex);
        auto entry = g_flags.find(source);
        connect = entry == g_flags.end();
        // An entry stays even when its extended flags become 0, so the signal is connected just
        // once per source.
        if (connect)
            g_flags.emplace(source, flags & OBS_EXT_SOURCE_FLAGS_MASK);
        else
            entry->second = flags & OBS_EXT_SOURCE_FLAGS_MASK;
    }
    // Connected after g_flagsMutex is released: forgetSource takes that mutex from inside the
    // signal, so connecting under it would take the two locks in opposite orders.
    if (connect)
        signal_handler_connect(obs_source_get_signal_handler(source), "destroy", forgetSource, nullptr);
}

uint32_t obs_ext_source_get_flags(const obs_source_t *source)
{
    if (!source)
        return 0;
    uint32_t flags = obs_source_get_flags(source) & ~OBS_EXT_SOURCE_FLAGS_MASK;
    std::lock_guard<std::mutex> lock(g_flagsMutex);
    const auto entry = g_flags.find(source);
    if (entry != g_flags.end())
        flags |= entry->second;
    return flags;
}

obs_data_array_t *obs_ext_save_sources_filtered(obs_save_source_filter_cb cb, void *data)
{
    obs_data_array_t *array = obs_save_sources_filtered(cb, data);
    const size_t count = obs_data_array_count(array);
    for (size_t i = 0; i < count; ++i) {
        obs_data_t *item = obs_data_array_item(array, i);
        // The item holds only saved data, so the live source is looked up by name for its extended
        // flags. If none is found, the flags come back as 0 and the item keeps its own value.
        obs_source_t *source = obs_get_source_by_name(obs_data_get_string(item, "name"));
        const uint32_t extended = obs_ext_source_get_flags(source) & OBS_EXT_SOURCE_FLAGS_MASK;
        if (extended != 0)
            obs_data_set_int(item, "flags", obs_data_get_int(item, "flags") | extended);
        obs_source_release(source);
        dropCanvasFilters(item);
        obs_data_release(item);
    }
    return array;
}

namespace {

// The last entry of a name counts.
void noteSavedFlags(LoadContext &context, obs_data_t *item)
{
    const auto extended = static_cast<uint32_t>(obs_data_get_int(item, "flags")) & OBS_EXT_SOURCE_FLAGS_MASK;
    if (extended != 0)
        context.savedFlags[obs_data_get_string(item, "name")] = extended;
    else if (!context.savedFlags.empty())
        context.savedFlags.erase(obs_data_get_string(item, "name"));
}

} // namespace

void obs_load_sources(obs_data_array_t *array, obs_load_source_cb cb, obs_load_source_progress_cb progress,
                      void *private_data)
{
    LoadContext context{cb, progress, private_data, {}};
    const size_t count = obs_data_array_count(array);
    // The stock loader hands its callback the source but not its data, so the flags of all items
    // are noted before loading starts.
    for (size_t i = 0; i < count; ++i) {
        obs_data_t *item = obs_data_array_item(array, i);
        noteSavedFlags(context, item);
        obs_data_release(item);
    }
    // Three arguments select the stock loader, not this function.
    obs_load_sources(array, loaded, &context);
}

namespace {

// The defaults obs_load_source sets in the data of each source and filter it loads.
void prepareLoadDefaults(obs_data_t *data)
{
    // A default is read only where the data has no value of its own: a saved volume of 0.4 stays
    // 0.4, a missing one reads as 1.0.
    obs_data_set_default_double(data, "volume", 1.0);
    obs_data_set_default_double(data, "balance", 0.5);
    obs_data_set_default_int(data, "mixers", 0x3F);
    obs_data_set_default_int(data, "flags", 0);
    obs_data_set_default_bool(data, "enabled", true);
    obs_data_set_default_bool(data, "muted", false);
    obs_data_set_default_bool(data, "push-to-mute", false);
    obs_data_set_default_int(data, "push-to-mute-delay", 0);
    obs_data_set_default_bool(data, "push-to-talk", false);
    obs_data_set_default_int(data, "push-to-talk-delay", 0);
}

// Calls each for every element of the named array, and not at all when the array is missing. The
// element is released after the call, so each must not release it.
template <class Each>
void forEachElement(obs_data_t *data, const char *name, Each each)
{
    obs_data_array_t *array = obs_data_get_array(data, name);
    const size_t count = obs_data_array_count(array);
    for (size_t i = 0; i < count; ++i) {
        obs_data_t *element = obs_data_array_item(array, i);
        each(element);
        obs_data_release(element);
    }
    obs_data_array_release(array);
}

} // namespace

void obs_ext_prepare_source_data(obs_data_t *data)
{
    if (!data)
        return;
    prepareLoadDefaults(data);
    forEachElement(data, "filters", prepareLoadDefaults);
    const char *id = obs_data_get_string(data, "id");
    // Only scenes and groups have items, whose missing alignment is to read as top left.
    if (strcmp(id, "scene") != 0 && strcmp(id, "group") != 0)
        return;
    obs_data_t *settings = obs_data_get_obj(data, "settings");
    forEachElement(settings, "items", [](obs_data_t *item) {
        obs_data_set_default_int(item, "align", OBS_ALIGN_TOP | OBS_ALIGN_LEFT);
    });
    obs_data_release(settings);
}

// Loads count sources whose data element supplies one at a time, so the whole list need not be in
// memory at once. element hands over a reference that is released here. On false the sources made
// so far are removed again, and neither cb nor progress has been called.
bool obs_ext_load_sources_streamed(size_t count, obs_ext_source_data_cb element, void *element_data,
                                   obs_load_source_cb cb, obs_load_source_progress_cb progress, void *private_data)
{
    LoadContext context{cb, progress, private_data, {}};
    std::vector<obs_source_t *> made;
    made.reserve(count);
    bool whole = true;
    // As the stock loader: every source made first, in order, then each loaded.
    for (size_t i = 0; i < count; ++i) {
        obs_data_t *item = element(element_data, i);
        if (!item) {
            whole = false;
            break;
        }
        noteSavedFlags(context, item);
        obs_source_t *source = obs_load_source(item);
        obs_data_release(item);
        // A source that could not be made is kept as null and skipped later; it does not fail the
        // whole load.
        made.push_back(source);
        // A transition's own data is loaded by the stock loader only.
        if (source && obs_source_get_type(source) == OBS_SOURCE_TYPE_TRANSITION) {
            whole = false;
            break;
        }
    }
    if (!whole) {
        for (obs_source_t *source : made) {
            if (!source)
                continue;
            obs_source_remove(source);
            obs_source_release(source);
        }
        return false;
    }
    // Loading starts only when all sources exist, so a scene at index 0 can find a source from
    // index 3 by name.
    for (obs_source_t *source : made) {
        if (!source)
            continue;
        obs_source_load2(source);
        loaded(&context, source);
    }
    // The references are held until every source is loaded. A source that nobody else has
    // referenced by then goes away here, so cb must take its own reference to keep one.
    for (obs_source_t *source : made)
        obs_source_release(source);
    return true;
}
