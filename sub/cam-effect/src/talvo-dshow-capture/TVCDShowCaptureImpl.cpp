/*
 * Runs a capture as a queue of action codes worked off by one thread. Public calls, device-change
 * events and a stall watch ask for work by queueing codes under the settings lock, and DShowLoop
 * pops them one at a time, so the graph is reset, configured and shut down on that thread. An
 * activation takes a copy of the settings, configures video and then audio, connects and starts
 * the device, and turns the result into status reports and sink clears. Until a valid device is
 * reported, the idle loop queues timed retries. The device lists and the log owner are shared by
 * all captures and have their own locks.
 */
#include "TVCDShowCaptureImpl.h"

#include "CaptureClock.h"
#include "CaptureLog.h"
#include "CaptureSettings.h"
#include "DeviceDialogPresenter.h"
#include "GetJsonValue.h"
#include "TVCDeviceStatus.h"
#include "TVCIRender.h"

#include "DeviceEvents.h"
#include "Text.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

// One switch for all captures. While it is false, LibraryLog drops the device library's messages
// and ConfigureVideo skips its settings summary.
std::atomic<bool> capture::traceDeviceLog{true};

namespace {

// The device lists of the whole library, filled by the first listing and every refresh.
std::mutex g_deviceListLock;
std::vector<DShow::VideoDevice> g_videoDevices;
std::vector<DShow::AudioDevice> g_audioDevices;

// libdshowcapture's log reaches the newest capture; a capture that goes takes it along.
std::mutex g_logOwnerLock;
// A plain pointer that owns nothing. It is read and changed under g_logOwnerLock, and the
// destructor clears it, so LibraryLog does not reach a capture that is gone.
TVCDShowCaptureImpl *g_logOwner = nullptr;

unsigned long long Since(uint64_t startMs)
{
    return static_cast<unsigned long long>(capture::TickCountMs() - startMs);
}

} // namespace

TVCDShowCapture::TVCDShowCapture() = default;
TVCDShowCapture::TVCDShowCapture(const TVCDShowCapture &) = default;
TVCDShowCapture &TVCDShowCapture::operator=(const TVCDShowCapture &) = default;
TVCDShowCapture::~TVCDShowCapture() = default;
// Does nothing in the base class; TVCDShowCaptureImpl queues an action instead.
void TVCDShowCapture::NotifyUserConfirm() {}

std::shared_ptr<TVCDShowCapture> CreateDShowCapture(std::shared_ptr<TVCDShowCallback> callback,
                                                    std::shared_ptr<TVCICamDataCallback> sink)
{
    return std::make_shared<TVCDShowCaptureImpl>(std::move(callback), std::move(sink));
}

// Fills the shared lists without needing a capture object. The list lock is held throughout, so a
// reader waits for the finished lists instead of seeing them half filled.
void FirstInitDeviceList(const std::string &statusFilePath)
{
    CAPTURE_INFO("FirstInitDeviceList");
    TVCDeviceStatus &status = TVCDeviceStatus::Instance();
    status.SetPath(statusFilePath);
    const uint64_t start = capture::TickCountMs();
    std::lock_guard<std::mutex> lock(g_deviceListLock);
    try {
        g_videoDevices.clear();
        status.SetEnumerating(true);
        DShow::Device::EnumVideoDevices(g_videoDevices);
        g_audioDevices.clear();
        DShow::Device::EnumAudioDevices(g_audioDevices);
    } catch (const std::exception &error) {
        CAPTURE_ERROR("RefreshDeviceList error: %s", error.what());
    }
    // Placed after the handler so that the enumerating state also ends when a listing throws one
    // of the caught exceptions.
    status.SetEnumerating(false);
    CAPTURE_INFO("First refresh device list takes %llu ms", Since(start));
}

// Starts the action loop first, then the stall watch, and subscribes to device events last, when
// both threads exist.
TVCDShowCaptureImpl::TVCDShowCaptureImpl(std::shared_ptr<TVCDShowCallback> callback,
                                         std::shared_ptr<TVCICamDataCallback> sink)
    : m_device(DShow::InitGraph::False), m_callback(std::move(callback)), m_sink(std::move(sink))
{
    DShow::SetLogCallback(&TVCDShowCaptureImpl::LibraryLog, nullptr);
    capture::InstallDialogPresenter();
    try {
        m_loopThread = std::thread(&TVCDShowCaptureImpl::DShowLoop, this);
    } catch (const std::system_error &) {
        throw std::runtime_error("Failed to create thread");
    }
    try {
        m_checkThread = std::thread(&TVCDShowCaptureImpl::CheckThread, this);
    } catch (const std::system_error &) {
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread terminates the process. The loop is therefore stopped and joined here before
        // the error is passed on.
        m_loopStop.Set();
        m_loopThread.join();
        throw std::runtime_error("Failed to create check thread");
    }
    {
        std::lock_guard<std::mutex> lock(g_logOwnerLock);
        g_logOwner = this;
    }
    // Arrivals and losses come from the device layer's one watch.
    m_deviceEventsToken = DShow::DeviceEvents::Subscribe([this](const DShow::DeviceEvent &) { OnDeviceChange(); });
}

// The order matters. Event delivery is ended first, then the loop, which shuts the graph down, and
// then the stall watch. Decoders and frames are freed only after that, because the sample handlers
// use them while the graph runs.
TVCDShowCaptureImpl::~TVCDShowCaptureImpl()
{
    DShow::DeviceEvents::Unsubscribe(m_deviceEventsToken);
    const uint64_t start = capture::TickCountMs();
    CAPTURE_INFO("stopping dshow capture...");
    {
        std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
        // Replaces the whole queue, so activations still waiting are dropped. RunAction has no
        // case for the stop code and ignores it.
        m_actions.assign(1, ActionStop);
    }
    m_loopStop.Set();
    // An open dialog keeps the loop thread inside ShowDialog, and a plain join would wait until
    // the user closes it. The short waits allow this thread to close the dialog, again and again
    // if needed.
    while (!m_loopEnded.Wait(20)) {
        if (m_dialogShowing) {
            CAPTURE_INFO("config dialog is showing, try to close it.");
            capture::CloseConfigDialogs(int32_t(getpid()), m_loopThreadId);
        }
    }
    m_loopThread.join();
    m_checkStop.Set();
    m_checkThread.join();
    if (m_videoDecoder)
        m_videoDecoder->Free();
    if (m_audioDecoder)
        m_audioDecoder->Free();
    // av_frame_free accepts a null frame, so a capture that never saw a raw sample needs no check.
    av_frame_free(&m_rawVideoFrame);
    av_frame_free(&m_rawAudioFrame);
    {
        std::lock_guard<std::mutex> lock(g_logOwnerLock);
        // A newer capture may have taken over the log since, and its entry must stay.
        if (g_logOwner == this)
            g_logOwner = nullptr;
    }
    CAPTURE_INFO("stop dshow capture completely: %llu ms", Since(start));
}

// While inactive, new settings are only stored; a later SetActive(true) queues the activation that
// uses them.
void TVCDShowCaptureImpl::UpdateSettings(const std::string &settings)
{
    CAPTURE_DEBUG("capture update settings: %s", settings.c_str());
    const bool restart = CheckSettings(settings);
    if (m_active && restart)
        QueueAction(ActionActivate);
}

void TVCDShowCaptureImpl::NotifyUserConfirm()
{
    QueueAction(ActionUserConfirm);
}

// Without settings nothing is queued, but m_active is stored all the same, and UpdateSettings
// tests it once settings arrive. QueueAction takes the same lock again, which works because the
// mutex is recursive.
void TVCDShowCaptureImpl::SetActive(bool active)
{
    CAPTURE_INFO("set activete: %s", active ? "true" : "false");
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_active = active;
    if (!m_settings.is_null())
        QueueAction(active ? ActionActivate : ActionDeactivate);
}

bool TVCDShowCaptureImpl::IsActive()
{
    return m_active;
}

// The type is an index into the codes: 0 opens the video dialog, 3 the second crossbar. Values
// outside 0 to 3 queue nothing. The dialog itself opens later, on the loop thread.
void TVCDShowCaptureImpl::OpenDialog(int type, uintptr_t parent)
{
    static constexpr int32_t codes[] = {ActionVideoDialog, ActionAudioDialog, ActionCrossbar1Dialog,
                                        ActionCrossbar2Dialog};
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_parentWindow = parent;
    if (type >= 0 && type <= 3)
        QueueAction(codes[type]);
}

// Copies the shared list and does not enumerate. The call can still take a while, as it waits for
// a refresh that holds the lock.
void TVCDShowCaptureImpl::GetVideoDevices(std::vector<DShow::VideoDevice> &devices)
{
    const uint64_t start = capture::TickCountMs();
    try {
        std::lock_guard<std::mutex> lock(g_deviceListLock);
        devices = g_videoDevices;
    } catch (const std::exception &error) {
        CAPTURE_ERROR("EnumVideoDevices error:%s", error.what());
    }
    CAPTURE_INFO("enum video device takes %llu ms", Since(start));
}

void TVCDShowCaptureImpl::GetAudioDevices(std::vector<DShow::AudioDevice> &devices)
{
    const uint64_t start = capture::TickCountMs();
    try {
        std::lock_guard<std::mutex> lock(g_deviceListLock);
        devices = g_audioDevices;
    } catch (const std::exception &error) {
        CAPTURE_ERROR("EnumAudioDevices error:%s", error.what());
    }
    CAPTURE_INFO("enum audio device takes %llu ms", Since(start));
}

// The lists are refreshed before the checks, because an activation queued by a check looks the
// camera's name up in them.
void TVCDShowCaptureImpl::OnDeviceChange()
{
    const nlohmann::json settings = CurrentSettings();
    RefreshDeviceList();
    CheckVideoDevice(settings);
    CheckAudioDevice(settings);
}

void TVCDShowCaptureImpl::UpdateAudioConfig(const std::string &format)
{
    if (!m_sink)
        return;
    // Parsing with exceptions turned off gives a discarded value for bad text, which the next test
    // catches together with valid JSON that is not an object.
    const nlohmann::json json = nlohmann::json::parse(format, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        CAPTURE_ERROR("UpdateAudioConfig error occurred: %s", "the audio format is not a JSON object");
        return;
    }
    m_sink->SetAudioFormat(GetJsonValue(json, "audio_format", 0), GetJsonValue(json, "audio_channel", 0),
                           GetJsonValue(json, "audio_samplerate", 0));
}

// Takes effect the next time ResolveCustomMode runs without an interval in the settings; a running
// device is not restarted.
void TVCDShowCaptureImpl::SetDefaultFrameInterval(int64_t interval)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_defaultFrameInterval = interval;
}

void TVCDShowCaptureImpl::SetSourceName(const std::string &name)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_sourceName = name;
}

// Codes are also tested against bit masks by HasPendingAction and RemoveActions, so a new code
// needs a bit of its own.
void TVCDShowCaptureImpl::QueueAction(int32_t code)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_actions.push_back(code);
}

// Takes the oldest code, so actions run in the order they were queued. An empty queue gives
// ActionNone, which RunAction uses as its idle step.
int32_t TVCDShowCaptureImpl::PopAction()
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    if (m_actions.empty())
        return ActionNone;
    const int32_t code = m_actions.front();
    m_actions.erase(m_actions.begin());
    return code;
}

// The running action has already been popped and does not count as pending.
bool TVCDShowCaptureImpl::HasPendingAction(int32_t mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return std::any_of(m_actions.begin(), m_actions.end(), [mask](int32_t code) { return (code & mask) != 0; });
}

void TVCDShowCaptureImpl::RemoveActions(int32_t mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(), [mask](int32_t code) { return (code & mask) != 0; }),
                    m_actions.end());
}

std::vector<int32_t> TVCDShowCaptureImpl::PendingActions()
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return m_actions;
}

// Returns a copy, so a long activation can work on it without holding the lock.
nlohmann::json TVCDShowCaptureImpl::CurrentSettings()
{
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    return m_settings;
}

// Takes m_nameLock itself. That mutex is not recursive, so a caller already holding it would
// deadlock.
std::string TVCDShowCaptureImpl::VideoNameLocked()
{
    std::lock_guard<std::mutex> lock(m_nameLock);
    return m_videoName;
}

// Lists the devices once before serving the queue, so names can be looked up by the first
// activation.
void TVCDShowCaptureImpl::DShowLoop()
{
    m_loopThreadId = TVCDeviceStatus::CurrentThreadId();
    CAPTURE_INFO("Thread is started. [%s : %u]", "TVCDShowCaptureImpl::DShowLoop", unsigned(__LINE__));
    RefreshDeviceList();
    uint64_t retryTick = 0;
    TVCDeviceStatus::Instance().AddThread(m_loopThreadId, TVCDeviceStatus::DShowLoop);
    // One action per round at most. Once the stop is signalled the loop ends, and codes still
    // queued are not run.
    while (!m_loopStop.Wait(5))
        RunAction(PopAction(), retryTick);
    // Done on the loop's own thread and before m_loopEnded is set, since the destructor waits for
    // that signal before it frees what the sample handlers use.
    m_device.ShutdownGraph();
    TVCDeviceStatus::Instance().ClearThreads();
    m_monitor.Flush();
    CAPTURE_INFO("DShow thread to be exited.");
    m_loopEnded.Set();
}

// The retry clock belongs to the loop and is restarted after each attempt, not before it, so a
// slow activation is not followed at once by a retry.
void TVCDShowCaptureImpl::RunAction(int32_t code, uint64_t &retryTick)
{
    switch (code) {
    case ActionNone: {
        bool valid = false;
        {
            // The scope releases the report lock before HasPendingAction takes the settings lock,
            // so the two are not nested here.
            std::lock_guard<std::mutex> lock(m_reportLock);
            valid = m_deviceReportSent && m_deviceReportValid;
        }
        if (valid || HasPendingAction(kActivationMask))
            return;
        const uint64_t now = capture::TickCountMs();
        // Queues a retry once kRetryMs has passed since the last one or the last activation. The
        // tick is moved on right away, so an inactive capture, whose retries are ignored below,
        // does not queue one per round.
        if (now - retryTick >= kRetryMs) {
            retryTick = now;
            QueueAction(ActionRetry);
        }
        return;
    }
    case ActionActivate:
        Activate(code);
        retryTick = capture::TickCountMs();
        return;
    case ActionVideoReturned:
    case ActionAudioReturned:
    case ActionRetry:
        // These codes come from the capture itself, and it may have been deactivated after they
        // were queued.
        if (m_active) {
            Activate(code);
            retryTick = capture::TickCountMs();
        }
        return;
    case ActionDeactivate:
        Deactivate();
        return;
    case ActionVideoDialog:
    case ActionAudioDialog:
    case ActionCrossbar1Dialog:
    case ActionCrossbar2Dialog:
        ShowDialog(code);
        return;
    case ActionVideoLost:
        OnVideoDeviceLost();
        return;
    case ActionAudioLost:
        ClearSink(1);
        return;
    case ActionUserConfirm:
        // Only arms the log entry; LogPushAudio writes it with the next video sample, when the
        // audio state can be read.
        m_pushAudioLogPending = true;
        return;
    case ActionFramesStopped:
        if (m_callback)
            m_callback->OnStatus(4, 0);
        return;
    default:
        return;
    }
}

// The attempt and the handling of its result use one copy of the settings. A change made meanwhile
// has no effect on this attempt and needs an activation of its own.
void TVCDShowCaptureImpl::Activate(int32_t code)
{
    const nlohmann::json settings = CurrentSettings();
    capture::traceDeviceLog = code == ActionRetry;
    const int result = ActivateDevices(settings);
    HandleActivateResult(result, settings);
    capture::traceDeviceLog = true;
}

// Returns 0 for success, 3 for a device in use and 1 for other failures. Early returns leave the
// graph as it is, because HandleActivateResult resets it for every result but 0.
int TVCDShowCaptureImpl::ActivateDevices(const nlohmann::json &settings)
{
    CAPTURE_TRACE(TVC_LOG_INFO, "[TRACE-DEVICE] Start config dshow devices");
    if (!m_device.ResetGraph())
        return 1;
    if (m_sink)
        m_sink->OnDeviceReset();
    TVCDeviceStatus::Instance().RemoveThreadsOfType(TVCDeviceStatus::VideoSample);
    TVCDeviceStatus::Instance().RemoveThreadsOfType(TVCDeviceStatus::AudioSample);
    // Forgets the previous audio format, or HasAudio would go on announcing sound when the new
    // setup has none.
    m_audioConfig.sampleRate = 0;
    m_audioConfig.channels = 0;
    m_audioConfig.format = DShow::AudioFormat::Any;

    UpdateDeviceNames(settings);
    // Also zeroes the frame tick, so the time the device needs to start is not taken for a stall.
    ReportImageNormal(false);
    // The three flags are armed before Start, since samples can arrive as soon as the graph runs.
    m_firstVideoFrame = true;
    m_firstAudioFrame = true;
    m_sizeWarningArmed = true;

    std::string videoName, audioName;
    {
        std::lock_guard<std::mutex> lock(m_nameLock);
        videoName = m_videoName;
        audioName = m_audioName;
    }
    CAPTURE_TRACE(TVC_LOG_INFO, "[TRACE-DEVICE] [%s][%s] Start initialize for new settings. video_device_id: %s",
                  videoName.c_str(), audioName.c_str(), GetJsonValue(settings, "video_device_id", "").c_str());
    // Video comes first because ConfigureAudio reads the audio traits found with the camera.
    // Failing audio is only logged, failing video ends the attempt.
    if (!ConfigureVideo(settings)) {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Video configuration failed");
        return 1;
    }
    if (!ConfigureAudio(settings))
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Audio configuration failed, ignoring audio");
    if (!m_device.ConnectFilters()) {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] [%s][%s] Fail to connect filters: [TRACE-DEVICE]", videoName.c_str(),
                      audioName.c_str());
        return 1;
    }
    switch (m_device.Start()) {
    case DShow::Result::Success:
        UpdateRenderParams(settings);
        CAPTURE_INFO("[TRACE-DEVICE] [%s][%s] DShow module is initialized.", videoName.c_str(), audioName.c_str());
        return 0;
    case DShow::Result::InUse:
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] [%s] Device fail to start (being used)", videoName.c_str());
        return 3;
    default:
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] [%s] Device fail to start", videoName.c_str());
        return 1;
    }
}

void TVCDShowCaptureImpl::HandleActivateResult(int result, const nlohmann::json &settings)
{
    const std::string videoName = VideoNameLocked();
    if (result == 0) {
        // A loss queued before this success is out of date; running it would empty the picture
        // that has just started.
        RemoveActions(ActionVideoLost);
        ReportDeviceValid(true, 0);
        CAPTURE_INFO("[TRACE-DEVICE] Result:[%s]device config success.", videoName.c_str());
        return;
    }
    // The failed attempt may have left a partly built graph and its threads on record, so both are
    // removed before the sink is emptied.
    m_device.ResetGraph();
    TVCDeviceStatus::Instance().RemoveThreadsOfType(TVCDeviceStatus::VideoSample);
    TVCDeviceStatus::Instance().RemoveThreadsOfType(TVCDeviceStatus::AudioSample);
    ClearSink(0);
    ClearSink(1);
    const std::string id = GetJsonValue(settings, "video_device_id", "");
    if (result == 3) {
        ReportDeviceValid(false, 3);
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Result:[%s]device is being used.", videoName.c_str());
    } else if (!id.empty() && capture::DecodeDeviceId(id)) {
        // Looks again to tell the two cases apart: code 1 for a camera that is there but failed,
        // code 2 for one that is missing.
        const bool present = IsDevicePresent(id, true);
        ReportDeviceValid(false, present ? 1 : 2);
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Result:[%s]device: [%s] %s.", videoName.c_str(), id.c_str(),
                      present ? "config failed with unknown error" : "is not found");
    } else {
        // Without a usable id there is nothing to retry. Reporting valid keeps the idle loop from
        // queueing further attempts.
        ReportDeviceValid(true, 0);
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Result:[%s]device id not set.", videoName.c_str());
    }
}

// Names that cannot be found stay empty. An audio name is set only for a separately selected
// device, with "unknown" if its id carries none.
void TVCDShowCaptureImpl::UpdateDeviceNames(const nlohmann::json &settings)
{
    std::string videoName, audioName;
    const std::string videoId = GetJsonValue(settings, "video_device_id", "");
    if (auto id = capture::DecodeDeviceId(videoId)) {
        // The listed camera's own name: an id an older version stored may split otherwise.
        std::lock_guard<std::mutex> lock(g_deviceListLock);
        // The result points into the shared list, so the lock must be held until the name has been
        // converted.
        const DShow::VideoDevice *listed = capture::FindVideoDevice(g_videoDevices, videoId);
        videoName = DShow::ToUtf8(listed ? listed->name : id->name);
    }
    if (GetJsonValue(settings, "use_custom_audio_device", false)) {
        if (auto id = capture::DecodeDeviceId(GetJsonValue(settings, "audio_device_id", ""))) {
            audioName = DShow::ToUtf8(id->name);
            if (audioName.empty())
                audioName = "unknown";
        }
    }
    {
        // Both names change together under the lock. The callback below gets the local copies
        // after it is released, so a slow callback does not hold up VideoNameLocked.
        std::lock_guard<std::mutex> lock(m_nameLock);
        m_videoName = videoName;
        m_audioName = audioName;
    }
    if (m_callback)
        m_callback->OnDeviceNames(videoName.c_str(), audioName.c_str());
}

// The graph is reset before the sink is emptied; a sample delivered after the clear would put a
// picture back.
void TVCDShowCaptureImpl::Deactivate()
{
    m_device.ResetGraph();
    TVCDeviceStatus::Instance().ClearThreads();
    ClearSink(0);
    ClearSink(1);
    ReportImageNormal(false);
}

// Reporting the device as invalid also makes the idle loop start its retries, which can bring the
// camera back without an event.
void TVCDShowCaptureImpl::OnVideoDeviceLost()
{
    ClearSink(0);
    ClearSink(1);
    ReportImageNormal(false);
    ReportDeviceValid(false, 2);
}

void TVCDShowCaptureImpl::ShowDialog(int32_t code)
{
    if (!m_device.Valid()) {
        CAPTURE_INFO("try to open config dialog with a invalid device");
        return;
    }
    const char *name = code == ActionVideoDialog   ? "ConfigVideo"
                       : code == ActionAudioDialog ? "ConfigAudio"
                       : code == ActionCrossbar1Dialog ? "ConfigCrossbar1"
                                                       : "ConfigCrossbar2";
    const DShow::DialogType type = code == ActionVideoDialog   ? DShow::DialogType::ConfigVideo
                                   : code == ActionAudioDialog ? DShow::DialogType::ConfigAudio
                                   : code == ActionCrossbar1Dialog ? DShow::DialogType::ConfigCrossbar
                                                                   : DShow::DialogType::ConfigCrossbar2;
    // Set around the call so that the destructor, on another thread, knows there is a dialog to
    // close.
    m_dialogShowing = true;
    CAPTURE_INFO("[UI STEP] Open %s window", name);
    m_device.OpenDialog(nullptr, type);
    m_dialogShowing = false;
    CAPTURE_INFO("[UI STEP] Close %s window", name);
}

// Watches for a camera that stops delivering while the capture is active. It only queues codes and
// leaves the reaction to the loop thread.
void TVCDShowCaptureImpl::CheckThread()
{
    CAPTURE_INFO("Thread is started. [%s : %u]", "TVCDShowCaptureImpl::CheckThread", unsigned(__LINE__));
    while (!m_checkStop.Wait(5)) {
        if (!m_active)
            continue;
        // 0 means the watch is not armed: no frame has come since the last report. A detected
        // stall puts it back to 0, so it is handled once and not on every round.
        int64_t last = m_lastFrameTick;
        if (last <= 0 || int64_t(capture::TickCountMs()) - last <= int64_t(kStallMs))
            continue;
        // A frame that came meanwhile keeps the watch armed.
        if (!m_lastFrameTick.compare_exchange_strong(last, 0))
            continue;
        CAPTURE_WARN("device [%s] stop push frame for more than 3 secs", VideoNameLocked().c_str());
        std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
        const std::string id = GetJsonValue(m_settings, "video_device_id", "");
        // A camera still listed has only stopped sending; one that is no longer listed is treated
        // as lost.
        QueueAction(IsDevicePresent(id, true) ? ActionFramesStopped : ActionVideoLost);
    }
}

// Acts on changes only: the result is compared with the last known state, so events about other
// devices queue nothing.
void TVCDShowCaptureImpl::CheckVideoDevice(const nlohmann::json &settings)
{
    const std::string id = GetJsonValue(settings, "video_device_id", "");
    // Without a selected camera there is nothing to lose or regain.
    if (id.empty())
        return;
    const bool present = IsDevicePresent(id, true);
    if (present == m_videoPresent)
        return;
    CAPTURE_DEBUG("[CHECK_DEIVCE]video device %s %s", id.c_str(), present ? "inserted" : "removed");
    m_videoPresent = present;
    // Held across the test and the queueing, so no other thread can add an activation between
    // them. If one is already waiting, none is added, as it will open the returned camera anyway.
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    if (!present || !m_active)
        QueueAction(ActionVideoLost);
    else if (!HasPendingAction(kActivationMask))
        QueueAction(ActionVideoReturned);
}

void TVCDShowCaptureImpl::CheckAudioDevice(const nlohmann::json &settings)
{
    const std::string id = GetJsonValue(settings, "audio_device_id", "");
    // Only a separately selected audio device is watched; the camera's own audio is covered by the
    // check of the camera.
    if (!GetJsonValue(settings, "use_custom_audio_device", false) || id.empty())
        return;
    const bool present = IsDevicePresent(id, false);
    if (present == m_audioPresent)
        return;
    CAPTURE_DEBUG("[CHECK_DEIVCE]audio device %s %s", id.c_str(), present ? "inserted" : "removed");
    m_audioPresent = present;
    std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
    if (!present || !m_active)
        QueueAction(ActionAudioLost);
    else if (!HasPendingAction(kActivationMask))
        QueueAction(ActionAudioReturned);
}

// Enumerates afresh and does not use the shared lists, so the answer does not depend on the last
// refresh. An id that cannot be decoded counts as absent.
bool TVCDShowCaptureImpl::IsDevicePresent(const std::string &encodedId, bool video)
{
    const auto id = capture::DecodeDeviceId(encodedId);
    if (!id)
        return false;
    EnumerationMark mark;
    if (video) {
        std::vector<DShow::VideoDevice> devices;
        DShow::Device::EnumVideoDevices(devices);
        // By path (a renamed camera is the same one), or as the id names a device otherwise.
        return std::any_of(devices.begin(), devices.end(), [&](const DShow::VideoDevice &d) { return d.path == id->path; }) ||
               capture::FindVideoDevice(devices, encodedId) != nullptr;
    }
    std::vector<DShow::AudioDevice> devices;
    DShow::Device::EnumAudioDevices(devices);
    // Name and path are compared joined together, so unlike a camera an audio device with a new
    // name no longer matches.
    return std::any_of(devices.begin(), devices.end(),
                       [&](const DShow::AudioDevice &d) { return d.name + d.path == id->name + id->path; });
}

void TVCDShowCaptureImpl::RefreshDeviceList()
{
    const uint64_t start = capture::TickCountMs();
    try {
        // Held for the whole enumeration, so readers do not see the lists between clearing and
        // filling.
        std::lock_guard<std::mutex> lock(g_deviceListLock);
        EnumerationMark mark;
        g_videoDevices.clear();
        DShow::Device::EnumVideoDevices(g_videoDevices);
        g_audioDevices.clear();
        DShow::Device::EnumAudioDevices(g_audioDevices);
    } catch (const std::exception &error) {
        CAPTURE_ERROR("RefreshDeviceList error: %s", error.what());
    }
    CAPTURE_INFO("refresh device list takes %llu ms", Since(start));
}

// Sends status 0 for a picture and 1 for none, but only on a change. The tick is zeroed before the
// comparison, so the stall watch is disarmed even when the report is a repeat.
void TVCDShowCaptureImpl::ReportImageNormal(bool ok)
{
    m_lastFrameTick = 0;
    if (!m_callback)
        return;
    std::lock_guard<std::mutex> lock(m_reportLock);
    if (m_imageReportSent && m_imageReportValue == ok)
        return;
    m_imageReportSent = true;
    m_imageReportValue = ok;
    m_callback->OnStatus(ok ? 0 : 1, -1);
}

void TVCDShowCaptureImpl::ReportDeviceValid(bool valid, int32_t code)
{
    m_lastFrameTick = 0;
    if (!m_callback)
        return;
    std::lock_guard<std::mutex> lock(m_reportLock);
    // The code is part of the comparison: going from missing (2) to in use (3) is reported, while
    // retries that keep failing in the same way are sent once.
    if (m_deviceReportSent && m_deviceReportValid == valid && m_deviceReportCode == code)
        return;
    m_deviceReportSent = true;
    m_deviceReportValid = valid;
    m_deviceReportCode = code;
    // Called with m_reportLock held, which keeps reports in order. The mutex is not recursive, so
    // the callback must not lead back into a report on the same thread.
    m_callback->OnStatus(valid ? 2 : 3, code);
}

// Kind 0 sends an empty video record, other kinds a null audio frame.
void TVCDShowCaptureImpl::ClearSink(int kind)
{
    if (!m_sink)
        return;
    if (kind == 0) {
        const VideoFrameRecord record{};
        m_sink->OnVideoFrame(&record);
    } else {
        m_sink->OnAudioFrame(nullptr);
    }
}

void TVCDShowCaptureImpl::LibraryLog(DShow::LogType type, const char16_t *message, void *)
{
    if (!capture::traceDeviceLog)
        return;
    std::string name = "Unknown";
    {
        // Keeping the lock during the name lookup stops the owner from being destroyed meanwhile,
        // as its destructor needs the same lock.
        std::lock_guard<std::mutex> lock(g_logOwnerLock);
        if (g_logOwner)
            name = g_logOwner->VideoNameLocked();
    }
    // A null message becomes empty text, since building a string from a null pointer is undefined.
    const std::string text = DShow::ToUtf8(message ? std::u16string(message) : std::u16string());
    if (type == DShow::LogType::Error || type == DShow::LogType::Warning)
        CAPTURE_WARN("[TRACE-DEVICE] [libDShowCapture] [%s]: %s", name.c_str(), text.c_str());
    else if (type == DShow::LogType::Info)
        CAPTURE_INFO("[TRACE-DEVICE] [libDShowCapture] [%s]: %s", name.c_str(), text.c_str());
}
