#include "GraphicsDisplay.h"

#include "X11Library.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

void *nativeResource(const char *name)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(name) : nullptr;
}

const tvc::platform::X11Library &x11()
{
    static const tvc::platform::X11Library library;
    return library;
}

// Null names the server in DISPLAY.
void *openDisplayOn(const char *name)
{
    const tvc::platform::X11Library &library = x11();
    int (*initThreads)() = nullptr;
    void *(*openDisplay)(const char *) = nullptr;
    if (!library.resolve("XInitThreads", initThreads) || !library.resolve("XOpenDisplay", openDisplay))
        return nullptr;
    // libobs uses it from its graphics thread and from the threads that make displays.
    initThreads();
    return openDisplay(name);
}

void *openOnQtServer()
{
    void *qtDisplay = nativeResource("display");
    if (!qtDisplay)
        return nullptr;
    char *(*displayString)(void *) = nullptr;
    if (!x11().resolve("XDisplayString", displayString))
        return nullptr;
    return openDisplayOn(displayString(qtDisplay));
}

std::mutex g_lock;
void *g_display = nullptr;
bool g_askedQt = false;

} // namespace

namespace tvc::platform {

void *graphicsDisplay()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!g_display && !std::exchange(g_askedQt, true))
        g_display = openOnQtServer();
    return g_display;
}

void *graphicsDisplayBeforeQt()
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!g_display)
        g_display = openDisplayOn(nullptr);
    return g_display;
}

bool screenSizeBeforeQt(unsigned &width, unsigned &height)
{
    void *display = graphicsDisplayBeforeQt();
    int (*defaultScreen)(void *) = nullptr;
    int (*displayWidth)(void *, int) = nullptr;
    int (*displayHeight)(void *, int) = nullptr;
    if (!display || !x11().resolve("XDefaultScreen", defaultScreen) || !x11().resolve("XDisplayWidth", displayWidth) ||
        !x11().resolve("XDisplayHeight", displayHeight))
        return false;
    const int screen = defaultScreen(display);
    const int w = displayWidth(display, screen);
    const int h = displayHeight(display, screen);
    if (w <= 0 || h <= 0)
        return false;
    width = unsigned(w);
    height = unsigned(h);
    return true;
}

void syncApplicationDisplay()
{
    auto *connection = static_cast<xcb_connection_t *>(nativeResource("connection"));
    if (!connection)
        return;
    // A round trip: the reply comes after everything sent before the request.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace tvc::platform
