#pragma once
// The platforms' sign-ins as the frontend library keeps them: the description each login plug-in
// registers (TVCLoginInfo), the registry, the sign-in runs, the modal sign-in browser, the token and
// code of a redirect, and the sign-in pages' service settings.

#include "frontkit-browser.h"
#include "frontkit_global.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <util/config-file.h>

#include <functional>
#include <map>
#include <string>

class QWidget;
// frontkit-callbacks.h, which includes this header through frontkit.h.
struct ZorbiNotice;

// One platform's sign-in, registered by its login plug-in, which keeps owning it.
class FRONTKIT_API TVCLoginInfo {
public:
    // What a sign-in is asked for.
    enum UseFor {
        UseForAccount = 1, // the maker's own account through the platform
        UseForChannel = 2, // a channel of the platform, when it is added
        UseForOther = 3,
        UseForStore = 4, // the shopping-live store sign-in of the product dialog
    };
    enum ImplementType {
        ImplementSync = 0,  // loginWithAccount returns when the sign-in has ended
        ImplementAsync = 1, // loginWithAccountAsync returns at once and answers later
    };
    enum ChannelSupport {
        ChannelSupportNone = 0,
        ChannelSupportMultiple = 1, // the account holds several channels (pages, groups)
        ChannelSupportSingle = 2,
    };
    using LoginCallback = std::function<void(bool succeeded, const QJsonObject &result)>;

    // The slots in this order.
    virtual ~TVCLoginInfo();
    virtual int type() const = 0;
    virtual int id() const = 0;
    virtual QString name() const = 0;
    // kind 1: a picture among the program's resources; kind 2: a file of the plug-in's data
    // folder. "" for other kinds or no picture.
    virtual QString icon(int kind) const = 0;
    virtual ChannelSupport channelSupport() const;
    virtual ImplementType loginWithAccountImplementType() const;
    // Base: no sign-in (false).
    virtual bool loginWithAccount(QJsonObject &result, UseFor purpose, QWidget *parent) const;
    // Base: loginWithAccount, then done with its outcome.
    virtual void loginWithAccountAsync(const LoginCallback &done, UseFor purpose, QWidget *parent) const;
    virtual QString rtmpUrl() const;
    virtual bool rtmpView(QJsonObject &result, UseFor purpose, QWidget *parent) const;

    TVCLoginInfo(const TVCLoginInfo &) = delete;
    TVCLoginInfo &operator=(const TVCLoginInfo &) = delete;

protected:
    TVCLoginInfo();
};

// The registry (the studio's object holds it): false without the studio, for null, or for an
// object registered already.
FRONTKIT_API bool tvc_register_login_info(TVCLoginInfo *info);
FRONTKIT_API void tvc_unregister_login_info(TVCLoginInfo *info);
FRONTKIT_API int tvc_get_login_info_count();
FRONTKIT_API TVCLoginInfo *tvc_get_login_info(int index);
// The registered sign-in whose name is the platform's (case-insensitive); null when none is.
FRONTKIT_API TVCLoginInfo *tvc_find_login_info(const QString &platform);

// Runs the platform's sign-in for the purpose: synchronous ones before this returns, the
// asynchronous one later; done is called exactly once. Without a registered sign-in the user is
// told by a toast, done gets false and an empty object, and false comes back.
FRONTKIT_API bool tvc_login_async(const TVCLoginInfo::LoginCallback &done, const QString &platform,
                                  TVCLoginInfo::UseFor purpose, QWidget *parent);

// The modal sign-in browser: the check sees every page the browser reaches (and every app link
// a page asks for, which is never followed), with the page's cookies when readCookies is set.
// False when the check failed it, the user closed it, or there is no browser.
FRONTKIT_API bool tvc_browser_view(QJsonObject &result, const QUrl &url,
                                   const std::map<std::string, std::string> &headers, const QString &name,
                                   const TVCResultCheckingCallback &check, QWidget *parent, bool readCookies);
// The same with a start-up script for the pages.
FRONTKIT_API bool tvc_browser_view(QJsonObject &result, const QUrl &url,
                                   const std::map<std::string, std::string> &headers, const QString &name,
                                   const std::string &script, const TVCResultCheckingCallback &check,
                                   QWidget *parent, bool readCookies);

// "access_token" of a redirect address, from its fragment or else its query, decoded; "" when absent.
FRONTKIT_API QString tvc_get_oauth_token_from_url(const QString &url);
// "code" of a redirect address, from its query or else its fragment, decoded; "" when absent.
FRONTKIT_API QString tvc_get_code_from_url(const QString &url);
// The address without query and fragment, as log lines show addresses.
FRONTKIT_API QString tvc_url_for_log(const QString &url);

// Through the studio's object: the video service's notice record, a warning alert with two
// texts of the program's locale (returns the button), and the main window raised.
FRONTKIT_API ZorbiNotice tvc_get_zorbi_notice();
FRONTKIT_API int tvc_alert_warning(const char *titleKey, const char *messageKey);
FRONTKIT_API void tvc_singleton_wakeup();
// The program's global configuration ("global.ini"); null without the studio.
FRONTKIT_API config_t *tvc_get_global_config();

// Tells the user that the feature's service is not set up (a toast and a log line): which keys
// of [Services] are empty, and in which file.
FRONTKIT_API void tvc_notify_service_not_configured(const QString &feature, const QStringList &keys);

// The sign-in pages, client ids and redirects, settings of [Services] in "services.ini" (keys in
// the comments); "" when not configured.
namespace TVCNetUrlValues {
FRONTKIT_API QString CHANNEL_KELTOTV_LOGIN_ACT();       // KeltoTvLoginUrl
FRONTKIT_API QString CHANNEL_ZORBI_LOGIN_ACT();         // ZorbiLoginUrl
FRONTKIT_API QString TWITCH_OAUTH_ACT();                // TwitchOAuthAddress, no trailing "/"
FRONTKIT_API QString TWITCH_REDIRECT_URI_ACT();         // TwitchRedirectUri
FRONTKIT_API QString CHANNEL_CIRKLO_LOGIN_ACT();        // CirkloLoginUrl, "%1" client id, "%2" redirect
FRONTKIT_API QString CHANNEL_CIRKLO_ID_ACT();           // CirkloClientId
FRONTKIT_API QString CHANNEL_CIRKLO_REDIRECTURL_ACT();  // CirkloRedirectUrl
FRONTKIT_API QString FACEBOOK_OAUTH_ACT();              // FacebookOAuthAddress, no trailing "/"
FRONTKIT_API QString CHANNEL_FACEBOOK_CLIENT_ID_ACT();  // FacebookClientId
FRONTKIT_API QString CHANNEL_FACEBOOK_REDIRECTURL_ACT(); // FacebookRedirectUrl
FRONTKIT_API QString CHANNEL_FACEBOOK_SECRET_ACT();     // FacebookClientSecret
FRONTKIT_API QString FACEBOOK_GRAPH_ACT();              // FacebookGraphAddress, no trailing "/"
FRONTKIT_API QString GOOGLE_ACCOUNTS_ACT();             // GoogleAccountsAddress, no trailing "/"
FRONTKIT_API QString YOUTUBE_SCOPE_ACT();               // YoutubeScope
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_KELTO_LOGIN_ACT();  // KeltoShoppingLoginUrl
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_STALLO_LOGIN_ACT(); // KeltoShoppingStoreLoginUrl, "%1" device id
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_GET_STORE_LOGIN_ACT(); // KeltoShoppingStoreLoginApi, "%1" gateway
// The hosts whose pages may end a shopping-live sign-in through an app link, comma-separated.
FRONTKIT_API QString CHANNEL_KELTO_SHOPPING_LIVE_SIGN_IN_HOSTS_ACT(); // KeltoShoppingSignInHosts
} // namespace TVCNetUrlValues

FRONTKIT_API QString CHANNEL_AFREECA_LOGIN();       // AfreecaLoginUrl
FRONTKIT_API QString CHANNEL_AFREECA_REDIRECTURL(); // AfreecaRedirectUrl
