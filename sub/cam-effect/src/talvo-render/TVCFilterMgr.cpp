#include "TVCFilterMgr.h"

#include "RenderLog.h"
#include "TVCBeautyPass.h"
#include "TVCD3DHandler.h"
#include "TVCDefaultPass.h"
#include "TVCFlipPass.h"
#include "TVCHorFlipPass.h"
#include "TVCIRender.h"
#include "TVCMixBeautyPass.h"
#include "TVCRenderData.h"
#include "TVCRenderHandler.h"
#include "TVCSTHelper.h"
#include "TVCSegmentPass.h"
#include "TVCSensetimeDetection.h"
#include "TVCSkinSmoothPass.h"
#include "TVCStatistics.h"

#include <algorithm>
#include <exception>
#include <new>

namespace {

// Runs f as one call on the GL thread when the handler has one, so that the thread enabling a
// filter never reaches the context or the handler's registry itself.
template <class F> void onRenderThread(F &&f)
{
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

} // namespace

TVCFilterMgr::TVCFilterMgr() : faceHelper(std::make_shared<TVCSTHelper>()) {}

TVCFilterMgr::~TVCFilterMgr()
{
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
    return 0;
}

std::int32_t TVCFilterMgr::EnableFilter(std::int32_t type, const std::string &settings)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (filters.find(type) == filters.end()) {
        std::int32_t r = 0;
        onRenderThread([&] { r = InitFilter(type); });
        if (r != 0 && r != 4)
            return r;
    }
    const auto found = filters.find(type);
    if (found == filters.end()) {
        RENDER_LOG_WARN("TVCFilterMgr Filter type[%s] invalid", GetFilterName(type).c_str());
        return 2;
    }
    RENDER_LOG_INFO("TVCFilterMgr Enable filter and update filter[%s] setting", GetFilterName(type).c_str());
    enabled_filters |= static_cast<std::uint32_t>(type);
    try {
        return found->second->SetParams(settings);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &e) {
        // The passes keep their settings on bad text; nothing else may end the session.
        RENDER_LOG_WARN("TVCFilterMgr filter[%s] settings refused: %s", GetFilterName(type).c_str(), e.what());
        return 0;
    }
}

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

std::int32_t TVCFilterMgr::InitSegmentationFilter()
{
    auto pass = std::make_shared<TVCSegmentPass>();
    if (!pass->Init()) {
        RENDER_LOG_INFO("TVCFilterMgr Initialize : Segmentation filter invalid : init fail");
        return 2;
    }
    if (!featureDetection)
        featureDetection = std::make_shared<TVCFeatureDetection>();
    const std::int32_t r = featureDetection->Init(2);
    if (r != 0 && r != 4)
        return r;
    filters[FILTER_TYPE_SEGMENTATION] = pass;
    RENDER_LOG_INFO("TVCFilterMgr Initialize : Segmentation filter valid");
    return 0;
}

void TVCFilterMgr::Draw(TVCRenderPass *pass, TVCTexture2D *source, TVCTexture2D *target)
{
    pass->UpdateBuffers();
    pass->Render(source, target, true);
}

bool TVCFilterMgr::RenderFilters(TVCRenderData *renderData, TVCTexture2D *target, TVCTexture2D *source,
                                 bool flipVertically, bool mirror)
{
    if (!renderData || !target || !source)
        return false;
    std::lock_guard<std::recursive_mutex> guard(lock);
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
                CopyTexture(target, source);
            }
        }
    }
    if (flipVertically) {
        if (rendered)
            CopyTexture(source, target);
        RenderFlip(target, source);
    }
    faces.clear();
    return true;
}

bool TVCFilterMgr::RenderFaceMaker(TVCTexture2D *target, TVCTexture2D *source)
{
    const auto found = filters.find(FILTER_TYPE_FACE_MAKER);
    if (found == filters.end())
        return false;
    return std::static_pointer_cast<TVCMixBeautyPass>(found->second)->RenderFaces(faces, source, target);
}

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

void TVCFilterMgr::RenderMirror(TVCTexture2D *target, TVCTexture2D *source)
{
    if (!MakePassOnce(mirrorPass))
        return;
    Draw(mirrorPass, source, target);
    CopyTexture(source, target);
}

void TVCFilterMgr::DetectLandmarks(TVCRenderData *renderData, TVCTexture2D *source)
{
    float scale = 1.0f;
    TVCTexture2D *texture = source;
    if (ScaleForLandmark(renderData, source, scale) && scale > 0.00001f)
        texture = landmarkScale.get();
    else
        scale = 1.0f;
    DetectOnTexture(texture, scale);
}

bool TVCFilterMgr::LandmarkScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                     std::uint32_t &scaledHeight, float &scale)
{
    const std::uint32_t pixels = width * height;
    if (pixels <= 921600u || width == 0 || height == 0)
        return false;
    const bool large = pixels > 2073600u;
    const float boundW = large ? 1920.f : 1280.f;
    const float boundH = large ? 1080.f : 720.f;
    scale = std::min(boundW / static_cast<float>(width), boundH / static_cast<float>(height));
    scaledWidth = static_cast<std::uint32_t>(static_cast<float>(width) * scale);
    scaledHeight = static_cast<std::uint32_t>(static_cast<float>(height) * scale);
    return true;
}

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

bool TVCFilterMgr::DetectOnTexture(TVCTexture2D *texture, float scale)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!texture || !MapTexture(texture, &data, &pitch)) {
        RENDER_LOG_WARN("Filed to map data from source texture");
        return false;
    }
    faces = faceHelper ? faceHelper->DetectFaces(static_cast<const std::uint8_t *>(data), static_cast<int>(texture->width),
                                                 static_cast<int>(texture->height), scale, static_cast<int>(pitch))
                       : std::vector<TVCFaceInfo>();
    if (faces.size() > 5) {
        std::stable_sort(faces.begin(), faces.end(), TVCFaceInfo::FaceWider);
        faces.erase(faces.begin() + 5, faces.end());
    }
    UnmapTexture(texture);
    return true;
}

void TVCFilterMgr::SegmentationScaleSize(std::uint32_t width, std::uint32_t height, std::uint32_t &scaledWidth,
                                         std::uint32_t &scaledHeight)
{
    const std::uint32_t pixels = width * height;
    if (pixels <= 230400u) {
        scaledWidth = width;
        scaledHeight = height;
    } else if (pixels <= 518400u) {
        scaledWidth = 640;
        scaledHeight = 360;
    } else {
        scaledWidth = 960;
        scaledHeight = 540;
    }
}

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

bool TVCFilterMgr::PrepareSegmentation(TVCRenderData *renderData, TVCTexture2D *source)
{
    const auto found = filters.find(FILTER_TYPE_SEGMENTATION);
    if (found == filters.end())
        return false;
    const auto pass = std::static_pointer_cast<TVCSegmentPass>(found->second);
    if (!pass->NeedsDetection())
        return true;
    if (!PrepareSegScaleTexture(source) || !renderData->defaultPass)
        return false;
    Draw(renderData->defaultPass.get(), source, segScale.get());
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!MapTexture(segScale.get(), &data, &pitch)) {
        RENDER_LOG_WARN("Filed to map data from source texture");
        return false;
    }
    bool result = false;
    if (featureDetection && featureDetection->Valid()) {
        const std::uint8_t *mask = nullptr;
        {
            Timing t("feature_detection::BackgroundDetection");
            mask = featureDetection->Detect(static_cast<const std::uint8_t *>(data), static_cast<int>(segScale->width),
                                            static_cast<int>(segScale->height), static_cast<int>(pitch));
        }
        if (mask) {
            // The mask goes up with its own size; one of another size than the frame's copy is refused.
            const int w = featureDetection->MaskWidth(), h = featureDetection->MaskHeight();
            if (w == static_cast<int>(segScale->width) && h == static_cast<int>(segScale->height)) {
                const TVCMaskImage image {mask, w, h, w};
                result = pass->UpdateTexture(&image);
                maskSizeLogged = false;
            } else if (!maskSizeLogged) {
                RENDER_LOG_WARN("Segmentation mask refused: %dx%d for a %ux%u frame", w, h, segScale->width,
                                segScale->height);
                maskSizeLogged = true;
            }
        }
    }
    UnmapTexture(segScale.get());
    return result;
}

void TVCFilterMgr::UnInitialize()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    enabled_filters = 0;
    onRenderThread([&] {
        filters.clear();
        if (faceHelper)
            faceHelper->Reset();
        faceHelper.reset();
        landmarkScale.reset();
        segScale.reset();
        featureDetection.reset();
        delete mirrorPass;
        mirrorPass = nullptr;
        delete flipPass;
        flipPass = nullptr;
    });
    RENDER_LOG_INFO("TVCFilterMgr UnInitialize");
}
