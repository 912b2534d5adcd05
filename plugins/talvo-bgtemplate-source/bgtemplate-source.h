#pragma once
// talvo_background_template_source: a full background from one item of the program's background
// resources, a still image or a looping video, shown through a private image or media child that
// is rendered into the source's texture. Video errors and a network loss of a local video are
// reported to the program through "source_notify" (messages 5 and 7).

#include <obs-module.h>
#include <util/threading.h>

#include <stdint.h>
#include <string>

enum bgtemplate_kind : uint32_t {
    BGTEMPLATE_VIDEO = 1,
    BGTEMPLATE_IMAGE = 0,
    BGTEMPLATE_NONE = 2,
};

struct bgtemplate_source {
    obs_source_t *source = nullptr;
    uint32_t kind = BGTEMPLATE_NONE;
    // Resolved paths; empty when their setting is.
    std::string file_path;
    std::string image_file_path;
    std::string thumbnail_file_path;
    bool is_video = false;
    bool motion = true;
    bool image_active = false;
    bool video_active = false;
    obs_source_t *image_child = nullptr;
    obs_source_t *video_child = nullptr;
    gs_texture_t *texture = nullptr;
    bool clear_pending = false;
    pthread_mutex_t size_mutex;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The record of the source and its two extension slots.
obs_source_info bgtemplate_source_info();
bool bgtemplate_media_is_update_done(void *data);
void bgtemplate_network_state_changed(void *data, bool flag);
