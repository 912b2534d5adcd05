#include "TVCContactMail.h"

#include "LoginUserInfo.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCLauncherHandle.h"
#include "account-helpers.h"
#include "account-urls.h"
#include "frontkit.h"
#include "libnetclient.h"
#include "obs-ext.h"
#include "startup-state.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTextStream>
#include <QUrl>

#include <obs.hpp>
#include <util/config-file.h>

namespace {

const char *kModule = "main/update";

const char *monitoringText(obs_monitoring_type type)
{
    switch (type) {
    case OBS_MONITORING_TYPE_MONITOR_ONLY:
        return "Monitor Only";
    case OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT:
        return "Monitor and Output";
    default:
        return "None";
    }
}

QString decibels(obs_source_t *source)
{
    return QString::number(obs_mul_to_db(obs_source_get_volume(source)));
}

struct ItemsContext {
    QTextStream *out;
    QString indent;
};

// The items of a scene; a group's items follow its own lines, two spaces further in.
void writeItems(QTextStream &out, obs_scene_t *scene, const QString &indent)
{
    ItemsContext context{&out, indent};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *context = static_cast<ItemsContext *>(param);
            QTextStream &out = *context->out;
            obs_source_t *source = obs_sceneitem_get_source(item);
            out << context->indent << "    source: " << obs_source_get_name(source) << "(" << obs_source_get_id(source)
                << ")\r\n";
            const obs_monitoring_type type = obs_source_get_monitoring_type(source);
            if (type != OBS_MONITORING_TYPE_NONE)
                out << context->indent << "    Audio Monitoring: " << monitoringText(type) << ", Volume: "
                    << decibels(source) << " db\r\n";
            if (obs_sceneitem_is_group(item))
                writeItems(out, obs_sceneitem_group_get_scene(item), context->indent + QStringLiteral("  "));
            return true;
        },
        &context);
}

const char *scaleName(enum obs_scale_type type)
{
    static const char *names[] = {"Disabled", "Point", "Bicubic", "Bilinear", "Lanczos", "Area"};
    return type >= 0 && type <= 5 ? names[type] : "";
}

const char *formatName(enum video_format format)
{
    static const char *names[] = {"I420", "NV12", "YVYU", "YUY2", "UYVY", "RGBA", "BGRA", "BGRX",
                                  "Y800", "I444", "BGR3", "I422", "I40A", "I42A", "YUVA", "AYUV"};
    return format >= 1 && format <= 16 ? names[format - 1] : "None";
}

bool isYuv(enum video_format format)
{
    return (format >= 1 && format <= 5) || format == 10 || (format >= 12 && format <= 16);
}

void writeBaseInfo(QTextStream &out)
{
    auto *app = TVCApplication::Get();
    config_t *global = app ? app->GlobalConfig() : nullptr;
    TVCMainWindow *main = TVCMainWindow::Get();
    QString scene;
    if (obs_source_t *current = main ? main->GetCurrentScene() : nullptr)
        scene = QString::fromUtf8(obs_source_get_name(current));
    out << "Base Info:\r\n";
    out << "  TalvoCast Version: " << tvc_version_text() << "\r\n";
    out << "  UserId: " << LoginUserInfo::instance()->getUserCode() << "\r\n";
    out << "  Current Date/Time:" << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
        << "\r\n";
    out << "  Browser Hardware Acceleration: "
        << (global && config_get_bool(global, "General", "BrowserHWAccel") ? "true" : "false") << "\r\n";
    out << "  Portable mode: " << (startupOptions().portable ? "true" : "false") << "\r\n";
    out << "  QuiloSession = " << TVCLauncherHandle::startSession() << "\r\n";
    out << "  CurrentSceneName = " << scene << "\r\n";
}

void writeScenes(QTextStream &out)
{
    out << "\r\nLoaded Scenes:\r\n";
    obs_enum_scenes(
        [](void *param, obs_source_t *source) {
            QTextStream &out = *static_cast<QTextStream *>(param);
            out << "  scene '" << obs_source_get_name(source) << "':\r\n";
            writeItems(out, obs_scene_from_source(source), QString());
            return true;
        },
        &out);
}

void writeMixer(QTextStream &out)
{
    out << "\r\nDefault Audio Mixer:\r\n";
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            if (obs_source_get_flags(source) & 8) {
                QTextStream &out = *static_cast<QTextStream *>(param);
                out << "  " << obs_source_get_name(source)
                    << ": Audio Monitoring: " << monitoringText(obs_source_get_monitoring_type(source))
                    << ", Volume: " << decibels(source) << " db\r\n";
            }
            return true;
        },
        &out);
}

void writeDevices(QTextStream &out)
{
    const char *name = nullptr;
    const char *id = nullptr;
    obs_get_audio_monitoring_device(&name, &id);
    out << "\r\nAudio monitoring device:\r\n";
    out << "  Name: " << (name ? name : "") << "\r\n";
    out << "  Id: " << (id ? id : "") << "\r\n";
    obs_video_info video;
    if (obs_get_video_info(&video)) {
        out << "\r\nVideo Settings:\r\n";
        out << "  Base resolution: " << video.base_width << "x" << video.base_height << "\r\n";
        out << "  Output resolution: " << video.output_width << "x" << video.output_height << "\r\n";
        out << "  Downscale filter: " << scaleName(video.scale_type) << "\r\n";
        out << "  Fps: " << video.fps_num << "/" << video.fps_den << "\r\n";
        out << "  Format: " << formatName(video.output_format) << "\r\n";
        out << "  YUV Mode: ";
        if (isYuv(video.output_format))
            out << (video.colorspace == 2 ? "709" : "601") << "/" << (video.range == 2 ? "Full" : "Partial");
        else
            out << "None";
        out << "\r\n";
    }
    obs_audio_info audio;
    if (obs_get_audio_info(&audio)) {
        out << "\r\nAudio Settings:\r\n";
        out << "  Samples per sec: " << audio.samples_per_sec << "\r\n";
        out << "  Speakers: " << int(audio.speakers) << "\r\n";
    }
}

void writeHardware(QTextStream &out)
{
    obs_hardware_info_t info = {};
    obs_get_current_hardware_info(&info);
    out << "\r\nCPU Info:\r\n";
    out << "  CPU Name = " << info.cpu_name << "\r\n";
    out << "  CPU Speed = " << info.cpu_speed_mhz << "MHz\r\n";
    out << "  Physical Memory = " << info.memory_mb << "MB\r\n";
    out << "  Logical Cores = " << info.logical_cores << "\r\n";
    out << "  Physical Cores = " << info.physical_cores << "\r\n";
    out << "  Total Physical Memory = " << info.total_memory_mb << "MB\r\n";
    out << "  Windows Version = " << info.system_version << "\r\n";
    out << "\r\n";
}

// Inside the graphics context: the renderer as the one adapter, the screens as its outputs.
void writeAdapters(QTextStream &out)
{
    gs_adapter_list_t list = {};
    if (!gs_adapter_get_info(&list))
        return;
    out << "Available Video Adapters (Current Index " << list.current << ") :\r\n";
    for (size_t i = 0; i < list.count; ++i) {
        const gs_adapter_record_t &adapter = list.adapters[i];
        out << "  Adapters " << i << ":\r\n";
        out << "    Name = " << (adapter.name ? adapter.name : "") << "\r\n";
        if (adapter.version && *adapter.version)
            out << "    Driver Version = " << adapter.version << "\r\n";
        out << "    Dedicated VRAM = 0MB\r\n";
        out << "    Device ID = 0\r\n";
        out << "    Index = " << adapter.index << "\r\n";
        out << "    LUID.high = 0\r\n";
        out << "    LUID.low = 0\r\n";
        out << "    Revision = 0\r\n";
        out << "    Shared VRAM = 0MB\r\n";
        out << "    Sub System ID = 0\r\n";
        out << "    Vendor ID = 0\r\n";
        out << "    Monitor:\r\n";
        const QList<QScreen *> screens = QGuiApplication::screens();
        for (int j = 0; j < screens.size(); ++j) {
            const QRect rect = screens[j]->geometry();
            const int degrees = screens[j]->angleBetween(screens[j]->nativeOrientation(), screens[j]->orientation());
            out << "      output " << j << ": pos={" << rect.x() << "," << rect.y() << "}, size={" << rect.width()
                << "," << rect.height() << "}, rotation degrees =" << degrees << "\r\n";
        }
    }
    gs_adapter_list_free(&list);
}

} // namespace

bool tvc_contactus_write_report(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        tvc_info(false, "main/contactus", __FILE__, __LINE__, 0, "write userinfo to local file failed");
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    writeBaseInfo(out);
    // libobs's sections only while it runs: its queries read its core record.
    const bool running = obs_initialized();
    if (running) {
        writeScenes(out);
        writeMixer(out);
        writeDevices(out);
    }
    writeHardware(out);
    if (running) {
        obs_enter_graphics();
        if (gs_get_context())
            writeAdapters(out);
        obs_leave_graphics();
    }
    out.flush();
    return file.error() == QFile::NoError;
}

int tvc_contactus_send_email(const QString &replyEmail, const QString &question, const QList<QFileInfo> &files)
{
    tvc_debug(false, "main/contactus", __FILE__, __LINE__, 0, "request contactus send email api");
    int result = 1;
    const QString address = tvc_account_url("CONTACT_SEND_EMAIL_URL_ACT");
    if (address.isEmpty()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "no contact address in the service settings");
        return 2;
    }
    QStringList paths;
    for (const QFileInfo &file : files)
        paths.append(file.absoluteFilePath());
    QEventLoop loop;
    tvc::http::Request request;
    request.method(tvc::http::Method::Post)
        .hmacUrl(QUrl(address), tvc_account_gateway_key())
        .form(QStringLiteral("attachedFiles"), paths, true)
        .form(QStringLiteral("replyEmailAddress"), replyEmail)
        .form(QStringLiteral("question"), question)
        .workInMainThread()
        .receiver(&loop)
        .okResult([&](const tvc::http::Reply &) {
            tvc_info(false, kModule, __FILE__, __LINE__, 0, "request contact us success");
            loop.quit();
        })
        .failResult([&](const tvc::http::Reply &reply) {
            QVariant value;
            tvc_json_bytes_find_value(reply.data(), QStringLiteral("code"), value);
            const int code = value.toInt();
            result = code == 1001 ? 3 : code == 1203 ? 4 : code == 1200 ? 5 : 2;
            tvc_error(false, kModule, __FILE__, __LINE__, 2, "contact send email failed, code: %d, statusCode = %d", code,
                      reply.statusCode());
            loop.quit();
        });
    tvc::http::request(request);
    loop.exec();
    return result;
}
