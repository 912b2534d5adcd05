// The face SDK's C interface: handles made from a model held in memory, face detection on
// CPU images into a fixed-layout result, and the SDK's global switches.
#pragma once

#include "facesdk_global.h"

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *st_handle_t;
typedef int st_result_t;

// Result codes.
#define ST_OK 0
#define ST_E_INVALIDARG (-1)
#define ST_E_HANDLE (-2)
#define ST_E_OUTOFMEMORY (-3)
#define ST_E_FAIL (-4)
#define ST_E_INVALID_PIXEL_FORMAT (-6)
#define ST_E_FILE_NOT_FOUND (-7)
#define ST_E_INVALID_FILE_FORMAT (-8)

// Creation flags: the detections a handle prepares and its mode.
#define ST_MOBILE_ENABLE_FACE_DETECT 0x00000040
#define ST_MOBILE_DETECT_MODE_VIDEO 0x00020000
#define ST_MOBILE_DETECT_MODE_IMAGE 0x00040000

// Detection flags.
#define ST_MOBILE_FACE_DETECT 0x00000001ULL
#define ST_MOBILE_SEG_BACKGROUND 0x00010000ULL

typedef enum {
    ST_PIX_FMT_GRAY8 = 0,
    ST_PIX_FMT_YUV420P = 1,
    ST_PIX_FMT_NV12 = 2,
    ST_PIX_FMT_NV21 = 3,
    ST_PIX_FMT_BGRA8888 = 4,
    ST_PIX_FMT_BGR888 = 5,
    ST_PIX_FMT_RGBA8888 = 6,
    ST_PIX_FMT_RGB888 = 7
} st_pixel_format;

typedef enum {
    ST_CLOCKWISE_ROTATE_0 = 0,
    ST_CLOCKWISE_ROTATE_90 = 1,
    ST_CLOCKWISE_ROTATE_180 = 2,
    ST_CLOCKWISE_ROTATE_270 = 3
} st_rotate_type;

// Parameters of st_mobile_human_action_setparam. A segmentation handle reads 1 as the mask's
// longer side instead of the smoothing weight.
typedef enum {
    ST_HUMAN_ACTION_PARAM_FACE_LIMIT = 0,       // most faces reported, 1..32
    ST_HUMAN_ACTION_PARAM_SMOOTH_THRESHOLD = 1, // video mode: weight of the new points, 0..1
    ST_HUMAN_ACTION_PARAM_BACKGROUND_MAX_SIZE = 1, // segmentation: the mask's longer side, pixels
    ST_HUMAN_ACTION_PARAM_BACKGROUND_FEATHER = 8,  // segmentation: edge softening, 0..1
    ST_HUMAN_ACTION_PARAM_SEGMENT_MAX_INPUT = 24   // segmentation: longest input side accepted
} st_human_action_param_type;

#define ST_MOBILE_FACE_POINTS 106

typedef struct {
    int left, top, right, bottom;
} st_rect_t;

typedef struct {
    float x, y;
} st_pointf_t;

// One face: 1512 bytes.
typedef struct {
    st_rect_t rect;                                   // 0
    float score;                                      // 16
    st_pointf_t points_array[ST_MOBILE_FACE_POINTS];  // 20
    float visibility_array[ST_MOBILE_FACE_POINTS];    // 868
    float yaw;                                        // 1292
    float pitch;                                      // 1296
    float roll;                                       // 1300
    float eye_dist;                                   // 1304
    int ID;                                           // 1308
    unsigned char reserved[200];                      // 1312
} st_mobile_face_t;

// An image the SDK hands out.
typedef struct {
    unsigned char *data;
    int pixel_format; // st_pixel_format
    int width;
    int height;
    int stride;
} st_image_t;

// The person mask of a segmentation: GRAY8, 255 = person.
typedef struct {
    st_image_t *image;
    float score;
} st_mobile_segment_t;

// One detection: 104 bytes. The memory it points to belongs to the handle and stays valid
// until the handle's next detection, reset or destruction.
typedef struct {
    st_mobile_face_t *p_faces;        // 0
    int face_count;                   // 8
    unsigned char reserved1[52];      // 12
    st_mobile_segment_t *p_background; // 64
    unsigned char reserved2[32];      // 72
} st_mobile_human_action_t;

FACESDK_EXPORT st_result_t st_mobile_human_action_create_from_buffer(const void *buffer, unsigned int buffer_size,
                                                                     unsigned int config, st_handle_t *handle);
FACESDK_EXPORT st_result_t st_mobile_human_action_reset(st_handle_t handle);
FACESDK_EXPORT void st_mobile_human_action_destroy(st_handle_t handle);
FACESDK_EXPORT st_result_t st_mobile_human_action_setparam(st_handle_t handle, st_human_action_param_type type,
                                                           float value);
FACESDK_EXPORT st_result_t st_mobile_human_action_detect(st_handle_t handle, const unsigned char *image,
                                                         st_pixel_format pixel_format, int image_width,
                                                         int image_height, int image_stride,
                                                         st_rotate_type orientation, unsigned long long detect_config,
                                                         st_mobile_human_action_t *result);
// Adds a trained network to a segmentation handle: an ONNX file its model names (its name
// tells which), for the handle's masks from then on in place of GrabCut. ST_E_FILE_NOT_FOUND
// when the file is missing, ST_E_INVALID_FILE_FORMAT for a file the model does not name or that
// cannot run, ST_E_INVALIDARG on a face handle.
FACESDK_EXPORT st_result_t st_mobile_human_action_add_sub_model(st_handle_t handle, const char *path);
// The person mask of an image (as st_mobile_human_action_detect with ST_MOBILE_SEG_BACKGROUND)
// with the faces a face handle found on it, in its pixels, so that the segmentation handle does
// not search for them again; face_count below 0: it searches them itself.
FACESDK_EXPORT st_result_t st_mobile_human_action_segment(st_handle_t handle, const unsigned char *image,
                                                          st_pixel_format pixel_format, int image_width,
                                                          int image_height, int image_stride, const st_rect_t *faces,
                                                          int face_count, st_mobile_human_action_t *result);
// Scales every coordinate of a result, for a detection made on a scaled copy of a frame.
FACESDK_EXPORT void st_mobile_human_action_resize(float scale, st_mobile_human_action_t *result);
// Restricts the SDK to plain code paths (no AVX/FMA); call before any handle exists.
FACESDK_EXPORT st_result_t st_mobile_set_sse_only(bool sse_only);

#ifdef __cplusplus
}
#endif
