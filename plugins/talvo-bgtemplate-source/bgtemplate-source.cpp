/*
 * Turns the stored settings into a kind, a motion flag and three resolved paths, and from these
 * picks which of two private children, image or video, is in use. The children are made when the
 * source's own created notice arrives; until then updates only store fields. Each tick draws the
 * child in use into one texture, and the render callback draws that texture. The size and the
 * paths are shared with other threads under size_mutex. Media controls and the video child's
 * signals count only while a moving video is chosen.
 */
#include "bgtemplate-source.h"

#include "frontkit-callbacks.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>
#include <util/platform.h>

#include <sys/stat.h>

namespace {

// Both numbers leave this module as the message of a "source_notify" signal, so listeners depend
// on the values; the tests wait for 5 and 7 literally.
constexpr int kMessageVideoError = 5;
constexpr int kMessageNetworkOff = 7;

// Null and empty both give an empty string, so an unset path stays empty instead of resolving to a
// folder. Every stored path goes through here, which lets update compare like with like.
std::string resolved(const char *path)
{
    if (!path || !*path)
        return {};
    return tvc_get_absolute_config_path(QString::fromUtf8(path)).toStdString();
}

// Motion can be refused only for an item marked talvo_resource. With motion_enabled false and
// talvo_resource true the result is false; with both false, a file of the user's own, it is true
// and the video still moves.
bool motionAllowed(obs_data_t *settings)
{
    return obs_data_get_bool(settings, "motion_enabled") || !obs_data_get_bool(settings, "talvo_resource");
}

// The thumbnail stands for the whole item: if its path is empty or is not a regular file, both
// children get an empty file name, even when the video or image itself exists. The disk is asked
// on each call, so the answer can change between two updates.
bool resourcesPresent(const bgtemplate_source *self)
{
    struct stat info = {};
    return !self->thumbnail_file_path.empty() && os_stat(self->thumbnail_file_path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

bool videoInUse(const bgtemplate_source *self)
{
    return self->kind == BGTEMPLATE_VIDEO && self->motion;
}

// A video without motion is shown by the image child, from its still picture. The result is also
// null while the chosen child has not been created, so callers must test it.
obs_source_t *childInUse(const bgtemplate_source *self)
{
    if (videoInUse(self))
        return self->video_child;
    if (self->kind == BGTEMPLATE_VIDEO || self->kind == BGTEMPLATE_IMAGE)
        return self->image_child;
    return nullptr;
}

// For a video this gives the still picture even while the video is moving, so the image child
// already holds it when motion is switched off.
std::string imageChildFile(const bgtemplate_source *self)
{
    if (!resourcesPresent(self))
        return {};
    if (self->kind == BGTEMPLATE_IMAGE)
        return self->file_path;
    if (self->kind == BGTEMPLATE_VIDEO)
        return self->image_file_path;
    return {};
}

// Empty for a video without motion, so the video child holds no file while the still picture is
// shown.
std::string videoChildFile(const bgtemplate_source *self)
{
    return resourcesPresent(self) && videoInUse(self) ? self->file_path : std::string();
}

// The setting and the enum number the kinds differently: item_type 2 becomes BGTEMPLATE_IMAGE,
// which is 0, while item_type 0 or an unknown value such as 7 becomes BGTEMPLATE_NONE, which is 2.
// Never compare or cast one to the other.
uint32_t kindOf(obs_data_t *settings)
{
    const int64_t type = obs_data_get_int(settings, "item_type");
    return type == 1 ? BGTEMPLATE_VIDEO : type == 2 ? BGTEMPLATE_IMAGE : BGTEMPLATE_NONE;
}

// The paths are read by the media child's signals on another thread: written under the mutex.
void applySettings(bgtemplate_source *self, obs_data_t *settings)
{
    // One lock spans all the fields, so a signal handler cannot pair the new kind with the path of
    // the previous item.
    pthread_mutex_lock(&self->size_mutex);
    self->kind = kindOf(settings);
    self->is_video = self->kind == BGTEMPLATE_VIDEO;
    self->motion = motionAllowed(settings);
    self->file_path = resolved(obs_data_get_string(settings, "file_path"));
    self->image_file_path = resolved(obs_data_get_string(settings, "image_file_path"));
    self->thumbnail_file_path = resolved(obs_data_get_string(settings, "thumbnail_file_path"));
    pthread_mutex_unlock(&self->size_mutex);
}

// The flag remembers whether this source holds an active count on the child, so repeated calls add
// or drop at most one. A null child leaves the flag alone, and it can still be activated once
// created.
void setActive(obs_source_t *child, bool &flag, bool active)
{
    if (!child || flag == active)
        return;
    flag = active;
    if (active)
        obs_source_inc_active(child);
    else
        obs_source_dec_active(child);
}

// The child going out of use is deactivated before the other is activated. Run it after the kind,
// the motion flag or the children change.
void applyActivity(bgtemplate_source *self)
{
    obs_source_t *inUse = childInUse(self);
    // The null test comes first because a missing video child would otherwise equal a null child
    // in use.
    if (inUse && inUse == self->video_child) {
        setActive(self->image_child, self->image_active, false);
        setActive(self->video_child, self->video_active, true);
    } else if (inUse) {
        setActive(self->video_child, self->video_active, false);
        setActive(self->image_child, self->image_active, true);
    } else {
        setActive(self->image_child, self->image_active, false);
        setActive(self->video_child, self->video_active, false);
        // The texture still holds the last picture. Clearing needs the graphics context, so it is
        // left to the next tick.
        self->clear_pending = true;
    }
}

// The child's settings take the key and the thumbnail when either differs (or always, forced).
void updateChild(obs_source_t *child, const char *key, const std::string &file, const std::string &thumbnail,
                 bool force)
{
    if (!child)
        return;
    // The child's own settings are the record of what it was last given, so no copy is kept here.
    // They start without a thumbnail_file, so the first update with a thumbnail differs even if
    // the file is the same.
    OBSDataAutoRelease current = obs_source_get_settings(child);
    if (!force && file == obs_data_get_string(current, key) &&
        thumbnail == obs_data_get_string(current, "thumbnail_file"))
        return;
    // Only two keys are sent: obs_source_update merges them into the child's settings, so values
    // set at creation, such as looping, remain.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, key, file.c_str());
    obs_data_set_string(settings, "thumbnail_file", thumbnail.c_str());
    obs_source_update(child, settings);
}

// The resolved video file when the child's signals concern the chosen item; empty otherwise.
std::string reportedVideoFile(bgtemplate_source *self, calldata_t *params)
{
    if (!self->video_child || calldata_ptr(params, "source") != self->video_child)
        return {};
    // Runs on the signalling thread. The path is copied under the lock, and the callers use the
    // copy after it is released.
    pthread_mutex_lock(&self->size_mutex);
    std::string file = resourcesPresent(self) && videoInUse(self) ? self->file_path : std::string();
    pthread_mutex_unlock(&self->size_mutex);
    return file;
}

void videoStateChanged(void *data, calldata_t *params)
{
    // An empty name means another source, a still picture, no kind or a missing thumbnail; an
    // error is then not worth a notice.
    auto *self = static_cast<bgtemplate_source *>(data);
    if (reportedVideoFile(self, params).empty())
        return;
    const obs_media_state state = tvc_source_media_get_state(self->video_child);
    if (state != OBS_MEDIA_STATE_ERROR)
        return;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "background template video state error: %d", int(state));
    obs_source_send_notify(self->source, kMessageVideoError, 0);
}

void videoNetworkChanged(void *data, calldata_t *params)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    const std::string file = reportedVideoFile(self, params);
    // A notice needs all three: a chosen moving video, the network going off and a file that
    // exists on disk. The network coming back sends nothing.
    if (file.empty() || !calldata_bool(params, "network_off") || !os_is_file_exist(file.c_str()))
        return;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "background template file error when network off!");
    obs_source_send_notify(self->source, kMessageNetworkOff, 0);
}

// Each child is made only if absent, so a second created notice makes no duplicates. The file
// names come from the fields as they are now, which includes updates that arrived before the
// children existed.
void createChildren(bgtemplate_source *self)
{
    if (!self->image_child) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "file", imageChildFile(self).c_str());
        self->image_child = obs_source_create_private("image_source", "talvo_virtual_background_image_source", settings);
    }
    if (!self->video_child) {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "is_local_file", true);
        obs_data_set_bool(settings, "bgm_source", false);
        obs_data_set_bool(settings, "looping", true);
        obs_data_set_bool(settings, "hw_decode", false);
        obs_data_set_bool(settings, "virtual_background_source", true);
        obs_data_set_string(settings, "local_file", videoChildFile(self).c_str());
        self->video_child = obs_source_create_private("ffmpeg_source", "talvo_virtual_background_video_source", settings);
        if (self->video_child) {
            obs_source_set_audio_output_flag(self->video_child, 0);
            // Signals are declared before the handlers are connected, since libobs does not
            // connect a handler to a signal name it does not know.
            obs_source_declare_media_signals(self->video_child);
            signal_handler_t *handler = obs_source_get_signal_handler(self->video_child);
            signal_handler_connect(handler, "media_state_changed", videoStateChanged, self);
            signal_handler_connect(handler, "network_changed", videoNetworkChanged, self);
        }
    }
    // Updates that came before the children skipped this step, so the activity is settled here.
    applyActivity(self);
}

void sourceNotify(void *data, calldata_t *params)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    // The signal carries other messages too, among them the two this source sends itself, so both
    // the sender and the message are checked.
    if (calldata_ptr(params, "source") == self->source && calldata_int(params, "message") == TVC_SOURCE_NOTIFY_CREATED)
        createChildren(self);
}

// The mutex goes last with the object; the video child's handlers lock it, so they must be
// disconnected by then.
void destroyObject(bgtemplate_source *self)
{
    pthread_mutex_destroy(&self->size_mutex);
    delete self;
}

void *create(obs_data_t *settings, obs_source_t *source)
{
    obs_source_set_capture_valid(source, true, 0);
    auto *self = new (std::nothrow) bgtemplate_source;
    if (!self) {
        TVC_PLUGIN_LOG(TVC_LOG_ERROR, "virtual background create failed, because out of memory.");
        obs_source_set_capture_valid(source, false, 1);
        return nullptr;
    }
    self->source = source;
    if (pthread_mutex_init(&self->size_mutex, nullptr) != 0) {
        TVC_PLUGIN_LOG(TVC_LOG_ERROR, "Init source mutex failed.");
        delete self;
        return nullptr;
    }
    // The created notice comes after this function returns, and createChildren then relies on the
    // fields filled by the next call.
    signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", sourceNotify, self);
    applySettings(self, settings);
    return self;
}

// The order matters. The notice handler goes first so that no child is created during the
// teardown, active counts are dropped while the children are still held, and the video handlers,
// which carry self, are disconnected before the release.
void destroy(void *data)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    signal_handler_disconnect(obs_source_get_signal_handler(self->source), "source_notify", sourceNotify, self);
    setActive(self->image_child, self->image_active, false);
    setActive(self->video_child, self->video_active, false);
    if (self->video_child) {
        signal_handler_t *handler = obs_source_get_signal_handler(self->video_child);
        signal_handler_disconnect(handler, "media_state_changed", videoStateChanged, self);
        signal_handler_disconnect(handler, "network_changed", videoNetworkChanged, self);
    }
    obs_source_release(self->image_child);
    obs_source_release(self->video_child);
    // Textures may be destroyed only inside the graphics context.
    obs_enter_graphics();
    gs_texture_destroy(self->texture);
    obs_leave_graphics();
    destroyObject(self);
}

void update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    bool force = obs_data_get_bool(settings, "force_auto_restore");
    if (force) {
        // The request is for one time only: the flag is cleared in the settings passed in, or
        // every later update would reload the files as well.
        obs_data_set_bool(settings, "force_auto_restore", false);
    } else if (resolved(obs_data_get_string(settings, "file_path")) == self->file_path &&
               resolved(obs_data_get_string(settings, "image_file_path")) == self->image_file_path &&
               resolved(obs_data_get_string(settings, "thumbnail_file_path")) == self->thumbnail_file_path &&
               motionAllowed(settings) == self->motion && kindOf(settings) == self->kind) {
        // Resolved paths against resolved ones: an unchanged relative path changes nothing.
        return;
    }
    // The fields must be stored first, because the file names for both children are computed from
    // them. With force set, a child gets the same path again and so reads a file that changed on
    // disk.
    applySettings(self, settings);
    updateChild(self->image_child, "file", imageChildFile(self), self->thumbnail_file_path, force);
    updateChild(self->video_child, "local_file", videoChildFile(self), self->thumbnail_file_path, force);
    // Before the children exist there is nothing to activate; createChildren does this step later.
    if (self->image_child || self->video_child)
        applyActivity(self);
}

void tick(void *data, float)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    obs_source_t *child = childInUse(self);
    if (!child) {
        // The texture is cleared once per change to no child, not on each tick.
        if (self->clear_pending) {
            obs_enter_graphics();
            tvc_clear_texture(self->texture);
            obs_leave_graphics();
            self->clear_pending = false;
        }
        return;
    }
    const uint32_t w = obs_source_get_width(child);
    const uint32_t h = obs_source_get_height(child);
    obs_enter_graphics();
    // A child without a size has no picture, for example with an empty file name. The texture is
    // cleared so that the previous item does not stay visible.
    if (!w || !h) {
        tvc_clear_texture(self->texture);
        obs_leave_graphics();
        return;
    }
    // The mutex is taken inside the graphics context here. Code holding it must not enter
    // graphics, or two threads could wait for each other.
    pthread_mutex_lock(&self->size_mutex);
    self->width = w;
    self->height = h;
    pthread_mutex_unlock(&self->size_mutex);
    // Not cleared first: the child covers the whole texture.
    tvc_render_source_into(tvc_render_target_texture(&self->texture, w, h), child, false, true);
    obs_leave_graphics();
}

void render(void *data, gs_effect_t *effect)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    // There is no texture until a tick has found a child with a size.
    if (!self->texture)
        return;
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), self->texture);
    gs_draw_sprite(self->texture, 0, gs_texture_get_width(self->texture), gs_texture_get_height(self->texture));
}

// Serves both size callbacks. It gives the size of the last child drawn, so it is 0 until a tick
// has seen one.
uint32_t sizeField(void *data, bool width)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    pthread_mutex_lock(&self->size_mutex);
    const uint32_t value = width ? self->width : self->height;
    pthread_mutex_unlock(&self->size_mutex);
    return value;
}

// The video child while a moving video is chosen, else none.
obs_source_t *mediaChild(void *data)
{
    auto *self = static_cast<bgtemplate_source *>(data);
    return videoInUse(self) ? self->video_child : nullptr;
}

} // namespace

bool bgtemplate_media_is_update_done(void *data)
{
    obs_source_t *child = mediaChild(data);
    // False as well when no moving video is chosen.
    return child && obs_source_media_is_update_done(child);
}

void bgtemplate_network_state_changed(void *data, bool flag)
{
    if (obs_source_t *child = mediaChild(data))
        obs_source_network_state_changed(child, flag);
}

obs_source_info bgtemplate_source_info()
{
    obs_source_info info = {};
    info.id = "talvo_background_template_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.icon_type = static_cast<obs_icon_type>(3008);
    info.get_name = [](void *) { return tvc::plugin::text("VirtualBackground.SourceName"); };
    info.create = create;
    info.destroy = destroy;
    info.get_width = [](void *data) { return sizeField(data, true); };
    info.get_height = [](void *data) { return sizeField(data, false); };
    // With these defaults a new source has no kind and shows nothing. talvo_resource has no
    // default and so reads as false, which allows motion.
    info.get_defaults = [](obs_data_t *settings) {
        obs_data_set_default_string(settings, "item_id", "");
        obs_data_set_default_int(settings, "item_type", 0);
        obs_data_set_default_bool(settings, "motion_enabled", true);
        obs_data_set_default_string(settings, "file_path", "");
        obs_data_set_default_string(settings, "image_file_path", "");
        obs_data_set_default_string(settings, "thumbnail_file_path", "");
        obs_data_set_default_bool(settings, "force_auto_restore", false);
    };
    info.get_properties = [](void *) {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_virtual_background_resource(props, "item_id", "");
        return props;
    };
    info.update = update;
    // applyActivity may have activated the child already; the flag then prevents a second count.
    // If both pointers are null the first branch is taken, and setActive ignores the null child.
    info.activate = [](void *data) {
        auto *self = static_cast<bgtemplate_source *>(data);
        obs_source_t *child = childInUse(self);
        if (child == self->video_child)
            setActive(child, self->video_active, true);
        else if (child)
            setActive(child, self->image_active, true);
    };
    // Only the child in use needs this, since applyActivity has already deactivated the other one.
    info.deactivate = [](void *data) {
        auto *self = static_cast<bgtemplate_source *>(data);
        obs_source_t *child = childInUse(self);
        if (child == self->video_child)
            setActive(child, self->video_active, false);
        else if (child)
            setActive(child, self->image_active, false);
    };
    info.video_tick = tick;
    info.video_render = render;
    info.media_play_pause = [](void *data, bool pause) {
        if (obs_source_t *child = mediaChild(data))
            obs_source_media_play_pause(child, pause);
    };
    info.media_restart = [](void *data) {
        if (obs_source_t *child = mediaChild(data))
            obs_source_media_restart(child);
    };
    info.media_stop = [](void *data) {
        if (obs_source_t *child = mediaChild(data))
            obs_source_media_stop(child);
    };
    // Without a moving video the duration is -1, which callers can tell from the 0 of a video
    // child that has no file loaded.
    info.media_get_duration = [](void *data) -> int64_t {
        obs_source_t *child = mediaChild(data);
        return child ? obs_source_media_get_duration(child) : -1;
    };
    info.media_get_time = [](void *data) -> int64_t {
        obs_source_t *child = mediaChild(data);
        return child ? obs_source_media_get_time(child) : 0;
    };
    info.media_set_time = [](void *data, int64_t ms) {
        if (obs_source_t *child = mediaChild(data))
            obs_source_media_set_time(child, ms);
    };
    info.media_get_state = [](void *data) {
        obs_source_t *child = mediaChild(data);
        return child ? tvc_source_media_get_state(child) : OBS_MEDIA_STATE_NONE;
    };
    return info;
}
