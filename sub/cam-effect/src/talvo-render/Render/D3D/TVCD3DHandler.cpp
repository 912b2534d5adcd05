/*
 * Runs the render objects on OpenGL 4.5 over EGL, though names and log texts speak of D3D. One
 * thread owns the context, and work that touches GL is handed to it through RunOnGLThread, which
 * waits for the result. A registry maps the caller's TVCRenderObj to the GL object made for it,
 * and FindObject looks it up. The registry outlives the context: after a device loss DoRebuild
 * makes a new context and creates the registered objects again from their TVCRenderObj.
 * WriteSharedPixels works on the calling thread instead, under registryLock.
 */
#include "TVCD3DHandler.h"

#include "CommonHelpers.h"
#include "RenderLog.h"
#include "SharedFramePool.h"
#include "TVCD3DObject.h"
#include "TVCGraphicsMgr.h"
#include "TVCRenderObj.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <X11/Xlib.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kMaxConstantBuffers = 13;
// Units 0 to 15: BindTexture turns down a higher slot, and BindSampler sets each of them.
constexpr GLuint kSamplerUnits = 16;

// internal is how texels are stored, upload the channel order in client memory, and bytes the size
// of a texel there. swizzle decides what a shader sees as r, g, b and a.
struct FormatInfo {
    GLenum internal;
    GLenum upload;
    std::uint32_t bytes;
    GLint swizzle[4];
};

// Texture format codes in GL form; 0 (no format) has none.
bool formatInfo(std::int32_t code, FormatInfo *info)
{
    switch (code) {
    case 0: return false;
    case 1: *info = {GL_RGBA8, GL_RGBA, 4, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}; return true;
    // GL_ONE makes a shader read alpha as 1, whatever the fourth byte holds.
    case 3: *info = {GL_RGBA8, GL_BGRA, 4, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}}; return true;
    // The one channel is alpha: a stored 128 samples as (0, 0, 0, 0.502). Code 5 has the same
    // storage but gives it as red.
    case 4: *info = {GL_R8, GL_RED, 1, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}}; return true;
    case 5: *info = {GL_R8, GL_RED, 1, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}; return true;
    case 6: *info = {GL_RG8, GL_RG, 2, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}; return true;
    default: *info = {GL_RGBA8, GL_BGRA, 4, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}}; return true;
    }
}

GLenum topologyMode(std::int32_t topology)
{
    switch (topology) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    default: return GL_TRIANGLE_STRIP;
    }
}

std::uint32_t roundUp16(std::int64_t bytes)
{
    // Adding 15 and clearing the low four bits rounds up: 36 becomes 51, then 48, while 48 becomes
    // 63, then 48 again.
    return static_cast<std::uint32_t>((bytes + 15) & ~std::int64_t(15));
}

// A new number for each shared texture, never 0, apart from other processes' numbers.
std::uint64_t nextSharedHandle()
{
    static std::atomic<std::uint32_t> counter {0};
    // The process id sits above a 24-bit counter: process 5 starts with 5 * 16777216 + 1 =
    // 83886081. The id is not 0, so the result stays nonzero even when the low 24 bits wrap to 0.
    return (static_cast<std::uint64_t>(::getpid()) << 24) | ((++counter) & 0xFFFFFFu);
}

} // namespace

TVCD3DTexture2D::~TVCD3DTexture2D()
{
    // These names went with their context. Deleting them now could hit objects of the new context
    // that have the same numbers.
    if (orphaned)
        return;
    if (mapped)
        glUnmapNamedBuffer(pack);
    if (pack)
        glDeleteBuffers(1, &pack);
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    if (texture)
        glDeleteTextures(1, &texture);
}

TVCD3DShader::~TVCD3DShader()
{
    // This also deletes a program whose link failed, since CreateShader leaves its name in the
    // object.
    if (!orphaned && program)
        glDeleteProgram(program);
}

TVCD3DDisplay::~TVCD3DDisplay()
{
    if (!surface)
        return;
    // An orphaned display's context is gone already, and with it the binding.
    if (!orphaned && eglGetCurrentSurface(EGL_DRAW) == surface)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
    // The surface belongs to the EGL display and not to the context, so an orphaned one must be
    // destroyed too. EGL puts off destroying a surface that is still current, which is why it is
    // unbound above while the context stays current.
    eglDestroySurface(display, surface);
}

TVCD3DRenderPass::~TVCD3DRenderPass()
{
    if (orphaned)
        return;
    for (GLuint *name : {&vertexBuffer, &indexBuffer})
        if (*name)
            glDeleteBuffers(1, name);
    // A 0 in these lists holds the place of a buffer that could not be made.
    for (auto *list : {&vsBuffers, &psBuffers})
        for (GLuint &name : *list)
            if (name)
                glDeleteBuffers(1, &name);
    if (vertexArray)
        glDeleteVertexArrays(1, &vertexArray);
}

// The GL thread with its call queue, and the EGL state that lives on it.
struct TVCD3DHandler::Context {
    std::thread thread;
    // Written by the thread itself before the constructor goes on, so RunOnGLThread can read it
    // without a lock.
    std::thread::id id;
    std::mutex lock;
    std::condition_variable wake;
    // Guarded by lock, as is stopping. Calls run in the order they were queued.
    std::deque<std::function<void()>> calls;
    bool stopping = false;

    EGLDisplay display = EGL_NO_DISPLAY;
    // Stays open across a rebuild; the handler's destructor closes it.
    Display *x11 = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint linearSampler = 0;
    GLuint pointSampler = 0;
    bool blendReady = false;
    std::uint32_t boundTargetWidth = 0;

    void Loop()
    {
        for (;;) {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> guard(lock);
                wake.wait(guard, [&] { return stopping || !calls.empty(); });
                // An empty queue here means that stopping is set, so calls queued earlier still
                // run before the thread ends.
                if (calls.empty())
                    return;
                call = std::move(calls.front());
                calls.pop_front();
            }
            // Run with the lock released, so that other threads can queue calls meanwhile.
            call();
        }
    }
};

TVCD3DHandler::TVCD3DHandler() : gl(new Context)
{
    std::promise<void> started;
    // Capturing started by reference works because the constructor waits for it. The wait also
    // makes sure that id is set before RunOnGLThread first compares with it.
    gl->thread = std::thread([this, &started] {
        gl->id = std::this_thread::get_id();
        started.set_value();
        gl->Loop();
    });
    started.get_future().wait();
    RunOnGLThread([this] { graphicsMgr = std::make_unique<TVCGraphicsMgr>(); });
}

TVCD3DHandler::~TVCD3DHandler()
{
    RunOnGLThread([this] {
        {
            std::lock_guard<std::mutex> guard(registryLock);
            // Emptied on the GL thread and before DoUninitialize, because the objects' destructors
            // need the context current to delete their names.
            registry.clear();
        }
        DoUninitialize();
        if (gl->x11) {
            // The EGL display was made from the X connection, so it has to end before the
            // connection closes.
            if (gl->display != EGL_NO_DISPLAY)
                eglTerminate(gl->display);
            XCloseDisplay(gl->x11);
            gl->x11 = nullptr;
        }
    });
    {
        // Changed under the lock, so the loop cannot test the old value and then fall asleep after
        // the wake-up has passed.
        std::lock_guard<std::mutex> guard(gl->lock);
        gl->stopping = true;
    }
    gl->wake.notify_all();
    gl->thread.join();
}

void TVCD3DHandler::RunOnGLThread(const std::function<void()> &f)
{
    // A call from the GL thread itself runs at once. If it were queued, the thread would wait for
    // itself forever.
    if (std::this_thread::get_id() == gl->id) {
        f();
        return;
    }
    std::packaged_task<void()> task(f);
    std::future<void> done = task.get_future();
    {
        std::lock_guard<std::mutex> guard(gl->lock);
        // Only a reference is queued, since a packaged_task cannot be copied and std::function
        // needs a target that can. The task stays alive on this stack because the caller blocks
        // below, and for the same reason f may capture locals by reference.
        gl->calls.emplace_back([&task] { task(); });
    }
    gl->wake.notify_one();
    done.get(); // rethrows an allocation failure of f here
}

// Gives null for an uninitialised handler, an unknown object, one whose recreation failed, or one
// of another kind than T. The pointer is just a key here and is not followed. The map is changed
// on the GL thread under registryLock, so that thread may call this without the lock, while other
// threads must hold it.
template <class T> std::shared_ptr<T> TVCD3DHandler::FindObject(TVCRenderObj *object)
{
    if (!initialised || !object)
        return nullptr;
    const auto found = registry.find(object);
    return found == registry.end() ? nullptr : std::dynamic_pointer_cast<T>(found->second);
}

void TVCD3DHandler::UseWindowSystem(const std::string &x11Display)
{
    // DoInitialize reads the name, so it has to be set before Initialize.
    RunOnGLThread([&] { windowSystem = x11Display; });
}

void TVCD3DHandler::SetSharedPrefix(const std::string &prefix)
{
    RunOnGLThread([&] { sharedPrefix = prefix; });
}

void TVCD3DHandler::ForceDeviceLoss()
{
    // Makes the next DeviceLost answer yes, and PresentDisplay or MapTexture then rebuilds.
    forcedLoss = true;
}

std::size_t TVCD3DHandler::RegistrySize()
{
    std::size_t size = 0;
    RunOnGLThread([&] { size = registry.size(); });
    return size;
}

bool TVCD3DHandler::Initialize()
{
    bool ok = false;
    RunOnGLThread([&] { ok = DoInitialize(); });
    return ok;
}

bool TVCD3DHandler::DoInitialize()
{
    // DoUninitialize drops the manager, so a rebuild makes a fresh one here.
    if (!graphicsMgr)
        graphicsMgr = std::make_unique<TVCGraphicsMgr>();
    const auto &adapters = graphicsMgr->Adapters();
    const TVCAdapterEntry *chosen = nullptr;
    for (const TVCAdapterEntry &entry : adapters)
        if (entry.luidLow == luidLow && entry.luidHigh == luidHigh) {
            chosen = &entry;
            break;
        }
    // If no adapter has the wanted LUID, the first one is taken.
    if (!chosen && !adapters.empty())
        chosen = &adapters.front();
    if (!chosen) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_WARN("EnumAdapters1 fail err:0x%x, %s", code, FormatErrorText(code).c_str());
        return false;
    }
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!windowSystem.empty()) {
        // Windows are drawn through the X display's EGL: the context is made there.
        if (!gl->x11)
            gl->x11 = XOpenDisplay(windowSystem.c_str());
        gl->display = gl->x11 && getDisplay ? getDisplay(EGL_PLATFORM_X11_KHR, gl->x11, nullptr) : EGL_NO_DISPLAY;
    } else {
        // Without a window system the context sits on the chosen adapter's own EGL device, and no
        // X server is needed.
        gl->display = getDisplay ? getDisplay(EGL_PLATFORM_DEVICE_EXT, chosen->device, nullptr) : EGL_NO_DISPLAY;
    }
    if (gl->display == EGL_NO_DISPLAY || !eglInitialize(gl->display, nullptr, nullptr)) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_WARN("CreateDXGIFactory1 fail err:0x%x, %s", code, FormatErrorText(code).c_str());
        return false;
    }
    // Stored back, so that after a fallback SetAdapterLuid compares with the adapter really
    // chosen.
    luidLow = chosen->luidLow;
    luidHigh = chosen->luidHigh;
    adapterName = Utf8ToWide(chosen->description.c_str());
    RENDER_LOG_INFO("Use adatper index:%d, luid_low:%lu, luid_high:%ld", chosen->index,
                    static_cast<unsigned long>(luidLow), static_cast<long>(luidHigh));

    // EGL starts out with OpenGL ES as the current API, so desktop GL has to be bound before
    // eglCreateContext. The binding counts for this thread.
    eglBindAPI(EGL_OPENGL_API);
    // With this strategy a GPU reset loses the context and glGetGraphicsResetStatus reports it,
    // which DeviceLost relies on.
    const EGLint robust[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                             EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                             EGL_CONTEXT_OPENGL_ROBUST_ACCESS, EGL_TRUE,
                             EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY, EGL_LOSE_CONTEXT_ON_RESET, EGL_NONE};
    const EGLint plain[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    gl->context = eglCreateContext(gl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, robust);
    // A driver may refuse the robust attributes. The plain context has no reset notification, so
    // there glGetGraphicsResetStatus stays at GL_NO_ERROR and DeviceLost answers yes only after
    // ForceDeviceLoss.
    if (gl->context == EGL_NO_CONTEXT)
        gl->context = eglCreateContext(gl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, plain);
    if (gl->context == EGL_NO_CONTEXT
        || !eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl->context)) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_WARN("D3D11CreateDevice fail <0x%x, %s>", code, FormatErrorText(code).c_str());
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Major and minor version go into a hex digit each: 4.5 gives 0x4000 | 0x0500, logged as 4500.
    RENDER_LOG_INFO("Device use feature level: %x", static_cast<unsigned>((major << 12) | (minor << 8)));

    // Puts row 0 of a render target at the top and depth between 0 and 1, as in D3D.
    // MakeDisplayCurrent changes the origin for windows, and SetRenderTarget sets it back.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glCreateSamplers(1, &gl->linearSampler);
    glCreateSamplers(1, &gl->pointSampler);
    for (const auto &[sampler, filter] : {std::pair<GLuint, GLenum> {gl->linearSampler, GL_LINEAR},
                                           {gl->pointSampler, GL_NEAREST}}) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
        // Clamping makes a filter that reads past the border get the edge texel instead of the
        // opposite side.
        for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R})
            glSamplerParameteri(sampler, wrap, GL_CLAMP_TO_EDGE);
    }
    if (!gl->linearSampler || !gl->pointSampler) {
        RENDER_LOG_WARN("CreateSampler failed! <0x%x, %s>", glGetError(), FormatErrorText(glGetError()).c_str());
        return false;
    }
    // Colour is mixed by source alpha, while alpha adds up as coverage: 0.5 drawn over 0.5 gives
    // 0.5 + 0.5 * 0.5 = 0.75. Blending itself stays off until SetBlend.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
    gl->blendReady = true;
    // The rasterizer state: solid, no culling, no depth, no scissor.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    // Rows are packed without gaps. Under GL's default alignment of 4, a one-byte format 3 texels
    // wide would be read as 4 bytes a row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Set last, when the state is complete, because other threads read it through IsInitialized
    // and the Create methods test it.
    initialised = true;
    return true;
}

bool TVCD3DHandler::IsInitialized()
{
    // Read without a call to the GL thread: the render thread asks once a frame.
    return initialised.load();
}

void TVCD3DHandler::Uninitialize()
{
    RunOnGLThread([this] { DoUninitialize(); });
}

void TVCD3DHandler::DoUninitialize()
{
    // Cleared first, so that IsInitialized says no before the context starts to go.
    initialised = false;
    graphicsMgr.reset();
    // The context takes every name with it; the registry's objects keep none.
    for (auto &entry : registry)
        if (entry.second)
            entry.second->orphaned = true;
    // A second call finds no context and skips this part, as when the destructor follows
    // Uninitialize.
    if (gl->context != EGL_NO_CONTEXT) {
        if (gl->linearSampler)
            glDeleteSamplers(1, &gl->linearSampler);
        if (gl->pointSampler)
            glDeleteSamplers(1, &gl->pointSampler);
        glFinish();
        // Released first, because eglDestroyContext only marks a context that is still current.
        eglMakeCurrent(gl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(gl->display, gl->context);
    }
    gl->linearSampler = gl->pointSampler = 0;
    gl->context = EGL_NO_CONTEXT;
    gl->blendReady = false;
}

bool TVCD3DHandler::CreateObject(TVCRenderObj *object)
{
    bool ok = false;
    RunOnGLThread([&] { ok = DoCreateObject(object); });
    return ok;
}

bool TVCD3DHandler::DoCreateObject(TVCRenderObj *object)
{
    if (!initialised || !object || object->kind < 1 || object->kind > 5)
        return false;
    const auto existing = registry.find(object);
    if (existing != registry.end()) {
        std::lock_guard<std::mutex> guard(registryLock);
        // The old GL object goes before the new one is made, since a window takes one EGL surface
        // at a time. The key stays with an empty value: if creation fails, FindObject gives null,
        // and a later rebuild tries the object again.
        existing->second.reset();
    }
    std::shared_ptr<TVCD3DObject> made;
    bool ok = false;
    switch (object->kind) {
    case kRenderObjTexture2D: {
        auto texture = std::make_shared<TVCD3DTexture2D>();
        ok = CreateTexture(*texture, static_cast<TVCTexture2D *>(object));
        made = texture;
        break;
    }
    case kRenderObjShader: {
        auto shader = std::make_shared<TVCD3DShader>();
        ok = CreateShader(*shader, static_cast<TVCShader *>(object));
        made = shader;
        break;
    }
    case kRenderObjRenderPass: {
        auto pass = std::make_shared<TVCD3DRenderPass>();
        ok = CreateRenderPass(*pass, static_cast<TVCRenderPass *>(object));
        made = pass;
        break;
    }
    case kRenderObjDisplay: {
        auto display = std::make_shared<TVCD3DDisplay>();
        ok = CreateDisplay(*display, static_cast<TVCDisplay *>(object));
        made = display;
        break;
    }
    default:
        // Buffers belong to their pass.
        break;
    }
    // On failure made goes out of scope, and its destructor deletes the GL names created up to
    // that point.
    if (!ok) {
        RENDER_LOG_WARN("Create D3D Object(%s) failed !", object->Describe().c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(registryLock);
        registry[object] = made;
    }
    // Comes after the registry entry because ResizeDisplay looks the display up. It replaces the
    // size the caller gave by that of the window.
    if (object->kind == kRenderObjDisplay)
        ResizeDisplay(static_cast<TVCDisplay *>(object));
    return true;
}

bool TVCD3DHandler::CreateTexture(TVCD3DTexture2D &object, TVCTexture2D *texture)
{
    if (!texture) {
        RENDER_LOG_WARN("Intput texture params error.");
        return false;
    }
    if (texture->dynamic && texture->renderTarget) {
        RENDER_LOG_WARN("Create texture warning: dynamic and target can not be set together.");
        return false;
    }
    FormatInfo format {};
    if (!formatInfo(texture->format, &format) || texture->width == 0 || texture->height == 0 || texture->width > 16384
        || texture->height > 16384) {
        RENDER_LOG_WARN("Create Nomal Texture2D failed <0x%x, %s>", 0x0501u, FormatErrorText(0x0501).c_str());
        return false;
    }
    // Errors left by earlier calls are read off first, so the check below reports those of this
    // texture.
    while (glGetError() != GL_NO_ERROR) {
    }
    glCreateTextures(GL_TEXTURE_2D, 1, &object.texture);
    // The storage is immutable, so size and format hold for the object's whole life. MapTexture
    // relies on that when it keeps its buffer.
    glTextureStorage2D(object.texture, 1, format.internal, static_cast<GLsizei>(texture->width),
                       static_cast<GLsizei>(texture->height));
    glTextureParameteriv(object.texture, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
    if (const GLenum error = glGetError()) {
        RENDER_LOG_WARN("Create Nomal Texture2D failed <0x%x, %s>", error, FormatErrorText(error).c_str());
        return false;
    }
    object.width = texture->width;
    object.height = texture->height;
    object.uploadFormat = format.upload;
    object.bytesPerPixel = format.bytes;
    // A shared texture gets neither role: WriteTexture, ClearTexture and SetRenderTarget pass it
    // over. Its content comes through CopyTexture or WriteSharedPixels.
    object.dynamic = texture->dynamic && !texture->shared;
    object.renderTarget = texture->renderTarget && !texture->shared;
    if (object.renderTarget) {
        glCreateFramebuffers(1, &object.framebuffer);
        glNamedFramebufferTexture(object.framebuffer, GL_COLOR_ATTACHMENT0, object.texture, 0);
        if (glCheckNamedFramebufferStatus(object.framebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            RENDER_LOG_WARN("CreateRenderTargetView(Nomal) failed: %s", "framebuffer incomplete");
            return false;
        }
    }
    if (texture->shared) {
        // Each creation takes a new handle, also during a rebuild, so sharedHandle has to be read
        // again after one.
        const std::uint64_t handle = nextSharedHandle();
        object.pool = TVCSharedFramePool::Create(sharedPrefix, handle, texture->width, texture->height);
        if (!object.pool) {
            RENDER_LOG_WARN("GetSharedHandle failed: %s", "the shared frame pool could not be made");
            return false;
        }
        texture->sharedHandle = handle;
        RENDER_LOG_INFO("New output share handle: %llu", static_cast<unsigned long long>(handle));
    }
    return true;
}

bool TVCD3DHandler::CreateShader(TVCD3DShader &object, TVCShader *shader)
{
    if (!initialised)
        return false;
    GLuint stages[2] = {0, 0};
    const struct {
        const std::string *path;
        GLenum kind;
        const char *loadFailure;
        const char *compileFailure;
    } steps[2] = {{&shader->vertexPath, GL_VERTEX_SHADER, "Create vertex Shaders failed: <0x%x, %s>",
                   "CreateVertexShader failed: <0x%x, %s>"},
                  {&shader->pixelPath, GL_FRAGMENT_SHADER, "Create pixel Shaders failed:  <0x%x, %s>",
                   "CreatePixelShader failed: <0x%x, %s>"}};
    // The pixel stage is still 0 when the vertex stage fails, hence the test.
    const auto dropStages = [&] {
        for (GLuint stage : stages)
            if (stage)
                glDeleteShader(stage);
    };
    for (int i = 0; i < 2; ++i) {
        const std::string source = ReadFileText(*steps[i].path);
        if (source.empty()) {
            RENDER_LOG_WARN(steps[i].loadFailure, 2u, ("cannot read " + *steps[i].path).c_str());
            dropStages();
            return false;
        }
        stages[i] = glCreateShader(steps[i].kind);
        const char *text = source.c_str();
        const GLint length = static_cast<GLint>(source.size());
        glShaderSource(stages[i], 1, &text, &length);
        glCompileShader(stages[i]);
        GLint compiled = 0;
        glGetShaderiv(stages[i], GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            char log[1024] = {};
            glGetShaderInfoLog(stages[i], sizeof log, nullptr, log);
            RENDER_LOG_WARN(steps[i].compileFailure, 0x0502u, log);
            dropStages();
            return false;
        }
    }
    object.program = glCreateProgram();
    glAttachShader(object.program, stages[0]);
    glAttachShader(object.program, stages[1]);
    glLinkProgram(object.program);
    // A shader attached to a program is only marked for deletion here and goes when the program
    // does.
    dropStages();
    GLint linked = 0;
    glGetProgramiv(object.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[1024] = {};
        glGetProgramInfoLog(object.program, sizeof log, nullptr, log);
        RENDER_LOG_WARN("Create CreateInputLayout failed:  <0x%x, %s>", 0x0502u, log);
        return false;
    }
    return true;
}

bool TVCD3DHandler::CreateRenderPass(TVCD3DRenderPass &object, TVCRenderPass *pass)
{
    if (!initialised)
        return false;
    // Draw uses this copy, so a later change of pass->topology has no effect until the object is
    // created again.
    object.topology = pass->topology;
    const auto makeBuffer = [](const void *data, std::int64_t bytes, bool dynamic) -> GLuint {
        // Sizes up to 64 MiB are taken. 0 means no buffer, as GL does not give it out as a name.
        if (bytes <= 0 || bytes > (1 << 26))
            return 0;
        GLuint name = 0;
        glCreateBuffers(1, &name);
        glNamedBufferData(name, bytes, nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        if (data)
            glNamedBufferSubData(name, 0, bytes, data);
        return name;
    };
    for (const auto &[source, target] :
         {std::pair<TVCBuffer *, GLuint *> {pass->vertexBuffer, &object.vertexBuffer}, {pass->indexBuffer, &object.indexBuffer}}) {
        // A missing buffer is no failure and its name stays 0. Draw then does nothing if it lacks
        // the vertices, and draws without indices if it lacks those.
        if (source && source->data && source->count > 0 && source->stride > 0) {
            *target = makeBuffer(source->data, std::int64_t(source->count) * source->stride, source->dynamic);
            if (!*target)
                RENDER_LOG_WARN("Create buffer with data failed: <0x%x, %s>", 0x0505u, FormatErrorText(0x0505).c_str());
        }
    }
    for (const auto &[sources, targets] : {std::pair<std::vector<TVCBuffer> *, std::vector<GLuint> *> {&pass->vsBuffers, &object.vsBuffers},
                                           {&pass->psBuffers, &object.psBuffers}}) {
        for (const TVCBuffer &buffer : *sources) {
            // std140 blocks: sizes in whole 16-byte units.
            const std::int64_t bytes = std::int64_t(buffer.count) * buffer.stride;
            GLuint name = 0;
            if (bytes > 0) {
                // The buffer is rounded up, but only the caller's bytes are copied: a 36-byte
                // block goes into 48 bytes, and the last 12 stay undefined.
                name = makeBuffer(nullptr, roundUp16(bytes), true);
                if (name && buffer.data)
                    glNamedBufferSubData(name, 0, bytes, buffer.data);
            }
            if (!name)
                RENDER_LOG_WARN("Create Buffer failed : <0x%x, %s>", 0x0505u, FormatErrorText(0x0505).c_str());
            // A 0 is stored too, so index i here matches index i in the pass, which UpdateBuffers
            // and the binding numbers in Draw need.
            targets->push_back(name);
        }
    }
    glCreateVertexArrays(1, &object.vertexArray);
    glEnableVertexArrayAttrib(object.vertexArray, 0);
    glEnableVertexArrayAttrib(object.vertexArray, 1);
    // A vertex is two floats at byte 0 and two at byte 8, both read from binding point 0. Draw
    // attaches the buffer there with the pass's stride.
    glVertexArrayAttribFormat(object.vertexArray, 0, 2, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribFormat(object.vertexArray, 1, 2, GL_FLOAT, GL_FALSE, 8);
    glVertexArrayAttribBinding(object.vertexArray, 0, 0);
    glVertexArrayAttribBinding(object.vertexArray, 1, 0);
    return true;
}

void TVCD3DHandler::ReleaseObject(TVCRenderObj *object)
{
    RunOnGLThread([&] {
        std::lock_guard<std::mutex> guard(registryLock);
        // Erasing drops the registry's reference on the GL thread, where the names can be deleted.
        // DoRebuild follows the keys as pointers, so an object must be released here before its
        // memory goes.
        registry.erase(object);
    });
}

bool TVCD3DHandler::CreateDisplay(TVCD3DDisplay &object, TVCDisplay *display)
{
    if (!initialised)
        return false;
    // Windows need the X connection that DoInitialize opens when a window system is set; a context
    // made on a device has none.
    if (!gl->x11 || !display->window) {
        RENDER_LOG_WARN("Create CreateSwapChain failed: <0x%x, %s>", 0x300Bu, FormatErrorText(0x300B).c_str());
        return false;
    }
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(gl->display, attributes, &config, 1, &count) || count < 1) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_WARN("Create CreateSwapChain failed: <0x%x, %s>", code, FormatErrorText(code).c_str());
        return false;
    }
    // The field carries an X window id in a pointer-sized value, not an address.
    const auto window = static_cast<EGLNativeWindowType>(reinterpret_cast<std::uintptr_t>(display->window));
    EGLSurface surface = eglCreateWindowSurface(gl->display, config, window, nullptr);
    if (surface == EGL_NO_SURFACE) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_WARN("Create CreateSwapChain failed: <0x%x, %s>", code, FormatErrorText(code).c_str());
        return false;
    }
    object.display = gl->display;
    object.surface = surface;
    // Kept for the destructor, which needs it to unbind the surface without losing the context.
    object.context = gl->context;
    RENDER_LOG_INFO("TVCD3DHandler Resize Display (%d * %d)", display->width, display->height);
    return true;
}

bool TVCD3DHandler::MakeDisplayCurrent(TVCDisplay *display)
{
    auto object = FindObject<TVCD3DDisplay>(display);
    // The same context moves to the window's surface, so textures and programs remain usable, and
    // it stays there after the call.
    if (!object || !eglMakeCurrent(gl->display, object->surface, object->surface, gl->context))
        return false;
    // SetRenderTarget may have left a texture's framebuffer bound; 0 stands for the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A context first made current without a surface draws into no buffer of a window.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    // A window's row 0 is its bottom: draw there with GL's own orientation.
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    return true;
}

void TVCD3DHandler::ResizeDisplay(TVCDisplay *display)
{
    RunOnGLThread([&] {
        if (!display || !gl->x11 || !display->window || !FindObject<TVCD3DDisplay>(display))
            return;
        // The window surface follows its X window; the display takes the window's size and a
        // viewport over all of it.
        XWindowAttributes attributes {};
        const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(display->window));
        if (!XGetWindowAttributes(gl->x11, window, &attributes) || attributes.width <= 0 || attributes.height <= 0) {
            RENDER_LOG_WARN("TVCD3DHandler SwapChain GetBuffer failed");
            return;
        }
        // With the size unchanged nothing is written, so a viewport that differs from the window
        // is kept until the window is resized.
        if (attributes.width == display->width && attributes.height == display->height)
            return;
        display->width = display->viewportWidth = attributes.width;
        display->height = display->viewportHeight = attributes.height;
        RENDER_LOG_INFO("TVCD3DHandler Resize Display (%d * %d)", display->width, display->height);
    });
}

void TVCD3DHandler::ClearDisplay(TVCDisplay *display)
{
    RunOnGLThread([&] {
        if (!MakeDisplayCurrent(display))
            return;
        glViewport(0, 0, display->width, display->height);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    });
}

bool TVCD3DHandler::PresentDisplay(TVCDisplay *display)
{
    bool result = false;
    RunOnGLThread([&] {
        if (!initialised) {
            result = false;
            return;
        }
        if (auto object = FindObject<TVCD3DDisplay>(display))
            eglSwapBuffers(gl->display, object->surface);
        // The window's surface is let go before a rebuild makes a new one for the window.
        if (DeviceLost()) {
            // The result is false even when the rebuild succeeds, because this frame went with the
            // old context.
            HandleDeviceLoss();
            result = false;
            return;
        }
        result = true;
    });
    return result;
}

void TVCD3DHandler::ClearTexture(TVCTexture2D *texture)
{
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DTexture2D>(texture);
        if (!object || !object->renderTarget)
            return;
        const GLfloat zero[4] = {0, 0, 0, 0};
        // Clears to transparent black through the framebuffer's name and leaves the bound target
        // alone.
        glClearNamedFramebufferfv(object->framebuffer, GL_COLOR, 0, zero);
    });
}

void TVCD3DHandler::CopyTexture(TVCTexture2D *destination, TVCTexture2D *source)
{
    RunOnGLThread([&] {
        auto to = FindObject<TVCD3DTexture2D>(destination);
        auto from = FindObject<TVCD3DTexture2D>(source);
        // glCopyImageSubData copies raw texels and cannot scale, so with unequal sizes the
        // destination is left as it is.
        if (!to || !from || to->width != from->width || to->height != from->height)
            return;
        glCopyImageSubData(from->texture, GL_TEXTURE_2D, 0, 0, 0, 0, to->texture, GL_TEXTURE_2D, 0, 0, 0, 0,
                           static_cast<GLsizei>(from->width), static_cast<GLsizei>(from->height), 1);
        // Only marked here: Flush does the readback, so several copies between two flushes cost
        // one.
        if (to->pool)
            to->poolDirty = true;
    });
}

bool TVCD3DHandler::WriteTexture(TVCTexture2D *texture, const void *data, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t pitch, bool flip)
{
    bool ok = false;
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DTexture2D>(texture);
        if (!object || !data || width != object->width || height != object->height)
            return;
        if (!object->dynamic) {
            RENDER_LOG_WARN("Failed to map texture <0x%x, %s>", 0x0502u, FormatErrorText(0x0502).c_str());
            return;
        }
        const std::uint32_t rowPitch = width * object->bytesPerPixel;
        // For 100 BGRA texels rowPitch is 400, and a pitch of 512 has 112 bytes of padding that
        // are skipped. With a pitch below rowPitch the rest of each row stays 0.
        const std::uint32_t n = pitch < rowPitch ? pitch : rowPitch;
        const auto *src = static_cast<const std::uint8_t *>(data);
        std::vector<std::uint8_t> rows;
        const std::uint8_t *upload = src;
        // Tight data in the right order goes to GL directly. Other data is repacked, since the
        // upload expects rows without gaps.
        if (flip || pitch != rowPitch) {
            rows.assign(static_cast<std::size_t>(rowPitch) * height, 0);
            for (std::uint32_t y = 0; y < height; ++y) {
                // With flip and a height of 4, rows 0, 1, 2, 3 come from source rows 3, 2, 1, 0.
                const std::uint32_t from = flip ? height - 1 - y : y;
                std::memcpy(rows.data() + static_cast<std::size_t>(y) * rowPitch,
                            src + static_cast<std::size_t>(from) * pitch, n);
            }
            upload = rows.data();
        }
        // GL has taken the pixels when this returns, so rows and the caller's data may go
        // afterwards.
        glTextureSubImage2D(object->texture, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                            object->uploadFormat, GL_UNSIGNED_BYTE, upload);
        ok = true;
    });
    return ok;
}

bool TVCD3DHandler::MapTexture(TVCTexture2D *texture, void **data, std::uint32_t *pitch)
{
    bool ok = false;
    RunOnGLThread([&] {
        // Cleared first, so a failed call leaves null and 0 behind.
        if (data)
            *data = nullptr;
        if (pitch)
            *pitch = 0;
        auto object = FindObject<TVCD3DTexture2D>(texture);
        // One mapping at a time: a second call fails until UnmapTexture.
        if (!object || object->mapped)
            return;
        const std::uint32_t rowPitch = object->width * object->bytesPerPixel;
        const GLsizeiptr size = static_cast<GLsizeiptr>(rowPitch) * object->height;
        if (!object->pack) {
            glCreateBuffers(1, &object->pack);
            glNamedBufferData(object->pack, size, nullptr, GL_STREAM_READ);
        }
        // While a pack buffer is bound, the nullptr below means offset 0 in it. It has to be
        // unbound again, or Flush would have its pixel pointer taken for an offset.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, object->pack);
        glGetTextureImage(object->texture, 0, object->uploadFormat, GL_UNSIGNED_BYTE, static_cast<GLsizei>(size), nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        if (DeviceLost()) {
            // The rebuild puts a new texture without these pixels into the registry, so the map
            // fails. The old object is marked orphaned and frees no names when this reference
            // ends.
            HandleDeviceLoss();
            return;
        }
        // Waits until the readback is done. The pointer holds until UnmapTexture, the texture's
        // release or a rebuild.
        void *mapped = glMapNamedBufferRange(object->pack, 0, size, GL_MAP_READ_BIT);
        if (!mapped) {
            const GLenum error = glGetError();
            RENDER_LOG_WARN("Fail map <0x%x, %s>", error, FormatErrorText(error).c_str());
            return;
        }
        object->mapped = true;
        if (data)
            *data = mapped;
        if (pitch)
            *pitch = rowPitch;
        ok = true;
    });
    return ok;
}

void TVCD3DHandler::UnmapTexture(TVCTexture2D *texture)
{
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DTexture2D>(texture);
        if (!object || !object->mapped)
            return;
        glUnmapNamedBuffer(object->pack);
        object->mapped = false;
    });
}

void TVCD3DHandler::SetRenderTarget(TVCTexture2D *texture)
{
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DTexture2D>(texture);
        // For a texture that cannot be drawn to, the earlier target stays bound.
        if (!object || !object->framebuffer)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, object->framebuffer);
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        glViewport(0, 0, static_cast<GLsizei>(object->width), static_cast<GLsizei>(object->height));
    });
}

void TVCD3DHandler::SetDisplayTarget(TVCDisplay *display)
{
    RunOnGLThread([&] {
        if (!MakeDisplayCurrent(display))
            return;
        // Centred in the window; halves of a negative difference wrap as unsigned numbers do.
        const std::uint32_t x = (static_cast<std::uint32_t>(display->width) - static_cast<std::uint32_t>(display->viewportWidth)) / 2;
        const std::uint32_t y = (static_cast<std::uint32_t>(display->height) - static_cast<std::uint32_t>(display->viewportHeight)) / 2;
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), display->viewportWidth, display->viewportHeight);
    });
}

bool TVCD3DHandler::BindTexture(TVCTexture2D *texture, std::uint32_t slot)
{
    bool ok = false;
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DTexture2D>(texture);
        if (!object || slot >= kSamplerUnits)
            return;
        glBindTextureUnit(slot, object->texture);
        ok = true;
    });
    return ok;
}

void TVCD3DHandler::BindSampler(std::uint32_t sampler)
{
    if (!initialised || registry.empty() || !sampler)
        return;
    // A bound sampler object overrides the filter settings of the texture itself, so the choice
    // holds for whichever slot a pass uses.
    for (GLuint unit = 0; unit < kSamplerUnits; ++unit)
        glBindSampler(unit, sampler);
}

void TVCD3DHandler::UseLinearSampler()
{
    RunOnGLThread([this] { BindSampler(gl->linearSampler); });
}

void TVCD3DHandler::UsePointSampler()
{
    RunOnGLThread([this] { BindSampler(gl->pointSampler); });
}

void TVCD3DHandler::UpdateBuffers(TVCRenderPass *pass)
{
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DRenderPass>(pass);
        if (!object)
            return;
        // Buffers that are not dynamic keep the data from creation. A dynamic one must not have
        // grown since then, as GL refuses a write past the buffer's end and keeps the old content.
        if (pass->vertexBuffer && pass->vertexBuffer->dynamic && object->vertexBuffer && pass->vertexBuffer->data)
            glNamedBufferSubData(object->vertexBuffer, 0,
                                 std::int64_t(pass->vertexBuffer->count) * pass->vertexBuffer->stride,
                                 pass->vertexBuffer->data);
        for (const auto &[sources, names] : {std::pair<std::vector<TVCBuffer> *, std::vector<GLuint> *> {&pass->vsBuffers, &object->vsBuffers},
                                             {&pass->psBuffers, &object->psBuffers}}) {
            // Both sizes limit the loop: a block added to the pass after creation has no GL buffer
            // yet.
            for (std::size_t i = 0; i < sources->size() && i < names->size(); ++i) {
                const TVCBuffer &buffer = (*sources)[i];
                if (buffer.dynamic && (*names)[i] && buffer.data)
                    glNamedBufferSubData((*names)[i], 0, std::int64_t(buffer.count) * buffer.stride, buffer.data);
            }
        }
    });
}

void TVCD3DHandler::Draw(TVCRenderPass *pass)
{
    RunOnGLThread([&] {
        auto object = FindObject<TVCD3DRenderPass>(pass);
        if (!object || !object->vertexBuffer || !pass->vertexBuffer)
            return;
        // Looked up for each draw and not kept in the pass object, so a rebuild can create shaders
        // and passes in any order.
        auto shader = FindObject<TVCD3DShader>(pass->shader);
        if (!shader)
            return;
        glBindVertexArray(object->vertexArray);
        glVertexArrayVertexBuffer(object->vertexArray, 0, object->vertexBuffer, 0, pass->vertexBuffer->stride);
        glVertexArrayElementBuffer(object->vertexArray, object->indexBuffer);
        glUseProgram(shader->program);
        // One running binding number: vertex-stage blocks first, then pixel-stage ones, 0 to 12.
        GLuint binding = 0;
        // With one vertex block and two pixel blocks, the vertex block gets 0 and the pixel blocks
        // get 1 and 2.
        for (const auto *names : {&object->vsBuffers, &object->psBuffers})
            for (GLuint name : *names) {
                if (binding >= kMaxConstantBuffers)
                    break;
                if (name)
                    glBindBufferBase(GL_UNIFORM_BUFFER, binding, name);
                // A missing buffer still uses up its number, so the blocks after it keep theirs.
                ++binding;
            }
        // Indices are read as 32-bit values, so the index buffer has to hold that type.
        if (object->indexBuffer && pass->indexBuffer)
            glDrawElements(topologyMode(object->topology), pass->indexBuffer->count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(topologyMode(object->topology), 0, pass->vertexBuffer->count);
        glBindVertexArray(0);
    });
}

bool TVCD3DHandler::DeviceLost()
{
    // Reading the request also clears it, so one ForceDeviceLoss causes one rebuild and not one at
    // each check.
    if (forcedLoss.exchange(false))
        return true;
    return initialised && glGetGraphicsResetStatus() != GL_NO_ERROR;
}

bool TVCD3DHandler::HandleDeviceLoss()
{
    RENDER_LOG_INFO("TVCD3DHandler Device Removed/Reset<0x%x, %s>", 0x0507u, FormatErrorText(0x0507).c_str());
    const bool rebuilt = DoRebuild();
    RENDER_LOG_INFO(rebuilt ? "TVCD3DHandler Rebuild succeed" : "TVCD3DHandler Rebuild failed");
    return rebuilt;
}

bool TVCD3DHandler::_Rebuild()
{
    bool ok = false;
    RunOnGLThread([&] { ok = DoRebuild(); });
    return ok;
}

bool TVCD3DHandler::DoRebuild()
{
    // The registry keeps its keys through this, and they are the list of what to create again.
    DoUninitialize();
    RENDER_LOG_INFO("_Rebuild Uninitialize");
    if (!DoInitialize()) {
        RENDER_LOG_INFO("_Rebuild Initialize failed");
        return false;
    }
    RENDER_LOG_INFO("_Rebuild Initialize succeed.");
    std::vector<TVCRenderObj *> objects;
    // The keys are copied because DoCreateObject writes to the registry during the walk.
    objects.reserve(registry.size());
    for (const auto &entry : registry)
        objects.push_back(entry.first);
    for (TVCRenderObj *object : objects) {
        if (!DoCreateObject(object)) {
            // One failure takes the handler out of use: FindObject then gives null, so drawing
            // calls do nothing instead of working with half the objects.
            initialised = false;
            return false;
        }
    }
    return true;
}

void TVCD3DHandler::Flush()
{
    RunOnGLThread([this] {
        if (!initialised)
            return;
        // Shared textures copied into since the last flush go out to their pool.
        for (auto &entry : registry) {
            auto texture = std::dynamic_pointer_cast<TVCD3DTexture2D>(entry.second);
            if (!texture || !texture->pool || !texture->poolDirty)
                continue;
            std::int32_t slot = 0;
            std::uint8_t *pixels = texture->pool->BeginWrite(&slot);
            const GLsizei size = static_cast<GLsizei>(texture->pool->Pitch() * texture->height);
            // A read into client memory returns when the pixels are there, so the slot is filled
            // before EndWrite.
            glGetTextureImage(texture->texture, 0, GL_BGRA, GL_UNSIGNED_BYTE, size, pixels);
            texture->pool->EndWrite(slot);
            texture->poolDirty = false;
        }
        glFlush();
    });
}

bool TVCD3DHandler::WriteSharedPixels(TVCTexture2D *texture,
                                      const std::function<bool(std::uint8_t *pixels, std::uint32_t pitch)> &write)
{
    // Only the pool is kept beyond the lock: the texture object (its GL names) is freed only by
    // the GL thread, which takes the lock to drop it.
    std::shared_ptr<TVCSharedFramePool> pool;
    {
        std::lock_guard<std::mutex> guard(registryLock);
        const auto object = FindObject<TVCD3DTexture2D>(texture);
        if (!object || !object->pool)
            return false;
        pool = object->pool;
    }
    std::int32_t slot = 0;
    std::uint8_t *pixels = pool->BeginWrite(&slot);
    // Runs on the calling thread without registryLock, so slow writing does not hold up the GL
    // thread. The shared_ptr keeps the pool alive even if the texture is released meanwhile.
    const bool ok = write(pixels, pool->Pitch());
    // A failed write leaves the slot as it was for readers: published, but not the latest.
    pool->EndWrite(slot, ok);
    if (ok) {
        std::lock_guard<std::mutex> guard(registryLock);
        const auto object = FindObject<TVCD3DTexture2D>(texture);
        // The texture may have been released or rebuilt during the write. If the pool is still the
        // same, clearing the flag keeps the next Flush from putting an earlier copied picture over
        // these pixels.
        if (object && object->pool == pool)
            object->poolDirty = false;
    }
    return ok;
}

bool TVCD3DHandler::SetAdapterLuid(std::uint32_t low, std::int32_t high)
{
    bool changed = false;
    RunOnGLThread([&] {
        if (low == luidLow && high == luidHigh)
            return;
        RENDER_LOG_INFO("Adapter luid changed, low_part:from [%lu] to [%lu], high_part: from [%ld] to [%ld]",
                        static_cast<unsigned long>(luidLow), static_cast<unsigned long>(low),
                        static_cast<long>(luidHigh), static_cast<long>(high));
        // Only stored here: the running context stays on its adapter until DoInitialize runs
        // again, for instance through _Rebuild.
        luidLow = low;
        luidHigh = high;
        changed = true;
    });
    return changed;
}

void TVCD3DHandler::SetBlend(bool enable)
{
    RunOnGLThread([&] {
        if (!initialised)
            return;
        // Blending is state of the context, so after a rebuild it is off again.
        if (enable)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    });
}

std::string TVCD3DHandler::GetVideoAdapterName()
{
    std::string name;
    // The name is empty after Uninitialize, which drops the manager.
    RunOnGLThread([&] { name = graphicsMgr ? graphicsMgr->GetFirstAdapterName() : std::string(); });
    return name;
}
