#pragma once
// Desktop composition of the program's windows on X11: the compositor leaves a window alone while
// it carries _NET_WM_BYPASS_COMPOSITOR = 1. There is no system-wide switch on this platform.

#include "tvcplatform_global.h"

#include <vector>

namespace tvc::platform {

// Sets the hint to 1 (bypass) or removes it (no preference) on every window, on display (an Xlib
// Display*). libX11 is taken from the process, else loaded, on first use; when that or a function
// look-up fails, the failure is kept and no later call tries again. A library reference taken here
// is dropped when the application object is destroyed. False when nothing could be set.
TVCPLATFORM_API bool setCompositorBypass(void *display, const std::vector<unsigned long> &windows,
                                         bool bypass);

// Test hooks: forgets the look-up (and its failure) and takes the library from libraryName from
// now on; how many look-ups were made since.
TVCPLATFORM_API void resetCompositorLibraryForTesting(const char *libraryName);
TVCPLATFORM_API int compositorLibraryLookups();

} // namespace tvc::platform
