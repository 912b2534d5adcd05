#pragma once
// What a media file or network input holds, read with libavformat: its picture size, duration,
// tags, embedded cover and raw ID3v2 tag. The caller keeps the record; mi_open fills it (whatever
// it held is overwritten, so a filled record is mi_free'd first) and mi_free releases what it filled.
//
// Names: none of these exists in stock libobs 29.

#include "obs_ext_global.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An embedded cover as RGBA rows, packed: size is width * height * 4 bytes.
typedef struct mi_cover_obj {
    uint8_t *data;
    uint32_t size;
    uint32_t width;
    uint32_t height;
} mi_cover_obj_t;

// The first picture of the video stream, the same packed RGBA rows.
typedef mi_cover_obj_t mi_frame_obj_t;

// The ID3v2 tag at the start of the media, header included.
typedef struct mi_id3v2_obj {
    uint8_t *data;
    uint32_t size;
} mi_id3v2_obj_t;

typedef struct media_info {
    int64_t width;       // of the first video stream that is not a cover, 0 without one
    int64_t height;
    int64_t duration;    // milliseconds, 0 when unknown
    int64_t has_video;   // 1 or 0
    int64_t has_audio;
    int64_t audio_channels;
    int64_t sample_rate;
    char *title;         // bmalloc'd, null when the media has no such tag
    char *artist;
    bool has_cover;
    mi_cover_obj_t cover;
    mi_id3v2_obj_t id3v2;
    // Read on the first ask for "frame_count" or "first_frame_obj" of a record opened with mode 1.
    char *path;
    bool frames_read;
    int64_t frame_count;
    mi_frame_obj_t first_frame;
} media_info_t;

// The modes of mi_open:
//   0 the container's header only;
//   1 the streams probed as well (sizes of files whose header does not tell them), with the
//     tags "title" and "artist", "has_cover" and the decoded cover "cover_obj";
//   2 the header and the raw ID3v2 tag "id3v2_obj";
//   5 only whether the media opens.
#define MI_OPEN_HEADER 0
#define MI_OPEN_PROBE 1
#define MI_OPEN_TAGS 1
#define MI_OPEN_ID3V2 2
#define MI_OPEN_TEST 5

#define MI_MAX_COUNTED_FRAMES 1000

// An input that delivers nothing for this long is given up.
#define MI_OPEN_TIMEOUT_MS 10000

// Opens the media at path (UTF-8 file path or URL) and fills info; false (info emptied) when it
// cannot be read.
OBS_EXT_API bool mi_open(media_info_t *info, const char *path, int mode);
// The value of a key: "width", "height", "duration" (ms), "has_video", "has_audio",
// "audio_channels", "sample_rate"; 0 for another key or a null record. After mode 1 also
// "frame_count": the pictures of the video stream (the container's count, else counted, at most
// MI_MAX_COUNTED_FRAMES), read from the file on the first ask.
OBS_EXT_API int64_t mi_get_int(const media_info_t *info, const char *key);
// "title", "artist"; null when absent.
OBS_EXT_API const char *mi_get_string(const media_info_t *info, const char *key);
// "has_cover", "has_video", "has_audio".
OBS_EXT_API bool mi_get_bool(const media_info_t *info, const char *key);
// "cover_obj" (mi_cover_obj_t), "id3v2_obj" (mi_id3v2_obj_t), after mode 1 "first_frame_obj"
// (mi_frame_obj_t, decoded on the first ask); null when the media has none. The record owns the
// object.
OBS_EXT_API void *mi_get_obj(const media_info_t *info, const char *key);
OBS_EXT_API void mi_free(media_info_t *info);

// Hands an ID3v2 object to the live stream. No output here carries ID3 data, so it is logged only.
OBS_EXT_API void mi_send_id3v2(void *id3v2_obj);

#ifdef __cplusplus
}
#endif
