/*
 * Applies the enabled picture filters to camera frames, either with render passes on textures or
 * on the processor with OpenCV. Both paths keep one order: mirror, face detection, face maker,
 * beauty with skin smoothing, segmentation, flip. Slow detections run on two workers; a frame is
 * copied for a worker when it is free, and drawing uses the newest result held, which comes from
 * an earlier frame. Initialize has to come before beauty is enabled, because its pass is given the
 * resource folder. The lock is recursive since locked methods call one another.
 */
#include "TVCFilterMgr.h"
#include "TVCMaskStatistics.h"

#include "RenderLog.h"
#include "TVCBeautyPass.h"
#include "TVCD3DHandler.h"
#include "TVCDefaultPass.h"
#include "TVCFlipPass.h"
#include "TVCHorFlipPass.h"
#include "TVCIRender.h"
#include "TVCMixBeautyPass.h"
#include "TVCProcessorEffects.h"
#include "TVCRenderData.h"
#include "TVCRenderHandler.h"
#include "TVCSTHelper.h"
#include "TVCSegmentPass.h"
#include "TVCSensetimeDetection.h"
#include "TVCSkinSmoothPass.h"
#include "TVCStatistics.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace {

// Runs f as one call on the GL thread when the handler has one, so that the thread enabling a
// filter never reaches the context or the handler's registry itself.
template <class F> void onRenderThread(F &&f)
{
    // With no handler, or one of another kind, f runs right here. The lambdas passed in write to
    // the caller's locals, which are read straight afterwards, so the code relies on f being
    // finished when this returns.
    auto handler = std::dynamic_pointer_cast<TVCD3DHandler>(GetCurrentRenderHandler());
    if (handler)
        handler->RunOnGLThread(f);
    else
        f();
}

// A timed stage.
struct Timing {
    explicit Timing(const char *name_) : name(name_) { StartTiming(name); }
    ~Timing() { StopTiming(name); }
    Timing(const Timing &) = delete;
    Timing &operator=(const Timing &) = delete;
    const char *name;
};

// Detections start at most this often: faces at about 15 Hz (the faces found last serve the
// frames between), the person mask at 15 Hz, every other frame of a 30 fps camera.
constexpr std::chrono::milliseconds kFaceInterval {66};
// Two frames at 30 fps lie about 66.7 ms apart, so 60 still lets the second one through when it
// comes some 6 ms early, while the next frame at 33 ms has to wait.
constexpr std::chrono::milliseconds kMaskInterval {60};

// The steady clock is used because these times are subtracted to get a mask's age, which a change
// of the system time must not disturb.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The processor path's frame, its masks and the texture it goes back to the device in.
struct TVCFilterMgr::ProcessorState {
    TVCProcessorEffects effects;
    // The picture with four bytes per pixel that the steps edit in place. ProcessorFrameBuffer
    // hands out its memory for writing and RenderFiltersToMemory returns it as the result, so such
    // pointers hold only until the frame is next changed or reallocated.
    cv::Mat frame;
    cv::Mat skin;
    cv::Mat detail;
    // Only a header over the bytes in maskHold, set by SegmentOnFrame. It owns nothing and must
    // not be read after maskHold has changed.
    cv::Mat mask;
    std::shared_ptr<TVCTexture2D> upload;
};

TVCFilterMgr::TVCFilterMgr() : faceHelper(std::make_shared<TVCSTHelper>()) {}

void TVCFilterMgr::SetProcessorEffects(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (on != processorEffects)
        RENDER_LOG_INFO("TVCFilterMgr effects drawn on the %s", on ? "processor" : "GPU");
    processorEffects = on;
}

// Stores the pointer without copying, so the picture has to stay alive until the next render.
// DrawOnProcessor forgets it as soon as it has read it, and the GPU path drops it, so one call
// serves one frame.
void TVCFilterMgr::SetProcessorFrame(const std::uint8_t *picture, int width, int height, int pitch, bool bottomUp)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    processorPicture = picture;
    processorWidth = width;
    processorHeight = height;
    processorPitch = pitch;
    processorBottomUp = bottomUp;
}

bool TVCFilterMgr::ProcessorEffects()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return processorEffects;
}

// After UnInitialize there is little left to do: the filters are empty and both pass pointers are
// null, which makes the deletes harmless. The workers go first, before the members they report to.
TVCFilterMgr::~TVCFilterMgr()
{
    StopWorkers();
    filters.clear();
    delete flipPass;
    delete mirrorPass;
}

std::string TVCFilterMgr::GetFilterName(std::int32_t type)
{
    return FilterTypeName(static_cast<FILTER_TYPE>(type));
}

std::int32_t TVCFilterMgr::Initialize(const std::string &folder)
{
    resourceFolder = folder;
    // OpenCV's own pool (TBB's, a thread per core) spins for work after each of its loops, which
    // took more processor time than the loops here; its calls run on the calling thread (the
    // detection workers' and the render thread's), the effects' rows on their own pool.
    cv::setNumThreads(1);
    return 0;
}

// Builds the pass the first time a type is enabled and afterwards just passes on the settings. The
// type is both the key in the map and a bit in enabled_filters. From the builders 0 and 4 count as
// usable; another value is returned at once and the bit stays off.
std::int32_t TVCFilterMgr::EnableFilter(std::int32_t type, const std::string &settings)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (filters.find(type) == filters.end()) {
        std::int32_t r = 0;
        // The segmentation loads its network off the GL thread (it makes its pass there itself).
        if (type == FILTER_TYPE_SEGMENTATION)
            r = InitFilter(type);
        else
            onRenderThread([&] { r = InitFilter(type); });
        if (r != 0 && r != 4)
            return r;
    }
    const auto found = filters.find(type);
    // InitFilter answers 0 for a type it has no builder for, so such a type gets past the check
    // above and is caught here by its absence from the map.
    if (found == filters.end()) {
        RENDER_LOG_WARN("TVCFilterMgr Filter type[%s] invalid", GetFilterName(type).c_str());
        return 2;
    }
    RENDER_LOG_INFO("TVCFilterMgr Enable filter and update filter[%s] setting", GetFilterName(type).c_str());
    // The bit is set before the settings are read, so a filter whose settings are refused is drawn
    // all the same.
    enabled_filters |= static_cast<std::uint32_t>(type);
    try {
        return found->second->SetParams(settings);
    } catch (const std::bad_alloc &) {
        // bad_alloc is itself a std::exception. Without this handler in front, running out of
        // memory would be taken for bad settings and answered with 0.
        throw;
    } catch (const std::exception &e) {
        // The passes keep their settings on bad text; nothing else may end the session.
        RENDER_LOG_WARN("TVCFilterMgr filter[%s] settings refused: %s", GetFilterName(type).c_str(), e.what());
        return 0;
    }
}

// Clears the bit and leaves the pass in the map, so enabling the filter again doesn't have to
// build it anew.
void TVCFilterMgr::DisableFilter(std::int32_t type)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    enabled_filters &= ~static_cast<std::uint32_t>(type);
    RENDER_LOG_INFO("TVCFilterMgr Disable filter[%s], enabled_filters[%d]", GetFilterName(type).c_str(),
                    static_cast<int>(enabled_filters));
}

std::uint32_t TVCFilterMgr::EnabledFilters()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return enabled_filters;
}

bool TVCFilterMgr::IsRegistered(std::int32_t type)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return filters.find(type) != filters.end();
}

std::shared_ptr<TVCRenderPass> TVCFilterMgr::Filter(std::int32_t type)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const auto found = filters.find(type);
    return found == filters.end() ? nullptr : found->second;
}

std::int32_t TVCFilterMgr::InitFilter(std::int32_t type)
{
    switch (type) {
    case FILTER_TYPE_BEAUTY: return InitBeautyFilter();
    case FILTER_TYPE_SKIN_SMOOTH: return InitSmoothFilter();
    case FILTER_TYPE_SEGMENTATION: return InitSegmentationFilter();
    case FILTER_TYPE_FACE_MAKER: return InitFaceMakerFilter();
    }
    return 0;
}

// A missing helper counts as code 1 and refuses the filter, which is the case after UnInitialize.
// The pass enters the map only once its Init has succeeded, so the render code can use whatever it
// finds there without asking again.
std::int32_t TVCFilterMgr::InitBeautyFilter()
{
    const std::int32_t r = faceHelper ? faceHelper->CheckBeauty() : 1;
    if (r != 0 && r != 4) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Beauty filter invalid");
        return r;
    }
    auto pass = std::make_shared<TVCBeautyPass>(resourceFolder);
    if (!pass->Init()) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize :Beauty filter invalid : init fail");
        return 2;
    }
    filters[FILTER_TYPE_BEAUTY] = pass;
    RENDER_LOG_INFO("TVCFilterMgr Initialize : Beauty filter valid");
    return r;
}

std::int32_t TVCFilterMgr::InitFaceMakerFilter()
{
    const std::int32_t r = faceHelper ? faceHelper->CheckBeauty() : 1;
    if (r != 0 && r != 4) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Face maker filter invalid");
        return r;
    }
    auto pass = std::make_shared<TVCMixBeautyPass>();
    if (!pass->Init()) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Face maker filter invalid : init fail");
        return 2;
    }
    filters[FILTER_TYPE_FACE_MAKER] = pass;
    RENDER_LOG_INFO("TVCFilterMgr Initialize : Face maker filter valid");
    return r;
}

std::int32_t TVCFilterMgr::InitSmoothFilter()
{
    auto pass = std::make_shared<TVCSkinSmoothPass>();
    if (!pass->Init()) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Smooth filter invalid : init fail");
        return 2;
    }
    filters[FILTER_TYPE_SKIN_SMOOTH] = pass;
    RENDER_LOG_INFO("TVCFilterMgr Initialize : Smooth filter valid");
    return 0;
}

// Runs on the calling thread so that loading the network doesn't hold up the render thread; only
// the work on the pass itself is sent there. A result of 4 from the detection is accepted and
// reported as 0.
std::int32_t TVCFilterMgr::InitSegmentationFilter()
{
    std::shared_ptr<TVCSegmentPass> pass;
    bool made = false;
    onRenderThread([&] {
        pass = std::make_shared<TVCSegmentPass>();
        made = pass->Init();
        // Released inside the lambda so that a pass that failed to start is also destroyed on the
        // render thread. The reset after a failed detection below is sent there for the same
        // reason.
        if (!made)
            pass.reset();
    });
    if (!made) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Segmentation filter invalid : init fail");
        return 2;
    }
    if (!featureDetection)
        featureDetection = std::make_shared<TVCFeatureDetection>();
    const std::int32_t r = featureDetection->Init(2);
    if (r != 0 && r != 4) {
        onRenderThread([&] { pass.reset(); });
        return r;
    }
    filters[FILTER_TYPE_SEGMENTATION] = pass;
    RENDER_LOG_INFO("TVCFilterMgr Initialize : Segmentation filter valid");
    return 0;
}

// Takes the source first and the target second, the other way round from CopyTexture and the
// RenderFlip and RenderMirror helpers. Swapping them would draw over the input.
void TVCFilterMgr::Draw(TVCRenderPass *pass, TVCTexture2D *source, TVCTexture2D *target)
{
    pass->UpdateBuffers();
    pass->Render(source, target, true);
}

// Runs the enabled filters on the GPU, or hands the frame to the processor path. The source serves
// as scratch space along the way, so the caller must not count on its contents afterwards.
bool TVCFilterMgr::RenderFilters(TVCRenderData *renderData, TVCTexture2D *target, TVCTexture2D *source,
                                 bool flipVertically, bool mirror)
{
    if (!renderData || !target || !source)
        return false;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (processorEffects && enabled_filters != 0)
        return RenderOnProcessor(target, source, flipVertically, mirror);
    // The GPU path has no use for the picture in memory. Dropping the pointer keeps a later switch
    // to the processor path from reading a frame that may be gone by then.
    processorPicture = nullptr;
    // Mirrors the source itself, before detection, so that the faces and the mask are found in the
    // same orientation the filters draw in.
    if (mirror)
        RenderMirror(target, source);
    if (enabled_filters == 0) {
        if (flipVertically)
            RenderFlip(target, source);
        else
            CopyTexture(target, source);
        return true;
    }
    if (enabled_filters & (FILTER_TYPE_BEAUTY | FILTER_TYPE_FACE_MAKER)) {
        Timing t("landmark detection for beauty");
        DetectLandmarks(renderData, source);
    }
    // While this is false the newest picture is in source, and once it is true it is in target.
    // Each later step looks at it to decide whether target must be copied back to source first.
    bool rendered = false;
    if (enabled_filters & FILTER_TYPE_FACE_MAKER) {
        Timing t("render face maker for beauty");
        RenderFaceMaker(target, source);
        rendered = true;
    }
    if (enabled_filters & FILTER_TYPE_BEAUTY) {
        RenderBeauty(target, source, rendered);
    } else if ((enabled_filters & FILTER_TYPE_SKIN_SMOOTH) && !rendered) {
        // Skin smoothing is drawn only with beauty.
        CopyTexture(target, source);
        rendered = true;
    }
    if (enabled_filters & FILTER_TYPE_SEGMENTATION) {
        Timing t("background segmentation filter render");
        const auto found = filters.find(FILTER_TYPE_SEGMENTATION);
        if (found != filters.end()) {
            // Segmentation reads from source, so the result of the filters before it has to be
            // moved there, or their work would be lost.
            if (rendered)
                CopyTexture(source, target);
            bool prepared = false;
            {
                Timing p("segmentation data preparation");
                prepared = PrepareSegmentation(renderData, source);
            }
            if (prepared) {
                found->second->Process(source, target);
                rendered = true;
            } else {
                // No usable mask yet, as on the first frames after enabling: the picture goes out
                // without the effect. Source and target now hold the same, so the flip below works
                // whatever rendered says.
                CopyTexture(target, source);
            }
        }
    }
    if (flipVertically) {
        if (rendered)
            CopyTexture(source, target);
        RenderFlip(target, source);
    }
    // The list is filled again for each frame that needs it. The faces that carry over between
    // frames are in heldFaces.
    faces.clear();
    return true;
}

// The downcast relies on InitFaceMakerFilter being what puts a pass under this key.
bool TVCFilterMgr::RenderFaceMaker(TVCTexture2D *target, TVCTexture2D *source)
{
    const auto found = filters.find(FILTER_TYPE_FACE_MAKER);
    if (found == filters.end())
        return false;
    return std::static_pointer_cast<TVCMixBeautyPass>(found->second)->RenderFaces(faces, source, target);
}

// Draws beauty and then skin smoothing on top of it. The flag works both ways: true on entry means
// the face maker's result is in target and must be copied to source first, and on return it is
// true because target holds the newest picture.
void TVCFilterMgr::RenderBeauty(TVCTexture2D *target, TVCTexture2D *source, bool &rendered)
{
    if (rendered)
        CopyTexture(source, target);
    {
        Timing t("beauty filter render");
        const auto found = filters.find(FILTER_TYPE_BEAUTY);
        if (found != filters.end()) {
            if (auto *beauty = dynamic_cast<TVCBeautyPass *>(found->second.get()))
                beauty->UpdateFaces(faces);
            Draw(found->second.get(), source, target);
        }
        rendered = true;
    }
    if (enabled_filters & FILTER_TYPE_SKIN_SMOOTH) {
        const auto found = filters.find(FILTER_TYPE_SKIN_SMOOTH);
        if (found != filters.end()) {
            // Smoothing has to work on the beautified picture. It is copied back to source because
            // the pass reads one texture while it writes the other.
            CopyTexture(source, target);
            Draw(found->second.get(), source, target);
        }
    }
}

void TVCFilterMgr::RenderFlip(TVCTexture2D *target, TVCTexture2D *source)
{
    if (MakePassOnce(flipPass))
        Draw(flipPass, source, target);
}

// Draws into target and copies back, so the mirrored picture ends up in source, where the
// following steps expect it. Target is only borrowed here. If the pass can't be made, the frame
// goes on unmirrored.
void TVCFilterMgr::RenderMirror(TVCTexture2D *target, TVCTexture2D *source)
{
    if (!MakePassOnce(mirrorPass))
        return;
    Draw(mirrorPass, source, target);
    CopyTexture(source, target);
}

// Takes the newest faces for drawing this frame, then sends the frame to the worker if it is free.
// The faces drawn with are thus from an earlier frame, and the first frames have none.
void TVCFilterMgr::DetectLandmarks(TVCRenderData *renderData, TVCTexture2D *source)
{
    TakeFaces(source->width, source->height);
    faces = heldFacesWidth == source->width && heldFacesHeight == source->height ? heldFaces
                                                                                : std::vector<TVCFaceInfo>();
    if (faceWorker && !faceWorker->Wants()) {
        // The worker is busy: this frame uses the faces it found last and reads nothing back.
        std::uint32_t w = 0, h = 0;
        float s = 1.f;
        // No scaling takes place on this way out; the sizes are worked out just to free the
        // scaling texture once the frames have become small enough to do without it.
        if (!LandmarkScaleSize(source->width, source->height, w, h, s))
            landmarkScale.reset();
        return;
    }
    float scale = 1.0f;
    TVCTexture2D *texture = source;
    // A failed ScaleForLandmark may already have written its factor to scale. The full source is
    // read in that case, so the factor is put back to 1, otherwise the faces would be placed
    // wrongly.
    if (ScaleForLandmark(renderData, source, scale) && scale > 0.00001f)
        texture = landmarkScale.get();
    else
        scale = 1.0f;
    // Hands the true frame size to DetectOnTexture, since working back from the scaled copy can
    // miss by a pixel. 768 rows at a scale of 0.93704 are cut to 719, which divides back to 767,
    // and TakeFaces would throw the faces away for not fitting the frame.
    copyFrameWidth = source->width;
    copyFrameHeight = source->height;
    DetectOnTexture(texture, scale);
    copyFrameWidth = copyFrameHeight = 0;
}

// Decides whether a frame is shrunk for the face search. Up to 921600 pixels (1280x720) it returns
// false and leaves the outputs alone, which covers empty frames too. 1920x1080 is exactly 2073600
// pixels, so it isn't yet large and becomes 1280x720, while 2560x1440 becomes 1920x1080.
bool TVCFilterMgr::LandmarkScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                     std::uint32_t &scaledHeight, float &scale)
{
    const std::uint32_t pixels = width * height;
    if (pixels <= 921600u || width == 0 || height == 0)
        return false;
    const bool large = pixels > 2073600u;
    // The bound stands upright for a portrait frame, so its faces keep the resolution a
    // landscape frame's get.
    const bool portrait = height > width;
    const float longBound = large ? 1920.f : 1280.f, shortBound = large ? 1080.f : 720.f;
    const float boundW = portrait ? shortBound : longBound;
    const float boundH = portrait ? longBound : shortBound;
    // The smaller ratio keeps both sides within the bound and the proportions as they are. It is
    // below 1 here, because a frame with more pixels than the bound must exceed it on at least one
    // side.
    scale = std::min(boundW / static_cast<float>(width), boundH / static_cast<float>(height));
    scaledWidth = static_cast<std::uint32_t>(static_cast<float>(width) * scale);
    scaledHeight = static_cast<std::uint32_t>(static_cast<float>(height) * scale);
    return true;
}

// Returns true only when landmarkScale holds the shrunk picture. The texture is kept from frame to
// frame and replaced when the size or the format changes.
bool TVCFilterMgr::ScaleForLandmark(TVCRenderData *renderData, TVCTexture2D *source, float &scale)
{
    std::uint32_t w = 0, h = 0;
    if (!LandmarkScaleSize(source->width, source->height, w, h, scale)) {
        landmarkScale.reset();
        return false;
    }
    if (landmarkScale && (landmarkScale->width != w || landmarkScale->height != h || landmarkScale->format != source->format))
        landmarkScale.reset();
    if (!landmarkScale)
        landmarkScale = std::make_shared<TVCTexture2D>(w, h, source->format, false, true, "BeautyScale Texture");
    if (!landmarkScale->valid) {
        landmarkScale.reset();
        RENDER_LOG_INFO(" Create Scale Texture failed, width:%d, height:%d, format:%d", static_cast<int>(w),
                        static_cast<int>(h), static_cast<int>(source->format));
        return false;
    }
    if (!renderData->defaultPass)
        return false;
    Draw(renderData->defaultPass.get(), source, landmarkScale.get());
    return true;
}

// Copies whole rows with their padding, pitch times height bytes, and keeps the pitch with them.
// The copy lets the texture be unmapped at once while the worker goes on reading its own memory.
bool TVCFilterMgr::ReadBack(TVCTexture2D *texture, TVCFrameCopy &copy)
{
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!texture || !MapTexture(texture, &data, &pitch)) {
        RENDER_LOG_WARN("Filed to map data from source texture");
        return false;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    copy.pixels.assign(bytes, bytes + static_cast<std::size_t>(pitch) * texture->height);
    copy.width = static_cast<int>(texture->width);
    copy.height = static_cast<int>(texture->height);
    copy.pitch = static_cast<int>(pitch);
    UnmapTexture(texture);
    return true;
}

bool TVCFilterMgr::DetectOnTexture(TVCTexture2D *texture, float scale)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    TVCFrameCopy copy;
    if (!ReadBack(texture, copy))
        return false;
    copy.scale = scale;
    // When no frame size was handed over, it is worked out from the copy: 1280 columns at a scale
    // of 2/3 stand for a frame 1920 wide.
    copy.frameWidth = copyFrameWidth ? copyFrameWidth : static_cast<std::uint32_t>(std::lround(copy.width / scale));
    copy.frameHeight = copyFrameHeight ? copyFrameHeight : static_cast<std::uint32_t>(std::lround(copy.height / scale));
    SubmitFaces(std::move(copy));
    return true;
}

// Passes the copy to the face worker, which is made at the first use. The job holds its own
// reference to the helper, so a job that outlasts StopWorkers still has it. The frame size is
// noted because Faces has no frame to compare with.
void TVCFilterMgr::SubmitFaces(TVCFrameCopy &&copy)
{
    lastCopyWidth = copy.frameWidth;
    lastCopyHeight = copy.frameHeight;
    if (!faceWorker) {
        std::shared_ptr<TVCSTHelper> helper = faceHelper;
        faceWorker = std::make_unique<FaceWorker>(
            [helper](const TVCFrameCopy &in, TVCFaceResult &out) {
                if (!helper)
                    return false;
                out.faces = helper->DetectFaces(in.pixels.data(), in.width, in.height, in.scale, in.pitch);
                // At most five faces are kept, the first ones in FaceWider order. The stable sort
                // leaves equal ones in the order they were found, so ties don't make faces change
                // places.
                if (out.faces.size() > 5) {
                    std::stable_sort(out.faces.begin(), out.faces.end(), TVCFaceInfo::FaceWider);
                    out.faces.erase(out.faces.begin() + 5, out.faces.end());
                }
                out.frameWidth = in.frameWidth;
                out.frameHeight = in.frameHeight;
                return true;
            },
            kFaceInterval);
    }
    faceWorker->Submit(std::move(copy));
}

// Brings in the worker's result if one has come since facesSeen. Without a new one the earlier
// faces stay in use, which is what serves the frames between two detections.
void TVCFilterMgr::TakeFaces(std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    TVCFaceResult result;
    if (faceWorker && faceWorker->TakeNewer(result, facesSeen)) {
        heldFaces = std::move(result.faces);
        heldFacesWidth = result.frameWidth;
        heldFacesHeight = result.frameHeight;
    }
    // Faces of a frame of another size are no use to this one.
    if (heldFacesWidth != frameWidth || heldFacesHeight != frameHeight)
        heldFaces.clear();
}

// Checks the held faces against the size of the last copy submitted. The result refers to
// heldFaces itself, so it changes with the next detection taken; copy it to keep it.
const std::vector<TVCFaceInfo> &TVCFilterMgr::Faces()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    TakeFaces(lastCopyWidth, lastCopyHeight);
    return heldFaces;
}

// Both workers share one deadline: with a bound of 100 ms and 70 ms spent on the faces, the mask
// gets the remaining 30. A result of false means at least one still had work.
bool TVCFilterMgr::WaitForDetections(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    bool idle = true;
    if (faceWorker)
        idle = faceWorker->WaitIdle(bound);
    // The wait stands before the && so that the mask worker is waited for even when the face
    // worker ran out of time. The time left is kept from going below zero.
    if (maskWorker)
        idle = maskWorker->WaitIdle(std::max(left(), std::chrono::milliseconds(0))) && idle;
    return idle;
}

// The bound applies to each worker in turn, so this can take up to twice as long. Stop leaves the
// thread joined or handed over, so the destructor that reset runs finds nothing more to wait for.
void TVCFilterMgr::StopWorkers()
{
    // A detection in its middle finishes on its own; nothing waits for it beyond the bound.
    if (faceWorker)
        faceWorker->Stop(kWorkerStopBound);
    if (maskWorker)
        maskWorker->Stop(kWorkerStopBound);
    faceWorker.reset();
    maskWorker.reset();
}

// Picks the size of the copy that segmentation works on. A longer side up to 640 is left alone, up
// to 960 it becomes 640, and above that 960: 800x600 gives 640x480 and 1920x1080 gives 960x540.
// The mask has to come back in this very size, or TakeHeldMask refuses it.
void TVCFilterMgr::SegmentationScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                         std::uint32_t &scaledHeight)
{
    // By the longer side, so a 4:3 or a portrait frame keeps its proportions for the face search
    // and the mask.
    const std::uint32_t longSide = std::max(width, height);
    const std::uint32_t target = longSide <= 640u ? longSide : (longSide <= 960u ? 640u : 960u);
    if (target == longSide || longSide == 0) {
        scaledWidth = width;
        scaledHeight = height;
        return;
    }
    const auto scaled = [&](std::uint32_t side) {
        // At least 1, because the short side of a very narrow frame would round to 0: 2000x1 gives
        // 0.48 for its height.
        return std::max<std::uint32_t>(1u, static_cast<std::uint32_t>(
                                               std::lround(double(side) * double(target) / double(longSide))));
    };
    scaledWidth = scaled(width);
    scaledHeight = scaled(height);
}

// Keeps one texture for the scaled frame and remakes it when the format or the size changes. An
// invalid one is dropped, so the next frame tries again.
bool TVCFilterMgr::PrepareSegScaleTexture(TVCTexture2D *source)
{
    if (segScale && segScale->format != source->format)
        segScale.reset();
    std::uint32_t w = 0, h = 0;
    SegmentationScaleSize(source->width, source->height, w, h);
    if (!segScale || segScale->width != w || segScale->height != h)
        segScale = std::make_shared<TVCTexture2D>(w, h, source->format, false, true, "SegScale texture");
    if (segScale->valid)
        return true;
    segScale.reset();
    return false;
}

// True means the segmentation pass can draw now, either because it needs no detection or because a
// mask for this frame size is in its texture. It is false until the first mask has arrived.
bool TVCFilterMgr::PrepareSegmentation(TVCRenderData *renderData, TVCTexture2D *source)
{
    const auto found = filters.find(FILTER_TYPE_SEGMENTATION);
    if (found == filters.end())
        return false;
    const auto pass = std::static_pointer_cast<TVCSegmentPass>(found->second);
    if (!pass->NeedsDetection())
        return true;
    if (!PrepareSegScaleTexture(source) || !renderData->defaultPass || !featureDetection || !featureDetection->Valid())
        return false;
    MakeMaskWorker();
    // Drawing and reading back happen only when the worker would take the copy at once, so the
    // other frames are spared the cost of the read.
    if (maskWorker->Wants()) {
        Draw(renderData->defaultPass.get(), source, segScale.get());
        TVCFrameCopy copy;
        if (ReadBack(segScale.get(), copy)) {
            copy.frameWidth = source->width;
            copy.frameHeight = source->height;
            AttachFaces(copy);
            // The time of the frame, not of the detection's end, so that the age counted when the
            // mask is drawn includes the time the detection took.
            copy.madeMs = nowMs();
            maskWorker->Submit(std::move(copy));
        }
    }
    return UploadHeldMask(pass.get(), source->width, source->height);
}

// Makes the worker on first use. Its job shares ownership of the detection, so a job still running
// after the filters are torn down doesn't lose it. Without a mask it returns false and the worker
// keeps the earlier result.
void TVCFilterMgr::MakeMaskWorker()
{
    if (!maskWorker) {
        std::shared_ptr<TVCFeatureDetection> detection = featureDetection;
        maskWorker = std::make_unique<MaskWorker>(
            [detection](const TVCFrameCopy &in, TVCMaskResult &out) {
                const std::uint8_t *mask = nullptr;
                {
                    Timing t("feature_detection::BackgroundDetection");
                    // A null list tells the detection that the faces aren't known, which differs
                    // from a known list with nothing in it.
                    mask = detection->Detect(in.pixels.data(), in.width, in.height, in.pitch,
                                             in.facesKnown ? &in.faces : nullptr);
                }
                if (!mask)
                    return false;
                out.width = detection->MaskWidth();
                out.height = detection->MaskHeight();
                out.mask.assign(mask, mask + static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
                out.person = detection->MaskHasPerson();
                out.frameWidth = in.frameWidth;
                out.frameHeight = in.frameHeight;
                out.frameMs = in.madeMs;
                return true;
            },
            kMaskInterval);
    }
}

// Passes the faces already found on to the segmentation, converted to the copy's pixels. For a
// frame 1920 wide and a copy 960 wide kx is 0.5, so a left edge at 600 becomes 300.
void TVCFilterMgr::AttachFaces(TVCFrameCopy &copy) const
{
    // Only the faces of this frame's size, from a worker that runs for the face filters now.
    if (!(enabled_filters & (FILTER_TYPE_BEAUTY | FILTER_TYPE_FACE_MAKER)) || !faceWorker || heldFacesWidth == 0
        || heldFacesWidth != copy.frameWidth || heldFacesHeight != copy.frameHeight)
        return;
    const double kx = double(copy.width) / copy.frameWidth, ky = double(copy.height) / copy.frameHeight;
    for (const TVCFaceInfo &face : heldFaces) {
        const TVCFaceBox &b = face.Box();
        copy.faces.push_back({static_cast<int>(std::lround(b.left * kx)), static_cast<int>(std::lround(b.top * ky)),
                              static_cast<int>(std::lround(b.right * kx)), static_cast<int>(std::lround(b.bottom * ky))});
    }
    // Set even when heldFaces is empty: the worker's last answer for this size then stands as no
    // faces found.
    copy.facesKnown = true;
}

// Needs segScale to exist, which PrepareSegmentation makes sure of, since the mask is expected in
// that texture's size.
bool TVCFilterMgr::UploadHeldMask(TVCSegmentPass *pass, std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    const std::int64_t now = nowMs();
    if (!TakeHeldMask(frameWidth, frameHeight, static_cast<int>(segScale->width), static_cast<int>(segScale->height),
                      now))
        return false;
    const std::vector<std::uint8_t> *mask = nullptr;
    // A new upload is made only when maskHold reports one is due. Otherwise the pass goes on with
    // the texture from an earlier frame, and the check below makes sure that one exists and has
    // the held mask's size.
    if (maskHold.Current(now, mask)) {
        const TVCMaskImage image {mask->data(), maskHold.Width(), maskHold.Height(), maskHold.Width()};
        if (!pass->UpdateTexture(&image))
            return false;
    }
    const TVCTexture2D *texture = pass->MaskTexture();
    return texture && texture->width == static_cast<std::uint32_t>(maskHold.Width())
           && texture->height == static_cast<std::uint32_t>(maskHold.Height());
}

// Takes in a new mask if there is one and says whether a mask can be drawn for this frame size.
// TakeNewer moves masksSeen on before the sizes are compared, so a mask for another frame size is
// used up and not looked at again.
bool TVCFilterMgr::TakeHeldMask(std::uint32_t frameWidth, std::uint32_t frameHeight, int maskWidth, int maskHeight,
                                std::int64_t now)
{
    TVCMaskResult result;
    if (maskWorker && maskWorker->TakeNewer(result, masksSeen) && result.frameWidth == frameWidth
        && result.frameHeight == frameHeight) {
        // A mask of another size than the frame's copy is refused; one of a frame of another
        // size is dropped without a word.
        if (result.width == maskWidth && result.height == maskHeight) {
            maskHold.Update(result.mask.data(), result.width, result.height, result.person, now);
            maskFrameWidth = frameWidth;
            maskFrameHeight = frameHeight;
            maskMadeMs = result.frameMs;
            // Allows the warning again. It is written once and then held back until a mask has
            // been accepted, so a lasting mismatch doesn't fill the log at every frame.
            maskSizeLogged = false;
            tvc::render::countMaskTaken();
        } else if (!maskSizeLogged) {
            RENDER_LOG_WARN("Segmentation mask refused: %dx%d for a %dx%d frame", result.width, result.height,
                            maskWidth, maskHeight);
            maskSizeLogged = true;
        }
    }
    // A held mask belongs to the frame size it was made for. After a change of size it is cleared,
    // and the frames go without the effect until a fitting mask arrives.
    if (maskHold.Has() && (maskFrameWidth != frameWidth || maskFrameHeight != frameHeight))
        maskHold.Clear();
    if (!maskHold.Has())
        return false;
    tvc::render::countMaskDrawn(now - maskMadeMs);
    return true;
}

// Stops the workers before the objects they use are let go, then releases the passes and textures
// on the render thread. The helper isn't made again here, so beauty and face maker are refused
// from then on for want of it.
void TVCFilterMgr::UnInitialize()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    enabled_filters = 0;
    StopWorkers();
    heldFaces.clear();
    heldFacesWidth = heldFacesHeight = 0;
    maskHold.Clear();
    onRenderThread([&] {
        filters.clear();
        if (faceHelper)
            faceHelper->Reset();
        faceHelper.reset();
        landmarkScale.reset();
        segScale.reset();
        processor.reset();
        featureDetection.reset();
        delete mirrorPass;
        mirrorPass = nullptr;
        delete flipPass;
        flipPass = nullptr;
    });
    RENDER_LOG_INFO("TVCFilterMgr UnInitialize");
}

// Lends the frame's own memory so that the caller can convert straight into it and DrawOnProcessor
// needn't copy. The caller must write rows of the returned pitch and then announce the same
// pointer with SetProcessorFrame. The memory is kept while the size stays the same.
std::uint8_t *TVCFilterMgr::ProcessorFrameBuffer(int width, int height, int &pitch)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    pitch = 0;
    if (width <= 0 || height <= 0)
        return nullptr;
    if (!processor)
        processor = std::make_unique<ProcessorState>();
    processor->frame.create(height, width, CV_8UC4);
    pitch = static_cast<int>(processor->frame.step);
    return processor->frame.data;
}

// Draws the effects without any texture, so a picture must have been given with SetProcessorFrame
// in exactly this size. With null returned the pitch is 0. The result is the processor's own
// frame, valid until the next one is drawn.
const std::uint8_t *TVCFilterMgr::RenderFiltersToMemory(std::uint32_t width, std::uint32_t height, bool mirror,
                                                        int &pitch)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    pitch = 0;
    if (!processorEffects || enabled_filters == 0 || !processorPicture)
        return nullptr;
    if (!DrawOnProcessor(nullptr, width, height, false, mirror))
        return nullptr;
    pitch = static_cast<int>(processor->frame.step);
    return processor->frame.data;
}

// Draws in memory and takes the result to the target through a texture of its own, which is kept
// between frames and remade when the size changes. On false the target hasn't been written.
bool TVCFilterMgr::RenderOnProcessor(TVCTexture2D *target, TVCTexture2D *source, bool flipVertically, bool mirror)
{
    if (!DrawOnProcessor(source, source->width, source->height, flipVertically, mirror))
        return false;
    ProcessorState &p = *processor;
    const auto w = static_cast<std::uint32_t>(p.frame.cols), h = static_cast<std::uint32_t>(p.frame.rows);
    if (p.upload && (p.upload->width != w || p.upload->height != h))
        p.upload.reset();
    if (!p.upload)
        p.upload = std::make_shared<TVCTexture2D>(w, h, kTextureFormatBGRA, true, false, "processor effects texture");
    if (!p.upload->valid) {
        p.upload.reset();
        RENDER_LOG_WARN("Create texture for the processor effects failed");
        return false;
    }
    Timing t("processor effects upload");
    if (!WriteTexture(p.upload.get(), p.frame.data, w, h, static_cast<std::uint32_t>(p.frame.step), false))
        return false;
    CopyTexture(target, p.upload.get());
    return true;
}

// Brings the picture into p.frame and runs the filters on it in place. The picture given in memory
// is preferred; without a fitting one the source texture is read back, and without a source either
// it fails.
bool TVCFilterMgr::DrawOnProcessor(TVCTexture2D *source, std::uint32_t width, std::uint32_t height,
                                   bool flipVertically, bool mirror)
{
    if (!processor)
        processor = std::make_unique<ProcessorState>();
    ProcessorState &p = *processor;
    const std::uint8_t *picture = processorPicture;
    // Forgotten before it is checked, so a picture that doesn't fit this frame isn't tried again
    // on the next.
    processorPicture = nullptr;
    if (picture && processorWidth == static_cast<int>(width) && processorHeight == static_cast<int>(height)
        && processorPitch >= processorWidth * 4) {
        // A header over the caller's memory, copying nothing. The cast is there because Mat takes
        // a plain pointer; the picture is only read through this header.
        const cv::Mat given(processorHeight, processorWidth, CV_8UC4, const_cast<std::uint8_t *>(picture),
                            static_cast<std::size_t>(processorPitch));
        // Same memory, size and pitch mean the picture is already in place. A bottom-up picture is
        // excluded since its rows still have to be turned over.
        if (picture == p.frame.data && !processorBottomUp && p.frame.cols == processorWidth
            && p.frame.rows == processorHeight && static_cast<int>(p.frame.step) == processorPitch) {
            // Converted into the frame itself (ProcessorFrameBuffer).
        } else if (processorBottomUp)
            cv::flip(given, p.frame, 0);
        else
            given.copyTo(p.frame);
    } else if (!source) {
        return false;
    } else {
        Timing t("processor effects read back");
        void *data = nullptr;
        std::uint32_t pitch = 0;
        if (!MapTexture(source, &data, &pitch)) {
            RENDER_LOG_WARN("Filed to map data from source texture");
            return false;
        }
        // The Mat only wraps the mapped memory, so the copy must be finished before the texture is
        // unmapped.
        cv::Mat(static_cast<int>(source->height), static_cast<int>(source->width), CV_8UC4, data, pitch).copyTo(p.frame);
        UnmapTexture(source);
    }
    const auto w = static_cast<std::uint32_t>(p.frame.cols), h = static_cast<std::uint32_t>(p.frame.rows);
    // Done before the detections, as on the GPU path, so that faces and mask fit the mirrored
    // picture.
    if (mirror)
        cv::flip(p.frame, p.frame, 1);
    if (enabled_filters & (FILTER_TYPE_BEAUTY | FILTER_TYPE_FACE_MAKER)) {
        Timing t("landmark detection for beauty");
        DetectLandmarksOnFrame(w, h);
    }
    if (enabled_filters & FILTER_TYPE_FACE_MAKER) {
        Timing t("render face maker for beauty");
        const auto found = filters.find(FILTER_TYPE_FACE_MAKER);
        if (found != filters.end()) {
            auto *maker = static_cast<TVCMixBeautyPass *>(found->second.get());
            // Both masks are taken from the picture before it is changed. The skin mask then
            // serves smoothing and whitening alike, so the second step isn't steered by the result
            // of the first.
            p.effects.SkinMask(p.frame, p.skin);
            p.effects.DetailMask(faces, p.frame.size(), p.detail);
            if (maker->SmoothOn())
                p.effects.AdvSmooth(p.frame, p.skin, p.detail, maker->SmoothStrength());
            if (maker->WhitenOn())
                p.effects.Whiten(p.frame, p.skin, maker->WhitenStrength());
            TVCCircleBeautyPass *circle = maker->CircleBeauty();
            if (maker->ReshapeOn() && circle && circle->IsModelReady()) {
                // The strength and the faces must be set before Params is read, as the warp is to
                // use this frame's values.
                circle->strength = maker->ReshapeStrength();
                circle->UpdateFaces(faces);
                p.effects.WarpFaces(p.frame, circle->Params());
            }
        }
    }
    if (enabled_filters & FILTER_TYPE_BEAUTY) {
        Timing t("beauty filter render");
        const auto found = filters.find(FILTER_TYPE_BEAUTY);
        if (found != filters.end()) {
            auto *beauty = static_cast<TVCBeautyPass *>(found->second.get());
            beauty->UpdateFaces(faces);
            p.effects.WarpFaces(p.frame, beauty->Params());
        }
        // Skin smoothing is drawn only with beauty.
        const auto smooth = filters.find(FILTER_TYPE_SKIN_SMOOTH);
        if ((enabled_filters & FILTER_TYPE_SKIN_SMOOTH) && smooth != filters.end()) {
            float params[9];
            static_cast<TVCSkinSmoothPass *>(smooth->second.get())->CopyParams(params);
            p.effects.SmoothSkin(p.frame, params);
        }
    }
    if (enabled_filters & FILTER_TYPE_SEGMENTATION) {
        Timing t("background segmentation filter render");
        const auto found = filters.find(FILTER_TYPE_SEGMENTATION);
        bool prepared = false;
        {
            Timing s("segmentation data preparation");
            prepared = found != filters.end() && SegmentOnFrame(w, h);
        }
        // Without a mask the frame simply goes on as it is, so the earlier effects still show.
        if (prepared) {
            auto *segment = static_cast<TVCSegmentPass *>(found->second.get());
            const std::int32_t mode = segment->Mode();
            if (mode == 2)
                p.effects.CutPortrait(p.frame, p.mask);
            else if (mode == 1 && segment->BlurEnabled())
                p.effects.BlurBackground(p.frame, p.mask, segment->BlurStrength());
            // Mode 1 without the blur puts the person over the frame itself: the frame.
        }
    }
    // The flip comes last, since the detections and effects work on the unflipped picture.
    if (flipVertically)
        cv::flip(p.frame, p.frame, 0);
    faces.clear();
    return true;
}

// The counterpart of DetectLandmarks for a picture in memory. It sets the faces for this frame
// first, and copies the picture for the worker only when the worker is free.
void TVCFilterMgr::DetectLandmarksOnFrame(std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    TakeFaces(frameWidth, frameHeight);
    faces = heldFacesWidth == frameWidth && heldFacesHeight == frameHeight ? heldFaces : std::vector<TVCFaceInfo>();
    if (faceWorker && !faceWorker->Wants())
        return;
    const cv::Mat &frame = processor->frame;
    TVCFrameCopy copy;
    std::uint32_t sw = 0, sh = 0;
    float scale = 1.f;
    cv::Mat scaled;
    const cv::Mat *from = &frame;
    if (LandmarkScaleSize(frameWidth, frameHeight, sw, sh, scale) && scale > 0.00001f) {
        cv::resize(frame, scaled, cv::Size(static_cast<int>(sw), static_cast<int>(sh)), 0, 0, cv::INTER_LINEAR);
        from = &scaled;
    } else {
        scale = 1.f;
    }
    copy.width = from->cols;
    copy.height = from->rows;
    copy.pitch = from->cols * 4;
    copy.pixels.resize(static_cast<std::size_t>(copy.pitch) * static_cast<std::size_t>(copy.height));
    // The destination header already has the right size and type, so copyTo writes into
    // copy.pixels and allocates nothing. The rows are packed without padding: 1280 columns take
    // 5120 bytes.
    from->copyTo(cv::Mat(from->rows, from->cols, CV_8UC4, copy.pixels.data(), static_cast<std::size_t>(copy.pitch)));
    copy.scale = scale;
    copy.frameWidth = frameWidth;
    copy.frameHeight = frameHeight;
    SubmitFaces(std::move(copy));
}

// Does for a picture in memory what PrepareSegmentation does for a texture, and leaves the mask in
// processor->mask. It is false when no mask for this frame size is held.
bool TVCFilterMgr::SegmentOnFrame(std::uint32_t frameWidth, std::uint32_t frameHeight)
{
    const auto found = filters.find(FILTER_TYPE_SEGMENTATION);
    if (found == filters.end())
        return false;
    if (!std::static_pointer_cast<TVCSegmentPass>(found->second)->NeedsDetection())
        return true;
    if (!featureDetection || !featureDetection->Valid())
        return false;
    std::uint32_t sw = 0, sh = 0;
    SegmentationScaleSize(frameWidth, frameHeight, sw, sh);
    MakeMaskWorker();
    if (maskWorker->Wants()) {
        TVCFrameCopy copy;
        copy.width = static_cast<int>(sw);
        copy.height = static_cast<int>(sh);
        copy.pitch = copy.width * 4;
        copy.pixels.resize(static_cast<std::size_t>(copy.pitch) * sh);
        // This header points into the vector, so the vector is sized first and must not grow
        // afterwards. Both branches below fill it directly, because the size and type already
        // match.
        cv::Mat into(copy.height, copy.width, CV_8UC4, copy.pixels.data(), static_cast<std::size_t>(copy.pitch));
        if (sw == frameWidth && sh == frameHeight)
            processor->frame.copyTo(into);
        else
            cv::resize(processor->frame, into, into.size(), 0, 0, cv::INTER_LINEAR);
        copy.frameWidth = frameWidth;
        copy.frameHeight = frameHeight;
        AttachFaces(copy);
        copy.madeMs = nowMs();
        maskWorker->Submit(std::move(copy));
    }
    const std::int64_t now = nowMs();
    if (!TakeHeldMask(frameWidth, frameHeight, static_cast<int>(sw), static_cast<int>(sh), now))
        return false;
    const std::vector<std::uint8_t> *mask = nullptr;
    // The return value isn't needed: it tells the texture path whether to upload again, while here
    // the bytes themselves are used for each frame.
    maskHold.Current(now, mask);
    // Guards the header below, which would otherwise reach past the data: a 960x540 mask needs
    // 518400 bytes.
    if (!mask || mask->size() < static_cast<std::size_t>(maskHold.Width()) * static_cast<std::size_t>(maskHold.Height()))
        return false;
    processor->mask = cv::Mat(maskHold.Height(), maskHold.Width(), CV_8U, const_cast<std::uint8_t *>(mask->data()));
    return true;
}
