#include "cpu-usage-snapshot.h"

#include "TVCBlockDump.h"
#include "TVCPerfCounter.h"

#include <cstdio>
#include <mutex>

namespace {

struct CpuTimes {
    unsigned long long busy = 0;
    unsigned long long total = 0;
};

bool readMachineTimes(CpuTimes *out)
{
    FILE *file = std::fopen("/proc/stat", "r");
    if (!file)
        return false;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    const int n = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle,
                              &iowait, &irq, &softirq, &steal);
    std::fclose(file);
    if (n < 4)
        return false;
    out->busy = user + nice + system + irq + softirq + steal;
    out->total = out->busy + idle + iowait;
    return true;
}

// The UI-block watchdog below the frame logs these figures.
[[maybe_unused]] const bool g_registered = [] {
    TVCBlockDump::setCpuUsageSource(cpu_usage_snapshot);
    return true;
}();

} // namespace

std::pair<double, double> cpu_usage_snapshot()
{
    static std::mutex mutex;
    static CpuTimes previous;
    double machine = 0.0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        CpuTimes now;
        if (readMachineTimes(&now) && now.total > previous.total && now.busy >= previous.busy) {
            machine = 100.0 * static_cast<double>(now.busy - previous.busy) /
                static_cast<double>(now.total - previous.total);
            previous = now;
        }
    }
    PerformanceData data;
    const double program = TVCPerfCounter::Instance()->GetPerformance(data) ? data.cpuPercent : 0.0;
    return {machine, program};
}
