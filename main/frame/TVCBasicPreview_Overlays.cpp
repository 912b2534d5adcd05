// The preview's two overlays, drawn on the graphics thread: the overflow pattern of items that
// reach outside the canvas, and the editing frames, handles, guides and selection rectangle.
#include "TVCBasicPreview.h"
#include "TVCBasicPreview_Geometry.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "obs-ext.h"
#include "platform-helpers.h"

#include <graphics/vec4.h>
#include <util/config-file.h>

#include <algorithm>
#include <string>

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
const vec4 kInitialColor = rgba(1.0f, 0.0f, 0.0f, 1.0f);

bool windowSetting(const char *name)
{
    auto *app = TVCApplication::Get();
    config_t *config = app ? app->GlobalConfig() : nullptr;
    return config && config_get_bool(config, "BasicWindow", name);
}

// Each corner of the unit square survives the trip through the box and back within 0.01.
bool boxDrawable(const matrix4 &box)
{
    for (const auto &corner : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
        vec3 point;
        vec3_set(&point, corner.first, corner.second, 0.0f);
        vec3_transform(&point, &point, &box);
        vec2 canvas;
        vec2_set(&canvas, point.x, point.y);
        vec3 inner;
        if (!boxPoint(box, canvas, inner) || std::fabs(inner.x - corner.first) > 0.01f
            || std::fabs(inner.y - corner.second) > 0.01f)
            return false;
    }
    return true;
}

void drawStrip(std::initializer_list<std::pair<float, float>> points)
{
    gs_render_start(true);
    for (const auto &point : points)
        gs_vertex2f(point.first, point.second);
    gs_vertbuffer_t *strip = gs_render_save();
    gs_load_vertexbuffer(strip);
    gs_draw(GS_TRISTRIP, 0, 0);
    gs_vertexbuffer_destroy(strip);
}

// A border of thickness pixels inside the unit square scaled by scale.
void DrawFrameRect(float thickness, const vec2 &scale)
{
    const float tx = thickness / scale.x;
    const float ty = thickness / scale.y;
    drawStrip({{0.0f, 0.0f}, {tx, 0.0f}, {tx, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f},
               {0.0f, 1.0f}, {0.0f, 1.0f - ty}, {1.0f, 1.0f - ty}, {1.0f, 1.0f}, {0.0f, 1.0f},
               {1.0f, 1.0f}, {1.0f - tx, 1.0f}, {1.0f - tx, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
               {1.0f, 0.0f}, {1.0f, ty}, {0.0f, ty}, {0.0f, 0.0f}, {1.0f, 0.0f}});
}

// A line of thickness pixels along the segment, thickened toward the inside of the unit square.
void DrawEdgeLine(float x1, float y1, float x2, float y2, float thickness, const vec2 &scale)
{
    const float ySide = y1 == y2 ? (y1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    const float xSide = x1 == x2 ? (x1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    const float dx = xSide * thickness / scale.x;
    const float dy = ySide * thickness / scale.y;
    drawStrip({{x1, y1}, {x1 + dx, y1 + dy}, {x2 + dx, y2 + dy}, {x2, y2}, {x1, y1}});
}

// A 7 x 7 pixel square at the box point (x, y), with the unit square loaded.
void DrawHandleSquare(float x, float y)
{
    matrix4 current;
    gs_matrix_get(&current);
    vec3 pos;
    vec3_set(&pos, x, y, 0.0f);
    vec3_transform(&pos, &pos, &current);
    gs_matrix_push();
    gs_matrix_identity();
    gs_matrix_translate3f(pos.x, pos.y, 0.0f);
    gs_matrix_translate3f((x == 1.0f || x == 0.5f) ? -4.0f : -3.0f, (y == 1.0f || y == 0.5f) ? -4.0f : -3.0f, 0.0f);
    gs_matrix_scale3f(7.0f, 7.0f, 1.0f);
    gs_draw(GS_TRISTRIP, 0, 0);
    gs_matrix_pop();
}

// A group's children are drawn in the group's own space.
void drawChildren(obs_sceneitem_t *group, bool (*draw)(obs_scene_t *, obs_sceneitem_t *, void *), void *param)
{
    matrix4 transform;
    obs_sceneitem_get_draw_transform(group, &transform);
    gs_matrix_push();
    gs_matrix_mul(&transform);
    obs_sceneitem_group_enum_items(group, draw, param);
    gs_matrix_pop();
}

struct OverflowPass {
    gs_effect_t *effect;
    gs_texture_t *texture;
    bool alwaysVisible;
    bool selectionHidden;
};

bool DrawItemOverflow(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const auto *pass = static_cast<OverflowPass *>(param);
    if (obs_sceneitem_locked(item) || !hasVideo(item))
        return true;
    if (!pass->selectionHidden && !obs_sceneitem_visible(item))
        return true;
    if (obs_sceneitem_is_group(item))
        drawChildren(item, DrawItemOverflow, param);
    if (!pass->alwaysVisible && !obs_sceneitem_selected(item))
        return true;
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (!boxDrawable(box))
        return true;
    gs_effect_set_texture(gs_effect_get_param_by_name(pass->effect, "image"), pass->texture);
    vec2 scale;
    vec2_set(&scale, box.x.x / 96.0f, box.y.y / 96.0f);
    gs_effect_set_vec2(gs_effect_get_param_by_name(pass->effect, "scale"), &scale);
    gs_matrix_push();
    gs_matrix_mul(&box);
    while (gs_effect_loop(pass->effect, "Draw"))
        gs_draw_sprite(pass->texture, 0, 1, 1);
    gs_matrix_pop();
    return true;
}

struct FramePass {
    gs_eparam_t *color;
    gs_vertbuffer_t *unitSquare;
    const std::vector<OBSSceneItem> *hovered;
    bool multipleSelection;
    int previewX;
    int previewY;
    int previewCX;
    int previewCY;
};

void setColor(const FramePass &pass, const vec4 &color)
{
    gs_effect_set_vec4(pass.color, &color);
}

bool DrawItemFrame(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const auto *pass = static_cast<FramePass *>(param);
    if (obs_sceneitem_locked(item) || !hasVideo(item)
        || obs_source_invisible_on_main_view(obs_sceneitem_get_source(item)))
        return true;
    if (obs_sceneitem_is_group(item))
        drawChildren(item, DrawItemFrame, param);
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
        for (const auto &edge : edges) {
            setColor(*pass, hovered && !selected ? kHoverColor : edge.cut > 0 ? kCropColor : kSelectionColor);
            DrawEdgeLine(edge.x1, edge.y1, edge.x2, edge.y2, 1.0f, boxScale);
        }
        setColor(*pass, kSelectionColor);
        gs_load_vertexbuffer(pass->unitSquare);
        if (!selected) {
            gs_matrix_pop();
            return true;
        }
    } else if (!selected) {
        setColor(*pass, kHoverColor);
        DrawFrameRect(1.0f, boxScale);
        gs_load_vertexbuffer(pass->unitSquare);
        setColor(*pass, kSelectionColor);
        gs_matrix_pop();
        return true;
    } else {
        setColor(*pass, kSelectionColor);
        DrawFrameRect(1.0f, boxScale);
        gs_load_vertexbuffer(pass->unitSquare);
    }

    for (const auto &point : {std::pair{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f},
                              {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}})
        DrawHandleSquare(point.first, point.second);

    if (!pass->multipleSelection) {
        gs_viewport_push();
        gs_projection_push();
        gs_ortho(0.0f, float(pass->previewCX), 0.0f, float(pass->previewCY), -100.0f, 100.0f);
        gs_set_viewport(pass->previewX, pass->previewY, pass->previewCX, pass->previewCY);
        const float length = 32767.0f / std::min(std::fabs(boxScale.x), std::fabs(boxScale.y));
        DrawEdgeLine(0.5f, 0.0f, 0.5f, -length, 1.0f, boxScale);
        DrawEdgeLine(0.5f, 1.0f, 0.5f, length, 1.0f, boxScale);
        DrawEdgeLine(1.0f, 0.5f, length, 0.5f, 1.0f, boxScale);
        DrawEdgeLine(0.0f, 0.5f, -length, 0.5f, 1.0f, boxScale);
        gs_projection_pop();
        gs_viewport_pop();
        gs_load_vertexbuffer(pass->unitSquare);
    }
    gs_matrix_pop();
    return true;
}

gs_vertbuffer_t *makeUnitSquare()
{
    gs_render_start(true);
    for (const auto &point : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}})
        gs_vertex2f(point.first, point.second);
    return gs_render_save();
}

} // namespace

void TVCBasicPreview::DrawOverflow()
{
    if (locked || windowSetting("OverflowHidden"))
        return;
    if (!overflow) {
        std::string path;
        if (GetDataFilePath("images/overflow.png", path))
            overflow = gs_texture_create_from_file(path.c_str());
        if (!overflow)
            return;
    }
    TVCMainWindow *main = m_main.load();
    OBSScene scene = main ? main->GetSafeCurrentScene() : OBSScene();
    if (!scene)
        return;
    const float scale = main->previewGeometrySnapshot().scale;
    OverflowPass pass = {obs_get_base_effect(OBS_EFFECT_REPEAT), overflow, windowSetting("OverflowAlwaysVisible"),
                         windowSetting("OverflowSelectionHidden")};
    gs_matrix_push();
    gs_matrix_scale3f(scale, scale, 1.0f);
    obs_scene_enum_items(scene, DrawItemOverflow, &pass);
    gs_matrix_pop();
    gs_load_vertexbuffer(nullptr);
}

void TVCBasicPreview::DrawSceneEditing(obs_scene_t *scene, float scale)
{
    // The draw pen's bar keeps the preview locked while it shows.
    if (locked)
        return;
    TVCMainWindow *main = m_main.load();
    // Copied before any walk takes the scene's lock, so this thread never waits on the mutex
    // while holding it.
    const std::vector<OBSSceneItem> hovered = hoveredItemsCopy();
    if (!rectFill)
        rectFill = makeUnitSquare();

    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");
    FramePass pass = {gs_effect_get_param_by_name(solid, "color"), rectFill, &hovered, false, 0, 0, 0, 0};
    setColor(pass, kInitialColor);
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);

    if (scene) {
        pass.multipleSelection = countSelected(scene) > 1;
        if (main) {
            const TVCMainWindow::PreviewGeometry geometry = main->previewGeometrySnapshot();
            pass.previewX = geometry.x;
            pass.previewY = geometry.y;
            pass.previewCX = main->previewCanvasCX();
            pass.previewCY = main->previewCanvasCY();
        }
        gs_matrix_push();
        gs_matrix_scale3f(scale, scale, 1.0f);
        obs_scene_enum_items(scene, DrawItemFrame, &pass);
        gs_matrix_pop();
    }

    if (selectionBox) {
        const float x1 = std::round(startPos.x * scale);
        const float y1 = std::round(startPos.y * scale);
        const float x2 = std::round(mousePos.x * scale);
        const float y2 = std::round(mousePos.y * scale);
        gs_matrix_push();
        gs_matrix_identity();
        gs_matrix_translate3f(x1, y1, 0.0f);
        gs_matrix_scale3f(x2 - x1, y2 - y1, 1.0f);
        setColor(pass, kRectFillColor);
        gs_load_vertexbuffer(rectFill);
        gs_draw(GS_TRISTRIP, 0, 0);
        if (x1 != x2 && y1 != y2) {
            setColor(pass, kRectBorderColor);
            vec2 border;
            vec2_set(&border, std::fabs(x2 - x1), std::fabs(y2 - y1));
            DrawFrameRect(2.0f, border);
        }
        gs_matrix_pop();
    }

    gs_load_vertexbuffer(nullptr);
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
}
