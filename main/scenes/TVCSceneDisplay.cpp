/*
 * Renders a scene tile's picture frame by frame from state that the widget's setters and mouse
 * events leave behind. OnDisplayCreated registers the draw callback; from then on each frame
 * copies the state, picks live scene, kept frame or placeholder, and lays border, corners, delete
 * button and badge over it. A requested capture is read back during that frame and returned to the
 * widget's own thread by a queued call. The decoration textures are shared by all displays and
 * freed with the last one, so StopDrawing has to run before a display gives up its resources.
 */
#include "TVCSceneDisplay.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCDpiHelper.h"
#include "obs-ext-mainview.h"
#include "platform-helpers.h"

#include <QLabel>
#include <QMouseEvent>

#include <util/config-file.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The decoration pictures shared by every scene display; graphics thread only.
enum Picture { Radius, DeleteNormal, DeleteOver, DeleteClick, DeleteDisable, BadgeEdit, BadgeLive, BadgeRec,
               // The order has to match the table in pictureName, and the four delete pictures
               // must stay in a row because draw adds the button state to DeleteNormal.
               BadgeOff, Placeholder, PictureCount };

// One loaded picture and the scale it was loaded for; tried is also set when loading failed.
struct CachedTexture {
    gs_texture_t *texture = nullptr;
    int scale = 0;
    bool tried = false;
};

std::array<CachedTexture, PictureCount> g_textures;
// Counts living displays; the destructor that brings it to 0 frees the shared textures.
std::atomic<int> g_displays{0};

const char *pictureName(Picture picture)
{
    static const char *const names[PictureCount] = {
        "images/img-radius%1.png",           "images/ic-scene-delete-normal%1.png",
        "images/ic-scene-delete-over%1.png", "images/ic-scene-delete-click%1.png",
        "images/ic-scene-delete-disable%1.png", "images/ic-badge-edit%1.png",
        "images/ic-badge-live-on%1.png",     "images/ic-badge-rec-on%1.png",
        "images/ic-badge-live-off%1.png",    "images/img-scene-default.png"};
    return names[picture];
}

// Scales in between take the next larger picture: 125 and 200 give @2x, 250 gives @3x.
QString scaleSuffix(int scale)
{
    return scale <= 100 ? QString() : scale <= 200 ? QStringLiteral("@2x") : QStringLiteral("@3x");
}

// Loaded on first use and again for another scale; the placeholder has one picture for all.
gs_texture_t *texture(Picture picture, int scale)
{
    CachedTexture &cached = g_textures[picture];
    const int wanted = picture == Placeholder ? 100 : scale;
    // Tests tried and not the texture, so a missing file is not looked up again on every frame.
    if (cached.tried && cached.scale == wanted)
        return cached.texture;
    if (cached.texture)
        gs_texture_destroy(cached.texture);
    cached = CachedTexture();
    cached.tried = true;
    cached.scale = wanted;
    const QByteArray name = QString::fromUtf8(pictureName(picture)).arg(scaleSuffix(wanted)).toUtf8();
    std::string path;
    if (GetDataFilePath(name.constData(), path))
        cached.texture = gs_texture_create_from_file(path.c_str());
    return cached.texture;
}

void destroyTextures()
{
    for (CachedTexture &cached : g_textures) {
        if (cached.texture)
            gs_texture_destroy(cached.texture);
        // Resetting the entry clears tried as well, so a display created later loads the pictures
        // anew.
        cached = CachedTexture();
    }
}

void fillRect(float x, float y, float width, float height, const vec4 &color)
{
    // The size is cut to whole pixels below, so a side under 1 would become 0.
    if (width < 1.0f || height < 1.0f)
        return;
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &color);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    while (gs_effect_loop(solid, "Solid"))
        gs_draw_sprite(nullptr, 0, uint32_t(width), uint32_t(height));
    gs_matrix_pop();
}

void drawTexture(gs_texture_t *tex, float x, float y, float width, float height)
{
    // gs_draw_sprite takes a size of 0 as the texture's own size, so a side under 1 would draw the
    // picture too large instead of leaving it out.
    if (!tex || width < 1.0f || height < 1.0f)
        return;
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), tex);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(tex, 0, uint32_t(width), uint32_t(height));
    gs_matrix_pop();
}

int configuredMethod()
{
    // Any application may hold the panel (tests of single features run a plain one).
    auto *app = TVCApplication::Get();
    config_t *global = app ? app->GlobalConfig() : nullptr;
    // Method 0 is the fallback; it draws the scene live on each rendered frame.
    return global ? int(config_get_int(global, "BasicWindow", "SceneDisplayMethod")) : 0;
}

} // namespace

TVCSceneDisplay::TVCSceneDisplay(QWidget *parent)
    : TVCQTDisplay(parent, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAcceptDrops(true);
    setMouseTracking(true);
    m_method = configuredMethod();
    setThumbnailMode(m_method == 1);
    connect(this, &TVCQTDisplay::DisplayCreated, this, &TVCSceneDisplay::OnDisplayCreated);
    connect(
        this, &TVCQTDisplay::AdjustResizeView, this,
        [this](QLabel *screen, QLabel *view, bool &handled) {
            const qreal ratio = devicePixelRatioF();
            // Turns the label's logical size into device pixels: a width of 160 at a ratio of 1.5
            // becomes 240. The connection is direct because handled is a reference the sender
            // reads after emitting.
            view->setGeometry(0, 0, int(std::lround(screen->width() * ratio)),
                              int(std::lround(screen->height() * ratio)));
            handled = true;
        },
        Qt::DirectConnection);
    // Counted before show(), so the display is already included when it starts using the shared
    // textures.
    ++g_displays;
    show();
}

TVCSceneDisplay::~TVCSceneDisplay()
{
    // The callback goes first: it may be drawing with the shared pictures right now.
    StopDrawing();
    // Textures and render targets may only be destroyed inside the graphics context.
    obs_enter_graphics();
    if (--g_displays == 0)
        destroyTextures();
    gs_texrender_destroy(m_frame);
    gs_texrender_destroy(m_kept);
    obs_leave_graphics();
}

void TVCSceneDisplay::SetRenderFlag(bool render)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_render = render;
}

bool TVCSceneDisplay::GetRenderFlag() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_render;
}

// Matters only for method 1. draw clears the flag once it has rendered into the kept frame, so
// each request updates the thumbnail once.
void TVCSceneDisplay::SetRefreshThumbnail(bool refresh)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refresh = refresh;
}

bool TVCSceneDisplay::GetRefreshThumbnail() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refresh;
}

// The request stays set until captureFrame has an image, so a frame that cannot be read is
// followed by another attempt.
void TVCSceneDisplay::SetCaptureState(bool capture)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture = capture;
}

void TVCSceneDisplay::SetCurrentFlag(bool current)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = current;
}

void TVCSceneDisplay::SetDisplayMethod(int method)
{
    // Called before the lock is taken: the mutex is not recursive, so base class code should not
    // run while it is held.
    setThumbnailMode(method == 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_method = method;
}

// Values 1 to 5 select a picture in draw; any other value shows no badge.
void TVCSceneDisplay::SetBadge(int badge)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_badge = badge;
}

int TVCSceneDisplay::GetBadge() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badge;
}

void TVCSceneDisplay::SetScene(obs_scene_t *scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = scene;
}

void TVCSceneDisplay::SetScale(double scale)
{
    // Kept as a whole percentage so that it fits an atomic and can key the texture cache: 1.25
    // becomes 125.
    const int value = int(std::lround(scale * 100));
    if (m_scale.load() != value)
        m_scale.store(value);
}

int TVCSceneDisplay::deleteButtonState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deleteState;
}

// 0 hides the button; 1 is normal, 2 hovered, 3 pressed and 4 disabled.
void TVCSceneDisplay::setDeleteState(int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deleteState = state;
}

void TVCSceneDisplay::OnDisplayCreated()
{
    CreateDisplay();
    obs_display_t *display = GetDisplay();
    // The signal may come again for the same display; a second registration would draw twice. For
    // a new display, the old callback is removed first.
    if (!display || (m_registered && m_drawDisplay == display))
        return;
    StopDrawing();
    m_drawDisplay = display;
    obs_display_add_draw_callback(display, Draw, this);
    obs_display_set_background_color(display, 0x222222);
    OBSScene scene;
    {
        // Only the copy is made under the lock; the calls into libobs follow without it.
        std::lock_guard<std::mutex> lock(m_mutex);
        scene = m_scene;
    }
    if (scene)
        obs_source_inc_showing(obs_scene_get_source(scene));
    // Remembers the scene whose showing count was raised, so StopDrawing lowers that same one even
    // if SetScene has changed m_scene since.
    m_showing = scene;
    m_registered = true;
}

// May be called repeatedly; m_registered makes later calls do nothing. Do not call it with m_mutex
// held: removing the callback waits for a running draw, which itself needs that mutex.
void TVCSceneDisplay::StopDrawing()
{
    if (!m_registered)
        return;
    obs_display_remove_draw_callback(m_drawDisplay, Draw, this);
    if (m_showing)
        obs_source_dec_showing(obs_scene_get_source(m_showing));
    m_showing = nullptr;
    m_drawDisplay = nullptr;
    m_registered = false;
}

// Invoked by name from captureFrame and run on the widget's thread, so name and signature must
// stay in step with that call.
void TVCSceneDisplay::CaptureImageFinished(QImage image)
{
    emit CaptureImageFinishedSignal(image);
}

void TVCSceneDisplay::visibleSlot(bool visible)
{
    m_requestedVisible = visible;
    int method;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        method = m_method;
    }
    // With method 2 the base class is not told about visibility changes.
    if (method != 2)
        TVCQTDisplay::visibleSlot(visible);
}

void TVCSceneDisplay::Draw(void *data, uint32_t cx, uint32_t cy)
{
    // data is the pointer given at registration; StopDrawing has to pass the same one to remove
    // the callback.
    static_cast<TVCSceneDisplay *>(data)->draw(cx, cy);
}

void TVCSceneDisplay::draw(uint32_t cx, uint32_t cy)
{
    if (!obs_initialized() || !cx || !cy)
        return;
    bool render, refresh, capture, current;
    int deleteState, method, badge;
    OBSScene scene;
    {
        // One lock for all values gives the frame a consistent state and leaves the setters free
        // while it renders. The copied OBSScene holds a reference, so the scene outlives a
        // SetScene during the frame.
        std::lock_guard<std::mutex> lock(m_mutex);
        render = m_render;
        refresh = m_refresh;
        capture = m_capture;
        current = m_current;
        deleteState = m_deleteState;
        method = m_method;
        badge = m_badge;
        scene = m_scene;
    }
    const int scale = m_scale.load();
    const float factor = float(scale) / 100.0f;

    obs_source_t *source = scene ? obs_scene_get_source(scene) : nullptr;
    uint32_t w = 1;
    uint32_t h = 1;
    if (source) {
        // At least 1 on each side, so the fitting never works with an empty size.
        w = std::max(1u, obs_source_get_width(source));
        h = std::max(1u, obs_source_get_height(source));
    } else {
        // Without a scene the canvas size supplies the proportions of the background rectangle.
        obs_video_info video = {};
        if (obs_get_video_info(&video)) {
            w = std::max(1u, video.base_width);
            h = std::max(1u, video.base_height);
        }
    }
    int offX = 0;
    int offY = 0;
    float fitScale = 1.0f;
    TVCMainWindow::GetScaleAndCenterPos(int(cx), int(cy), w, h, offX, offY, fitScale);
    // For example, 1920x1080 at a fitScale of 0.1 covers 192x108 pixels, placed at offX, offY.
    const int fitW = int(std::lround(float(w) * fitScale));
    const int fitH = int(std::lround(float(h) * fitScale));

    // Method 1 renders the scene only while a refresh is pending and shows the kept frame
    // otherwise; the other methods render it on every frame. Without the render flag nothing is
    // live.
    const bool live = render && (refresh || method != 1);
    const bool keep = live && method == 1;
    vec4 background;
    if (m_hovered.load())
        vec4_set(&background, 0.0f, 0.0f, 0.0f, 1.0f);
    else
        vec4_set(&background, 0.0667f, 0.0667f, 0.0667f, 1.0f);

    // The scene rectangle's picture in display coordinates.
    auto content = [&](bool withScene) {
        // The viewport covers only the fitted rectangle while the projection spans the scene's own
        // size, so the scene draws in its own coordinates and is scaled down. The pops give the
        // caller its display coordinates back.
        gs_viewport_push();
        gs_projection_push();
        gs_set_viewport(offX, offY, fitW, fitH);
        gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
        fillRect(0.0f, 0.0f, float(w), float(h), background);
        if (withScene && source)
            obs_source_video_render(source);
        gs_projection_pop();
        gs_viewport_pop();
    };

    gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
    gs_texrender_t *target = nullptr;
    if (keep || capture) {
        // A frame to be kept goes to m_kept, even when it is captured too. A capture alone uses
        // m_frame, so the thumbnail survives and can itself be drawn into the captured image.
        gs_texrender_t *&slot = keep ? m_kept : m_frame;
        if (!slot)
            slot = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
        target = slot;
        // A texrender that has been rendered refuses to begin again until it is reset.
        gs_texrender_reset(target);
        if (gs_texrender_begin(target, cx, cy)) {
            vec4 clear;
            vec4_zero(&clear);
            // Cleared to full transparency, so the margins around the fitted scene let the
            // display's background through when the target is blended below.
            gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
            gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
            if (live) {
                content(true);
            } else if (render) {
                content(false);
                // m_kept stays null until a first thumbnail has been rendered; until then only the
                // background appears.
                if (m_kept)
                    drawTexture(gs_texrender_get_texture(m_kept), 0.0f, 0.0f, float(cx), float(cy));
            } else {
                content(false);
                // The placeholder spans the full width; its top and height follow the scale: at
                // 150 percent it starts at 36 and is 96 high.
                drawTexture(texture(Placeholder, scale), 0.0f, 24.0f * factor, float(cx), 64.0f * factor);
            }
            // Read while the frame is still the render target.
            if (capture && source)
                captureFrame();
            gs_texrender_end(target);
        }
        gs_blend_state_push();
        gs_enable_blending(true);
        gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
        drawTexture(gs_texrender_get_texture(target), 0.0f, 0.0f, float(cx), float(cy));
        gs_blend_state_pop();
        if (keep) {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The kept frame now holds the scene, so the next frames draw it instead of rendering
            // again.
            m_refresh = false;
        }
    } else if (live) {
        content(true);
    } else if (render) {
        content(false);
        if (m_kept) {
            gs_blend_state_push();
            gs_enable_blending(true);
            gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
            drawTexture(gs_texrender_get_texture(m_kept), 0.0f, 0.0f, float(cx), float(cy));
            gs_blend_state_pop();
        }
    } else {
        content(false);
        drawTexture(texture(Placeholder, scale), 0.0f, 24.0f * factor, float(cx), 64.0f * factor);
    }
    m_drawn.store(live ? Drawn::Live : render ? Drawn::Kept : Drawn::Placeholder);

    gs_blend_state_push();
    gs_enable_blending(true);
    gs_blend_function(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA);
    if (current) {
        vec4 border;
        vec4_set(&border, 0.937f, 0.988f, 0.208f, 1.0f);
        // Rounded up so the border keeps whole pixels: 2.5 at 125 percent becomes 3.
        const float thick = std::ceil(2.0f * factor);
        fillRect(0.0f, 0.0f, float(cx), thick, border);
        fillRect(0.0f, float(cy) - thick, float(cx), thick, border);
        fillRect(0.0f, 0.0f, thick, float(cy), border);
        fillRect(float(cx) - thick, 0.0f, thick, float(cy), border);
    }
    // Drawn after the border so that the corners lie over it.
    drawTexture(texture(Radius, scale), 0.0f, 0.0f, float(cx), float(cy));
    if (deleteState >= 1 && deleteState <= 4) {
        // Same 16 and 4 as in resizeEvent, here in display pixels; change both together or clicks
        // will miss the picture.
        const float side = 16.0f * factor;
        // State 3, for example, selects DeleteNormal + 2, which is DeleteClick.
        drawTexture(texture(Picture(DeleteNormal + deleteState - 1), scale), float(cx) - side - 4.0f * factor,
                    4.0f * factor, side, side);
    }
    // Indexed by badge - 1; badges 4 and 5 share one picture.
    static const Picture badges[] = {BadgeEdit, BadgeLive, BadgeRec, BadgeOff, BadgeOff};
    if (badge >= 1 && badge <= 5)
        drawTexture(texture(badges[badge - 1], scale), 4.0f * factor, 4.0f * factor, 31.0f * factor, 16.0f * factor);
    gs_blend_state_pop();
}

void TVCSceneDisplay::captureFrame()
{
    uint32_t width = 0;
    uint32_t height = 0;
    gs_color_format format = GS_UNKNOWN;
    uint8_t *pixels = nullptr;
    uint32_t linesize = 0;
    // Returning here leaves m_capture set, so the next frame tries again.
    if (!gs_device_canvas_map(&width, &height, &format, &pixels, &linesize) || format != GS_BGRA || !pixels)
        return;
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(int(y)), pixels + size_t(linesize) * y, size_t(width) * 4);
    if (image.isNull())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_capture = false;
    }
    // This is the graphics thread, so the image, which owns its pixels, is queued to the widget's
    // thread.
    QMetaObject::invokeMethod(this, "CaptureImageFinished", Qt::QueuedConnection, Q_ARG(QImage, image));
}

void TVCSceneDisplay::enterEvent(QEvent *event)
{
    TVCQTDisplay::enterEvent(event);
    CreateDisplay();
    SetDisplayBackgroundColor(QColor(0x33, 0x33, 0x33));
    m_hovered.store(true);
    setDeleteState(1);
}

void TVCSceneDisplay::leaveEvent(QEvent *event)
{
    TVCQTDisplay::leaveEvent(event);
    SetDisplayBackgroundColor(QColor(0x22, 0x22, 0x22));
    m_hovered.store(false);
    setDeleteState(0);
}

void TVCSceneDisplay::mouseMoveEvent(QMouseEvent *event)
{
    TVCQTDisplay::mouseMoveEvent(event);
    // Arrives without a pressed button because the constructor turns mouse tracking on. The check
    // keeps the disabled picture of state 4 in place.
    if (isEnabled())
        setDeleteState(m_deleteRect.contains(event->pos()) ? 2 : 1);
}

void TVCSceneDisplay::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // A left press on the button is accepted, so the tile does not take it for a click or the
    // start of a drag. Deletion waits for the release.
    if (event->button() == Qt::LeftButton && m_deleteRect.contains(event->pos())) {
        setDeleteState(3);
        event->accept();
        return;
    }
    // The tile sees the press too: it starts drags from it.
    event->ignore();
    emit MouseLeftButtonClicked();
}

void TVCSceneDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    // A press on the button that is released elsewhere requests nothing.
    if (event->button() == Qt::LeftButton && m_deleteRect.contains(event->pos())) {
        setDeleteState(2);
        // The state is set before the signal and the object is not touched afterwards, since a
        // receiver may remove the tile.
        emit DeleteBtnClicked();
        return;
    }
    TVCQTDisplay::mouseReleaseEvent(event);
}

void TVCSceneDisplay::changeEvent(QEvent *event)
{
    TVCQTDisplay::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        setDeleteState(4);
}

void TVCSceneDisplay::resizeEvent(QResizeEvent *event)
{
    TVCQTDisplay::resizeEvent(event);
    const int side = TVCDpiHelper::calculate(this, 16);
    // Follows the right edge in widget coordinates, the ones mouse events use: with a side of 16
    // and a margin of 4, a width of 160 puts it at x 140, y 4.
    m_deleteRect = QRect(width() - side - TVCDpiHelper::calculate(this, 4), TVCDpiHelper::calculate(this, 4), side, side);
}
