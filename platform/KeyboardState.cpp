#include "KeyboardState.h"

#include "X11Library.h"

// Only the types of Xlib: its functions are looked up at run time.
#include <X11/Xlib.h>

namespace tvc::platform {

bool keysHeldDown(void *display, std::initializer_list<std::initializer_list<unsigned long>> groups)
{
    using QueryKeymapFunc = int (*)(Display *, char[32]);
    using KeysymToKeycodeFunc = KeyCode (*)(Display *, KeySym);
    if (!display || groups.size() == 0)
        return false;
    const X11Library library;
    QueryKeymapFunc queryKeymap = nullptr;
    KeysymToKeycodeFunc keysymToKeycode = nullptr;
    if (!library.resolve("XQueryKeymap", queryKeymap) || !library.resolve("XKeysymToKeycode", keysymToKeycode))
        return false;

    auto *dpy = static_cast<Display *>(display);
    char keys[32] = {};
    queryKeymap(dpy, keys);
    const auto held = [&](unsigned long keysym) {
        const KeyCode code = keysymToKeycode(dpy, keysym);
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    };
    for (const auto &group : groups) {
        bool any = false;
        for (unsigned long keysym : group)
            any = any || held(keysym);
        if (!any)
            return false;
    }
    return true;
}

} // namespace tvc::platform
