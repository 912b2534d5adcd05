// The face maker: per frame the skin and detail masks, skin smoothing, whitening and, once a
// model image is loaded, reshaping toward the model face. It draws nothing itself.
#pragma once

#include "TVCAdvSmoothPass.h"
#include "TVCCircleBeautyPass.h"
#include "TVCDetailMaskPass.h"
#include "TVCFaceInfo.h"
#include "TVCRenderObj.h"
#include "TVCSkinMaskPass.h"
#include "TVCWhitenPass.h"

#include <memory>
#include <string>
#include <vector>

class TVCMixBeautyPass : public TVCRenderPass {
public:
    TVCMixBeautyPass();
    ~TVCMixBeautyPass() override;

    bool Init() override;
    // The code of the model image load when the settings ask for one, else 0. Text that does not
    // parse, or a key of the wrong type, keeps the previous settings.
    int SetParams(const std::string &json) override;
    // The result lands in dst; src is overwritten with intermediate results. False when a mask
    // could not be drawn or no model face reshaped the frame.
    bool RenderFaces(const std::vector<TVCFaceInfo> &faces, TVCTexture2D *src, TVCTexture2D *dst);

    float SmoothStrength() const { return smoothStrength; }
    float WhitenStrength() const { return whitenStrength; }
    float ReshapeStrength() const { return reshapeStrength; }
    bool SmoothOn() const { return smoothOn; }
    bool WhitenOn() const { return whitenOn; }
    bool ReshapeOn() const { return reshapeOn; }
    TVCCircleBeautyPass *CircleBeauty() const { return circleBeautyPass.get(); }

private:
    std::unique_ptr<TVCSkinMaskPass> skinMaskPass;
    std::unique_ptr<TVCDetailMaskPass> detailMaskPass;
    std::unique_ptr<TVCAdvSmoothPass> smoothPass;
    std::unique_ptr<TVCCircleBeautyPass> circleBeautyPass;
    std::unique_ptr<TVCWhitenPass> whitenPass;
    bool smoothOn = true;
    float smoothStrength = 1.0f;
    bool whitenOn = true;
    float whitenStrength = 1.0f;
    bool reshapeOn = true;
    float reshapeStrength = 1.0f;
    bool badSettingsLogged = false;
};
