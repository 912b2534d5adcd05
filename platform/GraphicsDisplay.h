#pragma once
// The X connection libobs draws through. libobs drops every event it finds waiting on its
// connection at each present; on Qt's connection those are the events of the program's windows
// (a map notification taken there leaves a shown window never exposed, a click taken is lost).
// libobs gets a connection of its own to the same server instead.

#include "tvcplatform_global.h"

namespace tvc::platform {

// An Xlib display of libobs's own on Qt's X server, opened on the first call and kept for the
// process; null on another Qt platform or when the server refuses it.
TVCPLATFORM_API void *graphicsDisplay();
// The same connection opened before Qt's, on the server named by DISPLAY (where Qt's xcb
// platform connects when no -display argument is given); graphicsDisplay() returns it after.
TVCPLATFORM_API void *graphicsDisplayBeforeQt();

// The pixel size of the default screen of the display graphicsDisplayBeforeQt() opened (the
// whole desktop where several monitors share one screen); false without that display.
TVCPLATFORM_API bool screenSizeBeforeQt(unsigned &width, unsigned &height);

// Returns once the X server has handled every request Qt has sent, so that a window Qt just
// made exists for the other connection. Nothing on another Qt platform.
TVCPLATFORM_API void syncApplicationDisplay();

} // namespace tvc::platform
