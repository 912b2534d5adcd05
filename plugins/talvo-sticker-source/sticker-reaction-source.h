#pragma once
// talvo_sticker_reaction: a reaction sticker of the program's catalogue, a video and a still
// image for landscape and for portrait canvases (private settings). The video of the canvas's
// orientation plays in a private media child, looping or paused on the still image, rendered into
// a texture of the video's size.

#include <obs-module.h>

#include <string>

struct sticker_reaction_source {
    obs_source_t *source = nullptr;
    obs_source_t *image_child = nullptr;
    obs_source_t *video_child = nullptr;
    gs_texture_t *texture = nullptr;
    std::string previous_video, previous_image;
    std::string current_video, current_image;
    std::string landscape_video, landscape_image, portrait_video, portrait_image;
    int width = 0;
    int height = 0;
    int64_t duration = 0;
    bool loop = true;
    bool landscape = true;
    // ---- the source's activity and its share in the children's
    bool active = false;
    // Shown without being active: in the editing preview of studio mode.
    bool shown = false;
    bool video_active = false;
    bool image_active = false;
};

// The record of talvo_sticker_reaction and its one extension slot (private_update).
obs_source_info sticker_reaction_source_info();
void sticker_reaction_private_update(void *data, obs_data_t *settings);

// Where a restarted child goes on: the same share of the new video that the old one had played,
// in milliseconds; 0 when the old duration is 0 or the old video had ended.
int64_t sticker_reaction_restart_position(int64_t time, int64_t duration, int64_t new_duration);
