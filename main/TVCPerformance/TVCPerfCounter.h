#pragma once
// Samples once a second, on a thread of its own, how much of the machine and of the graphics
// adapter the program's process tree uses, and publishes the figures as one record.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct GpuEngineUsage {
    int32_t engine = 1; // 1 3D, 2 video decode, 4 video encode, 8 copy, 16 compute
    double percent = 0.0;
};

struct GpuAdapterData {
    uint32_t luidLow = 0;
    int32_t luidHigh = 0;
    std::string name;
    int32_t sharedUsageMB = 0;
    int32_t sharedTotalMB = 0;
    int32_t dedicatedUsageMB = 0;
    int32_t dedicatedTotalMB = 0;
    std::vector<GpuEngineUsage> engines = std::vector<GpuEngineUsage>(5);
};

struct ProcessGpuData {
    double usage3D = 0.0;
    int32_t sharedMemoryMB = 0;
    int32_t dedicatedMemoryMB = 0;
    std::vector<GpuEngineUsage> engines = std::vector<GpuEngineUsage>(5);
    // False when the system gives no GPU figures for any process of the tree: the values above
    // are then unknown, not zero load.
    bool available = false;
};

struct PerformanceData {
    std::vector<GpuAdapterData> adapters;
    uint32_t processId = 0;
    std::string processName;
    double cpuPercent = 0.0;
    int32_t handleCount = 0;
    int32_t threadCount = 0;
    ProcessGpuData gpu;
    int32_t workingSetPrivateMB = 0;
    int32_t privateBytesMB = 0;
};

// The display name of an engine flag (1, 2, 4, 8 or 16).
std::string GpuEngineTypeName(int engineFlag);

class TVCPerfCounter {
public:
    explicit TVCPerfCounter(uint32_t processId);
    ~TVCPerfCounter();
    TVCPerfCounter(const TVCPerfCounter &) = delete;
    TVCPerfCounter &operator=(const TVCPerfCounter &) = delete;

    // The process-wide counter of the program's own process, sampling from its first use.
    static TVCPerfCounter *Instance();
    // Stops the process-wide counter if it was ever made; never makes one.
    static void StopInstance();

    bool Start();
    void Stop();
    bool GetPerformance(PerformanceData &out);

private:
    struct ProcessPerfEntry;

    void ScanProcesses(bool read);
    bool AddCounters(ProcessPerfEntry &entry);
    void RemoveCounters(ProcessPerfEntry &entry);
    void ReadEntry(ProcessPerfEntry &entry, double seconds);
    void Sample();

    bool queryOpen = false;
    uint32_t processId = 0;
    std::atomic<int> counterCount{0};
    std::atomic<bool> running{false};
    std::atomic<bool> sampledOnce{false};
    bool published = false;
    std::atomic<bool> stopFlag{false};
    std::thread thread;
    std::mutex mutex;
    std::mutex wakeMutex;
    std::condition_variable wake;
    std::vector<GpuAdapterData> adapters;
    ProcessGpuData gpu;
    double cpuPercent = 0.0;
    int32_t handleCount = 0;
    int32_t threadCount = 0;
    int32_t workingSetPrivateMB = 0;
    int32_t privateBytesMB = 0;
    std::vector<std::unique_ptr<ProcessPerfEntry>> entries;
    int64_t lastCollectNs = 0;
    PerformanceData data;
};
