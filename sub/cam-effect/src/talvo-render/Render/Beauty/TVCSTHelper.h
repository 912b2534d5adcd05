// The layer between the passes and the face detectors: makes a detector ready, runs one
// detection on a BGRA image in CPU memory and turns the SDK's faces into TVCFaceInfo records
// in the caller's frame size.
#pragma once

#include "TVCFaceInfo.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TVCSTHelper {
public:
    // data: BGRA rows; scale: image size / frame size; stride 0 means width * 4.
    std::vector<TVCFaceInfo> DetectFaces(const uint8_t *data, int width, int height, float scale, int stride);
    std::vector<TVCFaceInfo> DetectImageLandmarks(const uint8_t *data, int width, int height, float scale,
                                                  int stride);
    int32_t CheckBeauty();
    int32_t CheckImageLandmark();
    void Reset();

private:
    std::vector<TVCFaceInfo> Detect(bool live, const uint8_t *data, int width, int height, float scale, int stride);

    // Set where filters are switched on, read by the face worker.
    std::atomic<bool> beautyReady {false};
    int32_t lastFaceCount = 0;
    bool logFaceCountChanges = true;
    bool errorLogArmed = true;
    std::atomic<bool> imageLandmarkReady {false};
};
