#pragma once
// talvo_sticker_source: one sticker picture (a still image or an animated GIF) through libobs's
// image loader, reloaded when its file changes on disk, with its capture state telling a missing
// file (code 2) from one that does not decode (code 1).

#include <obs-module.h>
#include <graphics/image-file.h>

#include <stdint.h>

struct giphy_sticker_source {
    obs_source_t *source = nullptr;
    char *file = nullptr;
    char *id = nullptr;
    char *type = nullptr;
    char *title = nullptr;
    char *rating = nullptr;
    char *preview_url = nullptr;
    char *original_url = nullptr;
    int preview_width = 0;
    int preview_height = 0;
    int original_width = 0;
    int original_height = 0;
    bool persistent = true;
    int64_t file_time = -1;
    float check_elapsed = 0.0f;
    uint64_t last_time = 0;
    bool started = false;
    gs_image_file2_t image = {};
};

// The record of talvo_sticker_source (registered with no extension slots).
obs_source_info giphy_sticker_source_info();
