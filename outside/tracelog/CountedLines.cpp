/*
 * Writes the first line of a text at once and only counts its repeats for the next second, after
 * which one line gives their number. count() decides under m_mutex what to write; a detached timer
 * thread, started when a repeat is held, writes the counts that fall due and ends when none wait.
 * Lines go to LogSession after the mutex is released, so other threads can go on counting
 * meanwhile. At exit the held counts are flushed and later lines go straight out.
 */
#include "CountedLines_p.h"

#include "LogSession_p.h"

#include <cstdlib>
#include <thread>
#include <vector>

namespace tracelog::detail {

CountedLines &CountedLines::instance()
{
    static CountedLines *tally = new CountedLines;
    return *tally;
}

void CountedLines::write(const Count &count, std::uint64_t held)
{
    const std::string message =
        held == 0 ? count.text : count.text + " (" + std::to_string(held) + " more in the last second)";
    LogSession::instance().log(false, TVC_LOG_INFO, count.module.c_str(), count.file.c_str(), count.line,
                               nullptr, message);
}

void CountedLines::count(const char *module, const char *file, int line, const std::string &text)
{
    const std::string moduleText = module ? module : "";
    const auto now = std::chrono::steady_clock::now();
    Count written;
    std::uint64_t writtenHeld = 0;
    bool writeCount = false;
    bool writeFirst = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The newline keeps module and text apart: "a" with "bc" and "ab" with "c" get different
        // keys. File and line are not part of the key, so the latest caller's are kept.
        const std::string key = moduleText + '\n' + text;
        auto found = m_counts.find(key);
        if (found == m_counts.end()) {
            found = m_counts.emplace(key, Count()).first;
            found->second.module = moduleText;
            found->second.text = text;
            // Sets the window a full second back, so that a new text passes the check below and is
            // written at once.
            found->second.windowStart = now - kWindow;
        }
        Count &count = found->second;
        count.file = file ? file : "";
        count.line = line;
        if (m_exiting) {
            // No timer is left to write a count: each line is written as it comes.
            writeFirst = true;
        } else if (now - count.windowStart >= kWindow) {
            writeCount = count.held > 0;
            writtenHeld = count.held;
            count.held = 0;
            count.windowStart = now;
            writeFirst = true;
        } else {
            ++count.held;
            startTimerLocked();
        }
        // Copied because other threads may change the entry once the lock is gone. A count that is
        // due has been reset by now, hence writtenHeld.
        written = count;
    }
    if (writeCount)
        write(written, writtenHeld);
    if (writeFirst)
        write(written, 0);
}

void CountedLines::flushCounts()
{
    std::vector<std::pair<Count, std::uint64_t>> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto &entry : m_counts) {
            if (entry.second.held > 0) {
                due.emplace_back(entry.second, entry.second.held);
                entry.second.held = 0;
            }
        }
    }
    for (const auto &item : due)
        write(item.first, item.second);
}

void CountedLines::atExit()
{
    CountedLines &tally = instance();
    {
        std::lock_guard<std::mutex> lock(tally.m_mutex);
        // Set before the flush: from here on count() holds nothing back, so no repeat can be left
        // waiting after it.
        tally.m_exiting = true;
    }
    tally.m_wake.notify_all();
    tally.flushCounts();
}

void CountedLines::startTimerLocked()
{
    if (m_timerRunning)
        return;
    // Registered after the program's own handlers of its start, so it runs before them.
    if (!m_atExitSet)
        m_atExitSet = std::atexit(&CountedLines::atExit) == 0;
    try {
        // The new thread first needs m_mutex, which the caller still holds, so it cannot clear
        // m_timerRunning before the next line sets it.
        std::thread([this] { runTimer(); }).detach();
        m_timerRunning = true;
    } catch (...) {
        // Without a thread the counts wait for the next line of their text or the flush.
    }
}

// Writes each count once its second is over, then ends when nothing is waiting.
void CountedLines::runTimer()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_exiting) {
            m_timerRunning = false;
            return;
        }
        auto next = std::chrono::steady_clock::time_point::max();
        std::vector<std::pair<Count, std::uint64_t>> due;
        const auto now = std::chrono::steady_clock::now();
        for (auto &entry : m_counts) {
            Count &count = entry.second;
            if (count.held == 0)
                continue;
            if (now - count.windowStart >= kWindow) {
                // A flood goes on counting in a new second: one line a second while it lasts.
                due.emplace_back(count, count.held);
                count.held = 0;
                // With lines at 0, 100 and 200 ms, the count of 2 goes out at about 1000 ms and
                // the window restarts there, so a line at 1500 ms is held as well.
                count.windowStart = now;
            } else {
                next = std::min(next, count.windowStart + kWindow);
            }
        }
        if (!due.empty()) {
            lock.unlock();
            for (const auto &item : due)
                write(item.first, item.second);
            lock.lock();
            // The entries may have changed while the lock was off, so they are scanned afresh.
            continue;
        }
        if (next == std::chrono::steady_clock::time_point::max()) {
            // Cleared under the same lock as the scan, so a repeat held right after this starts a
            // new thread instead of relying on this one.
            m_timerRunning = false;
            return;
        }
        m_wake.wait_until(lock, next);
    }
}

} // namespace tracelog::detail
