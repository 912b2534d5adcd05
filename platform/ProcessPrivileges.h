#pragma once
// What the running process may do beyond an ordinary user's rights.

#include "tvcplatform_global.h"

namespace tvc::platform {

// True when the process runs with the administrator's rights (effective user id 0).
TVCPLATFORM_API bool runningAsAdministrator();

// Whether the process may raise its own scheduling priority (root, CAP_SYS_NICE through the
// effective user, or an RLIMIT_NICE above the default).
TVCPLATFORM_API bool canRaiseProcessPriority();

// Sets this process's scheduling priority as a nice value (-20 highest, 19 lowest). False when
// it is refused, as raising it is without the right to.
TVCPLATFORM_API bool setProcessNiceValue(int nice);

} // namespace tvc::platform
