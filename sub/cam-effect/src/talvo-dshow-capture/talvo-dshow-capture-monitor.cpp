/*
 * Measures frame rate and lateness from a microsecond clock and logs them in batches. Each frame
 * needs OnFrame when it arrives and OnFrameEnd when it has been handled, since the latter sets the
 * time the next one is due. Rates are gathered over windows of about a second, summed up into one
 * line after at least a minute, and logged ten lines at a time. No method here locks, so calls
 * must not overlap.
 */
#include "talvo-dshow-capture-monitor.h"

#include "CaptureLog.h"
#include "CommonHelpers.h"

#include <algorithm>
#include <ctime>

TVCVideoMonitor::TVCVideoMonitor(Clock clock) : m_clock(clock ? std::move(clock) : Clock(&GetTimeMicroseconds))
{
    m_periodStart = m_clock();
}

void TVCVideoMonitor::SetExpectedRate(double fps)
{
    // A rate of zero or less keeps the previous one. 30 fps gives a duration of 33333
    // microseconds, the fraction being cut off.
    if (fps > 0) {
        m_expectedRate = fps;
        m_expectedDuration = int64_t(1000000 / fps);
    }
}

void TVCVideoMonitor::OnFrame()
{
    const uint64_t t = m_clock();
    if (m_previousFrame == 0 || m_windowStart == 0) {
        m_previousFrame = m_windowStart = t;
        m_expectedNext = 0;
        m_windowFrames = 1;
        m_rates.clear();
        m_lateness.clear();
        m_periodStart = m_clock();
        return;
    }
    // If the clock has gone back, the unsigned differences below would wrap to huge values; after
    // Reset the next frame starts afresh.
    if (t < m_previousFrame) {
        Reset();
        return;
    }
    if (t - m_previousFrame > 1000000)
        CAPTURE_WARN("[%s] Current video is %llums behind previous frame.", m_name.c_str(),
                     static_cast<unsigned long long>((t - m_previousFrame) / 1000));
    const uint64_t counted = m_windowFrames;
    m_windowFrames += 1;
    if (t - m_windowStart > 999999) {
        // counted leaves out the current frame, hence the + 1. In a window after the first, frames
        // 40 ms apart close it at 1,000,000 microseconds with counted 24, giving 25 fps.
        m_rates.push_back(double(counted + 1) * 1000000.0 / double(t - m_windowStart));
        m_windowStart = m_clock();
        m_windowFrames = 0;
    }
    if (m_expectedNext != 0)
        m_lateness.push_back(m_expectedNext < t ? t / 1000 - m_expectedNext / 1000 : 0);
    // Report divides by the size of both lists, so neither may be empty.
    if (!m_rates.empty() && !m_lateness.empty() && t - m_periodStart > 59999999)
        Report((t - m_periodStart) / 1000000);
}

void TVCVideoMonitor::OnFrameEnd()
{
    m_previousFrame = m_clock();
    m_expectedNext = m_previousFrame + uint64_t(m_expectedDuration);
}

void TVCVideoMonitor::Reset()
{
    // Finished lines are logged before the restart; rates and lateness not yet in a line are
    // dropped.
    Flush();
    m_previousFrame = m_expectedNext = m_windowStart = m_windowFrames = 0;
    m_rates.clear();
    m_lateness.clear();
    m_periodStart = m_clock();
}

void TVCVideoMonitor::Report(uint64_t seconds)
{
    double sum = 0, minimum = 65535, maximum = 0;
    for (double rate : m_rates) {
        sum += rate;
        minimum = std::min(minimum, rate);
        maximum = std::max(maximum, rate);
    }
    const double average = sum / double(m_rates.size());
    uint64_t lateSum = 0, lateMax = 0, lateFrames = 0;
    for (uint64_t late : m_lateness) {
        lateSum += late;
        lateMax = std::max(lateMax, late);
        lateFrames += late != 0 ? 1 : 0;
    }
    const uint64_t lateCount = m_lateness.size();
    const double lateAverage = double(lateSum) / double(lateCount);
    m_rates.clear();
    m_lateness.clear();
    m_periodStart = m_clock();

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char line[4096];
    std::snprintf(line, sizeof line,
                  "%02d:%02d:%02d+%llus FPS:%.2f minFPS:%.2f maxFPS:%.2f avgFPS:%.2f maxLate:%llums avgLate:%.2fms "
                  "lateFrames:%llu/%llu",
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<unsigned long long>(seconds), m_expectedRate,
                  minimum, maximum, average, static_cast<unsigned long long>(lateMax), lateAverage,
                  static_cast<unsigned long long>(lateFrames), static_cast<unsigned long long>(lateCount));
    m_lines.emplace_back(line);
    if (m_lines.size() == 10)
        Flush();
}

void TVCVideoMonitor::Flush()
{
    if (m_lines.empty())
        return;
    std::string joined;
    for (const std::string &line : m_lines)
        joined += line + "\n";
    m_lines.clear();
    CAPTURE_INFO("[%s] Camera video information.\n%s", m_name.c_str(), joined.c_str());
}
