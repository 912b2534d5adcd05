#include "DesktopComposition.h"

#include <QCoreApplication>

#include <dlfcn.h>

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
    void *library = nullptr;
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
    if (entry.library)
        dlclose(entry.library);
    entry = X11Entry();
}

template <typename Func>
bool resolve(void *library, const char *name, Func &out)
{
    out = reinterpret_cast<Func>(dlsym(library, name));
    return out != nullptr;
}

bool loadEntry()
{
    if (entry.library)
        return true;
    if (lookupFailed)
        return false;
    ++lookups;

    void *library = dlopen(libraryName.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        library = dlopen(libraryName.c_str(), RTLD_NOW);
    if (!library) {
        lookupFailed = true;
        return false;
    }
    X11Entry loaded;
    loaded.library = library;
    if (!resolve(library, "XInternAtom", loaded.internAtom) ||
        !resolve(library, "XChangeProperty", loaded.changeProperty) ||
        !resolve(library, "XDeleteProperty", loaded.deleteProperty) ||
        !resolve(library, "XFlush", loaded.flush)) {
        dlclose(library);
        lookupFailed = true;
        return false;
    }
    entry = loaded;
    // Both branches hold a reference of ours (RTLD_NOLOAD counts too): give it back with the app.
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
    const long value = 1;
    for (unsigned long window : windows) {
        if (bypass)
            entry.changeProperty(dpy, window, hint, XA_CARDINAL, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char *>(&value), 1);
        else
            entry.deleteProperty(dpy, window, hint);
    }
    entry.flush(dpy);
    return true;
}

void resetCompositorLibraryForTesting(const char *name)
{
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
