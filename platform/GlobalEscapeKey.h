#pragma once
// Escape pressed anywhere on the X display, whichever window holds the keyboard focus: a
// passive grab of the key on the root window, seen through a native event filter of the
// application. What a low-level keyboard hook gives on other platforms. Wayland has no such
// grab: there Escape reaches only a window that has the focus.

#include "tvcplatform_global.h"

#include <functional>

namespace tvc::platform {

class TVCPLATFORM_API GlobalEscapeKey {
public:
    // Grabs the key; onPress runs on the GUI thread at each press. False without an X display,
    // when another client holds the key, or when a grab is in place already.
    static bool grab(std::function<void()> onPress);
    // Lets the key go; nothing when there is no grab.
    static void ungrab();
    static bool isGrabbed();
};

} // namespace tvc::platform
