#pragma once
// The process's limit of open descriptors, and the share of it that one network listener may hold,
// so that a flood at one door cannot take the descriptors the rest of the studio needs.

#include "tvcplatform_global.h"

namespace tvc::platform {

// Raises the soft RLIMIT_NOFILE to the hard limit; returns the soft limit in force afterwards.
TVCPLATFORM_API long raiseOpenFileLimit();

// The most sockets one listener may hold at once: an eighth of the soft limit in force now, at
// least 16 and at most 4096.
TVCPLATFORM_API int listenerSocketShare();

} // namespace tvc::platform
