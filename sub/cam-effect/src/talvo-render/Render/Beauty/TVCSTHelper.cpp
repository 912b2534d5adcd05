/*
 * Guards and runs face detection for live frames and still images. CheckBeauty and
 * CheckImageLandmark set the ready flags, and both public detect calls go through Detect, which
 * returns an empty list until the matching flag is set. The detectors belong to the shared
 * TVCSenseTime object, so several helpers can use the same ones, while flags and log state are per
 * helper.
 */
#include "TVCSTHelper.h"

#include "RenderLog.h"
#include "TVCSenseTime.h"
#include "st_mobile_human_action.h"

#include <cmath>
#include <cstring>

std::vector<TVCFaceInfo> TVCSTHelper::DetectFaces(const uint8_t *data, int width, int height, float scale,
                                                  int stride)
{
    return Detect(true, data, width, height, scale, stride);
}

std::vector<TVCFaceInfo> TVCSTHelper::DetectImageLandmarks(const uint8_t *data, int width, int height,
                                                           float scale, int stride)
{
    return Detect(false, data, width, height, scale, stride);
}

std::vector<TVCFaceInfo> TVCSTHelper::Detect(bool live, const uint8_t *data, int width, int height, float scale,
                                             int stride)
{
    std::vector<TVCFaceInfo> faces;
    if (!(live ? beautyReady : imageLandmarkReady))
        return faces;
    // A shared copy, so the handle's owner lives at least until this detection ends.
    const auto sdk = TVCSenseTime::m_sense_time;
    if (!sdk)
        return faces;
    // A scale of 0 or less (or not a number) would make the frame size meaningless.
    if (!(scale > 0.f))
        return faces;

    st_mobile_human_action_t result;
    std::memset(&result, 0, sizeof(result));
    // The live flag picks the handle; everything else is the same for both kinds. Four bytes per
    // BGRA pixel give the default stride, so a width of 640 means 2560 bytes.
    const int r = st_mobile_human_action_detect(live ? sdk->STGetHandle() : sdk->STGetImageLandmarkHandle(), data,
                                                ST_PIX_FMT_BGRA8888, width, height, stride ? stride : width * 4,
                                                ST_CLOCKWISE_ROTATE_0, ST_MOBILE_FACE_DETECT, &result);
    if (r != 0) {
        if (live) {
            lastFaceCount = 0;
            // Logs only the first of a run of live errors; the next successful detection arms it
            // again. Otherwise a lasting failure would write a line per frame.
            if (errorLogArmed) {
                RENDER_LOG_INFO("Human action detected error, error code:%d", r);
                errorLogArmed = false;
            }
        } else {
            RENDER_LOG_INFO("Image landmark detection error:%d", r);
        }
        return faces;
    }
    // Brings the landmarks from image to frame size. At scale 0.5 they are multiplied by 2, and a
    // 640 wide image is reported as a 1280 wide frame below. A scale of practically 1 skips the
    // work.
    if (std::fabs(scale - 1.f) > 0.00001f)
        st_mobile_human_action_resize(1.f / scale, &result);
    // A negative count or a missing element array is no face.
    const int count = result.p_faces && result.face_count > 0 ? result.face_count : 0;
    if (live && logFaceCountChanges && count != lastFaceCount) {
        RENDER_LOG_INFO("Detected face count changed from [%d] to [%d]", lastFaceCount, count);
        lastFaceCount = count;
    }
    const int frameWidth = int(float(width) / scale);
    const int frameHeight = int(float(height) / scale);
    const auto *elements = reinterpret_cast<const unsigned char *>(result.p_faces);
    for (int i = 0; i < count; ++i) {
        unsigned char element[TVCFaceInfo::kElementSize];
        // The SDK's array is walked in steps of kElementSize, so that constant must equal the size
        // of one SDK face element. The bytes are copied into a local buffer before a record is
        // built from them.
        std::memcpy(element, elements + size_t(i) * TVCFaceInfo::kElementSize, sizeof(element));
        faces.emplace_back(element, frameWidth, frameHeight);
    }
    if (live)
        errorLogArmed = true;
    return faces;
}

// Returns 4 when the detector was made by this call, 0 when it already existed and 1 when there is
// none.
int32_t TVCSTHelper::CheckBeauty()
{
    const auto sdk = TVCSenseTime::m_sense_time;
    if (!sdk) {
        beautyReady = false;
        RENDER_LOG_WARN("Sensetime checked invalid, beauty invalid");
        return 1;
    }
    // A detector another helper made is just as usable: a renderer made again after its filter
    // manager was dropped must find it so.
    int32_t code = 0;
    if (!sdk->STBeautyValid()) {
        beautyReady = sdk->BeautyInit();
        code = beautyReady ? 4 : 0;
    } else {
        beautyReady = true;
    }
    if (beautyReady) {
        RENDER_LOG_INFO("Sensetime checked valid, beauty valid");
        return code;
    }
    RENDER_LOG_WARN("Sensetime checked invalid, beauty invalid");
    return 1;
}

int32_t TVCSTHelper::CheckImageLandmark()
{
    const auto sdk = TVCSenseTime::m_sense_time;
    if (!sdk) {
        imageLandmarkReady = false;
        RENDER_LOG_WARN("Sensetime checked invalid, image landmark detection invalid");
        return 1;
    }
    // A detector another helper made is ready for this one too.
    imageLandmarkReady = sdk->STImageLandmarkValid() || sdk->STImageLandmarkInit();
    if (imageLandmarkReady) {
        RENDER_LOG_INFO("Sensetime checked valid, image landmark detection valid");
        // Unlike CheckBeauty, an existing detector also gives 4 here.
        return 4;
    }
    RENDER_LOG_WARN("Sensetime checked invalid, image landmark detection invalid");
    return 1;
}

// Resets the detectors but does not destroy them. Since the flags are cleared, detection returns
// nothing until the matching check has run again.
void TVCSTHelper::Reset()
{
    if (const auto sdk = TVCSenseTime::m_sense_time) {
        sdk->STReset();
        sdk->STImageLandmarkReset();
    }
    beautyReady = false;
    imageLandmarkReady = false;
}
