#pragma once
// The GPU objects behind the render objects, one kind per render-object kind, kept in the
// handler's registry. They are made, used and dropped on the handler's GL thread only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TVCSharedFramePool;

struct TVCD3DObject {
    virtual ~TVCD3DObject() = default;
    // Set when the context that owned the names is gone: nothing is deleted then.
    bool orphaned = false;
};

struct TVCD3DTexture2D : TVCD3DObject {
    ~TVCD3DTexture2D() override;
    std::uint32_t texture = 0;
    std::uint32_t framebuffer = 0; // render targets only
    std::uint32_t pack = 0;        // read-back buffer, made by the first MapTexture
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t uploadFormat = 0;
    std::uint32_t bytesPerPixel = 4;
    bool dynamic = false;
    bool renderTarget = false;
    bool mapped = false;
    // Shared textures: the pool another process reads, refreshed by Flush after a copy. Shared
    // with a WriteSharedPixels on the caller's thread, which may outlast the texture.
    std::shared_ptr<TVCSharedFramePool> pool;
    std::atomic<bool> poolDirty {false};
};

struct TVCD3DShader : TVCD3DObject {
    ~TVCD3DShader() override;
    std::uint32_t program = 0;
};

struct TVCD3DDisplay : TVCD3DObject {
    ~TVCD3DDisplay() override;
    void *display = nullptr; // EGLDisplay
    void *surface = nullptr; // EGLSurface of the window
    void *context = nullptr; // EGLContext, made surfaceless again when the surface goes
};

struct TVCD3DRenderPass : TVCD3DObject {
    ~TVCD3DRenderPass() override;
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::uint32_t vertexArray = 0;
    std::vector<std::uint32_t> vsBuffers; // uniform buffers, 0 where creation failed
    std::vector<std::uint32_t> psBuffers;
    std::int32_t topology = 5;
};
