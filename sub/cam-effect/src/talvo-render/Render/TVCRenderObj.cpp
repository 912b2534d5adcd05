/*
 * Implements the render objects (buffers, shaders, textures, displays and passes) as thin records
 * whose GPU work is done by the current handler. Constructors fill the fields first and then hand
 * the object to the handler, keeping the outcome in valid; a pass waits for Init instead. Every
 * operation looks the handler up afresh, so without one it does nothing or reports failure.
 */
#include "TVCRenderObj.h"

#include "RenderLog.h"
#include "TVCRenderHandler.h"

// Four vertices of x, y, u, v in the order top left, top right, bottom left, bottom right. v is 0
// at the top edge (y = 1), so the first texture row lands at the top.
const float kFullScreenQuad[16] = {-1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                   -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};

namespace {
// Byte offsets within a vertex: the texture coordinate follows two 4-byte floats of position,
// hence 8.
const TVCInputElement kQuadElements[2] = {{"POSITION", 0}, {"TEXCOORD", 8}};
}
const TVCInputLayout kQuadInputLayout = {2, kQuadElements};

TVCRenderObj::TVCRenderObj(std::int32_t kind_, std::string name_) : kind(kind_), name(std::move(name_)) {}

TVCRenderObj::~TVCRenderObj()
{
    // Objects that were never handed to the handler themselves, such as TVCBuffer, must not be
    // released through it.
    if (!registered)
        return;
    // The derived part is already destroyed here, so virtual calls on the object resolve to this
    // base class.
    if (auto handler = GetCurrentRenderHandler())
        handler->ReleaseObject(this);
}

std::string TVCRenderObj::Describe() const
{
    return name;
}

// Keeps the caller's pointer without copying the bytes, so the data must outlive its last use
// through the buffer.
TVCBuffer::TVCBuffer(const void *data_, std::int32_t count_, std::int32_t stride_, bool dynamic_)
    : TVCRenderObj(kRenderObjBuffer, "Constant"), data(data_), count(count_), stride(stride_), dynamic(dynamic_)
{
    registered = false;
}

namespace {

bool createOnHandler(TVCRenderObj *object)
{
    auto handler = GetCurrentRenderHandler();
    return handler && handler->CreateObject(object);
}

} // namespace

TVCShader::TVCShader(const std::string &vertexFile, const std::string &pixelFile, const TVCInputLayout *layout_,
                     const std::string &name_)
    : TVCRenderObj(kRenderObjShader, name_), layout(layout_), shaderName(name_)
{
    auto handler = GetCurrentRenderHandler();
    const std::string folder = handler ? handler->shaderFolder : std::string();
    // Plain joining, which is why the folder has to end in '/'.
    vertexPath = folder + vertexFile;
    pixelPath = folder + pixelFile;
    if (vertexFile.empty() || pixelFile.empty())
        RENDER_LOG_WARN("%s createe failed for csofile is empty!", shaderName.c_str());
    // Comes last because the handler receives this object and may read the paths and layout set
    // above.
    valid = createOnHandler(this);
}

TVCTexture2D::TVCTexture2D(std::uint32_t width_, std::uint32_t height_, std::int32_t format_, bool dynamic_,
                           bool renderTarget_, const std::string &name_)
    : TVCRenderObj(kRenderObjTexture2D, name_), width(width_), height(height_), format(format_), dynamic(dynamic_),
      renderTarget(renderTarget_)
{
    valid = createOnHandler(this);
}

TVCTexture2D::TVCTexture2D(std::uint32_t width_, std::uint32_t height_, std::int32_t format_, bool shared_,
                           const std::string &name_)
    : TVCRenderObj(kRenderObjTexture2D, name_), width(width_), height(height_), format(format_), shared(shared_)
{
    valid = createOnHandler(this);
}

// Compares size and format only, so textures differing in their dynamic, shared or render target
// flags still match; null never matches.
bool TVCTexture2D::IsSameFormat(const TVCTexture2D *other) const
{
    return other && other->width == width && other->height == height && other->format == format;
}

std::string TVCTexture2D::Describe() const
{
    return name + "(" + std::to_string(width) + " * " + std::to_string(height) + ")";
}

TVCDisplay::TVCDisplay(void *window_, std::int32_t width_, std::int32_t height_, const std::string &name_)
    : TVCRenderObj(kRenderObjDisplay, name_), window(window_), width(width_), height(height_), viewportWidth(width_),
      viewportHeight(height_)
{
    // With a zero width or height the handler is not asked, and valid keeps its initial value.
    if (width != 0 && height != 0)
        valid = createOnHandler(this);
}

TVCRenderPass::TVCRenderPass(const std::string &name_) : TVCRenderObj(kRenderObjRenderPass, name_) {}

// The pass owns its shader and buffers. They go before the base destructor releases the pass
// itself.
TVCRenderPass::~TVCRenderPass()
{
    delete shader;
    delete vertexBuffer;
    delete indexBuffer;
}

// The base has no shader, so Init leaves a pass invalid unless a derived class overrides this.
bool TVCRenderPass::InitShader()
{
    return false;
}

bool TVCRenderPass::InitBuffers()
{
    // Deleting the old buffer first lets this run again without a leak.
    delete vertexBuffer;
    // 4 vertices of 16 bytes make 64 bytes, exactly the 16 floats of the quad.
    vertexBuffer = new TVCBuffer(kFullScreenQuad, 4, 16, false);
    topology = 5;
    return true;
}

// Call this after construction, since a constructor would not reach a further derived class's
// overrides. All three steps run even if an earlier one fails, and the handler comes last so that
// it finds the shader and buffers in place.
bool TVCRenderPass::Init()
{
    const bool shaderOk = InitShader();
    const bool buffersOk = InitBuffers();
    const bool created = createOnHandler(this);
    valid = shaderOk && buffersOk && created;
    return valid;
}

int TVCRenderPass::SetParams(const std::string &)
{
    return 0;
}

void TVCRenderPass::UpdateBuffers()
{
    if (auto handler = GetCurrentRenderHandler())
        handler->UpdateBuffers(this);
}

void TVCRenderPass::Render(TVCTexture2D *src, TVCTexture2D *dst, bool clear)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return;
    handler->UseLinearSampler();
    // Leaving before the clear keeps the old contents of dst when the source cannot be bound.
    if (!handler->BindTexture(src, 0))
        return;
    // Without the clear, the pass draws over what dst already holds.
    if (clear)
        handler->ClearTexture(dst);
    handler->SetRenderTarget(dst);
    handler->Draw(this);
}

// Always clears the display before drawing, and the result is that of presenting.
bool TVCRenderPass::RenderToDisplay(TVCTexture2D *src, TVCDisplay *display)
{
    auto handler = GetCurrentRenderHandler();
    if (!handler)
        return false;
    handler->UseLinearSampler();
    handler->BindTexture(src, 0);
    handler->ClearDisplay(display);
    handler->SetDisplayTarget(display);
    handler->Draw(this);
    return handler->PresentDisplay(display);
}

void TVCRenderPass::Process(TVCTexture2D *, TVCTexture2D *) {}

void CopyTexture(TVCTexture2D *dst, TVCTexture2D *src)
{
    if (auto handler = GetCurrentRenderHandler())
        handler->CopyTexture(dst, src);
}

bool WriteTexture(TVCTexture2D *texture, const void *data, std::uint32_t width, std::uint32_t height,
                  std::uint32_t pitch, bool flip)
{
    auto handler = GetCurrentRenderHandler();
    return handler && handler->WriteTexture(texture, data, width, height, pitch, flip);
}

// With no handler this returns false and leaves data and pitch untouched, so check the result
// before reading them.
bool MapTexture(TVCTexture2D *texture, void **data, std::uint32_t *pitch)
{
    auto handler = GetCurrentRenderHandler();
    return handler && handler->MapTexture(texture, data, pitch);
}

void UnmapTexture(TVCTexture2D *texture)
{
    if (auto handler = GetCurrentRenderHandler())
        handler->UnmapTexture(texture);
}

void ClearDisplay(TVCDisplay *display)
{
    if (auto handler = GetCurrentRenderHandler())
        handler->ClearDisplay(display);
}

bool PresentDisplay(TVCDisplay *display)
{
    auto handler = GetCurrentRenderHandler();
    return handler && handler->PresentDisplay(display);
}
