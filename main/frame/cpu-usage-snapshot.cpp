/*
 * Keeps the latest CPU figures in one process-wide object that a background thread refreshes and
 * callers read as a pair. One mutex guards the figures, another the stop flag, so readers never
 * wait for the pause between samples.
 */
#include "cpu-usage-snapshot.h"

#include "TVCBlockDump.h"
#include "obs-ext-stats.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class TVCCpuUsageSampler {
public:
    TVCCpuUsageSampler() : m_query(os_cpu_usage_info_start_ex())
    {
        // Taken before the thread starts, so the query handle is used by one thread at a time.
        Sample();
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_stopMutex);
            // Returns false when a second passes without a stop, which leads to a sample, and true
            // once m_stopped is set, which ends the loop.
            while (!m_stop.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_stopped; }))
                Sample();
        });
    }
    ~TVCCpuUsageSampler() { Stop(); }

    // Once: the thread ends and libobs's query goes; the last figures stay.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_stopMutex);
            m_stopped = true;
        }
        m_stop.notify_all();
        // The thread may still be using the query, so it is joined before the query is destroyed.
        if (m_thread.joinable())
            m_thread.join();
        os_cpu_usage_info_destroy_ex(m_query);
        m_query = nullptr;
    }

    std::pair<double, double> Snapshot()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_total, m_process};
    }

private:
    void Sample()
    {
        double process = 0.0, total = 0.0;
        // A failed query leaves the previous figures in place.
        if (!os_cpu_usage_info_query_ex(m_query, &process, &total))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_process = process;
        m_total = total;
    }

    os_cpu_usage_info_ex_t *m_query = nullptr;
    std::mutex m_mutex;
    double m_process = 0.0;
    double m_total = 0.0;
    // The stop event: set once at exit.
    std::mutex m_stopMutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
    std::thread m_thread;
};

namespace {

// The UI-block watchdog below the frame logs these figures.
[[maybe_unused]] const bool g_registered = [] {
    TVCBlockDump::setCpuUsageSource(cpu_usage_snapshot);
    return true;
}();

} // namespace

TVCCpuUsageSampler *cpu_usage_sampler()
{
    static TVCCpuUsageSampler sampler;
    return &sampler;
}

void cpu_usage_sampler_stop()
{
    // If nothing has used the sampler yet, this call creates it and then stops it.
    cpu_usage_sampler()->Stop();
}

std::pair<double, double> cpu_usage_snapshot()
{
    return cpu_usage_sampler()->Snapshot();
}
