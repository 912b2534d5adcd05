/*
 * Shows one image file, still or animated, as a libobs video source. The settings are copied into
 * the source's own object, and the image is then either loaded or dropped, depending on whether it
 * may stay in memory while hidden. From there the tick watches the file for changes and advances
 * the animation, and the render draws the current texture and reports whether the file can be
 * shown. All callbacks work on that one object, and textures are created, updated and freed only
 * inside the graphics context.
 */
#include "giphy-sticker-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <util/bmem.h>
#include <util/platform.h>

#include <sys/stat.h>

namespace {

constexpr size_t kNameLength = 256;

// The modification time of the file; -1 when it cannot be read.
int64_t modificationTime(const char *file)
{
    struct stat info = {};
    if (!file || os_stat(file, &info) != 0)
        return -1;
    // Nanoseconds are included so that two writes within the same second still differ.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000ll + info.st_mtim.tv_nsec;
}

// The settings own the string they return, so the source keeps a copy. The old value is freed
// first; the new one must therefore not point into the same field.
void replaceString(char *&field, const char *value)
{
    bfree(field);
    field = value ? static_cast<char *>(bmemdup(value, strlen(value) + 1)) : nullptr;
}

void unload(giphy_sticker_source *self)
{
    obs_enter_graphics();
    gs_image_file2_free(&self->image);
    obs_leave_graphics();
}

// Unloading first means that an empty path leaves the source without an image. The file is read
// outside the graphics context, which is entered only to create the texture, so decoding does not
// hold up drawing.
void load(giphy_sticker_source *self)
{
    unload(self);
    if (!self->file || !*self->file)
        return;
    char name[kNameLength];
    os_extract_file_name(self->file, name, sizeof(name));
    TVC_PLUGIN_LOG(TVC_LOG_DEBUG, "loading texture '%s'", name);
    // Stored before the file is read, and also when reading fails. A write during the reading is
    // thus noticed at the next check, while a broken file is not tried again until it changes.
    self->file_time = modificationTime(self->file);
    gs_image_file2_init(&self->image, self->file);
    self->check_elapsed = 0.0f;
    // The animation clock starts again at the next tick.
    self->started = false;
    self->last_time = 0;
    obs_enter_graphics();
    gs_image_file2_init_texture(&self->image);
    obs_leave_graphics();
    if (!self->image.image.loaded)
        TVC_PLUGIN_LOG(TVC_LOG_WARN, "failed to load texture '%s'", name);
}

void update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<giphy_sticker_source *>(data);
    replaceString(self->file, obs_data_get_string(settings, "file"));
    replaceString(self->id, obs_data_get_string(settings, "id"));
    replaceString(self->type, obs_data_get_string(settings, "type"));
    replaceString(self->title, obs_data_get_string(settings, "title"));
    replaceString(self->rating, obs_data_get_string(settings, "rating"));
    replaceString(self->preview_url, obs_data_get_string(settings, "preview_url"));
    replaceString(self->original_url, obs_data_get_string(settings, "original_url"));
    self->preview_width = static_cast<int>(obs_data_get_int(settings, "preview_width"));
    self->preview_height = static_cast<int>(obs_data_get_int(settings, "preview_height"));
    self->original_width = static_cast<int>(obs_data_get_int(settings, "original_width"));
    self->original_height = static_cast<int>(obs_data_get_int(settings, "original_height"));
    // The setting says whether to unload while hidden; the field holds the opposite. A persistent
    // image is loaded at once, any other only if the source is showing now.
    self->persistent = !obs_data_get_bool(settings, "unload");
    if (self->persistent || obs_source_showing(self->source))
        load(self);
    else
        unload(self);
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    obs_source_set_capture_valid(source, true, 0);
    auto *self = new giphy_sticker_source;
    // Has to be set before update, which asks libobs whether this source is showing.
    self->source = source;
    update(self, settings);
    return self;
}

void destroy(void *data)
{
    auto *self = static_cast<giphy_sticker_source *>(data);
    unload(self);
    for (char *field : {self->file, self->id, self->type, self->title, self->rating, self->preview_url,
                        self->original_url})
        bfree(field);
    delete self;
}

void tick(void *data, float seconds)
{
    auto *self = static_cast<giphy_sticker_source *>(data);
    const uint64_t frameTime = obs_get_video_frame_time();
    self->check_elapsed += seconds;
    // The file is looked at about once a second and not for each frame.
    if (self->check_elapsed >= 1.0f) {
        const int64_t time = modificationTime(self->file);
        self->check_elapsed = 0.0f;
        // Any difference counts, an older time as well. A deleted file gives -1, which drops the
        // image once; when the file returns, its time differs again and it is loaded.
        if (time != self->file_time)
            load(self);
    }
    gs_image_file_t &image = self->image.image;
    // In the first tick after a load the clock is set to the current frame, so the elapsed time is
    // 0 and the animation starts at its beginning instead of jumping ahead.
    if (!self->started) {
        if (image.is_animated_gif)
            self->last_time = frameTime;
        self->started = true;
    }
    if (self->last_time && image.is_animated_gif) {
        // The texture is uploaded again only when the elapsed time, in nanoseconds, has led to
        // another frame of the animation.
        if (gs_image_file2_tick(&self->image, frameTime - self->last_time)) {
            obs_enter_graphics();
            gs_image_file2_update_texture(&self->image);
            obs_leave_graphics();
        }
    }
    self->last_time = frameTime;
}

void render(void *data, gs_effect_t *effect)
{
    auto *self = static_cast<giphy_sticker_source *>(data);
    gs_texture_t *texture = self->image.image.texture;
    bool valid = true;
    int code = 0;
    // A missing texture is an error only if a path is set: code 1 when the file exists but gave no
    // texture, code 2 when it is not there. An empty path stays valid.
    if (!texture && self->file && *self->file) {
        valid = false;
        code = os_is_file_exist(self->file) ? 1 : 2;
    }
    obs_source_set_capture_valid(self->source, valid, code);
    if (!texture)
        return;
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
    gs_draw_sprite(texture, 0, self->image.image.cx, self->image.image.cy);
}

} // namespace

obs_source_info giphy_sticker_source_info()
{
    obs_source_info info = {};
    info.id = "talvo_sticker_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    // Without the custom-draw flag libobs supplies the effect that render puts its texture into.
    info.output_flags = OBS_SOURCE_VIDEO;
    info.icon_type = static_cast<obs_icon_type>(3006);
    info.get_name = [](void *) { return tvc::plugin::text("TALVOStickerSource"); };
    info.create = create;
    info.destroy = destroy;
    info.get_width = [](void *data) { return static_cast<giphy_sticker_source *>(data)->image.image.cx; };
    info.get_height = [](void *data) { return static_cast<giphy_sticker_source *>(data)->image.image.cy; };
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_bool(settings, "unload", false); };
    info.update = update;
    // Showing and hiding load and free the image only for a source that is not persistent; a
    // persistent one keeps its image through both.
    info.show = [](void *data) {
        auto *self = static_cast<giphy_sticker_source *>(data);
        if (!self->persistent)
            load(self);
    };
    info.hide = [](void *data) {
        auto *self = static_cast<giphy_sticker_source *>(data);
        if (!self->persistent)
            unload(self);
    };
    info.video_tick = tick;
    info.video_render = render;
    return info;
}
