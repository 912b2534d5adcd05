/*
 * Measures how regularly packets reach one connection and remembers when each video packet came.
 * OnPacketArrived stores the video time and hands the gap to Count, which keeps separate figures
 * for video and audio and opens or closes an abnormal period from a sliding average. TakeArrival
 * later hands a stored time out once, and ReportAndResetStatistics sums up and starts afresh. Gaps
 * are kept in nanoseconds and turned into milliseconds for comparison and text. No lock is held,
 * so calls on one object must not overlap.
 */
#include "RtmpStatistics.h"

#include "MobileLog.h"

#include <cstdarg>
#include <cstdio>

namespace rtmp {

namespace {

constexpr int64_t kBeginAverageMs = 50;

// Declared apart from its definition because GCC does not accept the attribute on a definition; it
// lets the compiler check the arguments against the pattern.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...)
{
    // A longer text is cut to 511 characters and still terminated.
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

} // namespace

std::string ArrivalStatistics::OnPacketArrived(uint8_t typeId, uint32_t timestamp, int64_t now)
{
    if (typeId == 9) {
        // Packets with the same timestamp share one entry, and the latest arrival wins.
        m_arrivals[timestamp] = now;
        // Frames that never came out of the decoder leave their entries behind.
        while (!m_arrivals.empty() && now - m_arrivals.begin()->second > kArrivalKeepNs)
            m_arrivals.erase(m_arrivals.begin());
        return Count(m_video, "VIDEO", 30, 33, now);
    }
    if (typeId == 8)
        return Count(m_audio, "AUDIO", 50, 23, now);
    return {};
}

std::string ArrivalStatistics::Count(Figures &f, const char *kind, size_t windowSize, int64_t endAverage, int64_t now)
{
    std::string line;
    // The first packet has no predecessor and counts as a gap of 0.
    const int64_t gap = f.lastArrival ? now - f.lastArrival : 0;
    f.totalGap += uint64_t(gap);
    f.windowSum += uint64_t(gap);
    f.window.push_back(uint64_t(gap));
    if (gap > f.maxGap)
        f.maxGap = gap;
    bool ended = false;
    // The window is judged only when full, then loses its oldest gap below, so from then on every
    // packet gives a new average.
    if (f.window.size() == windowSize) {
        const int64_t average = int64_t(f.windowSum / windowSize / 1000000);
        // Begin and end use different limits so that an average between them does not flip the
        // state. Thirty video gaps of 60 ms average 60 and begin a period; it ends only once the
        // average is down to 33.
        if (!f.abnormal && average >= kBeginAverageMs) {
            f.abnormal = true;
            f.abnormalStart = now;
            line = format("[TALVO-Mobile] Abnormal status BEGIN for %s packets from RTMP: average timegap %lld ms.",
                          kind, static_cast<long long>(average));
            MOBILE_LOG(TVC_LOG_WARN, "%s", line.c_str());
        } else if (f.abnormal && average <= endAverage) {
            f.abnormal = false;
            ended = true;
        }
        f.windowSum -= f.window.front();
        f.window.pop_front();
    }
    // The packet that begins a period is counted and the one that ends it is not, so the division
    // by abnormalPackets below never meets zero.
    if (f.abnormal) {
        ++f.abnormalPackets;
        f.abnormalGapTotal += gap;
    }
    if (ended) {
        const int64_t length = (now - f.abnormalStart) / 1000000;
        const long long count = f.count ? f.count : 1;
        line = format("[TALVO-Mobile] Abnormal status END for %s packets from RTMP last for %lld ms : average timegap "
                      "%lld ms for %lld packets, maximal timegap %lld ms (Total average %lld ms for %lld packets).",
                      kind, static_cast<long long>(length),
                      static_cast<long long>(f.abnormalGapTotal / f.abnormalPackets / 1000000),
                      static_cast<long long>(f.abnormalPackets), static_cast<long long>(f.maxGap / 1000000),
                      static_cast<long long>(f.totalGap / uint64_t(count) / 1000000), count);
        MOBILE_LOG(TVC_LOG_WARN, "%s", line.c_str());
        f.abnormalTime += length;
        f.abnormalPackets = 0;
        f.abnormalGapTotal = 0;
        f.abnormalStart = 0;
        f.maxGap = 0;
    }
    ++f.count;
    f.lastArrival = now;
    return line;
}

int64_t ArrivalStatistics::TakeArrival(uint32_t timestamp)
{
    const auto it = m_arrivals.find(timestamp);
    if (it == m_arrivals.end())
        return 0;
    const int64_t arrival = it->second;
    m_arrivals.erase(it);
    return arrival;
}

std::vector<std::string> ArrivalStatistics::ReportAndResetStatistics(int64_t now, int64_t since)
{
    std::vector<std::string> lines;
    const int64_t total = (now - since) / 1000000;
    const std::pair<const Figures *, const char *> kinds[] = {{&m_video, "video"}, {&m_audio, "audio"}};
    for (const auto &[f, kind] : kinds) {
        // Skips a kind without packets and a total under one millisecond, as both are divisors
        // below.
        if (!f->count || !total)
            continue;
        lines.push_back(format("[TALVO-Mobile-Stats] Read %s packets from RTMP : total count %d, average time gap : "
                               "%llu ms. Abnormal stats : %lld ms (total %lld ms, %.2f).",
                               kind, int(f->count),
                               static_cast<unsigned long long>(f->totalGap / uint64_t(f->count) / 1000000),
                               static_cast<long long>(f->abnormalTime), static_cast<long long>(total),
                               double(f->abnormalTime) / double(total)));
        MOBILE_LOG(TVC_LOG_INFO, "%s", lines.back().c_str());
    }
    m_arrivals.clear();
    m_video = Figures();
    m_audio = Figures();
    return lines;
}

} // namespace rtmp
