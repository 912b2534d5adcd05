// The SDK's C entry points over FaceDetector.
#include "st_mobile_human_action.h"

#include "FaceDetector.h"

#include <opencv2/core/utility.hpp>

#include <cstring>
#include <new>

// These fail the build when a field moves, since callers may read the structs by raw offset. The
// points end at 20 + 106 * 8 = 868 and the visibilities at 868 + 106 * 4 = 1292. The result's 104
// bytes hold only with 8-byte pointers.
static_assert(sizeof(st_mobile_face_t) == 1512, "face element layout");
static_assert(offsetof(st_mobile_face_t, points_array) == 20, "face element layout");
static_assert(offsetof(st_mobile_face_t, visibility_array) == 868, "face element layout");
static_assert(offsetof(st_mobile_face_t, yaw) == 1292, "face element layout");
static_assert(offsetof(st_mobile_face_t, pitch) == 1296, "face element layout");
static_assert(offsetof(st_mobile_face_t, roll) == 1300, "face element layout");
static_assert(offsetof(st_mobile_face_t, ID) == 1308, "face element layout");
static_assert(sizeof(st_mobile_human_action_t) == 104, "result layout");
static_assert(offsetof(st_mobile_human_action_t, face_count) == 8, "result layout");
static_assert(offsetof(st_mobile_human_action_t, p_background) == 64, "result layout");

// Parses the model, builds a detector and loads its files, stopping at the first error and
// returning its code. The handle is nulled before the other checks, so after a failure it is null
// and may still be passed to destroy. The buffer must hold buffer_size readable bytes.
st_result_t st_mobile_human_action_create_from_buffer(const void *buffer, unsigned int buffer_size,
                                                      unsigned int config, st_handle_t *handle)
{
    if (!handle)
        return ST_E_INVALIDARG;
    *handle = nullptr;
    if (!buffer || buffer_size == 0)
        return ST_E_INVALIDARG;
    FaceModel model;
    const st_result_t parsed = FaceModel::parse(buffer, buffer_size, model);
    if (parsed != ST_OK)
        return parsed;
    // Still mode when asked for; video mode otherwise.
    const bool video = !(config & ST_MOBILE_DETECT_MODE_IMAGE);
    // The nothrow form gives null when the object's memory cannot be had, which becomes a result
    // code for C callers.
    auto *detector = new (std::nothrow) FaceDetector(std::move(model), video);
    if (!detector)
        return ST_E_OUTOFMEMORY;
    // Loading is a step of its own so that it can return a code, which a constructor cannot. Until
    // it succeeds this function owns the detector and must delete it.
    const st_result_t loaded = detector->load();
    if (loaded != ST_OK) {
        delete detector;
        return loaded;
    }
    *handle = detector;
    return ST_OK;
}

st_result_t st_mobile_human_action_reset(st_handle_t handle)
{
    if (!handle)
        return ST_E_HANDLE;
    static_cast<FaceDetector *>(handle)->reset();
    return ST_OK;
}

// A null handle is fine, as deleting null does nothing. Results obtained from the handle point
// into its memory and must not be read afterwards.
void st_mobile_human_action_destroy(st_handle_t handle)
{
    delete static_cast<FaceDetector *>(handle);
}

st_result_t st_mobile_human_action_setparam(st_handle_t handle, st_human_action_param_type type, float value)
{
    if (!handle)
        return ST_E_HANDLE;
    return static_cast<FaceDetector *>(handle)->setParam(type, value);
}

st_result_t st_mobile_human_action_detect(st_handle_t handle, const unsigned char *image,
                                          st_pixel_format pixel_format, int image_width, int image_height,
                                          int image_stride, st_rotate_type orientation,
                                          unsigned long long detect_config, st_mobile_human_action_t *result)
{
    // Cleared before the handle is looked at, so even after ST_E_HANDLE the caller sees no faces
    // and null pointers instead of an earlier result.
    if (result)
        std::memset(result, 0, sizeof(*result));
    if (!handle)
        return ST_E_HANDLE;
    return static_cast<FaceDetector *>(handle)->detect(image, pixel_format, image_width, image_height, image_stride,
                                                       orientation, detect_config, result);
}

st_result_t st_mobile_human_action_add_sub_model(st_handle_t handle, const char *path)
{
    if (!handle)
        return ST_E_HANDLE;
    // An empty path counts as a bad argument, not as a missing file.
    if (!path || !*path)
        return ST_E_INVALIDARG;
    return static_cast<FaceDetector *>(handle)->addSubModel(path);
}

st_result_t st_mobile_human_action_segment(st_handle_t handle, const unsigned char *image, st_pixel_format pixel_format,
                                           int image_width, int image_height, int image_stride, const st_rect_t *faces,
                                           int face_count, st_mobile_human_action_t *result)
{
    // Cleared first for the same reason as in detect.
    if (result)
        std::memset(result, 0, sizeof(*result));
    if (!handle)
        return ST_E_HANDLE;
    return static_cast<FaceDetector *>(handle)->segmentWithFaces(image, pixel_format, image_width, image_height,
                                                                 image_stride, faces, face_count, result);
}

// Works in place on the faces the result points to, so a second call scales them again. Score,
// angles, visibility and ID do not depend on size and stay as they are, and a background mask is
// not touched. The negated comparison also turns away a NaN scale.
void st_mobile_human_action_resize(float scale, st_mobile_human_action_t *result)
{
    if (!result || !result->p_faces || result->face_count <= 0 || !(scale > 0.f))
        return;
    for (int f = 0; f < result->face_count; ++f) {
        st_mobile_face_t &face = result->p_faces[f];
        // The box is cut to whole pixels towards zero, so 101 at scale 0.5 becomes 50, while the
        // points below keep their fractions.
        face.rect.left = int(face.rect.left * scale);
        face.rect.top = int(face.rect.top * scale);
        face.rect.right = int(face.rect.right * scale);
        face.rect.bottom = int(face.rect.bottom * scale);
        face.eye_dist *= scale;
        for (auto &p : face.points_array) {
            p.x *= scale;
            p.y *= scale;
        }
    }
}

st_result_t st_mobile_set_sse_only(bool sse_only)
{
    // An OpenCV switch for the whole process: it affects handles and other users of OpenCV in the
    // same program, not one detector.
    cv::setUseOptimized(!sse_only);
    return ST_OK;
}
