// One SDK handle: finds faces with OpenCV's cascades and fits the model's mean shape to
// each. In video mode it keeps face ids across frames by box overlap and smooths the points.
// A handle of a segmentation model cuts the person out instead: with its trained network where
// one was added (the whole picture, and again at the scale of each small face), else with
// GrabCut seeded by a head-and-shoulders prior below each face found; in video mode by the last
// mask where the picture did not change, resumed from its colour models, with a prior only for a
// face the last mask did not hold. The faces come from the caller's face handle, or from a
// search of its own.
#pragma once

#include "FaceModel.h"
#include "PersonNetwork.h"

#include <opencv2/objdetect.hpp>

#include <complex>
#include <mutex>
#include <string>
#include <vector>

class FaceDetector {
public:
    FaceDetector(FaceModel model, bool videoMode);

    // ST_E_FILE_NOT_FOUND when none of the model's face cascades loads.
    st_result_t load();
    st_result_t detect(const unsigned char *image, st_pixel_format format, int width, int height, int stride,
                       st_rotate_type orientation, unsigned long long config, st_mobile_human_action_t *result);
    // A segmentation of an image whose faces (in its pixels) a face handle found; a count
    // below 0 searches them here.
    st_result_t segmentWithFaces(const unsigned char *image, st_pixel_format format, int width, int height, int stride,
                                 const st_rect_t *faces, int faceCount, st_mobile_human_action_t *result);
    // One shape of the segmentation network, a file the model names.
    st_result_t addSubModel(const std::string &path);
    st_result_t setParam(st_human_action_param_type type, float value);
    void reset();

private:
    // Face boxes in the working image (made here, toWork: its scale), largest first, at most the
    // face limit. In video mode the search looks near the last faces first, at their size.
    std::vector<cv::Rect> findBoxes(const cv::Mat &gray, double &toWork, cv::Mat &work);
    // neighbours: the cascades' least neighbours, -1 the model's.
    std::vector<cv::Rect> searchAround(const cv::Mat &gray, const cv::Mat &work, double toWork, const cv::Rect &last,
                                       int minSide, int neighbours = -1);
    // Faces smaller than the working copy's search finds, away from the faces `found`.
    std::vector<cv::Rect> searchSmall(const cv::Mat &gray, const cv::Mat &work, double toWork, int minSide,
                                      const std::vector<cv::Rect> &found);
    // Adds the found boxes that overlap none of the boxes.
    static void addNew(std::vector<cv::Rect> &boxes, const std::vector<cv::Rect> &found);
    st_result_t segment(const unsigned char *image, st_pixel_format format, int width, int height, int stride,
                        const std::vector<cv::Rect> *given, st_mobile_human_action_t *result);
    static st_result_t checkImage(const unsigned char *image, st_pixel_format format, int width, int height, int stride,
                                  st_mobile_human_action_t *result);
    static cv::Mat colourOf(const unsigned char *image, st_pixel_format format, int width, int height, int stride);
    // The mask into m_mask; true when it holds a person.
    bool networkMask(const cv::Mat &colour, const std::vector<cv::Rect> &faces, cv::Size maskSize);
    void cutMask(const cv::Mat &colour, const std::vector<cv::Rect> &faces, cv::Size maskSize);
    st_mobile_face_t fit(const cv::Mat &gray, const cv::Mat &work, const cv::Rect &box, double toImage, int width, int height);
    // Eye centres in the working image, searched in the box turned by angle (degrees).
    bool findEyes(const cv::Mat &work, const cv::Rect &box, double angle, std::complex<double> &e0,
                  std::complex<double> &e1, double &residual);
    static std::complex<double> darkCentre(const cv::Mat &gray, std::complex<double> c, double radius);
    void track(std::vector<st_mobile_face_t> &faces);

    FaceModel m_model;
    bool m_video;
    cv::CascadeClassifier m_faceCascades[2];
    int m_cascadeCount = 0;
    cv::CascadeClassifier m_eyes;
    bool m_haveEyes = false;
    cv::CascadeClassifier m_smallCascade;
    bool m_haveSmall = false;
    int m_faceLimit = 8;
    float m_smooth = 0.5f;

    std::mutex m_lock;
    std::vector<st_mobile_face_t> m_faces;    // memory of the last result
    std::vector<st_mobile_face_t> m_previous; // video mode: faces of the last frame
    int m_nextId = 0;
    // Video mode: the boxes of the last search in a working image of m_lastWorkSize, and the
    // searches near them since the last one over the whole image.
    std::vector<cv::Rect> m_lastBoxes;
    cv::Size m_lastWorkSize;
    int m_nearSearches = 0;

    // Segmentation.
    PersonNetwork m_network;
    std::vector<cv::Rect> m_nearPlaces; // video mode: the last mask's places around small faces
    cv::Size m_nearSize;                // at this mask size
    int m_maskLongSide = 0; // 0: the input's size
    float m_feather = 1.0f;
    int m_maxInput = 0;
    cv::Mat m_cut;          // GrabCut labels of the last frame, at the cut size
    cv::Mat m_cutImage;     // the picture they were cut from
    int m_facelessCuts = 0; // cuts without a face since the last one with
    cv::Mat m_bgdModel, m_fgdModel;
    cv::Size m_modelSize;   // the cut size the colour models were learnt at; empty: none
    cv::Mat m_mask;         // the result, GRAY8, continuous
    st_image_t m_maskImage {};
    st_mobile_segment_t m_segment {};
};
