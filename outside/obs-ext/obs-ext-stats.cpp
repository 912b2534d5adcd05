#include "obs-ext-stats.h"

#include <util/platform.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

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
    if (n < 4)
        return false;
    *busy = user + nice + system + irq + softirq + steal;
    *total = *busy + idle + iowait;
    return true;
}

int32_t videoEncoderBitrate(obs_output_t *output)
{
    obs_encoder_t *encoder = obs_output_get_video_encoder(output);
    obs_data_t *settings = encoder ? obs_encoder_get_settings(encoder) : nullptr;
    if (!settings)
        return 0;
    const auto bitrate = static_cast<int32_t>(obs_data_get_int(settings, "bitrate"));
    obs_data_release(settings);
    return bitrate;
}

// The starting bit rates of the outputs asked so far, by weak reference, so that an output
// destroyed and another made at its address never share an entry.
struct StartEntry {
    obs_weak_output_t *weak;
    int32_t bitrate;
};
std::mutex g_startMutex;
std::vector<StartEntry> g_starts;

// Whether the entry's output is still there and is this one. The strong reference it took is
// added to held, for release outside the lock: the last release destroys an output.
bool refersTo(const StartEntry &entry, obs_output_t *output, std::vector<obs_output_t *> &held)
{
    obs_output_t *alive = obs_weak_output_get_output(entry.weak);
    if (!alive)
        return false;
    held.push_back(alive);
    return alive == output;
}

// Takes out the entries of this output and of outputs that are gone; the caller releases both
// lists outside the lock.
void takeStarts(obs_output_t *output, std::vector<obs_weak_output_t *> &taken, std::vector<obs_output_t *> &held)
{
    for (auto it = g_starts.begin(); it != g_starts.end();) {
        const size_t before = held.size();
        const bool match = refersTo(*it, output, held);
        if (match || held.size() == before) {
            taken.push_back(it->weak);
            it = g_starts.erase(it);
        } else {
            ++it;
        }
    }
}

void release(const std::vector<obs_weak_output_t *> &taken, const std::vector<obs_output_t *> &held)
{
    for (obs_weak_output_t *weak : taken)
        obs_weak_output_release(weak);
    for (obs_output_t *output : held)
        obs_output_release(output);
}

void onOutputStop(void *, calldata_t *data)
{
    auto *output = static_cast<obs_output_t *>(calldata_ptr(data, "output"));
    if (!output)
        return;
    std::vector<obs_weak_output_t *> taken;
    std::vector<obs_output_t *> held;
    {
        std::lock_guard<std::mutex> lock(g_startMutex);
        takeStarts(output, taken, held);
    }
    release(taken, held);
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
        if (info->machine && all > info->total && busy >= info->busy)
            machine = 100.0 * static_cast<double>(busy - info->busy) / static_cast<double>(all - info->total);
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

int32_t obs_output_get_orig_bitrate(obs_output_t *output)
{
    if (!output || !obs_output_active(output))
        return 0;
    std::vector<obs_weak_output_t *> gone;
    std::vector<obs_output_t *> held;
    int32_t bitrate = 0;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(g_startMutex);
        takeStarts(nullptr, gone, held);
        for (const StartEntry &entry : g_starts) {
            if (refersTo(entry, output, held)) {
                bitrate = entry.bitrate;
                found = true;
                break;
            }
        }
        if (!found) {
            bitrate = videoEncoderBitrate(output);
            g_starts.push_back({obs_output_get_weak_output(output), bitrate});
        }
    }
    release(gone, held);
    // The same callback and data connect once however often the output starts.
    if (!found)
        signal_handler_connect(obs_output_get_signal_handler(output), "stop", onOutputStop, nullptr);
    return bitrate;
}

int32_t obs_output_get_dbr_bitrate(obs_output_t *output)
{
    if (!output || !obs_output_active(output) || std::strcmp(obs_output_get_id(output), "rtmp_output") != 0)
        return 0;
    obs_data_t *settings = obs_output_get_settings(output);
    const bool dynamic = settings && obs_data_get_bool(settings, "dyn_bitrate");
    obs_data_release(settings);
    return dynamic ? videoEncoderBitrate(output) : 0;
}

int64_t obs_output_get_buffered_duration_usec(obs_output_t *, int64_t *video, int64_t *audio)
{
    if (video)
        *video = 0;
    if (audio)
        *audio = 0;
    return 0;
}
