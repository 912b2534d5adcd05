// The main window's preview: whether its display runs, the drawing of the canvas on every frame,
// the scaling checks, and the moves, scales, rotations and fits of the selected items; the
// output resize to a source's size.
#include "TVCBasic.h"

#include "item-transform.h"
#include "TVCAlertView.h"
#include "TexturedQuadEffect.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCDrawPenView.h"
#include "SourceTree.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QAction>
#include <QBoxLayout>

#include <graphics/matrix4.h>
#include <graphics/vec2.h>
#include <graphics/vec3.h>
#include <graphics/vec4.h>
#include <util/config-file.h>

#include <cfloat>

namespace {

// Ties the preview widget to libobs drawing and applies menu commands to the scene's items. Once
// the display exists, a draw callback is registered on it; on each frame the callback takes a
// locked copy of place and scale, draws the canvas (the scene itself in studio mode, otherwise the
// finished main texture) and then the overlays. Item commands pack their arguments into a local
// value and enumerate the current scene with a callback that changes the selected items, going
// into groups too. The resize to a source writes new video sizes, resets the video and puts the
// old sizes back when that fails.
const char *kFrameModule = "main/main-frame";

// The preview layout: the box layout that holds the preview in its container.
QBoxLayout *previewLayout(TVCBasicForm *ui)
{
    return ui && ui->previewContainer ? qobject_cast<QBoxLayout *>(ui->previewContainer->layout()) : nullptr;
}

config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// Sends the four corners of the unit square through the item's box transform and keeps the
// smallest and largest x and y. The result is an upright box around the item even when it is
// rotated or flipped, where the transformed (0,0) corner need not be the top-left one.
void GetItemCornerBounds(obs_sceneitem_t *item, vec2 &tl, vec2 &br)
{
    matrix4 boxTransform;
    obs_sceneitem_get_box_transform(item, &boxTransform);
    // The bounds start inside out, so the first corner replaces both of them whatever its
    // coordinates are, negative ones included.
    vec2_set(&tl, FLT_MAX, FLT_MAX);
    vec2_set(&br, -FLT_MAX, -FLT_MAX);
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (const auto &corner : corners) {
        vec3 pos;
        vec3_set(&pos, corner[0], corner[1], 0.0f);
        vec3_transform(&pos, &pos, &boxTransform);
        // The cast reads just x and y, the first two floats of the vec3; the depth plays no part
        // in the bounds.
        vec2_min(&tl, &tl, reinterpret_cast<vec2 *>(&pos));
        vec2_max(&br, &br, reinterpret_cast<vec2 *>(&pos));
    }
}

vec2 GetItemTopLeft(obs_sceneitem_t *item)
{
    vec2 tl;
    vec2 br;
    GetItemCornerBounds(item, tl, br);
    return tl;
}

// An item's position is its anchor and not necessarily the corner of its box, so the position is
// shifted by the distance the corner has to travel. With the corner at x 10, the position at x 110
// and a target of 30, the new position is 130.
void SetItemTopLeft(obs_sceneitem_t *item, const vec2 &tl)
{
    const vec2 current = GetItemTopLeft(item);
    vec2 pos;
    obs_sceneitem_get_pos(item, &pos);
    pos.x += tl.x - current.x;
    pos.y += tl.y - current.y;
    obs_sceneitem_set_pos(item, &pos);
}

// Changes an item with the top-left corner of its box kept where it was.
template <typename Change>
void changeKeepingTopLeft(obs_sceneitem_t *item, Change change)
{
    // The corner has to be read before the change; afterwards the old place could no longer be
    // worked out from the item.
    const vec2 tl = GetItemTopLeft(item);
    change();
    // SetItemTopLeft measures the box again, so the transform must already include the change.
    // With a stale transform the measured corner would equal the saved one and the item would not
    // be moved back.
    obs_sceneitem_force_update_transform(item);
    SetItemTopLeft(item, tl);
}

// Multiplies the scale of the selected items by a factor per axis. A factor of -1 mirrors: a scale
// of 1.5 becomes -1.5, so the size stays and a second flip restores the item.
bool ScaleSelectedItemsBy(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const vec2 &factor = *static_cast<vec2 *>(param);
    // Children of a group are visited whether or not the group itself is selected, since a child
    // can be selected on its own.
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, ScaleSelectedItemsBy, param);
    if (obs_sceneitem_selected(item)) {
        // Mirroring happens around the item's anchor and would throw the picture to the other side
        // of it; keeping the corner makes the item flip in place.
        changeKeepingTopLeft(item, [&]() {
            vec2 scale;
            obs_sceneitem_get_scale(item, &scale);
            vec2_mul(&scale, &scale, &factor);
            obs_sceneitem_set_scale(item, &scale);
        });
    }
    // Returning true keeps the enumeration going; false would stop it at this item and leave later
    // selected items unchanged.
    return true;
}

bool RotateSelectedItemsBy(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    const float angle = *static_cast<float *>(param);
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, RotateSelectedItemsBy, param);
    if (obs_sceneitem_selected(item)) {
        changeKeepingTopLeft(item, [&]() {
            // The sum is brought back by one full turn when it reaches 360 either way: 270 plus 90
            // gives 0, and -270 minus 90 gives 0 as well. One correction is enough because the
            // steps used here are at most 180 degrees.
            float rot = angle + obs_sceneitem_get_rot(item);
            if (rot >= 360.0f)
                rot -= 360.0f;
            else if (rot <= -360.0f)
                rot += 360.0f;
            obs_sceneitem_set_rot(item, rot);
        });
    }
    return true;
}

// Gives the selected items a fresh transform built for the canvas size, which replaces position,
// rotation, scale and bounds together instead of adjusting them. The bounds type passed in decides
// between fitting and stretching.
bool ArrangeSelectedToCanvas(obs_scene_t *scene, obs_sceneitem_t *item, void *param)
{
    const auto boundsType = *static_cast<obs_bounds_type *>(param);
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, ArrangeSelectedToCanvas, param);
    obs_video_info ovi;
    // Without video there is no canvas size to arrange to, so the item keeps its transform.
    if (obs_sceneitem_selected(item) && obs_get_video_info(&ovi)) {
        const obs_transform_info info =
            tvc_plain_transform(boundsType, float(ovi.base_width), float(ovi.base_height));
        obs_sceneitem_set_info(item, &info);
    }
    Q_UNUSED(scene)
    return true;
}

// Centres the selected items' boxes on the canvas along the chosen axes.
struct CenterRequest {
    // The two axes are independent; one that is false keeps the item's present place along it.
    bool horizontal;
    bool vertical;
    // Canvas size in base pixels, the same units as the item positions, so no preview scale enters
    // the calculation.
    float canvasCX;
    float canvasCY;
};

bool CenterSelectedItems(obs_scene_t *scene, obs_sceneitem_t *item, void *param)
{
    const auto &request = *static_cast<CenterRequest *>(param);
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, CenterSelectedItems, param);
    if (obs_sceneitem_selected(item)) {
        vec2 tl;
        vec2 br;
        GetItemCornerBounds(item, tl, br);
        // Starting from the present corner means an axis that was not asked for yields a shift of
        // zero. On a 1920 wide canvas a box 400 wide gets its left edge at 760; one 2400 wide gets
        // -240 and hangs over equally on both sides.
        vec2 target = tl;
        if (request.horizontal)
            target.x = (request.canvasCX - (br.x - tl.x)) / 2.0f;
        if (request.vertical)
            target.y = (request.canvasCY - (br.y - tl.y)) / 2.0f;
        SetItemTopLeft(item, target);
    }
    Q_UNUSED(scene)
    return true;
}

// The main texture read with sRGB decoding (filtered in linear light) and encoded again by the
// shader, as the display's sRGB writes would encode it.
const char *const kPlainMainTexturePixels = R"(
float encode(float u)
{
    return (u <= 0.0031308) ? (12.92 * u) : ((1.055 * pow(u, 1.0 / 2.4)) - 0.055);
}

float4 PSDraw(VertInOut vert_in) : TARGET
{
    float4 rgba = image.Sample(tex_sampler, vert_in.uv);
    return float4(encode(rgba.r), encode(rgba.g), encode(rgba.b), rgba.a);
}
)";

} // namespace

// ---- the display and its drawing

void TVCBasic::wirePreview()
{
    // The draw callback is attached from this signal, because the widget has no libobs display to
    // attach it to before then.
    connect(ui->preview, &TVCQTDisplay::DisplayCreated, this, &TVCBasic::OnPreviewDisplayCreated);
    connect(ui->preview, &QWidget::customContextMenuRequested, this, &TVCBasic::on_preview_customContextMenuRequested);
    connect(ui->sources, &QWidget::customContextMenuRequested, this, &TVCBasic::on_sources_customContextMenuRequested);
    // Pairs the menu actions with their slots, so that a new transform action needs one more row
    // here and no connect call of its own.
    const struct {
        QAction *action;
        void (TVCBasic::*slot)();
    } actions[] = {{ui->actionFitToScreen, &TVCBasic::on_actionFitToScreen_triggered},
                   {ui->actionStretchToScreen, &TVCBasic::on_actionStretchToScreen_triggered},
                   {ui->actionCenterToScreen, &TVCBasic::on_actionCenterToScreen_triggered},
                   {ui->actionVerticalCenter, &TVCBasic::on_actionVerticalCenter_triggered},
                   {ui->actionHorizontalCenter, &TVCBasic::on_actionHorizontalCenter_triggered},
                   {ui->actionRotate90CW, &TVCBasic::on_actionRotate90CW_triggered},
                   {ui->actionRotate90CCW, &TVCBasic::on_actionRotate90CCW_triggered},
                   {ui->actionRotate180, &TVCBasic::on_actionRotate180_triggered},
                   {ui->actionFlipHorizontal, &TVCBasic::on_actionFlipHorizontal_triggered},
                   {ui->actionFlipVertical, &TVCBasic::on_actionFlipVertical_triggered},
                   {ui->actionCopyTransform, &TVCBasic::on_actionCopyTransform_triggered},
                   {ui->actionPasteTransform, &TVCBasic::on_actionPasteTransform_triggered}};
    for (const auto &entry : actions)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    ui->actionPasteTransform->setEnabled(false);
}

// Takes the callback off its display if that display is still the widget's own, then forgets both
// pointers. Calling it again does nothing, since the null widget and display skip the removal.
void TVCBasic::PreviewDrawCallback::reset()
{
    // A display the widget has already destroyed took its callbacks with it.
    if (widget && display && widget->GetDisplay() == display)
        obs_display_remove_draw_callback(display, TVCBasic::DrawPreview, data);
    widget = nullptr;
    display = nullptr;
}

void TVCBasic::OnPreviewDisplayCreated(TVCQTDisplay *display)
{
    // The signal carries the display it came from; the drawing below is meant for the main
    // preview's display alone.
    if (display != ui->preview)
        return;
    // The earlier registration has to go before its record is overwritten. Otherwise a second call
    // for the same display would leave two callbacks on it, and the frame would be drawn twice.
    previewDrawCallback.reset();
    previewDrawCallback.widget = display;
    previewDrawCallback.display = display->GetDisplay();
    previewDrawCallback.data = this;
    obs_display_add_draw_callback(display->GetDisplay(), TVCBasic::DrawPreview, this);
    obs_video_info ovi;
    // Place and scale depend on the canvas size, so they are worked out as soon as there is a
    // display, provided the video is already set up.
    if (obs_get_video_info(&ovi))
        ResizePreview(ovi.base_width, ovi.base_height);
}

// Does nothing while a callback is recorded, so it can be called repeatedly without registering
// the drawing twice.
void TVCBasic::AttachPreviewDrawCallback()
{
    // The reset takes the callback off; a collection that finished loading puts it back.
    if (ui && ui->preview && ui->preview->GetDisplay() && !previewDrawCallback.display)
        OnPreviewDisplayCreated(ui->preview);
}

void TVCBasic::publishPreviewGeometry()
{
    // The three values change together under the lock. A frame drawn in the middle of a resize
    // would otherwise combine a new position with the old scale.
    std::lock_guard<std::mutex> lock(previewGeometryMutex);
    previewGeometry = {previewX, previewY, previewScale};
}

TVCBasic::PreviewGeometry TVCBasic::previewGeometrySnapshot() const
{
    std::lock_guard<std::mutex> lock(previewGeometryMutex);
    // Returns a copy, so the lock is held for the copying and not for the whole drawing of a
    // frame.
    return previewGeometry;
}

void TVCBasic::EnablePreviewDisplay(bool enable)
{
    // The display may not exist yet, and GetDisplay would then have nothing to switch. If there is
    // still none afterwards, just the widgets below change.
    ui->preview->CreateDisplay();
    if (obs_display_t *display = ui->preview->GetDisplay())
        obs_display_set_enabled(display, enable);
    // Hiding the widget and disabling the display go together: the disabled display stops drawing,
    // and the placeholder takes the widget's place.
    if (enable) {
        ui->previewDisabledWidget->hide();
        ui->previewContainer->show();
        ui->preview->show();
    } else {
        // The placeholder sits in the container beside the display: the container stays, the
        // display gives way to it.
        ui->preview->hide();
        ui->previewDisabledWidget->show();
    }
}

void TVCBasic::EnablePreview()
{
    // In studio mode the request is dropped whole: neither the stored state nor the display
    // changes.
    if (studioMode.load())
        return;
    previewEnabled = true;
    EnablePreviewDisplay(true);
}

void TVCBasic::DisablePreview()
{
    if (studioMode.load())
        return;
    previewEnabled = false;
    EnablePreviewDisplay(false);
}

void TVCBasic::TogglePreview()
{
    // The text is chosen before the state flips, so it names the action being taken: a preview
    // that is on logs "Disable preview".
    TVC_UI_STEP(kFrameModule, previewEnabled ? "Disable preview" : "Enable preview", "Click");
    previewEnabled = !previewEnabled;
    EnablePreviewDisplay(previewEnabled);
}

// Static because libobs calls it through a plain function pointer; the window arrives in data, as
// registered in OnPreviewDisplayCreated. The two size arguments are ignored and the size is asked
// from the display itself.
void TVCBasic::DrawPreview(void *data, uint32_t, uint32_t)
{
    auto *window = static_cast<TVCBasic *>(data);
    TVCBasicPreview *preview = window->ui ? window->ui->preview : nullptr;
    obs_video_info ovi;
    if (!preview || !obs_get_video_info(&ovi))
        return;
    // The place and the scale that the main thread published together.
    const PreviewGeometry geometry = window->previewGeometrySnapshot();
    // The scaled size is cut to whole pixels: a 1920x1080 canvas at scale 0.333 is drawn 639 by
    // 359.
    const int canvasCX = int(float(ovi.base_width) * geometry.scale);
    const int canvasCY = int(float(ovi.base_height) * geometry.scale);
    window->previewCX = canvasCX;
    window->previewCY = canvasCY;

    uint32_t width = 0;
    uint32_t height = 0;
    if (obs_display_t *display = preview->GetDisplay())
        obs_display_size(display, &width, &height);
    // These edges describe the widget in pixels measured from the canvas corner. With the canvas
    // at x 100 in a widget 1000 wide, left is -100 and right is 900, so coordinate 0 falls on
    // pixel 100.
    const float left = float(-geometry.x);
    const float top = float(-geometry.y);
    const float right = float(width) - float(geometry.x);
    const float bottom = float(height) - float(geometry.y);

    // The holder releases the scene's reference on leaving the function, so the scene stays alive
    // through both the drawing and the overlays.
    OBSSourceAutoRelease scene = window->GetCurrentScene();
    const bool studio = window->studioMode.load() && obs_get_system_initialized();
    // The projection is saved for both paths, the viewport just for studio mode. The pops at the
    // end follow the same condition, as an unmatched one would upset libobs's own stacks.
    gs_projection_push();
    if (studio) {
        gs_viewport_push();
        // The projection covers the canvas in base pixels and the viewport shrinks it to the
        // scaled size, so the scene can be rendered in its own coordinates without a matrix.
        gs_ortho(0.0f, float(ovi.base_width), 0.0f, float(ovi.base_height), -100.0f, 100.0f);
        gs_set_viewport(geometry.x, geometry.y, canvasCX, canvasCY);
        // The backdrop goes first: a scene paints only where it has items, and the rest of the
        // canvas would show whatever lay beneath.
        window->DrawCanvasBackdrop(float(ovi.base_width), float(ovi.base_height));
        // The scene draws its drawing itself, cut to the canvas by the viewport.
        if (scene)
            obs_source_video_render(scene);
        gs_load_vertexbuffer(nullptr);
        // The overlays also draw outside the canvas, so the narrow viewport must be gone before
        // they start.
        gs_reset_viewport();
    } else {
        // The display's whole viewport, as libobs set it for the callbacks, stays: on libobs's
        // OpenGL every viewport change asks the X server for the window's size. The canvas is
        // placed by the projection and scaled by the matrix instead, onto the same pixels.
        gs_ortho(left, right, top, bottom, -100.0f, 100.0f);
        gs_matrix_push();
        // The factor comes from the cut pixel size and not from the stored scale, so the far edge
        // lands on a whole pixel. In the 1920 to 639 case it is 0.3328125 instead of 0.333.
        gs_matrix_scale3f(float(canvasCX) / float(ovi.base_width), float(canvasCY) / float(ovi.base_height), 1.0f);
        if (!window->DrawMainTexturePlain())
            obs_render_main_texture_src_color_only();
        gs_matrix_pop();
        gs_load_vertexbuffer(nullptr);
    }

    // The overlays work in widget pixels with the canvas corner at zero. After the studio path the
    // projection is still in canvas units, so it has to be set again here.
    gs_ortho(left, right, top, bottom, -100.0f, 100.0f);
    // The overflow pattern lies outside the canvas, so it is drawn after the main texture with the
    // overlays: the window's plain view then comes back once, not twice, around libobs's sRGB
    // draw, and llvmpipe draws the frame in two scenes instead of three.
    preview->SetOverlayView(left, top, right, bottom);
    obs_scene_t *shown = obs_scene_from_source(scene);
    preview->DrawOverlays(shown, geometry.scale, left, top, width, height);

    gs_projection_pop();
    if (studio)
        gs_viewport_pop();
}

// llvmpipe begins a new scene whenever the sRGB writes are switched on or off, and the overlays
// (which blend in the display's own values) are drawn with them off: drawn so, the main texture
// joins the overlays' scene. Only for an 8-bit sRGB main texture on an sRGB display with the writes
// off; otherwise libobs draws it.
bool TVCBasic::DrawMainTexturePlain()
{
    // The failure flag is checked first, so a shader that could not be built is neither compiled
    // nor logged again on every frame.
    if (plainMainTextureFailed || gs_framebuffer_srgb_enabled() || gs_get_color_space() != GS_CS_SRGB)
        return false;
    // Built on the first frame that needs it, because creating an effect requires the graphics
    // context that the draw callback runs in; later frames reuse it.
    if (!plainMainTexture) {
        char *error = nullptr;
        plainMainTexture = gs_effect_create(TexturedQuadEffect("Linear", kPlainMainTexturePixels).c_str(), "plain-main-texture", &error);
        if (!plainMainTexture) {
            plainMainTextureFailed = true;
            tvc_warn(false, kFrameModule, __FILE__, __LINE__, 0, "the preview's texture effect failed: %s",
                     error ? error : "");
        }
        // The error text is allocated by libobs and belongs to the caller. It is freed after the
        // warning has used it, and bfree accepts null when there was no error.
        bfree(error);
        if (!plainMainTexture)
            return false;
    }
    gs_texture_t *texture = obs_get_main_texture();
    if (!texture)
        return false;
    // The shader's encoding matches 8-bit sRGB content. Any other format returns false, which
    // makes DrawPreview fall back to libobs's own drawing.
    const gs_color_format format = gs_texture_get_color_format(texture);
    if (format != GS_RGBA && format != GS_BGRA && format != GS_BGRX)
        return false;
    gs_effect_set_texture_srgb(gs_effect_get_param_by_name(plainMainTexture, "image"), texture);
    gs_blend_state_push();
    gs_enable_blending(true);
    // Colour replaces what was there, while alpha accumulates: a texture alpha of 0.25 over 0.5
    // gives 0.25 + 0.5 * 0.75 = 0.625.
    gs_blend_function_separate(GS_BLEND_ONE, GS_BLEND_ZERO, GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
    // The loop has to run until gs_effect_loop returns false, since that last call is what closes
    // the technique; leaving early would keep the effect active.
    while (gs_effect_loop(plainMainTexture, "Draw"))
        gs_draw_sprite(texture, 0, 0, 0);
    gs_blend_state_pop();
    return true;
}

void TVCBasic::DrawCanvasBackdrop(float cx, float cy)
{
    // Without the vertex buffer there is nothing to draw, and the scene is then rendered with no
    // backdrop.
    if (!box)
        return;
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_eparam_t *color = gs_effect_get_param_by_name(solid, "color");
    gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");
    vec4 black;
    vec4_set(&black, 0.0f, 0.0f, 0.0f, 1.0f);
    gs_effect_set_vec4(color, &black);
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);
    gs_matrix_push();
    // Whatever transform was current is dropped, so the scale alone places the buffer: its point
    // (1,1) lands on (cx, cy). The pop below brings the earlier matrix back.
    gs_matrix_identity();
    gs_matrix_scale3f(cx, cy, 1.0f);
    gs_load_vertexbuffer(box);
    // A count of zero tells libobs to draw all the vertices of the loaded buffer.
    gs_draw(GS_TRISTRIP, 0, 0);
    gs_matrix_pop();
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
    gs_load_vertexbuffer(nullptr);
}

void TVCBasic::ApplyPreviewLayoutDirection()
{
    QBoxLayout *layout = previewLayout(ui.get());
    if (!layout)
        return;
    config_t *global = globalConfig();
    // Without a global configuration the layout falls back to left to right, the same as when the
    // setting is off.
    const bool portrait = global && config_get_bool(global, "BasicWindow", "StudioPortraitLayout");
    layout->setDirection(portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// Derives the three checks from the preview's scaling state instead of remembering which entry was
// clicked, so they are right however the scaling was changed.
void TVCBasic::SyncScalingMenuChecks()
{
    if (!ui->preview->IsFixedScaling()) {
        ui->actionScaleWindow->setChecked(true);
        ui->actionScaleCanvas->setChecked(false);
        ui->actionScaleOutput->setChecked(false);
        return;
    }
    obs_video_info ovi = {};
    // The base width is part of the test because it is the divisor below; with no video or a zero
    // width the output entry is simply unchecked.
    const bool haveVideo = obs_initialized() && obs_get_video_info(&ovi) && ovi.base_width;
    const float amount = ui->preview->GetScalingAmount();
    ui->actionScaleWindow->setChecked(false);
    // An amount of 1.0 means one canvas pixel per screen pixel. With a 1920 canvas and a 1280
    // output, the output entry is checked at 1280/1920; with equal sizes the amount 1.0 would
    // match both entries.
    ui->actionScaleCanvas->setChecked(amount == 1.0f);
    ui->actionScaleOutput->setChecked(haveVideo && amount == float(ovi.output_width) / float(ovi.base_width));
}

void TVCBasic::on_scalingMenu_aboutToShow()
{
    obs_video_info ovi = {};
    if (obs_initialized() && obs_get_video_info(&ovi)) {
        ui->actionScaleCanvas->setText(
            TVCApplication::LocaleText("Basic.MainMenu.Edit.Scale.Canvas").arg(ovi.base_width).arg(ovi.base_height));
        ui->actionScaleOutput->setText(
            TVCApplication::LocaleText("Basic.MainMenu.Edit.Scale.Output").arg(ovi.output_width).arg(ovi.output_height));
        // When output and canvas have the same size the output entry would repeat the canvas one,
        // so it is hidden. Without video the texts and the visibility stay as they last were.
        ui->actionScaleOutput->setVisible(ovi.output_width != ovi.base_width || ovi.output_height != ovi.base_height);
    }
    SyncScalingMenuChecks();
}

// ---- nudges


void TVCBasic::MoveSelectedItems(int distance, int direction)
{
    // A locked preview refuses keyboard moves as well, and without a scene there is nothing to
    // enumerate.
    if (ui->preview->Locked() || !currentScene())
        return;
    const float d = float(distance);
    vec2 offset;
    // The direction codes are 0 for up, 1 for down, 2 for left and any other value for right.
    // Canvas y grows downwards, so up is the negative offset.
    switch (direction) {
    case 0:
        vec2_set(&offset, 0.0f, -d);
        break;
    case 1:
        vec2_set(&offset, 0.0f, d);
        break;
    case 2:
        vec2_set(&offset, -d, 0.0f);
        break;
    default:
        vec2_set(&offset, d, 0.0f);
        break;
    }
    // The offset lives on the stack, which is enough because the enumeration finishes before this
    // call returns. The other transform commands pass their arguments in the same way.
    obs_scene_enum_items(currentScene(), MoveItemByOffset, &offset);
}

void TVCBasic::NudgeUp()
{
    MoveSelectedItems(1, 0);
}

void TVCBasic::NudgeDown()
{
    MoveSelectedItems(1, 1);
}

void TVCBasic::NudgeLeft()
{
    MoveSelectedItems(1, 2);
}

void TVCBasic::NudgeRight()
{
    MoveSelectedItems(1, 3);
}

// ---- transforms of the selected items

void TVCBasic::ScaleSelected(float x, float y)
{
    if (!currentScene())
        return;
    vec2 factor;
    vec2_set(&factor, x, y);
    obs_scene_enum_items(currentScene(), ScaleSelectedItemsBy, &factor);
}

void TVCBasic::RotateSelected(float degrees)
{
    if (currentScene())
        obs_scene_enum_items(currentScene(), RotateSelectedItemsBy, &degrees);
}

void TVCBasic::ArrangeSelected(obs_bounds_type type)
{
    if (currentScene())
        obs_scene_enum_items(currentScene(), ArrangeSelectedToCanvas, &type);
}

void TVCBasic::CenterSelected(bool horizontal, bool vertical)
{
    obs_video_info ovi;
    if (!currentScene() || !obs_get_video_info(&ovi))
        return;
    // The canvas size is read once here and shared by the whole enumeration, so all the items are
    // centred against the same numbers.
    CenterRequest request = {horizontal, vertical, float(ovi.base_width), float(ovi.base_height)};
    obs_scene_enum_items(currentScene(), CenterSelectedItems, &request);
}

void TVCBasic::on_actionFitToScreen_triggered()
{
    TVC_UI_STEP(kFrameModule, "Fit To Sceen", "Click");
    // The inner fit keeps the proportions: a square source on a 1920x1080 canvas becomes 1080x1080
    // and leaves room at the sides.
    ArrangeSelected(OBS_BOUNDS_SCALE_INNER);
}

void TVCBasic::on_actionStretchToScreen_triggered()
{
    TVC_UI_STEP(kFrameModule, "Stretch To Sceen", "Click");
    // Stretching fills the canvas on both axes and gives up the proportions, so the same square
    // source becomes 1920x1080.
    ArrangeSelected(OBS_BOUNDS_STRETCH);
}

void TVCBasic::on_actionCenterToScreen_triggered()
{
    TVC_UI_STEP(kFrameModule, "Center To Sceen", "Click");
    CenterSelected(true, true);
}

void TVCBasic::on_actionVerticalCenter_triggered()
{
    TVC_UI_STEP(kFrameModule, "Vertical To Sceen", "Click");
    CenterSelected(false, true);
}

void TVCBasic::on_actionHorizontalCenter_triggered()
{
    TVC_UI_STEP(kFrameModule, "Horizontal Center", "Click");
    CenterSelected(true, false);
}

void TVCBasic::on_actionRotate90CW_triggered()
{
    TVC_UI_STEP(kFrameModule, "Rotate90CW", "Click");
    // Positive angles turn clockwise in libobs, which is why the counter-clockwise action passes
    // -90.
    RotateSelected(90.0f);
}

void TVCBasic::on_actionRotate90CCW_triggered()
{
    TVC_UI_STEP(kFrameModule, "Rotate90CCW", "Click");
    RotateSelected(-90.0f);
}

void TVCBasic::on_actionRotate180_triggered()
{
    TVC_UI_STEP(kFrameModule, "Rotate180", "Click");
    RotateSelected(180.0f);
}

void TVCBasic::on_actionFlipHorizontal_triggered()
{
    TVC_UI_STEP(kFrameModule, "Flip Horizontal", "Click");
    ScaleSelected(-1.0f, 1.0f);
}

void TVCBasic::on_actionFlipVertical_triggered()
{
    TVC_UI_STEP(kFrameModule, "Flip Vertical", "Click");
    ScaleSelected(1.0f, -1.0f);
}

// ---- the output resized to a source

void TVCBasic::ResizeOutputSizeOfSource()
{
    // Changing the sizes needs a video reset, and libobs refuses one while the video is active, so
    // the user is not even asked.
    if (obs_video_active())
        return;
    const QString text = TVCApplication::LocaleText("ResizeOutputSizeOfSource.Text") + QStringLiteral("\n\n")
                         + TVCApplication::LocaleText("ResizeOutputSizeOfSource.Continue");
    const TVCAlertView::ButtonTexts buttons = {{QDialogButtonBox::Yes, TVCApplication::LocaleText("Yes")},
                                               {QDialogButtonBox::No, TVCApplication::LocaleText("No")}};
    const auto answer = TVCAlertView::warning(GetMainView() ? GetMainView() : this,
                                              TVCApplication::LocaleText("ResizeOutputSizeOfSource"), text, buttons);
    if (answer != QDialogButtonBox::Yes)
        return;

    // The item is looked up after the dialog has closed, so the selection at the time of the
    // answer decides which source gives the size.
    OBSSceneItem item = GetCurrentSceneItem();
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    if (!source)
        return;
    const uint32_t cx = obs_source_get_width(source);
    const uint32_t cy = obs_source_get_height(source);
    // The limit is a property of the graphics device and can only be asked for inside the graphics
    // context.
    obs_enter_graphics();
    uint32_t limit = gs_ext_get_max_texture_size();
    obs_leave_graphics();
    // A device that reports no limit gets 16384, so the check below still has an upper bound.
    if (!limit)
        limit = 16384;
    // A source with no picture reports zero and is turned away here, as are sizes of 3 pixels or
    // less and those too large for a texture.
    if (cx <= 3 || cy <= 3 || cx > limit || cy > limit)
        return;

    // The old sizes are read before the first write; the recovery below has no other record of
    // them.
    const uint64_t oldSizes[4] = {config_get_uint(basicConfig, "Video", "BaseCX"),
                                  config_get_uint(basicConfig, "Video", "BaseCY"),
                                  config_get_uint(basicConfig, "Video", "OutputCX"),
                                  config_get_uint(basicConfig, "Video", "OutputCY")};
    // Sets the four values in the open configuration without saving it to disk.
    const auto writeSizes = [this](uint64_t baseCX, uint64_t baseCY, uint64_t outputCX, uint64_t outputCY) {
        config_set_uint(basicConfig, "Video", "BaseCX", baseCX);
        config_set_uint(basicConfig, "Video", "BaseCY", baseCY);
        config_set_uint(basicConfig, "Video", "OutputCX", outputCX);
        config_set_uint(basicConfig, "Video", "OutputCY", outputCY);
    };
    // A reset that fails or throws leaves the video as it was: the previous sizes go back, are
    // applied again and the user is told, so that the next start does not fail on them.
    const auto reset = [this]() {
        // An exception is turned into an ordinary failure code, so both kinds of failure take the
        // one recovery path below.
        try {
            return ResetVideo();
        } catch (...) {
            return int(OBS_VIDEO_FAIL);
        }
    };
    // Canvas and output get the same size, so the picture is not rescaled between them.
    writeSizes(cx, cy, cx, cy);
    const int result = reset();
    if (result != OBS_VIDEO_SUCCESS) {
        tvc_warn(false, kFrameModule, __FILE__, __LINE__, 3,
                 "Resize output to source %ux%u failed (%d); restoring the previous video sizes", cx, cy, result);
        writeSizes(oldSizes[0], oldSizes[1], oldSizes[2], oldSizes[3]);
        reset();
        TVCAlertView::warning(GetMainView() ? GetMainView() : this, TVCApplication::LocaleText("ResizeOutputSizeOfSource"),
                              TVCApplication::LocaleText("ResizeOutputSizeOfSource.Failed"));
        return;
    }
    // Comes after the reset because the fit takes the canvas size from the running video; done
    // earlier, it would fit the items to the old canvas.
    on_actionFitToScreen_triggered();
    // The status bar's resolution display comes with its own code.
    if (metaObject()->indexOfMethod("setStatusBarVideoInfo()") >= 0)
        QMetaObject::invokeMethod(this, "setStatusBarVideoInfo");
}
