#include "GraphicsDisplay.h"

#include "X11Library.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace {

void *nativeResource(const char *name)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native ? native->nativeResourceForIntegration(name) : nullptr;
}

void *openOnQtServer()
{
    void *qtDisplay = nativeResource("display");
    if (!qtDisplay)
        return nullptr;
    static const tvc::platform::X11Library library;
    int (*initThreads)() = nullptr;
    char *(*displayString)(void *) = nullptr;
    void *(*openDisplay)(const char *) = nullptr;
    if (!library.resolve("XInitThreads", initThreads) || !library.resolve("XDisplayString", displayString)
        || !library.resolve("XOpenDisplay", openDisplay))
        return nullptr;
    // libobs uses it from its graphics thread and from the threads that make displays.
    initThreads();
    return openDisplay(displayString(qtDisplay));
}

} // namespace

namespace tvc::platform {

void *graphicsDisplay()
{
    static std::once_flag opened;
    static void *display = nullptr;
    std::call_once(opened, []() { display = openOnQtServer(); });
    return display;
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
