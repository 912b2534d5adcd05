#pragma once
// The keyboard as the X server sees it at this moment, whichever window has the focus: what a
// key-down query of the system keyboard answers on other platforms.

#include "tvcplatform_global.h"

#include <initializer_list>

namespace tvc::platform {

// Whether every group of keysyms has at least one key held down on display (an Xlib Display*),
// e.g. {{XK_Alt_L, XK_Alt_R}, {XK_F4}}. libX11 is taken from the process, else loaded. False
// without a display, without the library, or for an empty list.
TVCPLATFORM_API bool keysHeldDown(void *display,
                                  std::initializer_list<std::initializer_list<unsigned long>> groups);

} // namespace tvc::platform
