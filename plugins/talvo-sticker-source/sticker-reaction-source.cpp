/*
 * Plays a reaction's video and still image through two private children and draws one of them into
 * a texture that render puts on screen. An update reads the paths from the private settings, picks
 * the pair for the canvas's orientation and probes the video, then brings the children and their
 * activity in line. The tick asks for that update again when the orientation flips, and otherwise
 * refreshes the texture. The activity callbacks set flags and leave the children's active counts
 * to syncChildActivity.
 */
#include "sticker-reaction-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

namespace {

// Landscape is the answer while libobs has no video set up, and for a square canvas such as 1080
// by 1080.
bool canvasIsLandscape()
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi))
        return true;
    return ovi.base_width >= ovi.base_height;
}

// The children are active while the source is active or shown: the stock media source plays
// only while active, and the editing preview shows a source without activating it.
void syncChildActivity(sticker_reaction_source *self)
{
    const bool wanted = self->active || self->shown;
    const struct {
        obs_source_t *child;
        bool &flag;
    } children[] = {{self->video_child, self->video_active}, {self->image_child, self->image_active}};
    // Each flag is a reference and records the one active count held on its child, so repeated
    // calls never count twice. When an active and shown source is hidden, wanted stays true and
    // nothing is called.
    for (const auto &entry : children) {
        if (!entry.child || entry.flag == wanted)
            continue;
        entry.flag = wanted;
        if (wanted)
            obs_source_inc_active(entry.child);
        else
            obs_source_dec_active(entry.child);
    }
}

// Both parameters are references: the caller's own pointer and flag are cleared, and a second call
// does nothing. The active count goes back before the reference, because the release may free the
// child.
void releaseChild(obs_source_t *&child, bool &active)
{
    if (child && active)
        obs_source_dec_active(child);
    active = false;
    obs_source_release(child);
    child = nullptr;
}

void updateImageChild(sticker_reaction_source *self)
{
    if (self->current_image.empty())
        return;
    if (self->image_child) {
        // The child already has this path; leaving it alone spares a reload of the picture.
        if (self->current_image == self->previous_image)
            return;
        OBSDataAutoRelease settings = obs_source_get_settings(self->image_child);
        obs_data_set_string(settings, "file", self->current_image.c_str());
        obs_data_set_bool(settings, "unload", false);
        obs_source_update(self->image_child, settings);
        return;
    }
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "file", self->current_image.c_str());
    obs_data_set_bool(settings, "unload", false);
    self->image_child = obs_source_create_private("image_source", nullptr, settings);
}

void restartChild(obs_source_t *child, int64_t position)
{
    // A null frame makes libobs stop showing the child's last picture, so the old video is not
    // drawn while the new one starts.
    obs_source_output_video(child, nullptr);
    obs_source_media_restart_to_pos(child, 0, position);
}

// The caller passes the former loop setting because self->loop already holds the new one; the two
// together tell a switch from a repeated update.
void updateVideoChild(sticker_reaction_source *self, bool oldLoop)
{
    if (!self->video_child) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "looping", self->loop);
        obs_data_set_string(settings, "local_file", self->current_video.c_str());
        self->video_child = obs_source_create_private("ffmpeg_source", "ffmpeg_sticker", settings);
        return;
    }
    OBSDataAutoRelease settings = obs_source_get_settings(self->video_child);
    const bool changed = self->current_video != obs_data_get_string(settings, "local_file");
    const bool ended = obs_source_media_get_state(self->video_child) == OBS_MEDIA_STATE_ENDED;
    // Read before the child's update below, which starts the file over. The child still reports
    // the old video here, while self->duration is already that of the new one: 1500 of 3000 ms
    // becomes 2000 in a video of 4000 ms.
    const int64_t position = sticker_reaction_restart_position(ended ? 0 : obs_source_media_get_time(self->video_child),
                                                               obs_source_media_get_duration(self->video_child),
                                                               self->duration);
    // The stock media source starts its file again on every update: only a change is applied.
    if (changed || obs_data_get_bool(settings, "looping") != self->loop) {
        obs_data_set_bool(settings, "looping", self->loop);
        obs_data_set_string(settings, "local_file", self->current_video.c_str());
        obs_source_update(self->video_child, settings);
    }
    const bool hasVideo = !self->current_video.empty();
    // Loop going off pauses the video, since the tick then prefers the still image. Loop staying
    // on restarts it for another file alone, so a new image does not disturb it.
    if (oldLoop) {
        if (!self->loop && hasVideo)
            obs_source_media_play_pause(self->video_child, true);
        else if (changed)
            restartChild(self->video_child, position);
    } else if ((self->loop && hasVideo) || changed) {
        // With loop off before, switching it on needs a restart even for the same file, because
        // the child had been paused.
        restartChild(self->video_child, position);
    }
}

void update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<sticker_reaction_source *>(data);
    const bool oldLoop = self->loop;
    self->loop = obs_data_get_bool(settings, "loop");
    OBSDataAutoRelease priv = obs_source_get_private_settings(self->source);
    self->landscape_video = obs_data_get_string(priv, "landscapeVideo");
    self->landscape_image = obs_data_get_string(priv, "landscapeImage");
    self->portrait_video = obs_data_get_string(priv, "portraitVideo");
    self->portrait_image = obs_data_get_string(priv, "portraitImage");
    self->landscape = canvasIsLandscape();
    // Saved before the new choice overwrites them; updateImageChild and the probe below compare
    // against these.
    self->previous_image = self->current_image;
    self->previous_video = self->current_video;
    self->current_video = self->landscape ? self->landscape_video : self->portrait_video;
    self->current_image = self->landscape ? self->landscape_image : self->portrait_image;
    // Probing opens the file, so it is done for a new path or while the size is unknown. After a
    // failed probe the size stays 0 and the next update tries again.
    if (self->current_video != self->previous_video || self->width == 0 || self->height == 0) {
        media_info_t info;
        if (mi_open(&info, self->current_video.c_str(), MI_OPEN_PROBE)) {
            self->width = static_cast<int>(mi_get_int(&info, "width"));
            self->height = static_cast<int>(mi_get_int(&info, "height"));
            self->duration = mi_get_int(&info, "duration");
            mi_free(&info);
        } else {
            self->width = self->height = 0;
            self->duration = 0;
        }
    }
    updateImageChild(self);
    updateVideoChild(self, oldLoop);
    // Comes last so that a child created just above gets its active count if the source is already
    // active or shown.
    syncChildActivity(self);
}

void tick(void *data, float)
{
    auto *self = static_cast<sticker_reaction_source *>(data);
    if (!self || !self->video_child)
        return;
    const bool landscape = canvasIsLandscape();
    if (landscape != self->landscape) {
        // The settings go back unchanged, just to make update choose the paths again. Going from
        // 1920x1080 to 1080x1920 gets here, going to 1280x720 does not.
        self->landscape = landscape;
        OBSDataAutoRelease settings = obs_source_get_settings(self->source);
        obs_source_update(self->source, settings);
    }
    if (self->width <= 0 || self->height <= 0)
        return;
    const uint32_t width = static_cast<uint32_t>(self->width);
    const uint32_t height = static_cast<uint32_t>(self->height);
    const bool image = self->image_child && !self->loop;
    // A reference to the field itself, so that releaseChild can clear it. Without an image child
    // the video is drawn even with loop off.
    obs_source_t *&shown = image ? self->image_child : self->video_child;
    // A child marked as removed must not be held any longer. Once the video child is gone, ticks
    // return early until an update creates another.
    if (obs_source_removed(shown)) {
        releaseChild(shown, image ? self->image_active : self->video_active);
        return;
    }
    // The tick runs outside the graphics context, which the texture work needs. The texture has
    // the video's size even when the still image is drawn into it.
    obs_enter_graphics();
    tvc_render_source_into(tvc_render_target_texture(&self->texture, width, height), shown, true, false);
    obs_leave_graphics();
}

void render(void *data, gs_effect_t *effect)
{
    auto *self = static_cast<sticker_reaction_source *>(data);
    if (!self->texture)
        return;
    // The source does not ask for custom drawing, so libobs passes in an effect that is already
    // running; setting its image and drawing the sprite is enough.
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), self->texture);
    gs_draw_sprite(self->texture, 0, uint32_t(self->width), uint32_t(self->height));
}

void destroy(void *data)
{
    auto *self = static_cast<sticker_reaction_source *>(data);
    // Textures may be destroyed only inside the graphics context; a null texture is accepted.
    obs_enter_graphics();
    gs_texture_destroy(self->texture);
    obs_leave_graphics();
    releaseChild(self->image_child, self->image_active);
    releaseChild(self->video_child, self->video_active);
    delete self;
}

} // namespace

int64_t sticker_reaction_restart_position(int64_t time, int64_t duration, int64_t new_duration)
{
    // Also keeps the division below from a zero divisor. A time equal to the duration, 3000 of
    // 3000, counts as ended and gives 0.
    if (duration <= 0 || time <= 0 || time >= duration || new_duration <= 0)
        return 0;
    // 64-bit throughout: the product of two durations in milliseconds stays far from its limit.
    return time * new_duration / duration;
}

// The given settings are tested for null but not read: update fetches the private settings from
// the source itself.
void sticker_reaction_private_update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<sticker_reaction_source *>(data);
    if (!self || !settings)
        return;
    // Through libobs's update, which runs on the video thread beside the tick, not on the caller's.
    OBSDataAutoRelease current = obs_source_get_settings(self->source);
    obs_source_update(self->source, current);
}

obs_source_info sticker_reaction_source_info()
{
    obs_source_info info = {};
    info.id = "talvo_sticker_reaction";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.icon_type = static_cast<obs_icon_type>(3010);
    info.get_name = [](void *) { return tvc::plugin::text("TALVOStickerReaction"); };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        obs_source_set_capture_valid(source, true, 0);
        // No settings are read here; the children come with the first update, and the tick returns
        // until then.
        auto *self = new sticker_reaction_source;
        self->source = source;
        return self;
    };
    info.destroy = destroy;
    info.get_width = [](void *data) { return uint32_t(static_cast<sticker_reaction_source *>(data)->width); };
    info.get_height = [](void *data) { return uint32_t(static_cast<sticker_reaction_source *>(data)->height); };
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_add_flags(settings, 1);
        obs_data_set_default_bool(settings, "loop", true);
    };
    info.get_properties = [](void *data) -> obs_properties_t * {
        // libobs passes null when asked for the properties of the type rather than of an existing
        // source.
        if (!data)
            return nullptr;
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_bool(props, "loop", tvc::plugin::text("StickerReactionLoop"));
        return props;
    };
    info.update = update;
    info.activate = [](void *data) {
        auto *self = static_cast<sticker_reaction_source *>(data);
        self->active = true;
        syncChildActivity(self);
    };
    info.deactivate = [](void *data) {
        auto *self = static_cast<sticker_reaction_source *>(data);
        self->active = false;
        syncChildActivity(self);
    };
    info.show = [](void *data) {
        auto *self = static_cast<sticker_reaction_source *>(data);
        self->shown = true;
        syncChildActivity(self);
    };
    info.hide = [](void *data) {
        auto *self = static_cast<sticker_reaction_source *>(data);
        self->shown = false;
        syncChildActivity(self);
    };
    info.video_tick = tick;
    info.video_render = render;
    return info;
}
