/*
 * Keeps a list of the log files this process has opened, with their sizes, and deletes closed ones
 * when the total passes the session cap. Files are reported through opened(), resized() and
 * closed(), and trim() takes the closed ones from the front of the list. The list is guarded by
 * m_mutex, while the caps are atomics read without it. Public calls that touch the list first
 * compare process ids, so a forked child begins with an empty one.
 */
#include "LogBudget_p.h"

#include "tracelog.h"

#include <algorithm>
#include <unistd.h>

namespace tracelog::detail {

LogBudget &LogBudget::instance()
{
    static LogBudget *budget = new LogBudget;
    return *budget;
}

LogBudget::LogBudget()
    : m_fileCap(TVC_LOG_DEFAULT_FILE_CAP)
    , m_sessionCap(TVC_LOG_DEFAULT_SESSION_CAP)
{
}

void LogBudget::setCaps(std::size_t fileCap, std::size_t sessionCap)
{
    std::size_t session = sessionCap ? sessionCap : TVC_LOG_DEFAULT_SESSION_CAP;
    // Keeps the bounds of the clamp below in order, since session / 2 is then at least
    // kMinFileCap: caps of 100 and 10000 become 16384 and 32768.
    session = std::max(session, 2 * kMinFileCap);
    std::size_t file = fileCap ? fileCap : TVC_LOG_DEFAULT_FILE_CAP;
    file = std::clamp(file, kMinFileCap, session / 2);
    m_fileCap.store(file, std::memory_order_relaxed);
    m_sessionCap.store(session, std::memory_order_relaxed);
}

void LogBudget::adoptProcessLocked()
{
    const pid_t pid = ::getpid();
    if (pid != m_pid) {
        m_pid = pid;
        m_entries.clear();
    }
}

// The pointer holds only under the lock and until m_entries next changes.
LogBudget::Entry *LogBudget::findLocked(const std::string &path)
{
    for (Entry &entry : m_entries) {
        if (entry.path == path) {
            return &entry;
        }
    }
    return nullptr;
}

void LogBudget::opened(const std::string &path, std::size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    adoptProcessLocked();
    // A file opened again leaves the closed ones: it is the newest now.
    forgetLocked(path);
    m_entries.push_back({path, size, true});
}

void LogBudget::resized(const std::string &path, std::size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    adoptProcessLocked();
    // A path that is not in the list, such as one already trimmed, is ignored.
    if (Entry *entry = findLocked(path)) {
        entry->size = size;
    }
}

void LogBudget::closed(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    adoptProcessLocked();
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&path](const Entry &entry) { return entry.path == path; });
    if (found == m_entries.end()) {
        return;
    }
    Entry entry = *found;
    entry.open = false;
    m_entries.erase(found);
    // Closed files stand in the order they were closed, after every file still open.
    m_entries.push_back(entry);
}

void LogBudget::forget(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    adoptProcessLocked();
    forgetLocked(path);
}

void LogBudget::forgetLocked(const std::string &path)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&path](const Entry &entry) { return entry.path == path; }),
                    m_entries.end());
}

std::vector<LogBudget::Removed> LogBudget::trim(std::size_t reserve)
{
    std::vector<Removed> removed;
    std::lock_guard<std::mutex> lock(m_mutex);
    adoptProcessLocked();
    std::size_t total = 0;
    for (const Entry &entry : m_entries) {
        total += entry.size;
    }
    const std::size_t cap = sessionCap();
    auto it = m_entries.begin();
    // With a cap of 100, no reserve, closed files of 40 and then 30 and an open one of 50, the
    // total of 120 loses the 40 and stops at 80. Open files are passed over, so the total can stay
    // above the cap once no closed file is left.
    while (total + reserve > cap && it != m_entries.end()) {
        if (it->open) {
            ++it;
            continue;
        }
        // A file someone else removed already frees its room all the same.
        ::unlink(it->path.c_str());
        total -= it->size;
        removed.push_back({it->path, it->size});
        it = m_entries.erase(it);
    }
    return removed;
}

} // namespace tracelog::detail
