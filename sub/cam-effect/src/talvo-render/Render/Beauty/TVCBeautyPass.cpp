/*
 * Turns the current preset, the feature strengths and the detected faces into the entry block that
 * the pixel shader reads. Init loads the presets, SetParams picks one and reads the strengths, and
 * UpdateFaces then rewrites params from both. SetParams and UpdateFaces hold paramLock because
 * they share preset and strengths.
 */
#include "TVCBeautyPass.h"

#include "RenderLog.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

void ComputeBeautyEntry(TVCBeautyEntry &entry, TVCFaceInfo &face, const TVCBeautyItem &item, float strength)
{
    const float w = float(face.FrameWidth());
    const float h = float(face.FrameHeight());
    const float d = face.Measure(item.diameterType);
    const Vec2 p = face.NamedPoint(item.center);
    // Pixels become texture units with y flipped: in a 1000 x 500 frame the point (250, 100)
    // becomes (0.25, 0.8).
    const Vec2 c(p.x / w, 1.f - p.y / h);
    const Vec3 r = face.InverseHeadRotation();
    // d is a fraction of the frame width, so offsets, radii and shifts grow with the face. The
    // offset is then turned by the head's roll to stay at the same place on a tilted face.
    const Vec2 o(item.centerOffsetX * d, -item.centerOffsetY * d);
    const Vec2 turned(std::cos(r.z) * o.x - std::sin(r.z) * o.y, std::sin(r.z) * o.x + std::cos(r.z) * o.y);
    const Vec2 centre = c + turned;
    const float theta = r.z - item.angleDegrees * 0.017453292f;
    const bool bulge = item.type == "bulge";
    float shiftY = item.shiftY * strength * d * std::cos(r.x);
    if (!bulge)
        shiftY *= (w / h) * 3.16049385f;

    entry.kind = bulge ? 0 : 1;
    entry.strength = strength * item.bulgeScale;
    entry.gradient = item.bulgeGradient;
    entry.center[0] = centre.x;
    entry.center[1] = centre.y;
    // A turned head shows its features foreshortened: the cosine of r.y narrows horizontal sizes
    // and that of r.x vertical ones.
    entry.radius[0] = item.diameterX * 0.5f * d * std::cos(r.y);
    entry.radius[1] = item.diameterY * 0.5f * d * std::cos(r.x);
    const float cs = std::cos(theta), sn = std::sin(theta);
    const float rotation[16] = {cs, -sn, 0, 0, sn, cs, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(entry.rotation, rotation, sizeof(rotation));
    entry.shift[0] = item.shiftX * strength * d * std::cos(r.y);
    entry.shift[1] = shiftY;
}

void FillBeautyEntries(TVCBeautyEntry *entries, int &count, std::vector<TVCFaceInfo> &faces,
                       const TVCBeautyPreset *preset, std::unordered_map<std::string, float> &strengths)
{
    // Faces are the innermost loop, so they share the block item by item: with 100 slots, 2 faces
    // and 60 items, the first 50 items are stored for both faces and the rest are dropped.
    const int capacity = count;
    int i = 0;
    if (preset) {
        for (const auto &model : preset->models) {
            // An id absent from strengths is inserted as 0; its items still take entries, but with
            // zero strength and zero shift.
            const float strength = preset->initialStrength * strengths[model.id];
            for (const auto &item : model.items)
                for (auto &face : faces) {
                    if (i >= capacity) {
                        count = i;
                        return;
                    }
                    ComputeBeautyEntry(entries[i++], face, item, strength);
                }
        }
    }
    count = i;
}

TVCBeautyPass::TVCBeautyPass(const std::string &folder)
    : TVCRenderPass("BeautyPass"), presetMgr(std::make_shared<TVCBeautyPresetMgr>()), resourceFolder(folder)
{
    std::memset(&params, 0, sizeof(params));
}

bool TVCBeautyPass::InitShader()
{
    shader = new TVCShader("dxsBeautyVS.cso", "dxsBeautyPS.cso", &kQuadInputLayout, "BeautyPass Shader");
    return shader->valid;
}

bool TVCBeautyPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    std::memset(&params, 0, sizeof(params));
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof(params)), 1);
    return true;
}

bool TVCBeautyPass::Init()
{
    // The number of presets found is not checked here, because SetParams loads again while the
    // manager is empty.
    presetMgr->LoadPresets(resourceFolder);
    return TVCRenderPass::Init();
}

int TVCBeautyPass::SetParams(const std::string &json)
{
    std::lock_guard<std::mutex> guard(paramLock);
    // Text that does not parse must not end the process: the previous settings stay.
    if (nlohmann::json::parse(json, nullptr, false).is_discarded()) {
        // One warning per run of bad settings; the next text that parses arms it again.
        if (!badSettingsLogged)
            RENDER_LOG_WARN("Beauty settings are not JSON; the previous settings stay.");
        badSettingsLogged = true;
        return preset ? 4 : 6;
    }
    badSettingsLogged = false;
    if (presetMgr->Count() == 0)
        presetMgr->LoadPresets(resourceFolder);
    preset = presetMgr->FindPreset(json);
    // Emptying the manager makes the next SetParams read the folder again, so a preset file added
    // meanwhile can be found.
    if (!preset)
        presetMgr->Clear();
    strengths = TVCBeautyPresetMgr::ReadStrengths(json);
    return preset ? 4 : 6;
}

void TVCBeautyPass::UpdateFaces(std::vector<TVCFaceInfo> faces)
{
    // Without faces the entries of the previous call stay in params.
    if (faces.empty())
        return;
    std::lock_guard<std::mutex> guard(paramLock);
    params.aspect = float(faces[0].FrameWidth()) / float(faces[0].FrameHeight());
    params.zero = 0;
    int count = 100;
    FillBeautyEntries(params.entries, count, faces, preset.get(), strengths);
    params.count = count;
}
