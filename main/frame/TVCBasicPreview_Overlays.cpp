// The preview's two overlays, drawn on the graphics thread: the overflow pattern of items that
// reach outside the canvas, and the editing frames, handles, guides and selection rectangle,
// each gathered over all items and drawn in one batch.
#include "TVCBasicPreview.h"
#include "TVCBasicPreview_Geometry.h"
#include "TVCOverlayBatch.h"
#include "TexturedQuadEffect.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "obs-ext.h"
#include "platform-helpers.h"

#include <graphics/vec4.h>
#include <util/bmem.h>
#include <util/config-file.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace tvc_preview;

namespace {

vec4 rgba(float r, float g, float b, float a)
{
    vec4 color;
    vec4_set(&color, r, g, b, a);
    return color;
}

const vec4 kSelectionColor = rgba(0.937f, 0.988f, 0.208f, 1.0f);
const vec4 kCropColor = rgba(0.765f, 0.255f, 0.318f, 1.0f);
const vec4 kHoverColor = rgba(0.0f, 0.569f, 1.0f, 1.0f);
const vec4 kRectFillColor = rgba(0.7f, 0.7f, 0.7f, 0.5f);
const vec4 kRectBorderColor = rgba(1.0f, 1.0f, 1.0f, 1.0f);

bool windowSetting(const char *name)
{
    auto *app = TVCApplication::Get();
    config_t *config = app ? app->GlobalConfig() : nullptr;
    return config && config_get_bool(config, "BasicWindow", name);
}

// Each corner of the unit square survives the trip through the box and back within 0.01: the
// round trip of boxPoint, with the transforms worked out here rather than by libobs's calls.
bool boxDrawable(const matrix4 &box)
{
    matrix4 inverse;
    if (!matrix4_inv(&inverse, &box))
        return false;
    for (const auto &corner : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
        const vec3 point = overlayPoint(box, corner.first, corner.second);
        const vec3 inner = overlayPoint(inverse, point.x, point.y);
        const vec3 back = overlayPoint(box, inner.x, inner.y, inner.z);
        if (!(std::fabs(back.x - point.x) <= 0.01f && std::fabs(back.y - point.y) <= 0.01f)
            || std::fabs(inner.x - corner.first) > 0.01f || std::fabs(inner.y - corner.second) > 0.01f)
            return false;
    }
    return true;
}

// A line of thickness pixels along the segment, thickened toward the inside of the unit square.
void edgeLineCorners(float x1, float y1, float x2, float y2, float thickness, const vec2 &scale, vec2 (&corners)[4])
{
    const float ySide = y1 == y2 ? (y1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    const float xSide = x1 == x2 ? (x1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    const float dx = xSide * thickness / scale.x;
    const float dy = ySide * thickness / scale.y;
    vec2_set(&corners[0], x1, y1);
    vec2_set(&corners[1], x1 + dx, y1 + dy);
    vec2_set(&corners[2], x2 + dx, y2 + dy);
    vec2_set(&corners[3], x2, y2);
}

struct ItemsRead {
    TVCOverlayInputs *inputs;
    std::vector<std::pair<OBSWeakSource, bool>> *sources;
    bool hasGroup;
};

// Everything of the scene's items that their overlays are gathered from, each group's children
// after it.
bool AddItemInputs(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *read = static_cast<ItemsRead *>(param);
    TVCOverlayInputs &inputs = *read->inputs;
    obs_source_t *source = obs_sceneitem_get_source(item);
    const bool group = obs_sceneitem_is_group(item);
    const bool invisible = obs_source_invisible_on_main_view(source);
    if (obs_source_invisible_on_main_view_by_type(source))
        read->sources->emplace_back(OBSGetWeakRef(source), invisible);
    read->hasGroup = read->hasGroup || group;
    inputs.add(item);
    inputs.add(source);
    inputs.add(uint32_t(obs_sceneitem_locked(item)) | uint32_t(obs_sceneitem_visible(item)) << 1
               | uint32_t(obs_sceneitem_selected(item)) << 2 | uint32_t(hasVideo(item)) << 3
               | uint32_t(invisible) << 4 | uint32_t(group) << 5);
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    inputs.add(box);
    vec2 boxScale;
    obs_sceneitem_get_box_scale(item, &boxScale);
    inputs.add(boxScale);
    obs_sceneitem_crop crop;
    obs_sceneitem_get_crop(item, &crop);
    inputs.add(crop);
    inputs.add(uint32_t(obs_sceneitem_get_bounds_type(item)));
    if (group) {
        matrix4 transform;
        obs_sceneitem_get_draw_transform(item, &transform);
        inputs.add(transform);
        obs_sceneitem_group_enum_items(item, AddItemInputs, param);
        // The group's children end here.
        inputs.add(uint32_t(~0u));
    }
    return true;
}

// A group's children are gathered in the group's own space.
void gatherChildren(obs_sceneitem_t *group, bool (*gather)(obs_scene_t *, obs_sceneitem_t *, void *), void *param)
{
    matrix4 transform;
    obs_sceneitem_get_draw_transform(group, &transform);
    gs_matrix_push();
    gs_matrix_mul(&transform);
    obs_sceneitem_group_enum_items(group, gather, param);
    gs_matrix_pop();
}

struct OverflowPass {
    TVCOverlayBatch *batch;
    bool alwaysVisible;
    bool selectionHidden;
    // The canvas, which the main texture covers right after: the pattern is gathered outside it.
    float canvasCX;
    float canvasCY;
};

struct FramePass {
    TVCOverlayBatch *batch;
    const std::vector<OBSSceneItem> *hovered;
    bool multipleSelection;
    float previewCX;
    float previewCY;
};

} // namespace

// A border of thickness pixels inside the unit square scaled by scale: its four sides.
void TVCBasicPreview::DrawFrameRect(TVCOverlayBatch &batch, float thickness, const vec2 &scale, const vec4 &color)
{
    const float tx = thickness / scale.x;
    const float ty = thickness / scale.y;
    batch.addRect(0.0f, 0.0f, tx, 1.0f, color);
    batch.addRect(0.0f, 1.0f - ty, 1.0f, 1.0f, color);
    batch.addRect(1.0f - tx, 0.0f, 1.0f, 1.0f, color);
    batch.addRect(0.0f, 0.0f, 1.0f, ty, color);
}

void TVCBasicPreview::DrawEdgeLine(TVCOverlayBatch &batch, float x1, float y1, float x2, float y2, float thickness,
                                   const vec2 &scale, const vec4 &color)
{
    vec2 corners[4];
    edgeLineCorners(x1, y1, x2, y2, thickness, scale, corners);
    batch.addQuad(corners, color);
}

// A 7 x 7 pixel square at the box point (x, y) of the matrix.
void TVCBasicPreview::DrawHandleSquare(TVCOverlayBatch &batch, const matrix4 &matrix, float x, float y,
                                       const vec4 &color)
{
    const vec3 pos = overlayPoint(matrix, x, y);
    const float left = pos.x + ((x == 1.0f || x == 0.5f) ? -4.0f : -3.0f);
    const float top = pos.y + ((y == 1.0f || y == 0.5f) ? -4.0f : -3.0f);
    batch.addWorldRect(left, top, left + 7.0f, top + 7.0f, color);
}

// The selection rectangle between two points in pixels: its fill and a border of 2 pixels.
void TVCBasicPreview::DrawSelectionRectangle(TVCOverlayBatch &batch, float x1, float y1, float x2, float y2)
{
    x1 = std::round(x1);
    y1 = std::round(y1);
    x2 = std::round(x2);
    y2 = std::round(y2);
    gs_matrix_push();
    gs_matrix_identity();
    gs_matrix_translate3f(x1, y1, 0.0f);
    gs_matrix_scale3f(x2 - x1, y2 - y1, 1.0f);
    batch.addRect(0.0f, 0.0f, 1.0f, 1.0f, kRectFillColor);
    if (x1 != x2 && y1 != y2) {
        vec2 border;
        vec2_set(&border, std::fabs(x2 - x1), std::fabs(y2 - y1));
        DrawFrameRect(batch, 2.0f, border, kRectBorderColor);
    }
    gs_matrix_pop();
}

bool TVCBasicPreview::DrawItemOverflow(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const auto *pass = static_cast<OverflowPass *>(param);
    if (obs_sceneitem_locked(item) || !hasVideo(item))
        return true;
    if (!pass->selectionHidden && !obs_sceneitem_visible(item))
        return true;
    if (obs_sceneitem_is_group(item))
        gatherChildren(item, DrawItemOverflow, param);
    if (!pass->alwaysVisible && !obs_sceneitem_selected(item))
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    vec2 corners[4];
    vec2_set(&corners[0], 0.0f, 0.0f);
    vec2_set(&corners[1], 1.0f, 0.0f);
    vec2_set(&corners[2], 1.0f, 1.0f);
    vec2_set(&corners[3], 0.0f, 1.0f);
    gs_matrix_push();
    gs_matrix_mul(&box);
    // A box inside the canvas has no pattern, drawable or not: the cheaper test first.
    if (!pass->batch->liesInside(corners, pass->canvasCX, pass->canvasCY) && boxDrawable(box)) {
        // The pattern repeats every 96 canvas pixels along the box's sides.
        const float su = box.x.x / 96.0f;
        const float sv = box.y.y / 96.0f;
        vec2 uvs[4];
        vec2_set(&uvs[0], 0.0f, 0.0f);
        vec2_set(&uvs[1], su, 0.0f);
        vec2_set(&uvs[2], su, sv);
        vec2_set(&uvs[3], 0.0f, sv);
        pass->batch->addTexturedQuadOutside(corners, uvs, pass->canvasCX, pass->canvasCY);
    }
    gs_matrix_pop();
    return true;
}

bool TVCBasicPreview::DrawItemFrame(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const auto *pass = static_cast<FramePass *>(param);
    TVCOverlayBatch &batch = *pass->batch;
    if (obs_sceneitem_locked(item) || !hasVideo(item)
        || obs_source_invisible_on_main_view(obs_sceneitem_get_source(item)))
        return true;
    if (obs_sceneitem_is_group(item))
        gatherChildren(item, DrawItemFrame, param);
    const bool hovered = std::find(pass->hovered->begin(), pass->hovered->end(), item) != pass->hovered->end();
    const bool selected = obs_sceneitem_selected(item);
    if (!hovered && !selected)
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (!boxDrawable(box))
        return true;

    matrix4 current;
    gs_matrix_get(&current);
    vec2 boxScale;
    obs_sceneitem_get_box_scale(item, &boxScale);
    boxScale.x *= current.x.x;
    boxScale.y *= current.y.y;

    gs_matrix_push();
    gs_matrix_mul(&box);

    obs_sceneitem_crop crop;
    obs_sceneitem_get_crop(item, &crop);
    const bool cropped = obs_sceneitem_get_bounds_type(item) == OBS_BOUNDS_NONE
                         && (crop.left > 0 || crop.top > 0 || crop.right > 0 || crop.bottom > 0);
    if (cropped) {
        const struct {
            float x1, y1, x2, y2;
            int cut;
        } edges[] = {{0.0f, 0.0f, 0.0f, 1.0f, crop.left},
                     {0.0f, 0.0f, 1.0f, 0.0f, crop.top},
                     {1.0f, 0.0f, 1.0f, 1.0f, crop.right},
                     {0.0f, 1.0f, 1.0f, 1.0f, crop.bottom}};
        for (const auto &edge : edges)
            DrawEdgeLine(batch, edge.x1, edge.y1, edge.x2, edge.y2, 1.0f, boxScale,
                        hovered && !selected ? kHoverColor : edge.cut > 0 ? kCropColor : kSelectionColor);
        if (!selected) {
            gs_matrix_pop();
            return true;
        }
    } else {
        DrawFrameRect(batch, 1.0f, boxScale, selected ? kSelectionColor : kHoverColor);
        if (!selected) {
            gs_matrix_pop();
            return true;
        }
    }

    matrix4 boxMatrix;
    gs_matrix_get(&boxMatrix);
    for (const auto &point : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
                              {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}})
        DrawHandleSquare(batch, boxMatrix, point.first, point.second, kSelectionColor);

    if (!pass->multipleSelection) {
        // The guides to the canvas edges stop at the canvas, as a viewport of its size would.
        const float length = 32767.0f / std::min(std::fabs(boxScale.x), std::fabs(boxScale.y));
        const struct {
            float x1, y1, x2, y2;
        } guides[] = {{0.5f, 0.0f, 0.5f, -length},
                      {0.5f, 1.0f, 0.5f, length},
                      {1.0f, 0.5f, length, 0.5f},
                      {0.0f, 0.5f, -length, 0.5f}};
        for (const auto &guide : guides) {
            vec2 corners[4];
            edgeLineCorners(guide.x1, guide.y1, guide.x2, guide.y2, 1.0f, boxScale, corners);
            batch.addClippedQuad(corners, kSelectionColor, pass->previewCX, pass->previewCY);
        }
    }
    gs_matrix_pop();
    return true;
}

namespace {

// The texture's pixels as they are: each pixel of the display samples its own texel's centre.
const char *const kOverlayTexturePixels = R"(
float4 PSDraw(VertInOut vert_in) : TARGET
{
    return image.Sample(tex_sampler, vert_in.uv);
}
)";

const char *const kItemSignals[] = {"item_add",     "item_remove", "reorder",       "refresh",       "item_visible",
                                    "item_locked", "item_select", "item_deselect", "item_transform"};

} // namespace

void TVCBasicPreview::MarkItemsStale(void *data, calldata_t *)
{
    static_cast<std::atomic<uint32_t> *>(data)->fetch_add(1);
}

void TVCBasicPreview::watchScene(obs_source_t *source)
{
    if (sceneEdits) {
        // Disconnected while it is held alive. A scene already on its way out may still signal
        // into the counter, so its counter is kept until the process ends (a few bytes each).
        if (OBSSourceAutoRelease old = obs_weak_source_get_source(watchedScene)) {
            signal_handler_t *handler = obs_source_get_signal_handler(old);
            for (const char *signal : kItemSignals)
                signal_handler_disconnect(handler, signal, MarkItemsStale, sceneEdits);
            delete sceneEdits;
        } else {
            static std::mutex keptLock;
            static std::vector<std::unique_ptr<std::atomic<uint32_t>>> kept;
            std::lock_guard<std::mutex> guard(keptLock);
            kept.emplace_back(sceneEdits);
        }
        sceneEdits = nullptr;
    }
    watchedScene = OBSGetWeakRef(source);
    watchedSceneSource = source;
    itemsReadValid = false;
    if (!source)
        return;
    sceneEdits = new std::atomic<uint32_t>(0);
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    for (const char *signal : kItemSignals)
        signal_handler_connect(handler, signal, MarkItemsStale, sceneEdits);
}

bool TVCBasicPreview::itemsReadHolds(obs_scene_t *scene)
{
    obs_source_t *source = scene ? obs_scene_get_source(scene) : nullptr;
    // An expired scene may have left its address to a new one.
    if (source != watchedSceneSource || (source && obs_weak_source_expired(watchedScene)))
        watchScene(source);
    if (!itemsReadValid || itemsReadHasGroup || sceneEdits->load() != itemsReadEdits
        || obs_main_view_invisibility_changes() != itemsReadInvisibility)
        return false;
    for (const auto &[weak, invisible] : itemsReadSources) {
        OBSSourceAutoRelease itemSource = obs_weak_source_get_source(weak);
        if (!itemSource || obs_source_invisible_on_main_view(itemSource) != invisible)
            return false;
    }
    return true;
}

// The inputs both passes share: the scene, its items, the scale and the matrix the pass starts
// from. The items are read at most once a frame for the scene, and only when something of
// theirs may have changed since the last read.
TVCOverlayInputs TVCBasicPreview::sceneInputs(obs_scene_t *scene, float scale)
{
    if (!frameItemsRead || frameItemsScene != scene) {
        if (!itemsReadHolds(scene)) {
            // Taken before the read: a change during it marks the next frame's read stale.
            itemsReadEdits = sceneEdits ? sceneEdits->load() : 0;
            itemsReadInvisibility = obs_main_view_invisibility_changes();
            TVCOverlayInputs items;
            itemsReadSources.clear();
            ItemsRead read = {&items, &itemsReadSources, false};
            if (scene)
                obs_scene_enum_items(scene, AddItemInputs, &read);
            itemsReadHasGroup = read.hasGroup;
            itemsReadValid = sceneEdits != nullptr;
            if (!(items == frameItems)) {
                frameItems = std::move(items);
                ++itemsGeneration;
            }
        }
        frameItemsScene = scene;
        frameItemsRead = true;
    }
    TVCOverlayInputs inputs;
    inputs.add(itemsGeneration);
    inputs.add(scene);
    inputs.add(scale);
    matrix4 current;
    gs_matrix_get(&current);
    inputs.add(current);
    return inputs;
}

void TVCBasicPreview::SetOverlayView(float left, float top, float right, float bottom)
{
    frameItemsRead = false;
    overflowBatch.setView(left, top, right, bottom);
    editingBatch.setView(left, top, right, bottom);
}

bool TVCBasicPreview::GatherOverflow(obs_scene_t *scene, float scale, bool &changed)
{
    if (locked || !scene || windowSetting("OverflowHidden"))
        return false;
    if (!overflow) {
        std::string path;
        if (GetDataFilePath("images/overflow.png", path))
            overflow = gs_texture_create_from_file(path.c_str());
        if (!overflow)
            return false;
    }
    TVCMainWindow *main = m_main.load();
    if (!main)
        return false;
    OverflowPass pass = {&overflowBatch, windowSetting("OverflowAlwaysVisible"), windowSetting("OverflowSelectionHidden"),
                         float(main->previewCanvasCX()), float(main->previewCanvasCY())};
    // Gathered again only when something it comes from changed since the last frame.
    TVCOverlayInputs inputs = sceneInputs(scene, scale);
    inputs.add(pass.alwaysVisible);
    inputs.add(pass.selectionHidden);
    inputs.add(pass.canvasCX);
    inputs.add(pass.canvasCY);
    if (!overflowBatch.sameInputs(std::move(inputs))) {
        changed = true;
        gs_matrix_push();
        gs_matrix_scale3f(scale, scale, 1.0f);
        obs_scene_enum_items(scene, DrawItemOverflow, &pass);
        gs_matrix_pop();
    }
    return true;
}

void TVCBasicPreview::DrawOverflow()
{
    // Every item's pattern in one draw: the texture coordinates carry each item's repeat.
    gs_effect_t *repeat = obs_get_base_effect(OBS_EFFECT_REPEAT);
    gs_effect_set_texture(gs_effect_get_param_by_name(repeat, "image"), overflow);
    vec2 unit;
    vec2_set(&unit, 1.0f, 1.0f);
    gs_effect_set_vec2(gs_effect_get_param_by_name(repeat, "scale"), &unit);
    overflowBatch.draw(repeat, "Draw");
}

bool TVCBasicPreview::GatherSceneEditing(obs_scene_t *scene, float scale, bool &changed)
{
    // The draw pen's bar keeps the preview locked while it shows.
    if (locked)
        return false;
    TVCMainWindow *main = m_main.load();
    // Copied before any walk takes the scene's lock, so this thread never waits on the mutex
    // while holding it.
    const std::vector<OBSSceneItem> hovered = hoveredItemsCopy();
    const DrawnSelection box = drawnSelectionCopy();
    FramePass pass = {&editingBatch, &hovered, false, 0.0f, 0.0f};
    if (scene && main) {
        pass.previewCX = float(main->previewCanvasCX());
        pass.previewCY = float(main->previewCanvasCY());
    }
    // Gathered again only when something it comes from changed since the last frame.
    TVCOverlayInputs inputs = sceneInputs(scene, scale);
    for (const OBSSceneItem &item : hovered)
        inputs.add(item.Get());
    inputs.add(uint32_t(hovered.size()));
    inputs.add(pass.previewCX);
    inputs.add(pass.previewCY);
    inputs.add(box.shown);
    if (box.shown) {
        inputs.add(box.from);
        inputs.add(box.to);
    }
    if (editingBatch.sameInputs(std::move(inputs)))
        return true;
    changed = true;
    if (scene) {
        pass.multipleSelection = countSelected(scene) > 1;
        gs_matrix_push();
        gs_matrix_scale3f(scale, scale, 1.0f);
        obs_scene_enum_items(scene, DrawItemFrame, &pass);
        gs_matrix_pop();
    }
    if (box.shown)
        DrawSelectionRectangle(editingBatch, box.from.x * scale, box.from.y * scale, box.to.x * scale,
                               box.to.y * scale);
    return true;
}

void TVCBasicPreview::DrawSceneEditing()
{
    // Frames, handles, guides and the selection box of every item in one draw, each vertex with
    // its own colour, in the order they were gathered.
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    vec4 white;
    vec4_set(&white, 1.0f, 1.0f, 1.0f, 1.0f);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &white);
    editingBatch.draw(solid, "SolidColored");
}

void TVCBasicPreview::GatherOverlayTiles(float left, float top, uint32_t width, uint32_t height, bool overflowDrawn,
                                         bool editingDrawn)
{
    // llvmpipe bins the display in tiles of 64 pixels: a tile none of the drawn rows reach
    // costs nothing.
    constexpr uint32_t kTile = 64;
    const uint32_t columns = (width + kTile - 1) / kTile;
    const uint32_t rows = (height + kTile - 1) / kTile;
    std::vector<bool> reached(size_t(columns) * rows, false);
    const auto mark = [&](const TVCOverlayBatch &batch) {
        const auto &points = batch.points();
        for (size_t i = 0; i + 2 < points.size(); i += 3) {
            const vec3 &a = points[i];
            const vec3 &b = points[i + 1];
            const vec3 &c = points[i + 2];
            const float x1 = std::min({a.x, b.x, c.x}) - left;
            const float x2 = std::max({a.x, b.x, c.x}) - left;
            const float y1 = std::min({a.y, b.y, c.y}) - top;
            const float y2 = std::max({a.y, b.y, c.y}) - top;
            if (x2 < 0.0f || y2 < 0.0f || x1 >= float(width) || y1 >= float(height))
                continue;
            const uint32_t c1 = uint32_t(std::max(0.0f, x1)) / kTile;
            const uint32_t c2 = std::min(uint32_t(x2) / kTile, columns - 1);
            const uint32_t r1 = uint32_t(std::max(0.0f, y1)) / kTile;
            const uint32_t r2 = std::min(uint32_t(y2) / kTile, rows - 1);
            for (uint32_t r = r1; r <= r2; ++r)
                for (uint32_t col = c1; col <= c2; ++col)
                    reached[size_t(r) * columns + col] = true;
        }
    };
    if (overflowDrawn)
        mark(overflowBatch);
    if (editingDrawn)
        mark(editingBatch);

    overlayTextureTiles.clear();
    gs_matrix_push();
    gs_matrix_identity();
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t col = 0; col < columns;) {
            if (!reached[size_t(r) * columns + col]) {
                ++col;
                continue;
            }
            uint32_t end = col;
            while (end < columns && reached[size_t(r) * columns + end])
                ++end;
            const float x1 = float(col * kTile);
            const float x2 = float(std::min(end * kTile, width));
            const float y1 = float(r * kTile);
            const float y2 = float(std::min((r + 1) * kTile, height));
            vec2 corners[4];
            vec2 uvs[4];
            vec2_set(&corners[0], left + x1, top + y1);
            vec2_set(&corners[1], left + x2, top + y1);
            vec2_set(&corners[2], left + x2, top + y2);
            vec2_set(&corners[3], left + x1, top + y2);
            const float v1 = 1.0f - y1 / float(height);
            const float v2 = 1.0f - y2 / float(height);
            vec2_set(&uvs[0], x1 / float(width), v1);
            vec2_set(&uvs[1], x2 / float(width), v1);
            vec2_set(&uvs[2], x2 / float(width), v2);
            vec2_set(&uvs[3], x1 / float(width), v2);
            overlayTextureTiles.addTexturedQuad(corners, uvs);
            col = end;
        }
    }
    gs_matrix_pop();
}

void TVCBasicPreview::DrawOverlays(obs_scene_t *scene, float scale, float left, float top, uint32_t width,
                                   uint32_t height)
{
    bool changed = false;
    const bool drawsOverflow = GatherOverflow(scene, scale, changed) && !overflowBatch.empty();
    const bool drawsEditing = GatherSceneEditing(scene, scale, changed) && !editingBatch.empty();
    overlaysFromTexture = false;
    if (changed)
        overlayTextureValid = false;
    if (!drawsOverflow && !drawsEditing)
        return;
    const auto drawBatches = [&] {
        if (drawsOverflow)
            DrawOverflow();
        if (drawsEditing)
            DrawSceneEditing();
    };
    const bool srgbWrites = gs_framebuffer_srgb_enabled();
    const bool holds = overlayTextureValid && !srgbWrites && overlayTextureOverflow == drawsOverflow
                       && overlayTextureEditing == drawsEditing && overlayTextureCX == width
                       && overlayTextureCY == height;
    // A frame whose overlays changed (every frame of a drag) draws them as they are; the texture
    // is drawn of them in the first frame that repeats the one before. It holds the display's own
    // values, so not with the sRGB writes on.
    if (!holds) {
        // A texture drawn of other overlays, or of another size, is stale as well.
        if (changed || overlayTextureValid || width == 0 || height == 0 || srgbWrites) {
            overlayTextureValid = false;
            drawBatches();
            return;
        }
        if (!overlayTexture)
            overlayTexture = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
        gs_texrender_reset(overlayTexture);
        if (!overlayTexture || !gs_texrender_begin(overlayTexture, width, height)) {
            drawBatches();
            return;
        }
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        // Upside down: libobs turns a render target's rows over, and drawn so its pixels are
        // laid out as the display's, where an edge through the middle of a pixel row takes the
        // display's side of it. The tiles read the texture from its bottom row up.
        gs_ortho(left, left + float(width), top + float(height), top, -100.0f, 100.0f);
        // The colours blended in as the display blends them, the alpha added up as cover: the
        // texture holds them premultiplied.
        gs_blend_state_push();
        gs_enable_blending(true);
        gs_blend_function_separate(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA, GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
        drawBatches();
        gs_blend_state_pop();
        gs_texrender_end(overlayTexture);
        overlayTextureValid = true;
        overlayTextureOverflow = drawsOverflow;
        overlayTextureEditing = drawsEditing;
        overlayTextureCX = width;
        overlayTextureCY = height;
        GatherOverlayTiles(left, top, width, height, drawsOverflow, drawsEditing);
    }

    gs_texture_t *texture = gs_texrender_get_texture(overlayTexture);
    if (!overlayTextureEffect && !overlayTextureEffectFailed) {
        char *error = nullptr;
        overlayTextureEffect = gs_effect_create(TexturedQuadEffect("Point", kOverlayTexturePixels).c_str(), "overlay-texture", &error);
        overlayTextureEffectFailed = !overlayTextureEffect;
        bfree(error);
    }
    gs_effect_t *effect = overlayTextureEffect ? overlayTextureEffect : obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
    gs_blend_state_push();
    gs_enable_blending(true);
    gs_blend_function_separate(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA, GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    overlayTextureTiles.draw(effect, "Draw");
    gs_blend_state_pop();
    overlaysFromTexture = true;
}
