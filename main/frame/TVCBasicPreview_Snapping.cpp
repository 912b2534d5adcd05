// Snapping of moved and resized items to the canvas edges and centre and to other items' edges.
#include "TVCBasicPreview.h"
#include "TVCBasicPreview_Geometry.h"

#include "TVCApplication.h"

#include <graphics/vec3.h>
#include <util/config-file.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace tvc_preview;

namespace {

constexpr float kEpsilon = 0.0001f;

// Zero doubles as "not snapped", so this tells an axis that already has an offset from one that is
// still free. An offset of 0.0001 or less leaves the axis open to the next candidate.
bool isSet(float value)
{
    return std::fabs(value) > kEpsilon;
}

config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

bool setting(const char *name)
{
    config_t *config = globalConfig();
    return config && config_get_bool(config, "BasicWindow", name);
}

// Starts inverted, the minimum at FLT_MAX and the maximum at -FLT_MAX, so the first point added
// sets both corners. Until then the corners mean nothing, which is why callers that may have added
// no point check any.
struct Bounds {
    vec2 tl;
    vec2 br;
    bool any = false;

    Bounds()
    {
        vec2_set(&tl, FLT_MAX, FLT_MAX);
        vec2_set(&br, -FLT_MAX, -FLT_MAX);
    }
    void add(const matrix4 &transform, float x, float y)
    {
        vec3 point;
        vec3_set(&point, x, y, 0.0f);
        vec3_transform(&point, &point, &transform);
        tl.x = std::min(tl.x, point.x);
        tl.y = std::min(tl.y, point.y);
        br.x = std::max(br.x, point.x);
        br.y = std::max(br.y, point.y);
        any = true;
    }
    void addUnitCorners(const matrix4 &transform)
    {
        for (const auto &corner : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}})
            add(transform, corner.first, corner.second);
    }
};

// Children are measured in the group's own space, then the four corners of their box go through
// the group's draw transform. Two opposite corners would not do once the group is rotated. The
// constant true keeps the enumeration going.
bool addSelectedBounds(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *bounds = static_cast<Bounds *>(param);
    if (obs_sceneitem_is_group(item)) {
        Bounds children;
        obs_sceneitem_group_enum_items(item, addSelectedBounds, &children);
        if (children.any) {
            matrix4 transform;
            obs_sceneitem_get_draw_transform(item, &transform);
            for (const auto &corner : {std::pair{children.tl.x, children.tl.y}, {children.br.x, children.tl.y},
                                       {children.tl.x, children.br.y}, {children.br.x, children.br.y}})
                bounds->add(transform, corner.first, corner.second);
        }
    }
    // A selected group counts with its own box as well as with its selected children.
    if (obs_sceneitem_selected(item)) {
        matrix4 box;
        obs_sceneitem_get_box_transform(item, &box);
        bounds->addUnitCorners(box);
    }
    return true;
}

struct SourceSnap {
    vec2 tl;
    vec2 br;
    float reach;
    vec2 offset;
};

// One other item's facing edges; an axis already set (screen snap or an earlier item) stays.
bool SourceSnapOffset(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *snap = static_cast<SourceSnap *>(param);
    if (obs_sceneitem_selected(item))
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    Bounds other;
    other.addUnitCorners(box);
    const vec2 &tl = snap->tl;
    const vec2 &br = snap->br;
    const vec2 &itl = other.tl;
    const vec2 &ibr = other.br;
    // Edges attract only where the two boxes share some extent on the other axis; boxes that
    // merely touch there do not count.
    const bool overlapY = tl.y < ibr.y && br.y > itl.y;
    const bool overlapX = tl.x < ibr.x && br.x > itl.x;
    vec2 &o = snap->offset;
    // The offset is the other item's edge minus the moving edge. With the selection's right edge
    // at 95, an item's left edge at 100 and a reach of 10, o.x becomes 5, and the later test of
    // the x axis is skipped.
    if (!isSet(o.x) && overlapY && std::fabs(itl.x - br.x) < snap->reach)
        o.x = itl.x - br.x;
    if (!isSet(o.y) && overlapX && std::fabs(itl.y - br.y) < snap->reach)
        o.y = itl.y - br.y;
    if (!isSet(o.x) && overlapY && std::fabs(ibr.x - tl.x) < snap->reach)
        o.x = ibr.x - tl.x;
    if (!isSet(o.y) && overlapX && std::fabs(ibr.y - tl.y) < snap->reach)
        o.y = ibr.y - tl.y;
    return true;
}

} // namespace

vec2 TVCBasicPreview::ScreenSnapOffset(const vec2 &tl, const vec2 &br) const
{
    vec2 offset;
    vec2_zero(&offset);
    config_t *config = globalConfig();
    if (!config || !config_get_bool(config, "BasicWindow", "SnappingEnabled"))
        return offset;
    const bool screen = config_get_bool(config, "BasicWindow", "ScreenSnapping");
    const bool centre = config_get_bool(config, "BasicWindow", "CenterSnapping");
    const float distance = float(config_get_double(config, "BasicWindow", "SnapDistance"));
    const float scale = previewScale();
    // The edges are in canvas units, so the distance is divided by the preview scale to feel the
    // same at every zoom: 10 at a scale of 0.5 reaches 20 units.
    const float reach = scale > 0.0f ? distance / scale : distance;
    obs_video_info ovi = {};
    vec2 canvas;
    vec2_zero(&canvas);
    if (obs_get_video_info(&ovi))
        vec2_set(&canvas, float(ovi.base_width), float(ovi.base_height));

    const auto axis = [&](float low, float high, float extent, float &out) {
        if (screen && std::fabs(low) < reach)
            out = -low;
        if (screen && !isSet(out) && std::fabs(extent - high) < reach)
            out = extent - high;
        // Centring comes last and replaces an edge snap, except for a selection about as large as
        // the canvas. On a 1920 canvas with a reach of 10, edges at 860 and 1070 have their middle
        // at 965, which gives -5.
        const float width = high - low;
        const float middle = high - width / 2.0f;
        if (centre && std::fabs(extent - width) > reach && std::fabs(extent / 2.0f - middle) < reach)
            out = extent / 2.0f - middle;
    };
    axis(tl.x, br.x, canvas.x, offset.x);
    axis(tl.y, br.y, canvas.y, offset.y);
    return offset;
}

// The planned move comes in as delta and is corrected in place. The bounds are shifted by it
// first, so snapping is judged where the selection would land.
void TVCBasicPreview::SnapMoveOffset(vec2 &delta)
{
    OBSScene scene = currentScene();
    if (!scene)
        return;
    Bounds selection;
    obs_scene_enum_items(scene, addSelectedBounds, &selection);
    if (!selection.any)
        return;
    vec2_add(&selection.tl, &selection.tl, &delta);
    vec2_add(&selection.br, &selection.br, &delta);
    const vec2 screen = ScreenSnapOffset(selection.tl, selection.br);

    if (!setting("SnappingEnabled"))
        return;
    if (!setting("SourceSnapping")) {
        vec2_add(&delta, &delta, &screen);
        return;
    }
    config_t *config = globalConfig();
    const float scale = previewScale();
    const float distance = float(config_get_double(config, "BasicWindow", "SnapDistance"));
    // Starting from the screen offset gives the canvas priority, while an axis it left free can
    // still catch on another item.
    SourceSnap snap = {selection.tl, selection.br, scale > 0.0f ? distance / scale : distance, screen};
    obs_scene_enum_items(scene, SourceSnapOffset, &snap);
    if (isSet(snap.offset.x) || isSet(snap.offset.y))
        vec2_add(&delta, &delta, &snap.offset);
    else
        vec2_add(&delta, &delta, &screen);
}

void TVCBasicPreview::SnapResizeEdges(vec2 &tl, vec2 &br)
{
    Bounds mapped;
    for (const auto &corner : {std::pair{tl.x, tl.y}, {br.x, tl.y}, {tl.x, br.y}, {br.x, br.y}})
        mapped.add(itemToScreen, corner.first, corner.second);
    const vec2 offset = ScreenSnapOffset(mapped.tl, mapped.br);

    vec3 corner;
    vec3_set(&corner, tl.x, tl.y, 0.0f);
    vec3_transform(&corner, &corner, &itemToScreen);
    corner.x += offset.x;
    corner.y += offset.y;
    // The offset is known on the screen but the edges are kept in item space. Moving one corner by
    // it there and mapping the corner back expresses the same shift along the item's own axes,
    // rotation included.
    vec3_transform(&corner, &corner, &screenToItem);
    const float ox = corner.x - tl.x;
    const float oy = corner.y - tl.y;

    // Only the edges named by the handle move, so the opposite ones stay put. A corner handle
    // carries one bit for each axis and takes both corrections.
    if (stretchHandle & kLeft)
        tl.x += ox;
    else if (stretchHandle & kRight)
        br.x += ox;
    if (stretchHandle & kTop)
        tl.y += oy;
    else if (stretchHandle & kBottom)
        br.y += oy;
}
