#include "BasicOutputHandler.h"

#include "OutputChecks.h"

#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCChannelDataAPI.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-outputs.h"
#include "obs-ext.h"

#include <QMetaObject>
#include <QString>

#include <cstring>

#include <util/config-file.h>
#include <util/platform.h>

std::atomic<bool> streaming_active{false};
std::atomic<bool> recording_active{false};
std::atomic<bool> recording_paused{false};
std::atomic<bool> replaybuf_active{false};

namespace {

const char *kModule = "main/output";

enum class Kind { Streaming, Recording, ReplayBuffer, VirtualCam };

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

BasicOutputHandler *handlerOf(void *data)
{
    return static_cast<BasicOutputHandler *>(data);
}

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
    if (code == OBS_OUTPUT_SUCCESS) {
        const std::string stats = std::string(statsName(kind)) + " Normally " + event;
        TVC_LOGEX(TVC_LOG_INFO, kModule, tvc_log_fields_t({{"outputStats", stats.c_str()}}),
                  "[Output] %s :'%s' successfully stopped.", obs_output_get_id(output), obs_output_get_name(output));
        return;
    }
    const std::string stats = std::string(statsName(kind)) + " Abnormal " + event;
    const tvc_log_fields_t fields = {{"outputStats", stats.c_str()}, {"outputExceptionStats", GetOutputErrorName(code)}};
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

void invoke(BasicOutputHandler *handler, const char *slot)
{
    QMetaObject::invokeMethod(handler->main, slot, Qt::QueuedConnection);
}

void OBSStreamStarting(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    obs_output_t *output = outputOf(params);
    const int sec = static_cast<int>(obs_output_get_active_delay(output));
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
    handler->streamingActive = true;
    streaming_active = true;
    logStarted(outputOf(params), Kind::Streaming);
    invoke(handler, "StreamingStart");
}

// The "stop" of the stream and the recording: the slot gets the code and the last error.
void invokeStop(BasicOutputHandler *handler, const char *slot, calldata_t *params, Kind kind)
{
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
    handler->delayActive = false;
    streaming_active = false;
    invokeStop(handler, "StreamingStop", params, Kind::Streaming);
    mi_clear_id3v2_queue();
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
    if (code == OBS_OUTPUT_SUCCESS && !TVCChannelDataAPI::getInstance()->isStopByProgram()
        && !obs_output_stopped_internal(handler->fileOutput))
        AsyncStopStreaming(handler);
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
    logStopped(outputOf(params), Kind::ReplayBuffer, code, nullptr, false);
    QMetaObject::invokeMethod(handler->main, "ReplayBufferStop", Qt::QueuedConnection, Q_ARG(int, code));
}

void OBSReplayBufferSaved(void *data, calldata_t *params)
{
    BasicOutputHandler *handler = handlerOf(data);
    const int code = static_cast<int>(calldata_int(params, "code"));
    const char *lastError = calldata_string(params, "last_error");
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
    if (!TVCChannelDataAPI::getInstance()->channelsLoaded)
        return;
    TVC_INFO(kModule, "[vcam] Auto start virtual camera");
    QMetaObject::invokeMethod(handlerOf(data)->main, "delayStartVirtualCam", Qt::QueuedConnection);
}

void OBSVirtualCamAutoStop(void *data, calldata_t *)
{
    TVC_INFO(kModule, "[vcam] Auto stop virtual camera");
    handlerOf(data)->PostIfAlive([](BasicOutputHandler *alive) { alive->StopVirtualCam(); });
}

void OBSVirtualCamClientNew(void *data, calldata_t *params)
{
    const char *process = calldata_string(params, "process");
    const QString name = QString::fromUtf8(process ? process : "");
    // The usage event of a program that opened the camera.
    QMetaObject::invokeMethod(
        handlerOf(data)->main, [name]() { tvc_send_analog(9, {{QStringLiteral("targetProcessName"), name}}); },
        Qt::AutoConnection);
}

} // namespace

BasicOutputHandler::BasicOutputHandler(TVCBasic *main_) : main(main_)
{
    // The virtual camera's output comes from the camera plug-in, enabled through the libobs
    // private data; without it the camera operations answer as disabled.
    if (!main || !main->IsVcamEnabled())
        return;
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
    for (OBSSignal *signal : {&vcamClientNew, &vcamAutoStop, &vcamAutoStart, &stopVirtualCamSignal,
                              &startVirtualCamSignal, &replayBufferSaved, &replayBufferStopping, &recordStopping,
                              &streamStopping, &streamDelayStarting, &stopStreaming, &startStreaming,
                              &stopReplayBuffer, &startReplayBuffer, &stopRecording, &startRecording})
        signal->Disconnect();
    virtualCam = nullptr;
    replayBuffer = nullptr;
    streamOutput = nullptr;
    fileOutput = nullptr;
}

void BasicOutputHandler::PostIfAlive(std::function<void(BasicOutputHandler *)> fn)
{
    if (!main)
        return;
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

void RefreshWatermarkIfIdle(BasicOutputHandler *handler, bool streamEvent)
{
    if (!handler) {
        TVC_WARN(kModule, "Error with params for output hander");
        return;
    }
    OBSOutput other = streamEvent ? handler->fileOutput : handler->streamOutput;
    if (other && obs_output_active(other))
        return;
    TVC_INFO(kModule, "No streaming & recording is active, set watermark refresh.");
    obs_watermark_set_refresh(true);
}

void BasicOutputHandler::WaitForEnd(obs_output_t *output)
{
    const uint64_t deadline = os_gettime_ns() + 2000000000ULL;
    while (output && obs_output_active(output) && os_gettime_ns() < deadline)
        os_sleep_ms(5);
}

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
    if (!obs_output_active(virtualCam))
        obs_output_set_media(virtualCam, obs_get_video(), obs_get_audio());
    if (!Active())
        SetupOutputs();
    return obs_output_start(virtualCam);
}

void BasicOutputHandler::StopVirtualCam()
{
    TVC_INFO(kModule, "[vcam] BasicOutputHandler::StopVirtualCam");
    if (virtualCam)
        obs_output_stop(virtualCam);
}

bool BasicOutputHandler::VirtualCamActive() const
{
    return virtualCam && obs_output_active(virtualCam);
}

const char *BasicOutputHandler::VirtualCamLastError() const
{
    return virtualCam ? obs_output_get_last_error(virtualCam) : nullptr;
}
