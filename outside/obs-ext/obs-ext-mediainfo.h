#pragma once
// What a media file holds, read with libavformat: its picture size and its duration. The caller
// keeps the record; mi_open fills it and mi_free empties it.
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct media_info {
    int64_t width;       // of the first video stream, 0 without one
    int64_t height;
    int64_t duration;    // milliseconds, 0 when unknown
    int64_t has_video;   // 1 or 0
    int64_t has_audio;
    int64_t audio_channels;
    int64_t sample_rate;
} media_info_t;

// The modes of mi_open: the container's header only, or the streams probed as well (slower,
// needed for files whose header does not tell the sizes).
#define MI_OPEN_HEADER 0
#define MI_OPEN_PROBE 1

// Opens the file at path (UTF-8) and fills info; false (info zeroed) when it cannot be read.
OBS_EXT_API bool mi_open(media_info_t *info, const char *path, int mode);
// The value of a key: "width", "height", "duration" (ms), "has_video", "has_audio",
// "audio_channels", "sample_rate"; 0 for another key or a null record.
OBS_EXT_API int64_t mi_get_int(const media_info_t *info, const char *key);
OBS_EXT_API void mi_free(media_info_t *info);

#ifdef __cplusplus
}
#endif
