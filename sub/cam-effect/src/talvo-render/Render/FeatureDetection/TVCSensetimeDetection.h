#pragma once
// The person mask of a frame from the face SDK's segmentation detector (through TVCSenseTime),
// and the front the filter manager owns, which makes the detector and forwards to it.

#include "TVCFaceInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

class TVCSensetimeDetection {
public:
    TVCSensetimeDetection() = default;
    ~TVCSensetimeDetection();
    TVCSensetimeDetection(const TVCSensetimeDetection &) = delete;
    TVCSensetimeDetection &operator=(const TVCSensetimeDetection &) = delete;

    // 0: the SDK's segmentation was ready; 4: made ready now; 1: not usable.
    int Init();
    // data: BGRA rows; stride 0 means width * 4. The mask (MaskWidth x MaskHeight bytes, 255 =
    // person) stays valid until the next call; null when none came out. faces: the faces of the
    // image (in its pixels) that the face detector found, so the SDK does not search again;
    // null: it searches them itself.
    const std::uint8_t *Detect(const std::uint8_t *data, int width, int height, int stride,
                               const std::vector<TVCFaceBox> *faces = nullptr);
    int MaskWidth() const { return maskWidth; }
    int MaskHeight() const { return maskHeight; }
    // Whether the last mask found a person (an empty mask when nobody was found).
    bool MaskHasPerson() const { return maskPerson; }
    bool Valid() const { return valid; }

private:
    bool CopyMask(const void *image);

    bool valid = false;
    int maskWidth = 0;
    int maskHeight = 0;
    bool maskPerson = false;
    std::vector<std::uint8_t> mask;
    bool errorLogArmed = true;
};

class TVCFeatureDetection {
public:
    // Kind 2 is the SDK's segmentation; the result is the detector's Init result.
    int Init(int kind);
    const std::uint8_t *Detect(const std::uint8_t *data, int width, int height, int stride,
                               const std::vector<TVCFaceBox> *faces = nullptr);
    bool Valid() const { return valid; }
    int Kind() const { return kind; }
    // The size of the last mask; 0 before any.
    int MaskWidth() const { return detector ? detector->MaskWidth() : 0; }
    int MaskHeight() const { return detector ? detector->MaskHeight() : 0; }
    bool MaskHasPerson() const { return detector && detector->MaskHasPerson(); }

private:
    int kind = 0;
    bool valid = false;
    std::shared_ptr<TVCSensetimeDetection> detector;
};
