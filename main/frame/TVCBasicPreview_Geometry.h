#pragma once
// Small geometry shared by the preview's editing, snapping and drawing.

#include <graphics/matrix4.h>
#include <graphics/vec3.h>
#include <obs.h>

#include <cmath>

namespace tvc_preview {

// Edge bits of a handle code.
constexpr uint32_t kLeft = 1;
constexpr uint32_t kRight = 2;
constexpr uint32_t kTop = 4;
constexpr uint32_t kBottom = 8;

inline bool hasVideo(obs_sceneitem_t *item)
{
    return (obs_source_get_output_flags(obs_sceneitem_get_source(item)) & OBS_SOURCE_VIDEO) != 0;
}

// Maps a canvas point into the box's unit square with the box's inverse; false when the result
// does not map back within 0.01.
inline bool boxPoint(const matrix4 &box, const matrix4 &inverse, const vec2 &pos, vec3 &inner)
{
    vec3 point;
    vec3_set(&point, pos.x, pos.y, 0.0f);
    vec3_transform(&inner, &point, &inverse);
    vec3 back;
    vec3_transform(&back, &inner, &box);
    return std::fabs(back.x - point.x) <= 0.01f && std::fabs(back.y - point.y) <= 0.01f;
}

// The same, false also when the box cannot be inverted.
inline bool boxPoint(const matrix4 &box, const vec2 &pos, vec3 &inner)
{
    matrix4 inverse;
    return matrix4_inv(&inverse, &box) && boxPoint(box, inverse, pos, inner);
}

// Selected items with video that are not locked, groups entered and counted themselves.
inline int countSelected(obs_scene_t *scene)
{
    int count = 0;
    const auto visit = [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
        auto *total = static_cast<int *>(param);
        if (obs_sceneitem_is_group(item)) {
            obs_sceneitem_group_enum_items(
                item,
                [](obs_scene_t *, obs_sceneitem_t *child, void *inner) {
                    if (obs_sceneitem_selected(child) && !obs_sceneitem_locked(child) && hasVideo(child))
                        ++*static_cast<int *>(inner);
                    return true;
                },
                total);
        }
        if (obs_sceneitem_selected(item) && !obs_sceneitem_locked(item) && hasVideo(item))
            ++*total;
        return true;
    };
    obs_scene_enum_items(scene, visit, &count);
    return count;
}

} // namespace tvc_preview
