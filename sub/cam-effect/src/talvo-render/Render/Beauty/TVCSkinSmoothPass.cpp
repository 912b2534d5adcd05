/*
 * Smooths a picture with two bilateral draws and, when the strength is above zero, a third draw
 * that combines the result with the input. TVCSkinSmoothPass runs the sequence and owns the
 * scratch texture, while TVCBilateralPass and TVCProcessPass hold the shaders and their parameter
 * blocks. For each draw the values go in through SetParams and must be sent with UpdateBuffers
 * before drawing. The strength arrives as JSON and is shared under paramLock.
 */
#include "TVCSkinSmoothPass.h"

#include "RenderLog.h"
#include "TVCRenderHandler.h"

#include <nlohmann/json.hpp>

#include <cmath>

TVCBilateralPass::TVCBilateralPass() : TVCRenderPass("SkinSmoothBilateralPass")
{
    SpatialWeights(weights);
}

void TVCBilateralPass::SpatialWeights(float out[5])
{
    // The values come out at about 0.03069, 0.03060 and 0.03033 for offsets 0, 1 and 2. The five
    // in out add up to about 0.1525, not to 1.
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = 0.39894 * std::exp(-0.5 * double(i * i) / 169.0) / 13.0;
    const double ordered[5] = {w[2], w[1], w[0], w[1], w[2]};
    for (int i = 0; i < 5; ++i)
        out[i] = static_cast<float>(ordered[i]);
}

bool TVCBilateralPass::InitShader()
{
    delete shader;
    shader = new TVCShader("dxsDefaultVS.cso", "dxsBilateralPS.cso", &kQuadInputLayout, "SmoothBilateral Shader");
    return shader->valid;
}

bool TVCBilateralPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    // Emptied first so that a repeated call leaves one block in the list, not two.
    psBuffers.clear();
    psBuffers.emplace_back(&params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

void TVCBilateralPass::SetParams(std::int32_t width, std::int32_t height, std::int32_t direction)
{
    params.direction = direction;
    params.width = width;
    params.height = height;
    params.rangeSigma = 0.1f;
    for (int i = 0; i < 5; ++i)
        params.weights[i] = weights[i];
}

TVCProcessPass::TVCProcessPass() : TVCRenderPass("SkinSmoothProcessPass") {}

bool TVCProcessPass::InitShader()
{
    delete shader;
    shader = new TVCShader("dxsDefaultVS.cso", "dxsProcessPS.cso", &kQuadInputLayout, "SmoothProcess Shader");
    return shader->valid;
}

bool TVCProcessPass::InitBuffers()
{
    TVCRenderPass::InitBuffers();
    psBuffers.clear();
    psBuffers.emplace_back(params, static_cast<std::int32_t>(sizeof params), 1);
    return true;
}

void TVCProcessPass::SetParams(const float parameters[9])
{
    for (int i = 0; i < 9; ++i)
        params[i] = parameters[i];
}

void TVCProcessPass::DrawWith(TVCTexture2D *input, TVCTexture2D *smoothed, TVCTexture2D *target)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return;
    handler->UseLinearSampler();
    // Slot 0 is the input and slot 1 the smoothed picture. The target must be neither of them,
    // since GL leaves sampling from the texture being drawn to undefined.
    handler->BindTexture(input, 0);
    handler->BindTexture(smoothed, 1);
    handler->ClearTexture(target);
    handler->SetRenderTarget(target);
    handler->Draw(this);
}

TVCSkinSmoothPass::TVCSkinSmoothPass()
    : TVCRenderPass("SkinSmoothPass"), process(std::make_shared<TVCProcessPass>()),
      bilateral(std::make_shared<TVCBilateralPass>())
{
    registered = false;
}

TVCSkinSmoothPass::~TVCSkinSmoothPass()
{
    process.reset();
    bilateral.reset();
    temp.reset();
}

bool TVCSkinSmoothPass::Init()
{
    if (!process || !bilateral)
        return false;
    // Both run before the results are combined, so a failure of the first does not skip the
    // second.
    const bool bilateralOk = bilateral->Init();
    const bool processOk = process->Init();
    valid = bilateralOk && processOk;
    return valid;
}

int TVCSkinSmoothPass::SetParams(const std::string &json)
{
    std::lock_guard<std::mutex> guard(paramLock);
    // With exceptions off, bad text gives a discarded value, which is no object and so ends in the
    // warning below.
    const nlohmann::json settings = nlohmann::json::parse(json, nullptr, false);
    const auto found = settings.is_object() ? settings.find("smooth") : settings.end();
    if (!settings.is_object() || (found != settings.end() && !found->is_number())) {
        if (!badSettingsLogged)
            RENDER_LOG_WARN("SkinSmoothPass settings ignored: not a JSON object with a numeric \"smooth\"");
        badSettingsLogged = true;
        return 0;
    }
    // An object without "smooth" sets 1.0, not the initial 0.8. The number is stored as given,
    // without clamping.
    smoothParams[7] = found == settings.end() ? 1.0f : found->get<float>();
    return 0;
}

float TVCSkinSmoothPass::Strength()
{
    std::lock_guard<std::mutex> guard(paramLock);
    return smoothParams[7];
}

void TVCSkinSmoothPass::CopyParams(float out[9])
{
    std::lock_guard<std::mutex> guard(paramLock);
    for (int i = 0; i < 9; ++i)
        out[i] = smoothParams[i];
}

void TVCSkinSmoothPass::Render(TVCTexture2D *src, TVCTexture2D *dst, bool)
{
    if (!src || !dst)
        return;
    if (temp && !temp->IsSameFormat(src))
        temp.reset();
    if (!temp)
        temp = std::make_shared<TVCTexture2D>(src->width, src->height, src->format, false, true,
                                              "skinSmoothTempTexture");
    if (!temp->valid) {
        temp.reset();
        return;
    }
    const auto w = static_cast<std::int32_t>(dst->width);
    const auto h = static_cast<std::int32_t>(dst->height);
    // The filter is separable: direction 0 goes from src to temp, direction 1 from temp to dst.
    bilateral->SetParams(w, h, 0);
    bilateral->UpdateBuffers();
    bilateral->TVCRenderPass::Render(src, temp.get(), true);
    bilateral->SetParams(w, h, 1);
    bilateral->UpdateBuffers();
    bilateral->TVCRenderPass::Render(temp.get(), dst, true);

    // Held through the process draw, so the strength tested is also the one uploaded.
    std::lock_guard<std::mutex> guard(paramLock);
    if (smoothParams[7] > 0.0f) {
        // The process draw writes dst, so the smoothed picture has to be read from temp.
        CopyTexture(temp.get(), dst);
        process->SetParams(smoothParams);
        process->UpdateBuffers();
        process->DrawWith(src, temp.get(), dst);
    }
}
