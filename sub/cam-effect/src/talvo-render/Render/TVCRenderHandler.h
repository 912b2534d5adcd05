#pragma once
// The renderer's only gateway to the GPU: the handler interface with its 28 operations, the
// process-wide current handler through which every render object reaches it, and the error text
// of the graphics layer's codes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TVCRenderObj;
class TVCTexture2D;
class TVCDisplay;
class TVCRenderPass;

class TVCRenderHandler {
public:
    TVCRenderHandler() = default;
    virtual ~TVCRenderHandler();
    TVCRenderHandler(const TVCRenderHandler &) = delete;
    TVCRenderHandler &operator=(const TVCRenderHandler &) = delete;

    virtual bool Initialize() = 0;
    virtual bool IsInitialized() = 0;
    virtual void Uninitialize() = 0;
    virtual bool CreateObject(TVCRenderObj *object) = 0;
    virtual void ReleaseObject(TVCRenderObj *object) = 0;
    virtual void ResizeDisplay(TVCDisplay *display) = 0;
    virtual void ClearDisplay(TVCDisplay *display) = 0;
    virtual bool PresentDisplay(TVCDisplay *display) = 0;
    virtual void ClearTexture(TVCTexture2D *texture) = 0;
    virtual void CopyTexture(TVCTexture2D *destination, TVCTexture2D *source) = 0;
    virtual bool WriteTexture(TVCTexture2D *texture, const void *data, std::uint32_t width, std::uint32_t height,
                              std::uint32_t pitch, bool flip) = 0;
    virtual bool MapTexture(TVCTexture2D *texture, void **data, std::uint32_t *pitch) = 0;
    virtual void UnmapTexture(TVCTexture2D *texture) = 0;
    virtual void SetRenderTarget(TVCTexture2D *texture) = 0;
    virtual void SetDisplayTarget(TVCDisplay *display) = 0;
    virtual bool BindTexture(TVCTexture2D *texture, std::uint32_t slot) = 0;
    virtual void UseLinearSampler() = 0;
    virtual void UsePointSampler() = 0;
    virtual void UpdateBuffers(TVCRenderPass *pass) = 0;
    virtual void Draw(TVCRenderPass *pass) = 0;
    virtual bool _Rebuild() = 0;
    virtual void Flush() = 0;
    virtual bool SetAdapterLuid(std::uint32_t low, std::int32_t high) = 0;
    virtual void GetAdapterLuid(std::uint32_t &low, std::int32_t &high);
    virtual void SetBlend(bool enable) = 0;
    virtual std::u16string GetAdapterName();
    virtual std::string GetVideoAdapterName() = 0;

    // The folder, ending in '/', in front of every shader file name.
    std::string shaderFolder;

protected:
    // Written on the handler's own thread, read on any (IsInitialized).
    std::atomic<bool> initialised {false};
    std::uint32_t luidLow = 0xFFFFFFFFu;
    std::int32_t luidHigh = 0x7FFFFFFF;
    std::u16string adapterName;
};

std::shared_ptr<TVCRenderHandler> GetCurrentRenderHandler();
// Published by the render engine once the handler is initialised; null clears it.
void SetCurrentRenderHandler(std::shared_ptr<TVCRenderHandler> handler);

// The name of an OpenGL or EGL error code ("GL_INVALID_OPERATION", "EGL_BAD_ALLOC" ...); empty
// for a code the graphics layer does not define.
std::string FormatErrorText(std::uint32_t code);
