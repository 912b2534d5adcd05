#pragma once
// One primary test monitor of 1600 x 1000 in place of the machine's own (tests link tvcplatform).

#include "Monitors.h"

namespace tvc::test {

inline void useMonitorDpi(int dpi = 96)
{
    tvc::platform::MonitorDesc monitor;
    monitor.geometry = QRect(0, 0, 1600, 1000);
    monitor.dpi = dpi;
    monitor.primary = true;
    tvc::platform::setTestMonitors({monitor});
}

} // namespace tvc::test
