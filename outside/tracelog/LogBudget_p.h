#pragma once
// The size caps of the process's logs: each file's own and one for all the files the process
// has written (its session), restricted ones included. Files report their sizes here; the
// session's oldest closed files go when the whole is over its cap.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tracelog::detail {

class LogBudget {
public:
    // Never destroyed, as the files that report to it.
    static LogBudget &instance();

    // 0 takes the default. A file's cap is at most half the session's, so that the two open
    // files (ordinary and restricted) fit in it together.
    void setCaps(std::size_t fileCap, std::size_t sessionCap);
    std::size_t fileCap() const { return m_fileCap.load(std::memory_order_relaxed); }
    std::size_t sessionCap() const { return m_sessionCap.load(std::memory_order_relaxed); }

    // An open file of this process and its size now.
    void opened(const std::string &path, std::size_t size);
    void resized(const std::string &path, std::size_t size);
    // Closed: it stays on disk and counts until the session needs its room.
    void closed(const std::string &path);
    // Gone from disk.
    void forget(const std::string &path);

    struct Removed {
        std::string path;
        std::size_t bytes = 0;
    };
    // Removes the oldest closed files while the session and `reserve` more bytes are over its cap.
    std::vector<Removed> trim(std::size_t reserve);

    static constexpr std::size_t kMinFileCap = 16u << 10;

private:
    LogBudget();
    struct Entry {
        std::string path;
        std::size_t size = 0;
        bool open = false;
    };
    // A forked child starts a session of its own: the parent's files are not its to remove.
    void adoptProcessLocked();
    Entry *findLocked(const std::string &path);
    void forgetLocked(const std::string &path);

    std::atomic<std::size_t> m_fileCap;
    std::atomic<std::size_t> m_sessionCap;
    std::mutex m_mutex;
    pid_t m_pid = 0;
    std::vector<Entry> m_entries; // closed ones in the order they were closed, oldest first
};

} // namespace tracelog::detail
