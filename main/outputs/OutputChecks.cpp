// The encoder check before a start, the stop of a stream with the platform's outro, and the
// names of libobs's output stop codes.
#include "OutputChecks.h"

#include "BasicOutputHandler.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCServerStreamHandler.h"
#include "log-setup.h"
#include "obs-ext.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <util/config-file.h>

#include <cstring>

namespace {

// Only the log module tag; the pointer is never reassigned in this file.
const char *kModule = "main/output";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Returns null when there is no main window instead of dereferencing it; the result is used only
// as the parent of the encoder alert.
QWidget *mainFrame()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    return main ? main->GetMainView() : nullptr;
}

// A request, not a wait: obs_output_stop returns while the output may still be sending what it
// has, and the output's "stop" signal tells when it has ended. Callers must not take the stream
// for stopped on return.
void stopStream(BasicOutputHandler *handler)
{
    obs_output_stop(handler->streamOutput);
}

} // namespace

// Walks the registered types by index until the enumeration returns false, so the answer covers
// only plugins loaded by the time of the call. The comparison is exact, with case. SimpleOutput
// uses it to choose between the two NVENC encoder types.
bool GetEncoderTypeExists(const char *id)
{
    if (!id)
        return false;
    const char *type = nullptr;
    for (size_t i = 0; obs_enum_encoder_types(i, &type); ++i) {
        if (type && std::strcmp(type, id) == 0)
            return true;
    }
    return false;
}

// The returned texts are literals, so the caller neither frees nor copies them. Success has no
// case of its own: a code of 0 also gives "Unknown", so ask for a name only after a failure.
const char *GetOutputErrorName(int code)
{
    switch (code) {
    case OBS_OUTPUT_BAD_PATH: return "Bad Path";
    case OBS_OUTPUT_CONNECT_FAILED: return "Connect Failed";
    case OBS_OUTPUT_INVALID_STREAM: return "Invalid Stream";
    case OBS_OUTPUT_ERROR: return "Error";
    case OBS_OUTPUT_DISCONNECTED: return "Disconnected";
    case OBS_OUTPUT_UNSUPPORTED: return "Unsupported";
    case OBS_OUTPUT_NO_SPACE: return "No Space";
    case OBS_OUTPUT_ENCODE_ERROR: return "Encoder Error";
    default: return "Unknown";
    }
}

// The kind picks the check: 1 the stream, 2 the recording, 4 the replay buffer, 7 stream and
// recording together. Any other value passes without a check, while a null handler fails. On
// failure the alert is only queued, so the result is back with the caller before the user sees
// anything.
bool RunEncoderChecking(BasicOutputHandler *handler, int kind)
{
    if (!handler)
        return false;
    TVC_INFO(kModule, "======================= Run Encoder Checking =======================");
    const QString streaming = T("Basic.Settings.Output.Adv.Streaming");
    const QString recording = T("Basic.Settings.Output.Adv.Recording");
    std::string names;
    QString kindText;
    bool ok = true;
    switch (kind) {
    case 1:
        ok = handler->CheckStreamEncoder(names);
        kindText = streaming;
        break;
    // The replay buffer is fed by the recording's encoders, so both kinds run the same check and
    // differ only in the word shown to the user.
    case 2:
    case 4:
        ok = handler->CheckRecordEncoder(names);
        kindText = kind == 2 ? recording : T("ReplayBuffer");
        break;
    case 7: {
        std::string streamName;
        // Both results are taken before they are combined; a direct && of the calls would skip the
        // stream check after a failed recording check and leave streamName empty for the message.
        const bool recordOk = handler->CheckRecordEncoder(names);
        const bool streamOk = handler->CheckStreamEncoder(streamName);
        ok = recordOk && streamOk;
        // At this point names holds the recording's encoder, so it is replaced only when the
        // stream alone failed.
        if (!streamOk && recordOk) {
            kindText = streaming;
            names = streamName;
        } else if (!recordOk && streamOk) {
            kindText = recording;
        } else if (!ok) {
            kindText = streaming + QStringLiteral("&") + recording;
            // One shared encoder is named once. Two separate ones are joined in the order of
            // kindText, stream first: "A" for the stream and "B" for the recording give "A&B".
            names = handler->RecordingUsesStreamEncoder() ? streamName : streamName + "&" + names;
        }
        break;
    }
    default:
        TVC_INFO(kModule, "----------------------- Encoder Checking End -----------------------");
        return true;
    }
    if (!ok) {
        // The text is finished here and captured by value, so the queued call needs neither the
        // locals nor the handler. Passing both arguments to one arg call fills the places in one
        // pass; a "%1" inside an encoder name is not replaced again.
        const QString text = T("Output.Encoder.CheckingFailed.Text").arg(QString::fromStdString(names), kindText);
        // Queued: the check runs inside start calls that must return first.
        QMetaObject::invokeMethod(
            qApp,
            [text]() {
                TVCAlertView::warning(mainFrame(), T("Output.Encoder.CheckingFailed.Title"), text, QDialogButtonBox::Ok,
                                      QDialogButtonBox::Ok);
            },
            Qt::QueuedConnection);
    }
    TVC_INFO(kModule, "----------------------- Encoder Checking End -----------------------");
    return ok;
}

bool BasicOutputHandler::CheckEncoder(bool forStream, const char *check, const char *mode, obs_encoder_t *encoder,
                                      bool sharesStream, std::string &name, const std::function<void()> &configure)
{
    // A missing encoder fails before any flag is touched, so the next call checks afresh; name
    // keeps what the caller put in it.
    const char *id = encoder ? obs_encoder_get_id(encoder) : nullptr;
    if (!id)
        return false;
    const char *display = obs_encoder_get_display_name(id);
    if (!display)
        TVC_WARN(kModule, "obs_encoder_get_display_name returns null : %s.", id);
    // Filled before the remembered answer is returned, so that a repeated failure can still name
    // its encoder in the alert.
    name = display ? display : "";

    const char *kind = forStream ? "streaming" : "recording";
    // References to the handler's own flags: the assignments below are what makes the next call
    // return early.
    bool &checked = forStream ? streamEncoderChecked : recordEncoderChecked;
    bool &available = forStream ? streamEncoderAvailable : recordEncoderAvailable;
    if (checked) {
        TVC_INFO(kModule, "[%s] Encoder for %s is already checked, availability : %s.", check, kind,
                 available ? "true" : "false");
        return available;
    }
    // A recording on the stream's encoder is as usable as the stream; its own flags stay clear.
    if (!forStream && sharesStream) {
        if (obs_output_active(streamOutput)) {
            TVC_INFO(kModule,
                     "[%s] Encoder for recording is available because it use the same encoder with the running "
                     "streamOutput.",
                     check);
            return true;
        }
        // Goes through the mode's own override, which comes back here with forStream set; the
        // result is then remembered in the stream's flags and name receives the stream encoder's
        // name.
        return CheckStreamEncoder(name);
    }
    // Availability is assumed from here on and withdrawn only by a failed test at the end. A
    // failure is remembered as well and returned again for as long as the checked flag stays set.
    checked = true;
    available = true;
    if (obs_output_active(forStream ? streamOutput : fileOutput)) {
        TVC_INFO(kModule, "[%s] Encoder for %s is available because it's already been running.", check, kind);
        return true;
    }
    // The recording is already running this very encoder, so configure must not change its
    // settings and media underneath it.
    if (forStream && RecordingUsesStreamEncoder() && obs_output_active(fileOutput)) {
        TVC_INFO(kModule, "[%s] Encoder for streaming is available because it's already been running with fileOutput.",
                 check);
        return true;
    }
    // The mode's settings and media go in first because the test receives nothing but the encoder.
    configure();
    if (obs_encoder_avaliable(encoder))
        return true;
    TVC_WARN(kModule, "[%s] Encoder '%s: %s' for %s is not available.", check, id, obs_encoder_get_name(encoder), mode);
    available = false;
    return false;
}

// Without an application or a global config the answer is false, which treats the recording as
// independent of the stream.
bool RecordingFollowsStreaming()
{
    config_t *global = TVCApplication::Get() ? GetGlobalConfig() : nullptr;
    return global && config_get_bool(global, "BasicWindow", "RecordWhenStreaming")
        && !config_get_bool(global, "BasicWindow", "KeepRecordingWhenStreamStops");
}

void StopStreamingWithOutro(BasicOutputHandler *handler)
{
    if (!handler) {
        TVC_WARN(kModule, "Error with params for output hander");
        return;
    }
    // libobs raises the recording's "stop" before it marks the output inactive; the handler's
    // answer counts it stopped from that signal on, so a stop queued by it is not kept waiting.
    const bool recording = handler->RecordingActive();
    const bool virtualCam = handler->VirtualCamActive();
    if (RecordingFollowsStreaming()) {
        // Nothing is stopped in this branch: the stream runs on until the recording's stop signal
        // leads to AsyncStopStreaming, which then takes the same choice between virtual camera and
        // outro.
        if (recording) {
            TVC_INFO(kModule, "[Sync Stopping], recording is active, WILL start outro when recording stopped.");
        } else if (virtualCam) {
            TVC_INFO(kModule, "[Sync Stopping], virtualcam is active, stop streaming.");
            stopStream(handler);
        } else if (!StartOutro()) {
            TVC_INFO(kModule, "[Sync Stopping], start outro failed, stop streaming.");
            stopStream(handler);
        }
        return;
    }
    // A recording that outlives the stream rules the outro out, whereas a following one above
    // merely delays it. StartOutro is reached only with neither recording nor virtual camera
    // active, and a true result means no stop call is made here.
    if (recording) {
        TVC_INFO(kModule, "[Async Stopping], recording is active, do not start outro.");
        stopStream(handler);
    } else if (virtualCam) {
        TVC_INFO(kModule, "[Async Stopping], virtualcam is active, stop streaming.");
        stopStream(handler);
    } else if (!StartOutro()) {
        TVC_INFO(kModule, "[Async Stopping], start outro failed, stop streaming.");
        stopStream(handler);
    }
}

void AsyncStopStreaming(BasicOutputHandler *handler)
{
    if (!handler)
        return;
    // The stream policies and the outro belong to the main thread; by the time this runs there
    // the handler may have been replaced.
    std::weak_ptr<void> alive = handler->lifeToken;
    // The lambda holds only a weak reference and so does not prolong the handler's life; the raw
    // pointer may be used only after the token has been found alive.
    QMetaObject::invokeMethod(
        qApp,
        [alive, handler]() {
            if (alive.expired())
                return;
            // The state is read again because the stream may have ended, or the setting changed,
            // between the signal and this queued call. The recording is not asked about, since its
            // stop is what led here.
            if (!handler->streamOutput || !obs_output_active(handler->streamOutput) || !RecordingFollowsStreaming())
                return;
            if (handler->VirtualCamActive()) {
                TVC_INFO(kModule, "[Sync Stopping], AsyncStopStreaming, virtualcam is active, stop streaming.");
                stopStream(handler);
            } else if (!StartOutro()) {
                TVC_INFO(kModule, "[Sync Stopping], async start outro failed, stop streaming.");
                stopStream(handler);
            }
        },
        Qt::QueuedConnection);
}

bool StartOutro()
{
    QString path;
    uint32_t timeoutMs = 0;
    if (!TVCServerStreamHandler::instance()->getOutroPolicy(path, timeoutMs)) {
        TVC_WARN(kModule, "No available Outro file");
        return false;
    }
    // obs_outro_activate takes microseconds.
    const uint64_t timeoutUs = uint64_t(timeoutMs) * 1000;
    if (obs_outro_activate(path.toUtf8().constData(), timeoutUs))
        return true;
    // Logs the file name without its folder and cuts it to 260 characters.
    TVC_WARN(kModule, "Activate Outro Failed, path %s, timeout %u (ms)",
             QFileInfo(path).fileName().left(260).toUtf8().constData(), timeoutMs);
    return false;
}
