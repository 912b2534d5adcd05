// Reshapes faces: for every face and every item of the current beauty preset one entry of the
// parameter block; the pixel shader bulges or shifts the picture inside each entry's ellipse.
#pragma once

#include "TVCBeautyPresetMgr.h"
#include "TVCFaceInfo.h"
#include "TVCRenderObj.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// One ellipse of the block, as the shader's std140 block lays it out (112 bytes).
struct TVCBeautyEntry {
    int32_t kind;        // 0 bulge, 1 shift
    float strength;      // strength x bulgeScale
    float gradient;
    float unused0;
    float center[2];     // texture units, y up from the bottom edge
    float radius[2];     // units of the picture width
    float rotation[16];  // rows in memory order
    float shift[2];
    float unused1[2];
};

struct TVCBeautyParams {
    float aspect;
    float unused;
    int32_t zero;
    int32_t count;
    TVCBeautyEntry entries[100];
};

static_assert(sizeof(TVCBeautyEntry) == 112, "entry layout");
static_assert(sizeof(TVCBeautyParams) == 11216, "block layout");

void ComputeBeautyEntry(TVCBeautyEntry &entry, TVCFaceInfo &face, const TVCBeautyItem &item, float strength);
// capacity in, count out.
void FillBeautyEntries(TVCBeautyEntry *entries, int &count, std::vector<TVCFaceInfo> &faces,
                       const TVCBeautyPreset *preset, std::unordered_map<std::string, float> &strengths);

class TVCBeautyPass : public TVCRenderPass {
public:
    explicit TVCBeautyPass(const std::string &resourceFolder);
    bool InitShader() override;
    bool InitBuffers() override;
    bool Init() override;
    // 4: a preset is current; 6: none. Settings that do not parse keep the previous ones.
    int SetParams(const std::string &json) override;
    void UpdateFaces(std::vector<TVCFaceInfo> faces);

    const TVCBeautyParams &Params() const { return params; }

private:
    std::shared_ptr<TVCBeautyPresetMgr> presetMgr;
    std::shared_ptr<TVCBeautyPreset> preset;
    std::unordered_map<std::string, float> strengths;
    TVCBeautyParams params;
    std::string resourceFolder;
    bool badSettingsLogged = false;
};
