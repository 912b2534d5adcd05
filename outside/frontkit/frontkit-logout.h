#pragma once
// The frontend library's logout of the maker's account: the account services register how it is
// done; the main window's logout question calls it. No name here clashes with stock libobs.

#include "frontkit_global.h"

#include <functional>

// Replaces the registered logout; an empty function removes it.
FRONTKIT_API void tvc_set_talvo_logout_handler(const std::function<void()> &handler);
// Runs the registered logout; without one it only logs that nothing was signed out.
FRONTKIT_API void tvc_talvo_logout();
