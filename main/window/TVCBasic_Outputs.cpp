// Streaming and recording in the main window: the start and stop slots with their checks and
// abort codes, the output handler's callbacks, the force-stop timers, the disk watch, recording
// pause and the output-state tips.
#include "TVCBasic.h"
#include "profile-output.h"

#include "BasicOutputHandler.h"
#include "TVCAction.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCChannelDataAPI.h"
#include "TVCInfoCollector.h"
#include "TVCMainView.h"
#include "TVCMessageBox.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "TVCPopupMenu.h"
#include "TVCPreviewTitle.h"
#include "TVCSceneListView.h"
#include "TVCBasicForm.h"
#include "TVCBasicStatusBar.h"
#include "TVCFrontendApi.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"
#include "platform-helpers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <util/config-file.h>
#include <util/platform.h>

#include <utility>

namespace {

const char *kOutputModule = "main/output";
const char *kGuardModule = "main/main-menu";
const char *kFlowModule = "PlatformService";
const char *kDiskModule = "TVCBasic";
constexpr uint64_t kLowDiskSpaceBytes = 52428800; // 50 MiB

// Frontend event numbers of this build.
enum FrontendEvent {
    StreamingStarting = 0,
    StreamingStarted = 1,
    StreamingStopping = 2,
    StreamingStopped = 3,
    RecordingStarting = 4,
    RecordingStarted = 5,
    RecordingStopping = 6,
    RecordingStopped = 7,
    RecordingPaused = 31,
    RecordingUnpaused = 32,
    VirtualCamStarting = 33,
    VirtualCamStarted = 34,
    VirtualCamStopped = 35,
};
// These go out through dispatchFrontendEvent with a list of arguments, while the FrontendEvent
// numbers go through on_event.
enum ExtendedEvent { LiveStateEvent = 15, RecordStateEvent = 16, StreamStartFailedEvent = 17 };

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// A flow log of the broadcast and recording steps; texts that may carry the server address or
// the key are masked first.
void flowLog(const QString &text)
{
    // Both texts are kept in named strings so that the pointers from c_str() stay valid until the
    // log call has finished.
    const std::string seq = TVCPlatformTalvo::instance()->getVideoSeq().toStdString();
    const std::string masked = tvc_masking_stream_info(text).toStdString();
    TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_INFO, kFlowModule, "LiveStatus", seq.c_str(), "%s", masked.c_str());
}

void actionLog(const char *kind, const char *result)
{
    tvc_send_action_event(ActionEvent(QStringLiteral("app"), QString::fromUtf8(kind), QString::fromUtf8(result),
                                      QString()));
}

// The callback guard: a queued callback that arrives after the window is gone only logs.
bool destroyedGuard(const char *name)
{
    // True tells the slot to return at once, before it touches the ui or the output handler.
    if (!tvc_is_main_window_destroyed())
        return false;
    TVC_WARN(kGuardModule, "Invalid invoking in %s", name);
    return true;
}

// Null while there is no application object, so callers have to test it before they read a key.
config_t *globalConfig()
{
    return TVCApplication::Get() ? GetGlobalConfig() : nullptr;
}

// A missing configuration reads as false, so the options tested through here count as switched off
// until the configuration is there.
bool globalBool(const char *key)
{
    config_t *config = globalConfig();
    return config && config_get_bool(config, "BasicWindow", key);
}

// [General] ProcessPriority of the global configuration; empty when unset.
std::string processPriority()
{
    config_t *config = globalConfig();
    const char *value = config ? config_get_string(config, "General", "ProcessPriority") : nullptr;
    return value ? value : "";
}

// Leaving out the third argument also enables the action again. The later stream slots rely on
// this to undo the disabled "Connecting" state that StartStreaming sets.
void setTrayAction(QAction *action, const char *key, bool enabled = true)
{
    if (!action)
        return;
    action->setText(T(key));
    action->setEnabled(enabled);
}

TVCBasicStatusBar *frameStatusBar()
{
    TVCApplication *app = TVCApplication::Get();
    TVCMainView *view = app ? static_cast<TVCMainView *>(app->GetMainView()) : nullptr;
    return view ? view->statusBar() : nullptr;
}

// The position in the table is the state number, so entries must keep their order: state 3 gives
// "streamStarting" and state 9 "streamEnd". A number outside 0 to 9 gives an empty text instead of
// a read past the table.
const char *liveStateName(int state)
{
    static const char *const names[] = {"readyState",     "broadcastGo",      "canBroadcastState", "streamStarting",
                                        "streamStarted",  "stopBroadcastGo",  "canBroadcastStop",  "streamStopping",
                                        "streamStopped",  "streamEnd"};
    return state >= 0 && state < 10 ? names[state] : "";
}

// Indexed by state number like the live names, here from 0 to 6: state 3 gives "recordStarted",
// and state 7 gives an empty text.
const char *recordStateName(int state)
{
    static const char *const names[] = {"recordReady",  "canRecord",      "recordStarting", "recordStarted",
                                        "recordStopGo", "recordStopping", "recordStopped"};
    return state >= 0 && state < 7 ? names[state] : "";
}

// Made on the first CheckOutputState and owned by the window through its Qt parent. It goes back
// to null when the timer is destroyed, so the pointer does not dangle.
QTimer *g_outputStateTimer = nullptr;
// The state seen at the last timeout, kept so that the next one can tell whether the camera bit
// (16) has changed.
int g_outputState = 0;

// The file of an FFmpeg output recording that ended before its first packet holds a header
// only, which no player opens: it is removed. Answers whether there was such a file.
bool DiscardEmptyRecording(obs_output_t *output)
{
    // A byte total above zero means that packets were written, so the file is kept. Outputs with
    // another id are left alone, whatever their total.
    if (!output || std::string(obs_output_get_id(output)) != "ffmpeg_output" || obs_output_get_total_bytes(output) > 0)
        return false;
    // obs_output_get_settings hands out a new reference, which the auto-release wrapper drops at
    // the end of the function.
    OBSDataAutoRelease settings = obs_output_get_settings(output);
    const QFileInfo file(QString::fromUtf8(obs_data_get_string(settings, "url")));
    // isFile() also answers true for a link that points to a file, so links are ruled out
    // separately. A url that names no file on disk ends here too.
    if (!file.isFile() || file.isSymLink())
        return false;
    // A failed removal answers false, so RecordingStop does not tell the user that an empty
    // recording was dealt with.
    if (!QFile::remove(file.filePath())) {
        TVC_WARN(kOutputModule, "the empty recording could not be removed");
        return false;
    }
    TVC_INFO(kOutputModule, "the recording ended before its first packet; its empty file was removed");
    return true;
}

} // namespace

// The preview title's live and record marks and the scene panel's badges follow the outputs.
void TVCBasic::ShowOutputStateInPreview(int which, bool on)
{
    // which is 0 for the live mark; another value sets the record mark. The badges are refreshed
    // even when there is no preview title.
    if (!ui)
        return;
    if (ui->previewTitle)
        which == 0 ? ui->previewTitle->OnLiveStatus(on) : ui->previewTitle->OnRecordStatus(on);
    if (ui->scenesFrame)
        ui->scenesFrame->AsyncRefreshSceneBadge();
}

// True only means that the handler has accepted the start: success is logged and the started event
// sent later, in StreamingStart. Each failure path reports a code from 9004 to 9007 and calls
// onLiveEnded, so the coordinator is told that this attempt is over.
bool TVCBasic::StartStreaming()
{
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    // Shared by the checks that fail before anything has been changed. It sends no frontend event,
    // since StreamingStarting has not gone out yet at that point.
    auto refuse = [coordinator](const char *reason, int code) {
        flowLog(QString::fromUtf8(reason));
        coordinator->sendLiveResultLog(false, QString::fromUtf8(reason), code);
        coordinator->onLiveEnded();
    };
    if (!outputHandler) {
        refuse("live abort because outputHandler object is null", 9004);
        return false;
    }
    if (outputHandler->StreamingActive()) {
        refuse("live abort because duplicated streaming active", 9005);
        TVCMessageBox::warning(GetMainView(), T("Output.StreamEncodeError.Title"), T("live.abort.stream.active"));
        return false;
    }
    if (outputsDisabledCount != 0) {
        refuse("live abort because disabled output ref", 9006);
        return false;
    }

    api()->on_event(StreamingStarting);
    SaveProject();
    // Disabled while connecting, so the tray cannot ask for a second start. StreamDelayStarting,
    // StreamingStart and the failure path below enable it again.
    setTrayAction(trayStreamAction, "Basic.Main.Connecting", false);

    const QString server = QString::fromUtf8(obs_service_get_url(GetService()));
    const QString key = QString::fromUtf8(obs_service_get_key(GetService()));
    // The server and key are handed to the masking before the start, because texts logged from
    // here on, such as a libobs error in StreamingStop, may contain them.
    tvc_masking_set_stream_secrets(server, key);

    if (outputHandler->StartStreaming(GetService())) {
        // The answers of these two starts are not looked at: a recording that is refused, for
        // example for lack of disk space, leaves the stream running.
        if (globalBool("RecordWhenStreaming"))
            StartRecording();
        if (globalBool("ReplayBufferWhileStreaming"))
            StartReplayBufferOutput();
        TVCInfoCollector::logMsg("Start Streaming", outputHandler->streamOutput);
        return true;
    }

    flowLog(QStringLiteral("live abort because start prepare push streaming failed"));
    actionLog("live", "fail");
    QString message;
    // lastError is used as a locale key here, not as finished text; the generic message stands in
    // when the handler left none.
    if (!outputHandler->lastError.empty())
        message = T(outputHandler->lastError.c_str());
    else
        message = T("Output.StartFailedGeneric");
    setTrayAction(trayStreamAction, "Basic.Main.StartStreaming");
    TVCAlertView::critical(GetMainView(), T("Output.StartStreamFailed"), message, QDialogButtonBox::Ok,
                           QDialogButtonBox::Ok);
    coordinator->onLiveEnded();
    api()->dispatchFrontendEvent(StreamStartFailedEvent, {});
    // The message is masked before it leaves in the result log, as it may come from the handler's
    // error.
    coordinator->sendLiveResultLog(false, tvc_masking_stream_info(message), 9007);
    return false;
}

// The first call asks for an orderly stop. Once StreamStopping has set streamingStopping, a
// further call forces it. Recording and replay buffer follow the stream only if they are set to
// run with it and not set to outlive it.
void TVCBasic::StopStreaming()
{
    TVC_INFO("main", "main: StopStreaming");
    if (!outputHandler)
        return;
    SaveProject();
    if (outputHandler->StreamingActive()) {
        TVCInfoCollector::logMsg("Stop Streaming", outputHandler->streamOutput);
        // Started before the stop is asked for, and stopped by StreamingStop when the output
        // reports its end.
        streamForceStopTimer.start();
        // A close forces the stop, but an order to end (a termination signal) stops as END LIVE does.
        outputHandler->StopStreaming((closing && !m_exitOrdered) || streamingStopping);
    }
    // While the handler still counts an output as active, this leaves the sleep inhibition and the
    // priority alone; the call in StreamingStop then undoes them.
    OnOutputsDeactivated();
    if (globalBool("RecordWhenStreaming") && !globalBool("KeepRecordingWhenStreamStops"))
        StopRecording();
    if (globalBool("ReplayBufferWhileStreaming") && !globalBool("KeepReplayBufferStreamStops"))
        StopReplayBuffer();
}

// The same sequence as StopStreaming, but the stop is forced whatever the flags say and no
// force-stop timer is started.
void TVCBasic::ForceStopStreaming()
{
    if (!outputHandler)
        return;
    SaveProject();
    if (outputHandler->StreamingActive())
        outputHandler->StopStreaming(true);
    OnOutputsDeactivated();
    if (globalBool("RecordWhenStreaming") && !globalBool("KeepRecordingWhenStreamStops"))
        StopRecording();
    if (globalBool("ReplayBufferWhileStreaming") && !globalBool("KeepReplayBufferStreamStops"))
        StopReplayBuffer();
}

// The tray already offers the stop during the delay, so the user can call the stream off before it
// goes out. The output effects start here too; the later call from StreamingStart then returns at
// once.
void TVCBasic::StreamDelayStarting(int sec)
{
    if (destroyedGuard("TVCBasic::StreamDelayStarting"))
        return;
    setTrayAction(trayStreamAction, "Basic.Main.StopStreaming");
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->StreamDelayStarting(sec);
    OnOutputsActivated();
}

// The tray offers a new start while the delayed rest of the stream still runs out.
// streamingStopping is left as it is; StreamStopping sets it.
void TVCBasic::StreamDelayStopping(int sec)
{
    if (destroyedGuard("TVCBasic::StreamDelayStopping"))
        return;
    setTrayAction(trayStreamAction, "Basic.Main.StartStreaming");
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->StreamDelayStopping(sec);
    api()->on_event(StreamingStopping);
}

// The point where the start has really succeeded: the success log, the started event and the live
// mark belong here and not in StartStreaming.
void TVCBasic::StreamingStart()
{
    if (destroyedGuard("TVCBasic::StreamingStart"))
        return;
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->StreamStarted(outputHandler ? outputHandler->streamOutput.Get() : nullptr);
    setTrayAction(trayStreamAction, "Basic.Main.StopStreaming");
    flowLog(QStringLiteral("obs start push streaming"));
    actionLog("live", "success");
    api()->on_event(StreamingStarted);
    ShowOutputStateInPreview(0, true);
    OnOutputsActivated();
    TVC_INFO(kOutputModule, "==== Streaming Start ===============================================");
}

void TVCBasic::StreamStopping()
{
    if (destroyedGuard("TVCBasic::StreamStopping"))
        return;
    flowLog(QStringLiteral("obs stop push streaming"));
    setTrayAction(trayStreamAction, "Basic.Main.StoppingStreaming");
    // From here until StreamingStop a further StopStreaming is forced.
    streamingStopping = true;
    api()->on_event(StreamingStopping);
    ShowOutputStateInPreview(0, false);
}

// Takes the libobs stop code, brings tray, status bar, flags and effects back to idle, and only
// then tells the user. A stop with OBS_OUTPUT_SUCCESS shows no message.
void TVCBasic::StreamingStop(int errorcode, QString last_error)
{
    if (destroyedGuard("TVCBasic::StreamingStop"))
        return;
    // Stopped first, so that it cannot fire for a stream that has already ended.
    streamForceStopTimer.stop();
    // The libobs error text may name the server address with its user-info, or the key.
    flowLog(QStringLiteral("obs stop push streaming receive code:%1,error:%2").arg(errorcode).arg(last_error));

    const bool encodeError = errorcode == OBS_OUTPUT_ENCODE_ERROR;
    QString message;
    // Decides whether the libobs text is added to our own. A disconnect with the error "timed out"
    // shows the Disconnected text, a blank line and "timed out"; a bad path shows only its own
    // text.
    bool withError = true;
    switch (errorcode) {
    case OBS_OUTPUT_SUCCESS:
    case OBS_OUTPUT_ENCODE_ERROR: withError = false; break;
    case OBS_OUTPUT_DISCONNECTED: message = T("Output.ConnectFail.Disconnected"); break;
    case OBS_OUTPUT_INVALID_STREAM:
        message = T("Output.ConnectFail.InvalidStream");
        withError = false;
        break;
    case OBS_OUTPUT_CONNECT_FAILED: message = T("Output.ConnectFail.ConnectFailed"); break;
    case OBS_OUTPUT_BAD_PATH:
        message = T("Output.ConnectFail.BadPath");
        withError = false;
        break;
    default: message = T("Output.ConnectFail.Error"); break;
    }
    if (withError && !last_error.isEmpty())
        message = QStringLiteral("%1\n\n%2").arg(message, last_error);

    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->StreamStopped();
    setTrayAction(trayStreamAction, "Basic.Main.StartStreaming");

    // Unsupported and no-space codes are not recorded as an abort, yet they still get a message
    // below, since only OBS_OUTPUT_SUCCESS is silent there.
    if (errorcode != OBS_OUTPUT_SUCCESS && errorcode != OBS_OUTPUT_UNSUPPORTED && errorcode != OBS_OUTPUT_NO_SPACE) {
        const QString abort = QStringLiteral("live abort because obs error code:%1").arg(errorcode);
        const std::string seq = TVCPlatformTalvo::instance()->getVideoSeq().toStdString();
        const QByteArray abortText = abort.toUtf8();
        TVC_LOG_FLOW_VIDEO_SEQ_ABORT(TVC_LOG_INFO, kFlowModule, "LiveStatus", seq.c_str(), abortText.constData(),
                                     "live abort because obs error code:%d", errorcode);
        TVCPlatformApi::instance()->sendLiveResultLog(false, abort, errorcode);
        TVCPlatformApi::instance()->setLiveEndReason(QStringLiteral("end live because obs error code is %1").arg(errorcode),
                                                     2);
    }

    // Has to be cleared before the next stream, or that stream's first stop would be forced.
    streamingStopping = false;
    api()->on_event(StreamingStopped);
    ShowOutputStateInPreview(0, false);
    OnOutputsDeactivated();
    TVC_INFO(kOutputModule, "==== Streaming Stop ================================================");

    // The state above is already settled, so only the messages are left out while the application
    // exits.
    if (tvc_get_app_exiting())
        return;
    QWidget *frame = GetMainView();
    if (encodeError) {
        TVCMessageBox::information(frame, T("Output.StreamEncodeError.Title"), T("Output.StreamEncodeError.Msg"));
    } else if (errorcode != OBS_OUTPUT_SUCCESS) {
        // With the window hidden the message goes to the tray instead. The encoder message above
        // does not look at the window's visibility.
        if (frame && frame->isVisible())
            TVCMessageBox::information(frame, T("Output.ConnectFail.Title"), message);
        else
            ShowTrayBalloon(message, QSystemTrayIcon::Warning, true);
    }
}

// The checks run from cheap to costly, and each refusal has its own code from 9009 to 9015. True
// means that the start is under way; RecordingStart or RecordingStop brings the outcome.
bool TVCBasic::StartRecording()
{
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    // It answers false itself, so that "return refuse(...)" both reports and ends the start. The
    // reason goes to the result log and the flow text to the flow log.
    auto refuse = [coordinator](const char *reason, const char *flow, int code) {
        flowLog(QString::fromUtf8(flow));
        coordinator->sendRecordResultLog(false, QString::fromUtf8(reason), code);
        return false;
    };
    if (!outputHandler)
        return refuse("record abort outputHandler object is null", "record abort because outputHandler object is nul",
                      9009);
    if (outputHandler->RecordingActive())
        return refuse("record abort because dupulicated record activel",
                      "record abort because dupulicated record active", 9010);
    if (outputsDisabledCount != 0)
        return refuse("record abort because disable output ref", "record abort because disable output ref", 9011);
    // 2 asks for the check of the recording encoder; CheckStreamEncoder passes 1 for the stream.
    if (!RunEncoderChecking(outputHandler.get(), 2))
        return refuse("record abort because encoder for record is not available",
                      "record abort because encoder for record is not available", 9012);
    // Must come before the disk check, because LowDiskSpace answers false for an empty path and
    // would let the start go on. This check shows its own message.
    if (!CheckOutputFolder())
        return refuse("record abort because output directory is not exist",
                      "record abort because output directory is not exist", 9013);
    if (LowDiskSpace()) {
        ReportRecordNoSpace();
        return refuse("record abort because low disk space", "record abort because low disk space", 9014);
    }

    api()->on_event(RecordingStarting);
    SaveProject();
    if (!outputHandler->StartRecording()) {
        // The starting event has already gone out, so a failed start is closed with a stopped
        // event; otherwise listeners would wait for a recording that never comes.
        api()->on_event(RecordingStopped);
        actionLog("record", "fail");
        return refuse("record abort because start record failed", "record abort because start record failed", 9015);
    }
    TVCInfoCollector::logMsg("Start Recording", outputHandler->fileOutput);
    // Lets StopRecording recognise a start that is not active yet. This relies on RecordingStart
    // arriving later as a queued callback: one that ran inside the call above would clear the flag
    // before it was set.
    recordStartPending = true;
    recordStopPending = false;
    return true;
}

// False means that there is no handler or that a stop is already under way. True does not prove
// that something was recording: an idle output gets it as well, and so does a stop that is only
// kept for later.
bool TVCBasic::StopRecording()
{
    if (!outputHandler || outputHandler->RecordingStopping())
        return false;
    SaveProject();
    if (outputHandler->RecordingActive()) {
        TVCInfoCollector::logMsg("Stop Recording", outputHandler->fileOutput);
        // Runs until RecordingStop reports the end of the output.
        recordForceStopTimer.start();
        // A close forces the stop, but an order to end stops as the record button does, so the
        // encoders' last frames reach the file.
        outputHandler->StopRecording((closing && !m_exitOrdered) || recordingStopping);
    } else if (recordStartPending && !recordStopPending) {
        // libobs ignores a stop before the output is active: it is kept for the start.
        flowLog(QStringLiteral("stop recording asked while the recording output starts; applied when it has started"));
        // RecordingStart reads this flag as its last step and then calls StopRecording again.
        recordStopPending = true;
        setTrayAction(trayRecordAction, "Basic.Main.StoppingRecording");
    }
    OnOutputsDeactivated();
    return true;
}

void TVCBasic::RecordingStart()
{
    if (destroyedGuard("TVCBasic::RecordingStart"))
        return;
    flowLog(QStringLiteral("obs start recording"));
    actionLog("record", "success");
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->setRecordOutput(outputHandler ? outputHandler->fileOutput.Get() : nullptr);
    setTrayAction(trayRecordAction, "Basic.Main.StopRecording");
    // Cleared here and not in RecordingStop, so that the first stop of this recording is an
    // orderly one even though the previous recording left the flag set.
    recordingStopping = false;
    api()->on_event(RecordingStarted);
    // Ticks once a second while a recording runs; RecordingStop ends it.
    if (diskFullTimer && !diskFullTimer->isActive())
        diskFullTimer->start(1000);
    ShowOutputStateInPreview(1, true);
    OnOutputsActivated();
    // Can only build the button now: it returns without one as long as RecordingActive() is false.
    UpdatePauseControl(true);
    TVC_INFO(kOutputModule, "==== Recording Start ===============================================");
    recordStartPending = false;
    // The exchange clears the request before the stop runs, so it is applied once. It comes last
    // so that the started event, the marks and the effects are in place before the stop begins to
    // undo them.
    if (std::exchange(recordStopPending, false))
        StopRecording();
}

void TVCBasic::RecordStopping()
{
    if (destroyedGuard("TVCBasic::RecordStopping"))
        return;
    flowLog(QStringLiteral("obs stop recording and saved the video file."));
    setTrayAction(trayRecordAction, "Basic.Main.StoppingRecording");
    // A StopRecording that reaches the output after this passes the force flag.
    recordingStopping = true;
    api()->on_event(RecordingStopping);
    ShowOutputStateInPreview(1, false);
}

// Also the end of a start that never became active, so it must not assume that RecordingStart has
// run. It resets the flags and the status bar first, then shows the result, and then sends the
// stopped event.
void TVCBasic::RecordingStop(int code, QString last_error)
{
    if (destroyedGuard("TVCBasic::RecordingStop"))
        return;
    // Both are cleared so that a stop kept for a start that failed is not applied to the next
    // recording.
    recordStartPending = false;
    recordStopPending = false;
    recordForceStopTimer.stop();
    if (TVCBasicStatusBar *bar = frameStatusBar())
        bar->clearRecordOutput();
    if (ui && ui->previewTitle)
        ui->previewTitle->OnRecordStatus(false);
    setTrayAction(trayRecordAction, "Basic.Main.StartRecording");
    TVC_INFO(kOutputModule, "==== Recording Stop ================================================");

    // The test for success comes first, so that after an error the file is left on disk even if
    // nothing was counted as written.
    const bool empty =
        code == OBS_OUTPUT_SUCCESS && DiscardEmptyRecording(outputHandler ? outputHandler->fileOutput.Get() : nullptr);
    QWidget *frame = GetMainView();
    if (empty) {
        if (frame && frame->isVisible())
            TVCMessageBox::information(frame, T("Output.RecordEmpty.Title"), T("Output.RecordEmpty.Msg"));
        else
            ShowTrayBalloon(T("Output.RecordEmpty.Msg"), QSystemTrayIcon::Information, true);
    } else if (frame && frame->isVisible()) {
        // Codes with a text of their own come first; the last branch takes the other failures and
        // adds the libobs text if there is one. A plain success shows nothing.
        if (code == OBS_OUTPUT_UNSUPPORTED) {
            TVCMessageBox::critical(frame, T("Output.RecordFail.Title"), T("Output.RecordFail.Unsupported"));
        } else if (code == OBS_OUTPUT_NO_SPACE) {
            TVCMessageBox::warning(frame, T("Output.RecordNoSpace.Title"), T("Output.RecordNoSpace.Msg"));
        } else if (code == OBS_OUTPUT_ENCODE_ERROR) {
            TVCMessageBox::warning(frame, T("Output.RecordError.Title"), T("Output.RecordError.EncodeErrorMsg"));
        } else if (code != OBS_OUTPUT_SUCCESS) {
            QString message = T("Output.RecordError.Msg");
            if (!last_error.isEmpty())
                message = QStringLiteral("%1\n\n%2").arg(message, last_error);
            TVCMessageBox::critical(frame, T("Output.RecordError.Title"), message);
        }
    } else if (code == OBS_OUTPUT_UNSUPPORTED) {
        ShowTrayBalloon(T("Output.RecordFail.Unsupported"), QSystemTrayIcon::Warning, true);
    } else if (code == OBS_OUTPUT_NO_SPACE) {
        ShowTrayBalloon(T("Output.RecordNoSpace.Msg"), QSystemTrayIcon::Warning, true);
    } else if (code != OBS_OUTPUT_SUCCESS) {
        // Covers encoder errors too when the window is hidden. The balloon leaves out last_error.
        ShowTrayBalloon(T("Output.RecordError.Msg"), QSystemTrayIcon::Warning, true);
    }

    api()->on_event(RecordingStopped);
    if (ui && ui->scenesFrame)
        ui->scenesFrame->AsyncRefreshSceneBadge();
    if (diskFullTimer && diskFullTimer->isActive())
        diskFullTimer->stop();
    OnOutputsDeactivated();
    UpdatePauseControl(false);
}

// Empty without a profile. IsDirectoryExist and CheckOutputFolder take an empty path as a missing
// folder, while LowDiskSpace does not count it as low space.
std::string TVCBasic::GetCurrentOutputPath()
{
    config_t *profile = GetProfileConfig();
    if (!profile)
        return {};
    return ProfileOutput::RecordingFolder(profile).toStdString();
}

// The silent counterpart of CheckOutputFolder: it only logs, which suits the repeated check in
// CheckDiskSpaceRemaining.
bool TVCBasic::IsDirectoryExist()
{
    const std::string path = GetCurrentOutputPath();
    if (path.empty()) {
        TVC_ERROR(kDiskModule, "TVCBasic::IsDirectoryExist null path");
        return false;
    }
    if (!QDir(QString::fromStdString(path)).exists()) {
        TVC_INFO(kDiskModule, "TVCBasic::IsDirectoryExist: path do not exist!");
        return false;
    }
    return true;
}

bool TVCBasic::LowDiskSpace()
{
    const std::string path = GetCurrentOutputPath();
    if (path.empty()) {
        TVC_ERROR(kDiskModule, "TVCBasic::LowDiskSpace null path");
        return false;
    }
    if (!QDir(QString::fromStdString(path)).exists())
        TVC_INFO(kDiskModule, "TVCBasic::LowDiskSpace : path do not exist!");
    // Exactly 52428800 free bytes are enough, 52428799 are not. libobs gives 0 when it cannot read
    // the free space, so that case counts as low.
    const uint64_t free = os_get_free_disk_space(path.c_str());
    if (free >= kLowDiskSpaceBytes)
        return false;
    TVC_INFO(kDiskModule, "TVCBasic::LowDiskSpacespace free:%llu ,limit %llu", static_cast<unsigned long long>(free),
             static_cast<unsigned long long>(kLowDiskSpaceBytes));
    return true;
}

// Used when the user starts a recording, so a missing folder is answered with a message box and
// not just with a log line.
bool TVCBasic::CheckOutputFolder()
{
    const std::string path = GetCurrentOutputPath();
    if (!path.empty() && QDir(QString::fromStdString(path)).exists())
        return true;
    TVCMessageBox::critical(GetMainView(), T("Alert.Title"), T("Output.DirNotExist.Msg"));
    return false;
}

void TVCBasic::ReportRecordNoSpace()
{
    TVC_ERROR(kOutputModule, "Recording stopped because of low disk space");
    TVCMessageBox::critical(GetMainView(), T("Output.RecordNoSpace.Title"), T("Output.RecordNoSpace.Msg"));
}

// Acts in two cases: the folder has gone, for example with an unplugged drive, or the space has
// fallen below the limit. Both end in the same no-space message.
void TVCBasic::CheckDiskSpaceRemaining()
{
    if (IsDirectoryExist() && !LowDiskSpace())
        return;
    // The program stops the recording: its end must not also stop the stream.
    TVCChannelDataAPI::getInstance()->stopRecordingOnly = true;
    // The stops are asked for before the message, so that a box waiting for the user does not keep
    // the outputs writing.
    StopRecording();
    StopReplayBuffer();
    ReportRecordNoSpace();
}

namespace {

bool isVideoSource(void *data, obs_source_t *source)
{
    // Returning false ends the enumeration: one source with video settles the question.
    if (obs_source_get_output_flags(source) & OBS_SOURCE_VIDEO) {
        *static_cast<bool *>(data) = true;
        return false;
    }
    return true;
}

} // namespace

// True means go on. A hidden or missing window also answers true, since nobody could reply to the
// question.
bool TVCBasic::NoSourcesConfirmation()
{
    bool anyVideo = false;
    obs_enum_sources(isVideoSource, &anyVideo);
    QWidget *frame = GetMainView();
    if (anyVideo || !frame || !frame->isVisible())
        return true;
    const QString text = T("NoSources.Text") + QStringLiteral("\n\n") + T("NoSources.Text.AddSource");
    return TVCMessageBox::question(frame, T("NoSources.Title"), text,
                                   QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
        == QDialogButtonBox::Ok;
}

// Shared by stream, recording and virtual camera. If a stream and then a recording start, the
// sleep inhibition is raised once, which matches the single decrement in OnOutputsDeactivated.
void TVCBasic::OnOutputsActivated()
{
    // outputEffectsOn stands for the disabled profile menu: the effects are switched on once.
    if (outputEffectsOn)
        return;
    outputEffectsOn = true;
    if (TVCApplication *app = TVCApplication::Get())
        app->IncrementSleepInhibition();
    const std::string priority = processPriority();
    if (!priority.empty() && priority != "Normal")
        SetProcessPriority(priority.c_str());
    if (m_trayIcon)
        m_trayIcon->setIcon(QIcon::fromTheme(QStringLiteral("obs-tray-active"),
                                             QIcon(QStringLiteral(":/res/images/TalvoCast.ico"))));
}

void TVCBasic::OnOutputsDeactivated()
{
    // The effects end with the last output: if the stream stops while a recording runs, the flag
    // stays set and the recording's end does the rest. Testing the flag also keeps repeated calls
    // from lowering the sleep inhibition twice.
    if ((outputHandler && outputHandler->Active()) || !outputEffectsOn) {
        if (m_trayIcon)
            m_trayIcon->setIcon(QIcon(QStringLiteral(":/res/images/TalvoCast.ico")));
        return;
    }
    outputEffectsOn = false;
    if (TVCApplication *app = TVCApplication::Get())
        app->DecrementSleepInhibition();
    const std::string priority = processPriority();
    if (!priority.empty() && priority != "Normal")
        SetProcessPriority("Normal");
    if (m_trayIcon)
        m_trayIcon->setIcon(
            QIcon::fromTheme(QStringLiteral("obs-tray"), QIcon(QStringLiteral(":/res/images/TalvoCast.ico"))));
}

void TVCBasic::UpdatePauseControl(bool activate)
{
    // The old button goes in every case, so a call with false only removes it. pauseControl then
    // reads as null, which is what the pause slots test.
    delete pauseControl.data();
    if (!activate || !outputHandler || !outputHandler->RecordingActive())
        return;
    config_t *profile = GetProfileConfig();
    // A missing profile or an unset key reads as an empty text, which matches none of the values
    // compared below.
    auto text = [profile](const char *section, const char *key) {
        const char *value = profile ? config_get_string(profile, section, key) : nullptr;
        return QString::fromUtf8(value ? value : "");
    };
    // Pausing a recording pauses its encoder, so a recording that shares the stream's encoder gets
    // no pause button. Examples: RecEncoder "none" in advanced mode, in upper or lower case, or
    // RecQuality "Stream" in simple mode. For the FFmpeg type FFOutputToFile decides.
    bool sharesStreamEncoder;
    if (ProfileOutput::IsAdvanced(profile)) {
        if (text(ProfileOutput::kAdvOut, AdvOutKey::RecType).compare(QLatin1String("FFmpeg"), Qt::CaseInsensitive) == 0)
            sharesStreamEncoder = profile && config_get_bool(profile, ProfileOutput::kAdvOut, AdvOutKey::FFOutputToFile);
        else
            sharesStreamEncoder = text(ProfileOutput::kAdvOut, AdvOutKey::RecEncoder).compare(QLatin1String("none"), Qt::CaseInsensitive) == 0;
    } else {
        sharesStreamEncoder = text(ProfileOutput::kSimpleOutput, SimpleOutputKey::RecQuality) == QLatin1String("Stream");
    }
    if (sharesStreamEncoder)
        return;
    // It stays hidden here. Its existence is what allows pausing at all, since the three pause
    // slots return when there is none.
    pauseControl = new QPushButton(this);
    pauseControl->hide();
    pauseControl->setCheckable(true);
    pauseControl->setChecked(false);
    pauseControl->setAccessibleName(T("Basic.Main.PauseRecording"));
    pauseControl->setToolTip(T("Basic.Main.PauseRecording"));
    pauseControl->setProperty("themeID", QStringLiteral("pauseIconSmall"));
    connect(pauseControl, &QPushButton::clicked, this, &TVCBasic::PauseToggled);
}

void TVCBasic::PauseRecording()
{
    if (!pauseControl || !outputHandler || !outputHandler->fileOutput)
        return;
    // If libobs refuses the pause, the button, the flag and the event are left as they were.
    if (!obs_output_pause(outputHandler->fileOutput, true))
        return;
    // Read by UnpauseRecording to work out the earliest moment at which the pause may end.
    recordingPausedAtNs = os_gettime_ns();
    pauseControl->setAccessibleName(T("Basic.Main.UnpauseRecording"));
    pauseControl->setToolTip(T("Basic.Main.UnpauseRecording"));
    // setChecked would emit toggled; blocking keeps this update from looking like a user's action.
    pauseControl->blockSignals(true);
    pauseControl->setChecked(true);
    pauseControl->blockSignals(false);
    if (m_trayIcon)
        m_trayIcon->setIcon(QIcon(QStringLiteral(":/res/images/TalvoCast.ico")));
    recording_paused = true;
    api()->on_event(RecordingPaused);
    if (replaybuf_active)
        ShowReplayBufferPauseWarning();
}

void TVCBasic::UnpauseRecording()
{
    if (!pauseControl || !outputHandler || !outputHandler->fileOutput)
        return;
    // libobs 29 begins and ends a pause at a frame it picks from the clock: an unpause within the
    // pause's own frame interval picks the frame the pause began at, and the encoders then stay
    // paused for good (the recording stalls and its stop never comes). It waits two frames.
    if (obs_output_paused(outputHandler->fileOutput)) {
        // The length of a frame in nanoseconds. At 60 fps, 1 * 1000000000 / 60 gives 16666666, so
        // the pause lasts at least 33333332 ns. Without video information, or with a zero fps_num
        // that would divide by zero, a frame of 30 fps is assumed.
        obs_video_info ovi = {};
        const uint64_t frame = obs_get_video_info(&ovi) && ovi.fps_num
                                   ? uint64_t(ovi.fps_den) * 1000000000ULL / ovi.fps_num
                                   : 33333333ULL;
        const uint64_t earliest = recordingPausedAtNs + 2 * frame;
        // Blocks the calling thread for the rest of the two frames, about 67 ms at most at 30 fps.
        // A pause that has lasted longer ends without a wait.
        if (os_gettime_ns() < earliest)
            os_sleepto_ns(earliest);
    }
    if (!obs_output_pause(outputHandler->fileOutput, false))
        return;
    pauseControl->setAccessibleName(T("Basic.Main.PauseRecording"));
    pauseControl->setToolTip(T("Basic.Main.PauseRecording"));
    pauseControl->blockSignals(true);
    pauseControl->setChecked(false);
    pauseControl->blockSignals(false);
    if (m_trayIcon)
        m_trayIcon->setIcon(QIcon(QStringLiteral(":/res/images/TalvoCast.ico")));
    recording_paused = false;
    api()->on_event(RecordingUnpaused);
}

void TVCBasic::PauseToggled()
{
    if (!pauseControl || !outputHandler || !outputHandler->fileOutput)
        return;
    // Asks libobs and not the button: the click has already flipped the checked state of a
    // checkable button, so that state no longer tells what the recording is doing.
    if (obs_output_paused(outputHandler->fileOutput))
        UnpauseRecording();
    else
        PauseRecording();
}

// Without the camera plug-in the handler holds no camera output, and these do nothing.
void TVCBasic::StartVirtualCam()
{
    if (!outputHandler || !outputHandler->virtualCam || outputHandler->VirtualCamActive())
        return;
    api()->on_event(VirtualCamStarting);
    SaveProject();
    // Closes the starting event sent above when the camera could not be started.
    if (!outputHandler->StartVirtualCam())
        api()->on_event(VirtualCamStopped);
}

void TVCBasic::StopVirtualCam()
{
    // A stop also stands for a start that still waits.
    cancelWaitingVirtualCamStart();
    if (!outputHandler || !outputHandler->virtualCam)
        return;
    SaveProject();
    if (outputHandler->VirtualCamActive())
        outputHandler->StopVirtualCam();
    // Called even if the camera was not active; the effects stay on as long as another output
    // runs.
    OnOutputsDeactivated();
}

void TVCBasic::OnVirtualCamStart()
{
    if (!outputHandler || !outputHandler->virtualCam)
        return;
    // The started event is sent here, when the camera runs, and not in StartVirtualCam, which only
    // announces the attempt.
    api()->on_event(VirtualCamStarted);
    OnOutputsActivated();
    TVC_INFO(kOutputModule, "==== Virtual Camera Start ==========================================");
}

void TVCBasic::OnVirtualCamStop(int)
{
    if (!outputHandler || !outputHandler->virtualCam)
        return;
    api()->on_event(VirtualCamStopped);
    TVC_INFO(kOutputModule, "==== Virtual Camera Stop ===========================================");
    OnOutputsDeactivated();
}

void TVCBasic::OnVirtualCameraClicked()
{
    if (auto *frame = qobject_cast<TVCMainView *>(mainView))
        frame->showVirtualCameraTips(QString());
    // Makes the next timeout in CheckOutputState refresh the camera tips even if the camera bit is
    // the same as before.
    virtualCameraClicked = true;
    // A running camera is stopped, a waiting start that the user asked for is cancelled, and
    // otherwise a start is asked for.
    if (VirtualCamActive()) {
        StopVirtualCam();
    } else if (m_vcamStartAskedByUser) {
        // The second click on a start that waits takes it back.
        cancelWaitingVirtualCamStart();
    } else {
        // Also when only programs asked for it: from now on the user's own.
        delayStartVirtualCam();
        // True only if the start is still waiting on the retry timer. If the camera came up at
        // once it stays false, and the next click takes the stop branch.
        m_vcamStartAskedByUser = m_vcamRetryTimer && m_vcamRetryTimer->isActive();
    }
}

void TVCBasic::CreateVirtualCameraMenu()
{
    if (!m_mainMenu)
        return;
    auto *menu = new TVCPopupMenu(TVCApplication::LocaleText("Basic.MainMenu.virtualCamera"), false, m_mainMenu);
    menu->setObjectName(QStringLiteral("VirtualCameraMenu"));
    tvc_add_menu_action(m_mainMenu, menu);
    QAction *toggle = tvc_add_action(menu, TVCApplication::LocaleText("sidebar.virtualcamera.inactive.tips"));
    toggle->setCheckable(true);
    // The mark follows the camera, not the click.
    connect(toggle, &QAction::triggered, this, [this, toggle]() {
        // Qt flips a checkable action before it emits triggered, so the mark is first put back to
        // the camera's real state.
        toggle->setChecked(VirtualCamActive());
        OnVirtualCameraClicked();
    });
    // The action is the context object, so the connection ends with it and the captured pointer is
    // not used after that.
    connect(this, &TVCBasic::outputStateChanged, toggle, [this, toggle]() {
        // Bit 16 of the output state stands for the active virtual camera; CheckOutputState tests
        // the same bit.
        const bool active = (getCurrentOutputState() & 16) != 0;
        toggle->setChecked(active);
        toggle->setText(TVCApplication::LocaleText(active ? "sidebar.virtualcamera.active.tips"
                                                          : "sidebar.virtualcamera.inactive.tips"));
    });
}

// Gathers bursts of changes into one refresh. Each call restarts the 200 ms single shot, so calls
// at 0, 100 and 150 ms lead to one timeout at about 350 ms.
void TVCBasic::CheckOutputState()
{
    if (tvc_get_app_exiting())
        return;
    if (!g_outputStateTimer) {
        g_outputStateTimer = new QTimer(this);
        g_outputStateTimer->setSingleShot(true);
        g_outputStateTimer->setInterval(200);
        connect(g_outputStateTimer, &QObject::destroyed, []() { g_outputStateTimer = nullptr; });
        // Once the window starts closing, a pending refresh must not run against parts that are
        // being taken down.
        connect(this, &TVCBasic::mainClosing, g_outputStateTimer, &QTimer::stop);
        connect(g_outputStateTimer, &QTimer::timeout, this, [this]() {
            // The disabled settings explain themselves; the virtual camera's tips follow its
            // changes and the user's clicks (which they clear).
            const int current = getCurrentOutputState();
            updateOutputTips();
            // Only the camera bit is compared: a change from 1 to 17 refreshes the camera tips, a
            // change from 1 to 3 does not unless the user has clicked.
            if ((current & 16) != (g_outputState & 16) || virtualCameraClicked)
                updateVirtualCameraRelatedTips();
            // Stored after the comparison above; stored earlier, the old and new bits would always
            // be equal.
            g_outputState = current;
            TVC_DEBUG(kOutputModule, "output state %d", current);
        });
    }
    g_outputStateTimer->start();
}

// The event carries the name and not the number; a state outside the table is sent as an empty
// text.
void TVCBasic::OnLiveStateChanged(int state)
{
    api()->dispatchFrontendEvent(LiveStateEvent, {QString::fromUtf8(liveStateName(state))});
}

void TVCBasic::OnRecordStateChanged(int state)
{
    api()->dispatchFrontendEvent(RecordStateEvent, {QString::fromUtf8(recordStateName(state))});
}

bool TVCBasic::StreamingActive()
{
    return outputHandler && outputHandler->StreamingActive();
}

bool TVCBasic::RecordingActive()
{
    return outputHandler && outputHandler->RecordingActive();
}

bool TVCBasic::VirtualCamActive()
{
    return outputHandler && outputHandler->VirtualCamActive();
}

bool TVCBasic::CheckStreamEncoder()
{
    return outputHandler && RunEncoderChecking(outputHandler.get(), 1);
}

// The icon argument only counts when useLogo is false; with the logo, the message takes the
// picture from the resource path.
void TVCBasic::ShowTrayBalloon(const QString &text, QSystemTrayIcon::MessageIcon icon, bool useLogo)
{
    if (useLogo)
        SysTrayMessage(text, QStringLiteral(":/images/talvologo.svg"));
    else
        SysTrayNotify(text, icon, false);
}

void TVCBasic::SysTrayMessage(const QString &text, const QString &iconPath)
{
    // The balloon is asked to stay for 10000 ms, that is 10 seconds. Without a tray icon or
    // message support the text goes to the log, masked because a stream error may carry the server
    // address or key.
    if (m_trayIcon && QSystemTrayIcon::supportsMessages())
        m_trayIcon->showMessage(QStringLiteral("Talvo Cast"), text, QIcon(iconPath), 10000);
    else
        TVC_INFO(kOutputModule, "no tray icon for the message: %s", tvc_masking_stream_info(text).toUtf8().constData());
}
