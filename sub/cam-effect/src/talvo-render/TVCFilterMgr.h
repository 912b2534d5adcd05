#pragma once
// The renderer's effect filters: makes a filter's pass when it is first switched on, keeps the
// set that is on, hands each its settings and runs them per frame in one fixed order (mirror,
// landmarks, face maker, beauty, skin smooth, segmentation, vertical flip). Face detection and
// segmentation run on workers of their own on a reduced copy; every frame uses their newest
// results, and a frame never waits for them.
// Where the device is a software rasterizer the same stages are drawn on the processor, on
// the frame in system memory (TVCProcessorEffects), and the result is uploaded once.

#include "TVCDetectionWorker.h"
#include "TVCFaceInfo.h"
#include "TVCMaskHold.h"

#include <chrono>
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
class TVCSegmentPass;
class TVCHorFlipPass;

// A frame's copy read back for a worker: BGRA rows `pitch` bytes apart, with the size of the
// frame it was made from (the results carry that size, so none reaches a frame of another size).
struct TVCFrameCopy {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int pitch = 0;
    float scale = 1.f;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
    // For the mask: the face worker's newest faces in the copy's pixels, when it runs (the face
    // is searched once for beauty and segmentation); else the segmentation searches them.
    std::vector<TVCFaceBox> faces;
    bool facesKnown = false;
    // When the copy was made (steady clock, ms): the age of the mask made of it.
    std::int64_t madeMs = 0;
};

struct TVCFaceResult {
    std::vector<TVCFaceInfo> faces;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
};

struct TVCMaskResult {
    std::vector<std::uint8_t> mask;
    int width = 0;
    int height = 0;
    bool person = false;
    std::uint32_t frameWidth = 0;
    std::uint32_t frameHeight = 0;
    std::int64_t frameMs = 0; // the copy's madeMs
};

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
    // The segmentation copy of a frame: its proportions kept, its longer side the frame's up to
    // 640, then 640 up to 960, then 960.
    static void SegmentationScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                      std::uint32_t &scaledHeight);

    // Reads the texture back and hands it to the face worker, which detects the faces on it; at
    // most the five widest are kept. False when the texture cannot be read.
    bool DetectOnTexture(TVCTexture2D *texture, float scale);
    // The newest faces of the workers, in the frame's pixels.
    const std::vector<TVCFaceInfo> &Faces();
    // Waits until the workers are done with the copies handed to them, at most `bound`.
    bool WaitForDetections(std::chrono::milliseconds bound);
    // How long UnInitialize waits for a worker in the middle of a detection.
    static constexpr std::chrono::milliseconds kWorkerStopBound {250};
    std::uint32_t EnabledFilters();
    bool IsRegistered(std::int32_t type);
    std::shared_ptr<TVCRenderPass> Filter(std::int32_t type);
    const TVCTexture2D *LandmarkScaleTexture() const { return landmarkScale.get(); }
    const TVCTexture2D *SegmentationScaleTexture() const { return segScale.get(); }
    // Where the device is a software rasterizer the effects are drawn on the processor, on the
    // frame read back once per frame; the engine turns this on with the converter's processor path.
    void SetProcessorEffects(bool on);
    bool ProcessorEffects();
    // The next frame's picture in system memory (BGRA, as the source texture holds it, rows
    // bottom-up when `bottomUp`), read in place of the texture; null: the texture is read back.
    void SetProcessorFrame(const std::uint8_t *picture, int width, int height, int pitch, bool bottomUp);
    // The enabled effects drawn on the processor on the picture SetProcessorFrame gave, mirrored
    // when `mirror`, left in memory instead of a texture: BGRA rows, top row first, of `pitch`
    // bytes, valid until the next frame's effects. Null without a picture of that size, with
    // the effects on the GPU or with none on.
    const std::uint8_t *RenderFiltersToMemory(std::uint32_t width, std::uint32_t height, bool mirror, int &pitch);
    // The processor path's own frame, made width x height (BGRA, rows of `pitch` bytes), for the
    // converter to write the next frame into: given to SetProcessorFrame, it is taken as it is.
    std::uint8_t *ProcessorFrameBuffer(int width, int height, int &pitch);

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
    static bool ReadBack(TVCTexture2D *texture, TVCFrameCopy &copy);
    void TakeFaces(std::uint32_t frameWidth, std::uint32_t frameHeight);
    bool UploadHeldMask(TVCSegmentPass *pass, std::uint32_t frameWidth, std::uint32_t frameHeight);
    void StopWorkers();
    struct ProcessorState;
    bool RenderOnProcessor(TVCTexture2D *target, TVCTexture2D *source, bool flipVertically, bool mirror);
    // The effects into the processor state's frame; the source texture is read back when no
    // picture was given (with none, false).
    bool DrawOnProcessor(TVCTexture2D *source, std::uint32_t width, std::uint32_t height, bool flipVertically,
                         bool mirror);
    void DetectLandmarksOnFrame(std::uint32_t frameWidth, std::uint32_t frameHeight);
    bool SegmentOnFrame(std::uint32_t frameWidth, std::uint32_t frameHeight);
    void SubmitFaces(TVCFrameCopy &&copy);
    void MakeMaskWorker();
    void AttachFaces(TVCFrameCopy &copy) const;
    bool TakeHeldMask(std::uint32_t frameWidth, std::uint32_t frameHeight, int maskWidth, int maskHeight,
                      std::int64_t now);

    using FaceWorker = TVCDetectionWorker<TVCFrameCopy, TVCFaceResult>;
    using MaskWorker = TVCDetectionWorker<TVCFrameCopy, TVCMaskResult>;

    std::recursive_mutex lock;
    std::string resourceFolder;
    std::unordered_map<std::int32_t, std::shared_ptr<TVCRenderPass>> filters;
    std::shared_ptr<TVCSTHelper> faceHelper;
    std::shared_ptr<TVCFeatureDetection> featureDetection;
    std::vector<TVCFaceInfo> faces;     // this frame's
    std::vector<TVCFaceInfo> heldFaces; // the newest detection's, carried between detections
    std::uint32_t heldFacesWidth = 0, heldFacesHeight = 0;
    std::uint32_t lastCopyWidth = 0, lastCopyHeight = 0;
    std::uint32_t copyFrameWidth = 0, copyFrameHeight = 0; // the frame of the copy being read
    std::unique_ptr<FaceWorker> faceWorker;
    std::unique_ptr<MaskWorker> maskWorker;
    std::uint64_t facesSeen = 0;
    std::uint64_t masksSeen = 0;
    TVCMaskHold maskHold;
    std::uint32_t maskFrameWidth = 0, maskFrameHeight = 0;
    std::int64_t maskMadeMs = 0; // of the held mask's frame copy
    std::uint32_t enabled_filters = 0;
    TVCFlipPass *flipPass = nullptr;
    TVCHorFlipPass *mirrorPass = nullptr;
    std::shared_ptr<TVCTexture2D> landmarkScale;
    std::shared_ptr<TVCTexture2D> segScale;
    bool maskSizeLogged = false;
    bool processorEffects = false;
    const std::uint8_t *processorPicture = nullptr;
    int processorWidth = 0, processorHeight = 0, processorPitch = 0;
    bool processorBottomUp = false;
    std::unique_ptr<ProcessorState> processor;
};
