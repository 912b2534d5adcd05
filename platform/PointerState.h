#pragma once
// The pointer's buttons as the X server sees them at this moment, whichever window holds the
// pointer: what a key-state query of the mouse button answers on other platforms.

#include "tvcplatform_global.h"

#include <functional>

namespace tvc::platform {

// Replaces the query behind tvc_is_left_button_up (tests); an empty function restores it.
TVCPLATFORM_API void setLeftButtonUpQuery(std::function<bool()> query);

} // namespace tvc::platform

// Whether the left mouse button is physically up. Without an X display it counts as up.
TVCPLATFORM_API bool tvc_is_left_button_up();
