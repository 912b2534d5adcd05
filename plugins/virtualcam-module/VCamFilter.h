#pragma once
// VCamFilter: the camera "Talvo Cast" inside whichever program opened it. From its first Pause a
// frame thread delivers one sample per frame interval: the newest frame of the studio's frame
// queue converted to the pin's size and format, or the placeholder while none come. Over the
// pipe it asks the studio to start, keeps a heartbeat and announces its stop.

#include "OutputFilter.h"
#include "frame-converter.h"
#include "shared-memory-queue.h"
#include "vcam-pipe.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum vcam_client_state_t {
    VCAM_CLIENT_STATE_NONE = 0,
    VCAM_CLIENT_STATE_REQUESTED = 1,
    VCAM_CLIENT_STATE_RUNNING = 2,
    VCAM_CLIENT_STATE_STOPPED = 3,
};

class VCamFilter : public DShow::OutputFilter {
public:
    // The graph clock: false when it has no time to give.
    using Clock = std::function<bool(int64_t &now)>;

    // Throws std::system_error when the frame thread cannot start.
    VCamFilter();
    ~VCamFilter() override;

    DShow::HRESULT Pause() override;
    std::u16string DisplayName() const override { return u"VCamFilter"; }

    // The host's calls reach the pin under this lock; the frame thread reads the pin under it.
    std::recursive_mutex &PinLock() { return m_pinLock; }
    void SetClock(Clock clock);

    // The filter's 100-nanosecond counter (CLOCK_MONOTONIC).
    static int64_t Counter();
    // Whether the executable path marks the studio's own processes.
    static bool IsOwnProcess(const std::u16string &executable);

private:
    void MainThread();
    void Tick(int64_t streamTime);
    // The studio's queue: under the token its pipe names, else the well-known name.
    frame_queue_t *OpenQueue();
    void DropTokenClient();
    void PreparePlaceholderFrame();
    void ReloadPlaceholder();
    uint32_t FrameSize() const;
    bool StreamTime(int64_t &now);

    bool IsServerReady(bool keep);
    void RequestStart();
    void RequestStop();
    void StartHeartBeatThread();
    void StopHeartBeatThread();
    void HeartBeatThread();

    std::thread m_thread;
    frame_queue_t *m_queue = nullptr;
    bool m_ownProcess = false;
    int m_lastState = 0;
    int m_placeholderCx = 0, m_placeholderCy = 0;
    frame_converter m_placeholderConverter{};
    std::vector<uint8_t> m_placeholder;
    std::vector<uint8_t> m_placeholderFrame;
    bool m_hasPlaceholderFrame = false;
    int32_t m_cx = 1920, m_cy = 1080;
    DShow::VideoFormat m_format = DShow::VideoFormat::NV12;
    int64_t m_interval = 333333;
    frame_converter m_queueConverter{};
    std::u16string m_executable;
    std::string m_guid;

    std::thread m_heartbeat;
    std::atomic<bool> m_heartbeatRunning{false};
    std::atomic<bool> m_connectionLost{false};
    std::atomic<bool> m_heartbeatStop{false};
    std::mutex m_heartbeatLock;
    std::condition_variable m_heartbeatWake;
    vcam_pipe_client_t *m_mainClient = nullptr;
    vcam_pipe_client_t *m_heartbeatClient = nullptr;
    std::atomic<int> m_clientState{VCAM_CLIENT_STATE_NONE};
    std::string m_pipePath;
    // The queue token, asked for over a client of its own while the camera has no queue: the
    // question's number (0: none open) and when it went; the last token answered; whether the
    // well-known name may be read (no studio names a token).
    vcam_pipe_client_t *m_tokenClient = nullptr;
    int32_t m_tokenQuestion = 0;
    int64_t m_tokenAskedAt = 0;
    std::string m_queueToken;
    bool m_wellKnownQueue = true;

    std::recursive_mutex m_pinLock;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_started = false, m_stopped = false;
    std::mutex m_clockLock;
    Clock m_clock;
};
