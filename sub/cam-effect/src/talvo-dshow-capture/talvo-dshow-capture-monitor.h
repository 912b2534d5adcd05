#pragma once
// TVCVideoMonitor: the frame rate of a camera in one-second windows and the lateness of each
// frame against the configured interval, logged as one summary line per minute in blocks of ten.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TVCVideoMonitor {
public:
    // Microseconds; the performance counter unless a test gives its own.
    using Clock = std::function<uint64_t()>;
    explicit TVCVideoMonitor(Clock clock = Clock());

    void SetName(const std::string &name) { m_name = name; }
    const std::string &Name() const { return m_name; }
    void SetExpectedRate(double fps);
    double ExpectedRate() const { return m_expectedRate; }

    void OnFrame();
    void OnFrameEnd();
    void Reset();
    void Flush();

private:
    void Report(uint64_t seconds);

    Clock m_clock;
    std::string m_name;
    double m_expectedRate = 0;
    int64_t m_expectedDuration = 0;
    uint64_t m_periodStart = 0;
    uint64_t m_previousFrame = 0;
    uint64_t m_expectedNext = 0;
    uint64_t m_windowStart = 0;
    uint64_t m_windowFrames = 0;
    std::vector<double> m_rates;
    std::vector<uint64_t> m_lateness;
    std::vector<std::string> m_lines;
};
