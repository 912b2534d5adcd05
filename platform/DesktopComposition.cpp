/*
 * Sets or removes a window property that asks the compositor to leave a window alone, through Xlib
 * functions found at run time. The first call loads the library and four functions into one shared
 * entry, and later calls reuse it. A failed look-up is remembered until the test hook resets it.
 * The state has no lock, so all calls must come from the main thread.
 */
#include "DesktopComposition.h"

#include "X11Library.h"

#include <QCoreApplication>

#include <memory>
#include <string>

// Only the types and constants of Xlib: its functions are looked up at run time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tvc::platform {

namespace {

using InternAtomFunc = Atom (*)(Display *, const char *, Bool);
using ChangePropertyFunc = int (*)(Display *, Window, Atom, Atom, int, int, const unsigned char *, int);
using DeletePropertyFunc = int (*)(Display *, Window, Atom);
using FlushFunc = int (*)(Display *);

struct X11Entry {
    std::unique_ptr<X11Library> library;
    InternAtomFunc internAtom = nullptr;
    ChangePropertyFunc changeProperty = nullptr;
    DeletePropertyFunc deleteProperty = nullptr;
    FlushFunc flush = nullptr;
};

// Main thread only, like the windows it serves.
X11Entry entry;
bool lookupFailed = false;
int lookups = 0;
std::string libraryName = "libX11.so.6";

void closeEntry()
{
    // Replaces library and function pointers together, so no pointer into a released library stays
    // in use.
    entry = X11Entry();
}

bool loadEntry()
{
    if (entry.library)
        return true;
    if (lookupFailed)
        return false;
    ++lookups;

    // Filled as a local first: if one function is missing, the shared entry stays empty instead of
    // half set.
    X11Entry loaded;
    loaded.library = std::make_unique<X11Library>(libraryName.c_str());
    if (!loaded.library->resolve("XInternAtom", loaded.internAtom) ||
        !loaded.library->resolve("XChangeProperty", loaded.changeProperty) ||
        !loaded.library->resolve("XDeleteProperty", loaded.deleteProperty) ||
        !loaded.library->resolve("XFlush", loaded.flush)) {
        // Kept so that later calls return at once instead of searching for the library again.
        lookupFailed = true;
        return false;
    }
    entry = std::move(loaded);
    // The library reference is given back with the application.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QObject::destroyed, []() { closeEntry(); });
    return true;
}

} // namespace

bool setCompositorBypass(void *display, const std::vector<unsigned long> &windows, bool bypass)
{
    if (!loadEntry() || !display)
        return false;
    auto *dpy = static_cast<Display *>(display);
    const Atom hint = entry.internAtom(dpy, "_NET_WM_BYPASS_COMPOSITOR", False);
    if (hint == None)
        return false;
    // Xlib takes format 32 data as an array of C longs, 8 bytes each on 64-bit systems, so a
    // 32-bit integer here would be read past its end.
    const long value = 1;
    for (unsigned long window : windows) {
        if (bypass)
            entry.changeProperty(dpy, window, hint, XA_CARDINAL, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char *>(&value), 1);
        else
            entry.deleteProperty(dpy, window, hint);
    }
    // Xlib queues requests in the client; without the flush the hint could wait there until some
    // later call sends it.
    entry.flush(dpy);
    return true;
}

void resetCompositorLibraryForTesting(const char *name)
{
    // Drops the loaded library too, otherwise the new name would not be used.
    closeEntry();
    lookupFailed = false;
    lookups = 0;
    libraryName = name ? name : "libX11.so.6";
}

int compositorLibraryLookups()
{
    return lookups;
}

} // namespace tvc::platform
