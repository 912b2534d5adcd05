/*
 * Turns background choices into numbered command bodies and remembers the latest, beside a short
 * queue of backgrounds that failed. Every method after construction takes the same non-recursive
 * mutex, so the send callback runs with it held and must not call back into the channel.
 */
#include "segmentation-channel.h"

#include <utility>

SegmentationChannel::SegmentationChannel(SendFn send)
    : m_send(std::move(send))
{
}

std::uint64_t SegmentationChannel::Choose(const SegmentationKeys &keys)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_newest = keys.rendererSettings(++m_generation);
    m_send(m_newest);
    return m_generation;
}

void SegmentationChannel::Resend()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_newest.empty())
        m_send(m_newest);
}

std::uint64_t SegmentationChannel::Generation() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_generation;
}

int SegmentationChannel::NoteFailure(const std::string &path, const std::string &stillPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Kept positive: the studio reads 0 as a notice that names no background.
    m_failureCount = m_failureCount == 0x7FFFFFFF ? 1 : m_failureCount + 1;
    m_failures.push_back({m_failureCount, path, stillPath});
    // Codes are added in order, so the front is the oldest: with 16 kept, noting code 17 drops
    // code 1.
    if (m_failures.size() > kFailuresKept)
        m_failures.pop_front();
    return m_failureCount;
}

bool SegmentationChannel::Failure(int code, std::string &path, std::string &stillPath) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Failed &failed : m_failures) {
        // Without a match, both strings keep what the caller had in them.
        if (failed.code == code) {
            path = failed.path;
            stillPath = failed.stillPath;
            return true;
        }
    }
    return false;
}
