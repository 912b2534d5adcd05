// Reshapes faces toward the proportions of a model photo: the face found in the model image is
// measured against fixed targets (a two-circle contour, eyes, nose and mouth against fractions of
// the face width) and every difference becomes an item of an in-memory "golden ratio" preset,
// drawn with the beauty pass's shader and parameter block.
#pragma once

#include "TVCBeautyPass.h"
#include "TVCBeautyPreset.h"
#include "TVCFaceInfo.h"
#include "TVCImageLoader.h"
#include "TVCRenderObj.h"
#include "TVCSTHelper.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The models of the golden-ratio preset for a model face on which PrepareModel(a, ...) ran.
// Empty when a measure of the face is degenerate (a zero width, or a value that is not finite).
std::vector<TVCBeautyModel> MakeGoldenRatioModels(const TVCFaceInfo &model, float a, float b);
// The contour item's angle in degrees for landmark j of a prepared model face.
float ContourAngle(const TVCFaceInfo &model, int j);

class TVCCircleBeautyPass : public TVCRenderPass {
public:
    TVCCircleBeautyPass();
    bool InitShader() override;
    bool InitBuffers() override;
    void Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear) override;

    // 0: the model is ready; 1 (or another code of the still-image detector check): no detector;
    // 7 no loader or the fit failed; 8 no such file; 9 not a picture; 10 no face; 11 not frontal.
    int SetModelImage(const std::string &path);
    void UpdateFaces(std::vector<TVCFaceInfo> faces);
    bool IsModelReady() const { return modelReady; }

    const TVCBeautyParams &Params() const { return params; }
    std::shared_ptr<const TVCBeautyPreset> Preset() const { return preset; }
    const std::vector<TVCFaceInfo> &ModelFaces() const { return modelFaces; }
    const std::string &ModelImagePath() const { return modelImagePath; }

    // Set by the face maker before every frame.
    float strength = 1.0f;

private:
    int LoadModelFace();
    bool FitModelFace();
    bool BuildGoldenRatioPreset();

    TVCBeautyParams params;
    std::unique_ptr<TVCImageLoader> imageLoader;
    std::shared_ptr<TVCBeautyPreset> preset;
    std::unique_ptr<TVCSTHelper> faceDetector;
    std::vector<TVCFaceInfo> modelFaces;
    float a = 0.6f, b = 1.4f, c = 0.6f, d = 1.0f;
    std::atomic<bool> modelReady{false};
    std::string modelImagePath;
};
