#pragma once
// TVCDeviceStatus: the process-wide record of the camera being opened and of the threads working
// inside the device layer, mirrored into the device status file after every change.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TVCDeviceStatus {
public:
    enum ThreadType : int32_t { Enumeration = 0, DShowLoop = 1, VideoSample = 3, AudioSample = 4 };

    struct ThreadEntry {
        int32_t id = 0;
        int32_t type = 0;
        bool invoking = false;
        bool enumerating = false;
    };

    static TVCDeviceStatus &Instance();
    static int32_t CurrentThreadId();

    void SetPath(const std::string &path);
    void SetDevice(const std::string &name, const std::string &id);
    void SetEnumerating(bool enumerating);
    void AddThread(int32_t id, int32_t type);
    void RemoveThreadsOfType(int32_t type);
    void ClearThreads();

    std::vector<ThreadEntry> Threads() const;

private:
    TVCDeviceStatus() = default;
    void Save();

    mutable std::mutex m_lock;
    std::string m_deviceName;
    std::string m_deviceId;
    std::vector<ThreadEntry> m_threads;
    std::string m_path;
};

// Marks the calling thread as enumerating devices for its lifetime.
class EnumerationMark {
public:
    EnumerationMark() { TVCDeviceStatus::Instance().SetEnumerating(true); }
    ~EnumerationMark() { TVCDeviceStatus::Instance().SetEnumerating(false); }
    EnumerationMark(const EnumerationMark &) = delete;
    EnumerationMark &operator=(const EnumerationMark &) = delete;
};
