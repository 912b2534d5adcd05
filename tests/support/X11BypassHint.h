#pragma once
// Reads the compositor-bypass hint of an X window back from the server (tests link X11).

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tvc::test {

// The value of _NET_WM_BYPASS_COMPOSITOR on window; -1 when the window has none.
inline long bypassCompositorHint(Display *display, Window window)
{
    const Atom hint = XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, hint, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace tvc::test
