#pragma once
// The device-independent description of every GPU resource of the renderer: shaders, textures,
// parameter buffers, output windows and render passes. Each asks the current render handler to
// create its GPU object when made and to release it when destroyed; all drawing goes through the
// handler as well.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum TVCRenderObjKind : std::int32_t {
    kRenderObjNone = 0,
    kRenderObjShader = 1,
    kRenderObjDisplay = 2,
    kRenderObjTexture2D = 3,
    kRenderObjRenderPass = 4,
    kRenderObjBuffer = 5,
};

// Texture format codes.
enum TVCTextureFormat : std::int32_t {
    kTextureFormatNone = 0,
    kTextureFormatRGBA = 1,
    kTextureFormatBGRA = 2,
    kTextureFormatBGRX = 3,
    kTextureFormatA8 = 4,
    kTextureFormatR8 = 5,
    kTextureFormatRG8 = 6,
};

class TVCRenderObj {
public:
    TVCRenderObj(std::int32_t kind, std::string name);
    virtual ~TVCRenderObj();
    TVCRenderObj(const TVCRenderObj &) = default;
    TVCRenderObj &operator=(const TVCRenderObj &) = default;
    virtual std::string Describe() const;

    std::int32_t kind;
    std::string name;
    bool valid = false;

protected:
    // Buffers are held by value and never registered: they release nothing.
    bool registered = true;
};

class TVCBuffer : public TVCRenderObj {
public:
    TVCBuffer(const void *data, std::int32_t count, std::int32_t stride, bool dynamic = true);

    const void *data;
    std::int32_t count;
    std::int32_t stride;
    bool dynamic;
};

// The full-screen quad: {x, y, u, v} x 4, a triangle strip; v runs top to bottom.
extern const float kFullScreenQuad[16];

// The vertex input every shader reads: POSITION (2 floats at 0), TEXCOORD (2 floats at 8).
struct TVCInputElement {
    const char *semantic;
    std::uint32_t offset;
};
struct TVCInputLayout {
    std::uint64_t count;
    const TVCInputElement *elements;
};
extern const TVCInputLayout kQuadInputLayout;

class TVCShader : public TVCRenderObj {
public:
    TVCShader(const std::string &vertexFile, const std::string &pixelFile, const TVCInputLayout *layout,
              const std::string &name);

    std::string vertexPath;
    std::string pixelPath;
    const TVCInputLayout *layout;
    std::string shaderName;
};

class TVCTexture2D : public TVCRenderObj {
public:
    TVCTexture2D(std::uint32_t width, std::uint32_t height, std::int32_t format, bool dynamic, bool renderTarget,
                 const std::string &name);
    TVCTexture2D(std::uint32_t width, std::uint32_t height, std::int32_t format, bool shared, const std::string &name);

    bool IsSameFormat(const TVCTexture2D *other) const;
    std::string Describe() const override;

    std::uint32_t width;
    std::uint32_t height;
    std::int32_t format;
    bool dynamic = false;
    bool renderTarget = false;
    bool shared = false;
    std::uint64_t sharedHandle = 0;
    bool fullMipChain = false;
    std::int32_t mipLevels = 1;
};

class TVCDisplay : public TVCRenderObj {
public:
    // window: an X11 window id.
    TVCDisplay(void *window, std::int32_t width, std::int32_t height, const std::string &name);

    void *window;
    std::int32_t width;
    std::int32_t height;
    std::int32_t viewportWidth;
    std::int32_t viewportHeight;
};

class TVCRenderPass : public TVCRenderObj {
public:
    explicit TVCRenderPass(const std::string &name);
    ~TVCRenderPass() override;
    TVCRenderPass(const TVCRenderPass &) = delete;
    TVCRenderPass &operator=(const TVCRenderPass &) = delete;

    virtual bool InitShader();
    virtual bool InitBuffers();
    virtual bool Init();
    virtual int SetParams(const std::string &json);
    virtual void UpdateBuffers();
    virtual void Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear);
    virtual bool RenderToDisplay(TVCTexture2D *src, TVCDisplay *display);
    virtual void Unused() {}
    virtual void Process(TVCTexture2D *src, TVCTexture2D *dst);

    TVCShader *shader = nullptr;
    std::int32_t topology = 5;
    TVCBuffer *vertexBuffer = nullptr;
    TVCBuffer *indexBuffer = nullptr;
    std::vector<TVCBuffer> vsBuffers;
    std::vector<TVCBuffer> psBuffers;
    std::mutex paramLock;
};

// Makes a pass of its kind on first need; one whose Init fails is deleted (a later call tries
// again). False while there is none.
template <class Pass> bool MakePassOnce(Pass *&pass)
{
    if (pass)
        return true;
    pass = new Pass;
    if (pass->Init())
        return true;
    delete pass;
    pass = nullptr;
    return false;
}

// Forwarders to the current render handler.
void CopyTexture(TVCTexture2D *dst, TVCTexture2D *src);
bool WriteTexture(TVCTexture2D *texture, const void *data, std::uint32_t width, std::uint32_t height,
                  std::uint32_t pitch, bool flip);
bool MapTexture(TVCTexture2D *texture, void **data, std::uint32_t *pitch);
void UnmapTexture(TVCTexture2D *texture);
void ClearDisplay(TVCDisplay *display);
bool PresentDisplay(TVCDisplay *display);
