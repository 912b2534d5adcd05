#include "ProcessPrivileges.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tvc::platform {

bool runningAsAdministrator()
{
    return geteuid() == 0;
}

bool canRaiseProcessPriority()
{
    if (geteuid() == 0)
        return true;
    // RLIMIT_NICE n allows a nice value down to 20 - n; the default nice value is 0.
    struct rlimit limit;
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 20;
}

bool setProcessNiceValue(int nice)
{
    return setpriority(PRIO_PROCESS, 0, nice) == 0;
}

} // namespace tvc::platform
