/*
 * Raises the descriptor limit as far as an unprivileged process may and derives a listener's share
 * from it.
 */
#include "OpenFileLimit.h"

#include <algorithm>

#include <sys/resource.h>

namespace tvc::platform {

namespace {

long softLimit()
{
    rlimit limit {};
    // An unreadable or unlimited value counts as 1024.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    return long(limit.rlim_cur);
}

} // namespace

long raiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    return softLimit();
}

int listenerSocketShare()
{
    // 1024 gives 128; 100 gives 12, lifted to 16; 65536 gives 8192, cut to 4096.
    return int(std::clamp(softLimit() / 8, 16L, 4096L));
}

} // namespace tvc::platform
