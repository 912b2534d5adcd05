// A face model file: which cascades find faces and eyes, how the search runs, and the
// 106-point mean shape that is fitted to each face found. A segmentation model file names the
// face cascades and how the person is cut out around the widest face.
#pragma once

#include "st_mobile_human_action.h"

#include <array>
#include <string>
#include <vector>

struct FaceModel {
    std::vector<std::string> cascades; // face cascades, tried in order
    std::string eyeCascade;            // optional
    double scaleFactor = 1.1;
    int minNeighbors = 3;
    double minFace = 0.08; // smallest face, share of the working image's shorter side
    int workSize = 320;    // longer side of the image the search runs on
    std::array<st_pointf_t, 2> eyes{};  // eye centres of the mean shape
    std::array<st_pointf_t, ST_MOBILE_FACE_POINTS> shape{}; // mean shape in face-box units

    bool segmentation = false; // kind "segmentation": no eyes or shape
    int cutWidth = 320;        // widest image GrabCut runs on
    int iterations = 3;        // GrabCut rounds from the head-and-shoulders prior
    int videoIterations = 1;   // rounds when the last mask seeds the frame
    double feather = 0.01;     // edge blur, share of the mask's width

    // ST_OK, or ST_E_INVALID_FILE_FORMAT for anything that is not a face model of ours.
    static st_result_t parse(const void *bytes, size_t size, FaceModel &out);
};
