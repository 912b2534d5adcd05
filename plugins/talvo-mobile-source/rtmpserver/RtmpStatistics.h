#pragma once
// Arrival statistics of one RTMP connection: the gaps between arriving video and audio packets
// over a sliding window, abnormal periods logged as they begin and end, a summary at close, and
// the arrival time of each video packet for its decoded frame. Times are given by the caller.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace rtmp {

class ArrivalStatistics {
public:
    // Entries older than this before the newest are dropped from the arrival record.
    static constexpr int64_t kArrivalKeepNs = 10'000'000'000;

    // A packet of type 8 or 9 arrived at now (nanoseconds); other types are ignored. The line
    // logged, or an empty text.
    std::string OnPacketArrived(uint8_t typeId, uint32_t timestamp, int64_t now);
    // The arrival time of the video packet with this timestamp, removed from the record; 0 when
    // there is none.
    int64_t TakeArrival(uint32_t timestamp);
    // The summary lines (logged), then every figure back to zero. The total time runs from since
    // (the connection's start, on the same clock) to now.
    std::vector<std::string> ReportAndResetStatistics(int64_t now, int64_t since);
    size_t arrivalCount() const { return m_arrivals.size(); }

private:
    struct Figures {
        std::deque<uint64_t> window;
        uint64_t windowSum = 0;
        int64_t lastArrival = 0;
        uint64_t totalGap = 0;
        int64_t count = 0;
        int64_t maxGap = 0;
        bool abnormal = false;
        int64_t abnormalStart = 0;
        int64_t abnormalPackets = 0;
        int64_t abnormalGapTotal = 0;
        int64_t abnormalTime = 0;
    };
    std::string Count(Figures &figures, const char *kind, size_t windowSize, int64_t endAverage, int64_t now);

    std::map<uint32_t, int64_t> m_arrivals;
    Figures m_video;
    Figures m_audio;
};

} // namespace rtmp
