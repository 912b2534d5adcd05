// The preview's editing model: hit tests, click and rectangle selection, handle grabs, moving,
// resizing with the aspect kept, and cropping.
#include "TVCBasicPreview.h"
#include "TVCBasicPreview_Geometry.h"

#include "TVCMainWindow.h"

#include <graphics/vec3.h>

#include <algorithm>
#include <cmath>

using namespace tvc_preview;

namespace {

// Pi / 180: libobs keeps an item's rotation in degrees, while the matrix calls take radians.
constexpr float kDegToRad = 0.017453292f;

// The order settles ties: findHandle replaces a hit only by a strictly nearer one, so of two
// equally near handles the earlier entry wins.
const ItemHandle kHandles[] = {ItemHandle::TopLeft,    ItemHandle::TopCenter,  ItemHandle::TopRight,
                               ItemHandle::CenterLeft, ItemHandle::CenterRight, ItemHandle::BottomLeft,
                               ItemHandle::BottomCenter, ItemHandle::BottomRight};

// The handle's place in the item's unit square, read from its edge bits. TopRight is 6 = 4 + 2,
// which gives (1, 0); TopCenter is 4 alone, which gives (0.5, 0).
vec2 handlePoint(ItemHandle handle)
{
    const uint32_t code = uint32_t(handle);
    vec2 point;
    vec2_set(&point, (code & kLeft) ? 0.0f : (code & kRight) ? 1.0f : 0.5f,
             (code & kTop) ? 0.0f : (code & kBottom) ? 1.0f : 0.5f);
    return point;
}

// The walk's test of one item box against a point: the round trip through the inverse lands
// back within 0.01, and the unit-square point lies in [0, 1].
bool pointInBox(const matrix4 &box, const vec2 &pos)
{
    vec3 inner;
    return boxPoint(box, pos, inner) && inner.x >= 0.0f && inner.x <= 1.0f && inner.y >= 0.0f && inner.y <= 1.0f;
}

struct HitSearch {
    vec2 pos;
    bool selectBelow;
    OBSSceneItem found;
};

// libobs walks a scene from the bottom up, so overwriting found leaves the topmost hit. With
// selectBelow the walk stops at a selected item once something beneath it was hit. With A, B and C
// stacked upwards under the mouse, repeated clicks select C, B, A and then C again.
bool findItemAt(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *search = static_cast<HitSearch *>(param);
    if (!hasVideo(item) || obs_sceneitem_locked(item))
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (!pointInBox(box, search->pos))
        return true;
    if (search->selectBelow && obs_sceneitem_selected(item)) {
        if (search->found)
            return false;
        // The selected item is the lowest one hit, so nothing is left below it. The search goes on
        // as a plain topmost one, which brings the next click back to the top of the stack.
        search->selectBelow = false;
    }
    search->found = item;
    return true;
}

// State of one level of the walk. parent is the draw transform of the group being walked, or null
// at the scene's top level.
struct SelectedHit {
    vec2 pos;
    const matrix4 *parent;
    bool found;
};

bool findSelectedAt(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *search = static_cast<SelectedHit *>(param);
    // Children are searched before the group's own box, so a selected child counts even when its
    // group is not selected.
    if (obs_sceneitem_is_group(item)) {
        matrix4 transform;
        obs_sceneitem_get_draw_transform(item, &transform);
        // A group's children are walked with a record of their own, because their boxes need this
        // group's transform. The answer then has to be copied to the outer record.
        SelectedHit inner = {search->pos, &transform, false};
        obs_sceneitem_group_enum_items(item, findSelectedAt, &inner);
        if (inner.found) {
            search->found = true;
            return false;
        }
    }
    if (!hasVideo(item))
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (search->parent)
        matrix4_mul(&box, &box, search->parent);
    vec3 inner;
    if (boxPoint(box, search->pos, inner) && inner.x >= 0.0f && inner.x <= 1.0f && inner.y >= 0.0f
        && inner.y <= 1.0f && obs_sceneitem_selected(item)) {
        search->found = true;
        return false;
    }
    return true;
}

// Selects the item given as param and deselects the others, including those inside groups. A null
// param matches no item and so clears the whole selection.
bool selectOnlyItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    obs_sceneitem_select(item, item == static_cast<obs_sceneitem_t *>(param));
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, selectOnlyItem, param);
    return true;
}

// radius is in canvas units, like pos, and parent has the same meaning as in SelectedHit. A result
// of ItemHandle::None goes with a null item.
struct HandleSearch {
    vec2 pos;
    float radius;
    const matrix4 *parent;
    OBSSceneItem item;
    ItemHandle handle;
};

bool findHandle(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *search = static_cast<HandleSearch *>(param);
    if (!hasVideo(item) || obs_sceneitem_locked(item))
        return true;
    const bool selected = obs_sceneitem_selected(item);
    // A selected group shows its own handles, so its children are searched only while the group
    // itself is not selected.
    if (obs_sceneitem_is_group(item) && !selected) {
        matrix4 transform;
        obs_sceneitem_get_draw_transform(item, &transform);
        HandleSearch inner = {search->pos, search->radius, &transform, nullptr, ItemHandle::None};
        obs_sceneitem_group_enum_items(item, findHandle, &inner);
        if (inner.item) {
            search->item = inner.item;
            search->handle = inner.handle;
        }
    }
    if (!selected)
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (search->parent)
        matrix4_mul(&box, &box, search->parent);
    // Starts afresh for each item, so distances are compared within one item only. Where handles
    // of two items are both in reach, the item walked later, which lies higher, wins even if its
    // handle is farther away.
    float best = search->radius;
    for (ItemHandle handle : kHandles) {
        const vec2 point = handlePoint(handle);
        vec3 pos;
        vec3_set(&pos, point.x, point.y, 0.0f);
        // Takes the handle from the unit square to the canvas, rotation included, so the distance
        // is measured to where the handle really lies.
        vec3_transform(&pos, &pos, &box);
        const float distance = std::hypot(pos.x - search->pos.x, pos.y - search->pos.y);
        if (distance < search->radius && distance < best) {
            best = distance;
            search->item = item;
            search->handle = handle;
        }
    }
    return true;
}

// The item's size on the canvas: its bounds, or its cropped source size scaled.
vec2 itemSize(obs_sceneitem_t *item)
{
    vec2 size;
    if (obs_sceneitem_get_bounds_type(item) != OBS_BOUNDS_NONE) {
        obs_sceneitem_get_bounds(item, &size);
        return size;
    }
    obs_source_t *source = obs_sceneitem_get_source(item);
    obs_sceneitem_crop crop;
    obs_sceneitem_get_crop(item, &crop);
    vec2 scale;
    obs_sceneitem_get_scale(item, &scale);
    // A source 1920 wide, cropped by 100 and 20 at scale 0.5, gives 900. The cast to int keeps a
    // crop larger than the source from wrapping round as unsigned, and a mirrored item gets a
    // negative size from its negative scale.
    vec2_set(&size, float(int(obs_source_get_width(source)) - crop.left - crop.right) * scale.x,
             float(int(obs_source_get_height(source)) - crop.top - crop.bottom) * scale.y);
    return size;
}

// tl and br are the sorted corners of the rectangle, while pos is the corner under the mouse.
struct BoxSearch {
    vec2 pos;
    vec2 tl;
    vec2 br;
    std::vector<OBSSceneItem> found;
};

// The sign of the cross product of b - a and c - a. Points on one line give false. With y pointing
// down the turn looks reversed, which does not matter, as the answers are only compared with each
// other.
bool counterClockwise(const vec2 &a, const vec2 &b, const vec2 &c)
{
    return (c.y - a.y) * (b.x - a.x) > (b.y - a.y) * (c.x - a.x);
}

// True when a and b lie on different sides of the line cd, and c and d on different sides of ab.
// The segments (0, 0)-(2, 2) and (0, 2)-(2, 0) pass both tests.
bool segmentsCross(const vec2 &a, const vec2 &b, const vec2 &c, const vec2 &d)
{
    return counterClockwise(a, c, d) != counterClockwise(b, c, d)
           && counterClockwise(a, b, c) != counterClockwise(a, b, d);
}

vec2 at(float x, float y)
{
    vec2 point;
    vec2_set(&point, x, y);
    return point;
}

bool itemInBox(const BoxSearch &search, obs_sceneitem_t *item)
{
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    // Catches a rectangle lying wholly inside a large item, which has neither a corner in it nor
    // an edge across it.
    if (pointInBox(box, search.pos))
        return true;
    // The transform's translation is the item's first corner and its x and y rows are the two
    // sides running from there, so rotated items are handled as well.
    const vec2 origin = at(box.t.x, box.t.y);
    const vec2 xAxis = at(box.x.x, box.x.y);
    const vec2 yAxis = at(box.y.x, box.y.y);
    const vec2 corners[4] = {origin, at(origin.x + xAxis.x, origin.y + xAxis.y),
                             at(origin.x + yAxis.x, origin.y + yAxis.y),
                             at(origin.x + xAxis.x + yAxis.x, origin.y + xAxis.y + yAxis.y)};
    const vec2 centre = at(origin.x + (xAxis.x + yAxis.x) * 0.5f, origin.y + (xAxis.y + yAxis.y) * 0.5f);
    for (const vec2 &point : {corners[0], corners[1], corners[2], corners[3], centre}) {
        if (point.x > search.tl.x && point.x < search.br.x && point.y > search.tl.y && point.y < search.br.y)
            return true;
    }
    const vec2 rect[4] = {search.tl, at(search.br.x, search.tl.y), search.br, at(search.tl.x, search.br.y)};
    // Pairs of corners that form a side; 0-3 and 1-2 are the diagonals and are left out.
    const int edges[4][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};
    // Needed for an item that runs through the rectangle. For a rectangle from (100, 100) to (200,
    // 200), an item from (0, 140) to (500, 160) has its corners and its centre outside, but its
    // long sides cross.
    for (const auto &edge : edges) {
        for (int side = 0; side < 4; ++side) {
            if (segmentsCross(corners[edge[0]], corners[edge[1]], rect[side], rect[(side + 1) % 4]))
                return true;
        }
    }
    return false;
}

bool findItemsInBox(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *search = static_cast<BoxSearch *>(param);
    // Unlike the click's hit test, the box asks for visibility itself. Groups are taken as a whole
    // and not entered.
    if (!hasVideo(item) || obs_sceneitem_locked(item) || !obs_sceneitem_visible(item))
        return true;
    if (itemInBox(*search, item))
        search->found.emplace_back(item);
    return true;
}

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3, and a drag behaves alike in both
// directions.
float roundHalfAway(float value)
{
    return std::round(value);
}

} // namespace

// Removes the preview's margin in logical pixels, then goes over device pixels to canvas units.
// With ratio 1.5, a margin of 30 and scale 0.75, x = 120 becomes (120 - 20) * 1.5 / 0.75 = 200. At
// scale zero the point stays in widget pixels.
vec2 TVCBasicPreview::ToCanvasPoint(const QPointF &widgetPoint) const
{
    TVCMainWindow *main = mainWindow();
    const float ratio = float(main ? main->devicePixelRatioF() : devicePixelRatioF());
    const float scale = previewScale();
    vec2 pos;
    vec2_set(&pos, float(widgetPoint.x()) - float(main ? main->previewPosX() : 0) / ratio,
             float(widgetPoint.y()) - float(main ? main->previewPosY() : 0) / ratio);
    if (scale != 0.0f)
        vec2_mulf(&pos, &pos, ratio / scale);
    return pos;
}

OBSSceneItem TVCBasicPreview::ItemAt(const vec2 &pos, bool selectBelow) const
{
    OBSScene scene = currentScene();
    if (!scene)
        return nullptr;
    HitSearch search = {pos, selectBelow, nullptr};
    obs_scene_enum_items(scene, findItemAt, &search);
    // found holds a reference, so the item stays valid after the walk has let go of the scene.
    return search.found;
}

bool TVCBasicPreview::IsOnSelectedItem(const vec2 &pos) const
{
    OBSScene scene = currentScene();
    if (!scene)
        return false;
    SelectedHit search = {pos, nullptr, false};
    obs_scene_enum_items(scene, findSelectedAt, &search);
    return search.found;
}

void TVCBasicPreview::SelectOnly(const vec2 &pos)
{
    OBSScene scene = currentScene();
    if (!scene)
        return;
    // Looks below the selected item, so that clicking the same spot again reaches covered items. A
    // miss gives null and deselects everything.
    OBSSceneItem item = ItemAt(pos, true);
    obs_scene_enum_items(scene, selectOnlyItem, item.Get());
}

void TVCBasicPreview::ToggleAt(const vec2 &pos)
{
    // Takes the topmost item whether it is selected or not, since a second Ctrl click has to find
    // the same item to deselect it. A miss leaves the selection alone.
    if (OBSSceneItem item = ItemAt(pos, false))
        obs_sceneitem_select(item, !obs_sceneitem_selected(item));
}

void TVCBasicPreview::ClickAt(const vec2 &pos)
{
    if (modifiers & Qt::ControlModifier)
        ToggleAt(pos);
    else
        SelectOnly(pos);
}

// Expects widget pixels relative to the preview's top-left corner, not canvas units. Finds the
// handle under the mouse and records what the drag is measured from: the size, the crop and the
// transforms at the press.
void TVCBasicPreview::GrabHandle(const vec2 &pos)
{
    OBSScene scene = currentScene();
    TVCMainWindow *main = mainWindow();
    const float ratio = float(main ? main->devicePixelRatioF() : devicePixelRatioF());
    const float k = previewScale() / ratio;
    HandleSearch search = {pos, 6.0f, nullptr, nullptr, ItemHandle::None};
    if (k != 0.0f) {
        vec2_divf(&search.pos, &pos, k);
        // Six widget pixels in canvas units, so the reach looks the same at every zoom: at k = 0.5
        // it is 12 units.
        search.radius = 6.0f / k;
    }
    if (scene)
        obs_scene_enum_items(scene, findHandle, &search);

    stretchItem = search.item;
    // Zero when nothing was grabbed, which is how DragTo tells a handle drag from a move or a box.
    stretchHandle = uint32_t(search.handle);
    if (!stretchItem)
        return;

    // Later moves start from this size and not from the item's current one, so rounding does not
    // add up during the drag.
    stretchItemSize = itemSize(stretchItem);
    matrix4 box;
    obs_sceneitem_get_box_transform(stretchItem, &box);
    const float rot = obs_sceneitem_get_rot(stretchItem);
    // Item space has its origin at the box's first corner and its axes along the item's sides, but
    // keeps the outer unit length, as no scale goes in. For a child of a group the outer space is
    // the group's, because box is not multiplied by the group's transform.
    matrix4_identity(&itemToScreen);
    matrix4_rotate_aa4f(&itemToScreen, &itemToScreen, 0.0f, 0.0f, 1.0f, rot * kDegToRad);
    matrix4_translate3f(&itemToScreen, &itemToScreen, box.t.x, box.t.y, 0.0f);
    // The inverse of the above, with the steps undone in reverse order: first the translation,
    // then the rotation.
    matrix4_identity(&screenToItem);
    matrix4_translate3f(&screenToItem, &screenToItem, -box.t.x, -box.t.y, 0.0f);
    matrix4_rotate_aa4f(&screenToItem, &screenToItem, 0.0f, 0.0f, 1.0f, -rot * kDegToRad);

    obs_sceneitem_crop crop;
    obs_sceneitem_get_crop(stretchItem, &crop);
    startCrop[0] = crop.left;
    startCrop[1] = crop.top;
    startCrop[2] = crop.right;
    startCrop[3] = crop.bottom;

    obs_sceneitem_t *group = scene ? obs_sceneitem_get_group(scene, stretchItem) : nullptr;
    stretchGroup = group;
    if (group) {
        matrix4 transform;
        obs_sceneitem_get_draw_transform(group, &transform);
        // DragTo uses it to bring the mouse from the canvas into the group's space, where the
        // child's position is kept.
        matrix4_inv(&invGroupTransform, &transform);
        // Stops the group from refitting its bounds to the child at each move, which would shift
        // the space the drag is measured in. resetPress or the destructor must end it.
        obs_sceneitem_defer_group_resize_begin(group);
    }
}

void TVCBasicPreview::DragTo(const vec2 &canvasPos)
{
    // Lets one press both select and drag: on the first move the item under the start is clicked,
    // and if the start now lies on a selected item the drag moves it. Otherwise a selection box
    // opens.
    if (!mouseMoved && !mouseOverItems && stretchHandle == 0) {
        ClickAt(startPos);
        mouseOverItems = IsOnSelectedItem(startPos);
    }
    vec2 pos;
    vec2_set(&pos, roundHalfAway(canvasPos.x), roundHalfAway(canvasPos.y));

    if (stretchHandle != 0) {
        selectionBox = false;
        OBSScene scene = currentScene();
        if (scene && obs_sceneitem_get_group(scene, stretchItem)) {
            vec3 inner;
            vec3_set(&inner, pos.x, pos.y, 0.0f);
            vec3_transform(&inner, &inner, &invGroupTransform);
            vec2_set(&pos, inner.x, inner.y);
        }
        if (cropping)
            CropGrabbedItem(pos);
        else
            ResizeGrabbedItem(pos);
    } else if (mouseOverItems) {
        selectionBox = false;
        MoveSelection(pos);
    } else {
        selectionBox = true;
        // Nothing selectable lies under the start in this branch, so this clears the selection
        // before the box begins.
        if (!mouseMoved)
            SelectOnly(startPos);
        HoverItemsInBox(startPos, pos);
    }
}

void TVCBasicPreview::MoveSelection(const vec2 &pos)
{
    OBSScene scene = currentScene();
    if (!scene)
        return;
    vec2 delta;
    vec2_sub(&delta, &pos, &startPos);
    // Leaves just what is still to be moved: with the mouse 30 units from the start and 25 already
    // applied, the items move by 5.
    vec2_sub(&delta, &delta, &lastMoveOffset);
    if (!(modifiers & Qt::ControlModifier))
        SnapMoveOffset(delta);
    // Records the step after snapping. If a snap turned 30 into 32, a mouse at 40 next gives a
    // step of 8, so the items are back under the mouse and snaps do not pile up.
    vec2_add(&lastMoveOffset, &lastMoveOffset, &delta);
    obs_scene_enum_items(scene, TVCMainWindow::MoveItemByOffset, &delta);
}

// Works in item space, where the box at the press runs from (0, 0) to stretchItemSize. The grabbed
// edges follow the mouse, and the size and the position are then derived from the new box.
void TVCBasicPreview::ResizeGrabbedItem(const vec2 &pos)
{
    const obs_bounds_type boundsType = obs_sceneitem_get_bounds_type(stretchItem);
    vec2 tl;
    vec2 br = stretchItemSize;
    vec2_zero(&tl);
    vec3 inner;
    vec3_set(&inner, pos.x, pos.y, 0.0f);
    vec3_transform(&inner, &inner, &screenToItem);

    // A side handle carries one bit, so the edges of the other axis stay where they were.
    if (stretchHandle & kLeft)
        tl.x = inner.x;
    else if (stretchHandle & kRight)
        br.x = inner.x;
    if (stretchHandle & kTop)
        tl.y = inner.y;
    else if (stretchHandle & kBottom)
        br.y = inner.y;

    if (!(modifiers & Qt::ControlModifier))
        SnapResizeEdges(tl, br);

    obs_source_t *source = obs_sceneitem_get_source(stretchItem);
    vec2 baseSize;
    vec2_set(&baseSize, float(obs_source_get_width(source)), float(obs_source_get_height(source)));
    vec2 size;
    vec2_sub(&size, &br, &tl);
    const bool shift = modifiers & Qt::ShiftModifier;

    // Shift means opposite things in the two branches: an item with bounds keeps its aspect while
    // Shift is held, and one without keeps it unless Shift is held.
    if (boundsType != OBS_BOUNDS_NONE) {
        if (shift)
            KeepAspect(tl, br, size, baseSize);
        // Bounds cannot be negative, so a drag past the opposite edge swaps the edges. The anchor
        // below then comes from a box that is in order.
        if (tl.x > br.x)
            std::swap(tl.x, br.x);
        if (tl.y > br.y)
            std::swap(tl.y, br.y);
        vec2_abs(&size, &size);
        obs_sceneitem_set_bounds(stretchItem, &size);
    } else {
        obs_sceneitem_crop crop;
        obs_sceneitem_get_crop(stretchItem, &crop);
        // The scale applies to what the crop leaves. A source 1920 wide with 120 cropped leaves
        // 1800, so a box 900 wide means a scale of 0.5. A box dragged past its opposite edge gives
        // a negative scale and mirrors the item.
        baseSize.x -= float(crop.left + crop.right);
        baseSize.y -= float(crop.top + crop.bottom);
        if (!shift)
            KeepAspect(tl, br, size, baseSize);
        if (baseSize.x != 0.0f && baseSize.y != 0.0f)
            vec2_div(&size, &size, &baseSize);
        obs_sceneitem_set_scale(stretchItem, &size);
    }

    // The position belongs to the item's alignment point, so it has to move with the box. Without
    // this, dragging the left edge of a left-aligned item would push its right edge instead.
    const vec2 anchor = AnchorPosition(tl, br);
    vec3 newPos;
    vec3_set(&newPos, anchor.x, anchor.y, 0.0f);
    vec3_transform(&newPos, &newPos, &itemToScreen);
    vec2 itemPos;
    vec2_set(&itemPos, roundHalfAway(newPos.x), roundHalfAway(newPos.y));
    obs_sceneitem_set_pos(stretchItem, &itemPos);
}

void TVCBasicPreview::KeepAspect(vec2 &tl, vec2 &br, vec2 &size, const vec2 &baseSize) const
{
    // Without a height or a source size there is no aspect to work with, so the box stays as it
    // was dragged.
    if (size.y == 0.0f || baseSize.y == 0.0f || baseSize.x == 0.0f)
        return;
    const float baseAspect = baseSize.x / baseSize.y;
    const float aspect = size.x / size.y;
    // A drag across the opposite edge on one axis only keeps that axis mirrored.
    const bool sameSign = (size.x >= 0.0f && size.y >= 0.0f) || (size.x <= 0.0f && size.y <= 0.0f);
    // Gives the derived axis back its own direction when the two differ. With a base aspect of 2
    // and a drag to (-200, 100), x becomes -(100 * 2) = -200 and stays mirrored.
    const auto signed_ = [sameSign](float value) { return sameSign ? value : -value; };
    const auto handle = ItemHandle(stretchHandle);
    if (handle == ItemHandle::TopLeft || handle == ItemHandle::TopRight || handle == ItemHandle::BottomLeft
        || handle == ItemHandle::BottomRight) {
        // The axis that lags behind is enlarged, so the result covers the dragged box. With a base
        // aspect of 2, a drag to 400 x 100 becomes 400 x 200, and one to 300 x 200 becomes 400 x
        // 200.
        if (aspect < baseAspect)
            size.x = signed_(size.y * baseAspect);
        else
            size.y = signed_(size.x / baseAspect);
    } else if (handle == ItemHandle::TopCenter || handle == ItemHandle::BottomCenter) {
        size.x = signed_(size.y * baseAspect);
    } else if (handle == ItemHandle::CenterLeft || handle == ItemHandle::CenterRight) {
        size.y = signed_(size.x / baseAspect);
    }
    size.x = roundHalfAway(size.x);
    size.y = roundHalfAway(size.y);

    // Only grabbed edges move. With a side handle the derived axis changes in size alone, and tl
    // and br keep their old values on it, so the anchor stays put there.
    if (stretchHandle & kLeft)
        tl.x = br.x - size.x;
    else if (stretchHandle & kRight)
        br.x = tl.x + size.x;
    if (stretchHandle & kTop)
        tl.y = br.y - size.y;
    else if (stretchHandle & kBottom)
        br.y = tl.y + size.y;
}

// The point of the box that the item's position refers to. An axis with neither alignment bit is
// centred: a box from (100, 0) to (400, 300) then gives (250, 150).
vec2 TVCBasicPreview::AnchorPosition(const vec2 &tl, const vec2 &br) const
{
    const uint32_t alignment = obs_sceneitem_get_alignment(stretchItem);
    vec2 pos;
    if (alignment & OBS_ALIGN_LEFT)
        pos.x = tl.x;
    else if (alignment & OBS_ALIGN_RIGHT)
        pos.x = br.x;
    else
        pos.x = (br.x - tl.x) * 0.5f + tl.x;
    if (alignment & OBS_ALIGN_TOP)
        pos.y = tl.y;
    else if (alignment & OBS_ALIGN_BOTTOM)
        pos.y = br.y;
    else
        pos.y = (br.y - tl.y) * 0.5f + tl.y;
    return pos;
}

// Moves the grabbed edges within the uncropped source and turns the distance into source pixels.
// Each call counts from startCrop and the size at the press, so going back to the start restores
// the crop.
void TVCBasicPreview::CropGrabbedItem(const vec2 &pos)
{
    const obs_bounds_type boundsType = obs_sceneitem_get_bounds_type(stretchItem);
    const uint32_t alignment = obs_sceneitem_get_alignment(stretchItem);
    const vec2 size = stretchItemSize;
    vec2 tl;
    vec2_zero(&tl);
    vec2 br = size;
    vec3 inner;
    vec3_set(&inner, pos.x, pos.y, 0.0f);
    vec3_transform(&inner, &inner, &screenToItem);
    vec2 q;
    vec2_set(&q, inner.x, inner.y);
    vec2 scale;
    obs_sceneitem_get_scale(stretchItem, &scale);
    const int32_t left = startCrop[0];
    const int32_t top = startCrop[1];
    const int32_t right = startCrop[2];
    const int32_t bottom = startCrop[3];

    // On a mirrored axis the lower and upper limits trade places.
    const auto lower = [](float a, float b, float axisScale) { return axisScale < 0.0f ? std::max(a, b) : std::min(a, b); };
    const auto upper = [](float a, float b, float axisScale) { return axisScale < 0.0f ? std::min(a, b) : std::max(a, b); };
    // Where the source's own edges lie in item space. A left crop of 100 at scale 0.5 puts the
    // left one at -50, so the edge can be pulled out by 50 units before the crop reaches zero.
    const vec2 farTL = at(-float(left) * scale.x, -float(top) * scale.y);
    const vec2 farBR = at(size.x + float(right) * scale.x, size.y + float(bottom) * scale.y);
    q.x = upper(lower(q.x, farBR.x, scale.x), farTL.x, scale.x);
    q.y = upper(lower(q.y, farBR.y, scale.y), farTL.y, scale.y);

    // At least two source pixels stay.
    if (stretchHandle & kLeft)
        tl.x = q.x = lower(q.x, size.x - 2.0f * scale.x, scale.x);
    else if (stretchHandle & kRight)
        br.x = q.x = upper(q.x, 2.0f * scale.x, scale.x);
    if (stretchHandle & kTop)
        tl.y = q.y = lower(q.y, size.y - 2.0f * scale.y, scale.y);
    else if (stretchHandle & kBottom)
        br.y = q.y = upper(q.y, 2.0f * scale.y, scale.y);

    // The anchor's place on one axis after the crop. The handle's edge bits have the same values
    // as libobs's alignment bits, so align & grabbed tells whether the dragged edge is the one the
    // item is aligned to. A left-aligned item with its left edge dragged to 40 moves to 40; with
    // its right edge dragged it stays at 0.
    const auto axisPos = [](uint32_t align, uint32_t grabbed, uint32_t lowBit, uint32_t highBit, float clamped,
                            float extent) {
        if ((align & (lowBit | highBit)) && (align & grabbed & (lowBit | highBit)))
            return clamped;
        if (align & highBit)
            return extent;
        if (!(align & lowBit))
            return extent * 0.5f;
        return 0.0f;
    };
    vec3 newPos;
    vec3_set(&newPos, axisPos(alignment, stretchHandle, OBS_ALIGN_LEFT, OBS_ALIGN_RIGHT, q.x, size.x),
             axisPos(alignment, stretchHandle, OBS_ALIGN_TOP, OBS_ALIGN_BOTTOM, q.y, size.y), 0.0f);

    obs_sceneitem_crop crop = {left, top, right, bottom};
    // Canvas distance back to source pixels: a crop of 100 at scale 0.5 becomes 200 when the edge
    // goes in by 50 units, and 0 when it goes out by 50.
    const auto cropBy = [](int32_t base, float amount, float axisScale) {
        // A crop never goes below the source's own edge, whatever the rounding.
        return std::max(0, base + int32_t(roundHalfAway(amount / axisScale)));
    };
    // On an axis with zero scale the division has no answer, so that axis keeps the crop it had at
    // the press.
    if (scale.x != 0.0f) {
        if (stretchHandle & kLeft)
            crop.left = cropBy(left, tl.x, scale.x);
        else if (stretchHandle & kRight)
            crop.right = cropBy(right, size.x - br.x, scale.x);
    }
    if (scale.y != 0.0f) {
        if (stretchHandle & kTop)
            crop.top = cropBy(top, tl.y, scale.y);
        else if (stretchHandle & kBottom)
            crop.bottom = cropBy(bottom, size.y - br.y, scale.y);
    }

    vec3_transform(&newPos, &newPos, &itemToScreen);
    vec2 itemPos;
    vec2_set(&itemPos, roundHalfAway(newPos.x), roundHalfAway(newPos.y));
    // Joins the crop and the position into one update, so the item is not laid out in between with
    // its new crop at its old place.
    obs_sceneitem_defer_update_begin(stretchItem);
    obs_sceneitem_set_crop(stretchItem, &crop);
    // With bounds the item's box keeps its place and size whatever the crop, so the position is
    // left alone.
    if (boundsType == OBS_BOUNDS_NONE)
        obs_sceneitem_set_pos(stretchItem, &itemPos);
    obs_sceneitem_defer_update_end(stretchItem);
}

void TVCBasicPreview::HoverItemsInBox(const vec2 &start, const vec2 &pos)
{
    OBSScene scene = currentScene();
    if (!scene)
        return;
    BoxSearch search;
    search.pos = pos;
    // Sorted, because the box can be dragged in any direction from its start.
    vec2_set(&search.tl, std::min(start.x, pos.x), std::min(start.y, pos.y));
    vec2_set(&search.br, std::max(start.x, pos.x), std::max(start.y, pos.y));
    obs_scene_enum_items(scene, findItemsInBox, &search);
    std::lock_guard<std::mutex> lock(selectMutex);
    // Replaces the list instead of adding to it, so items the shrinking box has left drop out. The
    // overlays outline these items, and handleRelease selects from them.
    hoveredPreviewItems = std::move(search.found);
}

bool TVCBasicPreview::HasMultipleSelection() const
{
    OBSScene scene = currentScene();
    return scene && countSelected(scene) > 1;
}
