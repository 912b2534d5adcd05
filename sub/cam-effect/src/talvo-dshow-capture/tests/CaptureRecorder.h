/*
 * Turns the capture's callbacks into lists that a test can poll and compare. A sink override
 * copies the plain values of its arguments into a SinkCall and appends it under a mutex; the
 * status callback keeps three lists in the same way. Readers return copies taken under the lock,
 * so a test can walk a list while other threads add to it. The waits poll those copies until a
 * condition holds or the timeout ends. WriteCameras has to run before a test opens a camera from
 * the file.
 */
#pragma once
// What the capture tests share: a frame sink and a status callback that record every call, and
// the synthetic cameras' file in the test's own user folder.

#include "DeviceEvents.h"
#include "TVCDShowCapture.h"
#include "TVCIRender.h"

#include "TestEnvironment.h"
#include "TestWait.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QDir>
#include <QFile>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace capturetest {

using Clock = std::chrono::steady_clock;

inline void WriteCameras(const QByteArray &json)
{
    // QFile creates no missing folders; mkpath also succeeds when the folder exists, so repeated
    // calls do no harm.
    QDir().mkpath(tvc::test::TestEnvironment::userFolder());
    QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
    // Truncate makes each call replace the whole camera list instead of adding to it.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(json);
    // Closing writes out the buffered bytes, so it has to come before the flush of the device
    // events.
    file.close();
    // Running devices see the file's changes before what the test does next.
    DShow::DeviceEvents::Flush();
}

// The encoded id of a synthetic camera of that name ("synthetic:" + name as its path).
inline std::string CameraId(const std::string &name)
{
    // A plain colon separates name and path, so the one inside the path is written as #3A: "Cam"
    // gives "Cam:synthetic#3ACam". The name goes in unescaped and must hold no colon itself.
    return name + ":synthetic#3A" + name;
}

// One sink call as plain values. Fields that a kind does not use keep their defaults, and no
// pointer into the frame is kept, so a record outlives the frame it describes.
struct SinkCall {
    std::string kind; // video, audio, format, color, delay, reset, started
    Clock::time_point at;
    bool hasFrame = false;
    // A pixel format for video and a sample format for audio; -1 is FFmpeg's "none" for both.
    int format = -1, width = 0, height = 0;
    int linesize[4] = {0, 0, 0, 0};
    long long planeOffset[4] = {-1, -1, -1, -1}; // from plane 0, -1 for none
    int64_t pts = 0;
    int samples = 0, sampleRate = 0, channels = 0;
    bool pushAudio = false;
    // The meaning depends on the kind. format: format, channels, sample rate. color: space, range,
    // vertical flip, horizontal flip. delay: milliseconds, enable. started: the started flag in a.
    int a = 0, b = 0, c = 0, d = 0;
    uint64_t interval = 0;
    std::string text;
};

// All kinds share one list in the order in which Add took the lock, so a test can compare the
// place of a reset with that of an empty frame.
class RecordingSink : public TVCICamDataCallback {
public:
    void OnAudioData(AVFrame *frame) override
    {
        SinkCall call = Make("audio");
        if (frame) {
            call.hasFrame = true;
            call.format = frame->format;
            call.pts = frame->pts;
            call.samples = frame->nb_samples;
            call.sampleRate = frame->sample_rate;
            call.channels = frame->ch_layout.nb_channels;
        }
        Add(call);
    }
    void SetAudioFormat(int32_t format, int32_t channels, int32_t sampleRate) override
    {
        SinkCall call = Make("format");
        call.a = format;
        call.b = channels;
        call.c = sampleRate;
        Add(call);
    }
    void OnVideoData(const video_data *data) override
    {
        SinkCall call = Make("video");
        // Null data and null data->frame are recorded alike, as a video call with hasFrame false.
        if (data && data->frame) {
            const AVFrame *frame = data->frame;
            call.hasFrame = true;
            call.format = frame->format;
            call.width = frame->width;
            call.height = frame->height;
            call.pts = frame->pts;
            for (int i = 0; i < 4; ++i) {
                call.linesize[i] = frame->linesize[i];
                // Offsets can still be compared when the frame is gone, and they show the order of
                // the planes: I420 at 320x240 gives 0, 76800 and 96000.
                call.planeOffset[i] = frame->data[i] ? frame->data[i] - frame->data[0] : -1;
            }
            call.pushAudio = data->push_audio != 0;
        }
        Add(call);
    }
    void SetColorInfo(int32_t space, int32_t range, uint8_t flipV, uint8_t flipH) override
    {
        SinkCall call = Make("color");
        call.a = space;
        call.b = range;
        call.c = flipV;
        call.d = flipH;
        Add(call);
    }
    void SetVideoDelay(int32_t ms, uint8_t enable) override
    {
        SinkCall call = Make("delay");
        call.a = ms;
        call.b = enable;
        Add(call);
    }
    void OnDeviceRestart() override { Add(Make("reset")); }
    void OnFirstVideoFrame(uint8_t started, uint64_t interval, const std::string &text) override
    {
        SinkCall call = Make("started");
        call.a = started;
        call.interval = interval;
        call.text = text;
        Add(call);
    }

    // An empty kind selects the calls of every kind.
    std::vector<SinkCall> Calls(const std::string &kind = std::string()) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<SinkCall> found;
        for (const SinkCall &call : m_calls) {
            if (kind.empty() || call.kind == kind)
                found.push_back(call);
        }
        return found;
    }
    int Frames(const std::string &kind) const
    {
        int count = 0;
        // Calls takes the mutex itself; holding it here as well would deadlock, since std::mutex
        // is not recursive.
        for (const SinkCall &call : Calls(kind))
            count += call.hasFrame ? 1 : 0;
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }
    // The predicate runs without the lock, so it may use Calls and Frames. Two reads in one
    // predicate can see different states; facts about the same list need one copy.
    template<typename Predicate> bool WaitFor(Predicate predicate, int timeoutMs = 30000) const
    {
        return tvc::test::waitFor([&] { return predicate(*this); }, timeoutMs);
    }

private:
    // The time is taken before Add waits for the lock, so with several threads the times need not
    // rise along the list.
    static SinkCall Make(const char *kind)
    {
        SinkCall call;
        call.kind = kind;
        call.at = Clock::now();
        return call;
    }
    void Add(const SinkCall &call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    mutable std::mutex m_mutex;
    std::vector<SinkCall> m_calls;
};

struct Status {
    int kind = 0, value = 0;
    Clock::time_point at;
    // The time is left out, so two reports of the same kind and value are equal whenever they
    // came.
    bool operator==(const Status &other) const { return kind == other.kind && value == other.value; }
};

class RecordingCallback : public TVCDShowCallback {
public:
    // The tests read (2, 0) as valid settings, (3, 2) as a lost camera, (3, 3) as one in use and
    // (4, 0) as a stall; the image kinds 0 and 1 come with value -1.
    void OnStatus(int kind, int value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status.push_back({kind, value, Clock::now()});
    }
    void OnBufferingChanged(bool useBuffering, bool decoupled) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffering.push_back({useBuffering, decoupled});
    }
    void OnDeviceNames(const char *video, const char *audio) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Both texts are copied, so the pointers need to live just for the call. Neither may be
        // null; no device is an empty text.
        m_names.emplace_back(video, audio);
    }

    std::vector<Status> StatusList() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }
    int Count(int kind, int value) const
    {
        int count = 0;
        for (const Status &status : StatusList())
            count += status.kind == kind && status.value == value ? 1 : 0;
        return count;
    }
    // Counts from the last Clear and not from this call: to wait for one more report, pass the
    // number already seen plus one.
    bool WaitFor(int kind, int value, int times = 1, int timeoutMs = 30000) const
    {
        return tvc::test::waitFor([&] { return Count(kind, value) >= times; }, timeoutMs);
    }
    // The last report of an image kind (0 or 1), or -1.
    int LastImageReport() const
    {
        int last = -1;
        for (const Status &status : StatusList()) {
            if (status.kind == 0 || status.kind == 1)
                last = status.kind;
        }
        return last;
    }
    std::vector<std::pair<bool, bool>> Buffering() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_buffering;
    }
    std::vector<std::pair<std::string, std::string>> Names() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }
    // Empties the status list alone; the buffering and name reports stay.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Status> m_status;
    std::vector<std::pair<bool, bool>> m_buffering;
    std::vector<std::pair<std::string, std::string>> m_names;
};

} // namespace capturetest
