/*
 * Copies chosen filters from one source to another and looks for a filter type on a source.
 * Copying runs in two passes: the enumeration only collects the accepted filters, and the
 * duplicates are made and attached after it has ended. Each name is settled against dst just
 * before its copy is added, so copies added earlier count as taken.
 */
#include "obs-ext-filters.h"

#include "obs-ext-canvas.h"

#include <obs.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string freeFilterName(obs_source_t *dst, const char *name)
{
    std::string candidate = name ? name : "";
    // The number goes on the original name each time: with "Blur" and "Blur 2" taken, the result
    // is "Blur 3".
    for (int n = 2;; ++n) {
        OBSSourceAutoRelease taken = obs_source_get_filter_by_name(dst, candidate.c_str());
        if (!taken)
            return candidate;
        candidate = std::string(name ? name : "") + " " + std::to_string(n);
    }
}

} // namespace

void obs_source_copy_filters_with_callback(obs_source_t *dst, obs_source_t *src, obs_copy_filter_cb cb,
                                           void *param)
{
    if (!dst || !src || dst == src)
        return;

    struct Walk {
        obs_copy_filter_cb cb;
        void *param;
        // Holds references, so the filters stay alive between the enumeration and the duplication.
        std::vector<OBSSource> filters;
    } walk{cb, param, {}};
    // Stock enumeration runs in the order the filters apply, which the copies keep.
    obs_source_enum_filters(
        src,
        [](obs_source_t *, obs_source_t *filter, void *data) {
            auto *w = static_cast<Walk *>(data);
            // The filter that draws a scene's canvas belongs to its scene alone.
            if (!obs_filter_is_scene_canvas(filter) && (!w->cb || w->cb(w->param, filter)))
                w->filters.emplace_back(filter);
        },
        &walk);

    for (const OBSSource &filter : walk.filters) {
        const std::string name = freeFilterName(dst, obs_source_get_name(filter));
        OBSSourceAutoRelease copy = obs_source_duplicate(filter, name.c_str(), true);
        if (!copy)
            continue;
        // Set before the copy is attached, so a filter switched off on src arrives switched off.
        obs_source_set_enabled(copy, obs_source_enabled(filter));
        obs_source_filter_add(dst, copy);
    }
}

bool obs_source_filter_valid(obs_source_t *source, const char *id)
{
    if (!source || !id)
        return false;
    struct Find {
        const char *id;
        bool found;
    } find{id, false};
    obs_source_enum_filters(
        source,
        [](obs_source_t *, obs_source_t *filter, void *data) {
            auto *f = static_cast<Find *>(data);
            const char *filterId = obs_source_get_unversioned_id(filter);
            // The callback cannot stop the enumeration, so a match has to survive the filters that
            // follow it.
            f->found = f->found || (filterId && std::strcmp(filterId, f->id) == 0);
        },
        &find);
    return find.found;
}
