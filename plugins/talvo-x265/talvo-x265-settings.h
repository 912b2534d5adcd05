#pragma once
// The encoder's settings mapped onto x265's parameters, the colour format it asks libobs for and
// its settings summary: what create and update share, apart from the open encoder.

#include <obs.h>

#include <x265.h>

struct TvcX265Video {
    video_format format = VIDEO_FORMAT_NONE;
    uint32_t fpsNum = 30;
    uint32_t fpsDen = 1;
    uint32_t width = 0;
    uint32_t height = 0;
};

// I420 or I444 as preferred, else the proposed one when it is either, else I420.
video_format tvc_x265_choose_format(video_format preferred, video_format proposed);

// Fills param from the settings and the video; false (with its warning line naming name and self)
// when x265 refuses the preset, tune or profile, the picture is too small or the rate control is
// unknown.
bool tvc_x265_apply_settings(const x265_api *api, x265_param *param, obs_data_t *settings, const TvcX265Video &video,
                             const char *name, const void *self);

// A new data object: the summary of the settings for the studio's logs.
obs_data_t *tvc_x265_summary(obs_data_t *settings);

void tvc_x265_defaults(obs_data_t *settings);
obs_properties_t *tvc_x265_properties();
