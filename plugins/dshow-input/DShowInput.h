#pragma once
// One dshow_input_obs source: a capture device, the device thread that runs every operation on it
// in the order of an action queue, its retries, capture state and stall watch, and the sample
// handlers that turn the device's samples into libobs frames and audio.
#include "DShowLog.h"
#include "Device.h"
#include "ffmpeg-decode.h"
#include "obs-ext.h"

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dshowinput {

enum class Action : uint32_t {
    None = 1,
    Activate = 2,
    ActivateWait = 4,
    Deactivate = 8,
    Shutdown = 16,
    ConfigVideo = 32,
    ConfigCrossbar1 = 128,
    DeviceLost = 512,
    Reactivate = 1024,
    Retry = 2048,
    ReportAudio = 4096,
};
constexpr uint32_t kActivationActions = 0xC06;

// Whether messages of the capture library reach the libobs log; off during quiet retries.
extern std::atomic<bool> libraryLogEnabled;
// The capture library's log callback: "OBS_DShow: %s" at libobs's levels.
void ForwardLibraryLog(DShow::LogType type, const char16_t *message, void *param);

class DShowInput : public DShow::IDeviceCallback {
public:
    // Throws std::runtime_error when its thread cannot start.
    DShowInput(obs_source_t *source, obs_data_t *settings);
    ~DShowInput() override;

    void OnDeviceError() override;
    void OnDeviceRemoved() override;
    void OnDeviceInserted() override;

    void QueueAction(Action action);
    // Wakes the device thread for an action just queued.
    void WakeLoop();
    void RequestActivation(obs_data_t *settings);
    void SetActiveState(bool on);
    bool IsActive() const { return active; }
    void Update(obs_data_t *settings);
    void Show();
    void Hide();
    void CheckFrameStall();

    // Source commands and slots.
    bool SetPrivateData(obs_data_t *command);
    void CustomTest();
    obs_data_t *GetPropsParams() const;

    // Messages with the source's prefix; the device thread is silent while logEnabled is off.
    void Log(int level, const char *format, ...) const __attribute__((format(printf, 3, 4)));

    cw_handle_t Watch() const { return watch; }
    // When the last frame was taken (libobs's clock, ms): 0 before the first and once a stall
    // was reported.
    uint64_t LastFrameTime() const { return lastFrameTime; }
    int64_t OwnerWindow() const { return ownerWindow; }

private:
    // Queues the activation or deactivation and keeps the state, leaving the settings alone.
    void SwitchActive(bool on);
    void DShowLoop();
    void Activation(Action action);
    void CheckRetry();
    void ReportStartResult(int code, obs_data_t *settings);
    bool DevicePresent(const char *id);
    int StartDevice(obs_data_t *settings);
    bool ApplyVideoSettings(obs_data_t *settings);
    bool ApplyAudioSettings(obs_data_t *settings);
    void OpenConfigDialog(Action action);

    void OnVideoSample(const DShow::VideoConfig &config, unsigned char *data, size_t size, long long startTime);
    void OnAudioSample(const DShow::AudioConfig &config, unsigned char *data, size_t size, long long startTime);
    void DecodeVideoSample(AVCodecID id, unsigned char *data, size_t size, long long startTime);
    void DecodeAudioSample(AVCodecID id, unsigned char *data, size_t size, long long startTime);
    void WriteAudioReport();
    bool OnDeviceThread() const;
    void Blogex(int level, const obs_log_field_t *fields, int count, const char *format, ...) const
        __attribute__((format(printf, 5, 6)));

    obs_source_t *source;
    DShow::Device device;
    bool deactivateWhenNotShowing = false;
    bool deviceHasAudio = false;
    bool deviceAudioCorresponding = false;
    bool flipVertically = false;
    std::atomic<bool> active{false};
    std::atomic<uint32_t> decodeErrorCount{0};
    std::atomic<uint32_t> lastDecodeErrorLog{0};
    std::atomic<bool> firstVideoPending{true};
    std::atomic<bool> firstAudioPending{true};
    // Set on the device thread, read by every log line, whichever thread logs (a device's error
    // callback, the source's own calls).
    mutable std::mutex deviceNameLock;
    char deviceName[260] = {};
    std::string DeviceName() const;
    std::atomic<bool> reportAudioPending{false};
    std::atomic<bool> logEnabled{true};
    std::atomic<int32_t> threadId{0};
    std::atomic<bool> dialogOpen{false};
    std::atomic<int64_t> ownerWindow{0};
    MediaDecoder audioDecoder, videoDecoder;
    DShow::VideoConfig videoConfig;
    DShow::AudioConfig audioConfig;
    video_range_type videoRange = VIDEO_RANGE_DEFAULT;
    obs_source_frame2 frame = {};
    obs_source_audio audio = {};

    // A synchronous activation waits for its own ticket, or for the thread to stop.
    std::mutex activatedLock;
    std::condition_variable activatedEvent;
    uint64_t activateWaitQueued = 0;
    uint64_t activateWaitDone = 0;
    bool stopping = false;

    std::thread thread;
    std::mutex actionLock;
    std::vector<uint32_t> actions;
    std::mutex exitLock;
    std::condition_variable exitEvent;
    bool exitSignalled = false;
    bool wakePending = false;
    bool threadEnded = false;
    cw_handle_t watch = nullptr;
    std::atomic<uint64_t> lastFrameTime{0};
    std::atomic<bool> holdFrames{false};
    std::atomic<uint32_t> holdStart{0};
    uint32_t lastActivation = 0;
};

} // namespace dshowinput
