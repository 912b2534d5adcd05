/*
 * Finds the EGL devices that can carry an OpenGL 4.5 core context and records what identifies each
 * one. The constructor runs ListAdapters, which probes every returned device with a temporary
 * context and keeps those that report a renderer name. DescribeOutputs reads the monitor layout
 * from the X server separately, and the same text goes into each entry. The getters read the
 * finished list, which is not refreshed afterwards.
 */
#include "TVCGraphicsMgr.h"

#include "RenderLog.h"
#include "TVCRenderHandler.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

namespace {

// 32-bit FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^32.
// Iterating as unsigned char keeps bytes above 127 from being sign-extended into the upper bits of
// the hash.
std::uint32_t fnv1a(const std::string &text)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// GL_RENDERER of a device, through a short-lived surfaceless context; empty when none can be made.
std::string rendererOf(EGLDeviceEXT device)
{
    // Extension entry points are looked up at run time, and a null pointer means the device cannot
    // be probed.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay)
        return {};
    EGLDisplay display = getDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return {};
    std::string name;
    // The probe context is made current only if the thread has none, so a caller's context is
    // never displaced. With one already current the name stays empty, and ListAdapters then skips
    // the device.
    const EGLContext previous = eglGetCurrentContext();
    // eglCreateContext makes a context for the API bound on this thread, which is OpenGL ES until
    // this call selects desktop OpenGL.
    eglBindAPI(EGL_OPENGL_API);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context != EGL_NO_CONTEXT && previous == EGL_NO_CONTEXT
        && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const auto *text = reinterpret_cast<const char *>(glGetString(GL_RENDERER)))
            name = text;
        // The name has been copied by now. Releasing the context first lets eglDestroyContext free
        // it at once; a context that is still current is only marked for deletion.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context != EGL_NO_CONTEXT)
        eglDestroyContext(display, context);
    return name;
}

} // namespace

TVCGraphicsMgr::TVCGraphicsMgr()
{
    ListAdapters();
}

// An empty list also gives 0, which is a valid index too, so callers that must tell the two apart
// should check Adapters().
std::int32_t TVCGraphicsMgr::GetFirstAdapterIndex() const
{
    return adapters.empty() ? 0 : adapters.front().index;
}

std::string TVCGraphicsMgr::GetFirstAdapterName() const
{
    return adapters.empty() ? std::string() : adapters.front().description;
}

std::string TVCGraphicsMgr::DescribeOutputs()
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return {};
    Display *x = XOpenDisplay(name);
    if (!x)
        return {};
    std::string text;
    int event = 0, error = 0;
    if (XRRQueryExtension(x, &event, &error)) {
        // The "Current" variant returns the configuration the X server already holds, without the
        // slow hardware probe of XRRGetScreenResources.
        if (XRRScreenResources *resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x))) {
            for (int j = 0; j < resources->noutput; ++j) {
                XRROutputInfo *output = XRRGetOutputInfo(x, resources, resources->outputs[j]);
                if (!output)
                    continue;
                // An output that drives no screen area has no CRTC. It is still listed, with zero
                // position and size and attached = 0, even if a monitor is plugged in.
                XRRCrtcInfo *crtc = output->crtc ? XRRGetCrtcInfo(x, resources, output->crtc) : nullptr;
                const bool attached = crtc && output->connection == RR_Connected;
                // A 1920x1080 monitor at the origin as first output gives "(1) pos = {0, 0} size =
                // {1920, 1080} attached = 1 ". The number follows the output's place in the
                // resources, so a skipped output leaves a gap.
                text += "(" + std::to_string(j + 1) + ") pos = {" + std::to_string(crtc ? crtc->x : 0) + ", "
                        + std::to_string(crtc ? crtc->y : 0) + "} size = {" + std::to_string(crtc ? crtc->width : 0)
                        + ", " + std::to_string(crtc ? crtc->height : 0) + "} attached = " + (attached ? "1" : "0")
                        + " ";
                if (crtc)
                    XRRFreeCrtcInfo(crtc);
                XRRFreeOutputInfo(output);
            }
            XRRFreeScreenResources(resources);
        }
    }
    XCloseDisplay(x);
    return text;
}

void TVCGraphicsMgr::ListAdapters()
{
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (!queryDevices || !queryString) {
        RENDER_LOG_ERROR("Failed to list EGL devices, 0x%x <%s>", static_cast<unsigned>(eglGetError()),
                         FormatErrorText(static_cast<std::uint32_t>(eglGetError())).c_str());
        return;
    }
    // At most 16 devices are considered; count receives how many were written.
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!queryDevices(16, devices, &count)) {
        const auto code = static_cast<std::uint32_t>(eglGetError());
        RENDER_LOG_ERROR("Failed to list EGL devices, 0x%x <%s>", code, FormatErrorText(code).c_str());
        return;
    }
    const std::string outputs = DescribeOutputs();
    for (EGLint i = 0; i < count; ++i) {
        const std::string description = rendererOf(devices[i]);
        if (description.empty())
            continue;
        const char *extensions = queryString(devices[i], EGL_EXTENSIONS);
        const char *node = queryString(devices[i], EGL_DRM_DEVICE_FILE_EXT);
        TVCAdapterEntry entry;
        // This is the position in EGL's list, not in adapters: if device 0 is skipped, the first
        // entry has index 1.
        entry.index = i;
        entry.description = description;
        entry.outputs = outputs;
        // Stable for the same device: its renderer and device node, never 0.
        entry.luidLow = fnv1a(description + "|" + (node ? node : "") + "|" + (extensions ? extensions : "")) | 1u;
        entry.luidHigh = 0;
        entry.device = devices[i];
        RENDER_LOG_INFO("EnumAdapter: %d : %s, Dedicated VRAM: %lld, SharedVRAM: %lld", i, description.c_str(), 0LL,
                        0LL);
        RENDER_LOG_INFO("Monitors:%s", outputs.c_str());
        adapters.push_back(entry);
    }
}
