#pragma once
// The system tick count of the capture's watchdogs, in milliseconds of the monotonic clock.

#include "CommonHelpers.h"

namespace capture {

inline uint64_t TickCountMs()
{
    return GetTimeMicroseconds() / 1000u;
}

} // namespace capture
