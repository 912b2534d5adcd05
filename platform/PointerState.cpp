/*
 * Answers whether the left mouse button is up, from a replaceable query when one is set and
 * otherwise from the X server's button mask. The query sits in one global that setter and reader
 * both reach under the same mutex. Wherever the server cannot be asked, the answer is "up".
 */
#include "PointerState.h"

#include "X11Library.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

// Only the types of Xlib: its functions are looked up at run time.
#include <X11/Xlib.h>

#include <mutex>

namespace {

std::mutex g_queryLock;
std::function<bool()> g_query;

bool serverLeftButtonUp()
{
    using QueryPointerFunc = Bool (*)(Display *, Window, Window *, Window *, int *, int *, int *, int *, unsigned int *);
    using DefaultRootWindowFunc = Window (*)(Display *);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<Display *>(native ? native->nativeResourceForIntegration("display") : nullptr);
    if (!display)
        return true;
    const tvc::platform::X11Library library;
    QueryPointerFunc queryPointer = nullptr;
    DefaultRootWindowFunc rootWindow = nullptr;
    if (!library.resolve("XQueryPointer", queryPointer) || !library.resolve("XDefaultRootWindow", rootWindow))
        return true;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // XQueryPointer returns False when the pointer is on another X screen than the given root
    // window; that also counts as up.
    if (!queryPointer(display, rootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return true;
    return (mask & Button1Mask) == 0;
}

} // namespace

namespace tvc::platform {

void setLeftButtonUpQuery(std::function<bool()> query)
{
    std::lock_guard<std::mutex> lock(g_queryLock);
    g_query = std::move(query);
}

} // namespace tvc::platform

bool tvc_is_left_button_up()
{
    // Calling a copy after the lock is released lets the query itself call setLeftButtonUpQuery
    // without deadlocking, and a replacement made meanwhile cannot destroy the function while it
    // runs.
    std::function<bool()> query;
    {
        std::lock_guard<std::mutex> lock(g_queryLock);
        query = g_query;
    }
    return query ? query() : serverLeftButtonUp();
}
