#pragma once
// libobs extensions for checking and testing: a command record attached to a source, a check of
// the engine start that simulates its failure modes, and a real trial start of the video engine.
// None of these names exists in stock libobs 29.

#include "obs_ext_global.h"

#include <obs.h>

#ifdef __cplusplus
extern "C" {
#endif

// Attaches data to the source as its command record, replacing (and releasing) the one attached
// before; the record keeps a reference until the source is destroyed or another is attached.
// When data holds a text "method" and the source's procedure handler has a procedure of that
// name, that procedure is then called with the pointer "data" set to the record. A null source is
// ignored; null data clears the record.
OBS_EXT_API void obs_source_set_private_data(obs_source_t *source, obs_data_t *data);
// A new reference to the source's command record, null when it has none.
OBS_EXT_API obs_data_t *obs_source_get_private_data(obs_source_t *source);

// The failure modes of obs_engine_check_for_test.
enum obs_engine_test_mode {
    OBS_ENGINE_TEST_NONE = 0,           // the check alone
    OBS_ENGINE_TEST_FAILED = 1,         // the device cannot be created: OBS_VIDEO_NOT_SUPPORTED
    OBS_ENGINE_TEST_INVALID_PARAM = 2,  // the device rejects the description: OBS_VIDEO_INVALID_PARAM
    OBS_ENGINE_TEST_VERSION_TOO_LOW = 3, // the graphics interface is too old: OBS_VIDEO_VERSION_TOO_LOW
    OBS_ENGINE_TEST_DEVICE_REBUILD = 4, // rebuilding a lost device fails: OBS_VIDEO_FAIL
};
// The graphics interface version is below what the engine needs (beside stock libobs's results).
#define OBS_VIDEO_VERSION_TOO_LOW -6

// Checks the description as a video reset would, without touching the running video: a null
// description or a zero size gives OBS_VIDEO_INVALID_PARAM, a graphics module that cannot be
// loaded OBS_VIDEO_MODULE_NOT_FOUND. A description that passes gives the result of the mode
// (above; OBS_VIDEO_SUCCESS for OBS_ENGINE_TEST_NONE, OBS_VIDEO_FAIL for an unknown mode).
OBS_EXT_API int obs_engine_check_for_test(const struct obs_video_info *ovi, int mode);

// The description both engine checks try: 1920x1080 scaled to 1280x720, NV12, BT.601 full range,
// bilinear, adapter 0, GPU conversion, no frame rate, the OpenGL graphics module (the Direct3D 11
// module of the Windows form).
OBS_EXT_API struct obs_video_info obs_engine_check_video_info(void);

// Tries the video engine once in this process: libobs started on the X display of the
// environment (EGL), the video reset with the description, libobs shut down again. Gives the
// reset's result; OBS_VIDEO_INVALID_PARAM for a null description, OBS_VIDEO_NOT_SUPPORTED when no
// display can be opened, OBS_VIDEO_CURRENTLY_ACTIVE when libobs already runs here, OBS_VIDEO_FAIL
// when libobs does not start. A zero frame rate is tried as 30/1, since only the device matters.
OBS_EXT_API int obs_check_init_video(const struct obs_video_info *ovi);

#ifdef __cplusplus
}
#endif
