/*
 * Loads the pen's effect files and runs them as full-screen or per-rectangle passes from one
 * texture to another. A constructor finds and compiles its effect; a Render then checks its
 * textures and hands Run a callback that fills in the shader parameters. Run binds the target
 * through TargetScope, calls the callback, draws, and lets the scope put the device's earlier
 * state back. The copy and clear helpers need none of these effect files. The functions that touch
 * the device enter the graphics context themselves, which libobs lets nest.
 */
#include "TVCDrawPenEffects.h"

#include <QCoreApplication>

#include <obs.h>

#include <algorithm>
#include <mutex>

namespace {
// Upper bound for the glow's range: 32 means 65 × 65 = 4225 neighbours per pixel at worst. Render
// cuts the fraction first, so 7.9 gives 7, 40 gives 32 and -3 gives 0.
constexpr int kMaxGlowRange = 32;
} // namespace

void tvc_drawpen_add_data_path()
{
    static std::once_flag once;
    // The effect constructor calls this for every effect, so the flag keeps the folder from being
    // added again; a second thread waits here until the first has finished.
    std::call_once(once, []() {
        // The closing slash is needed: libobs appends the file name to this text as it stands.
        const QByteArray dir =
            (QCoreApplication::applicationDirPath() + QStringLiteral("/data/talvo-studio/drawpen/")).toUtf8();
        obs_add_data_path(dir.constData());
    });
}

// A file that is not found or does not compile leaves effect null; the object stays usable and Run
// then returns without drawing.
TVCDrawPenEffect::TVCDrawPenEffect(const char *file)
{
    // Must come before the lookup, which searches the registered folders.
    tvc_drawpen_add_data_path();
    char *path = obs_find_data_file(file);
    if (!path)
        return;
    char *errors = nullptr;
    obs_enter_graphics();
    effect = gs_effect_create_from_file(path, &errors);
    obs_leave_graphics();
    if (!effect)
        blog(LOG_WARNING, "[drawpen] %s did not load: %s", file, errors ? errors : "");
    // Both strings come from libobs's allocator, so bfree releases them; it accepts the null that
    // errors still holds when nothing was reported.
    bfree(errors);
    bfree(path);
}

TVCDrawPenEffect::~TVCDrawPenEffect()
{
    if (!effect)
        return;
    obs_enter_graphics();
    gs_effect_destroy(effect);
    obs_leave_graphics();
}

gs_eparam_t *TVCDrawPenEffect::Param(const char *name) const
{
    // The name is looked up again at every use. The callbacks call this from inside Run, after it
    // has checked that the effect is loaded.
    return gs_effect_get_param_by_name(effect, name);
}

namespace {

// The immediate mode's vertex limit, in whole rectangles of two triangles.
constexpr size_t kRectsPerDraw = 512 / 6;

// cx and cy are the texture's size and serve the texture coordinates alone; the positions stay in
// pixels.
void drawRects(const TVCDrawPenRects &rects, float cx, float cy)
{
    // 512 / 6 gives 85 rectangles, or 510 vertices, per batch: 200 rectangles go out as 85, 85 and
    // 30.
    for (size_t first = 0; first < rects.size(); first += kRectsPerDraw) {
        gs_render_start(true);
        for (size_t i = first; i < std::min(rects.size(), first + kRectsPerDraw); ++i) {
            const QRect &r = rects[i];
            const float x0 = float(r.left()), y0 = float(r.top());
            // Left plus width is the edge just past the last pixel. QRect::right() is one less and
            // would lose a column.
            const float x1 = float(r.left() + r.width()), y1 = float(r.top() + r.height());
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
            for (const auto &c : corners) {
                // Pixel position over texture size: x = 480 in a texture 1920 wide gives 0.25, so
                // a rectangle samples the same place it covers.
                gs_texcoord(c[0] / cx, c[1] / cy, 0);
                gs_vertex2f(c[0], c[1]);
            }
        }
        gs_render_stop(GS_TRIS);
    }
}

// Inside the graphics context: target as the render target with a pixel projection of its size,
// blending, sRGB and culling off; everything as it was at the end of the scope.
class TargetScope {
public:
    // The initialisers save the caller's state before the body changes it. target must not be
    // null, as its size is read here.
    explicit TargetScope(gs_texture_t *target)
        : previous(gs_get_render_target()), previousZ(gs_get_zstencil_target()), srgb(gs_framebuffer_srgb_enabled()),
          cull(gs_get_cull_mode()), cx(gs_texture_get_width(target)), cy(gs_texture_get_height(target))
    {
        gs_set_render_target(target, nullptr);
        gs_viewport_push();
        gs_projection_push();
        gs_matrix_push();
        gs_matrix_identity();
        gs_blend_state_push();
        // With blending off the output replaces the pixel, alpha included, so a transparent result
        // erases what was there. It follows the blend push so that the pop undoes it.
        gs_enable_blending(false);
        gs_enable_framebuffer_srgb(false);
        gs_set_cull_mode(GS_NEITHER);
        // One unit is one pixel of the target, which lets rectangles and sprites be given in
        // canvas pixels.
        gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
        gs_set_viewport(0, 0, int(cx), int(cy));
    }
    // Every push has its pop here; culling, sRGB and the render target are set back from the saved
    // members. It must run while the graphics context is still held.
    ~TargetScope()
    {
        gs_blend_state_pop();
        gs_set_cull_mode(cull);
        gs_enable_framebuffer_srgb(srgb);
        gs_viewport_pop();
        gs_projection_pop();
        gs_matrix_pop();
        gs_set_render_target(previous, previousZ);
    }
    // A copy would pop the device's stacks a second time.
    TargetScope(const TargetScope &) = delete;
    TargetScope &operator=(const TargetScope &) = delete;

    float width() const { return float(cx); }
    float height() const { return float(cy); }

private:
    gs_texture_t *previous;
    gs_zstencil_t *previousZ;
    bool srgb;
    enum gs_cull_mode cull;
    uint32_t cx, cy;
};

} // namespace

// Null rects means the whole sprite, an empty list means nothing to do. Both early returns come
// before the clear, so the target then keeps its old picture even when clear is set.
template<typename SetParams>
void TVCDrawPenEffect::Run(gs_texture_t *sprite, gs_texture_t *target, bool clear, const TVCDrawPenRects *rects,
                           SetParams set)
{
    if (!effect || (rects && rects->empty()))
        return;
    obs_enter_graphics();
    {
        // The inner block ends the scope, and so restores the state, before the context is left.
        TargetScope scope(target);
        // The clear covers the whole target, also when rects limits the drawing that follows.
        if (clear) {
            struct vec4 zero;
            vec4_zero(&zero);
            gs_clear(GS_CLEAR_COLOR, &zero, 1.0f, 0);
        }
        set();
        gs_technique_t *technique = gs_effect_get_technique(effect, "Draw");
        // Runs the first pass alone. Each end call sits inside the success of its begin, so the
        // pairs stay matched.
        if (gs_technique_begin(technique)) {
            if (gs_technique_begin_pass(technique, 0)) {
                if (rects)
                    drawRects(*rects, float(gs_texture_get_width(sprite)), float(gs_texture_get_height(sprite)));
                else
                    gs_draw_sprite(sprite, 0, gs_texture_get_width(sprite), gs_texture_get_height(sprite));
                gs_technique_end_pass(technique);
            }
            gs_technique_end(technique);
        }
    }
    obs_leave_graphics();
}

// The base class has loaded the effect by now. Point filtering reads neighbours as exact texels,
// and clamping repeats the border pixel instead of wrapping to the opposite side.
TVCDrawPenGlowEffect::TVCDrawPenGlowEffect() : TVCDrawPenEffect("outer_glow.effect")
{
    gs_sampler_info info = {};
    info.filter = GS_FILTER_POINT;
    info.address_u = GS_ADDRESS_CLAMP;
    info.address_v = GS_ADDRESS_CLAMP;
    info.address_w = GS_ADDRESS_CLAMP;
    info.max_anisotropy = 1;
    info.border_color = 0;
    obs_enter_graphics();
    sampler = gs_samplerstate_create(&info);
    obs_leave_graphics();
}

TVCDrawPenGlowEffect::~TVCDrawPenGlowEffect()
{
    if (!sampler)
        return;
    obs_enter_graphics();
    gs_samplerstate_destroy(sampler);
    obs_leave_graphics();
}

void TVCDrawPenGlowEffect::Render(gs_texture_t *source, gs_texture_t *target, uint32_t color, double range,
                                  bool clear, const TVCDrawPenRects *rects)
{
    if (!source || !target)
        return;
    // Unpacks one byte per channel: 0x800000FF gives red 1.0, green 0, blue 0 and alpha 128 / 255,
    // about 0.5.
    for (int i = 0; i < 4; ++i)
        glowColor[i] = float((color >> (8 * i)) & 0xFF) / 255.0f;
    // Capturing by reference is fine because Run calls the callback before it returns.
    Run(source, target, clear, rects, [&]() {
        struct vec2 size;
        vec2_set(&size, float(gs_texture_get_width(target)), float(gs_texture_get_height(target)));
        gs_effect_set_vec2(Param("tex_size"), &size);
        // The shader visits (2 range + 1)² neighbours: a bound keeps an odd width from stalling the device.
        gs_effect_set_int(Param("range"), std::clamp(int(range), 0, kMaxGlowRange));
        struct vec4 glow;
        vec4_set(&glow, glowColor[0], glowColor[1], glowColor[2], glowColor[3]);
        gs_effect_set_vec4(Param("glow_color"), &glow);
        gs_eparam_t *image = Param("image");
        gs_effect_set_texture(image, source);
        gs_effect_set_next_sampler(image, sampler);
    });
}

TVCDrawPenHighlighterEffect::TVCDrawPenHighlighterEffect() : TVCDrawPenEffect("opaque_tvc.effect") {}

void TVCDrawPenHighlighterEffect::Render(gs_texture_t *source, gs_texture_t *target, bool clear, float opacity,
                                         const TVCDrawPenRects *rects)
{
    if (!source || !target)
        return;
    Run(source, target, clear, rects, [&]() {
        gs_effect_set_float(Param("opacity"), opacity);
        gs_effect_set_texture(Param("image"), source);
    });
}

TVCDrawPenMixEffect::TVCDrawPenMixEffect() : TVCDrawPenEffect("mix_texture.effect") {}

// Passing !rects as the clear flag keeps the rest of the target when just some rectangles are
// renewed.
void TVCDrawPenMixEffect::Render(gs_texture_t *top, gs_texture_t *bottom, gs_texture_t *target,
                                 const TVCDrawPenRects *rects)
{
    if (!target)
        return;
    // A missing side is transparent: the other one is the picture.
    if (!top || !bottom) {
        // With both sides missing the source is null, and the copy then clears the target or the
        // given rectangles.
        tvc_drawpen_copy_texture(target, top ? top : bottom, rects);
        return;
    }
    Run(top, target, !rects, rects, [&]() {
        gs_effect_set_texture(Param("bottom_image"), bottom);
        gs_effect_set_texture(Param("top_image"), top);
    });
}

// A clear depends on no projection or viewport, so the render target is the one thing to save and
// restore.
void tvc_drawpen_clear_texture(gs_texture_t *texture)
{
    if (!texture)
        return;
    obs_enter_graphics();
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    gs_set_render_target(texture, nullptr);
    struct vec4 zero;
    vec4_zero(&zero);
    gs_clear(GS_CLEAR_COLOR, &zero, 1.0f, 0);
    gs_set_render_target(previous, previousZ);
    obs_leave_graphics();
}

// Copies pixels directly, without an effect. An empty list of rectangles changes nothing, with or
// without a source.
void tvc_drawpen_copy_texture(gs_texture_t *dest, gs_texture_t *source, const TVCDrawPenRects *rects)
{
    if (!dest)
        return;
    if (!source && !rects) {
        tvc_drawpen_clear_texture(dest);
        return;
    }
    obs_enter_graphics();
    if (!rects) {
        gs_copy_texture(dest, source);
    } else if (source) {
        // The rectangles must lie inside both textures: the casts would turn an x of -1 into
        // 4294967295.
        for (const QRect &r : *rects)
            gs_copy_texture_region(dest, uint32_t(r.x()), uint32_t(r.y()), source, uint32_t(r.x()), uint32_t(r.y()),
                                   uint32_t(r.width()), uint32_t(r.height()));
    } else if (!rects->empty()) {
        // Transparent rectangles, drawn with blending off.
        TargetScope scope(dest);
        gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
        struct vec4 zero;
        vec4_zero(&zero);
        gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &zero);
        // gs_effect_loop begins and ends the passes itself, so it has to run until it returns
        // false.
        while (gs_effect_loop(solid, "Solid"))
            drawRects(*rects, scope.width(), scope.height());
    }
    obs_leave_graphics();
}
