// The close step and the destruction of the main window, each of their hanging stages bounded by
// an exit watchdog.
#include "TVCBasic.h"

#include "ExitWatchdog.h"
#include "TVCApp.h"
#include "TVCBlockDump.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLauncherHandle.h"
#include "TVCMainView.h"
#include "TVCRemux.h"
#include "TVCBasicTransform.h"
#include "TVCStudioAPI.h"
#include "BasicOutputHandler.h"
#include "app-state.h"
#include "frontkit.h"
#include "global-config.h"
#include "platform-helpers.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <util/config-file.h>

namespace {

const char *kModule = "main/main-window";
// A recording writes its end when it stops; it gets this long before the watchdog bounds the rest.
constexpr int kOutputStopPatienceMs = 60000;
// While a blocking call runs, the close is asked again after this long.
constexpr int kCloseRetryMs = 1000;

bool anyOutputActive()
{
    bool active = false;
    obs_enum_outputs(
        [](void *param, obs_output_t *output) {
            if (obs_output_active(output))
                *static_cast<bool *>(param) = true;
            return true;
        },
        &active);
    return active;
}

// Stops every output and waits for them, processing events (their stop callbacks are queued to
// this thread). The watchdog comes only after this, so it never cuts a recording being finalised.
void stopOutputsBeforeWatchdog()
{
    if (!obs_initialized() || !anyOutputActive())
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "stopping the outputs before the exit");
    obs_enum_outputs(
        [](void *, obs_output_t *output) {
            if (obs_output_active(output))
                obs_output_stop(output);
            return true;
        },
        nullptr);
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &waited]() {
        if (!anyOutputActive() || waited.elapsed() > kOutputStopPatienceMs)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    if (anyOutputActive())
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "outputs still active after %d ms", kOutputStopPatienceMs);
    else
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "outputs stopped after %lld ms",
                 static_cast<long long>(waited.elapsed()));
}

// The main frame that holds the window: the application's, or the window's own top level.
TVCMainView *frameOf(TVCBasic *window)
{
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    if (app && app->GetMainView())
        return app->GetMainView();
    return qobject_cast<TVCMainView *>(window->window());
}

} // namespace

TVCBasic::~TVCBasic()
{
    // The preview stops drawing before anything its callback reads goes.
    previewDrawCallback.reset();

    // The watchdog bounds the destruction, once the outputs have ended.
    stopOutputsBeforeWatchdog();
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

    // ---- bdocks: the browser docks' cookie store is written out and let go
    DeletePanelCookieManager();

    // The service and the output handler (it releases its outputs and encoders).
    service = nullptr;
    outputHandler.reset();

    // The tool windows.
    delete m_transformWindow.data();
    delete m_remux.data();

    // What the deletions queued.
    QCoreApplication::sendPostedEvents();

    // The window's state for the next start.
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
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
    if (obs_initialized())
        ClearSceneData();

    watchdog.stop();
    // The members follow, signalHandlers (the libobs connections) among the last.
}

void TVCBasic::mainViewClose(QCloseEvent *event)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "main view close");
    if (m_closeAccepted) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "close ignored: the window is closing already");
        event->ignore();
        return;
    }
    // A blocking call (a collection load among them) runs events meanwhile: the close waits for it.
    if (GetBlockingCallCount() > 0) {
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "close deferred: a blocking call is running");
        QPointer<TVCMainView> frame = frameOf(this);
        QTimer::singleShot(kCloseRetryMs, this, [frame]() {
            if (frame)
                TVCMainView::close(frame);
        });
        event->ignore();
        return;
    }

    m_closeAccepted = true;
    tvc_set_app_exiting(true);
    TVCBlockDump::Instance()->NotifyExit();
    if (!TVCLauncherHandle::closeLauncher())
        TVCLauncherHandle::forceCloseLauncher();
    tvc_notify_close_modal_views();
    TVCGetPropertiesThread::Instance()->Stop();

    // ---- bdocks: the extra browser docks go into the global configuration written below
    SaveExtraBrowserDocks();
    ClearExtraBrowserDocks();

    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    TVCMainView *frame = frameOf(this);
    if (app && app->GlobalConfig() && frame) {
        const QByteArray geometry = frame->saveGeometry().toBase64();
        config_set_string(app->GlobalConfig(), "BasicWindow", "geometry", geometry.constData());
        SaveConfigSafe(app->GlobalConfig(), "TalvoCast/global.ini");
    }
    event->accept();

    // Nothing is saved from here on.
    ++disableSaving;
    stopOutputsBeforeWatchdog();
    ExitWatchdog watchdog;
    ClearSceneData();
}
