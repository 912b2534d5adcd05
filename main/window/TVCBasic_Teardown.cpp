// The close step and the destruction of the main window, each of their hanging stages bounded by
// an exit watchdog.
#include "TVCBasic.h"
#include "TVCBeautyPlugin.h"
#include "TVCBrowserPanels.h"

#include "ExitWatchdog.h"
#include "Auth.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBlockDump.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCKeltoShoppingLIVEProductItemView.h"
#include "TVCKeltoShoppingLIVESearchKeywordItemView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductItemView.h"
#include "TVCFileDownloader.h"
#include "HttpFunctions.h"
#include "invoke-if-present.h"
#include "tvc-frontend-api.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLauncherHandle.h"
#include "TVCMainView.h"
#include "TVCRemux.h"
#include "TVCSceneListView.h"
#include "TVCBasicTransform.h"
#include "TVCFrontendApi.h"
#include "BasicOutputHandler.h"
#include "app-state.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-ext-outputs.h"
#include "global-config.h"
#include "platform-helpers.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <util/config-file.h>

#include <cstring>
#include <set>

namespace {

const char *kModule = "main/main-window";
// A recording writes its end when it stops: the close step's bound gives it this long on top.
constexpr int kOutputStopPatienceMs = 60000;
// While a blocking call runs, the close is asked again after this long.
constexpr int kCloseRetryMs = 1000;

// An output still connecting counts: it runs once connected. So does an outro until its worker
// has let go of its clip, its scene and the stream output, which it does after the stream stopped.
bool anyOutputActive()
{
    bool active = obs_outro_is_active();
    obs_enum_outputs(
        [](void *param, obs_output_t *output) {
            if (obs_output_active(output) || obs_output_starting(output))
                *static_cast<bool *>(param) = true;
            return true;
        },
        &active);
    return active;
}

// A stream still connecting: libobs cannot stop it before its connect thread returns (a stop
// call would block this thread meanwhile), so it is waited for and stopped once it runs.
bool streamConnecting(const BasicOutputHandler *handler)
{
    return handler && handler->StreamingConnecting();
}

// Stops every output and waits for them, processing events (their stop callbacks are queued to
// this thread), for at most kOutputStopPatienceMs.
void stopOutputsInOrder(const BasicOutputHandler *handler)
{
    if (!obs_initialized() || (!anyOutputActive() && !streamConnecting(handler)))
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "stopping the outputs before the exit");
    // Each output is asked once; one that connects meanwhile is asked as it starts.
    std::set<obs_output_t *> asked;
    const auto stopRunning = [&asked]() {
        obs_enum_outputs(
            [](void *param, obs_output_t *output) {
                if ((obs_output_active(output) || obs_output_starting(output))
                    && static_cast<std::set<obs_output_t *> *>(param)->insert(output).second)
                    obs_output_stop_guarded(output, false);
                return true;
            },
            &asked);
    };
    stopRunning();
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        stopRunning();
        if ((!anyOutputActive() && !streamConnecting(handler)) || waited.elapsed() > kOutputStopPatienceMs)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    if (anyOutputActive() || streamConnecting(handler))
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "outputs still active after %d ms", kOutputStopPatienceMs);
    else
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "outputs stopped after %lld ms",
                 static_cast<long long>(waited.elapsed()));
}

// The close step's bound: running outputs (or a live the channels still end, which waits for its
// stop) get the time to end in order on top of the stage's own.
int closeStepBoundMs(bool living, const BasicOutputHandler *handler)
{
    const bool outputs = living || streamConnecting(handler) || (obs_initialized() && anyOutputActive());
    return outputs ? kOutputStopPatienceMs + ExitWatchdog::kTimeoutMs : ExitWatchdog::kTimeoutMs;
}

// The main frame that holds the window: the application's, or the window's own top level.
TVCMainView *frameOf(TVCBasic *window)
{
    TVCApplication *app = TVCApplication::Get();
    if (app && app->GetMainView())
        return static_cast<TVCMainView *>(app->GetMainView());
    return qobject_cast<TVCMainView *>(window->window());
}

} // namespace

TVCBasic::~TVCBasic()
{
    // The preview stops drawing before anything its callback reads goes, its primitives first.
    previewDrawCallback.reset();
    DestroyPrimitives();
    unregisterFrontendEvents();
    // The face maker goes with the window; it sends nothing.
    TVCBeautyPlugin::release();
    // The draw pen's render thread ends while libobs still runs.
    TVCDrawPenDataMgr::instance()->Release();

    // The watchdog bounds the destruction, once the outputs have ended (after a close step none
    // runs any more).
    stopOutputsInOrder(outputHandler.get());
    ExitWatchdog watchdog;

    // The peak samplers let go of their sources first.
    audioMeters.clear();
    UnInitOutputAudioMeter();

    // What is queued for the window still runs, then the deferred deletions.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // No hotkey reaches the window any more.
    if (obs_initialized())
        obs_hotkey_set_callback_routing_func(nullptr, nullptr);

    // ---- the browser docks' cookie store is written out and let go
    DeletePanelCookieManager();

    // The service and the output handler (it releases its outputs and encoders).
    service = nullptr;
    outputHandler.reset();

    // Notices still waiting for the alert timer.
    alertTimer.stop();
    qDeleteAll(alertQueue);
    alertQueue.clear();

    // The tool windows.
    delete m_transformWindow.data();
    delete m_remux.data();

    // What the deletions queued.
    QCoreApplication::sendPostedEvents();

    // The window's state for the next start.
    TVCApplication *app = TVCApplication::Get();
    if (config_t *global = app ? app->GlobalConfig() : nullptr) {
        config_set_uint(global, "General", "LastVersion", 402653187);  // 24.0.3
        config_set_uint(global, "General", "LastRCVersion", 50331649); // 3.0.1
        TVCMainView *frame = frameOf(this);
        config_set_bool(global, "BasicWindow", "AlwaysOnTop", frame && IsAlwaysOnTop(frame, "MainFrame"));
        config_set_bool(global, "BasicWindow", "PreviewProgramMode", studioMode.load());
        const QAction *lockUI = findChild<QAction *>(QStringLiteral("lockUI"));
        config_set_bool(global, "BasicWindow", "DocksLocked", lockUI && lockUI->isChecked());
        SaveConfigSafe(global, "TalvoCast/global.ini");
    }
    // Desktop composition is never switched off here (no Windows version): nothing to undo.
    TVCBlockDump::Instance()->StopMonitor();

    // Every libobs object goes before obs_shutdown (the application's clean-up), under the
    // watchdog: after a close step this finds nothing left. Without a started libobs there is
    // nothing to clear (its setters read the core unchecked).
    if (obs_initialized()) {
        if (TVCSceneListView *panel = scenePanel())
            panel->DropKeptTiles();
        ClearSceneData();
    }

    watchdog.stop();
    // The members follow, signalHandlers (the libobs connections) among the last.
}

void TVCBasic::DestroyPrimitives()
{
    if (!obs_initialized())
        return;
    obs_enter_graphics();
    for (gs_vertbuffer_t **buffer : {&box, &boxLeft, &boxTop, &boxRight, &boxBottom, &circle}) {
        if (*buffer)
            gs_vertexbuffer_destroy(*buffer);
        *buffer = nullptr;
    }
    if (plainMainTexture)
        gs_effect_destroy(plainMainTexture);
    plainMainTexture = nullptr;
    obs_leave_graphics();
}

void TVCBasic::mainViewClose(QCloseEvent *event)
{
    tvc_info(false, "main/scene", __FILE__, __LINE__, 0, "TVCBasic::mainViewClose");
    if (m_closeAccepted) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "close ignored: the window is closing already");
        event->ignore();
        return;
    }
    // Every path that keeps the window open clears the flag again, so a later stop is not forced.
    closing = true;
    TVCMainView *frame = frameOf(this);
    const auto keepOpen = [this, event]() {
        closing = false;
        tvc_set_main_window_closing(false);
        event->ignore();
    };

    // A blocking call (a collection load among them) runs events meanwhile: the close waits for it.
    if (GetBlockingCallCount() > 0) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "close deferred: a blocking call is running");
        QPointer<TVCMainView> retry = frame;
        QTimer::singleShot(kCloseRetryMs, this, [retry]() {
            if (retry)
                retry->close();
        });
        keepOpen();
        return;
    }

    // The geometry is kept before asking, so a cancelled close stores it too.
    TVCApplication *app = TVCApplication::Get();
    config_t *global = app ? app->GlobalConfig() : nullptr;
    if (global && frame && frame->isVisible() && !frame->isMaximized() && !frame->isFullScreen()
        && !frame->getMaxState() && !frame->getFullScreenState()) {
        const QByteArray geometry = frame->saveGeometry().toBase64();
        config_set_string(global, "BasicWindow", "geometry", geometry.constData());
    }

    if (!closeConfirmed(frame)) {
        keepOpen();
        return;
    }
    event->accept();
    if (!event->isAccepted()) {
        keepOpen();
        return;
    }
    m_closeAccepted = true;
    runExitSequence(frame);
}

bool TVCBasic::closeConfirmed(QWidget *frame)
{
    // The channel store does not hear of outputs started by the buttons or the command line:
    // the output handler's own state counts too, so such a stream or recording is not cut unasked.
    const auto living = [this]() { return tvc_is_living_or_recording() || StreamingActive() || RecordingActive(); };
    if (!living() && !VirtualCamActive())
        return true;
    if (m_restartPending || m_logoutPending || m_sessionExpired || noExitConfirmation || m_exitOrdered)
        return true;
    if (frame) {
        frame->show();
        frame->raise();
        frame->activateWindow();
    }
    const QString message = TVCApplication::LocaleText(living() ? "main.message.exit_broadcasting_alert"
                                                        : "main.message.exit_virtual_camera_on_alert");
    TVCAlertView question(frame, TVCAlertView::Question, TVCApplication::LocaleText("Confirm"), message, QString(),
                          TVCAlertView::Buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel),
                          QDialogButtonBox::NoButton);
    m_closeQuestion = &question;
    const bool ok = question.exec() == QDialogButtonBox::Ok;
    m_closeQuestion.clear();
    return ok || m_exitOrdered;
}

bool TVCBasic::OrderExit()
{
    m_exitOrdered = true;
    if (!m_closeQuestion)
        return false;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "the open close question is answered by the order to end");
    m_closeQuestion->delayAutoClick(0, QDialogButtonBox::Ok);
    return true;
}

void TVCBasic::runExitSequence(TVCMainView *frame)
{
    // Armed as the close begins, so that nothing below (a question's modal loop, the channel
    // store's wait for the window, an output that never stops) holds the exit past its bound.
    // It is stopped on leaving the scope, also when a step throws.
    ExitWatchdog watchdog(
        closeStepBoundMs(tvc_is_living_or_recording() || StreamingActive() || RecordingActive() || VirtualCamActive(),
                         outputHandler.get()));
    TVCApplication *app = TVCApplication::Get();
    config_t *global = app ? app->GlobalConfig() : nullptr;

    tvc_set_app_exiting(true);
    if (!TVCLauncherHandle::closeLauncher())
        TVCLauncherHandle::forceCloseLauncher();
    tvc::http::abortAll(true);
    hideForExit(frame);
    tvc_notify_close_modal_views();
    // The shopping-live views lent out of their pools are freed once the program ends.
    TVCLiveInfoKeltoShoppingLIVEProductItemViewPool::instance().cleanupAtExit();
    TVCKeltoShoppingLIVEProductItemViewPool::instance().cleanupAtExit();
    TVCKeltoShoppingLIVESearchKeywordItemViewPool::instance().cleanupAtExit();
    if (global && frame && frame->wasShown()) {
        const QByteArray state = saveState(0).toBase64();
        config_set_string(global, "BasicWindow", "DockState", state.constData());
    }
    if (global)
        SaveConfigSafe(global, "TalvoCast/global.ini");
    alertTimer.stop();
    TVCBlockDump::Instance()->NotifyExit();
    os_win_enum_modules();
    emit mainClosing();
    if (propertiesWindow && propertiesWindow->isVisible()) {
        propertiesWindow->close();
        delete propertiesWindow.data();
    }
    TVCGetPropertiesThread::Instance()->Stop();
    TVCFileDownloader::instance()->StopInner();
    tvc_info(false, "main/main-frame", __FILE__, __LINE__, 0,
             "==== Shutting down ==================================================");
    QCoreApplication::sendPostedEvents(nullptr, 0);
    DisconnectTVCCallbacks();
    tvc_invoke_if_present(this, "StopAllBgmSources()", Qt::DirectConnection);
    if (privatePropertiesWindow && privatePropertiesWindow->isVisible()) {
        privatePropertiesWindow->close();
        delete privatePropertiesWindow.data();
    }

    if (auth)
        Auth::Save();
    SaveProjectImmediately();
    auth.reset();
    // ---- the extra browser docks go into the global configuration written below
    SaveExtraBrowserDocks();
    ClearExtraBrowserDocks();
    if (global)
        SaveConfigSafe(global, "TalvoCast/global.ini");
    CleanStickerCache();
    if (m_api)
        m_api->on_event(OBS_FRONTEND_EVENT_EXIT);

    // Nothing is saved from here on.
    ++disableSaving;
    stopOutputsInOrder(outputHandler.get());
    if (TVCSceneListView *panel = scenePanel())
        panel->DropKeptTiles();
    ClearSceneData();
    if (frame)
        frame->destroyChatView();
}

// The window goes as the tray hides it, with its dialogs, floating docks and alerts.
void TVCBasic::hideForExit(TVCMainView *frame)
{
    CollectChildDialogs();
    SetShowing(false);
    for (const QPointer<TVCAlertView> &alert : qAsConst(visibleAlerts)) {
        if (alert)
            alert->hide();
    }
    if (frame)
        frame->hide();
}

void TVCBasic::CleanStickerCache()
{
    QStringList kept;
    if (obs_initialized()) {
        obs_enum_sources(
            [](void *param, obs_source_t *source) {
                const char *id = obs_source_get_id(source);
                if (!id || strcmp(id, "talvo_sticker_source") != 0)
                    return true;
                OBSDataAutoRelease settings = obs_source_get_settings(source);
                const QString file = QString::fromUtf8(obs_data_get_string(settings, "file"));
                if (file.isEmpty())
                    return true;
                auto *names = static_cast<QStringList *>(param);
                const QString name = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
                names->append(name);
                QString thumbnail = name;
                names->append(thumbnail.replace(QStringLiteral("original.gif"), QStringLiteral("thumbnail.gif")));
                return true;
            },
            &kept);
    }
    const QDir cache(tvc_get_user_path(QStringLiteral("TalvoCast/sticker/cache/")));
    for (const QFileInfo &info : cache.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.fileName().contains(QStringLiteral(".gif")) || kept.contains(info.fileName()))
            continue;
        if (!QFile::remove(info.absoluteFilePath()))
            tvc_error(false, "main/giphy-sticker", __FILE__, __LINE__, 1, "Delete file %s failed",
                      info.fileName().toUtf8().constData());
    }
}
