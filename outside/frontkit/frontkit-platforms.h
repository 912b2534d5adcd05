#pragma once
// The service settings of the maker's own platforms (the TV, community and video services):
// their API templates, OAuth clients, keys and web-site addresses, read from [Services] of
// "services.ini" (keys in the comments). An empty value means the service is not configured,
// and the feature that needs it fails with a message that names the key.

#include "frontkit_global.h"

#include <QString>

#include <initializer_list>

// The template with "%1", "%2" ... replaced by the arguments in one pass (an argument's own
// "%n" stays as it is); a placeholder without an argument stays too, so a template may leave
// out the gateway base ("%1") and address a host of its own.
FRONTKIT_API QString tvc_fill_url_template(const QString &pattern, std::initializer_list<QString> arguments);

namespace TVCNetUrlValues {
// ---- the TV service ("%1" the gateway base where a template names it)
FRONTKIT_API QString CHANNEL_KELTOTV_AUTHORIZE_ACT();          // KeltoTvAuthorizeUrl
FRONTKIT_API QString CHANNEL_KELTOTV_AUTHORIZE_REDIRECT_ACT(); // KeltoTvAuthorizeRedirectUrl
FRONTKIT_API QString CHANNEL_KELTOTV_TOKEN_ACT();              // KeltoTvTokenUrl
FRONTKIT_API QString CHANNEL_KELTOTV_GET_AUTH_ACT();           // KeltoTvChannelsUrl
FRONTKIT_API QString CHANNEL_KELTOTV_GET_USERINFO_ACT();       // KeltoTvUserInfoUrl
FRONTKIT_API QString CHANNEL_KELTOTV_COMMENT_OPTIONS_ACT();    // KeltoTvCommentOptionsUrl, "%1" the live id
FRONTKIT_API QString CHANNEL_KELTOTV_GET_LIVES_ACT();          // KeltoTvLivesUrl, "%2" the channel id
FRONTKIT_API QString CHANNEL_KELTOTV_GET_STREAM_INFO_ACT();    // KeltoTvStreamInfoUrl, "%2" the channel id
FRONTKIT_API QString CHANNEL_KELTOTV_QUICK_START_ACT();        // KeltoTvQuickStartUrl, "%2" the channel id
FRONTKIT_API QString CHANNEL_KELTOTV_OPEN_ACT();               // KeltoTvOpenUrl, "%2" the live id
FRONTKIT_API QString CHANNEL_KELTOTV_MODIFY_ACT();             // KeltoTvModifyUrl, "%2" the live id
FRONTKIT_API QString CHANNEL_KELTOTV_CLOSE_ACT();              // KeltoTvCloseUrl, "%2" the live id
FRONTKIT_API QString CHANNEL_KELTOTV_STATUS_ACT();             // KeltoTvStatusUrl, "%2" the live id
FRONTKIT_API QString CHANNEL_KELTOTV_UPLOAD_IMAGE_ACT();       // KeltoTvUploadImageUrl, "%1" the channel id
FRONTKIT_API QString CHANNEL_KELTOTV_DEFAULT_HEAD_IMAGE_URL_ACT(); // KeltoTvDefaultHeadImageUrl
// The OAuth client the TV service issued to the program.
FRONTKIT_API QString CHANNEL_KELTOTV_CLIENT_ID_ACT();     // KeltoTvClientId
FRONTKIT_API QString CHANNEL_KELTOTV_CLIENT_SECRET_ACT(); // KeltoTvClientSecret
// The TV service's public web site, scheme and host only: the chat page's "objectUrl" and the
// user information's "Referer".
FRONTKIT_API QString CHANNEL_KELTOTV_SITE_ACT(); // KeltoTvSiteAddress

// ---- the community service (the client id is CHANNEL_CIRKLO_ID_ACT of frontkit-login.h)
FRONTKIT_API QString CHANNEL_CIRKLO_SECRET_ACT();        // CirkloClientSecret
FRONTKIT_API QString CHANNEL_CIRKLO_AUTH_ACT();          // CirkloTokenUrl, "%1" the sign-in code
FRONTKIT_API QString CHANNEL_CIRKLO_REFRESH_TOKEN_ACT(); // CirkloRefreshTokenUrl, "%1" the refresh token
FRONTKIT_API QString CHANNEL_CIRKLO_CATEGORY_ACT();      // CirkloCommunitiesUrl
FRONTKIT_API QString CHANNEL_CIRKLO_LIVE_CREATE_ACT();   // CirkloLiveCreateUrl
FRONTKIT_API QString CHANNEL_CIRKLO_LIVE_OFF_ACT();      // CirkloLiveOffUrl
FRONTKIT_API QString CHANNEL_CIRKLO_LIVE_STATUS_ACT();   // CirkloLiveStatusUrl

// ---- the video service
FRONTKIT_API QString CHANNEL_ZORBI_SHARE_ACT(); // ZorbiShareUrl, "%1" the video sequence
FRONTKIT_API QString TVC_ZORBI_HMAC_KEY_ACT();  // TVC_ZORBI_HMAC_KEY_ACT
} // namespace TVCNetUrlValues

// The AfreecaTV broadcaster pages: full addresses, "%1" as each comment says.
FRONTKIT_API QString g_tvcAfreecaTVChannelInfo();            // AfreecaTvChannelInfoUrl
FRONTKIT_API QString g_tvcAfreecaTVUserNick();               // AfreecaTvUserNickUrl, "%1" the user id
FRONTKIT_API QString g_tvcAfreecaTVDashboard();              // AfreecaTvDashboardUrl
FRONTKIT_API QString g_tvcAfreecaTVCategories();             // AfreecaTvCategoriesUrl, "%1" "en_US" or "ko_KR"
FRONTKIT_API QString g_tvcAfreecaTVUpdate();                 // AfreecaTvUpdateUrl
FRONTKIT_API QString g_tvcAfreecaTVShareUrl_beforeLive();    // AfreecaTvShareUrlBeforeLive, "%1" the user id
FRONTKIT_API QString g_tvcAfreecaTVShareUrl_living();        // AfreecaTvShareUrlLiving, "%1" the user id
// The host of AfreecaTV's login page (scheme and host); the page itself is "/afreeca/login.php".
FRONTKIT_API QString g_tvcAfreecaTVLoginHost();              // AfreecaTvLoginHost

// The chat widget's object address of the video service.
FRONTKIT_API QString g_tvcZorbiObjectUrl(); // ZorbiObjectUrl
