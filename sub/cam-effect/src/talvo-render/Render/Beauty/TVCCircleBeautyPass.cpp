/*
 * Builds a preset from the face in a model photo and applies it to live faces through the beauty
 * pass's entry format. SetModelImage runs the chain in a fixed order: detector check, image load
 * and detection, ellipse fit, then MakeGoldenRatioModels. UpdateFaces first gives the live faces
 * the model's derived points, because the contour items are anchored to them. Both hold paramLock,
 * since they share preset and modelFaces.
 */
#include "TVCCircleBeautyPass.h"

#include "RenderLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace {

// Contour landmarks of one side; j is paired with 32 - j on the other, so these 13 give 26 items.
// 16 would be paired with itself and is not listed.
constexpr int kContourIndices[] = {0, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 15};

TVCBeautyItem makeItem(const char *type, std::string center, const char *diameterType, float diameterX,
                       float diameterY)
{
    // Whatever is not passed in stays zero, so callers set just the shift or bulge values they
    // need.
    TVCBeautyItem item;
    item.type = type;
    item.center = std::move(center);
    item.diameterType = diameterType;
    item.diameterX = diameterX;
    item.diameterY = diameterY;
    return item;
}

TVCBeautyModel makeModel(const char *id, float initialStrength)
{
    TVCBeautyModel model;
    model.id = id;
    model.name = id;
    model.initialStrength = initialStrength;
    return model;
}

void addMirrored(TVCBeautyModel &model, const TVCBeautyItem &item)
{
    model.items.push_back(item);
    model.items.push_back(item.Mirrored());
}

// Distance of x from the line through p and q.
float lineDistance(const Vec2 &p, const Vec2 &q, const Vec2 &x)
{
    const float len = p.Distance(q);
    if (len <= 0.f)
        return 0.f;
    // The cross product is the base length times the height, so dividing by the base leaves the
    // height: for p (0,0), q (4,0) and x (1,3) it is 12 / 4 = 3.
    return std::fabs((q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x)) / len;
}

// Reflects an angle left to right: 30 gives 150, 200 gives -20, and -90 is first raised to 270 and
// gives -90 again.
float oppositeAngle(float angle)
{
    if (angle < 0.f)
        angle += 360.f;
    if (angle >= 0.f && angle <= 180.f)
        return 180.f - angle;
    if (angle >= 181.f && angle <= 360.f)
        return -(angle - 180.f);
    return 0.f;
}

// One infinite or NaN value is enough to reject the whole set, because it would otherwise end up
// in the shader's entries.
bool finiteItems(const std::vector<TVCBeautyModel> &models)
{
    for (const auto &model : models)
        for (const auto &i : model.items)
            for (float v : {i.bulgeGradient, i.angleDegrees, i.centerOffsetX, i.centerOffsetY, i.shiftX, i.shiftY,
                            i.bulgeScale, i.diameterX, i.diameterY})
                if (!std::isfinite(v))
                    return false;
    return true;
}

} // namespace

float ContourAngle(const TVCFaceInfo &model, int j)
{
    if (j < 0 || j >= TVCFaceInfo::kExtended)
        return 0.f;
    const Vec2 delta = model.DisplacementPoints()[size_t(j)];
    const Vec2 e = model.ExtendedPoints()[size_t(j)];
    // A vertical displacement has no finite slope, so its angle is set directly.
    if (std::fabs(delta.x) < 0.000001f)
        return 90.f;
    // The slope's magnitude gives an angle within a quarter turn, and the signs of the normalised
    // point decide the quadrant: a displacement of (1, 1) is 45 degrees, and at the point (-0.8,
    // 0.5), whose product is negative, it becomes 135.
    float angle = std::atan(std::fabs(delta.y / delta.x)) * 180.f / 3.1415925f;
    if (e.x * e.y < 0.000001f)
        angle += 90.f;
    return angle;
}

std::vector<TVCBeautyModel> MakeGoldenRatioModels(const TVCFaceInfo &face, float a, float b)
{
    const auto L = [&face](int i) { return face.Point(i); };
    const auto &delta = face.DisplacementPoints();
    // These spans are in pixels, as PrepareModel normalises only the extended points; the items
    // below therefore use them as ratios. The test that follows is written as a negation so that a
    // NaN fails it too.
    const float F = std::fabs(L(0).x - L(32).x);
    const float wL = std::fabs(L(52).x - L(55).x);
    const float wR = std::fabs(L(58).x - L(61).x);
    const float T = std::fabs(L(52).x - L(61).x);
    const float n = std::fabs(L(83).x - L(82).x);
    const float mouth = L(90).Distance(L(84));
    // Every measure below divides by one of these.
    if (!(F > 0.f && T > 0.f && n > 0.f && mouth > 0.f && a > 0.f))
        return {};
    std::vector<TVCBeautyModel> models;

    TVCBeautyModel contour = makeModel("two circle model", 1.5f);
    for (int j : kContourIndices) {
        TVCBeautyItem item = makeItem("shift", "pos_" + std::to_string(j), "betweenEyeTails", 2.f, 1.5f);
        const float angle = ContourAngle(face, j);
        // Deltas of a symmetric face cancel: -0.05 and 0.05 give 0, while -0.05 and 0.03 give
        // 0.02. So s measures how unevenly the two sides leave the ellipse.
        const float s = std::fabs(delta[size_t(32 - j)].x + delta[size_t(j)].x);
        item.angleDegrees = angle;
        item.shiftY = 0.01f * delta[size_t(j)].y;
        item.centerOffsetY = 0.5f * item.shiftY;
        item.shiftX = s;
        item.centerOffsetX = 0.5f * s;
        contour.items.push_back(item);
        // The same item is changed for the partner point. Mirrored would not do here: it swaps
        // "left" and "right" in the name, and a "pos_" name has neither.
        item.center = "pos_" + std::to_string(32 - j);
        item.shiftX = -s;
        item.centerOffsetX = -0.5f * s;
        item.angleDegrees = oppositeAngle(angle);
        contour.items.push_back(item);
    }
    models.push_back(std::move(contour));

    const float fifth = 0.2f * F;
    const float eye = std::max(wL, wR);
    // Eyes are only enlarged, up to a fifth of the face width. An eye of 40 against a fifth of 50
    // gives log2(0.8) = -0.32 and a gradient of about 0.16. An eye width of zero gives infinity,
    // which finiteItems rejects.
    if (eye <= fifth) {
        TVCBeautyModel scale = makeModel("eyes_scale", 1.f);
        TVCBeautyItem across = makeItem("bulge", "leftEye", "betweenEyeTails", 1.2f, 1.f);
        across.bulgeGradient = -0.5f * std::log2(eye / fifth);
        across.bulgeScale = 1.f;
        addMirrored(scale, across);
        TVCBeautyItem along = across;
        along.angleDegrees = 90.f;
        along.diameterType = "eyeWidth";
        addMirrored(scale, along);
        models.push_back(std::move(scale));
    }

    if (std::fabs(std::fabs(L(55).x - L(58).x) - fifth) >= 0.000001f) {
        TVCBeautyModel distance = makeModel("eyes_distance", 1.f);
        TVCBeautyItem shift = makeItem("shift", "leftEye", "eyeWidth", 2.5f, 1.f);
        shift.bulgeGradient = 1.f;
        // m is the middle of the left eye, and the target puts the eye's outer end a fifth of the
        // face in from landmark 0. With L(0).x = 100, fifth = 100, wL = 80 and m = 230 the eye is
        // 10 pixels short; divided by T = 300 that is about 0.033.
        const float m = (L(52).x + L(55).x) * 0.5f;
        shift.shiftX = (fifth + L(0).x + 0.5f * wL - m) / T;
        addMirrored(distance, shift);
        models.push_back(std::move(distance));
    }

    // The target nose width is a quarter of the face. A nose of 120 against 100 gives a gradient
    // of about -0.105 and a nostril shift of 20 / 120 x 0.1, about 0.017; a narrower nose turns
    // both signs.
    const float q = 0.25f * F;
    TVCBeautyModel noseWidth = makeModel("nose width", 1.f);
    TVCBeautyItem nose = makeItem("bulge", "nose", "noseWidth", 1.52816904f, 1.15277791f);
    nose.bulgeGradient = -0.5f * std::log2(n / q) * 0.8f;
    nose.bulgeScale = 1.f;
    noseWidth.items.push_back(nose);
    TVCBeautyItem nostril = makeItem("shift", "leftNose", "noseWidth", 1.02816904f, 0.715277791f);
    nostril.bulgeGradient = 1.f;
    nostril.shiftX = (n - q) / n * 0.1f;
    addMirrored(noseWidth, nostril);
    models.push_back(std::move(noseWidth));

    TVCBeautyModel noseLength = makeModel("nose length", 1.f);
    TVCBeautyItem bottom = makeItem("shift", "noseBottom", "betweenEyeTails", 2.f, 0.75f);
    bottom.bulgeGradient = 1.f;
    bottom.bulgeScale = 1.f;
    // h1 is the distance of landmark 49 from the brow line, h2 that of the brow midpoint from the
    // eye-tail line. With a = 0.6 and b = 1.4 the target k is 3.33 times h2: h1 = 100, h2 = 27 and
    // T = 200 give k = 90 and a shift of 0.0025.
    const float h1 = lineDistance(L(34), L(41), L(49));
    const float h2 = lineDistance(L(52), L(61), face.Midpoint(34, 41));
    const float k = (a + b) * h2 / a;
    bottom.shiftY = (h1 - k) / T * 0.5f * 0.1f;
    noseLength.items.push_back(bottom);
    models.push_back(std::move(noseLength));

    TVCBeautyModel mouthModel = makeModel("mouth", 1.f);
    TVCBeautyItem lips = makeItem("bulge", "mouthCenter", "mouthWidth", 2.f, 1.f);
    // A mouth as wide as the target gives a gradient of 0; for a face 500 wide that is 161.8.
    lips.bulgeGradient = -0.5f * std::log2(mouth / float(double(F) * 0.2 * 1.618));
    lips.bulgeScale = 1.f;
    mouthModel.items.push_back(lips);
    models.push_back(std::move(mouthModel));

    if (!finiteItems(models))
        return {};
    return models;
}

TVCCircleBeautyPass::TVCCircleBeautyPass()
    : TVCRenderPass("Circle Beauty Pass"), imageLoader(std::make_unique<TVCImageLoader>()),
      faceDetector(std::make_unique<TVCSTHelper>())
{
    std::memset(&params, 0, sizeof(params));
}

bool TVCCircleBeautyPass::InitShader()
{
    shader = new TVCShader("dxsBeautyVS.cso", "dxsBeautyPS.cso", &kQuadInputLayout, "Circle Beauty Pass Shader");
    return shader->valid;
}

bool TVCCircleBeautyPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    std::memset(&params, 0, sizeof(params));
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof(params)), 1);
    return true;
}

void TVCCircleBeautyPass::Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear)
{
    // UpdateFaces changes params in memory only, so the upload has to come before the draw.
    UpdateBuffers();
    TVCRenderPass::Render(src, dst, clear);
}

int TVCCircleBeautyPass::SetModelImage(const std::string &path)
{
    std::lock_guard<std::mutex> guard(paramLock);
    // Lowered first and raised only at the end, so every early return reports the model as not
    // ready. The lock is held through detection, and UpdateFaces waits meanwhile.
    modelReady = false;
    modelImagePath = path;
    // 4 is the one result that lets the work go on; any other is passed to the caller.
    const int check = faceDetector->CheckImageLandmark();
    if (check != 4)
        return check;
    const int r = LoadModelFace();
    if (r != 0) {
        RENDER_LOG_ERROR("Get model face info failed");
        return r;
    }
    // The fit must precede the preset, which reads the displacements that it computes.
    if (!FitModelFace())
        return 7;
    // A new object instead of a change to the old one, so a caller still holding the result of
    // Preset() keeps it unchanged.
    preset = std::make_shared<TVCBeautyPreset>();
    preset->id = preset->name = "golden ratio";
    preset->initialStrength = 1.f;
    if (!BuildGoldenRatioPreset())
        return 7;
    modelReady = true;
    return 0;
}

int TVCCircleBeautyPass::LoadModelFace()
{
    if (!imageLoader)
        return 7;
    // With an error code the check returns false on a file system error instead of throwing. The
    // path is taken as UTF-8.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(modelImagePath), ec))
        return 8;
    modelFaces.clear();
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels = imageLoader->LoadImage(modelImagePath.c_str(), width, height);
    if (pixels.empty())
        return 9;
    modelFaces = faceDetector->DetectImageLandmarks(pixels.data(), width, height, 1.f, 0);
    if (modelFaces.empty())
        return 10;
    float pitch = 0, yaw = 0, roll = 0;
    modelFaces[0].GetPose(pitch, yaw, roll);
    RENDER_LOG_INFO("rotation info: pitch:%f, yaw:%f, roll:%f", double(pitch), double(yaw), double(roll));
    return modelFaces[0].IsFrontal() ? 0 : 11;
}

bool TVCCircleBeautyPass::FitModelFace()
{
    if (modelFaces.empty())
        return false;
    // With the default members the second argument is 3.6 x 0.8 = 2.88, which is 4.8 times a; the
    // ellipse fit uses just that ratio.
    return modelFaces[0].PrepareModel(a, (a + b + c + d) * 0.8f);
}

bool TVCCircleBeautyPass::BuildGoldenRatioPreset()
{
    if (!preset || modelFaces.empty())
        return false;
    preset->id = preset->name = "golden ratio";
    preset->initialStrength = 1.f;
    preset->models = MakeGoldenRatioModels(modelFaces[0], a, b);
    return !preset->models.empty();
}

void TVCCircleBeautyPass::UpdateFaces(std::vector<TVCFaceInfo> faces)
{
    if (faces.empty() || faces[0].FrameWidth() <= 0 || faces[0].FrameHeight() <= 0)
        return;
    std::lock_guard<std::mutex> guard(paramLock);
    // Every face gets the model's constructions, so that a "pos_" anchor names the same point on
    // each of them (a live face has no extended points of its own).
    if (!modelFaces.empty())
        for (auto &face : faces)
            face.ApplyDerivedTable(modelFaces[0].DerivedTable());
    params.aspect = float(faces[0].FrameWidth()) / float(faces[0].FrameHeight());
    params.zero = 0;
    // All models get the one strength of this pass. A model missing here would be read as 0 by
    // FillBeautyEntries and do nothing.
    std::unordered_map<std::string, float> strengths;
    if (preset)
        for (const auto &model : preset->models)
            strengths[model.id] = strength;
    // The preset has at most 37 items: 26 contour, 4 eye scale, 2 eye distance, 3 nose width, 1
    // nose length and 1 mouth. Two faces need at most 74 entries; three can need 111 and lose the
    // last items.
    int count = 100;
    FillBeautyEntries(params.entries, count, faces, preset.get(), strengths);
    params.count = count;
}
