#pragma once
// The renderer's effect filters: makes a filter's pass when it is first switched on, keeps the
// set that is on, hands each its settings and runs them per frame in one fixed order (mirror,
// landmarks, face maker, beauty, skin smooth, segmentation, vertical flip).

#include "TVCFaceInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct TVCRenderData;
class TVCRenderPass;
class TVCTexture2D;
class TVCSTHelper;
class TVCFeatureDetection;
class TVCFlipPass;
class TVCHorFlipPass;

class TVCFilterMgr {
public:
    TVCFilterMgr();
    ~TVCFilterMgr();
    TVCFilterMgr(const TVCFilterMgr &) = delete;
    TVCFilterMgr &operator=(const TVCFilterMgr &) = delete;

    std::int32_t Initialize(const std::string &folder);
    // 0 or 4 once on (the pass's settings result), else the failure code; 2 for no filter.
    std::int32_t EnableFilter(std::int32_t type, const std::string &settings);
    void DisableFilter(std::int32_t type);
    bool RenderFilters(TVCRenderData *renderData, TVCTexture2D *target, TVCTexture2D *source, bool flipVertically,
                       bool mirror);
    void UnInitialize();

    static std::string GetFilterName(std::int32_t type);
    // The landmark copy of a frame: false when the frame is read at full size.
    static bool LandmarkScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                  std::uint32_t &scaledHeight, float &scale);
    static void SegmentationScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                      std::uint32_t &scaledHeight);

    // Reads the texture back and detects the faces on it; at most the five widest are kept.
    bool DetectOnTexture(TVCTexture2D *texture, float scale);
    const std::vector<TVCFaceInfo> &Faces() const { return faces; }
    std::uint32_t EnabledFilters();
    bool IsRegistered(std::int32_t type);
    std::shared_ptr<TVCRenderPass> Filter(std::int32_t type);
    const TVCTexture2D *LandmarkScaleTexture() const { return landmarkScale.get(); }
    const TVCTexture2D *SegmentationScaleTexture() const { return segScale.get(); }

private:
    std::int32_t InitFilter(std::int32_t type);
    std::int32_t InitBeautyFilter();
    std::int32_t InitSmoothFilter();
    std::int32_t InitSegmentationFilter();
    std::int32_t InitFaceMakerFilter();
    void DetectLandmarks(TVCRenderData *renderData, TVCTexture2D *source);
    bool ScaleForLandmark(TVCRenderData *renderData, TVCTexture2D *source, float &scale);
    bool PrepareSegScaleTexture(TVCTexture2D *source);
    bool PrepareSegmentation(TVCRenderData *renderData, TVCTexture2D *source);
    bool RenderFaceMaker(TVCTexture2D *target, TVCTexture2D *source);
    void RenderBeauty(TVCTexture2D *target, TVCTexture2D *source, bool &rendered);
    void RenderFlip(TVCTexture2D *target, TVCTexture2D *source);
    void RenderMirror(TVCTexture2D *target, TVCTexture2D *source);
    static void Draw(TVCRenderPass *pass, TVCTexture2D *source, TVCTexture2D *target);

    std::recursive_mutex lock;
    std::string resourceFolder;
    std::unordered_map<std::int32_t, std::shared_ptr<TVCRenderPass>> filters;
    std::shared_ptr<TVCSTHelper> faceHelper;
    std::shared_ptr<TVCFeatureDetection> featureDetection;
    std::vector<TVCFaceInfo> faces;
    std::uint32_t enabled_filters = 0;
    TVCFlipPass *flipPass = nullptr;
    TVCHorFlipPass *mirrorPass = nullptr;
    std::shared_ptr<TVCTexture2D> landmarkScale;
    std::shared_ptr<TVCTexture2D> segScale;
    bool maskSizeLogged = false;
};
