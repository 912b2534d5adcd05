#include "LogWriter_p.h"

#include "LogFile_p.h"

#include <cstdlib>
#include <ctime>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tracelog::detail {

namespace {

void pauseAMillisecond()
{
    const timespec pause {0, 1000000};
    ::nanosleep(&pause, nullptr); // safe in a signal handler
}

// A lock tried for about a second.
bool tryLockForAWhile(std::mutex &mutex)
{
    for (int i = 0; i < 1000; ++i) {
        if (mutex.try_lock()) {
            return true;
        }
        pauseAMillisecond();
    }
    return false;
}

} // namespace

LogWriter &LogWriter::instance()
{
    static LogWriter *writer = new LogWriter;
    return *writer;
}

bool LogWriter::startLocked()
{
    const pid_t pid = ::getpid();
    if (m_pid == pid) {
        return true;
    }
    if (m_pid != 0 || m_failed) {
        return false; // a forked child: the parent's thread is not here
    }
    try {
        std::thread([this] { run(); }).detach();
    } catch (const std::system_error &) {
        m_failed = true;
        return false;
    }
    m_pid = pid;
    std::atexit([] { LogWriter::instance().atExit(); });
    return true;
}

void LogWriter::write(LogFile &file, std::string &&line)
{
    file.takeFolder();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!startLocked()) {
        lock.unlock();
        file.write(line);
        return;
    }
    const std::size_t size = line.size();
    // A line larger than the whole bound goes in alone.
    waitLocked(lock, [&] {
        return m_queue.empty()
            || (m_queuedBytes + size <= kMaxQueuedBytes && m_queue.size() < kMaxQueuedLines);
    });
    m_queue.push_back({&file, std::move(line)});
    m_queuedBytes += size;
    const std::uint64_t mine = ++m_queuedTotal;
    // The writer is woken for the first line and when enough has gathered, not for every line.
    if (m_queue.size() == 1 || (m_queuedBytes >= kGatherBytes && m_queuedBytes - size < kGatherBytes)) {
        m_queued.notify_one();
    }
    if (m_exiting) {
        waitLocked(lock, [&] { return m_writtenTotal >= mine; });
    }
}

template<typename Predicate>
void LogWriter::waitLocked(std::unique_lock<std::mutex> &lock, Predicate done)
{
    if (done()) {
        return;
    }
    ++m_waiters;
    m_queued.notify_one();
    m_progress.wait(lock, done);
    --m_waiters;
}

void LogWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_pid != ::getpid()) {
        return;
    }
    const std::uint64_t target = m_queuedTotal;
    waitLocked(lock, [&] { return m_writtenTotal >= target; });
}

void LogWriter::atExit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_exiting = true;
    }
    flush();
}

void LogWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queued.wait(lock, [this] { return !m_queue.empty(); });
        // Lines come in bursts: a moment's wait gathers them into one write, unless a caller
        // waits for the queue.
        m_queued.wait_for(lock, kGatherTime, [this] { return m_waiters > 0 || m_queuedBytes >= kGatherBytes; });
        std::deque<Item> batch;
        batch.swap(m_queue);
        m_queuedBytes = 0;
        // Set while the queue's lock is held: a flush from a signal sees each line either queued
        // or in this batch.
        m_batchInFlight.store(true);
        lock.unlock();
        m_progress.notify_all();
        writeBatch(batch);
        m_batchInFlight.store(false);
        lock.lock();
        m_writtenTotal += batch.size();
        m_progress.notify_all();
    }
}

void LogWriter::writeBatch(const std::deque<Item> &batch)
{
    // Neighbouring lines of one file go in one write.
    std::string chunk;
    LogFile *current = nullptr;
    for (const Item &item : batch) {
        if (item.file != current) {
            if (current) {
                current->write(chunk);
            }
            chunk.clear();
            current = item.file;
        }
        chunk += item.line;
    }
    if (current) {
        current->write(chunk);
    }
}

void LogWriter::flushFromSignal() noexcept
{
    if (m_pid != ::getpid() || !tryLockForAWhile(m_mutex)) {
        return;
    }
    // The batch the writer holds goes first; it needs no lock to finish.
    for (int i = 0; i < 1000 && m_batchInFlight.load(); ++i) {
        pauseAMillisecond();
    }
    // Line by line, nothing allocated. The lock stays held, since the process is ending: a line
    // logged meanwhile waits instead of being written twice.
    for (const Item &item : m_queue) {
        item.file->writeFromSignal(item.line);
    }
}

} // namespace tracelog::detail
