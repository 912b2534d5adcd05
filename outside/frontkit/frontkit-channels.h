#pragma once
// The frontend library's services for the channels and the go-live code: session headers and
// cookie, the platforms' sign-in registry, event callbacks, language and window helpers, and the
// service addresses, client ids and keys, which are settings of [Services] in "services.ini".

#include "frontkit_global.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

// Time limit of downloads from the maker's services, in milliseconds.
constexpr int TALVO_NET_DOWNLOAD_TIMEOUT = 30000;

// A setting of [Services] in "services.ini"; an empty value is logged once per key as not
// configured, so a feature that needs it fails with a clear message.
FRONTKIT_API QString tvc_get_service_value(const QString &key);
// Those of the keys whose [Services] setting is empty, in their order.
FRONTKIT_API QStringList tvc_missing_service_keys(const QStringList &keys);

// Service settings. Each reads its key on every call, so a changed file takes effect at once.
// Templates: "%1" is the API host (the second text of tvc_get_varno_connection), "%2" an rtmpSeq.
namespace TVCNetUrlValues {
// The keys of these six are the constants' own names.
FRONTKIT_API QString TVC_PC_HMAC_KEY_ACT();
FRONTKIT_API QString TALVO_API_BASE_ACT();
FRONTKIT_API QString TVC_RTMP_ADD_ACT();
FRONTKIT_API QString TVC_RTMP_LIST_ACT();
FRONTKIT_API QString TVC_RTMP_MODIFY_ACT();
FRONTKIT_API QString TVC_RTMP_DELETE_ACT();
FRONTKIT_API QString TWITCH_CLIENT_ID_ACT();   // TwitchClientId
FRONTKIT_API QString YOUTUBE_CLIENT_ID_ACT();  // YoutubeClientId
FRONTKIT_API QString YOUTUBE_CLIENT_KEY_ACT(); // YoutubeClientKey
FRONTKIT_API QString MQTT_SERVER_ACT();        // MqttServer
FRONTKIT_API QString MQTT_SERVER_PW_ACT();     // MqttServerPassword
FRONTKIT_API QString g_streamKeyTalvoHelperKr_ACT(); // StreamKeyHelperKrUrl
FRONTKIT_API QString g_streamKeyTalvoHelperEn_ACT(); // StreamKeyHelperEnUrl
// The platforms' own addresses, without a trailing "/".
FRONTKIT_API QString TWITCH_API_ACT();     // TwitchApiAddress
FRONTKIT_API QString TWITCH_SITE_ACT();    // TwitchSiteAddress
FRONTKIT_API QString TWITCH_INGEST_ACT();  // TwitchIngestAddress (the ingest directory)
FRONTKIT_API QString GOOGLE_OAUTH_ACT();   // GoogleOAuthAddress
FRONTKIT_API QString YOUTUBE_API_ACT();    // YoutubeApiAddress
FRONTKIT_API QString YOUTUBE_SITE_ACT();   // YoutubeSiteAddress
FRONTKIT_API QString YOUTUBE_LIVE_DASHBOARD_ACT(); // YoutubeLiveDashboardUrl
// The host of Giphy's sticker files, without a trailing "/".
FRONTKIT_API QString GIPHY_MEDIA_ACT();    // GiphyMediaAddress
} // namespace TVCNetUrlValues

// The YouTube platform's bases, empty while their setting is: the Data API
// ("<YoutubeApiAddress>/youtube/v3"), the token endpoint ("<GoogleOAuthAddress>/oauth2/v4") and the
// host of the thumbnail upload (YoutubeApiAddress, as Google serves both).
FRONTKIT_API QString g_tvcYoutubeAPIHost();
FRONTKIT_API QString g_tvcYoutubeAPIHostV4();
FRONTKIT_API QString g_tvcGoogleApiHost();
FRONTKIT_API QString g_tvcYoutubeShareUrl();         // YoutubeShareUrl ("%1" the broadcast id)
FRONTKIT_API QString g_tvcYoutubeStudioManagerUrl(); // YoutubeStudioManagerUrl ("%1" the broadcast id)

FRONTKIT_API QString g_exclusiveRtmpUrl();        // ExclusiveRtmpUrl (a pattern)
FRONTKIT_API QString g_tvcTwitchChatUrl();        // TwitchChatUrl ("%1")
FRONTKIT_API QString g_tvcYoutubeChatRemoteUrl(); // YoutubeChatRemoteUrl ("%1")

// Whether the network is available; true before the studio's object is registered.
FRONTKIT_API bool tvc_get_network_state();
// Adds the maker API's headers to headers; without a signed-in session the map is emptied, and
// the caller sends nothing.
FRONTKIT_API void tvc_http_request_head(QMap<QString, QVariant> &headers, bool withLanguage);
// The login cookie's bytes; empty without a session.
FRONTKIT_API QByteArray tvc_get_talvo_cookie();

// The callback is a tvc_frontend_event_cb (frontkit-callbacks.h), spelled out here because that
// header includes this one.
FRONTKIT_API void tvc_frontend_add_event_callback(int event, void (*callback)(int, const QList<QVariant> &, void *),
                                                  void *context);
FRONTKIT_API void tvc_frontend_remove_event_callback(int event,
                                                     void (*callback)(int, const QList<QVariant> &, void *),
                                                     void *context);
// Hands the event to every callback registered for it; nothing before the studio's object exists.
FRONTKIT_API void tvc_frontend_raise_event(int event, const QList<QVariant> &params = {});

// A platform's sign-in: runs it with a callback that must be called once with the result.
using tvc_channel_login_cb = std::function<void(bool ok, const QJsonObject &result)>;
using tvc_channel_login_func = std::function<void(const tvc_channel_login_cb &done, QWidget *parent)>;
// Registers (an empty function removes) a sign-in function of a platform, names compared
// case-insensitively; it goes before the platform's login plug-in.
FRONTKIT_API void tvc_register_channel_login(const QString &platform, const tvc_channel_login_func &login);
// Runs the platform's registered function, else its login plug-in's sign-in for a channel
// (tvc_login_async, frontkit-login.h); the callback runs exactly once. Without either, the user
// is told by a toast and the callback gets false and an empty object.
FRONTKIT_API bool tvc_channel_login_async(const tvc_channel_login_cb &callback, const QString &platform,
                                          QWidget *parent);

FRONTKIT_API QWidget *tvc_get_main_view();
// The language as the studio holds it ("en-US"), its short form ("en"), and whether a language
// text names the current language (full or short, case-insensitive).
FRONTKIT_API QString tvc_get_current_language();
FRONTKIT_API QString tvc_get_current_language_short_str();
FRONTKIT_API bool tvc_is_match_current_language(const QString &language);
// Whether the interface language is this language, whatever its region.
FRONTKIT_API bool tvc_is_match_current_language(QLocale::Language language);
// An Accept-Language list of the interface language: "en-US,en;q=0.9" (the short form alone when
// the language has no region).
FRONTKIT_API QString tvc_get_current_accept_language();
// A text of the profile configuration; defaultValue when unset or without a profile.
FRONTKIT_API QString tvc_basic_config_get_string(const char *section, const char *key, const QString &defaultValue);
FRONTKIT_API void tvc_get_scene_source_count(int &scenes, int &sources);
// Moves the window left (and up) as far as needed for it to lie on its screen.
FRONTKIT_API void tvc_window_right_margin_fit(QWidget *window);
FRONTKIT_API void del_pannel_cookies(const QString &panel);
