// The replay buffer in the main window: start with its checks, stop, save, the output
// handler's callbacks and the warning about pausing a recording while it runs.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainView.h"
#include "TVCMessageBox.h"
#include "TVCPlatformTalvo.h"
#include "TVCFrontendApi.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"

#include <obs.hpp>
#include <util/config-file.h>

namespace {

// Frontend events of the replay buffer.
enum ReplayEvent { ReplayStarting = 22, ReplayStarted = 23, ReplayStopping = 24, ReplayStopped = 25 };

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// True tells the caller to return before it touches a member, since the main window is already
// gone. The output handler's callbacks ask this first.
bool destroyedGuard(const char *name)
{
    if (!tvc_is_main_window_destroyed())
        return false;
    TVC_WARN("main/main-menu", "Invalid invoking in %s", name);
    return true;
}

// The save hotkey of the replay buffer output has at least one binding.
bool hasSaveBinding(obs_output_t *replayBuffer)
{
    // Both calls hand over a reference, which the AutoRelease wrappers drop at the end. A missing
    // binding array answers false, just as an empty one does.
    OBSDataAutoRelease hotkeys = obs_hotkeys_save_output(replayBuffer);
    OBSDataArrayAutoRelease bindings = obs_data_get_array(hotkeys, "ReplayBuffer.Save");
    return bindings && obs_data_array_count(bindings) > 0;
}

void encoderFlowLog()
{
    // The string has to outlive the log call, which gets a bare pointer into it.
    const std::string seq = TVCPlatformTalvo::instance()->getVideoSeq().toStdString();
    TVC_LOG_FLOW_VIDEO_SEQ(TVC_LOG_INFO, "PlatformService", "LiveStatus", seq.c_str(), "%s",
                           "encoder for replaybuffer is not available");
}

// The steps both starts share: the encoder check (with its flow log), the save binding (the
// user's start says when it is missing), the start, and the pause warning.
void startWithBinding(TVCBasic *main, bool tellNoBinding)
{
    // The handler and its replay buffer are used without a check here, so a caller must have
    // tested both, as the two starts below do.
    BasicOutputHandler *handler = main->GetOutputHandler();
    if (!RunEncoderChecking(handler, 4)) {
        encoderFlowLog();
        return;
    }
    // Without a binding the start ends in both cases, since the user would have no key to save
    // with; tellNoBinding decides just whether a message says so.
    if (!hasSaveBinding(handler->replayBuffer)) {
        if (tellNoBinding)
            TVCMessageBox::information(main->GetMainView(), T("Output.ReplayBuffer.NoHotkey.Title"),
                                       T("Output.ReplayBuffer.NoHotkey.Msg"));
        return;
    }
    // The starting event and the project save come before the output runs, so listeners hear of
    // the start ahead of ReplayBufferStart.
    main->api()->on_event(ReplayStarting);
    main->SaveProject();
    // The pause warning needs a start that worked and a recording that is paused at this moment.
    if (handler->StartReplayBuffer() && recording_paused)
        main->ShowReplayBufferPauseWarning();
}

} // namespace

void TVCBasic::StartReplayBuffer()
{
    TVC_INFO("main", "main: StartReplayBuffer");
    // The order counts: the plain state tests come first, so the source confirmation and the
    // folder check run just when the start is otherwise possible.
    if (!outputHandler || !outputHandler->replayBuffer || outputHandler->ReplayBufferActive()
        || outputsDisabledCount != 0 || !NoSourcesConfirmation() || !CheckOutputFolder())
        return;
    // Too little space is reported in place of the start, before any event goes out.
    if (LowDiskSpace()) {
        ReportRecordNoSpace();
        return;
    }
    startWithBinding(this, true);
}

// The start without the user's checks: sources, output folder and disk space are not looked at,
// and a missing save binding ends it silently.
void TVCBasic::StartReplayBufferOutput()
{
    if (!outputHandler || !outputHandler->replayBuffer || outputHandler->ReplayBufferActive()
        || outputsDisabledCount != 0)
        return;
    startWithBinding(this, false);
}

void TVCBasic::StopReplayBuffer()
{
    TVC_INFO("main", "main: StopReplayBuffer");
    // A stop already under way is left to finish; asking again changes nothing.
    if (!outputHandler || !outputHandler->replayBuffer || outputHandler->ReplayBufferStopping())
        return;
    SaveProject();
    if (outputHandler->ReplayBufferActive()) {
        // The timer is armed before the stop request, so that a callback arriving at once finds it
        // running and can stop it. ReplayBufferStop is where it ends.
        replayForceStopTimer.start();
        // The flag is false after a start and true once ReplayBufferStopping has run, so the
        // handler learns whether this request follows an earlier stop.
        outputHandler->StopReplayBuffer(replayBufferStopping);
    }
    OnOutputsDeactivated();
}

void TVCBasic::ReplayBufferSave()
{
    if (!outputHandler || !outputHandler->replayBuffer || !outputHandler->ReplayBufferActive())
        return;
    // The save is a procedure of the output itself, called by name. The call data starts zeroed
    // and is freed afterwards, because libobs may have allocated memory for it during the call.
    calldata_t cd = {};
    proc_handler_call(obs_output_get_proc_handler(outputHandler->replayBuffer), "save", &cd);
    calldata_free(&cd);
}

void TVCBasic::ReplayBufferStart()
{
    if (destroyedGuard("TVCBasic::ReplayBufferStart"))
        return;
    TVC_INFO("main", "main: ReplayBufferStart");
    if (!outputHandler || !outputHandler->replayBuffer)
        return;
    // Clears what the previous stop left behind; otherwise the next StopReplayBuffer would pass
    // true on its first request.
    replayBufferStopping = false;
    api()->on_event(ReplayStarted);
    OnOutputsActivated();
    TVC_INFO("main/output", "==== Replay Buffer Start ===========================================");
}

void TVCBasic::ReplayBufferStopping()
{
    if (destroyedGuard("TVCBasic::ReplayBufferStopping"))
        return;
    TVC_INFO("main", "main: ReplayBufferStopping");
    if (!outputHandler || !outputHandler->replayBuffer)
        return;
    replayBufferStopping = true;
    api()->on_event(ReplayStopping);
}

void TVCBasic::ReplayBufferStop(int code)
{
    if (destroyedGuard("TVCBasic::ReplayBufferStop"))
        return;
    // Stopped ahead of the handler check, so the timer does not fire later even when the handler
    // is already gone.
    replayForceStopTimer.stop();
    TVC_INFO("main", "main:ReplayBufferStop");
    if (!outputHandler || !outputHandler->replayBuffer)
        return;
    TVC_INFO("main/main-frame", "==== Replay Buffer Stop ============================================");
    QWidget *frame = GetMainView();
    // A hidden or missing main view cannot carry a message box, so each failure below goes to the
    // tray instead.
    const bool visible = frame && frame->isVisible();
    // The two codes with their own text are tested before the general failure, which would
    // otherwise swallow them.
    if (code == OBS_OUTPUT_UNSUPPORTED) {
        if (visible)
            TVCMessageBox::critical(frame, T("Output.RecordFail.Title"), T("Output.RecordFail.Unsupported"));
        else
            ShowTrayBalloon(T("Output.RecordFail.Unsupported"), QSystemTrayIcon::Warning, true);
    } else if (code == OBS_OUTPUT_NO_SPACE) {
        if (visible)
            TVCMessageBox::warning(frame, T("Output.RecordNoSpace.Title"), T("Output.RecordNoSpace.Msg"));
        else
            ShowTrayBalloon(T("Output.RecordNoSpace.Msg"), QSystemTrayIcon::Warning, true);
    } else if (code != OBS_OUTPUT_SUCCESS) {
        if (visible)
            TVCMessageBox::critical(frame, T("Output.RecordError.Title"), T("Output.RecordError.Msg"));
        else
            ShowTrayBalloon(T("Output.RecordError.Msg"), QSystemTrayIcon::Warning, true);
    }
    // Success and failure both end here: listeners get the stopped event and the outputs count as
    // inactive.
    api()->on_event(ReplayStopped);
    OnOutputsDeactivated();
}

void TVCBasic::ReplayBufferSaved(int code, QString errorStr)
{
    (void)errorStr;
    if (destroyedGuard("TVCBasic::ReplayBufferSaved"))
        return;
    if (code == OBS_OUTPUT_SUCCESS)
        tvc_toast_message(static_cast<tvc_toast_info_type>(2), T("ReplayBuffer.Video.SaveOk"), 5000);
}

void TVCBasic::ShowReplayBufferPauseWarning()
{
    config_t *global = GetGlobalConfig();
    if (!global || config_get_bool(global, "General", "WarnedAboutReplayBufferPausing"))
        return;
    // The lambda captures nothing and fetches the application and the configuration anew, because
    // it runs later, when values taken now could be stale.
    VoidFunc warn = []() {
        TVCApplication *app = TVCApplication::Get();
        const TVCAlertView::Result result = TVCAlertView::information(
            app ? app->GetMainView() : nullptr, T("Output.ReplayBuffer.PauseWarning.Title"),
            T("Output.ReplayBuffer.PauseWarning.Text"), T("DoNotShowAgain"), QDialogButtonBox::Ok);
        config_t *config = GetGlobalConfig();
        // The setting is written just when the user ticked the box; without the tick the warning
        // comes again at the next such start.
        if (result.isChecked && config) {
            config_set_bool(config, "General", "WarnedAboutReplayBufferPausing", true);
            config_save_safe(config, "tmp", nullptr);
        }
    };
    // Queued, so the start returns to its caller before the dialog opens. The call goes by name,
    // which means Exec must be invokable and VoidFunc known to Qt's meta-type system.
    QMetaObject::invokeMethod(qApp, "Exec", Qt::QueuedConnection, Q_ARG(VoidFunc, warn));
}

bool TVCBasic::ReplayBufferActive()
{
    return outputHandler && outputHandler->ReplayBufferActive();
}
