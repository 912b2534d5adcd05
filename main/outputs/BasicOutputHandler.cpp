/*
 * Runs the stream, recording, replay buffer and virtual camera outputs on libobs and reports their
 * state to the main window. A start prepares the output, its encoders and its media and then calls
 * libobs; the outcome comes back through output signals, which libobs may raise on threads of its
 * own. Each callback first updates the handler's flags and the global ones, then posts a slot to
 * the window, so the slot finds the new state. Outputs are created before their signals are
 * connected, and on release they are stopped, waited for, disconnected and dropped, in that order.
 * An output can count as active for a moment after its "stop", which is why starts wait for the
 * earlier run to end.
 */
#include "BasicOutputHandler.h"

#include "AudioEncoders.h"
#include "OutputChecks.h"
#include "RecordingPaths.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"
#include "obs-ext.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <cstring>

#include <util/config-file.h>
#include <util/platform.h>

// Process-wide copies of the output state, atomic because the signal callbacks write them from
// libobs threads. The end of a recording also clears recording_paused, so a pause does not outlast
// its recording.
std::atomic<bool> streaming_active{false};
std::atomic<bool> recording_active{false};
std::atomic<bool> recording_paused{false};
std::atomic<bool> replaybuf_active{false};

namespace {

const char *kModule = "main/output";
// How long a handler that goes waits for an output it stopped: a recording writes its end.
constexpr int kReleaseStopPatienceMs = 10000;

enum class Kind { Streaming, Recording, ReplayBuffer, VirtualCam };

// These names become part of the statistics fields in the log. The switch has no default, which
// lets the compiler warn when a new kind lacks a name.
const char *statsName(Kind kind)
{
    switch (kind) {
    case Kind::Streaming: return "Streaming";
    case Kind::Recording: return "Recording";
    case Kind::ReplayBuffer: return "ReplayBuffer";
    case Kind::VirtualCam: return "VirtualCam";
    }
    return "";
}

// The pointer is the one given to OBSSignal::Connect, the handler itself, so it is valid only
// while the signals are connected; ReleaseOutputs disconnects them before the handler goes.
BasicOutputHandler *handlerOf(void *data)
{
    return static_cast<BasicOutputHandler *>(data);
}

// The signal lends this pointer for the length of the callback; no reference is taken.
obs_output_t *outputOf(calldata_t *params)
{
    return static_cast<obs_output_t *>(calldata_ptr(params, "output"));
}

void logStarted(obs_output_t *output, Kind kind)
{
    const std::string stats = std::string(statsName(kind)) + " Started";
    TVC_LOGEX(TVC_LOG_INFO, kModule, tvc_log_fields_t({{"outputStats", stats.c_str()}}), "[Output] %s :'%s' started.",
              obs_output_get_id(output), obs_output_get_name(output));
}

// A stop (event "Stopped") or a replay save (event "Saved"). The last error may carry the
// server address or the key: it is logged masked only.
void logEnded(obs_output_t *output, Kind kind, const char *event, int code, const char *lastError, bool withMessage)
{
    // The field is built from kind and event: a recording that ends well gives "Recording Normally
    // Stopped", one that ends with an error "Recording Abnormal Stopped".
    if (code == OBS_OUTPUT_SUCCESS) {
        const std::string stats = std::string(statsName(kind)) + " Normally " + event;
        TVC_LOGEX(TVC_LOG_INFO, kModule, tvc_log_fields_t({{"outputStats", stats.c_str()}}),
                  "[Output] %s :'%s' successfully stopped.", obs_output_get_id(output), obs_output_get_name(output));
        return;
    }
    const std::string stats = std::string(statsName(kind)) + " Abnormal " + event;
    const tvc_log_fields_t fields = {{"outputStats", stats.c_str()}, {"outputExceptionStats", GetOutputErrorName(code)}};
    // Signals without an error text pass false here and get the line without a message, rather
    // than one with an empty message.
    if (withMessage) {
        const std::string masked = tvc_masking_stream_info(lastError ? lastError : "");
        TVC_LOGEX(TVC_LOG_WARN, kModule, fields, "[Output] %s :'%s' unexpected stopped due to error %d('%s'), msg '%s'.",
                  obs_output_get_id(output), obs_output_get_name(output), code, GetOutputErrorName(code),
                  masked.c_str());
    } else {
        TVC_LOGEX(TVC_LOG_WARN, kModule, fields, "[Output] %s :'%s' unexpected stopped due to error %d('%s').",
                  obs_output_get_id(output), obs_output_get_name(output), code, GetOutputErrorName(code));
    }
}

void logStopped(obs_output_t *output, Kind kind, int code, const char *lastError, bool withMessage)
{
    logEnded(output, kind, "Stopped", code, lastError, withMessage);
}

// Queued, so the callback returns without waiting for the window and the slot runs on the window's
// thread. The slot is found by name at run time, so a renamed slot is not caught by the compiler.
void invoke(BasicOutputHandler *handler, const char *slot)
{
    QMetaObject::invokeMethod(handler->main, slot, Qt::QueuedConnection);
}

void OBSStreamStarting(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    obs_output_t *output = outputOf(params);
    const int sec = static_cast<int>(obs_output_get_active_delay(output));
    // Without a delay there is nothing to count down and the window is not told. StartStreamOutput
    // gives its output a delay of 0, and such a start ends here.
    if (sec <= 0)
        return;
    handler->delayActive = true;
    QMetaObject::invokeMethod(handler->main, "StreamDelayStarting", Qt::QueuedConnection,
                              Q_ARG(int, sec));
}

void OBSStreamStopping(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    obs_output_t *output = outputOf(params);
    // The window hears of the stop either way: with the seconds that remain to be sent when a
    // delay is active, or as a plain StreamStopping.
    const int sec = static_cast<int>(obs_output_get_active_delay(output));
    if (sec > 0)
        QMetaObject::invokeMethod(handler->main, "StreamDelayStopping",
                                  Qt::QueuedConnection, Q_ARG(int, sec));
    else
        invoke(handler, "StreamStopping");
}

void OBSStartStreaming(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    // The flags change before the slot is posted. The other way round, the window could run
    // StreamingStart while StreamingActive() still answers false.
    handler->streamingActive = true;
    handler->streamConnecting = false;
    streaming_active = true;
    logStarted(outputOf(params), Kind::Streaming);
    invoke(handler, "StreamingStart");
}

// The "stop" of the stream and the recording: the slot gets the code and the last error.
void invokeStop(BasicOutputHandler *handler, const char *slot, calldata_t *params, Kind kind)
{
    // The signal's data lasts only as long as the callback, so the error text is copied into a
    // QString before the call is queued. The slot receives it unmasked; only the log line is
    // masked.
    const int code = static_cast<int>(calldata_int(params, "code"));
    const char *lastError = calldata_string(params, "last_error");
    logStopped(outputOf(params), kind, code, lastError, true);
    QMetaObject::invokeMethod(handler->main, slot, Qt::QueuedConnection, Q_ARG(int, code),
                              Q_ARG(QString, QString::fromUtf8(lastError ? lastError : "")));
}

void OBSStopStreaming(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    handler->streamingActive = false;
    // A connection that fails raises "stop" without a "start" before it, so the connecting flag
    // has to be cleared here as well.
    handler->streamConnecting = false;
    handler->delayActive = false;
    streaming_active = false;
    invokeStop(handler, "StreamingStop", params, Kind::Streaming);
    mi_clear_id3v2_queue();
    // True stands for the end of a stream, so the recording is the output that can still hold the
    // refresh back.
    RefreshWatermarkIfIdle(handler, true);
}

void OBSStartRecording(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    handler->recordingActive = true;
    handler->recordingStopping = false;
    recording_active = true;
    logStarted(outputOf(params), Kind::Recording);
    invoke(handler, "RecordingStart");
}

void OBSRecordStopping(void *data, calldata_t *)
{
    // Holds from the request to stop until the "stop" signal. A new "start" clears it too.
    handlerOf(data)->recordingStopping = true;
    invoke(handlerOf(data), "RecordStopping");
}

void OBSStopRecording(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    const int code = static_cast<int>(calldata_int(params, "code"));
    handler->recordingActive = false;
    handler->recordingStopping = false;
    recording_active = false;
    recording_paused = false;
    invokeStop(handler, "RecordingStop", params, Kind::Recording);
    // A normal end of the recording ends the stream that waited for it, unless the program
    // itself stopped the recording.
    if (code == OBS_OUTPUT_SUCCESS && !TVCChannelDataAPI::getInstance()->stopRecordingOnly.load()
        && !obs_output_stopped_internal(handler->fileOutput))
        AsyncStopStreaming(handler);
    // If the stream still runs, nothing is refreshed now; its own stop callback asks again.
    RefreshWatermarkIfIdle(handler, false);
}

void OBSStartReplayBuffer(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    handler->replayBufferActive = true;
    handler->replayBufferStoppingFlag = false;
    replaybuf_active = true;
    logStarted(outputOf(params), Kind::ReplayBuffer);
    invoke(handler, "ReplayBufferStart");
}

void OBSReplayBufferStopping(void *data, calldata_t *)
{
    handlerOf(data)->replayBufferStoppingFlag = true;
    invoke(handlerOf(data), "ReplayBufferStopping");
}

void OBSStopReplayBuffer(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    const int code = static_cast<int>(calldata_int(params, "code"));
    handler->replayBufferActive = false;
    handler->replayBufferStoppingFlag = false;
    replaybuf_active = false;
    // This signal is logged without an error text, so only the code tells a failure from a normal
    // end.
    logStopped(outputOf(params), Kind::ReplayBuffer, code, nullptr, false);
    QMetaObject::invokeMethod(handler->main, "ReplayBufferStop", Qt::QueuedConnection, Q_ARG(int, code));
}

void OBSReplayBufferSaved(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    const int code = static_cast<int>(calldata_int(params, "code"));
    const char *lastError = calldata_string(params, "last_error");
    // A save is not a stop: the flags stay as they are and the buffer may go on running. The log
    // field reads "ReplayBuffer Normally Saved" or "ReplayBuffer Abnormal Saved".
    logEnded(handler->replayBuffer, Kind::ReplayBuffer, "Saved", code, lastError, true);
    QMetaObject::invokeMethod(handler->main, "ReplayBufferSaved", Qt::QueuedConnection, Q_ARG(int, code),
                              Q_ARG(QString, QString::fromUtf8(lastError ? lastError : "")));
}

void OBSStartVirtualCam(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    handler->virtualCamActive = true;
    logStarted(outputOf(params), Kind::VirtualCam);
    invoke(handler, "OnVirtualCamStart");
}

void OBSStopVirtualCam(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    const int code = static_cast<int>(calldata_int(params, "code"));
    handler->virtualCamActive = false;
    logStopped(outputOf(params), Kind::VirtualCam, code, nullptr, false);
    QMetaObject::invokeMethod(handler->main, "OnVirtualCamStop", Qt::QueuedConnection,
                              Q_ARG(int, code));
}

void OBSVirtualCamAutoStart(void *data, calldata_t *)
{
    // Until the channels are loaded the request is only remembered in the pending flag, and no
    // start is posted.
    if (!TVCChannelDataAPI::getInstance()->channelsLoaded) {
        handlerOf(data)->virtualCamAutoStartPending = true;
        return;
    }
    TVC_INFO(kModule, "[vcam] Auto start virtual camera");
    QMetaObject::invokeMethod(handlerOf(data)->main, "delayStartVirtualCam", Qt::QueuedConnection);
}

void OBSVirtualCamAutoStop(void *data, calldata_t *)
{
    TVC_INFO(kModule, "[vcam] Auto stop virtual camera");
    // Cleared first, so that a request remembered before the channels were loaded does not start
    // the camera after the programs have gone.
    handlerOf(data)->virtualCamAutoStartPending = false;
    // A start that the programs asked for and that still waits goes with them.
    QMetaObject::invokeMethod(handlerOf(data)->main, "cancelAutoVirtualCamStart", Qt::QueuedConnection);
    // Posted after the cancel above to the same window, and Qt delivers in that order: a waiting
    // start is dropped before the camera is stopped.
    handlerOf(data)->PostIfAlive([](BasicOutputHandler *alive) { alive->StopVirtualCam(); });
}

void OBSVirtualCamClientNew(void *data, calldata_t *params)
{
    // The process name belongs to the signal's data. It is copied into a QString that the call
    // below captures by value, since that call may run after this callback has returned.
    const char *process = calldata_string(params, "process");
    const QString name = QString::fromUtf8(process ? process : "");
    // The usage event of a program that opened the camera.
    QMetaObject::invokeMethod(
        handlerOf(data)->main, [name]() { tvc_send_analog(9, {{QStringLiteral("targetProcessName"), name}}); },
        Qt::AutoConnection);
}

} // namespace

BasicOutputHandler::BasicOutputHandler(TVCMainWindow *main_) : main(main_)
{
    // The virtual camera's output comes from the camera plug-in, enabled through the libobs
    // private data; without it the camera operations answer as disabled.
    if (!main || !main->IsVcamEnabled())
        return;
    // The create call returns a reference the caller owns. The temporary gives it up at the end of
    // the statement, after virtualCam has taken its own, so one reference is left. The other
    // outputs here are created in the same way.
    virtualCam = OBSOutputAutoRelease(obs_output_create("virtualcam_output", "virtualcam_output", nullptr, nullptr)).Get();
    if (!virtualCam)
        return;
    signal_handler_t *handler = obs_output_get_signal_handler(virtualCam);
    startVirtualCamSignal.Connect(handler, "start", OBSStartVirtualCam, this);
    stopVirtualCamSignal.Connect(handler, "stop", OBSStopVirtualCam, this);
    vcamAutoStart.Connect(handler, "vcam_auto_start", OBSVirtualCamAutoStart, this);
    vcamAutoStop.Connect(handler, "vcam_auto_stop", OBSVirtualCamAutoStop, this);
    vcamClientNew.Connect(handler, "vcam_client_new", OBSVirtualCamClientNew, this);
}

BasicOutputHandler::~BasicOutputHandler()
{
    // Outputs already released are null, and the loops skip them, so an earlier call to
    // ReleaseOutputs does no harm.
    ReleaseOutputs();
}

void BasicOutputHandler::ReleaseOutputs()
{
    // A recording still running is ended as its stop button ends it, so its file is finished;
    // libobs would otherwise force it off when the last reference goes.
    for (obs_output_t *output : {fileOutput.Get(), replayBuffer.Get(), streamOutput.Get(), virtualCam.Get()}) {
        // An output that is still connecting is not active yet, but it has to be stopped too, or
        // it could come up while the handler goes.
        if (output && (obs_output_active(output) || obs_output_starting(output))) {
            TVC_INFO(kModule, "[Output] '%s' still runs while its handler goes: stopping it.", obs_output_get_name(output));
            obs_output_stop_guarded(output, false);
        }
    }
    // All outputs are asked to stop before the first wait, so they wind down side by side. Each
    // wait has its own limit of 10 seconds; with four outputs that hang, the caller is held for
    // about 40.
    for (obs_output_t *output : {fileOutput.Get(), replayBuffer.Get(), streamOutput.Get(), virtualCam.Get()})
        WaitForEnd(output, kReleaseStopPatienceMs);
    // The signals stay connected during the waits, so the stop callbacks still update the flags
    // and tell the window. They must be off before the handler goes, because each holds a bare
    // pointer to it.
    for (OBSSignal *signal : {&vcamClientNew, &vcamAutoStop, &vcamAutoStart, &stopVirtualCamSignal,
                              &startVirtualCamSignal, &replayBufferSaved, &replayBufferStopping, &recordStopping,
                              &streamStopping, &streamDelayStarting, &stopStreaming, &startStreaming,
                              &stopReplayBuffer, &startReplayBuffer, &stopRecording, &startRecording})
        signal->Disconnect();
    // Dropped last: the signals belonged to these outputs.
    virtualCam = nullptr;
    replayBuffer = nullptr;
    streamOutput = nullptr;
    fileOutput = nullptr;
}

void BasicOutputHandler::PostIfAlive(std::function<void(BasicOutputHandler *)> fn)
{
    if (!main)
        return;
    // Runs fn on the window's thread if the handler still lives by then. The weak pointer does not
    // prolong its life; it expires with lifeToken, and the call then does nothing. Should the
    // window go first, Qt discards the queued call.
    std::weak_ptr<void> alive = lifeToken;
    QMetaObject::invokeMethod(
        main,
        [this, alive, fn = std::move(fn)]() {
            // The handler is destroyed on this thread only, so the token cannot expire meanwhile.
            if (!alive.expired())
                fn(this);
        },
        Qt::QueuedConnection);
}

// Called as one output ends or fails to start, and asks only about the other one: streamEvent true
// looks at the recording, false at the stream. The ending output is not asked, as it may still
// count as active during its own stop callback. Replay buffer and virtual camera do not hold the
// refresh back.
void RefreshWatermarkIfIdle(BasicOutputHandler *handler, bool streamEvent)
{
    if (!handler) {
        TVC_WARN(kModule, "Error with params for output hander");
        return;
    }
    // A counted reference, so the output cannot go between the check for null and the question
    // whether it is active.
    OBSOutput other = streamEvent ? handler->fileOutput : handler->streamOutput;
    if (other && obs_output_active(other))
        return;
    TVC_INFO(kModule, "No streaming & recording is active, set watermark refresh.");
    obs_watermark_set_refresh(true);
}

// Acts only where the encoder has a default for the key and that default is 0. Other defaults, and
// encoders without the key, are left alone. With asValue the interval is also stored as a set
// value, unless one is there already: a 0 chosen by the user therefore stays 0.
void ApplyStreamKeyframeDefault(obs_data_t *settings, bool asValue)
{
    static const char kKey[] = "keyint_sec";
    if (!settings || !obs_data_has_default_value(settings, kKey) || obs_data_get_default_int(settings, kKey) != 0)
        return;
    obs_data_set_default_int(settings, kKey, kStreamKeyframeSeconds);
    if (asValue && !obs_data_has_user_value(settings, kKey))
        obs_data_set_int(settings, kKey, kStreamKeyframeSeconds);
}

// Polls every 5 ms and blocks the calling thread. A null output returns at once. Running out of
// time is not reported, so a caller that depends on the end has to ask the output again.
void BasicOutputHandler::WaitForEnd(obs_output_t *output, int timeoutMs)
{
    // Widened before the multiplication: 10000 ms make 10,000,000,000 ns, more than an int can
    // hold.
    const uint64_t deadline = os_gettime_ns() + uint64_t(timeoutMs) * 1000000ULL;
    while (output && (obs_output_active(output) || obs_output_starting(output)) && os_gettime_ns() < deadline)
        os_sleep_ms(5);
}

// Needs fileOutput to exist. The connections belong to that one output, so a newly created output
// has to be connected again.
void BasicOutputHandler::ConnectRecordingSignals()
{
    signal_handler_t *handler = obs_output_get_signal_handler(fileOutput);
    startRecording.Connect(handler, "start", OBSStartRecording, this);
    stopRecording.Connect(handler, "stop", OBSStopRecording, this);
    recordStopping.Connect(handler, "stopping", OBSRecordStopping, this);
}

void BasicOutputHandler::ConnectReplayBufferSignals()
{
    // Stock libobs's replay buffer raises "saved" without a result; obs-ext adds the signal
    // with the code and the error text.
    obs_replay_buffer_attach_saved_signal(replayBuffer);
    // The connections come after the attach call because libobs does not connect to a signal its
    // handler does not know, and replay_buffer_saved comes from that call.
    signal_handler_t *handler = obs_output_get_signal_handler(replayBuffer);
    startReplayBuffer.Connect(handler, "start", OBSStartReplayBuffer, this);
    stopReplayBuffer.Connect(handler, "stop", OBSStopReplayBuffer, this);
    replayBufferStopping.Connect(handler, "stopping", OBSReplayBufferStopping, this);
    replayBufferSaved.Connect(handler, "replay_buffer_saved", OBSReplayBufferSaved, this);
}

void BasicOutputHandler::ConnectStreamSignals()
{
    signal_handler_t *handler = obs_output_get_signal_handler(streamOutput);
    streamDelayStarting.Connect(handler, "starting", OBSStreamStarting, this);
    streamStopping.Connect(handler, "stopping", OBSStreamStopping, this);
    startStreaming.Connect(handler, "start", OBSStartStreaming, this);
    stopStreaming.Connect(handler, "stop", OBSStopStreaming, this);
}

void BasicOutputHandler::DisconnectStreamSignals()
{
    // Called before streamOutput is replaced, so that a late signal of the old output cannot
    // change the flags of the new one.
    streamDelayStarting.Disconnect();
    streamStopping.Disconnect();
    startStreaming.Disconnect();
    stopStreaming.Disconnect();
}

// libobs raises "stop" before it marks the output inactive: after the stop callback the output
// counts as stopped at once, so that a new start right after it is not refused as a second one.
bool BasicOutputHandler::StreamingActive() const
{
    return streamOutput && streamingActive && obs_output_active(streamOutput);
}

bool BasicOutputHandler::RecordingActive() const
{
    return fileOutput && recordingActive && obs_output_active(fileOutput);
}

bool BasicOutputHandler::RecordingStopping() const
{
    return fileOutput && recordingStopping;
}

bool BasicOutputHandler::ReplayBufferStopping() const
{
    return replayBuffer && replayBufferStoppingFlag;
}

bool BasicOutputHandler::StartVirtualCam()
{
    TVC_INFO(kModule, "[vcam] BasicOutputHandler::StartVirtualCam");
    if (!virtualCam)
        return false;
    // The media are handed over only while the camera is idle; a running output keeps those it
    // started with.
    if (!obs_output_active(virtualCam))
        obs_output_set_media(virtualCam, obs_get_video(), obs_get_audio());
    // SetupOutputs is left out while an output is active, as its encoders are in use by then.
    if (!Active())
        SetupOutputs();
    return obs_output_start(virtualCam);
}

void BasicOutputHandler::StopVirtualCam()
{
    TVC_INFO(kModule, "[vcam] BasicOutputHandler::StopVirtualCam");
    if (virtualCam)
        obs_output_stop_guarded(virtualCam, false);
}

bool BasicOutputHandler::VirtualCamActive() const
{
    // Asks libobs rather than the virtualCamActive flag, so right after the "stop" signal this can
    // still be true for a moment.
    return virtualCam && obs_output_active(virtualCam);
}

const char *BasicOutputHandler::VirtualCamLastError() const
{
    return virtualCam ? obs_output_get_last_error(virtualCam) : nullptr;
}

QString BasicOutputHandler::VirtualCamStartFailure() const
{
    if (!virtualCam)
        return {};
    calldata_t data = {};
    QString reason;
    // The camera output answers through a procedure of its own. If it offers no such procedure the
    // call returns false and the reason stays empty.
    if (proc_handler_call(obs_output_get_proc_handler(virtualCam), "get_start_failure", &data)) {
        const char *text = calldata_string(&data, "reason");
        reason = QString::fromUtf8(text ? text : "");
    }
    // Freed only now, because the text read above points into this data and had to be copied
    // first.
    calldata_free(&data);
    return reason;
}

// Tells a stored 0 or false from a key that is absent, which the config getters alone do not. The
// number and bool readers below rely on it.
bool BasicOutputHandler::HasProfileValue(config_t *profile, const char *section, const char *key)
{
    return profile && (config_has_user_value(profile, section, key) || config_has_default_value(profile, section, key));
}

// An empty value counts as absent here, so the fallback is used for it; profileText below keeps an
// empty value. The pointer belongs to the profile or is the fallback itself, and the caller must
// not free it.
const char *BasicOutputHandler::profileString(config_t *profile, const char *section, const char *key,
                                              const char *fallback)
{
    const char *value = profile ? config_get_string(profile, section, key) : nullptr;
    return value && *value ? value : fallback;
}

const char *BasicOutputHandler::profileText(config_t *profile, const char *section, const char *key,
                                            const char *fallback)
{
    const char *value = profile ? config_get_string(profile, section, key) : nullptr;
    return value ? value : fallback;
}

uint64_t BasicOutputHandler::profileUInt(config_t *profile, const char *section, const char *key, uint64_t fallback)
{
    // With a fallback of 20, a missing key gives 20, while a stored 0 stays 0.
    return HasProfileValue(profile, section, key) ? config_get_uint(profile, section, key) : fallback;
}

int64_t BasicOutputHandler::profileInt(config_t *profile, const char *section, const char *key, int64_t fallback)
{
    return HasProfileValue(profile, section, key) ? config_get_int(profile, section, key) : fallback;
}

bool BasicOutputHandler::profileBool(config_t *profile, const char *section, const char *key, bool fallback)
{
    return HasProfileValue(profile, section, key) ? config_get_bool(profile, section, key) : fallback;
}

config_t *BasicOutputHandler::profile() const
{
    return main ? main->GetProfileConfig() : nullptr;
}

// Builds or reuses the stream output, gives it encoders, service and settings, and starts it.
// prepareEncoders may be empty; the other two functions are called without a check and must be
// set, audioCodecUsable being needed when a new encoded output is made. True means that libobs
// accepted the start, not that the stream is connected: that arrives as the "start" signal, and a
// failure to connect as "stop".
bool BasicOutputHandler::StartStreamOutput(obs_service_t *service, const char *outputName,
                                           const std::function<void()> &prepareEncoders,
                                           const std::function<bool()> &audioCodecUsable,
                                           const std::function<void()> &attachEncoders)
{
    const char *serviceType = service ? obs_service_get_output_type(service) : nullptr;
    TVC_INFO(kModule, "[Output] %s::StartStreaming, service(%p, %s).", outputMode, static_cast<void *>(service),
             serviceType ? serviceType : "");
    if (prepareEncoders)
        prepareEncoders();
    if (!Active())
        SetupOutputs();

    const std::string type = serviceType ? serviceType : "rtmp_output";
    // The output is kept from one stream to the next and is made anew only when the service asks
    // for another type.
    if (type != outputType) {
        DisconnectStreamSignals();
        streamOutput = OBSOutputAutoRelease(obs_output_create(type.c_str(), outputName, nullptr, nullptr)).Get();
        if (!streamOutput) {
            TVC_WARN(kModule, "Creation of stream output type '%s' failed!", type.c_str());
            return false;
        }
        ConnectStreamSignals();
        // Only an output that takes encoded data needs a matching audio codec; for any other the
        // question is skipped.
        if ((obs_output_get_flags(streamOutput) & OBS_OUTPUT_ENCODED) && !audioCodecUsable())
            return false;
        outputType = type;
    }

    // The previous stream may have raised its "stop" while libobs still counts it as active, and
    // it has to be over before encoders are changed. If the stream is really running there is no
    // end to wait for, and the wait would only use up its time limit.
    if (!streamingActive)
        WaitForEnd(streamOutput);
    // After the wait, because libobs does not let the encoders of an active output be replaced.
    attachEncoders();
    obs_output_set_service(streamOutput, service);

    config_t *config = profile();
    OBSDataAutoRelease settings = obs_data_create();
    // An empty BindIP in the profile also becomes "default", because profileString takes it for
    // absent.
    obs_data_set_string(settings, "bind_ip", profileString(config, "Output", "BindIP", "default"));
    obs_data_set_bool(settings, "new_socket_loop_enabled", profileBool(config, "Output", "NewSocketLoopEnable", false));
    obs_data_set_bool(settings, "low_latency_mode_enabled", profileBool(config, "Output", "LowLatencyEnable", false));
    obs_data_set_bool(settings, "dyn_bitrate", profileBool(config, "Output", "DynamicBitrate", false));
    obs_output_update(streamOutput, settings);

    // The delay given to the output is always 0, whatever the profile's delay keys hold.
    obs_output_set_delay(streamOutput, 0,
                         profileBool(config, "Output", "DelayPreserve", true) ? OBS_OUTPUT_DELAY_PRESERVE : 0);
    const bool reconnect = profileBool(config, "Output", "Reconnect", true);
    // A profile without these keys gets 20 retries with a delay of 10 seconds. With reconnecting
    // turned off the count handed over is 0, whatever the profile holds.
    const int maxRetries = static_cast<int>(profileUInt(config, "Output", "MaxRetries", 20));
    const int retryDelay = static_cast<int>(profileUInt(config, "Output", "RetryDelay", 10));
    obs_output_set_reconnect_settings(streamOutput, reconnect ? maxRetries : 0, retryDelay);
    obs_output_set_immersive_audio(streamOutput, tvc_is_immersive_audio());

    // Set before the call: the connect thread may report its end before the call returns.
    streamConnecting = true;
    if (obs_output_start(streamOutput))
        return true;
    streamConnecting = false;

    const char *error = obs_output_get_last_error(streamOutput);
    // Kept unmasked for whoever reads lastError; the log line below gets the masked copy.
    lastError = error && *error ? error : "";
    const std::string masked = tvc_masking_stream_info(lastError.c_str());
    TVC_WARN(kModule, "Stream output type '%s' failed to start!%s%s", type.c_str(),
             lastError.empty() ? "" : "  Last Error: ", masked.c_str());
    // No stream came up, so the watermark is refreshed here unless a recording is active.
    RefreshWatermarkIfIdle(this, true);
    return false;
}

// Creates the buffer with the hotkeys saved in the profile and connects its signals. The failure
// text goes to the log only; the caller learns of it from the false result.
bool BasicOutputHandler::CreateReplayBuffer(const char *failure)
{
    OBSDataAutoRelease hotkeys = obs_data_create_from_json(profileText(profile(), "Hotkeys", "ReplayBuffer", ""));
    // Held in a local because the create call below reads the bytes through a bare pointer.
    const QByteArray name = TVCApplication::LocaleText("ReplayBuffer").toUtf8();
    replayBuffer = OBSOutputAutoRelease(obs_output_create("replay_buffer", name.constData(), nullptr, hotkeys)).Get();
    if (!replayBuffer) {
        TVC_WARN(kModule, "%s", failure);
        return false;
    }
    ConnectReplayBufferSignals();
    return true;
}

// Unlike CreateReplayBuffer, this leaves the signals unconnected: ConnectRecordingSignals has to
// follow, or the recording flags will not change.
bool BasicOutputHandler::CreateFileOutput(const char *type, const char *name, const char *failure)
{
    fileOutput = OBSOutputAutoRelease(obs_output_create(type, name, nullptr, nullptr)).Get();
    if (fileOutput)
        return true;
    TVC_WARN(kModule, "%s", failure);
    return false;
}

// Ties the encoders to the video and audio libobs uses now, so it has to be repeated once those
// have been reset. Null encoders are skipped, and the second immersive one takes part only with
// two tracks.
void BasicOutputHandler::SetEncodersMedia(obs_encoder_t *video, obs_encoder_t *audio, const OBSEncoder (&immersive)[2],
                                          bool twoTracks)
{
    if (video)
        obs_encoder_set_video(video, obs_get_video());
    for (obs_encoder_t *encoder : {audio, immersive[0].Get(), twoTracks ? immersive[1].Get() : nullptr})
        if (encoder)
            obs_encoder_set_audio(encoder, obs_get_audio());
}

void BasicOutputHandler::SetOutputMedia(obs_output_t *output)
{
    if (output)
        obs_output_set_media(output, obs_get_video(), obs_get_audio());
}

void BasicOutputHandler::SetOutputsMedia()
{
    for (obs_output_t *output : {streamOutput.Get(), fileOutput.Get(), replayBuffer.Get()})
        SetOutputMedia(output);
}

void BasicOutputHandler::ClearAudioEncoders(obs_output_t *output)
{
    // Clears each possible track, not just those about to be filled. A null output ends the loop
    // before its first round.
    for (size_t i = 0; output && i < MAX_AUDIO_MIXES; ++i)
        obs_output_set_audio_encoder(output, nullptr, i);
}

void BasicOutputHandler::AttachAudioEncoders(obs_output_t *output, obs_encoder_t *audio,
                                             const OBSEncoder (&immersive)[2], size_t tracks)
{
    if (!output)
        return;
    // Ordinary audio uses track 0 alone, whatever number of tracks the caller asks for.
    if (!tvc_is_immersive_audio()) {
        obs_output_set_audio_encoder(output, audio, 0);
        return;
    }
    // The array holds two encoders, so a larger number is cut: tracks = 5 attaches two, tracks = 1
    // only the first.
    for (size_t k = 0; k < std::min<size_t>(tracks, 2); ++k)
        obs_output_set_audio_encoder(output, immersive[k], k);
}

void BasicOutputHandler::AttachStreamAudio(obs_encoder_t *audio, const OBSEncoder (&immersive)[2], bool twoTracks)
{
    // Cleared first because the output is reused: after a stream with two tracks, one with a
    // single track would otherwise still carry the old encoder on track 1.
    ClearAudioEncoders(streamOutput);
    AttachAudioEncoders(streamOutput, audio, immersive, twoTracks ? 2 : 1);
}

void BasicOutputHandler::AttachStreamEncoders(obs_encoder_t *video, obs_encoder_t *audio,
                                              const OBSEncoder (&immersive)[2], bool twoTracks)
{
    obs_output_set_video_encoder(streamOutput, video);
    AttachStreamAudio(audio, immersive, twoTracks);
}

// Leaves the encoder alone when the canvas is already NV12 or I420. For another format, such as
// I444 or P010, it is asked to take its frames as NV12.
void BasicOutputHandler::PreferEncoderFormat(obs_encoder_t *encoder)
{
    const video_format format = video_output_get_format(obs_get_video());
    if (format != VIDEO_FORMAT_NV12 && format != VIDEO_FORMAT_I420)
        obs_encoder_set_preferred_video_format(encoder, VIDEO_FORMAT_NV12);
}

// Checks that the stream output can take the audio encoder, and swaps the caller's encoder if it
// cannot. Immersive audio and plain "aac" pass unchanged. Otherwise an encoder for the output's
// codec is created on the same mix with the same settings and put into encoder, its id into type
// when that is given. On failure both keep their values.
bool BasicOutputHandler::StreamAudioCodecUsable(OBSEncoder &encoder, size_t mix, obs_data_t *settings,
                                                std::string *type)
{
    const char *codecs = obs_output_get_supported_audio_codecs(streamOutput);
    if (!codecs) {
        TVC_WARN(kModule, "Failed to load audio codec");
        return false;
    }
    if (tvc_is_immersive_audio() || std::strcmp(codecs, "aac") == 0)
        return true;
    const char *id = FindAudioEncoderFromCodec(codecs);
    OBSEncoderAutoRelease replacement = id ? obs_audio_encoder_create(id, "alt_audio_enc", nullptr, mix, nullptr)
                                           : nullptr;
    if (!replacement) {
        TVC_WARN(kModule, "Failed to load audio codec");
        return false;
    }
    obs_encoder_update(replacement, settings);
    obs_encoder_set_audio(replacement, obs_get_audio());
    // The caller's variable takes a reference of its own before the local one is released, and
    // gives up the encoder it held.
    encoder = replacement.Get();
    if (type)
        *type = id;
    return true;
}

// False means only that there is no output. When running is false, the remains of an earlier run
// get time to end, but the result is true even if that time runs out; the start call itself then
// shows whether it worked.
bool BasicOutputHandler::ReadyForStart(obs_output_t *output, bool running)
{
    if (!output)
        return false;
    if (!running)
        WaitForEnd(output);
    return true;
}

bool BasicOutputHandler::StartFileOutput()
{
    if (obs_output_start_guarded(fileOutput))
        return true;
    const char *error = obs_output_get_last_error(fileOutput);
    // The output's own error is shown when it has one, a general text otherwise.
    // RecordingStartFailed returns false, which becomes the result of this start.
    return RecordingStartFailed(outputMode, error && *error ? QString::fromUtf8(error)
                                                            : TVCApplication::LocaleText("Output.StartFailedGeneric"));
}

void BasicOutputHandler::UpdateReplayBuffer(const ReplayBufferFiles &files)
{
    const std::string names = GetFormatString(files.naming, files.prefix, files.suffix);
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "directory", files.folder);
    obs_data_set_string(settings, "format", names.c_str());
    obs_data_set_string(settings, "extension", files.extension);
    // The sense is turned round: the profile says "no spaces", the output asks whether they are
    // allowed.
    obs_data_set_bool(settings, "allow_spaces", !files.noSpace);
    obs_data_set_int(settings, "max_time_sec", files.maxTimeSec);
    obs_data_set_int(settings, "max_size_mb", files.maxSizeMb);
    // Without muxer text the key is left out, and because an update merges into the existing
    // settings, an earlier value stays in force.
    if (files.muxer)
        obs_data_set_string(settings, "muxer_settings", files.muxer);
    obs_output_update(replayBuffer, settings);
}

// A forced stop goes straight to the output. Any other stop is handed to StopStreamingWithOutro,
// so the stream need not have ended when this returns; the "stop" signal tells when it has.
void BasicOutputHandler::StopStream(const char *mode, bool force)
{
    TVC_INFO(kModule, "[Output] %s::StopStreaming is called, force = %s.", mode, force ? "true" : "false");
    if (force)
        obs_output_force_stop(streamOutput);
    else
        StopStreamingWithOutro(this);
}

void BasicOutputHandler::StopStreaming(bool force)
{
    StopStream(outputMode, force);
}

void BasicOutputHandler::StopRecording(bool force)
{
    StopOutput(outputMode, "StopRecording", fileOutput, force);
}

void BasicOutputHandler::StopReplayBuffer(bool force)
{
    StopOutput(outputMode, "StopReplayBuffer", replayBuffer, force);
}

// Shared by recording and replay buffer, which have no outro: forced or not, the request goes
// through the guarded stop. Mode and operation serve the log line only.
void BasicOutputHandler::StopOutput(const char *mode, const char *operation, obs_output_t *output, bool force)
{
    TVC_INFO(kModule, "[Output] %s::%s is called, force = %s.", mode, operation, force ? "true" : "false");
    obs_output_stop_guarded(output, force);
}

// Asked before a recording starts, so that a path that cannot be written is reported with its name
// instead of as a general failure of the output. The result is false once the failure has been
// reported.
bool BasicOutputHandler::RecordingFileWritable(const char *mode, const std::string &path)
{
    if (CanWriteRecordingFile(path))
        return true;
    return RecordingStartFailed(mode, TVCApplication::LocaleText("Output.UnableToWritePath").arg(QString::fromStdString(path)));
}

// Reports a failed start in three places, the alert, the log and the watermark, and returns false
// in each case so that callers can return its result directly.
bool BasicOutputHandler::RecordingStartFailed(const char *mode, const QString &text)
{
    // The log gets this masked copy, while the alert shows the text as it came. The posted call
    // holds its own copy, since the caller's string may be gone when the alert opens.
    const QString masked = tvc_masking_stream_info(text);
    // Posted: the alert must not open inside the start call, nor after the handler is gone.
    PostIfAlive([text](BasicOutputHandler *alive) {
        TVCAlertView::critical(alive->main ? alive->main->GetMainView() : nullptr,
                               TVCApplication::LocaleText("Output.StartRecordingFailed"), text, QDialogButtonBox::Ok,
                               QDialogButtonBox::Ok);
    });
    TVC_WARN(kModule, "Recording for %s failed to start!%s", mode, masked.toUtf8().constData());
    // False stands for a recording: the refresh happens unless the stream is still active.
    RefreshWatermarkIfIdle(this, false);
    return false;
}
