/*
 * Runs the face beauty chain on one frame and reads its settings from JSON. SetParams turns
 * percentages into strengths that stay in members until RenderFaces hands them to the sub-passes.
 * Each frame draws the skin and detail masks first, since smoothing needs both and whitening needs
 * the skin mask; reshaping comes last and needs a loaded model. The reshape pass is made in Init,
 * the others on the first frame that needs them.
 */
#include "TVCMixBeautyPass.h"

#include "RenderLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>

namespace {

// Makes a sub-pass on first use; one whose Init fails is dropped, so the next frame tries again.
template <class Pass>
bool ready(std::unique_ptr<Pass> &pass)
{
    if (!pass) {
        pass = std::make_unique<Pass>();
        if (!pass->Init())
            pass.reset();
    }
    // True only for a pass that exists and reports itself valid, so an unusable one is skipped and
    // not dereferenced.
    return pass && pass->valid;
}

// Typed reads: a key that is present must hold its own type (null counts as wrong).
bool readInt(const nlohmann::json &j, const char *key, int fallback, int &out)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        out = fallback;
        return true;
    }
    if (!it->is_number())
        return false;
    const double v = it->get<double>();
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. 1e12 becomes INT_MAX, and 49.9 is cut to 49.
    out = int(std::clamp(v, double(INT_MIN), double(INT_MAX)));
    return true;
}

bool readBool(const nlohmann::json &j, const char *key, bool fallback, bool &out)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        out = fallback;
        return true;
    }
    if (!it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

bool readText(const nlohmann::json &j, const char *key, std::string &out)
{
    const auto it = j.find(key);
    if (it == j.end()) {
        out.clear();
        return true;
    }
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

} // namespace

TVCMixBeautyPass::TVCMixBeautyPass() : TVCRenderPass("MixBeautyPass") {}

TVCMixBeautyPass::~TVCMixBeautyPass()
{
    skinMaskPass.reset();
    detailMaskPass.reset();
    smoothPass.reset();
    circleBeautyPass.reset();
    whitenPass.reset();
}

bool TVCMixBeautyPass::Init()
{
    circleBeautyPass = std::make_unique<TVCCircleBeautyPass>();
    return circleBeautyPass->Init();
}

int TVCMixBeautyPass::SetParams(const std::string &text)
{
    // With exceptions off, broken text gives a discarded value. It is not an object, so the check
    // below stops before any key is read.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    int beauty = 0, smooth = 0, whiten = 0;
    bool update = false;
    std::string path;
    // Everything is read into locals first, so a wrong type in the last key leaves the members
    // untouched.
    const bool ok = j.is_object() && readInt(j, "beauty_strength", 50, beauty)
        && readInt(j, "smooth_strength", 50, smooth) && readInt(j, "whiten_strength", 50, whiten)
        && readBool(j, "model_update", false, update) && readText(j, "model_image_path", path);
    // Bad settings must not end the session: the previous ones stay.
    if (!ok) {
        if (!badSettingsLogged)
            RENDER_LOG_WARN("Face maker settings are not a JSON object of the expected types; the previous "
                            "settings stay.");
        badSettingsLogged = true;
        return 0;
    }
    badSettingsLogged = false;
    reshapeStrength = float(beauty) * 0.01f;
    smoothStrength = float(smooth) * 0.01f;
    // One is added before scaling: 50 gives 0.51 and 0 gives 0.01. The sum is done in double
    // because INT_MAX + 1 would overflow an int.
    whitenStrength = float(double(whiten) + 1.0) * 0.01f;
    if (circleBeautyPass && update)
        return circleBeautyPass->SetModelImage(path);
    return 0;
}

bool TVCMixBeautyPass::RenderFaces(const std::vector<TVCFaceInfo> &faces, TVCTexture2D *src, TVCTexture2D *dst)
{
    if (!src || !dst)
        return false;
    if (!ready(skinMaskPass) || !skinMaskPass->RenderMask(src))
        return false;
    if (!ready(detailMaskPass) || !detailMaskPass->RenderFaces(faces, src))
        return false;
    // Shared copies keep both mask textures alive while the steps below use raw pointers to them.
    const std::shared_ptr<TVCTexture2D> skinMask = skinMaskPass->mask;
    const std::shared_ptr<TVCTexture2D> detailMask = detailMaskPass->mask;

    if (smoothOn && ready(smoothPass)) {
        smoothPass->SetStrength(smoothStrength);
        smoothPass->RenderSmooth(src, skinMask.get(), detailMask.get(), dst, true);
        CopyTexture(src, dst);
    }
    if (whitenOn && ready(whitenPass)) {
        whitenPass->strength = whitenStrength;
        whitenPass->RenderWhiten(src, skinMask.get(), dst, false);
        CopyTexture(src, dst);
    }
    // Without a loaded model the frame still gets its smoothing and whitening, but the result is
    // false.
    if (reshapeOn && circleBeautyPass && circleBeautyPass->IsModelReady()) {
        circleBeautyPass->strength = reshapeStrength;
        circleBeautyPass->UpdateFaces(faces);
        circleBeautyPass->Render(src, dst, true);
        return true;
    }
    return false;
}
