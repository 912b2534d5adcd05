/*
 * Shows a free rectangle of the desktop, which may span several monitors, as an OBS source. A tick
 * splits the rectangle into one piece per monitor it touches, then joins the workers' frames into
 * one output texture; if any piece fails, the whole rectangle is captured by GDI instead.
 * Rendering picks whichever picture is ready and adds the cursor if the GDI capture hasn't
 * already. The validity flag kept on the OBS source links the steps: the tick sets it, and drawing
 * and the reported size follow it.
 */
#include "talvo-region-source.h"

#include "monitor-duplicator-pool.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <algorithm>

namespace {

using tvc::plugin::text;

// Radians per degree, for gs_matrix_rotaa4f.
constexpr float kDegrees = 0.017453292f;

const char *nameOf(obs_source_t *source)
{
    return obs_source_get_name(source);
}

// Remembers which path delivered the picture, 2 for GPU and 1 for GDI, and logs when it changes.
// videoRender reads the value to decide whether the cursor still has to be drawn.
void setCaptureType(talvo_region_source *self, int type)
{
    if (type == self->capture_type)
        return;
    self->capture_type = type;
    if (type == 2)
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "[monitor(region) '%s' %p] Region capture type is GPU.", nameOf(self->source),
                       static_cast<void *>(self->source));
    else if (type == 1)
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "[monitor(region) '%s' %p] Region capture type is GDI.", nameOf(self->source),
                       static_cast<void *>(self->source));
}

void videoTick(void *data, float);

// Reads the rectangle and limits it to what a texture can hold. If "region_select" is absent, the
// getters return 0 for the null object, and the region counts as not chosen yet.
void update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<talvo_region_source *>(data);
    OBSDataAutoRelease region = obs_data_get_obj(settings, "region_select");
    self->left = int(obs_data_get_int(region, "left"));
    self->top = int(obs_data_get_int(region, "top"));
    self->width = int(obs_data_get_int(region, "width"));
    self->height = int(obs_data_get_int(region, "height"));
    self->capture_cursor = obs_data_get_bool(settings, "capture_cursor");
    int maxSize = 0;
    {
        TVCAutoLockRender render;
        maxSize = gs_texture_get_max_size();
    }
    // A maximum of 0 means the size is unknown, and no upper limit is applied. With a maximum of
    // 16384, a width of 20000 becomes 16384; a negative width ends as 0 below.
    if (maxSize) {
        self->width = std::min(self->width, maxSize);
        self->height = std::min(self->height, maxSize);
    }
    self->width = std::max(self->width, 0);
    self->height = std::max(self->height, 0);
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "[monitor(region) '%s' %p] region updated. offset:%d,%d  size:%dx%d  cursor:%d",
                   nameOf(self->source), static_cast<void *>(self->source), self->left, self->top, self->width,
                   self->height, self->capture_cursor);
    // Runs one tick at once, so the new rectangle is captured without waiting for the next one.
    // The tick ignores its time argument, so 0 does no harm.
    if (is_win8_or_later())
        videoTick(self, 0.0f);
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    // The monitor list must be current before update, whose immediate tick splits the region over
    // it.
    TVCMonitorList::instance().refresh(false);
    auto *self = new talvo_region_source;
    self->source = source;
    // Both `source` members are set before update runs, because the log lines and the validity
    // flag use them.
    self->gpu.source = source;
    obs_source_set_capture_valid(source, true, 0);
    update(self, settings);
    return self;
}

void destroy(void *data)
{
    auto *self = static_cast<talvo_region_source *>(data);
    self->gdi.release();
    // The destructor of `gpu` calls this again during the delete and returns early, as nothing is
    // left to destroy.
    self->gpu.destroy_textures();
    self->cursor.release();
    delete self;
}

void defaults(obs_data_t *settings)
{
    obs_data_add_flags(settings, 1);
    // The default object lists all four values as 0, which stands for "no region chosen". The
    // settings keep their own reference, so this one may go at the end of the function.
    OBSDataAutoRelease region = obs_data_create();
    for (const char *key : {"left", "top", "width", "height"})
        obs_data_set_int(region, key, 0);
    obs_data_set_default_obj(settings, "region_select", region);
    obs_data_set_default_bool(settings, "capture_cursor", true);
}

obs_properties_t *properties(void *)
{
    obs_properties_t *props = obs_properties_create();
    obs_properties_add_region_select(props, "region_select", "");
    obs_properties_add_bool(props, "capture_cursor", text("CaptureCursor"));
    return props;
}

// Makes the picture that videoRender later draws. update calls it too, so it must work outside
// OBS's regular tick.
void videoTick(void *data, float)
{
    auto *self = static_cast<talvo_region_source *>(data);
    check_display_change();
    // No region chosen yet is not an error: the source stays valid, and the zero size alone keeps
    // it from drawing.
    if (self->width <= 0 || self->height <= 0) {
        obs_source_set_capture_valid(self->source, true, 0);
        return;
    }
    const std::vector<TVCRegionPiece> pieces =
        tvc_split_region(TVCMonitorList::instance().get_all(), self->left, self->top, self->width, self->height);
    const bool valid = !pieces.empty();
    // A rectangle that touches no monitor is marked invalid with code 2. chooseTexture then
    // returns nothing, and width() and height() report 0.
    obs_source_set_capture_valid(self->source, valid, valid ? 0 : 2);
    TVCAutoLockRender render;
    // GDI runs just when the GPU path has delivered nothing, including the pause after a failure.
    // It captures the cursor itself, so videoRender must not add it for this path.
    if (is_win8_or_later() && self->gpu.try_compose(pieces, self->width, self->height))
        return;
    if (self->gdi.init(self->width, self->height, 0))
        self->gdi.capture(self->left, self->top, self->capture_cursor, self->left, self->top, 1.0f);
}

// The composed output goes first, since the GDI texture may be an old one from before the GPU path
// recovered. `composed` and `output` are both checked because a target can exist before anything
// was drawn into it.
gs_texture_t *chooseTexture(talvo_region_source *self)
{
    if (self->width <= 0 || self->height <= 0 || !obs_source_get_capture_valid(self->source, nullptr))
        return nullptr;
    if (is_win8_or_later() && self->gpu.composed && self->gpu.output) {
        setCaptureType(self, 2);
        return gs_texrender_get_texture(self->gpu.output);
    }
    if (gs_texture_t *texture = self->gdi.texture()) {
        setCaptureType(self, 1);
        return texture;
    }
    return nullptr;
}

void videoRender(void *data, gs_effect_t *)
{
    auto *self = static_cast<talvo_region_source *>(data);
    TVCAutoLockRender render;
    gs_texture_t *texture = chooseTexture(self);
    if (!texture)
        return;
    gs_effect_t *opaque = obs_get_base_effect(OBS_EFFECT_OPAQUE);
    while (gs_effect_loop(opaque, "Draw"))
        obs_source_draw(texture, 0, 0, 0, 0, false);
    // Type 1 already has the cursor in its pixels. chooseTexture set the type for this very frame,
    // so the test matches the texture just drawn. The negative offsets turn desktop positions into
    // positions within the region.
    if (self->capture_cursor && self->capture_type == 2) {
        gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
        while (gs_effect_loop(effect, "Draw"))
            self->cursor.draw(-self->left, -self->top, self->width, self->height);
    }
}

// Reports 0 while the region is invalid, so the source takes no room in the scene; height() does
// the same.
uint32_t width(void *data)
{
    auto *self = static_cast<talvo_region_source *>(data);
    return obs_source_get_capture_valid(self->source, nullptr) ? uint32_t(self->width) : 0;
}

uint32_t height(void *data)
{
    auto *self = static_cast<talvo_region_source *>(data);
    return obs_source_get_capture_valid(self->source, nullptr) ? uint32_t(self->height) : 0;
}

obs_data_t *propsParams(void *data)
{
    auto *self = static_cast<talvo_region_source *>(data);
    if (!self)
        return nullptr;
    // Read from the saved settings and not from `self`, so the summary shows the rectangle as
    // chosen, before update limits its size. The caller releases the returned object.
    OBSDataAutoRelease settings = obs_source_get_settings(self->source);
    OBSDataAutoRelease region = obs_data_get_obj(settings, "region_select");
    obs_data_t *summary = obs_data_create();
    for (const char *key : {"left", "top", "width", "height"})
        obs_data_set_int(summary, key, obs_data_get_int(region, key));
    return summary;
}

} // namespace

// Cuts the rectangle at the monitor borders. The source values count from the monitor's corner,
// the dest values from the region's, and both describe the same size, so pieces are copied without
// scaling. For a region at x 1800, 300 wide, over monitors 0 to 1920 and 1920 to 3840, the first
// piece takes 1800 to 1920 into 0 to 120, the second 0 to 180 into 120 to 300.
std::vector<TVCRegionPiece> tvc_split_region(const std::vector<TVCMonitorInfo> &monitors, int l, int t, int w, int h)
{
    std::vector<TVCRegionPiece> pieces;
    for (const TVCMonitorInfo &m : monitors) {
        const int mx = m.left, my = m.top, mw = m.width, mh = m.height;
        // Skips monitors without overlap. Just touching an edge counts as none: a region that ends
        // at x 1920 gives no piece for a monitor that starts there, so no empty piece is made.
        if (mx >= l + w || my >= t + h || l >= mx + mw || t >= my + mh)
            continue;
        TVCRegionPiece piece;
        // The region starts left of this monitor, so the piece begins at the monitor's edge and
        // leaves a gap of `mx - l` in the output, for other monitors or for nothing.
        if (l < mx) {
            piece.source_left = 0;
            piece.dest_left = mx - l;
        } else {
            piece.source_left = l - mx;
            piece.dest_left = 0;
        }
        if (l + w < mx + mw) {
            piece.source_right = l + w - mx;
            piece.dest_right = w;
        } else {
            piece.source_right = mw;
            piece.dest_right = mx + mw - l;
        }
        // The same cut for the vertical axis: a region at y -50, 200 high, on a monitor at 0 takes
        // rows 0 to 150 into rows 50 to 200.
        if (t < my) {
            piece.source_top = 0;
            piece.dest_top = my - t;
        } else {
            piece.source_top = t - my;
            piece.dest_top = 0;
        }
        if (t + h < my + mh) {
            piece.source_bottom = t + h - my;
            piece.dest_bottom = h;
        } else {
            piece.source_bottom = mh;
            piece.dest_bottom = my + mh - t;
        }
        piece.hardware_id = m.hardware_id;
        piece.rotation = m.rotation;
        piece.adapter = m.adapter;
        piece.output = m.output;
        pieces.push_back(piece);
    }
    return pieces;
}

// Size of a frame after turning: 1920x1080 becomes 1080x1920 at 90 or 270 and stays the same
// otherwise.
void tvc_rotated_size(int rotation, int fw, int fh, int *tw, int *th)
{
    const bool sideways = rotation == 90 || rotation == 270;
    *tw = sideways ? fh : fw;
    *th = sideways ? fw : fh;
}

talvo_region_gpu::~talvo_region_gpu()
{
    destroy_textures();
}

// Drops both render targets and the state that belongs to them. The early return spares the
// graphics lock when there is nothing to free; if just one target exists, destroying the null one
// is harmless.
void talvo_region_gpu::destroy_textures()
{
    if (!output && !rotation)
        return;
    TVCAutoLockRender render;
    gs_texrender_destroy(output);
    gs_texrender_destroy(rotation);
    output = rotation = nullptr;
    output_width = output_height = 0;
    composed = false;
}

// Builds the whole picture or reports failure, never a partial result. After a failure the targets
// are destroyed, so chooseTexture turns to GDI, and new attempts are refused until 2000 ticks have
// passed.
bool talvo_region_gpu::try_compose(const std::vector<TVCRegionPiece> &pieces, int width, int height)
{
    if (tvc_tick_count() - retry_tick < 2000)
        return false;
    if (create_output_texture(width, height) && compose(pieces)) {
        retry_tick = 0;
        composed = true;
        return true;
    }
    destroy_textures();
    retry_tick = tvc_tick_count();
    return false;
}

bool talvo_region_gpu::create_output_texture(int width, int height)
{
    TVCAutoLockRender render;
    // A target of another size is replaced, and the recorded size is what compose draws with. With
    // an unchanged region the same target is reused from tick to tick.
    if (output && (output_width != width || output_height != height)) {
        gs_texrender_destroy(output);
        output = nullptr;
    }
    if (!output) {
        output = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
        output_width = width;
        output_height = height;
    }
    if (!output)
        TVC_PLUGIN_LOG(TVC_LOG_WARN, "[monitor(region) '%s' %p] Failed to create output texture for region source. %dx%d",
                       obs_source_get_name(source), static_cast<void *>(source), width, height);
    return output != nullptr;
}

// Collects an upright texture for each piece, then draws them side by side into `output`. One
// missing frame fails the whole call, so the picture never mixes fresh pieces with holes. It needs
// the graphics lock held and `output` already created.
bool talvo_region_gpu::compose(const std::vector<TVCRegionPiece> &pieces)
{
    // The frames first (their uploads may not run inside the output's render pass).
    struct Frame {
        const TVCRegionPiece *piece;
        gs_texture_t *upright;
    };
    std::vector<Frame> frames;
    for (const TVCRegionPiece &piece : pieces) {
        std::shared_ptr<TVCDuplicatorInstance> worker =
            TVCMonitorDuplicatorPool::instance().get_duplicator(piece.adapter, piece.output, piece.hardware_id, true);
        if (!worker)
            return false;
        // The worker belongs to an adapter that is no longer valid, so the pool is cleared for the
        // next attempt to start anew, and this one ends in the fallback.
        if (!worker->is_adapter_valid()) {
            TVCMonitorDuplicatorPool::instance().clear();
            return false;
        }
        if (!worker->update_texture())
            return false;
        gs_texture_t *frame = worker->request_texture();
        gs_texture_t *upright = frame ? create_rotate_texture(frame, tvc_grab_rotation(piece)) : nullptr;
        if (!upright)
            return false;
        // Stores a pointer into `pieces`, which the caller keeps alive and unchanged until the
        // drawing below is done.
        frames.push_back({&piece, upright});
        // The pool keeps the worker and its texture until the next tick.
    }
    // A texrender refuses to begin again after it has been rendered, so without this reset the
    // second tick would fail.
    gs_texrender_reset(output);
    if (!gs_texrender_begin(output, uint32_t(output_width), uint32_t(output_height)))
        return false;
    // Areas of the region that no monitor covers keep this cleared value, and the opaque effect
    // shows them as black.
    vec4 clear = {};
    gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t *image = gs_effect_get_param_by_name(effect, "image");
    gs_blend_state_push();
    gs_reset_blend_state();
    // Pixels are copied and not mixed with the cleared background; the captured alpha would
    // otherwise affect the result.
    gs_enable_blending(false);
    for (const Frame &f : frames) {
        const TVCRegionPiece &p = *f.piece;
        const int dw = p.dest_right - p.dest_left;
        const int dh = p.dest_bottom - p.dest_top;
        gs_effect_set_texture(image, f.upright);
        gs_matrix_push();
        gs_matrix_identity();
        gs_viewport_push();
        gs_projection_push();
        // Projection and viewport have the same size, so one texture pixel lands on one output
        // pixel. A piece for columns 120 to 300 gets a viewport at 120 with width 180, and the
        // sprite is drawn from 0 inside it.
        gs_ortho(0.0f, float(dw), 0.0f, float(dh), -100.0f, 100.0f);
        gs_set_viewport(p.dest_left, p.dest_top, dw, dh);
        while (gs_effect_loop(effect, "Draw"))
            gs_draw_sprite_subregion(f.upright, 0, uint32_t(p.source_left), uint32_t(p.source_top),
                                     uint32_t(p.source_right - p.source_left), uint32_t(p.source_bottom - p.source_top));
        gs_projection_pop();
        gs_viewport_pop();
        gs_matrix_pop();
    }
    gs_blend_state_pop();
    gs_texrender_end(output);
    return true;
}

// Returns the frame as the monitor shows it, so that the source values of a piece, which count in
// the monitor's layout, fit it directly. Without a turn the frame itself is returned; otherwise
// the texture belongs to `rotation`. The caller must destroy neither.
gs_texture_t *talvo_region_gpu::create_rotate_texture(gs_texture_t *frame, int turn)
{
    if (!turn)
        return frame;
    const int fw = int(gs_texture_get_width(frame));
    const int fh = int(gs_texture_get_height(frame));
    int tw = 0, th = 0;
    tvc_rotated_size(turn, fw, fh, &tw, &th);
    if (!rotation)
        rotation = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    // Needed before each reuse of the target, and harmless if creating it failed, which the next
    // line checks.
    gs_texrender_reset(rotation);
    if (!rotation || !gs_texrender_begin(rotation, uint32_t(tw), uint32_t(th))) {
        TVC_PLUGIN_LOG(TVC_LOG_WARN, "[monitor(region) '%s' %p] Failed to create rotate texture for region source. %dx%d",
                       obs_source_get_name(source), static_cast<void *>(source), tw, th);
        return nullptr;
    }
    vec4 clear = {};
    gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
    gs_ortho(0.0f, float(tw), 0.0f, float(th), -100.0f, 100.0f);
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), frame);
    float x = 0.0f, y = 0.0f;
    // The same shift as in tvc_rotation_offset, taken from the size before turning. A 2560x1440
    // frame at 270 is drawn into a 1440x2560 target and moved down by 2560.
    if (turn == 90)
        x = float(fh);
    else if (turn == 180) {
        x = float(fw);
        y = float(fh);
    } else if (turn == 270)
        y = float(fw);
    while (gs_effect_loop(effect, "Draw")) {
        gs_matrix_push();
        gs_matrix_translate3f(x, y, 0.0f);
        gs_matrix_rotaa4f(0.0f, 0.0f, 1.0f, float(turn) * kDegrees);
        obs_source_draw(frame, 0, 0, 0, 0, false);
        gs_matrix_pop();
    }
    gs_texrender_end(rotation);
    return gs_texrender_get_texture(rotation);
}

void register_talvo_region_source()
{
    obs_source_info info = {};
    info.id = "talvo_region_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Custom draw is needed because videoRender runs the opaque and default effects itself.
    info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = static_cast<obs_icon_type>(3005);
    info.get_name = [](void *) { return text("RegionSourceName"); };
    info.create = create;
    info.destroy = destroy;
    info.get_width = width;
    info.get_height = height;
    info.get_defaults = defaults;
    info.get_properties = properties;
    info.update = update;
    info.video_tick = videoTick;
    info.video_render = videoRender;
    tvc_source_ext_info ext = {};
    ext.get_props_params = propsParams;
    tvc_register_source_ext(&info, &ext);
}
