// A face model file: which cascades find faces and eyes, how the search runs, and the
// 106-point mean shape that is fitted to each face found. A segmentation model file names the
// face cascades, the trained networks it runs (added to a handle as sub-models) and how GrabCut
// cuts the person out around the widest face where no network is there.
#pragma once

#include "st_mobile_human_action.h"

#include <array>
#include <string>
#include <vector>

struct FaceModel {
    std::vector<std::string> cascades; // face cascades, tried in order
    std::string eyeCascade;            // optional
    std::string smallCascade;          // optional: finds the faces too small for the work copy
    double scaleFactor = 1.1;
    int minNeighbors = 3;
    double minFace = 0.08;      // least face of the working copy's search, share of its shorter side
    double smallestFace = 0.04; // smallest face found at all, share of the image's width
    int workSize = 320;    // least longer side of the image the search runs on
    std::array<st_pointf_t, 2> eyes{};  // eye centres of the mean shape
    std::array<st_pointf_t, ST_MOBILE_FACE_POINTS> shape{}; // mean shape in face-box units

    bool segmentation = false; // kind "segmentation": no eyes or shape
    struct Network {
        std::string file; // its file name; a sub-model of another name is refused
        int width = 0, height = 0;
    };
    std::vector<Network> networks;
    double nearPass = 0.25;    // faces narrower than this share of the width get a pass of their own
    int cutSize = 320;         // longer side of the image GrabCut runs on
    int iterations = 3;        // GrabCut rounds from the head-and-shoulders prior
    int videoIterations = 1;   // rounds when the last mask seeds the frame
    double feather = 0.01;     // edge blur, share of the mask's width

    // ST_OK, or ST_E_INVALID_FILE_FORMAT for anything that is not a face model of ours.
    static st_result_t parse(const void *bytes, size_t size, FaceModel &out);
};
