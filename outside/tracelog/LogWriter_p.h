#pragma once
// The process's log writer: callers queue whole lines and one thread of its own writes them to
// their files, in the order they were queued. The queue is bounded; a caller that finds it full
// waits for room, so no line is dropped. Exit, the end of a session and the crash handler flush it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace tracelog::detail {

class LogFile;

class LogWriter {
public:
    // Never destroyed: lines logged from static destructors and exit handlers still find it.
    static LogWriter &instance();

    // The line (newline included) goes to the file after every line queued before it.
    void write(LogFile &file, std::string &&line);
    // Returns when every line queued before the call is in its file.
    void flush();
    // From a fatal signal's handler, as the process ends: what is queued goes out on this thread,
    // best effort (the queue's lock, when the failing thread holds it, is tried for a moment, then
    // given up). Later lines wait for good.
    void flushFromSignal() noexcept;

    // Bounds of the queue; lines beyond them wait for the writer.
    static constexpr std::size_t kMaxQueuedBytes = 4u << 20;
    static constexpr std::size_t kMaxQueuedLines = 16384;
    // The writer gathers lines this long, or until this much waits, before it writes them.
    static constexpr std::chrono::milliseconds kGatherTime {5};
    static constexpr std::size_t kGatherBytes = 256u << 10;

private:
    LogWriter() = default;
    struct Item {
        LogFile *file;
        std::string line;
    };
    // False when no thread writes for this process (a forked child, or the thread failed).
    bool startLocked();
    void run();
    void atExit();
    // Waits on the writer's progress until done() holds; the writer stops gathering meanwhile.
    template<typename Predicate>
    void waitLocked(std::unique_lock<std::mutex> &lock, Predicate done);
    static void writeBatch(const std::deque<Item> &batch);

    std::mutex m_mutex;
    std::condition_variable m_queued;   // the writer: lines wait
    std::condition_variable m_progress; // callers: room made, lines written
    std::deque<Item> m_queue;
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_queuedTotal = 0;
    std::uint64_t m_writtenTotal = 0;
    int m_waiters = 0;       // callers waiting for room or for their lines
    pid_t m_pid = 0;         // the process whose thread writes; 0 before the first line
    bool m_failed = false;   // no thread could be started
    bool m_exiting = false;  // exit has begun: each caller waits for its own line
    // The writer is writing a batch taken from the queue.
    std::atomic<bool> m_batchInFlight {false};
};

} // namespace tracelog::detail
