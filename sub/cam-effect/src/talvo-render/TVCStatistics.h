#pragma once
// Named step timers of the renderer: each sums its measured durations and counts them; Print
// writes their averages into the log and starts counting afresh.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class TimeRecorder {
public:
    using Clock = std::uint64_t (*)();

    void Start();
    // The elapsed microseconds since this thread's start, added to the total; 0 without a start.
    std::int64_t Stop();
    // Milliseconds; 0 when nothing was measured.
    float Average() const;
    std::string AverageText() const;
    std::uint64_t Count() const { return count; }
    void Reset();

    // The time base, microseconds (GetTimeMicroseconds unless a test sets another).
    static void SetClock(Clock clock);

private:
    std::unordered_map<std::uint32_t, std::int64_t> startTimes;
    std::uint64_t total = 0;
    std::uint64_t count = 0;
};

class CTVCStatistics {
public:
    static std::shared_ptr<CTVCStatistics> Instance();

    void Start(const std::string &name);
    void Stop(const std::string &name);
    void SetResolution(std::int32_t width, std::int32_t height);
    void GetResolution(std::int32_t &width, std::int32_t &height);
    void Print();

private:
    std::unordered_map<std::string, std::shared_ptr<TimeRecorder>> timers;
    std::int32_t inputWidth = 0;
    std::int32_t inputHeight = 0;
    std::mutex lock;
};

void StartTiming(const std::string &name);
void StopTiming(const std::string &name);
void PrintStatistics();
// Prints the figures of the resolution so far, then stores the new one.
void SetInputResolution(std::int32_t width, std::int32_t height);
