#pragma once
// Lines a stranger can make the program write again and again (refusals at its doors among
// them), counted per text so that a flood of them writes one line a second, not one line each.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tracelog::detail {

class CountedLines {
public:
    // Never destroyed: its thread may still be waiting as the process ends.
    static CountedLines &instance();

    void count(const char *module, const char *file, int line, const std::string &text);
    // Writes the counts still waiting for the end of their second.
    void flushCounts();

    static constexpr std::chrono::milliseconds kWindow {1000};

private:
    CountedLines() = default;
    struct Count {
        std::string module;
        std::string text;
        std::string file;
        int line = 0;
        std::chrono::steady_clock::time_point windowStart;
        std::uint64_t held = 0; // lines since the window's first, not yet written
    };
    static void write(const Count &count, std::uint64_t held);
    void startTimerLocked();
    void runTimer();
    // At the process's exit: the counts still waiting are written, and the timer writes no more
    // (the exit's later handlers may remove the log's folder, which a late line would make again).
    static void atExit();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, Count> m_counts;
    bool m_timerRunning = false;
    bool m_atExitSet = false;
    bool m_exiting = false;
};

} // namespace tracelog::detail
