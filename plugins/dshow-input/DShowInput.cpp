/*
 * Runs one capture device for a libobs source on a thread of its own. Calls from libobs and from
 * the device leave the device work to queued actions, which DShowLoop takes one at a time, so
 * resets, starts, dialogs and shutdown do not overlap. An activation configures video, then audio,
 * connects the filters and starts the device; its result becomes the source's capture state, which
 * decides whether the loop retries. Samples arrive through two callbacks and go to libobs raw or
 * decoded. The queue, the wake and exit flags, and the activation tickets have a mutex each, and
 * no two of these are held together.
 */
#include "DShowInput.h"

#include "obs-ext-camera-keys.h"
#include "ConfigDialogs.h"

#include "dshow-frames.h"
#include "dshow-settings.h"

#include "DShowLog.h"
#include "Text.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <util/platform.h>

extern "C" {
#include <libavutil/log.h>
}

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dshowinput {

std::atomic<bool> libraryLogEnabled{true};

namespace {

constexpr const char *kTypeId = "dshow_input_obs";

uint64_t TickMs()
{
    return os_gettime_ns() / 1000000;
}

// Wraps after about 49.7 days, so compare two ticks only by unsigned subtraction: from 0xFFFFFF00
// to 0x100 gives 0x200, the right 512 ms, where a plain "later than" test would fail.
uint32_t Tick32()
{
    return static_cast<uint32_t>(TickMs());
}

// The kernel's thread id rather than the pthread handle: it fits the int32_t that
// CloseConfigDialogs takes and can be compared with the stored threadId.
int32_t OwnThreadId()
{
    return static_cast<int32_t>(syscall(SYS_gettid));
}

std::string Utf8(const std::u16string &text)
{
    return DShow::ToUtf8(text);
}

// A null on either side counts as no match, so a missing setting falls through to the caller's
// default.
bool EqualsNoCase(const char *a, const char *b)
{
    return a && b && strcasecmp(a, b) == 0;
}

} // namespace

void ForwardLibraryLog(DShow::LogType type, const char16_t *message, void *)
{
    if (!libraryLogEnabled || !message)
        return;
    int level = LOG_DEBUG;
    switch (type) {
    case DShow::LogType::Error: level = LOG_ERROR; break;
    case DShow::LogType::Warning: level = LOG_WARNING; break;
    case DShow::LogType::Info: level = LOG_INFO; break;
    // Types without a case of their own keep LOG_DEBUG.
    default: break;
    }
    plog(level, "OBS_DShow: %s", DShow::ToUtf8(message).c_str());
}

// The thread is started in the body, not in the initializer list, because the locks, queue and
// flags it uses are declared after it in the class and must exist first.
DShowInput::DShowInput(obs_source_t *source_, obs_data_t *settings)
    : source(source_), device(DShow::InitGraph::False, this)
{
    // FFmpeg's log level is global to the process, so this also applies to other users of the
    // library.
    av_log_set_level(AV_LOG_WARNING);
    cw_create(&watch, 1);
    cw_update_module_info(watch, obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID), obs_source_get_name(source),
                          kTypeId);

    // Both callbacks are in place before the thread starts, since the thread hands these configs
    // to the device during an activation.
    videoConfig.callback = [this](const DShow::VideoConfig &config, unsigned char *data, size_t size,
                                  long long startTime, long long, long) {
        OnVideoSample(config, data, size, startTime);
    };
    audioConfig.callback = [this](const DShow::AudioConfig &config, unsigned char *data, size_t size,
                                  long long startTime, long long) { OnAudioSample(config, data, size, startTime); };

    try {
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "DShowThread");
            plog(LOG_INFO, "Thread is started. [%s : %u] source: %p plugin: %p", "DShowThread", 479u,
                 static_cast<void *>(source), static_cast<void *>(this));
            // Published before the loop runs, so that OnDeviceThread and the destructor's dialog
            // closing can recognise this thread from its first action on.
            threadId = OwnThreadId();
            DShowLoop();
            // The last thing the thread does with the object. The destructor waits for this flag
            // before it joins, which lets it deal with an open dialog instead of blocking in join.
            std::lock_guard<std::mutex> lock(exitLock);
            threadEnded = true;
            exitEvent.notify_all();
        });
    } catch (const std::exception &) {
        // A constructor that throws gets no destructor call, so the watch handle has to be freed
        // here.
        cw_free(watch);
        throw std::runtime_error("Failed to create thread");
    }

    deactivateWhenNotShowing = obs_data_get_bool(settings, TVC_CAMERA_DEACTIVATE_WHEN_NOT_SHOWING);
    // A source that should run but is not showing still becomes active without a start; Show
    // queues the activation later because it finds active set.
    if (obs_data_get_bool(settings, TVC_CAMERA_ACTIVE)) {
        if (!deactivateWhenNotShowing || obs_source_showing(source))
            RequestActivation(settings);
        active = true;
    }
}

// Replaces the queue, releases synchronous waiters, then signals exit, each under its own lock.
// The thread looks at the exit flag only between actions, so an action already running is finished
// first.
DShowInput::~DShowInput()
{
    const uint64_t start = TickMs();
    {
        std::lock_guard<std::mutex> lock(actionLock);
        // Drops whatever was queued, so no pending start runs ahead of the shutdown.
        actions.assign(1, uint32_t(Action::Shutdown));
    }
    {
        std::lock_guard<std::mutex> lock(activatedLock);
        // The ActivateWait of a waiting caller may just have been dropped from the queue; without
        // this flag that caller would wait forever.
        stopping = true;
        activatedEvent.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(exitLock);
        exitSignalled = true;
        exitEvent.notify_all();
        // Checks again every 20 ms because an open dialog keeps the device thread inside its
        // action, and the dialog may appear only after the wait began.
        while (!exitEvent.wait_for(lock, std::chrono::milliseconds(20), [this] { return threadEnded; })) {
            if (dialogOpen) {
                // exitLock is released during the close request, as the device thread needs it to
                // report its end.
                lock.unlock();
                Log(LOG_INFO, "config dialog is showing, try to close it.");
                if (!CloseConfigDialogs(threadId))
                    Log(LOG_WARNING, "Could not find config dialog, dshowloop thread will not stop \t\t\tuntil users "
                                     "close config dialog manually.");
                lock.lock();
            }
        }
    }
    thread.join();
    // Only after the join, because the device thread still uses the handle while it leaves its
    // loop.
    cw_free(watch);
    watch = nullptr;
    Log(LOG_INFO, "DShowInput destroy called: %llu ms", static_cast<unsigned long long>(TickMs() - start));
}

// False until the thread has stored its id; 0 stands for "not yet known".
bool DShowInput::OnDeviceThread() const
{
    return threadId != 0 && threadId == OwnThreadId();
}

// Text beyond 4095 bytes is cut off. Fetching the device name takes deviceNameLock, which is not
// recursive, so do not log while holding that lock.
void DShowInput::Log(int level, const char *format, ...) const
{
    if (!logEnabled && OnDeviceThread())
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plog(level, "[obs_camera: '%s' %p] [device: %s] %s", obs_source_get_name(source),
         static_cast<void *>(source), DeviceName().c_str(), text);
}

// Returns a copy, so the caller can format it after the lock is gone while the device thread
// changes the name.
std::string DShowInput::DeviceName() const
{
    std::lock_guard<std::mutex> lock(deviceNameLock);
    return deviceName;
}

// Works like Log, with the same silencing and length limit, and passes the key and value fields on
// beside the text.
void DShowInput::Blogex(int level, const obs_log_field_t *fields, int count, const char *format, ...) const
{
    if (!logEnabled && OnDeviceThread())
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    blogex(false, level, fields, count, "[obs_camera: '%s' %p] [device: %s] %s", obs_source_get_name(source),
           static_cast<void *>(source), DeviceName().c_str(), text);
}

// The action must be in the queue before the wake; in the other order the thread could wake, find
// nothing and go back to sleep. The queue's lock is released first, so it does not nest with
// exitLock.
void DShowInput::QueueAction(Action action)
{
    {
        std::lock_guard<std::mutex> lock(actionLock);
        actions.push_back(uint32_t(action));
    }
    WakeLoop();
}

void DShowInput::WakeLoop()
{
    std::lock_guard<std::mutex> lock(exitLock);
    // The flag keeps a wake that comes while the thread is busy: its next wait then returns at
    // once. Several wakes merge into one, and morePending takes care of the remaining actions.
    wakePending = true;
    exitEvent.notify_all();
}

// Queues a start and, when the settings ask for a synchronous one, blocks until it has been
// carried out, whether it succeeded or not. A synchronous request must not come from the device
// thread, which would wait for itself.
void DShowInput::RequestActivation(obs_data_t *settings)
{
    if (!obs_data_get_bool(settings, TVC_CAMERA_SYNCHRONOUS_ACTIVATE)) {
        QueueAction(Action::Activate);
        return;
    }
    // Erased before the device thread starts from the same settings.
    obs_data_erase(settings, TVC_CAMERA_SYNCHRONOUS_ACTIVATE);
    // Tickets are counted so that callers do not take each other's result: with two requests
    // waiting, the first finished start raises activateWaitDone to 1 and frees ticket 1, while
    // ticket 2 waits for the second.
    uint64_t ticket = 0;
    {
        std::lock_guard<std::mutex> lock(activatedLock);
        ticket = ++activateWaitQueued;
    }
    QueueAction(Action::ActivateWait);
    // Ends with this activation, or when the queue was replaced by a shutdown or the thread ended.
    std::unique_lock<std::mutex> lock(activatedLock);
    activatedEvent.wait(lock, [&] { return activateWaitDone >= ticket || stopping; });
}

void DShowInput::SwitchActive(bool on)
{
    QueueAction(on ? Action::Activate : Action::Deactivate);
    active = on;
}

// Storing the state in the settings keeps a later Update from finding a difference and switching
// back. The settings object is a counted reference and has to be released.
void DShowInput::SetActiveState(bool on)
{
    obs_data_t *settings = obs_source_get_settings(source);
    SwitchActive(on);
    obs_data_set_bool(settings, TVC_CAMERA_ACTIVE, on);
    obs_data_release(settings);
}

// With the source active and still wanted, each update restarts the device, which is how changed
// settings reach it. With it inactive and unwanted, only the watch information is refreshed.
void DShowInput::Update(obs_data_t *settings)
{
    // The settings already say "wanted"; they are not written here, on the graphics thread,
    // while the caller may be applying others to them.
    const bool wanted = obs_data_get_bool(settings, TVC_CAMERA_ACTIVE);
    if (wanted != active) {
        RequestActivation(settings);
        SwitchActive(wanted);
    } else if (active) {
        RequestActivation(settings);
    }
    cw_update_module_info(watch, obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID), obs_source_get_name(source),
                          kTypeId);
}

// Showing and hiding leave active alone: it records that the camera is wanted, so a source that
// was stopped by Hide can be started again here.
void DShowInput::Show()
{
    if (deactivateWhenNotShowing && active)
        QueueAction(Action::Activate);
}

void DShowInput::Hide()
{
    if (deactivateWhenNotShowing && active)
        QueueAction(Action::Deactivate);
}

// Only queues: the callback does not touch the graph, and the loop changes the capture state on
// the device thread.
void DShowInput::OnDeviceError()
{
    Log(LOG_WARNING, "%s is called", "DShowInput::OnDeviceError");
    QueueAction(Action::DeviceLost);
}

void DShowInput::OnDeviceRemoved()
{
    Log(LOG_WARNING, "%s is called", "DShowInput::OnDeviceRemoved");
    QueueAction(Action::DeviceLost);
}

// An insertion while a start is already queued adds nothing, so a burst of notifications leads to
// one restart. Reactivate runs only if the source is still active when its turn comes.
void DShowInput::OnDeviceInserted()
{
    Log(LOG_INFO, "%s is called", "DShowInput::OnDeviceInserted");
    {
        std::lock_guard<std::mutex> lock(actionLock);
        // Each action is a single bit, so one mask covers several: 0xC06 is 2 + 4 + 1024 + 2048,
        // that is Activate, ActivateWait, Reactivate and Retry.
        const bool pending = std::any_of(actions.begin(), actions.end(),
                                         [](uint32_t a) { return (a & kActivationActions) != 0; });
        if (pending)
            return;
        actions.push_back(uint32_t(Action::Reactivate));
    }
    WakeLoop();
}

// Each round waits, takes at most one action and carries it out; a round without an action looks
// for a retry instead. Exit is checked before the queue, so it overtakes queued actions.
void DShowInput::DShowLoop()
{
    cw_update_thread_id(watch, uint32_t(OwnThreadId()), 1);
    lastActivation = 0;
    bool morePending = false;
    for (;;) {
        // Queued actions wake the thread; between them it checks every 5 ms only while there is
        // something to retry, so a capturing camera's thread stays asleep.
        const bool retrying = !obs_source_get_capture_valid(source, nullptr);
        const auto idle = std::chrono::milliseconds(morePending || retrying ? 5 : 1000);
        {
            std::unique_lock<std::mutex> lock(exitLock);
            exitEvent.wait_for(lock, idle, [this] { return exitSignalled || wakePending; });
            if (exitSignalled)
                break;
            // Cleared before the queue is read: an action added after this point sets the flag
            // again. Clearing it after the read could lose that wake and leave the action waiting
            // for up to a second.
            wakePending = false;
        }
        Action action = Action::None;
        {
            std::lock_guard<std::mutex> lock(actionLock);
            if (!actions.empty()) {
                action = Action(actions.front());
                actions.erase(actions.begin());
            }
            // One wake can stand for several actions. With three queued, the first runs after the
            // wake and the other two follow after waits of 5 ms at most.
            morePending = !actions.empty();
        }
        bool leave = false;
        switch (action) {
        // These run without a look at active, because the constructor and SwitchActive set it only
        // after queueing; a test here could drop the very start that was asked for.
        case Action::Activate:
        case Action::ActivateWait: Activation(action); break;
        case Action::Reactivate:
        case Action::Retry:
            // An automatic start may have been queued before the source was switched off, and must
            // not turn the camera on again.
            if (active)
                Activation(action);
            break;
        case Action::Deactivate:
            device.ResetGraph();
            cw_remove_threads(watch);
            // Zero turns the stall check off, so a camera stopped on purpose is not reported as
            // stalled.
            lastFrameTime = 0;
            obs_source_output_video2(source, nullptr);
            break;
        case Action::Shutdown:
            Log(LOG_INFO, "Shutdown is received");
            device.ShutdownGraph();
            // A break here would leave only the switch, so the flag carries the decision out to
            // the loop.
            leave = true;
            break;
        case Action::ConfigVideo:
        case Action::ConfigCrossbar1: OpenConfigDialog(action); break;
        case Action::DeviceLost:
            obs_source_output_video2(source, nullptr);
            obs_source_output_audio(source, nullptr);
            obs_source_set_image_status(source, false);
            // Code 4 is the one CheckRetry does not retry, so a lost device waits for an insertion
            // or a new activation request. The graph stays as it is until StartDevice resets it.
            obs_source_set_capture_valid(source, false, 4);
            break;
        // Only noted here; the next video sample writes the report, when the audio configuration
        // of a running device can be read.
        case Action::ReportAudio: reportAudioPending = true; break;
        default: CheckRetry(); break;
        }
        if (leave)
            break;
    }
    // Needed when the exit flag ended the loop before the Shutdown action was taken; after that
    // action it is a second call.
    device.ShutdownGraph();
    cw_remove_threads(watch);
    Log(LOG_INFO, "%s to be ended", "DShowInput::DShowLoop");
}

// Holds the device thread until the dialog closes, so queued actions wait that long. dialogOpen
// covers the whole call and tells the destructor that it has to ask for the dialog to be closed.
void DShowInput::OpenConfigDialog(Action action)
{
    if (!device.Valid()) {
        Log(LOG_INFO, "try to open config dialog with a invalid device");
        return;
    }
    const bool video = action == Action::ConfigVideo;
    dialogOpen = true;
    Log(LOG_INFO, "[UI STEP] Open %s window", video ? "ConfigVideo" : "ConfigCrossbar1");
    device.OpenDialog(nullptr, video ? DShow::DialogType::ConfigVideo : DShow::DialogType::ConfigCrossbar);
    Log(LOG_INFO, "[UI STEP] Close %s window", video ? "ConfigVideo" : "ConfigCrossbar1");
    dialogOpen = false;
}

// Makes one start attempt and records its result. Only a Retry is quiet; otherwise a camera that
// stays away would fill the log every few seconds.
void DShowInput::Activation(Action action)
{
    obs_data_t *settings = obs_source_get_settings(source);
    const bool quiet = action == Action::Retry;
    logEnabled = !quiet;
    libraryLogEnabled = !quiet;
    const int code = StartDevice(settings);
    ReportStartResult(code, settings);
    logEnabled = true;
    libraryLogEnabled = true;
    if (action == Action::ActivateWait) {
        std::lock_guard<std::mutex> lock(activatedLock);
        // Comes after ReportStartResult, so a released caller finds the new capture state. A
        // failed start counts as done too.
        ++activateWaitDone;
        activatedEvent.notify_all();
    }
    obs_data_release(settings);
    // Taken at the end of the attempt, so a slow start does not use up the pause before the next
    // retry.
    lastActivation = Tick32();
}

// Runs on the device thread in rounds without an action. An attempt that ended at tick 10000 is
// not repeated at 12999 but is at 13000. No wake is needed, since an invalid capture state makes
// the loop return within 5 ms.
void DShowInput::CheckRetry()
{
    int code = 0;
    if (obs_source_get_capture_valid(source, &code))
        return;
    std::lock_guard<std::mutex> lock(actionLock);
    if (std::any_of(actions.begin(), actions.end(), [](uint32_t a) { return (a & kActivationActions) != 0; }))
        return;
    const uint32_t now = Tick32();
    if (code == 4 || now - lastActivation < 3000)
        return;
    // Restarts the pause even if the loop then discards the Retry for an inactive source;
    // otherwise one would be queued again in the next idle round.
    lastActivation = now;
    actions.push_back(uint32_t(Action::Retry));
}

// Lists the devices afresh, so the answer reflects what is plugged in now and not what StartDevice
// saw. An id that cannot be decoded counts as absent.
bool DShowInput::DevicePresent(const char *id)
{
    std::u16string name, path;
    if (!DecodeDeviceId(id ? id : "", name, path))
        return false;
    std::vector<DShow::VideoDevice> devices;
    cw_update_enum_mark(watch, 1);
    DShow::Device::EnumVideoDevices(devices);
    cw_update_enum_mark(watch, 0);
    return FindVideoDevice(devices, id) != nullptr;
}

// Turns StartDevice's code into the capture state. Failure 1 is refined: with a device id set, it
// stays 1 if the device is listed and becomes 2 if it is not, while 3 (in use) is passed on
// unchanged.
void DShowInput::ReportStartResult(int code, obs_data_t *settings)
{
    if (code == 0) {
        {
            std::lock_guard<std::mutex> lock(actionLock);
            // A loss reported before this start succeeded concerns the previous run; left in the
            // queue, it would blank the camera that has just started.
            actions.erase(std::remove(actions.begin(), actions.end(), uint32_t(Action::DeviceLost)), actions.end());
        }
        obs_source_set_capture_valid(source, true, 0);
        return;
    }
    obs_source_output_video2(source, nullptr);
    obs_source_output_audio(source, nullptr);
    device.ResetGraph();
    lastFrameTime = 0;
    // 3 and 4 are the values under which the video and audio sample handlers register their
    // threads; the loop's own entry, 1, stays.
    cw_remove_thread_id_by_type(watch, 3);
    cw_remove_thread_id_by_type(watch, 4);
    const char *id = obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID);
    if (code == 2 || code == 3)
        obs_source_set_capture_valid(source, false, code);
    else if (!id || !*id)
        obs_source_set_capture_valid(source, true, 0);
    else
        obs_source_set_capture_valid(source, false, DevicePresent(id) ? 1 : 2);
}

// Returns 0 when started, 3 when the device is in use and 1 for other failures. The order matters:
// the reset clears the old graph, the video step finds out what audio the device has, and
// connecting needs both configurations. Failed audio does not stop the video.
int DShowInput::StartDevice(obs_data_t *settings)
{
    if (!device.ResetGraph())
        return 1;
    cw_remove_thread_id_by_type(watch, 3);
    cw_remove_thread_id_by_type(watch, 4);
    // Set again for each start, so the first sample of either kind is logged once per start and
    // the error count covers this run only.
    firstVideoPending = true;
    firstAudioPending = true;
    decodeErrorCount = 0;
    lastDecodeErrorLog = 0;
    {
        std::lock_guard<std::mutex> lock(deviceNameLock);
        // Keeps messages from naming the previous device if this start fails before the new one is
        // looked up.
        deviceName[0] = '\0';
    }
    obs_source_set_image_status(source, false);
    // These are the values WriteAudioReport reads as "no audio", so a start that configures none
    // does not keep the last run's answer.
    audioConfig.sampleRate = 0;
    audioConfig.channels = 0;
    audioConfig.format = DShow::AudioFormat::Any;
    lastFrameTime = 0;

    if (!ApplyVideoSettings(settings)) {
        Log(LOG_WARNING, "Video configuration failed");
        return 1;
    }
    if (!ApplyAudioSettings(settings))
        Log(LOG_WARNING, "Audio configuration failed, ignoring audio");
    if (!device.ConnectFilters()) {
        Log(LOG_WARNING, "Connect filters failed");
        return 1;
    }
    const DShow::Result result = device.Start();
    if (result != DShow::Result::Success) {
        Log(LOG_WARNING, "start device failed");
        return result == DShow::Result::InUse ? 3 : 1;
    }

    const char *space = obs_data_get_string(settings, TVC_CAMERA_COLOR_SPACE);
    const char *range = obs_data_get_string(settings, TVC_CAMERA_COLOR_RANGE);
    // Anything other than "709" or "601", including a null string, gives the default colour space;
    // the range below is chosen in the same way.
    const video_colorspace cs = EqualsNoCase(space, "709")   ? VIDEO_CS_709
                                : EqualsNoCase(space, "601") ? VIDEO_CS_601
                                                             : VIDEO_CS_DEFAULT;
    videoRange = EqualsNoCase(range, "full")      ? VIDEO_RANGE_FULL
                 : EqualsNoCase(range, "partial") ? VIDEO_RANGE_PARTIAL
                                                  : VIDEO_RANGE_DEFAULT;
    frame.range = videoRange;
    if (!video_format_get_parameters(cs, videoRange, frame.color_matrix, frame.color_range_min,
                                     frame.color_range_max))
        Log(LOG_WARNING, "Failed to get video format parameters for video format %u", unsigned(cs));
    Log(LOG_INFO, "sucess to init OBS camera");
    return 0;
}

// Finds the device named by the settings and fills videoConfig from them. A false return makes the
// whole start fail. Show and Hide follow a changed visibility setting only once this has run.
bool DShowInput::ApplyVideoSettings(obs_data_t *settings)
{
    const char *id = obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID);
    deactivateWhenNotShowing = obs_data_get_bool(settings, TVC_CAMERA_DEACTIVATE_WHEN_NOT_SHOWING);
    flipVertically = obs_data_get_bool(settings, TVC_CAMERA_FLIP_VERTICALLY);

    std::u16string name, path;
    if (!DecodeDeviceId(id, name, path)) {
        Log(LOG_WARNING, "DecodeDeviceId failed : %s", id);
        return false;
    }
    std::vector<DShow::VideoDevice> devices;
    cw_update_enum_mark(watch, 1);
    DShow::Device::EnumVideoDevices(devices);
    cw_update_enum_mark(watch, 0);
    // The device's own name and path: an id an older version stored may split otherwise.
    const DShow::VideoDevice *found = FindVideoDevice(devices, id);
    const std::string nameUtf8 = Utf8(found ? found->name : name), pathUtf8 = Utf8(found ? found->path : path);
    {
        std::lock_guard<std::mutex> lock(deviceNameLock);
        // Cut to 259 bytes plus the terminator; the log lines below use the full name.
        std::snprintf(deviceName, sizeof deviceName, "%s", nameUtf8.c_str());
    }
    cw_update_module_info(watch, id, obs_source_get_name(source), kTypeId);
    if (!found) {
        Log(LOG_WARNING, "data.GetDevice failed (can't find device : %s)", id);
        return false;
    }
    const DShow::VideoDevice &dev = *found;

    // Without custom mode, size and interval stay 0 and the format stays Any, and useDefaultConfig
    // leaves the choice to the library.
    const bool custom = obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1;
    int cx = 0, cy = 0;
    bool flipped = false;
    int64_t interval = 0;
    DShow::VideoFormat format = DShow::VideoFormat::Any;
    if (custom) {
        const char *resolution = obs_data_get_string(settings, TVC_CAMERA_RESOLUTION);
        int width = 0, height = 0;
        if (!ParseResolution(resolution, width, height)) {
            Log(LOG_WARNING, "ResolutionValid failed : %s", resolution);
            return false;
        }
        // A value picked by autoselect goes before the stored one. The interval is in units of 100
        // ns, so 333333 is about 30 frames a second, and -1 means the output's own interval.
        int64_t wanted = obs_data_has_autoselect_value(settings, TVC_CAMERA_FRAME_INTERVAL)
                             ? obs_data_get_autoselect_int(settings, TVC_CAMERA_FRAME_INTERVAL)
                             : obs_data_get_int(settings, TVC_CAMERA_FRAME_INTERVAL);
        if (wanted == -1)
            wanted = OutputFrameInterval();
        format = DShow::VideoFormat(obs_data_get_int(settings, TVC_CAMERA_VIDEO_FORMAT));
        CapsMatch match;
        // A failed match is fatal only if the format itself was not found. When just the other
        // values differ, the start goes on with the nearest interval instead of the one asked for.
        if (!MatchCaps(dev, CapsAll, width, height, wanted, format, &match) && !match.formatFound) {
            Log(LOG_WARNING, "Video format match failed (format: %s)", GetFormatName(format).c_str());
            return false;
        }
        interval = match.nearest;
        cx = width;
        // The sign of the height carries the orientation: -720 becomes a height of 720 with
        // flipped set.
        cy = std::abs(height);
        flipped = height < 0;
    }

    // Has to compare before the new name and path are stored. A change of device clears the old
    // picture, while a restart of the same one leaves it standing.
    if (dev.name != videoConfig.name || dev.path != videoConfig.path)
        obs_source_output_video2(source, nullptr);

    videoConfig.name = dev.name;
    videoConfig.path = dev.path;
    videoConfig.useDefaultConfig = !custom;
    videoConfig.cx = cx;
    videoConfig.cy = cy;
    videoConfig.flipped = flipped;
    videoConfig.frameInterval = interval;
    videoConfig.internalFormat = format;
    videoConfig.format = format;
    // Kept for ApplyAudioSettings, which therefore has to run after this method.
    deviceHasAudio = dev.audioAvailable;
    deviceAudioCorresponding = dev.audioFromSeparateDevice;

    if (!device.SetVideoConfig(&videoConfig)) {
        Log(LOG_WARNING, "device.SetVideoConfig failed (%s)", nameUtf8.c_str());
        return false;
    }

    Log(LOG_INFO, "---------------------------------");
    const obs_log_field_t fields[] = {{"videoDevice", nameUtf8.c_str()}, {"videoPathId", pathUtf8.c_str()}};
    Blogex(LOG_INFO, fields, 2,
           "settings updated: \n\tvideo device: %s\n\tvideo path: %s\n\tuse custom settings: %d\n\tresolution: "
           "%dx%d\n\tflip: %d\n\tfps: %0.2f (interval: %lld)\n\tformat: %s",
           nameUtf8.c_str(), pathUtf8.c_str(), custom ? 1 : 0, videoConfig.cx, videoConfig.cy,
           videoConfig.flipped ? 1 : 0,
           videoConfig.frameInterval ? 10000000.0 / double(videoConfig.frameInterval) : 0.0,
           static_cast<long long>(videoConfig.frameInterval), GetFormatName(videoConfig.internalFormat).c_str());

    const bool buffered =
        UseBuffering(int(obs_data_get_int(settings, TVC_CAMERA_BUFFERING)), videoConfig.format, nameUtf8);
    // libobs takes the opposite flag, hence the negation.
    obs_source_set_async_unbuffered(source, !buffered);
    obs_source_set_async_decoupled(source, UseDecoupled(nameUtf8));
    return true;
}

// Chooses between a separately selected audio device, the camera's own audio and the separate
// device that belongs to the camera. StartDevice only logs a false return and goes on with video
// alone.
bool DShowInput::ApplyAudioSettings(obs_data_t *settings)
{
    const char *audioId = obs_data_get_string(settings, TVC_CAMERA_AUDIO_DEVICE_ID);
    const bool custom = obs_data_get_bool(settings, TVC_CAMERA_USE_CUSTOM_AUDIO_DEVICE);
    if (custom) {
        std::u16string name, path;
        if (!DecodeDeviceId(audioId, name, path))
            return false;
        audioConfig.name = name;
        audioConfig.path = path;
        audioConfig.useBuiltInAudio = false;
        audioConfig.useCorrespondingAudioDevice = deviceAudioCorresponding;
    } else {
        // A camera without audio is no error, so this returns true and leaves the audio
        // configuration in its reset state.
        if (!deviceHasAudio)
            return true;
        audioConfig.useBuiltInAudio = !deviceAudioCorresponding;
        audioConfig.useCorrespondingAudioDevice = deviceAudioCorresponding;
    }
    audioConfig.mode = DShow::AudioMode(obs_data_get_int(settings, TVC_CAMERA_AUDIO_OUTPUT_MODE));
    audioConfig.useDefaultConfig = true;
    if (!device.SetAudioConfig(&audioConfig))
        return false;

    Log(LOG_INFO, "\tusing video device audio: %s", audioConfig.useBuiltInAudio ? "yes" : "no");
    if (!audioConfig.useBuiltInAudio) {
        if (audioConfig.useCorrespondingAudioDevice)
            Log(LOG_INFO, "\tseparate audio filter");
        else
            Log(LOG_INFO, "\taudio device: %s", Utf8(audioConfig.name).c_str());
    }
    const char *mode = audioConfig.mode == DShow::AudioMode::Capture       ? "Capture"
                       : audioConfig.mode == DShow::AudioMode::DirectSound ? "DirectSound"
                       : audioConfig.mode == DShow::AudioMode::WaveOut     ? "WaveOut"
                                                                           : "";
    Log(LOG_INFO, "[OBS DShow Device] audio for camera.\n\tsample rate: %d\n\tchannels: %d\n\taudio type: %s",
        audioConfig.sampleRate, audioConfig.channels, mode);
    return true;
}

void DShowInput::OnVideoSample(const DShow::VideoConfig &config, unsigned char *data, size_t size,
                               long long startTime)
{
    // The hold that CustomTest switches on. Samples are dropped before lastFrameTime is updated,
    // so the stall check sees a real gap: last frame at 10000, hold begun at 10033 and ended at
    // 14033, with the stall due from 13001.
    if (holdFrames) {
        const uint32_t now = Tick32();
        if (holdStart == 0) {
            // 0 means that the hold has not begun, so a tick of exactly 0 is stored as 1.
            holdStart = now ? now : 1;
            return;
        }
        if (now - holdStart < 4000)
            return;
        holdFrames = false;
        holdStart = 0;
    }
    cw_update_thread_id(watch, uint32_t(OwnThreadId()), 3);
    obs_source_set_image_status(source, true);
    if (firstVideoPending.exchange(false))
        Log(LOG_INFO, "first video received. %dx%d %s size:%llu", config.cx, config.cy,
            GetFormatName(videoConfig.format).c_str(), static_cast<unsigned long long>(size));
    if (reportAudioPending.exchange(false))
        WriteAudioReport();
    // Set before any decoding: a device that delivers samples which cannot be decoded has not
    // stalled.
    lastFrameTime = TickMs();

    if (videoConfig.format == DShow::VideoFormat::H264) {
        DecodeVideoSample(AV_CODEC_ID_H264, data, size, startTime);
        return;
    }
    if (videoConfig.format == DShow::VideoFormat::MJPEG) {
        DecodeVideoSample(AV_CODEC_ID_MJPEG, data, size, startTime);
        return;
    }
    // A sample that cannot be described as a raw frame is dropped, and the last picture stays.
    if (SetRawVideoFrame(frame, config, flipVertically, data, size, startTime))
        obs_source_output_video2(source, &frame);
}

// Decoding can fail, succeed without a picture yet, or give a picture; only the last sends a frame
// to libobs.
void DShowInput::DecodeVideoSample(AVCodecID id, unsigned char *data, size_t size, long long startTime)
{
    if (!videoDecoder.OpenFor(id)) {
        Log(LOG_WARNING, "Could not initialize video decoder");
        return;
    }
    long long timestamp = startTime;
    bool gotPicture = false;
    if (!videoDecoder.DecodeVideo(data, size, &timestamp, videoRange, &frame, &gotPicture)) {
        const uint32_t count = ++decodeErrorCount;
        const uint32_t now = Tick32();
        // Logs the first error of a run and then at most one every 5 seconds. At 30 errors a
        // second from tick 20000, the next line comes at 25000 with a total of about 151.
        if (now - lastDecodeErrorLog >= 5000 || count == 1) {
            lastDecodeErrorLog = now;
            Log(LOG_WARNING, "Error decoding video (total_error_count: %u)", count);
        }
        return;
    }
    if (!gotPicture)
        return;
    // Converts from 100 ns units to the nanoseconds libobs expects: 333333 becomes 33333300.
    frame.timestamp = uint64_t(timestamp) * 100;
    if (flipVertically)
        frame.flip = true;
    obs_source_output_video2(source, &frame);
}

// AAC, AC3 and MPGA samples go through a decoder, MPGA through the MP2 one; other formats are
// treated as raw.
void DShowInput::OnAudioSample(const DShow::AudioConfig &config, unsigned char *data, size_t size,
                               long long startTime)
{
    cw_update_thread_id(watch, uint32_t(OwnThreadId()), 4);
    if (firstAudioPending.exchange(false)) {
        char buffer[16];
        Log(LOG_INFO, "first audio received. channels: %d, format: %s", config.channels,
            AudioFormatName(config.format, buffer));
    }
    switch (config.format) {
    case DShow::AudioFormat::AAC: DecodeAudioSample(AV_CODEC_ID_AAC, data, size, startTime); return;
    case DShow::AudioFormat::AC3: DecodeAudioSample(AV_CODEC_ID_AC3, data, size, startTime); return;
    case DShow::AudioFormat::MPGA: DecodeAudioSample(AV_CODEC_ID_MP2, data, size, startTime); return;
    default: break;
    }
    if (!SetRawAudio(audio, config, data, size, startTime)) {
        // A format that cannot be passed on ends the audio output instead of leaving the previous
        // block in force.
        obs_source_output_audio(source, nullptr);
        return;
    }
    obs_source_output_audio(source, &audio);
}

void DShowInput::DecodeAudioSample(AVCodecID id, unsigned char *data, size_t size, long long startTime)
{
    // A new codec gets its own decoder, or its samples would be lost.
    if (!audioDecoder.OpenFor(id)) {
        Log(LOG_WARNING, "Could not initialize audio decoder");
        return;
    }
    // Decoded blocks reach libobs through the callback, so there is nothing left to output after
    // the call.
    if (!DecodeAudioPacket(audioDecoder, data, size, startTime, &audio,
                           [this](const obs_source_audio &block) { obs_source_output_audio(source, &block); }))
        Log(LOG_WARNING, "Error decoding audio");
}

// StartDevice clears these three values, so "yes" means that configuring the audio device has
// filled them in since.
void DShowInput::WriteAudioReport()
{
    const bool yes = audioConfig.sampleRate > 0 && audioConfig.channels > 0 &&
                     audioConfig.format != DShow::AudioFormat::Any;
    const char *answer = yes ? "yes" : "no";
    const obs_log_field_t fields[] = {{"CameraPushAudio", answer}, {"CameraPlugin", "OBS"}};
    Blogex(LOG_INFO, fields, 2, "[OBS] Camera source push audio : %s", answer);
}

// Reports a stall once frames have stopped for more than 3 seconds. It has to be called repeatedly
// from outside the device loop, which does not call it.
void DShowInput::CheckFrameStall()
{
    if (!active || !obs_source_get_capture_valid(source, nullptr))
        return;
    const uint64_t last = lastFrameTime;
    // 0 means no frame since the start, or a stall already reported; neither counts as a new
    // stall.
    if (last == 0 || TickMs() - last <= 3000)
        return;
    uint64_t expected = last;
    // Succeeds only if no frame has arrived since the time was read, so a camera that resumes at
    // this moment is not reported. Writing 0 also limits the report to one per stall, even with
    // two callers.
    if (!lastFrameTime.compare_exchange_strong(expected, 0))
        return;
    Log(LOG_WARNING, "device [%s] stop push frame for more than 3 secs", DeviceName().c_str());
    obs_source_send_notify(source, 3, 0);
}

// Returns true only for the two methods it knows. The confirmation travels from here through the
// queue to the device thread, which sets a flag for the next video sample to act on.
bool DShowInput::SetPrivateData(obs_data_t *command)
{
    if (!command)
        return false;
    const char *method = obs_data_get_string(command, "method");
    if (!method)
        return false;
    if (std::strcmp(method, "owner") == 0) {
        ownerWindow = obs_data_get_int(command, "hwnd");
        return true;
    }
    if (std::strcmp(method, "notify_user_confirm") == 0) {
        QueueAction(Action::ReportAudio);
        return true;
    }
    return false;
}

// A second call during the hold lets frames through at once; clearing holdStart makes a new hold
// count its 4 seconds from its own first sample.
void DShowInput::CustomTest()
{
    holdFrames = !holdFrames;
    holdStart = 0;
}

// The caller owns the returned object and has to release it; only the reference to the settings is
// given back here.
obs_data_t *DShowInput::GetPropsParams() const
{
    obs_data_t *settings = obs_source_get_settings(source);
    obs_data_t *summary = obs_data_create();
    obs_data_set_string(summary, "video device", obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
    obs_data_set_string(summary, "resType",
                        obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1 ? "custom mode" : "default mode");
    obs_data_set_string(summary, TVC_CAMERA_RESOLUTION, obs_data_get_string(settings, TVC_CAMERA_RESOLUTION));
    const long long interval = obs_data_get_int(settings, TVC_CAMERA_FRAME_INTERVAL);
    char fps[64];
    // 333333 gives "30.00 (interval: 333333)". Zero and the remaining negative values take the
    // last branch, which avoids dividing by them.
    if (interval >= 1)
        std::snprintf(fps, sizeof fps, "%0.2f (interval: %lld)", 10000000.0 / double(interval), interval);
    else if (interval == -1)
        std::snprintf(fps, sizeof fps, "match OBS");
    else
        std::snprintf(fps, sizeof fps, "%0.2f (interval: %lld)", 0.0, interval);
    obs_data_set_string(summary, "fps", fps);
    obs_data_set_string(summary, "format",
                        GetFormatName(DShow::VideoFormat(obs_data_get_int(settings, TVC_CAMERA_VIDEO_FORMAT))).c_str());
    obs_data_release(settings);
    return summary;
}

} // namespace dshowinput
