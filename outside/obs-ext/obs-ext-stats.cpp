/*
 * Computes CPU use from differences between two readings: libobs's own counter gives the process's
 * share and /proc/stat the machine's. The handle keeps the previous reading, which each successful
 * query replaces, so callers must not share one handle between independent timers. A start may
 * succeed with one of the two sources missing.
 */
#include "obs-ext-stats.h"

#include <util/platform.h>

#include <cstdio>

struct os_cpu_usage_info_ex {
    os_cpu_usage_info_t *process = nullptr;
    unsigned long long busy = 0;
    unsigned long long total = 0;
    bool machine = false;
};

namespace {

// The machine's busy and total jiffies from the first line of /proc/stat.
bool readMachineTimes(unsigned long long *busy, unsigned long long *total)
{
    FILE *file = std::fopen("/proc/stat", "r");
    if (!file)
        return false;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    const int n = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle,
                              &iowait, &irq, &softirq, &steal);
    std::fclose(file);
    // The first four fields are required; later ones that the line lacks stay 0. Waiting for I/O
    // counts as idle time, so it raises the total but not the busy sum.
    if (n < 4)
        return false;
    *busy = user + nice + system + irq + softirq + steal;
    *total = *busy + idle + iowait;
    return true;
}

} // namespace

os_cpu_usage_info_ex_t *os_cpu_usage_info_start_ex(void)
{
    auto *info = new os_cpu_usage_info_ex;
    info->process = os_cpu_usage_info_start();
    info->machine = readMachineTimes(&info->busy, &info->total);
    if (!info->process && !info->machine) {
        delete info;
        return nullptr;
    }
    return info;
}

bool os_cpu_usage_info_query_ex(os_cpu_usage_info_ex_t *info, double *process, double *total)
{
    if (!info)
        return false;
    double processShare = info->process ? os_cpu_usage_info_query(info->process) : 0.0;
    double machine = 0.0;
    unsigned long long busy = 0, all = 0;
    if (readMachineTimes(&busy, &all)) {
        // Jiffies going from busy 1000, total 8000 to busy 1300, total 9200 give 100 * 300 / 1200
        // = 25. Without the guards, two queries within one tick would divide by zero and a falling
        // busy count would wrap around.
        if (info->machine && all > info->total && busy >= info->busy)
            machine = 100.0 * static_cast<double>(busy - info->busy) / static_cast<double>(all - info->total);
        // Stored even when no figure came out, so a handle whose start could not read the file has
        // a baseline from here on.
        info->busy = busy;
        info->total = all;
        info->machine = true;
    }
    if (processShare < 0.0)
        processShare = 0.0;
    if (process)
        *process = processShare > 100.0 ? 100.0 : processShare;
    if (total)
        *total = machine;
    return true;
}

void os_cpu_usage_info_destroy_ex(os_cpu_usage_info_ex_t *info)
{
    if (!info)
        return;
    if (info->process)
        os_cpu_usage_info_destroy(info->process);
    delete info;
}

video_t *obs_get_video_if_reset(void)
{
    obs_video_info ovi = {};
    return obs_initialized() && obs_get_video_info(&ovi) ? obs_get_video() : nullptr;
}
