#include "TVCBasic.h"

#include "TVCApp.h"
#include "TVCBlockDump.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLauncherHandle.h"
#include "TVCMainView.h"
#include "TVCStudioAPI.h"
#include "BasicOutputHandler.h"
#include "app-state.h"
#include "frontkit.h"
#include "global-config.h"
#include "tracelog.h"

#include <QCloseEvent>

#include <util/config-file.h>

namespace {

const char *kModule = "main/main-window";

} // namespace

TVCBasic::~TVCBasic()
{
    TVCBlockDump::Instance()->StopMonitor();
    // Every libobs object goes before obs_shutdown (the application's clean-up). Without a started
    // libobs there is no output channel to clear (its setter reads the core unchecked).
    if (obs_initialized())
        obs_set_output_source(0, nullptr);
    if (m_scene) {
        obs_scene_release(m_scene);
        m_scene = nullptr;
    }
    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    if (app && app->GlobalConfig()) {
        config_set_uint(app->GlobalConfig(), "General", "LastVersion", 0x18000003);
        config_set_uint(app->GlobalConfig(), "General", "LastRCVersion", 0x3000001);
        SaveConfigSafe(app->GlobalConfig(), "TalvoCast/global.ini");
    }
}

void TVCBasic::mainViewClose(QCloseEvent *event)
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "main view close");
    tvc_set_app_exiting(true);
    TVCBlockDump::Instance()->NotifyExit();
    if (!TVCLauncherHandle::closeLauncher())
        TVCLauncherHandle::forceCloseLauncher();
    tvc_notify_close_modal_views();
    TVCGetPropertiesThread::Instance()->Stop();

    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    if (app && app->GlobalConfig() && app->GetMainView()) {
        const QByteArray geometry = app->GetMainView()->saveGeometry().toBase64();
        config_set_string(app->GlobalConfig(), "BasicWindow", "geometry", geometry.constData());
        SaveConfigSafe(app->GlobalConfig(), "TalvoCast/global.ini");
    }
    event->accept();
}

