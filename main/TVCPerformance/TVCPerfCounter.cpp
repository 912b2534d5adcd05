/*
 * Samples CPU, memory, handle, thread and GPU use of one process and its direct children from the
 * process file system, and publishes the totals as one record. Start lists the processes, takes a
 * first sample on the caller's thread, then leaves further sampling to a background thread about
 * once a second. CPU and GPU percentages are differences between two readings, so the first pass
 * just sets baselines and the second publishes. Entries and running totals are used without a
 * lock, which holds because Stop joins the thread before it clears them. The mutex guards the
 * published record alone, and that record outlives Stop.
 */
#include "TVCPerfCounter.h"

#include "log-setup.h"
#include "PerfCounters.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <pthread.h>
#include <unistd.h>

namespace {

const char kModule[] = "main/performance";
// The position in this table is the engine index used throughout: rows, sums, busy times and
// baselines must all keep this order.
const int kEngineFlags[5] = {1, 2, 4, 8, 16};

// Rounds down, and is applied per process before summing: two processes of 1.5 MB each add up to
// 2, not 3.
int32_t toMB(uint64_t bytes)
{
    return static_cast<int32_t>(bytes / 1048576);
}

std::vector<GpuEngineUsage> engineRows()
{
    std::vector<GpuEngineUsage> rows(5);
    for (int i = 0; i < 5; ++i)
        rows[i].engine = kEngineFlags[i];
    return rows;
}

// A monotonic clock, so that a change of the system time cannot distort the interval the rates are
// divided by.
int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The counter names of one process; the process figures are read from these sources.
const char *const kCounterNames[8] = {
    "/proc/%u/fdinfo (GPU engines)", "/proc/%u/fdinfo (GPU dedicated memory)", "/proc/%u/fdinfo (GPU shared memory)",
    "/proc/%u/stat (CPU)",           "/proc/%u/smaps_rollup (private working set)", "/proc/%u/status (private bytes)",
    "/proc/%u/fd (handles)",         "/proc/%u/stat (threads)"};

// Lets StopInstance find the process-wide counter without calling Instance, which would create it
// and start its thread.
std::atomic<TVCPerfCounter *> madeInstance{nullptr};

} // namespace

// Finds the highest of the five flags not above the argument: 4 passes 2 and 4, stops before 8 and
// gives index 2, "ENC". Values below 2 give "3D", and values above 16 give "COMPUTE", so the index
// stays inside the table.
std::string GpuEngineTypeName(int engineFlag)
{
    static const char *const names[5] = {"3D", "DEC", "ENC", "COPY", "COMPUTE"};
    int index = 0;
    while (index < 4 && (1 << (index + 1)) <= engineFlag)
        ++index;
    return names[index];
}

struct TVCPerfCounter::ProcessPerfEntry {
    // Presence count that ScanProcesses raises when the process is listed and lowers once per
    // scan; the entry is dropped at zero.
    int32_t seen = 0;
    uint32_t processId = 0;
    std::string executableName;
    int32_t sharedMemoryMB = 0;
    int32_t dedicatedMemoryMB = 0;
    std::vector<GpuEngineUsage> engines = engineRows();
    double cpuPercent = 0.0;
    int32_t handleCount = 0;
    int32_t threadCount = 0;
    int32_t workingSetPrivateMB = 0;
    int32_t privateBytesMB = 0;
    // Sources that were readable when the entry was made, by index: 0 to 2 GPU, 3 CPU, 4 and 5
    // memory, 6 handles, 7 threads. An unset one makes its figure read as 0.
    bool counters[8] = {false, false, false, false, false, false, false, false};
    bool gpuAvailable = false;
    // The previous cumulative readings, for the rates; absent until the first read.
    bool haveBase = false;
    uint64_t lastCpuTicks = 0;
    bool haveGpuBase = false;
    uint64_t lastGpuNs[5] = {0, 0, 0, 0, 0};
};

// A processId of 0 stands for the calling program itself and is resolved in the first scan. The
// thread starts from the constructor body, when all members are already initialised.
TVCPerfCounter::TVCPerfCounter(uint32_t processId_) : processId(processId_)
{
    gpu.engines = std::vector<GpuEngineUsage>(5);
    Start();
}

TVCPerfCounter::~TVCPerfCounter()
{
    // Needed before the members go: destroying a thread object that is still joinable ends the
    // program.
    Stop();
}

TVCPerfCounter *TVCPerfCounter::Instance()
{
    // Built on the first call. Later calls return the same object and do not restart it after
    // StopInstance.
    static TVCPerfCounter instance(0);
    madeInstance = &instance;
    return &instance;
}

void TVCPerfCounter::StopInstance()
{
    if (TVCPerfCounter *instance = madeInstance.load())
        instance->Stop();
}

bool TVCPerfCounter::Start()
{
    // A repeated call starts no second thread.
    if (running || queryOpen)
        return queryOpen;
    // The query is the process file system; without it nothing can be sampled.
    if (!tvc::platform::processReadable(static_cast<uint32_t>(getpid()))) {
        TVC_INFO(kModule, "[TVCPerfCounter] Fail to open pdh query, error 0x%x.", static_cast<unsigned>(ENOENT));
        return false;
    }
    // This scan reads no figures but registers the counters; Sample returns at once while
    // counterCount is 0.
    queryOpen = true;
    // No adapter-wide figures exist on this platform: the adapter list stays empty.
    ScanProcesses(false);
    running = true;
    stopFlag = false;
    Sample();
    thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "perf sampler");
        while (!stopFlag) {
            {
                std::unique_lock<std::mutex> lock(wakeMutex);
                // The predicate ignores spurious wake-ups, so the wait ends early just for a stop
                // request.
                wake.wait_for(lock, std::chrono::milliseconds(1000), [this] { return stopFlag.load(); });
            }
            if (stopFlag)
                break;
            Sample();
        }
    });
    return true;
}

void TVCPerfCounter::Stop()
{
    if (running) {
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            // Set under wakeMutex so that the change cannot fall between the sampler's check of
            // the flag and its going to sleep, where the notification would be lost.
            stopFlag = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
        running = false;
    }
    // The sampler has been joined by now, so the entries can be changed without a lock. A second
    // Stop finds nothing left to do.
    for (auto &entry : entries)
        RemoveCounters(*entry);
    entries.clear();
    queryOpen = false;
}

bool TVCPerfCounter::GetPerformance(PerformanceData &out)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Until the second collection the caller's record is left untouched.
    if (!published)
        return false;
    out = data;
    return true;
}

bool TVCPerfCounter::AddCounters(ProcessPerfEntry &entry)
{
    const bool statReadable = tvc::platform::processReadable(entry.processId);
    // Listing a directory needs read permission and reaching its files needs search permission,
    // hence both.
    const bool fdinfoReadable = access(QStringLiteral("/proc/%1/fdinfo").arg(entry.processId).toLocal8Bit().constData(),
                                       R_OK | X_OK) == 0;
    for (int i = 0; i < 8; ++i) {
        const bool ok = i < 3 ? fdinfoReadable : statReadable;
        if (!ok) {
            char path[128];
            snprintf(path, sizeof(path), kCounterNames[i], entry.processId);
            TVC_INFO(kModule, "[TVCPerfCounter] '%s' failed (0x%x) for '%s' (%s).", "PdhAddEnglishCounter",
                     static_cast<unsigned>(EACCES), path, entry.executableName.c_str());
            continue;
        }
        entry.counters[i] = true;
        ++counterCount;
    }
    return statReadable;
}

void TVCPerfCounter::RemoveCounters(ProcessPerfEntry &entry)
{
    for (bool &counter : entry.counters) {
        // Clearing the flag along with the decrement keeps counterCount balanced if the entry is
        // passed in again.
        if (counter) {
            counter = false;
            --counterCount;
        }
    }
}

void TVCPerfCounter::ScanProcesses(bool read)
{
    if (processId == 0)
        processId = static_cast<uint32_t>(getpid());
    std::vector<tvc::platform::ProcessEntryInfo> processes;
    // A failed listing leaves entries, totals and lastCollectNs as they were, so the next rates
    // span the longer interval.
    if (!tvc::platform::listProcesses(&processes))
        return;
    for (const auto &process : processes) {
        // Direct children count; grandchildren do not.
        if (process.pid != processId && process.parentPid != processId)
            continue;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const auto &entry) { return entry->processId == process.pid; });
        if (it != entries.end()) {
            ++(*it)->seen;
            continue;
        }
        auto entry = std::make_unique<ProcessPerfEntry>();
        // The sweep below takes one off at once, leaving 1. A process listed again goes 1, 2, 1;
        // one that has gone drops from 1 to 0 and is erased.
        entry->seen = 2;
        entry->processId = process.pid;
        entry->executableName = process.executableName.toStdString();
        AddCounters(*entry);
        // The main process goes to the front whatever the listing order, because Sample takes the
        // record's name from the first entry.
        if (process.pid == processId)
            entries.insert(entries.begin(), std::move(entry));
        else
            entries.push_back(std::move(entry));
    }
    for (auto it = entries.begin(); it != entries.end();) {
        if (--(*it)->seen <= 0) {
            RemoveCounters(**it);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    if (!read)
        return;

    const int64_t now = steadyNs();
    // The measured interval is used, not a nominal second. It is 0 on the first read, which makes
    // ReadEntry report rates of 0.
    const double seconds = lastCollectNs ? static_cast<double>(now - lastCollectNs) / 1e9 : 0.0;
    lastCollectNs = now;
    double engineSums[5] = {0, 0, 0, 0, 0};
    ProcessGpuData sum;
    sum.engines = engineRows();
    double cpu = 0.0;
    int64_t handles = 0, threads = 0, workingSet = 0, privateBytes = 0;
    for (auto &entry : entries) {
        ReadEntry(*entry, seconds);
        for (int i = 0; i < 5; ++i)
            engineSums[i] += entry->engines[i].percent;
        sum.dedicatedMemoryMB += entry->dedicatedMemoryMB;
        sum.sharedMemoryMB += entry->sharedMemoryMB;
        sum.available = sum.available || entry->gpuAvailable;
        cpu += entry->cpuPercent;
        handles += entry->handleCount;
        threads += entry->threadCount;
        workingSet += entry->workingSetPrivateMB;
        privateBytes += entry->privateBytesMB;
    }
    // The 3D sum is capped at 100, while the other engines keep their plain sum: two processes at
    // 70 give 140 there.
    sum.usage3D = std::min(engineSums[0], 100.0);
    sum.engines[0].percent = sum.usage3D;
    for (int i = 1; i < 5; ++i)
        sum.engines[i].percent = engineSums[i];
    gpu = sum;
    cpuPercent = std::min(cpu, 100.0);
    handleCount = static_cast<int32_t>(handles);
    threadCount = static_cast<int32_t>(threads);
    workingSetPrivateMB = static_cast<int32_t>(workingSet);
    privateBytesMB = static_cast<int32_t>(privateBytes);
}

void TVCPerfCounter::ReadEntry(ProcessPerfEntry &entry, double seconds)
{
    tvc::platform::ProcessSample sample;
    const bool ok = tvc::platform::readProcessSample(entry.processId, &sample);
    // Zeroes the figures of a process that could not be read, so that it adds nothing to the
    // totals.
    if (!ok)
        sample = {};
    // Each process's share of one processor is capped at 100 before the division, as the
    // system's own counters do.
    double cpu = 0.0;
    // A rate needs an earlier reading and a positive interval. The last test keeps the unsigned
    // subtraction from wrapping if the tick count went back.
    if (ok && entry.counters[3] && entry.haveBase && seconds > 0.0 && sample.cpuTicks >= entry.lastCpuTicks) {
        const double busy = static_cast<double>(sample.cpuTicks - entry.lastCpuTicks) /
                            static_cast<double>(tvc::platform::clockTicksPerSecond());
        // With 100 ticks a second and 8 processors, 150 ticks in one second are 150 percent,
        // capped to 100 and divided to 12.5.
        cpu = std::min(busy / seconds * 100.0, 100.0) / tvc::platform::logicalProcessorCount();
    }
    if (ok) {
        entry.haveBase = true;
        entry.lastCpuTicks = sample.cpuTicks;
    }
    entry.cpuPercent = cpu;
    entry.workingSetPrivateMB = entry.counters[4] ? toMB(sample.workingSetPrivateBytes) : 0;
    entry.privateBytesMB = entry.counters[5] ? toMB(sample.privateBytes) : 0;
    entry.handleCount = entry.counters[6] ? sample.handleCount : 0;
    entry.threadCount = entry.counters[7] ? sample.threadCount : 0;

    tvc::platform::ProcessGpuSample gpuSample;
    entry.gpuAvailable = entry.counters[0] && tvc::platform::readProcessGpuSample(entry.processId, &gpuSample);
    entry.engines = engineRows();
    if (entry.gpuAvailable) {
        if (entry.haveGpuBase && seconds > 0.0) {
            for (int i = 0; i < 5; ++i) {
                // Same guard against wrapping; the row then stays at 0. Otherwise 250,000,000 busy
                // nanoseconds in one second give 25 percent.
                if (gpuSample.engineBusyNs[i] >= entry.lastGpuNs[i])
                    entry.engines[i].percent =
                        static_cast<double>(gpuSample.engineBusyNs[i] - entry.lastGpuNs[i]) / (seconds * 1e9) * 100.0;
            }
        }
        // Must follow the loop above, which still needs the previous readings.
        std::copy(std::begin(gpuSample.engineBusyNs), std::end(gpuSample.engineBusyNs), entry.lastGpuNs);
        entry.haveGpuBase = true;
    } else {
        // After a gap the old baseline no longer matches the interval, so the next successful read
        // sets a new one and reports 0.
        entry.haveGpuBase = false;
    }
    entry.dedicatedMemoryMB = entry.gpuAvailable && entry.counters[1] ? toMB(gpuSample.dedicatedBytes) : 0;
    entry.sharedMemoryMB = entry.gpuAvailable && entry.counters[2] ? toMB(gpuSample.sharedBytes) : 0;
}

void TVCPerfCounter::Sample()
{
    if (counterCount == 0 || !queryOpen)
        return;
    // Runs outside the mutex, so GetPerformance does not wait for the process files to be read.
    ScanProcesses(true);
    // False on the first pass, whose rates have no baseline yet and would show as zero load.
    if (sampledOnce) {
        std::lock_guard<std::mutex> lock(mutex);
        data.processId = processId;
        data.processName = entries.empty() ? std::string() : entries.front()->executableName;
        data.adapters = adapters;
        data.gpu = gpu;
        data.cpuPercent = cpuPercent;
        data.handleCount = handleCount;
        data.threadCount = threadCount;
        data.workingSetPrivateMB = workingSetPrivateMB;
        data.privateBytesMB = privateBytesMB;
        published = true;
    }
    sampledOnce = true;
}
