/*
 * Draws the current camera fitted into the preview and reports left-button drags as distances from
 * the press. For a frame, drawPreview copies the manager's state, gets the fit from previewLayout,
 * and draws the pattern, the camera and the edit frame in that order, so that the later ones lie
 * on top. A changed camera size is handed to the manager and not written to the record here. The
 * mouse handlers keep their own small state and pass distances on as signals. The pattern's
 * texture is one global under a lock, loaded when first needed and kept until
 * destroyClearBackgroundTexture.
 */
#include "TVCVirtualBackgroundDisplay.h"

#include "TVCVirtualBgManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>

#include <graphics/matrix4.h>

#include <mutex>

namespace {

// The clear-background pattern, used on the graphics thread only; destroyed by the dialog.
std::mutex g_textureLock;
// Null means not loaded, whether never tried, failed or destroyed; the next draw of the pattern
// then loads it.
gs_texture_t *g_clearTexture = nullptr;

// Draws a horizontal or vertical line as a filled rectangle whose thickness goes inwards. At y 0 a
// thickness of 2 covers 0 to 2, and at the bottom edge h it covers h - 2 to h. Drawn outwards, it
// would be cut off by the viewport.
void drawLine(float x1, float y1, float x2, float y2, float thickness)
{
    const float ySide = (y1 == y2) ? (y1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    const float xSide = (x1 == x2) ? (x1 < 0.5f ? 1.0f : -1.0f) : 0.0f;
    gs_render_start(true);
    gs_vertex2f(x1, y1);
    gs_vertex2f(x1 + xSide * thickness, y1 + ySide * thickness);
    gs_vertex2f(x2 + xSide * thickness, y2 + ySide * thickness);
    gs_vertex2f(x2, y2);
    // The strip needs the first corner again: the first four points give two triangles that leave
    // part of the rectangle empty, and this fifth one fills it.
    gs_vertex2f(x1, y1);
    gs_vertbuffer_t *line = gs_render_save();
    gs_load_vertexbuffer(line);
    // A count of 0 draws the whole loaded buffer.
    gs_draw(GS_TRISTRIP, 0, 0);
    gs_vertexbuffer_destroy(line);
}

} // namespace

TVCVirtualBackgroundDisplay::TVCVirtualBackgroundDisplay(QWidget *parent, Qt::WindowFlags flags,
                                                         TVCDpiHelper dpiHelper)
    : TVCQTDisplay(parent, flags, dpiHelper)
{
}

TVCVirtualBackgroundDisplay::~TVCVirtualBackgroundDisplay() = default;

void TVCVirtualBackgroundDisplay::mousePressEvent(QMouseEvent *event)
{
    TVCQTDisplay::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    dragging = true;
    pressPos = event->globalPos();
    // Sent before any distance, so the receiver can note where the picture was when the drag
    // began.
    emit beginVBkgDrag();
    emit mousePressed();
}

void TVCVirtualBackgroundDisplay::mouseMoveEvent(QMouseEvent *event)
{
    TVCQTDisplay::mouseMoveEvent(event);
    // Measured from the press, not from the previous move, so a skipped move event loses nothing.
    // Screen positions keep it independent of the widget's own position.
    if (dragging)
        emit dragVBkgMoving(event->globalPos().x() - pressPos.x(), event->globalPos().y() - pressPos.y());
}

void TVCVirtualBackgroundDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    TVCQTDisplay::mouseReleaseEvent(event);
    if (!dragging)
        return;
    dragging = false;
    // The end position is sent once more, so the drag ends where the button was let go even if no
    // move event came for that point.
    emit dragVBkgMoving(event->globalPos().x() - pressPos.x(), event->globalPos().y() - pressPos.y());
    emit mouseReleased();
}

// Fits by the tighter side. A 1600 x 800 camera in an 800 x 600 display gives scale 0.5, a picture
// of 800 x 400 and the corner 0, 100. In a 1000 x 400 display the height decides: again scale 0.5,
// with the corner at 100, 0.
VirtualBgPreviewLayout TVCVirtualBackgroundDisplay::previewLayout(uint32_t w, uint32_t h, uint32_t cx, uint32_t cy)
{
    w = w ? w : 1;
    h = h ? h : 1;
    cx = cx ? cx : 1;
    cy = cy ? cy : 1;
    VirtualBgPreviewLayout layout;
    const double sourceAspect = double(w) / double(h);
    const double displayAspect = double(cx) / double(cy);
    if (displayAspect > sourceAspect) {
        layout.scale = float(cy) / float(h);
        layout.drawW = int(cy * sourceAspect);
        layout.drawH = int(cy);
    } else {
        layout.scale = float(cx) / float(w);
        layout.drawW = int(cx);
        layout.drawH = int(float(cx) / sourceAspect);
    }
    layout.x = int(cx) / 2 - layout.drawW / 2;
    layout.y = int(cy) / 2 - layout.drawH / 2;
    layout.pw = int(float(w) * layout.scale);
    layout.ph = int(float(h) * layout.scale);
    return layout;
}

QRect TVCVirtualBackgroundDisplay::drawPreview(uint32_t cx, uint32_t cy)
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    // A copy taken under the manager's lock: this thread never writes the record.
    const VirtualBgPreviewState state = manager->previewState();
    // The weak reference is turned into a strong one that lasts until this method returns, so the
    // camera cannot be destroyed while it is drawn. If it is already gone, the result is null and
    // nothing is drawn.
    OBSSourceAutoRelease source = state.source ? obs_weak_source_get_source(state.source) : nullptr;
    if (!source)
        return QRect();
    uint32_t w = obs_source_get_width(source);
    uint32_t h = obs_source_get_height(source);
    w = w ? w : 1;
    h = h ? h : 1;
    if (state.sourceWidth != int(w) || state.sourceHeight != int(h))
        manager->reportPreviewSourceSize(int(w), int(h));

    const VirtualBgPreviewLayout layout = previewLayout(w, h, cx, cy);
    gs_viewport_push();
    gs_projection_push();
    gs_set_viewport(layout.x, layout.y, layout.pw, layout.ph);
    // The projection is in camera pixels while the viewport has the fitted size, so the camera can
    // render at its own size and is scaled by the viewport.
    gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
    // Drawn first, so it shows through where the camera's background has been removed.
    if (state.selectType == 2)
        drawClearBackground();
    obs_source_video_render(source);
    // Ends the camera's projection before the frame is drawn, which sets up one in viewport
    // pixels.
    gs_projection_pop();
    if (state.imageEditMode)
        drawEditBorder(layout.pw, layout.ph, layout.scale);
    gs_viewport_pop();
    return QRect(0, 0, layout.pw, layout.ph);
}

QString TVCVirtualBackgroundDisplay::clearBackgroundFile()
{
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("data/talvo-studio/images/img-vbg-bgdelete-large.png"));
}

void TVCVirtualBackgroundDisplay::drawClearBackground()
{
    gs_texture_t *texture = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_textureLock);
        // A missing file is tried again at the next frame.
        if (!g_clearTexture)
            g_clearTexture = gs_texture_create_from_file(clearBackgroundFile().toUtf8().constData());
        // The lock covers loading and reading the pointer, not the drawing. The texture stays
        // valid afterwards because destroying it needs the graphics context, which is held during
        // a render pass.
        texture = g_clearTexture;
    }
    if (!texture)
        return;
    gs_projection_push();
    gs_matrix_push();
    gs_matrix_identity();
    gs_rect viewport{};
    gs_get_viewport(&viewport);
    gs_ortho(0.0f, float(viewport.cx), 0.0f, float(viewport.cy), -100.0f, 100.0f);
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_REPEAT);
    gs_technique_t *tech = gs_effect_get_technique(effect, "Draw");
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
    vec2 scale;
    // How often the pattern repeats in each direction, which keeps its tiles at their own size: a
    // viewport 800 wide and a texture 200 wide give 4.
    vec2_set(&scale, float(viewport.cx) / float(gs_texture_get_width(texture)),
             float(viewport.cy) / float(gs_texture_get_height(texture)));
    gs_effect_set_vec2(gs_effect_get_param_by_name(effect, "scale"), &scale);
    gs_draw_sprite(texture, 0, uint32_t(viewport.cx), uint32_t(viewport.cy));
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
    gs_projection_pop();
    gs_matrix_pop();
}

void TVCVirtualBackgroundDisplay::drawEditBorder(int pw, int ph, float)
{
    gs_projection_push();
    // One unit is one viewport pixel here, so the lines are 2 pixels thick whatever the camera's
    // size.
    gs_ortho(0.0f, float(pw), 0.0f, float(ph), -100.0f, 100.0f);
    gs_matrix_push();
    gs_matrix_identity();
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_technique_t *tech = gs_effect_get_technique(solid, "Solid");
    vec4 color;
    vec4_set(&color, 1.0f, 1.0f, 0.0f, 1.0f);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &color);
    gs_technique_begin(tech);
    gs_technique_begin_pass(tech, 0);
    const float w = float(pw), h = float(ph);
    drawLine(0, 0, w, 0, 2);
    drawLine(0, 0, 0, h, 2);
    drawLine(0, h, w, h, 2);
    drawLine(w, 0, w, h, 2);
    // drawLine has destroyed the buffers it loaded; this leaves none set for later drawing.
    gs_load_vertexbuffer(nullptr);
    gs_technique_end_pass(tech);
    gs_technique_end(tech);
    gs_matrix_pop();
    gs_projection_pop();
}

void TVCVirtualBackgroundDisplay::destroyClearBackgroundTexture()
{
    // The graphics context comes first and the texture lock second, the same order as while
    // drawing. Taken the other way round, the two threads could wait for each other.
    obs_enter_graphics();
    {
        std::lock_guard<std::mutex> lock(g_textureLock);
        gs_texture_destroy(g_clearTexture);
        g_clearTexture = nullptr;
    }
    obs_leave_graphics();
}
