#pragma once
// The effects drawn on the processor, on the frame in system memory: where the device is a
// software rasterizer, every full-size shader pass is processor time too, and these loops do
// the same per-pixel work several times faster (one pass per effect, only where it reaches:
// the face's box, the skin's pixels, a quarter-size background). Each gives the picture its
// shader gives, within rounding. Pictures are BGRA, 8 bits a channel, rows top-down.

#include "TVCBeautyPass.h"
#include "TVCFaceInfo.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

class TVCProcessorEffects {
public:
    // Bulges and shifts inside each entry's ellipse of the beauty block, as the beauty shader.
    void WarpFaces(cv::Mat &frame, const TVCBeautyParams &params);
    // The skin smooth pass: the bilateral taps along x, then y, then the lift by strength; the
    // frame's alpha stays (a camera's frame is opaque, where the passes' average keeps it too).
    void SmoothSkin(cv::Mat &frame, const float params[9]);

    // The face maker's stages: the skin mask (1 where skin), the detail mask (1 inside the
    // brows, eyes and lips of the faces; kept as it is when there is no face), the masked
    // 7 x 7 smoothing and the whitening.
    void SkinMask(const cv::Mat &frame, cv::Mat &mask);
    void DetailMask(const std::vector<TVCFaceInfo> &faces, cv::Size size, cv::Mat &mask);
    void AdvSmooth(cv::Mat &frame, const cv::Mat &skin, const cv::Mat &detail, float strength);
    void Whiten(cv::Mat &frame, const cv::Mat &skin, float strength);

    // The person (mask: 8 bits, 255 = person, any size; stretched over the frame) over the
    // frame's background blurred with the blur pass's spread for `blur`.
    void BlurBackground(cv::Mat &frame, const cv::Mat &mask, int blur);
    // The person alone: the frame's alpha times the mask.
    void CutPortrait(cv::Mat &frame, const cv::Mat &mask);

    // The blur pass's spread for a strength: three passes each way of nine taps `blur` pixels
    // apart, of a Gaussian of two taps' sigma.
    static double BlurSigma(int blur);

private:
    // The three colour planes of the frame as floats, `pad` edge pixels repeated either side.
    static void ToPlanes(const cv::Mat &frame, cv::Mat &into, int pad);
    const cv::Mat &FullMask(const cv::Mat &mask, cv::Size size);

    cv::Mat copy;
    cv::Mat moveX, moveY;
    cv::Mat small, smallBlurred, background;
    cv::Mat maskFull;
    cv::Mat planes, smoothed;
    cv::Mat smoothPlanes;
};
