#include "TVCBasicPreview.h"

#include <graphics/matrix4.h>
#include <graphics/vec3.h>
#include <graphics/vec4.h>

namespace {

struct EditingFrame {
    gs_eparam_t *color;
    float scale;
};

bool drawSelectedFrame(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    if (!obs_sceneitem_selected(item) || !obs_sceneitem_visible(item))
        return true;
    const auto *frame = static_cast<EditingFrame *>(param);
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    const float corners[5][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 0.0f}};
    gs_render_start(true);
    for (const auto &corner : corners) {
        vec3 pos;
        vec3_set(&pos, corner[0], corner[1], 0.0f);
        vec3_transform(&pos, &pos, &box);
        gs_vertex2f(pos.x * frame->scale, pos.y * frame->scale);
    }
    gs_render_stop(GS_LINESTRIP);
    return true;
}

} // namespace

TVCBasicPreview::TVCBasicPreview(QWidget *parent, Qt::WindowFlags flags) : TVCQTDisplay(parent, flags)
{
    setMouseTracking(true);
}

void TVCBasicPreview::DrawSceneEditing(obs_scene_t *scene, float scale)
{
    if (!scene)
        return;
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    EditingFrame frame = {gs_effect_get_param_by_name(solid, "color"), scale};
    vec4 red;
    vec4_set(&red, 1.0f, 0.0f, 0.0f, 1.0f);
    gs_effect_set_vec4(frame.color, &red);
    gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);
    obs_scene_enum_items(scene, drawSelectedFrame, &frame);
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
}
