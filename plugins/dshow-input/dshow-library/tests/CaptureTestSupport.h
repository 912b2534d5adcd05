/*
 * Gives device tests their input and gathers what comes back. WriteCameras puts a camera
 * description in the user folder and flushes device events, after which the devices under test
 * feed Log, Notices and Samples through callbacks. Those collectors can be filled from other
 * threads while the test reads them, so they use a mutex or atomic counters. They hand out their
 * own address, so each has to outlive the callbacks that use it.
 */
#pragma once
// What the capture library's device tests share: the synthetic cameras' file in the test's own
// user folder, a log collector, device notices and sample collectors.

#include "DeviceEvents.h"
#include "DShowLog.h"
#include "Device.h"
#include "Text.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace capturetest {

inline void WriteCameras(const QByteArray &json)
{
    QDir().mkpath(tvc::test::TestEnvironment::userFolder());
    QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
    // On failure QVERIFY marks the test as failed and returns from this function only. The caller
    // goes on, without the write or the flush.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
    // Closed before the flush, so the whole text is on disk when the devices look at it.
    file.close();
    // Running devices see the file's changes before what the test does next.
    DShow::DeviceEvents::Flush();
}

inline void RemoveCameras()
{
    QFile::remove(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
}

// Collects log lines for as long as it lives. The destructor takes the callback away, because it
// holds a pointer to this object.
class Log {
public:
    Log() { DShow::SetLogCallback(&Log::Collect, this); }
    ~Log() { DShow::SetLogCallback(nullptr, nullptr); }

    int Count(const std::string &line) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = 0;
        for (const std::string &text : m_lines)
            count += text == line ? 1 : 0;
        return count;
    }
    // For lines whose end varies. A line shorter than the prefix doesn't count, and an empty
    // prefix counts each line.
    int CountStarting(const std::string &prefix) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int count = 0;
        for (const std::string &text : m_lines)
            count += text.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    // Static because the callback is a plain function with a context pointer, which carries the
    // Log. The text is copied as UTF-8, so Count can compare it with ordinary strings.
    static void Collect(DShow::LogType, const char16_t *message, void *self)
    {
        auto *log = static_cast<Log *>(self);
        std::lock_guard<std::mutex> lock(log->m_mutex);
        log->m_lines.push_back(DShow::ToUtf8(message));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class Notices : public DShow::IDeviceCallback {
public:
    void OnDeviceError() override { ++errors; }
    void OnDeviceRemoved() override { ++removed; }
    void OnDeviceInserted() override { ++inserted; }
    std::atomic<int> errors{0}, removed{0}, inserted{0};
};

// One type for both kinds: video leaves rate and channels at 0, audio leaves cx and cy at 0.
struct Sample {
    std::vector<unsigned char> bytes;
    long long start = 0, stop = 0;
    int cx = 0, cy = 0;
    int format = 0;
    int rate = 0, channels = 0;
};

class Samples {
public:
    // The callback copies the bytes, so a sample stays readable after the device reuses its
    // buffer. The copy is made before locking, which keeps the lock short.
    DShow::VideoProc Video()
    {
        return [this](const DShow::VideoConfig &config, unsigned char *data, size_t size, long long start, long long stop,
                      long) {
            Sample sample;
            sample.bytes.assign(data, data + size);
            sample.start = start;
            sample.stop = stop;
            sample.cx = config.cx;
            sample.cy = config.cy;
            sample.format = int(config.format);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_samples.push_back(std::move(sample));
        };
    }
    DShow::AudioProc Audio()
    {
        return [this](const DShow::AudioConfig &config, unsigned char *data, size_t size, long long start,
                      long long stop) {
            Sample sample;
            sample.bytes.assign(data, data + size);
            sample.start = start;
            sample.stop = stop;
            sample.format = int(config.format);
            sample.rate = config.sampleRate;
            sample.channels = config.channels;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_samples.push_back(std::move(sample));
        };
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples.size();
    }
    // Returns a copy and leaves the collected samples in place, so a second call gives them again.
    std::vector<Sample> Take() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_samples;
    }
    // Looks through the samples from the start at each try, so one that arrived before the call
    // counts too. The predicate runs under the lock and must not call Count or Take, which would
    // lock the same mutex again.
    template<typename Predicate> bool WaitFor(Predicate predicate, int timeoutMs = 20000) const
    {
        return tvc::test::waitFor(
            [&] {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const Sample &sample : m_samples) {
                    if (predicate(sample))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Sample> m_samples;
};

// Points into the given vector, so the result holds only while that vector lives unchanged. The
// first of several equal names wins, and null means none matched.
inline const DShow::VideoDevice *FindVideo(const std::vector<DShow::VideoDevice> &devices, const std::u16string &name)
{
    for (const DShow::VideoDevice &device : devices) {
        if (device.name == name)
            return &device;
    }
    return nullptr;
}

} // namespace capturetest
