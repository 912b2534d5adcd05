#pragma once
// The frontend library's logout of the maker's account: the account services register how it is
// done; the main window's logout question calls it. A registered
// logout replaces the studio's own sign-out. No name here clashes with stock libobs.

#include "frontkit_global.h"

#include <functional>

// Replaces the registered logout; an empty function removes it.
FRONTKIT_API void tvc_set_talvo_logout_handler(const std::function<void()> &handler);
// Runs the registered logout; without one, the studio's sign-out request to [Services]
// TalvoLogoutUrl of "services.ini" and its clean-up (see tvc_talvo_signout).
FRONTKIT_API void tvc_talvo_logout();
