#include "TVCBasic.h"

#include "Registry.h"
#include "TVCApp.h"
#include "TVCInfoCollector.h"
#include "TVCMainView.h"
#include "app-state.h"
#include "frontkit.h"
#include "init-exception-code.h"
#include "load-library-hooks.h"
#include "paths.h"
#include "program-entry.h"
#include "tracelog.h"

#include <QDir>
#include <QLabel>

namespace {

const char *kModule = "main/main-window";

bool registrySwitch(const char *name)
{
    return tvc::platform::registryValue(tvc_product_registry_key(), QString::fromUtf8(name)).toString()
        == QLatin1String("true");
}

} // namespace

void TVCBasic::loadModules()
{
    const QString own = QDir(tvc_get_app_dir()).filePath(QStringLiteral("talvo-plugins"));
    if (QDir(own).exists()) {
        const QByteArray bin = (own + QStringLiteral("/")).toUtf8();
        const QByteArray data = (own + QStringLiteral("/data/%module%")).toUtf8();
        obs_add_module_path(bin.constData(), data.constData());
    }
    // The plug-ins and everything they load pass the library blacklist.
    tvc_install_load_library_hooks();
    // libobs adds the system module folders itself; adding them again loads every module twice.
    obs_load_all_modules();
    obs_log_loaded_modules();
    obs_post_load_modules();
}

void TVCBasic::resetAudio()
{
    struct obs_audio_info ai = {};
    ai.samples_per_sec = 48000;
    ai.speakers = SPEAKERS_STEREO;
    if (!obs_reset_audio(&ai)) {
        tvc_error(false, kModule, __FILE__, __LINE__, 0, "Failed to initialize audio");
        throw init_exception_general;
    }
}

void TVCBasic::resetVideo()
{
    if (TakeCreateDeviceFailPop())
        throw "Failed to create device";

    TVCApp *app = qobject_cast<TVCApp *>(qApp);
    struct obs_video_info ovi = {};
    ovi.graphics_module = app ? app->GetRenderModule() : "libobs-opengl.so";
    ovi.fps_num = 30;
    ovi.fps_den = 1;
    ovi.base_width = ovi.output_width = 640;
    ovi.base_height = ovi.output_height = 360;
    ovi.output_format = VIDEO_FORMAT_NV12;
    ovi.colorspace = VIDEO_CS_709;
    ovi.range = VIDEO_RANGE_PARTIAL;
    ovi.adapter = 0;
    ovi.gpu_conversion = true;
    ovi.scale_type = OBS_SCALE_BICUBIC;

    const int result = obs_reset_video(&ovi);
    tvc_info(false, kModule, __FILE__, __LINE__, 2, "reset video with %s: %d", ovi.graphics_module, result);
    switch (result) {
    case OBS_VIDEO_SUCCESS:
        if (app)
            app->ApplyWatermarkSetting();
        return;
    case OBS_VIDEO_MODULE_NOT_FOUND:
        throw init_exception_general;
    case OBS_VIDEO_INVALID_PARAM:
        throw init_exception_engine_param;
    case OBS_VIDEO_NOT_SUPPORTED:
        throw init_exception_engine_dx;
    default:
        throw init_exception_engine;
    }
}

bool TVCBasic::TVCInit()
{
    loadModules();
    resetAudio();
    resetVideo();

    m_scene = obs_scene_create("Scene");
    if (!m_scene)
        throw init_exception_general;
    obs_source_t *source = obs_scene_get_source(m_scene);
    obs_set_output_source(0, source);
    if (auto *preview = qobject_cast<QLabel *>(centralWidget()))
        preview->setText(QString::fromUtf8(obs_source_get_name(source)));
    TVCInfoCollector::logMsg("Scene Collection Changed", nullptr);

    startupOptions().studioMode = false;
    if (TVCApp *app = qobject_cast<TVCApp *>(qApp)) {
        if (TVCMainView *view = app->GetMainView()) {
            if (startupOptions().alwaysOnTop)
                view->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            view->show();
        }
    }
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "main window libobs set-up completed");
    return true;
}

bool TVCBasic::TakeCreateDeviceFailPop()
{
    if (!tvc_is_test_mode() || !registrySwitch("CreateDeviceFailPop"))
        return false;
    // One failed start per switch: a switch left set would fail every later start as well.
    tvc::platform::removeRegistryValue(tvc_product_registry_key(), QStringLiteral("CreateDeviceFailPop"));
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "test switch CreateDeviceFailPop taken");
    return true;
}

