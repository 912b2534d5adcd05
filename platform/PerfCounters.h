#pragma once
// Per-process resource figures from /proc and the DRM client statistics, for the performance
// counter's samples.

#include "tvcplatform_global.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tvc::platform {

struct ProcessEntryInfo {
    std::uint32_t pid = 0;
    std::uint32_t parentPid = 0;
    QString executableName; // file name of the executable, with its extension
};

// Every process of the machine; false when /proc cannot be listed.
TVCPLATFORM_API bool listProcesses(std::vector<ProcessEntryInfo> *out);
// The ids of every process of the machine, nothing else read; empty when /proc cannot be listed.
TVCPLATFORM_API std::vector<std::uint32_t> listProcessIds();

// One reading of a process. cpuTicks is user plus system time in clock ticks.
struct ProcessSample {
    std::uint64_t cpuTicks = 0;
    std::int32_t handleCount = 0; // open file descriptors
    std::int32_t threadCount = 0;
    std::uint64_t workingSetPrivateBytes = 0; // resident pages private to the process
    std::uint64_t privateBytes = 0;           // anonymous memory, resident or swapped
};

// False when the process is gone or its figures cannot be read.
TVCPLATFORM_API bool readProcessSample(std::uint32_t pid, ProcessSample *out);
// Whether the process's statistics can be read at all.
TVCPLATFORM_API bool processReadable(std::uint32_t pid);

// GPU use of a process from its DRM clients (fdinfo): busy nanoseconds per engine type
// (index 0 3D, 1 decode, 2 encode, 3 copy, 4 compute) and its device and system memory.
struct ProcessGpuSample {
    std::uint64_t engineBusyNs[5] = {0, 0, 0, 0, 0};
    std::uint64_t dedicatedBytes = 0;
    std::uint64_t sharedBytes = 0;
};

// False when the process holds no DRM client that reports statistics, i.e. the system gives
// no GPU figures for it.
TVCPLATFORM_API bool readProcessGpuSample(std::uint32_t pid, ProcessGpuSample *out);

TVCPLATFORM_API int logicalProcessorCount();
TVCPLATFORM_API std::uint64_t clockTicksPerSecond();

} // namespace tvc::platform
