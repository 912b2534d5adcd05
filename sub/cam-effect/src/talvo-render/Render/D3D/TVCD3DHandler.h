#pragma once
// The render handler on OpenGL 4.5 core, in a surfaceless EGL context on one EGL device (Mesa's
// llvmpipe here). The context belongs to one thread, the handler's own: every operation called
// from another thread runs there through a synchronous call queue, so the registry and the
// context are never used by two threads, whichever thread makes render objects. The one
// exception is WriteSharedPixels, which needs no context: it finds its texture's pool under the
// registry's lock (taken by the GL thread where it changes the registry) and writes it on the
// calling thread, saving the two thread switches of a call.
//
// Rows: glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE), so texture row 0, v = 0 and read-back row 0
// are the top. Constant buffers are std140 uniform blocks at Draw's running binding (0 to 12),
// textures at unit = slot. A shared texture publishes its pixels in a TVCSharedFramePool whose
// number is its handle.

#include "TVCRenderHandler.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class TVCGraphicsMgr;
struct TVCD3DObject;
struct TVCD3DTexture2D;
struct TVCD3DShader;
struct TVCD3DRenderPass;

class TVCD3DHandler : public TVCRenderHandler {
public:
    TVCD3DHandler();
    ~TVCD3DHandler() override;

    bool Initialize() override;
    bool IsInitialized() override;
    void Uninitialize() override;
    bool CreateObject(TVCRenderObj *object) override;
    void ReleaseObject(TVCRenderObj *object) override;
    void ResizeDisplay(TVCDisplay *display) override;
    void ClearDisplay(TVCDisplay *display) override;
    bool PresentDisplay(TVCDisplay *display) override;
    void ClearTexture(TVCTexture2D *texture) override;
    void CopyTexture(TVCTexture2D *destination, TVCTexture2D *source) override;
    bool WriteTexture(TVCTexture2D *texture, const void *data, std::uint32_t width, std::uint32_t height,
                      std::uint32_t pitch, bool flip) override;
    bool MapTexture(TVCTexture2D *texture, void **data, std::uint32_t *pitch) override;
    void UnmapTexture(TVCTexture2D *texture) override;
    void SetRenderTarget(TVCTexture2D *texture) override;
    void SetDisplayTarget(TVCDisplay *display) override;
    bool BindTexture(TVCTexture2D *texture, std::uint32_t slot) override;
    void UseLinearSampler() override;
    void UsePointSampler() override;
    void UpdateBuffers(TVCRenderPass *pass) override;
    void Draw(TVCRenderPass *pass) override;
    bool _Rebuild() override;
    void Flush() override;
    bool SetAdapterLuid(std::uint32_t low, std::int32_t high) override;
    void SetBlend(bool enable) override;
    std::string GetVideoAdapterName() override;

    // Before Initialize: make the context on this X display (name as in $DISPLAY) so that
    // displays on its windows can be drawn; otherwise the context is made on an EGL device and
    // displays cannot be made.
    void UseWindowSystem(const std::string &x11Display);
    // The channel prefix in front of the shared textures' pool names.
    void SetSharedPrefix(const std::string &prefix);
    // Fills the shared texture's next pool slot with `write` (BGRA rows of the given pitch, top
    // row first) and publishes it, without the device: the texture itself keeps its pixels.
    // False, with nothing published, when it is no shared texture or `write` fails. `write` runs
    // on the calling thread.
    bool WriteSharedPixels(TVCTexture2D *texture, const std::function<bool(std::uint8_t *pixels, std::uint32_t pitch)> &write);
    // Runs f on the GL thread (at once when called there) and waits for it.
    void RunOnGLThread(const std::function<void()> &f);
    // For tests: the next device check reports the device as lost.
    void ForceDeviceLoss();
    std::size_t RegistrySize();

private:
    struct Context;
    bool DoInitialize();
    void DoUninitialize();
    bool DoCreateObject(TVCRenderObj *object);
    bool DoRebuild();
    bool DeviceLost();
    bool HandleDeviceLoss();
    bool CreateTexture(TVCD3DTexture2D &object, TVCTexture2D *texture);
    bool CreateShader(TVCD3DShader &object, class TVCShader *shader);
    bool CreateRenderPass(TVCD3DRenderPass &object, TVCRenderPass *pass);
    bool CreateDisplay(struct TVCD3DDisplay &object, TVCDisplay *display);
    bool MakeDisplayCurrent(TVCDisplay *display);
    void BindSampler(std::uint32_t sampler);
    template <class T> std::shared_ptr<T> FindObject(TVCRenderObj *object);

    std::unique_ptr<Context> gl;
    std::unique_ptr<TVCGraphicsMgr> graphicsMgr;
    std::unordered_map<TVCRenderObj *, std::shared_ptr<TVCD3DObject>> registry;
    std::mutex registryLock; // changes of the registry, and WriteSharedPixels' look-up
    std::string sharedPrefix;
    std::string windowSystem;
    std::atomic<bool> forcedLoss {false};
};
