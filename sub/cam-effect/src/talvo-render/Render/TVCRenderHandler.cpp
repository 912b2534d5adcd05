/*
 * Keeps the one process-wide render handler behind a mutex, supplies the base class's default
 * adapter getters, and turns graphics error codes into names. Callers take a shared pointer to the
 * current handler for each use, so replacing it never destroys a handler that somebody is still
 * calling.
 */
#include "TVCRenderHandler.h"

#include <mutex>

namespace {

std::mutex currentLock;
std::shared_ptr<TVCRenderHandler> current;

} // namespace

TVCRenderHandler::~TVCRenderHandler() = default;

// Until a derived handler sets the fields, this gives their initial 0xFFFFFFFF and 0x7FFFFFFF.
void TVCRenderHandler::GetAdapterLuid(std::uint32_t &low, std::int32_t &high)
{
    low = luidLow;
    high = luidHigh;
}

std::u16string TVCRenderHandler::GetAdapterName()
{
    return adapterName;
}

std::shared_ptr<TVCRenderHandler> GetCurrentRenderHandler()
{
    std::lock_guard<std::mutex> guard(currentLock);
    return current;
}

void SetCurrentRenderHandler(std::shared_ptr<TVCRenderHandler> handler)
{
    // Declared before the guard's scope so that it outlives the lock: a handler destructor that
    // reached GetCurrentRenderHandler under the lock would lock this non-recursive mutex twice.
    std::shared_ptr<TVCRenderHandler> old;
    {
        std::lock_guard<std::mutex> guard(currentLock);
        old = std::move(current);
        current = std::move(handler);
    }
    // The old handler ends here, outside the lock.
}

// One switch serves both APIs because their code ranges do not overlap. EGL_SUCCESS (0x3000) gives
// the empty string too.
std::string FormatErrorText(std::uint32_t code)
{
    switch (code) {
    case 0x0500: return "GL_INVALID_ENUM";
    case 0x0501: return "GL_INVALID_VALUE";
    case 0x0502: return "GL_INVALID_OPERATION";
    case 0x0503: return "GL_STACK_OVERFLOW";
    case 0x0504: return "GL_STACK_UNDERFLOW";
    case 0x0505: return "GL_OUT_OF_MEMORY";
    case 0x0506: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case 0x0507: return "GL_CONTEXT_LOST";
    case 0x8253: return "GL_GUILTY_CONTEXT_RESET";
    case 0x8254: return "GL_INNOCENT_CONTEXT_RESET";
    case 0x8255: return "GL_UNKNOWN_CONTEXT_RESET";
    case 0x3001: return "EGL_NOT_INITIALIZED";
    case 0x3002: return "EGL_BAD_ACCESS";
    case 0x3003: return "EGL_BAD_ALLOC";
    case 0x3004: return "EGL_BAD_ATTRIBUTE";
    case 0x3005: return "EGL_BAD_CONFIG";
    case 0x3006: return "EGL_BAD_CONTEXT";
    case 0x3007: return "EGL_BAD_CURRENT_SURFACE";
    case 0x3008: return "EGL_BAD_DISPLAY";
    case 0x3009: return "EGL_BAD_MATCH";
    case 0x300A: return "EGL_BAD_NATIVE_PIXMAP";
    case 0x300B: return "EGL_BAD_NATIVE_WINDOW";
    case 0x300C: return "EGL_BAD_PARAMETER";
    case 0x300D: return "EGL_BAD_SURFACE";
    case 0x300E: return "EGL_CONTEXT_LOST";
    default: return {};
    }
}
