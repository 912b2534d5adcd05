#include "frontkit.h"
#include "TVCAlertView.h"

#include "Registry.h"
#include "cmdline.h"
#include "paths.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStyle>
#include <QWidget>

#include <obs.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

std::atomic<tvc_config_path_func_t> g_configPath{nullptr};
std::atomic<bool> g_devServerLoaded{false};
std::mutex g_gccMutex;
QString g_gcc;

} // namespace

void tvc_set_config_path(tvc_config_path_func_t func)
{
    g_configPath = func;
}

QString tvc_get_config_path(const QString &name)
{
    const tvc_config_path_func_t func = g_configPath.load();
    if (!func)
        return {};
    char buf[512];
    if (func(buf, sizeof(buf), name.toUtf8().constData()) <= 0)
        return {};
    return QString::fromUtf8(buf);
}

QMap<QString, QVariant> tvc_http_request_default_headers(bool withLanguage)
{
    QMap<QString, QVariant> headers;
    headers.insert(QStringLiteral("User-Agent"), QStringLiteral("TalvoCast/%1 (Linux)").arg(QLatin1String(tvc_version_text())));
    headers.insert(QStringLiteral("X-Talvo-Version"), QString::fromLatin1(tvc_version_text()));
    headers.insert(QStringLiteral("X-Talvo-Platform"), QStringLiteral("linux"));
    if (withLanguage)
        headers.insert(QStringLiteral("Accept-Language"), tvc_talvo_get_locale());
    return headers;
}

bool tvc_is_dev_server()
{
    return tvc_talvo_is_dev();
}

void tvc_load_dev_server()
{
    g_devServerLoaded = true;
    tvc_info(false, "frontkit", __FILE__, __LINE__, 0, "development server settings loaded");
}

bool tvc_is_dev_server_loaded()
{
    return g_devServerLoaded;
}

QString tvc_get_gcc_data()
{
    {
        std::lock_guard<std::mutex> lock(g_gccMutex);
        if (!g_gcc.isEmpty())
            return g_gcc;
    }
    if (!QCoreApplication::instance())
        return {};
    return tvc_cmdline_get_arg(QCoreApplication::arguments(), QStringLiteral("--gcc=")).value_or(QString());
}

void tvc_set_gcc_data(const QString &gcc)
{
    std::lock_guard<std::mutex> lock(g_gccMutex);
    g_gcc = gcc;
}

void tvc_talvo_change_over_login_view()
{
    tvc_info(false, "frontkit", __FILE__, __LINE__, 0, "change over to the login view: no login view in this program");
}

void tvc_flush_style(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void tvc_flush_style_recursive(QWidget *widget, int depth)
{
    if (!widget)
        return;
    tvc_flush_style(widget);
    if (depth == 0)
        return;
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        tvc_flush_style_recursive(child, depth < 0 ? depth : depth - 1);
}

void tvc_alert_third_party_plugins(const QString &name, QWidget *parent)
{
    TVCAlertView::information(parent, QCoreApplication::translate("frontkit", "Alert.Title"),
                              QCoreApplication::translate("frontkit",
                                                          "\"%1\" is provided by a third-party plug-in.")
                                  .arg(name),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

QWidget *tvc_get_toplevel_view(QWidget *widget)
{
    QWidget *parent = widget ? widget->parentWidget() : nullptr;
    return parent ? parent->window() : nullptr;
}

namespace {
std::mutex g_connectionMutex;
std::function<Connection()> g_connectionSource;
} // namespace

Connection tvc_get_varno_connection()
{
    std::function<Connection()> source;
    {
        std::lock_guard<std::mutex> lock(g_connectionMutex);
        source = g_connectionSource;
    }
    return source ? source() : Connection();
}

void tvc_register_varno_connection(std::function<Connection()> source)
{
    std::lock_guard<std::mutex> lock(g_connectionMutex);
    g_connectionSource = std::move(source);
}

QString tvc_get_service_setting(const QString &key)
{
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    return settings.value(QStringLiteral("Services/") + key).toString();
}

namespace {

struct ItemSearch {
    quint64 address = 0;
    obs_sceneitem_t *found = nullptr;
};

bool findItemAt(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *search = static_cast<ItemSearch *>(param);
    if (reinterpret_cast<quint64>(item) == search->address) {
        obs_sceneitem_addref(item);
        search->found = item;
        return false;
    }
    if (obs_sceneitem_is_group(item))
        obs_scene_enum_items(obs_sceneitem_group_get_scene(item), findItemAt, param);
    return !search->found;
}

} // namespace

obs_sceneitem_t *tvc_get_sceneitem_by_pointer_address(obs_scene_t *scene, quint64 address)
{
    ItemSearch search{address, nullptr};
    if (!address)
        return nullptr;
    if (scene) {
        obs_scene_enum_items(scene, findItemAt, &search);
        return search.found;
    }
    obs_enum_scenes(
        [](void *param, obs_source_t *source) {
            auto *inner = static_cast<ItemSearch *>(param);
            if (obs_scene_t *each = obs_scene_from_source(source))
                obs_scene_enum_items(each, findItemAt, inner);
            return !inner->found;
        },
        &search);
    return search.found;
}

obs_source_t *tvc_get_source_by_name(const char *name)
{
    if (!name || !*name || !obs_initialized())
        return nullptr;
    return obs_get_source_by_name(name);
}

bool tvc_source_support_rnnoise(const char *id)
{
    if (!id)
        return false;
    // The microphone and desktop-audio capture types of this platform.
    static const char *const kTypes[] = {"pulse_input_capture", "pulse_output_capture", "alsa_input_capture"};
    for (const char *type : kTypes)
        if (std::strcmp(id, type) == 0)
            return true;
    return false;
}

OBSDataAutoRelease tvc_get_source_setting(obs_source_t *source)
{
    return OBSDataAutoRelease(source ? obs_source_get_settings(source) : nullptr);
}
