#include "obs-pc-sleep.h"

#include <climits>
#include <cstdint>

#include <time.h>

namespace {

std::int64_t clockNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace

bool obs_pc_sleep_changed(int *state)
{
    if (!state)
        return false;
    // CLOCK_BOOTTIME runs on while the machine is suspended, CLOCK_MONOTONIC stops: their
    // difference grows by exactly the time spent asleep.
    const std::int64_t asleepNs = clockNs(CLOCK_BOOTTIME) - clockNs(CLOCK_MONOTONIC);
    std::int64_t tenths = asleepNs / 100000000 + 1;
    if (tenths >= INT_MAX)
        tenths = INT_MAX; // after years asleep the record saturates; later sleeps go unseen
    // The two clocks are read one after the other, so the difference jitters by nanoseconds; a
    // change below two tenths is taken for that jitter and leaves the record as it is.
    const int previous = *state;
    if (previous != 0 && tenths - previous < 2 && previous - tenths < 2)
        return false;
    *state = static_cast<int>(tenths);
    return previous != 0;
}
