// The card of a background-music source: a dark panel with rounded corners, the playing item's
// cover on the left and its title and producer, each cut to 406 px and scrolling when longer,
// composed from three private children into the source's texture on every tick.
#include "bgm-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>
#include <util/bmem.h>

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <set>

namespace {

// The texts take x 222 to at most 628 (222 + 406), which keeps them clear of the panel's right
// edge at 712 (22 + 690).
constexpr int kTextLeft = 222;
constexpr uint32_t kTextLimit = 406;
constexpr char kDefaultCover[] = "bgm-default.png";
constexpr char kScrollName[] = "talvo_bgm_scroll_source";
constexpr float kPanelGrey = 21.0f / 255.0f;
constexpr float kPanelAlpha = 0.8f;
// The radius is built into the disc's vertices and is also the inset of the two rectangles in
// drawRounded, so both must use this one value.
constexpr float kCorner = 3.0f;

// libobs colours are 0xAABBGGRR: a white text at an opacity in percent.
uint32_t textColour(uint32_t rgb, int opacity)
{
    // Whole-number arithmetic that rounds down: 80 gives 80 * 255 / 100 = 204 and 100 gives 255.
    // The opacity must stay within 0 to 100, since a larger result would lose its high bits in the
    // shift below.
    const uint32_t alpha = uint32_t(opacity) * 255u / 100u;
    return (alpha << 24) | (rgb & 0xffffffu);
}

// Fills a text child with one line of the card. A non-empty content gets three trailing spaces,
// which are the gap between its end and its start when the scroll filter wraps it round; an empty
// content stays empty.
void setTextSettings(obs_source_t *text, const std::string &content, const std::string &face, int size, bool bold,
                     int opacity)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "text", content.empty() ? "" : (content + "   ").c_str());
    OBSDataAutoRelease font = obs_data_create();
    obs_data_set_string(font, "face", face.c_str());
    obs_data_set_int(font, "size", size);
    obs_data_set_int(font, "flags", bold ? OBS_FONT_BOLD : 0);
    obs_data_set_string(font, "style", bold ? "Bold" : "Regular");
    obs_data_set_obj(settings, "font", font);
    // The two colours are the ends of the text's vertical gradient; equal values give a flat
    // colour.
    obs_data_set_int(settings, "color1", textColour(0xffffff, opacity));
    obs_data_set_int(settings, "color2", textColour(0xffffff, opacity));
    // The stock FreeType text has one black outline, which stands for the 70 % one of 1 px.
    obs_data_set_bool(settings, "outline", true);
    obs_data_set_bool(settings, "drop_shadow", false);
    obs_source_update(text, settings);
}

// The caller owns the returned reference. The text layers keep it in display_source, and
// bgm_destroy_card releases it.
obs_source_t *textSource(const char *name)
{
    return obs_source_create_private(tvc_linux_source_id("text_gdiplus"), name, nullptr);
}

// A module data file, or null when there is none of that name.
char *moduleImage(const std::string &name)
{
    const std::string relative = "images/" + name;
    char *path = obs_find_module_file(tvc::plugin::module(), relative.c_str());
    // An empty path is turned into null so that callers have a single case to test. A path that is
    // returned belongs to the caller, who frees it with bfree.
    if (path && !*path) {
        bfree(path);
        path = nullptr;
    }
    return path;
}

// Chooses what stands in the cover's place: the play source itself for a local file that brings
// its own cover, otherwise the image child with a picture from the module's images folder.
void updateCover(bgm_source_context *ctx)
{
    bgm_item item;
    {
        // The item is copied under the lock, and the source calls below work on the copy without
        // holding it.
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        item = current_item(ctx);
    }
    bgm_layer &cover = ctx->cover_layer;
    if (item.is_local_file && item.has_cover) {
        // This pointer is borrowed, with no reference taken, which is why releaseSources is told
        // not to release the cover's display source.
        cover.display_source = ctx->play_source;
        return;
    }
    const std::string name = item.is_local_file ? std::string(kDefaultCover) : bgm_cover_file_name(item.cover_path);
    // The image child is made once and kept; later items change its file and nothing else. If
    // making it fails, the next update tries again.
    if (!cover.image_child)
        cover.image_child = obs_source_create_private("image_source", "talvo_bgm_cover_source", nullptr);
    // Assigned before the null test on purpose: without an image child the layer must not go on
    // pointing at the play source of an earlier item.
    cover.display_source = cover.image_child;
    if (!cover.image_child)
        return;
    char *path = moduleImage(name);
    // A picture the images folder does not have falls back to the default one.
    if (!path)
        path = moduleImage(kDefaultCover);
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "file", path ? path : "");
    obs_source_update(cover.image_child, settings);
    bfree(path);
}

// Renders the layer's display source into its texture at the source's own size.
void renderChildToTexture(bgm_layer &layer)
{
    // Needs the graphics context. A missing source, or one that has no size yet, returns before
    // anything is changed, so the layer keeps its last texture together with the size that belongs
    // to it.
    obs_source_t *source = layer.display_source;
    if (!source)
        return;
    const uint32_t w = obs_source_get_width(source);
    const uint32_t h = obs_source_get_height(source);
    if (!w || !h)
        return;
    // textRectangle and drawTextLayer read these as the size of the texture, so they are set along
    // with it.
    layer.source_width = w;
    layer.source_height = h;
    gs_texture_t *texture = tvc_render_target_texture(&layer.texture, w, h);
    // A source that was removed leaves a cleared texture, so its last picture does not stay on the
    // card.
    if (texture && !obs_source_removed(source))
        tvc_render_source_into(texture, source, true, false);
    else if (texture)
        tvc_clear_texture(texture);
}

// A text wider than the limit scrolls by a filter of its own; the stock filter cannot restart
// its offset, so a text that shrinks loses its filter and one that grows again gets a new one.
void updateScrollFilter(obs_source_t *text, obs_source_t *&slot)
{
    // Called on every composition with the text child and the slot of its filter. The slot holds
    // the reference from creation; it is released here when the text shrinks, or in
    // bgm_destroy_card.
    if (!text)
        return;
    // A text of exactly 406 px stands still and one of 407 scrolls. bgm_compose_card uses the same
    // comparison to choose the cut drawing, so the two must be changed together.
    if (obs_source_get_width(text) > kTextLimit) {
        // A text that already scrolls keeps its filter; a new one on each tick would start from
        // offset zero again and never move on.
        if (slot)
            return;
        slot = obs_source_create_private("scroll_filter", kScrollName, nullptr);
        if (!slot)
            return;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_double(settings, "speed_x", 50.0);
        obs_data_set_double(settings, "speed_y", 0.0);
        // The filter leaves the width alone: the text moves inside a texture of its full width,
        // and drawTextLayer cuts it to the limit.
        obs_data_set_bool(settings, "limit_cx", false);
        obs_source_update(slot, settings);
        obs_source_filter_add(text, slot);
    } else if (slot) {
        // The filter is taken off the text while the slot still holds its reference, and that
        // reference goes afterwards.
        obs_source_filter_remove(text, slot);
        obs_source_release(slot);
        slot = nullptr;
    }
}

// Places a text whose texture has been rendered, since it reads the size recorded then: a text 500
// px wide gets a rectangle of 406, one of 300 keeps 300.
void textRectangle(bgm_layer &layer, int y)
{
    layer.x = kTextLeft;
    layer.y = y;
    layer.w = int(std::min(layer.source_width, kTextLimit));
    layer.h = int(layer.source_height);
}

// A unit square in triangle-strip order. drawSolid scales it to the wanted size, so one buffer
// serves all rectangles.
gs_vertbuffer_t *squareBuffer()
{
    gs_render_start(true);
    gs_vertex2f(0.0f, 0.0f);
    gs_vertex2f(0.0f, 1.0f);
    gs_vertex2f(1.0f, 0.0f);
    gs_vertex2f(1.0f, 1.0f);
    return gs_render_save();
}

// A disc of radius 3 around (3, 3) as 360 triangles.
gs_vertbuffer_t *circleBuffer()
{
    // One triangle per degree, each from the centre to two neighbouring points of the rim. The
    // first runs from (3, 3) to (6, 3) and on to the point at 1 degree; the last ends at 360
    // degrees and closes the disc. The sine is subtracted because y grows downwards.
    gs_render_start(true);
    for (int i = 0; i < 360; ++i) {
        const double a = double(i) * M_PI / 180.0, b = double(i + 1) * M_PI / 180.0;
        gs_vertex2f(kCorner, kCorner);
        gs_vertex2f(float(kCorner + kCorner * std::cos(a)), float(kCorner - kCorner * std::sin(a)));
        gs_vertex2f(float(kCorner + kCorner * std::cos(b)), float(kCorner - kCorner * std::sin(b)));
    }
    return gs_render_save();
}

// Draws a buffer in one colour. The scale acts on the vertices before the move, so the unit square
// at (22, 25) with scale (690, 192) covers x 22 to 712 and y 25 to 217.
void drawSolid(gs_vertbuffer_t *buffer, gs_draw_mode mode, float x, float y, float sx, float sy, const vec4 &colour)
{
    gs_effect_t *solid = obs_get_base_effect(OBS_EFFECT_SOLID);
    gs_effect_set_vec4(gs_effect_get_param_by_name(solid, "color"), &colour);
    gs_matrix_push();
    gs_matrix_translate3f(x, y, 0.0f);
    gs_matrix_scale3f(sx, sy, 1.0f);
    gs_load_vertexbuffer(buffer);
    // Without an index buffer the vertices are taken in their stored order, and a count of 0 in
    // gs_draw means the whole buffer.
    gs_load_indexbuffer(nullptr);
    while (gs_effect_loop(solid, "Solid"))
        gs_draw(mode, 0, 0);
    gs_matrix_pop();
}

// Two crossed rectangles and four corner discs: a rounded rectangle from (x, y) of w x h.
void drawRounded(bgm_source_context *ctx, float x, float y, float w, float h, const vec4 &colour)
{
    // For the panel, 690 x 198 at (22, 22), the rectangles are 690 x 192 at (22, 25) and 684 x 198
    // at (25, 22), and the discs' boxes start at x 22 or 706 and y 22 or 214. The pieces overlap,
    // so a translucent colour needs blending switched off, or the overlaps come out denser. Width
    // and height must be at least 6.
    drawSolid(ctx->square_vbuffer, GS_TRISTRIP, x, y + kCorner, w, h - 2 * kCorner, colour);
    drawSolid(ctx->square_vbuffer, GS_TRISTRIP, x + kCorner, y, w - 2 * kCorner, h, colour);
    for (const auto &[cx, cy] : {std::pair<float, float>{x, y}, {x + w - 2 * kCorner, y},
                                 {x, y + h - 2 * kCorner}, {x + w - 2 * kCorner, y + h - 2 * kCorner}})
        drawSolid(ctx->circle_vbuffer, GS_TRIS, cx, cy, 1.0f, 1.0f, colour);
}

// Draws a text at its place in the card. When scrolled, just the left 406 px of the texture are
// drawn, past which the filter moves the text; otherwise the whole texture is.
void drawTextLayer(const bgm_layer &layer, bool scrolled)
{
    if (!layer.texture)
        return;
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), layer.texture);
    gs_matrix_push();
    gs_matrix_translate3f(float(layer.x), float(layer.y), 0.0f);
    while (gs_effect_loop(effect, "Draw")) {
        if (scrolled)
            gs_draw_sprite_subregion(layer.texture, 0, 0, 0, kTextLimit, layer.source_height);
        else
            gs_draw_sprite(layer.texture, 0, layer.source_width, layer.source_height);
    }
    gs_matrix_pop();
}

void drawCover(bgm_source_context *ctx)
{
    bgm_layer &cover = ctx->cover_layer;
    // mask_failed ends later calls here, so an effect that could not be loaded is not read from
    // disk, nor its warning logged, on each tick.
    if (!cover.texture || ctx->mask_failed)
        return;
    // The mask is made at the cover's rectangle size and then reused, so w and h have to be set
    // before the first call and must not change afterwards.
    if (!cover.mask_texture) {
        cover.mask_texture = gs_texture_create(uint32_t(cover.w), uint32_t(cover.h), GS_RGBA, 1, nullptr,
                                               GS_RENDER_TARGET);
        if (!cover.mask_texture) {
            TVC_PLUGIN_LOG(TVC_LOG_WARN, "cover mask texture is not created.");
            return;
        }
        if (!ctx->mask_effect) {
            char *file = obs_find_module_file(tvc::plugin::module(), "mask-mixer.effect");
            ctx->mask_effect = file ? gs_effect_create_from_file(file, nullptr) : nullptr;
            bfree(file);
            if (!ctx->mask_effect) {
                TVC_PLUGIN_LOG(TVC_LOG_WARN, "mask mixer effect is not created.");
                ctx->mask_failed = true;
                return;
            }
        }
    }
    // The mask is drawn once: opaque black inside the rounded rectangle, transparent outside. It
    // relies on the identity matrix that bgm_compose_card has set, as no matrix is reset here.
    if (!ctx->mask_drawn) {
        // At this point the card's output texture is the render target. It is remembered and put
        // back below, or the cover would be drawn into its own mask.
        gs_texture_t *previous = gs_get_render_target();
        gs_zstencil_t *previousZ = gs_get_zstencil_target();
        gs_viewport_push();
        gs_projection_push();
        gs_set_render_target(cover.mask_texture, nullptr);
        vec4 clear = {};
        gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
        gs_set_viewport(0, 0, cover.w, cover.h);
        gs_ortho(0.0f, float(cover.w), 0.0f, float(cover.h), -100.0f, 100.0f);
        gs_blend_state_push();
        gs_reset_blend_state();
        vec4 black;
        vec4_set(&black, 0.0f, 0.0f, 0.0f, 1.0f);
        drawRounded(ctx, 0.0f, 0.0f, float(cover.w), float(cover.h), black);
        gs_blend_state_pop();
        gs_projection_pop();
        gs_viewport_pop();
        gs_set_render_target(previous, previousZ);
        ctx->mask_drawn = true;
    }
    gs_blend_state_push();
    gs_reset_blend_state();
    gs_effect_set_texture(gs_effect_get_param_by_name(ctx->mask_effect, "image"), cover.texture);
    gs_effect_set_texture(gs_effect_get_param_by_name(ctx->mask_effect, "mask"), cover.mask_texture);
    gs_matrix_push();
    gs_matrix_translate3f(float(cover.x), float(cover.y), 0.0f);
    // The sprite is given the rectangle's size, so a cover picture of another size is stretched to
    // fit it.
    while (gs_effect_loop(ctx->mask_effect, "Draw"))
        gs_draw_sprite(cover.texture, 0, uint32_t(cover.w), uint32_t(cover.h));
    gs_matrix_pop();
    gs_blend_state_pop();
}

// Must run inside the graphics context. The pointers are cleared so that a second call finds
// nothing to destroy.
void destroyTextures(bgm_layer &layer)
{
    gs_texture_destroy(layer.texture);
    gs_texture_destroy(layer.mask_texture);
    layer.texture = layer.mask_texture = nullptr;
}

// ownsDisplay tells whether display_source is a reference of the layer's own, as for the texts, or
// a borrowed pointer, as for the cover.
void releaseSources(bgm_layer &layer, bool ownsDisplay)
{
    if (ownsDisplay)
        obs_source_release(layer.display_source);
    layer.display_source = nullptr;
    obs_source_release(layer.image_child);
    layer.image_child = nullptr;
}

} // namespace

// Keeps what follows the last slash: "a/b/c.png" gives "c.png", a path without a slash is taken
// whole, and "a/b/" leaves an empty name and so the default. The result is never empty.
std::string bgm_cover_file_name(const std::string &cover_path)
{
    const size_t slash = cover_path.find_last_of('/');
    const std::string name = slash == std::string::npos ? cover_path : cover_path.substr(slash + 1);
    // A name that is no file of the folder (or leaves it) takes the default picture.
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
        return kDefaultCover;
    return name;
}

// Gathers the family and full names of the installed fonts and returns the first candidate among
// them, so the order of the list is the preference. The match is exact, case and spaces included.
// "Arial" is returned without a check when none is there.
std::string bgm_pick_font_face()
{
    std::set<std::string> families;
    if (FcConfig *config = FcInitLoadConfigAndFonts()) {
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, nullptr);
        if (FcFontSet *set = FcFontList(config, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8 *value = nullptr;
                // A font can carry several names, for instance one per language; the index runs
                // until fontconfig reports no further value. The strings belong to the font set,
                // so they are copied before it is destroyed.
                for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &value) == FcResultMatch; ++n)
                    families.insert(reinterpret_cast<const char *>(value));
                for (int n = 0; FcPatternGetString(set->fonts[i], FC_FULLNAME, n, &value) == FcResultMatch; ++n)
                    families.insert(reinterpret_cast<const char *>(value));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        FcConfigDestroy(config);
    }
    for (const char *candidate : {"Segoe UI", "MalgunGothic", "Malgun Gothic", "Dotum", "Gulin"})
        if (families.count(candidate))
            return candidate;
    return "Arial";
}

// Brings the three children in line with the selected title and producer and the current item. The
// children are made on the first call and get new settings on later ones. Must be called without
// state_mutex, which is taken here and again in updateCover.
void bgm_update_card_sources(bgm_source_context *ctx)
{
    std::string title, producer;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        title = ctx->title;
        producer = ctx->producer;
    }
    if (!ctx->name_layer.display_source)
        ctx->name_layer.display_source = textSource("talvo_bgm_name_source");
    if (ctx->name_layer.display_source)
        setTextSettings(ctx->name_layer.display_source, title, ctx->font_face, 36, true, 100);
    if (!ctx->producer_layer.display_source)
        ctx->producer_layer.display_source = textSource("talvo_bgm_producer_source");
    if (ctx->producer_layer.display_source)
        setTextSettings(ctx->producer_layer.display_source, producer, ctx->font_face, 28, false, 80);
    updateCover(ctx);
}

// Runs in two graphics sections. The first renders the children into their own textures, which
// gives their sizes; then the rectangles and scroll filters are worked out from these; the second
// section draws the card.
void bgm_compose_card(bgm_source_context *ctx)
{
    obs_enter_graphics();
    if (!ctx->output_texture) {
        ctx->output_texture = gs_texture_create(ctx->width, ctx->height, GS_RGBA, 1, nullptr, GS_RENDER_TARGET);
        if (!ctx->output_texture) {
            obs_leave_graphics();
            TVC_PLUGIN_LOG(TVC_LOG_WARN, "Fail to create texture for talvo bgm source, w/h : %d/%d", int(ctx->width),
                           int(ctx->height));
            return;
        }
    }
    renderChildToTexture(ctx->name_layer);
    renderChildToTexture(ctx->producer_layer);
    renderChildToTexture(ctx->cover_layer);
    // The context is left here because updateScrollFilter may create, attach and release filter
    // sources, which is done without holding the graphics lock.
    obs_leave_graphics();

    // The title is placed by its lower edge at y 121 and the producer by its upper edge at 126, a
    // gap of 5 px whatever the font's height. A title 40 px high starts at y 81.
    if (ctx->name_layer.texture)
        textRectangle(ctx->name_layer, 121 - int(ctx->name_layer.source_height));
    if (ctx->producer_layer.texture)
        textRectangle(ctx->producer_layer, 126);
    // The children are already rendered for this tick, so a filter added or removed here shows
    // from the next one.
    updateScrollFilter(ctx->name_layer.display_source, ctx->name_scroll_filter);
    updateScrollFilter(ctx->producer_layer.display_source, ctx->producer_scroll_filter);
    // Until all three textures exist nothing is drawn, and the output texture keeps what it held.
    if (!ctx->name_layer.texture || !ctx->producer_layer.texture || !ctx->cover_layer.texture)
        return;

    obs_enter_graphics();
    if (!ctx->square_vbuffer)
        ctx->square_vbuffer = squareBuffer();
    if (!ctx->circle_vbuffer)
        ctx->circle_vbuffer = circleBuffer();
    // Target, viewport, projection, matrix and blend state are put back at the end, because the
    // code that draws next on this context counts on them.
    gs_texture_t *previous = gs_get_render_target();
    gs_zstencil_t *previousZ = gs_get_zstencil_target();
    gs_viewport_push();
    gs_projection_push();
    gs_matrix_push();
    gs_matrix_identity();
    gs_set_render_target(ctx->output_texture, nullptr);
    // Cleared to transparent, so the area around the panel and outside its corners lets the scene
    // through.
    vec4 clear = {};
    gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
    gs_enable_depth_test(false);
    gs_set_cull_mode(GS_NEITHER);
    gs_set_viewport(0, 0, int(ctx->width), int(ctx->height));
    gs_ortho(0.0f, float(ctx->width), 0.0f, float(ctx->height), -100.0f, 100.0f);
    gs_blend_state_push();
    gs_reset_blend_state();

    // The panel's alpha goes into the card unchanged.
    gs_enable_blending(false);
    vec4 panel;
    vec4_set(&panel, kPanelGrey, kPanelGrey, kPanelGrey, kPanelAlpha);
    drawRounded(ctx, 22.0f, 22.0f, 690.0f, 198.0f, panel);
    gs_enable_blending(true);

    drawTextLayer(ctx->name_layer, ctx->name_layer.source_width > kTextLimit);
    drawTextLayer(ctx->producer_layer, ctx->producer_layer.source_width > kTextLimit);
    // drawCover may switch to the mask's render target on its first run, but it restores the
    // card's before it draws the cover.
    drawCover(ctx);

    gs_blend_state_pop();
    gs_matrix_pop();
    gs_projection_pop();
    gs_viewport_pop();
    gs_set_render_target(previous, previousZ);
    obs_leave_graphics();
}

// Draws the card composed last, at the current position of the scene. It has to be called with the
// graphics context active. Nothing is drawn while the source is hidden or the title or producer is
// empty, which is how reset_selection makes the card disappear.
void bgm_render_card(bgm_source_context *ctx)
{
    bool shown = false;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        shown = ctx->is_show && !ctx->title.empty() && !ctx->producer.empty();
    }
    if (!shown || !ctx->output_texture)
        return;
    gs_blend_state_push();
    gs_reset_blend_state();
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), ctx->output_texture);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(ctx->output_texture, 0, ctx->width, ctx->height);
    gs_blend_state_pop();
}

// Frees the graphics objects inside the graphics context first, then the sources outside it.
void bgm_destroy_card(bgm_source_context *ctx)
{
    obs_enter_graphics();
    for (bgm_layer *layer : {&ctx->name_layer, &ctx->producer_layer, &ctx->cover_layer})
        destroyTextures(*layer);
    gs_texture_destroy(ctx->output_texture);
    ctx->output_texture = nullptr;
    gs_effect_destroy(ctx->mask_effect);
    ctx->mask_effect = nullptr;
    gs_vertexbuffer_destroy(ctx->circle_vbuffer);
    gs_vertexbuffer_destroy(ctx->square_vbuffer);
    ctx->circle_vbuffer = ctx->square_vbuffer = nullptr;
    obs_leave_graphics();
    // The filters come off before the text children are released below, while the pointers to
    // those children are still valid.
    for (auto [slot, text] : {std::pair<obs_source_t **, obs_source_t *>{&ctx->name_scroll_filter,
                                                                        ctx->name_layer.display_source},
                              {&ctx->producer_scroll_filter, ctx->producer_layer.display_source}}) {
        if (*slot && text)
            obs_source_filter_remove(text, *slot);
        obs_source_release(*slot);
        *slot = nullptr;
    }
    releaseSources(ctx->name_layer, true);
    releaseSources(ctx->producer_layer, true);
    // The cover's display source is the image child or the play source, neither its own.
    releaseSources(ctx->cover_layer, false);
}
