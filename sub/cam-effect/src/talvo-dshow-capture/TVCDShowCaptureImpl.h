/*
 * Ties one capture device to its settings, its decoders, a frame monitor and the receivers of
 * reports and frames. Requests to the device are kept as action codes in a list, where masks can
 * look up or remove several kinds at once, while samples take a separate path through the two
 * sample handlers and the decode methods. Settings, reports and device names each have their own
 * mutex, and many of the flags are atomics so that they can be read without one.
 */
#pragma once
// TVCDShowCaptureImpl: the object behind TVCDShowCapture. All device work runs on its DShowLoop
// thread, one queued action at a time; its CheckThread notices frames that stop arriving; the
// device layer's sample threads deliver frames through HandleVideoSample and HandleAudioSample.

#include "TVCDShowCapture.h"

#include "CaptureEvent.h"
#include "TVCFrameDecoder.h"
#include "talvo-dshow-capture-monitor.h"

#include "DShowLog.h"
#include "Device.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Only pointers to AVFrame appear here, so the header does without FFmpeg's own headers; code that
// looks inside a frame must include them itself.
struct AVFrame;

// shared_from_this works only while a shared_ptr owns the object, so neither the constructor nor
// the destructor can call it.
class TVCDShowCaptureImpl : public TVCDShowCapture,
                                                    public std::enable_shared_from_this<TVCDShowCaptureImpl> {
public:
    // Apart from ActionNone, every value is a different single bit, so codes can be joined into
    // one mask for HasPendingAction and RemoveActions. A new action needs a bit that is still
    // free.
    enum Action : int32_t {
        ActionNone = 0,
        ActionActivate = 1,
        ActionDeactivate = 4,
        ActionStop = 8,
        ActionVideoDialog = 16,
        ActionAudioDialog = 32,
        ActionCrossbar1Dialog = 64,
        ActionCrossbar2Dialog = 128,
        ActionVideoLost = 256,
        ActionVideoReturned = 512,
        ActionAudioLost = 1024,
        ActionAudioReturned = 2048,
        ActionRetry = 4096,
        ActionUserConfirm = 8192,
        ActionFramesStopped = 16384,
    };
    // 0x1A03 is 4096 + 2048 + 512 + 2 + 1: ActionRetry, ActionAudioReturned, ActionVideoReturned
    // and ActionActivate, plus bit 1, which no action uses. An action added to this group must
    // have its bit added here too.
    static constexpr int32_t kActivationMask = 0x1A03;
    static constexpr uint64_t kRetryMs = 3000;
    static constexpr uint64_t kStallMs = 3000;

    TVCDShowCaptureImpl(std::shared_ptr<TVCDShowCallback> callback, std::shared_ptr<TVCICamDataCallback> sink);
    ~TVCDShowCaptureImpl() override;

    void UpdateSettings(const std::string &settings) override;
    void NotifyUserConfirm() override;
    void SetActive(bool active) override;
    bool IsActive() override;
    void OpenDialog(int type, uintptr_t parent) override;
    void GetVideoDevices(std::vector<DShow::VideoDevice> &devices) override;
    void GetAudioDevices(std::vector<DShow::AudioDevice> &devices) override;
    void OnDeviceChange() override;
    void UpdateAudioConfig(const std::string &format) override;
    void SetDefaultFrameInterval(int64_t interval) override;
    void SetSourceName(const std::string &name) override;

    // Settings (false: only render-only keys changed and went to the sink at once).
    bool CheckSettings(const std::string &text);
    bool ConfigureVideo(const nlohmann::json &settings);
    bool ConfigureAudio(const nlohmann::json &settings);
    void UpdateRenderParams(const nlohmann::json &settings);
    // A default-made value has valid false; test that first, since its zero size, zero interval
    // and Any format do not describe a mode.
    struct CustomMode {
        bool valid = false;
        int width = 0, height = 0;
        int64_t interval = 0;
        DShow::VideoFormat format = DShow::VideoFormat::Any;
    };
    CustomMode ResolveCustomMode(const nlohmann::json &settings, const DShow::VideoDevice &device,
                                 const std::string &name);

    // Frames, on the device layer's sample threads.
    void HandleVideoSample(const DShow::VideoConfig &config, unsigned char *data, size_t size, long long startTime,
                           long long stopTime, long rotation);
    void HandleAudioSample(const DShow::AudioConfig &config, unsigned char *data, size_t size, long long startTime,
                           long long stopTime);

    // Actions.
    void QueueAction(int32_t code);
    int32_t PopAction();
    bool HasPendingAction(int32_t mask);
    void RemoveActions(int32_t mask);
    std::vector<int32_t> PendingActions();

    static bool IsDevicePresent(const std::string &encodedId, bool video);
    static void RefreshDeviceList();


private:
    void DShowLoop();
    void CheckThread();
    // retryTick is passed by reference because the retry time belongs to the caller, not to a
    // member, and running an action can change it.
    void RunAction(int32_t code, uint64_t &retryTick);
    void Activate(int32_t code);
    int ActivateDevices(const nlohmann::json &settings);
    void HandleActivateResult(int result, const nlohmann::json &settings);
    void UpdateDeviceNames(const nlohmann::json &settings);
    void Deactivate();
    void OnVideoDeviceLost();
    void ShowDialog(int32_t code);
    void CheckVideoDevice(const nlohmann::json &settings);
    void CheckAudioDevice(const nlohmann::json &settings);

    void ReportImageNormal(bool ok);
    void ReportDeviceValid(bool valid, int32_t code);
    void ClearSink(int kind);

    void DecodeVideo(int codecId, const unsigned char *data, size_t size, long long start);
    void DecodeAudio(int codecId, const unsigned char *data, size_t size, long long start);
    void LogPushAudio();
    bool HasAudio() const;
    nlohmann::json CurrentSettings();
    std::string VideoNameLocked();

    static void LibraryLog(DShow::LogType type, const char16_t *message, void *param);

    // Declared first and so destroyed last, after the decoders, callback and sink. Sample delivery
    // therefore has to end before member destruction begins.
    DShow::Device m_device;
    nlohmann::json m_settings;
    // Recursive, so a method that holds it can call another that locks it again on the same
    // thread; the lock is free for others only after the outermost release.
    std::recursive_mutex m_settingsLock;
    std::vector<int32_t> m_actions;
    // Both threads must be joined or detached before the object goes, as destroying a joinable
    // std::thread ends the process. A thread cannot join itself, which matters if the last
    // shared_ptr is released on one of them.
    std::thread m_loopThread;
    std::thread m_checkThread;
    std::atomic<int32_t> m_loopThreadId{0};
    uintptr_t m_parentWindow = 0;
    capture::Event m_loopStop;
    capture::Event m_loopEnded;
    capture::Event m_checkStop;

    // Reports go out one at a time, so the filter and the last report agree.
    std::mutex m_reportLock;
    // Tells "nothing reported yet" from a reported false, which the value alone could not do
    // because it also starts as false.
    bool m_imageReportSent = false;
    bool m_imageReportValue = false;
    bool m_deviceReportSent = false;
    bool m_deviceReportValid = false;
    int32_t m_deviceReportCode = 1;

    std::atomic<bool> m_flipVertically{false};
    std::atomic<bool> m_flipHorizontally{false};
    bool m_deviceHasAudio = false;
    bool m_deviceHasSeparateAudioFilter = false;
    std::atomic<bool> m_firstVideoFrame{true};
    std::atomic<bool> m_firstAudioFrame{true};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_dialogShowing{false};
    std::atomic<bool> m_videoPresent{true};
    std::atomic<bool> m_audioPresent{true};
    // In DirectShow's 100 ns units: 10,000,000 / 333,333 gives about 30 frames per second.
    int64_t m_defaultFrameInterval = 333333;
    std::atomic<int64_t> m_lastFrameTick{0};
    std::atomic<bool> m_pushAudioLogPending{false};

    DShow::VideoConfig m_videoConfig;
    DShow::AudioConfig m_audioConfig;
    // Re-initialising or destroying a decoder frees the frame it last handed out, so no pointer to
    // that frame may be used afterwards.
    std::unique_ptr<TVCFrameDecoder> m_videoDecoder;
    std::unique_ptr<TVCFrameDecoder> m_audioDecoder;
    AVFrame *m_rawVideoFrame = nullptr;
    AVFrame *m_rawAudioFrame = nullptr;

    std::shared_ptr<TVCDShowCallback> m_callback;
    std::shared_ptr<TVCICamDataCallback> m_sink;
    TVCVideoMonitor m_monitor;
    // The device names have a lock of their own: the device layer's log reads them from any
    // thread, also while another holds the settings lock.
    std::mutex m_nameLock;
    std::string m_videoName;
    std::string m_audioName;
    std::atomic<bool> m_sizeWarningArmed{true};
    std::string m_sourceName;
    uint64_t m_deviceEventsToken = 0;
};
