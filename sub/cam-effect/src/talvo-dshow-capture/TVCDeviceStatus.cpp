/*
 * Holds the current device and a list of threads in memory and merges them into a JSON file. The
 * methods that change this record take m_lock, update the members and call Save before letting go,
 * so the file is written in the same order as the changes. Setting the path writes nothing by
 * itself; the next saved change then puts the whole record on disk.
 */
#include "TVCDeviceStatus.h"

#include "CaptureLog.h"
#include "CommonHelpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include <sys/syscall.h>
#include <unistd.h>

TVCDeviceStatus &TVCDeviceStatus::Instance()
{
    static TVCDeviceStatus status;
    return status;
}

int32_t TVCDeviceStatus::CurrentThreadId()
{
    // The kernel's thread id, the one shown under /proc, not the pthread handle.
    return int32_t(syscall(SYS_gettid));
}

void TVCDeviceStatus::SetPath(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_path = path;
}

void TVCDeviceStatus::SetDevice(const std::string &name, const std::string &id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const bool wasEmpty = m_deviceName.empty() && m_deviceId.empty();
    m_deviceName = name;
    m_deviceId = id;
    // Clearing a device that is already clear skips the file write; every other call saves, even
    // with unchanged values.
    if (!(wasEmpty && name.empty() && id.empty()))
        Save();
}

void TVCDeviceStatus::SetEnumerating(bool enumerating)
{
    const int32_t id = CurrentThreadId();
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_threads.begin(), m_threads.end(), [id](const ThreadEntry &e) { return e.id == id; });
    // A listed thread keeps its type and changes only the flag. An unknown one is added as
    // Enumeration, and it stays listed after the flag goes back to false.
    if (it != m_threads.end())
        it->enumerating = enumerating;
    else
        m_threads.push_back(ThreadEntry{id, Enumeration, false, enumerating});
    Save();
}

void TVCDeviceStatus::AddThread(int32_t id, int32_t type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Ids are unique in the list: a second call for the same id is ignored, and the first type
    // stands.
    if (std::any_of(m_threads.begin(), m_threads.end(), [id](const ThreadEntry &e) { return e.id == id; }))
        return;
    m_threads.push_back(ThreadEntry{id, type, false, false});
    Save();
}

void TVCDeviceStatus::RemoveThreadsOfType(int32_t type)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto end = std::remove_if(m_threads.begin(), m_threads.end(), [type](const ThreadEntry &e) { return e.type == type; });
    if (end == m_threads.end())
        return;
    m_threads.erase(end, m_threads.end());
    Save();
}

void TVCDeviceStatus::ClearThreads()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_threads.empty())
        return;
    m_threads.clear();
    Save();
}

std::vector<TVCDeviceStatus::ThreadEntry> TVCDeviceStatus::Threads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_threads;
}

// The caller must hold m_lock; it is not recursive, so locking it here would deadlock.
void TVCDeviceStatus::Save()
{
    if (m_path.empty())
        return;
    try {
        const std::string text = ReadFileText(m_path);
        // With exceptions off, broken JSON gives a discarded value, which is no object and so is
        // replaced below. In a valid file, keys other than the three set here are kept.
        nlohmann::json document = text.empty() ? nlohmann::json() : nlohmann::json::parse(text, nullptr, false);
        // A file that holds no object, or a "threads" of another kind, is written anew.
        if (!document.is_object() || (document.contains("threads") && !document["threads"].is_array() &&
                                      !document["threads"].is_null()))
            document = nlohmann::json::object();
        document["deviceName"] = m_deviceName;
        document["deviceId"] = m_deviceId;
        nlohmann::json &threads = document["threads"];
        threads = nlohmann::json::array();
        for (const ThreadEntry &entry : m_threads)
            threads.push_back({{"id", entry.id}, {"type", entry.type}, {"invoking", entry.invoking},
                               {"enumerating", entry.enumerating}});
        // The replace handler swaps invalid UTF-8, as a device name may hold, for a substitute
        // character; the default handler would throw and the file would not be written.
        const std::string out = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        WriteFileText(out.data(), out.size(), m_path);
    } catch (const std::exception &error) {
        CAPTURE_ERROR("device status file not written: %s", error.what());
    }
}
