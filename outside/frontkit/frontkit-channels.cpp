#include "frontkit-channels.h"
#include "frontkit.h"
#include "frontkit-callbacks.h"
#include "frontkit-login.h"
#include "frontkit_p.h"

#include "tracelog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <memory>
#include <mutex>

namespace {

std::mutex g_mutex;
QSet<QString> g_reportedKeys;
QHash<QString, tvc_channel_login_func> g_logins;

} // namespace

using frontkit_detail::addressOf;
using frontkit_detail::settingOf;

QString tvc_get_service_value(const QString &key)
{
    const QString value = tvc_get_service_setting(key);
    if (value.isEmpty()) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_reportedKeys.contains(key)) {
            g_reportedKeys.insert(key);
            tvc_warn(false, "frontkit", __FILE__, __LINE__, 1,
                     "service not configured: [Services] %s is empty in services.ini", key.toUtf8().constData());
        }
    }
    return value;
}

QStringList tvc_missing_service_keys(const QStringList &keys)
{
    QStringList missing;
    for (const QString &key : keys)
        if (tvc_get_service_value(key).isEmpty())
            missing.append(key);
    return missing;
}

namespace TVCNetUrlValues {
QString TVC_PC_HMAC_KEY_ACT() { return settingOf("TVC_PC_HMAC_KEY_ACT"); }
QString TALVO_API_BASE_ACT() { return settingOf("TALVO_API_BASE_ACT"); }
QString TVC_RTMP_ADD_ACT() { return settingOf("TVC_RTMP_ADD_ACT"); }
QString TVC_RTMP_LIST_ACT() { return settingOf("TVC_RTMP_LIST_ACT"); }
QString TVC_RTMP_MODIFY_ACT() { return settingOf("TVC_RTMP_MODIFY_ACT"); }
QString TVC_RTMP_DELETE_ACT() { return settingOf("TVC_RTMP_DELETE_ACT"); }
QString TWITCH_CLIENT_ID_ACT() { return settingOf("TwitchClientId"); }
QString YOUTUBE_CLIENT_ID_ACT() { return settingOf("YoutubeClientId"); }
QString YOUTUBE_CLIENT_KEY_ACT() { return settingOf("YoutubeClientKey"); }
QString MQTT_SERVER_ACT() { return settingOf("MqttServer"); }
QString MQTT_SERVER_PW_ACT() { return settingOf("MqttServerPassword"); }
QString g_streamKeyTalvoHelperKr_ACT() { return settingOf("StreamKeyHelperKrUrl"); }
QString g_streamKeyTalvoHelperEn_ACT() { return settingOf("StreamKeyHelperEnUrl"); }
QString TWITCH_API_ACT() { return addressOf("TwitchApiAddress"); }
QString TWITCH_SITE_ACT() { return addressOf("TwitchSiteAddress"); }
QString TWITCH_INGEST_ACT() { return addressOf("TwitchIngestAddress"); }
QString GOOGLE_OAUTH_ACT() { return addressOf("GoogleOAuthAddress"); }
QString YOUTUBE_API_ACT() { return addressOf("YoutubeApiAddress"); }
QString YOUTUBE_SITE_ACT() { return addressOf("YoutubeSiteAddress"); }
QString YOUTUBE_LIVE_DASHBOARD_ACT() { return settingOf("YoutubeLiveDashboardUrl"); }
QString GIPHY_MEDIA_ACT() { return addressOf("GiphyMediaAddress"); }
} // namespace TVCNetUrlValues

namespace {

QString below(const QString &base, const char *path)
{
    return base.isEmpty() ? base : base + QLatin1String(path);
}

} // namespace

QString g_tvcYoutubeAPIHost()
{
    return below(TVCNetUrlValues::YOUTUBE_API_ACT(), "/youtube/v3");
}

QString g_tvcYoutubeAPIHostV4()
{
    return below(TVCNetUrlValues::GOOGLE_OAUTH_ACT(), "/oauth2/v4");
}

QString g_tvcGoogleApiHost()
{
    return TVCNetUrlValues::YOUTUBE_API_ACT();
}

QString g_tvcYoutubeShareUrl()
{
    return settingOf("YoutubeShareUrl");
}

QString g_tvcYoutubeStudioManagerUrl()
{
    return settingOf("YoutubeStudioManagerUrl");
}

QString g_exclusiveRtmpUrl()
{
    return settingOf("ExclusiveRtmpUrl");
}

QString g_tvcTwitchChatUrl()
{
    return settingOf("TwitchChatUrl");
}

QString g_tvcYoutubeChatRemoteUrl()
{
    return settingOf("YoutubeChatRemoteUrl");
}

bool tvc_get_network_state()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return !c || c->tvc_get_network_state();
}

void tvc_http_request_head(QMap<QString, QVariant> &headers, bool withLanguage)
{
    if (tvc_get_talvo_token().isEmpty()) {
        headers.clear();
        return;
    }
    const QMap<QString, QVariant> defaults = tvc_http_request_default_headers(withLanguage);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        headers.insert(it.key(), it.value());
}

QByteArray tvc_get_talvo_cookie()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_get_talvo_cookie_value() : QByteArray();
}

void tvc_frontend_add_event_callback(int event, tvc_frontend_event_cb callback, void *context)
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_frontend_add_event_callback(event, callback, context);
}

void tvc_frontend_remove_event_callback(int event, tvc_frontend_event_cb callback, void *context)
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_frontend_remove_event_callback(event, callback, context);
}

void tvc_frontend_raise_event(int event, const QList<QVariant> &params)
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_on_event(event, params);
}

void tvc_register_channel_login(const QString &platform, const tvc_channel_login_func &login)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (login)
        g_logins.insert(platform.toUpper(), login);
    else
        g_logins.remove(platform.toUpper());
}

bool tvc_channel_login_async(const tvc_channel_login_cb &callback, const QString &platform, QWidget *parent)
{
    tvc_channel_login_func login;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        login = g_logins.value(platform.toUpper());
    }
    // Without a function of its own the platform's login plug-in signs in, for a channel.
    if (!login)
        return tvc_login_async(callback, platform, TVCLoginInfo::UseForChannel, parent);
    login(frontkit_detail::answerOnce(callback), parent);
    return true;
}

QWidget *tvc_get_main_view()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    return c ? c->tvc_get_main_view() : nullptr;
}

QString tvc_get_current_language()
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    const QString language = c ? c->tvc_get_current_language() : QString();
    return language.isEmpty() ? QStringLiteral("en-US") : language;
}

QString tvc_get_current_language_short_str()
{
    return tvc_get_current_language().section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
}

bool tvc_is_match_current_language(const QString &language)
{
    QString wanted = language;
    wanted.replace(QLatin1Char('_'), QLatin1Char('-'));
    return wanted.compare(tvc_get_current_language(), Qt::CaseInsensitive) == 0
           || wanted.compare(tvc_get_current_language_short_str(), Qt::CaseInsensitive) == 0;
}

bool tvc_is_match_current_language(QLocale::Language language)
{
    const QString current = tvc_get_current_language();
    return !current.isEmpty() && QLocale(QString(current).replace(QLatin1Char('-'), QLatin1Char('_'))).language() == language;
}

QString tvc_get_current_accept_language()
{
    const QString language = tvc_get_current_language();
    const QString shortForm = tvc_get_current_language_short_str();
    if (language.compare(shortForm, Qt::CaseInsensitive) == 0)
        return shortForm;
    return language + QLatin1Char(',') + shortForm + QStringLiteral(";q=0.9");
}

QString tvc_basic_config_get_string(const char *section, const char *key, const QString &defaultValue)
{
    tvc_frontend_callbacks *c = tvc_frontend_get_callbacks();
    const char *value = c ? c->tvc_profile_config_get_string(section, key) : nullptr;
    return value ? QString::fromUtf8(value) : defaultValue;
}

void tvc_get_scene_source_count(int &scenes, int &sources)
{
    scenes = 0;
    sources = 0;
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->tvc_get_scene_source_count(scenes, sources);
}

void tvc_window_right_margin_fit(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    window->move(frame.topLeft());
}

void del_pannel_cookies(const QString &panel)
{
    if (tvc_frontend_callbacks *c = tvc_frontend_get_callbacks())
        c->del_pannel_cookies(panel);
}
