/*
 * Runs the SDK's segmentation on a BGRA frame and keeps a packed copy of the person mask.
 * TVCFeatureDetection makes the detector in Init and forwards Detect to it; the detector reaches
 * the shared SDK object through TVCSenseTime, sets the parameters, runs the call and copies the
 * image. Detect gives null until an Init has succeeded. The returned pointer is into the
 * detector's own buffer, which the next mask overwrites.
 */
#include "TVCSensetimeDetection.h"

#include "RenderLog.h"
#include "TVCSenseTime.h"
#include "st_mobile_human_action.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr unsigned long long kSegmentConfig = 0x10000;
}

TVCSensetimeDetection::~TVCSensetimeDetection()
{
    if (TVCSenseTime::m_sense_time)
        TVCSenseTime::m_sense_time->STSegmentationReset();
    mask.clear();
}

int TVCSensetimeDetection::Init()
{
    const auto sdk = TVCSenseTime::GetInstance();
    if (!sdk) {
        valid = false;
        RENDER_LOG_WARN("Sensetime checked invalid, segmentation invalid");
        return 1;
    }
    // A detector made after another one made the SDK ready is valid too.
    int result = 0;
    if (sdk->STSegmentValid()) {
        valid = true;
    } else {
        valid = sdk->SegmentInit();
        // 4 tells the caller that this call did the setup; a failed setup leaves 0 here, but the
        // check below turns it into 1.
        result = valid ? 4 : 0;
    }
    if (valid) {
        RENDER_LOG_INFO("Sensetime checked valid, segmentation valid");
        return result;
    }
    RENDER_LOG_WARN("Sensetime checked invalid, segmentation invalid");
    return 1;
}

const std::uint8_t *TVCSensetimeDetection::Detect(const std::uint8_t *data, int width, int height, int stride,
                                                  const std::vector<TVCFaceBox> *faces)
{
    const auto sdk = TVCSenseTime::m_sense_time;
    if (!valid || !sdk)
        return nullptr;
    void *handle = sdk->STGetSegmentationHandle();
    st_mobile_human_action_setparam(handle, ST_HUMAN_ACTION_PARAM_BACKGROUND_FEATHER, 1.0f);
    // Set on every call because the frame size may change: 1920 x 1080 gives 1920.
    st_mobile_human_action_setparam(handle, ST_HUMAN_ACTION_PARAM_BACKGROUND_MAX_SIZE,
                                    static_cast<float>(std::max(width, height)));
    st_mobile_human_action_setparam(handle, ST_HUMAN_ACTION_PARAM_SEGMENT_MAX_INPUT, 1280.0f);
    st_mobile_human_action_t result;
    // Zeroed so that p_background is null if the SDK fails without filling the result.
    std::memset(&result, 0, sizeof result);
    int code = 0;
    // An empty list still takes the segment call, with no boxes; only null takes the detect call.
    if (faces) {
        std::vector<st_rect_t> boxes;
        boxes.reserve(faces->size());
        for (const TVCFaceBox &f : *faces)
            boxes.push_back({f.left, f.top, f.right, f.bottom});
        code = st_mobile_human_action_segment(handle, data, ST_PIX_FMT_BGRA8888, width, height,
                                              stride ? stride : width * 4, boxes.data(), int(boxes.size()), &result);
    } else {
        code = st_mobile_human_action_detect(handle, data, ST_PIX_FMT_BGRA8888, width, height,
                                             stride ? stride : width * 4, ST_CLOCKWISE_ROTATE_0, kSegmentConfig,
                                             &result);
    }
    // ST_OK without an image counts as a failure too and is logged with the OK code.
    if (code == ST_OK && result.p_background && result.p_background->image) {
        // Armed again by a good result, so a run of failures logs only its first.
        errorLogArmed = true;
        maskPerson = result.p_background->score > 0.f;
        return CopyMask(result.p_background->image) ? mask.data() : nullptr;
    }
    if (errorLogArmed) {
        RENDER_LOG_INFO("Segmentation error happened, error code:%d", code);
        errorLogArmed = false;
    }
    return nullptr;
}

// Refuses an unusable image before mask or its size changes. The copy has no row padding, so its
// stride is MaskWidth.
bool TVCSensetimeDetection::CopyMask(const void *record)
{
    const auto *image = static_cast<const st_image_t *>(record);
    if (image->pixel_format != ST_PIX_FMT_GRAY8 || !image->data || image->width <= 0 || image->height <= 0
        || image->stride < image->width)
        return false;
    // Keeps mask.size() equal to width x height, which the single memcpy below relies on.
    if (image->width != maskWidth || image->height != maskHeight) {
        maskWidth = image->width;
        maskHeight = image->height;
        mask.resize(static_cast<std::size_t>(maskWidth) * static_cast<std::size_t>(maskHeight));
    }
    // A width of 512 with a stride of 520 goes row by row and drops the 8 padding bytes.
    if (image->stride == image->width) {
        std::memcpy(mask.data(), image->data, mask.size());
    } else {
        for (int y = 0; y < maskHeight; ++y)
            std::memcpy(mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth),
                        image->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->stride),
                        static_cast<std::size_t>(maskWidth));
    }
    return true;
}

// Once valid, further calls return 0 and keep the detector, whatever kind they ask for. After a
// failure a new call replaces the detector, and the old one's destructor runs before the new Init.
int TVCFeatureDetection::Init(int kind_)
{
    if (valid)
        return 0;
    if (kind_ != 2)
        return 2;
    detector = std::make_shared<TVCSensetimeDetection>();
    const int result = detector->Init();
    kind = 2;
    valid = result == 0 || result == 4;
    return result;
}

const std::uint8_t *TVCFeatureDetection::Detect(const std::uint8_t *data, int width, int height, int stride,
                                                const std::vector<TVCFaceBox> *faces)
{
    if (kind != 2 || !detector)
        return nullptr;
    return detector->Detect(data, width, height, stride, faces);
}
