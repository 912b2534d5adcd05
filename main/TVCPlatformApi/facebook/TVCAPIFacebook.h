#pragma once
// The client of the Facebook Graph API (v13.0): one request per operation, answered through the
// caller's callback on the main thread. A request sent again under the same key aborts the
// earlier one, which then never calls back. No log line holds a token or the client secret.

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace tvc::http {
struct Request;
}
class QJsonObject;
class QWidget;

enum TVCAPIFacebookType {
    TVCAPIFacebookSuccess = 0,
    TVCAPIFacebookFailed,
    TVCAPIFacebookInvalidReply,
    TVCAPIFacebookPermissionDenied,
    TVCAPIFacebookPermissionGranted,
    TVCAPIFacebookTokenExpired,
    TVCAPIFacebookInvalidRequest,
    TVCAPIFacebookRequestPermissionRefused,
    TVCAPIFacebookLivingPermissionRefused,
    TVCAPIFacebookNoLivingPermissions,
    TVCAPIFacebookUpdateFailed,
    TVCAPIFacebookNetworkError,
};

struct FacebookGameInfo {
    QString id;
    QString name;
};

struct FacebookGroupInfo {
    QString id;
    QString name;
    // The group picture's address.
    QString url;
};

struct FacebookPageInfo {
    QString id;
    QString name;
    // The page's own access token.
    QString accessToken;
};

class TVCAPIFacebook : public QObject {
    Q_OBJECT

public:
    enum TVCAPI {
        TVCAPIGetLongLiveUserAccessToken,
        TVCAPIGetUserInfo,
        TVCAPIGetMyGroupListRequest,
        TVCAPIGetMyPageListRequest,
        TVCAPIGetMyGameListRequest,
        TVCAPICheckMyGroupListPermission,
        TVCAPICheckMyPageListPermission,
        TVCAPICheckTimelineLivingPermission,
        TVCAPICheckGroupLivingPermission,
        TVCAPICheckPageLivingPermission,
        TVCAPIStartTimelineLiving,
        TVCAPIStartGroupLiving,
        TVCAPIStartPageLiving,
        TVCAPIGetFacebookItemUserInfo,
        TVCAPIGetLiveVideoStatisticRequest,
        TVCAPIGetLiveVideoTitleDescRequest,
        TVCAPIGetLiveVideoPrivacyRequest,
        TVCAPIUpdateFacebookLiving,
        TVCAPIStopFacebookLiving,
    };
    Q_ENUM(TVCAPI)

    using ResultCallback = std::function<void(TVCAPIFacebookType result)>;
    using UserInfoCallback =
        std::function<void(TVCAPIFacebookType result, const QString &name, const QString &iconPath, const QString &id)>;
    using GroupListCallback = std::function<void(TVCAPIFacebookType result, const QList<FacebookGroupInfo> &list)>;
    using PageListCallback = std::function<void(TVCAPIFacebookType result, const QList<FacebookPageInfo> &list)>;
    using GameListCallback = std::function<void(TVCAPIFacebookType result, const QList<FacebookGameInfo> &list)>;
    using StartCallback = std::function<void(TVCAPIFacebookType result, const QString &streamUrl,
                                             const QString &liveVideoId, const QString &videoId, const QString &shareLink)>;
    using ItemInfoCallback = std::function<void(TVCAPIFacebookType result, const QString &name, const QString &iconPath)>;
    using StatisticCallback = std::function<void(TVCAPIFacebookType result, const QString &status, const QString &liveViews,
                                                 const QString &comments, const QString &reactions)>;
    using TitleDescCallback = std::function<void(TVCAPIFacebookType result, const QString &title, const QString &description)>;
    using PrivacyCallback = std::function<void(TVCAPIFacebookType result, const QString &privacy)>;
    using TokenCallback = std::function<void(TVCAPIFacebookType result, const QString &token)>;

    // Made on first use; deleted when the application quits (a later call makes a new one).
    static TVCAPIFacebook *instance();
    ~TVCAPIFacebook() override;

    void getUserInfo(const UserInfoCallback &callback);
    void getMyGroupListRequest(const GroupListCallback &callback);
    void getMyPageListRequest(const PageListCallback &callback);
    void getMyGameListRequest(const GameListCallback &callback, const QString &keyword);
    // key is one of the three start keys; target "me", a group id or a page id.
    void startLiving(TVCAPI key, const QString &targetId, const QString &privacy, const QString &accessToken,
                     const StartCallback &callback);
    void getFacebookItemUserInfo(const QString &objectId, const ItemInfoCallback &callback);
    void getLiveVideoStatisticRequest(const QString &objectId, const StatisticCallback &callback);
    void getLiveVideoTitleDescRequest(const QString &objectId, const TitleDescCallback &callback);
    void getLiveVideoPrivacyRequest(const QString &objectId, const PrivacyCallback &callback);
    void updateFacebookLiving(const QString &liveVideoId, const QString &privacy, const ResultCallback &callback);
    // Never aborted and never aborts another request; always calls back.
    void stopFacebookLiving(const QString &liveVideoId, const ResultCallback &callback);

    // ---- permissions and the token exchange (TVCAPIFacebook_Permissions.cpp)
    // PermissionGranted when the token carries every permission, else after the user granted
    // them again on the OAuth page (parent of the page); PermissionDenied otherwise.
    void checkPermissions(TVCAPI key, const QStringList &permissions, const ResultCallback &callback, QWidget *parent);
    void checkMyGroupListPermission(const GroupListCallback &callback, QWidget *parent);
    void checkMyPageListPermission(const PageListCallback &callback, QWidget *parent);
    void getLongLiveUserAccessToken(const TokenCallback &callback);

    // ---- the pieces, public for the tests
    static TVCAPIFacebookType getErrorType(TVCAPI key, int statusCode, const QByteArray &body, int networkError);
    static QString apiName(TVCAPI key);
    static QString graphUrl(const QString &relativePath);
    static QString shareLinkFromEmbedHtml(const QJsonObject &reply);
    static QString reauthorizationUrl(const QString &permissions);
    // The URL is the redirect setting's address (scheme, host, port and path).
    static bool isRedirectUrl(const QUrl &url);
    // Every requested permission is a name of the URL's granted scopes, case ignored.
    static bool isRedirectGranted(const QUrl &url, const QStringList &permissions);
    // The running-request table's keys.
    QList<TVCAPI> runningKeys() const;

private:
    TVCAPIFacebook();

    // alive: whether the client and the request's receiver still exist (after a nested wait).
    using ReplyReader = std::function<void(const QJsonObject &object, const std::function<bool()> &alive)>;
    // Sends request under key; a JSON object reply goes to reader, a failure to failed while the
    // bound receiver still exists.
    void startRequest(TVCAPI key, const tvc::http::Request &request, const ReplyReader &reader,
                      const ResultCallback &failed);
    void takeRequest(TVCAPI key);
    void logRequestStart(TVCAPI key, const QString &url, const QString &detail = QString()) const;
    void logRequestSuccess(TVCAPI key, const QString &detail = QString()) const;
    // A Graph GET or POST with the token as "access_token", hidden from every log.
    tvc::http::Request graphRequest(const QString &relativePath, bool post, const QString &token) const;
    // The local file of the picture, or empty when it failed, handed to done on the main thread.
    void downloadImage(const QString &url, const std::function<void(const QString &)> &done);
    // The receiver the next request is bound to: the platform's dialog, else the main window.
    static QObject *currentReceiver();
    TVCAPIFacebookType evaluatePermissions(const QJsonObject &reply, const QStringList &permissions, TVCAPI key,
                                           QWidget *parent);
    bool requestReauthorization(const QStringList &permissions, QWidget *parent);

    QMap<TVCAPI, tvc::http::Request> m_requests;
    // The number of the last request sent under each key.
    QMap<TVCAPI, quint64> m_generations;
};
