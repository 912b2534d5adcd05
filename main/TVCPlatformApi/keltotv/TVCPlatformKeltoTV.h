#pragma once
// The platform of one channel of the maker's TV service ("KELTO TV", type 5): its request layer,
// its sign-in and the account's data. One sign-in of the service serves every TV channel object
// of the account: the object that refreshed last holds the token and the user data.
//
// The request layer (TVCPlatformKeltoTV_Requests.cpp) signs every URL with the gateway key, sends
// the channel's login cookies, turns failures into one service code with its alert, and delivers
// every result on the main thread while the platform (and the caller's receiver) still exist.

#include "TVCPlatformBase.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class TVCPlatformKeltoTV : public TVCPlatformBase {
    Q_OBJECT

public:
    // One live as the dialog and the requests see it.
    struct LiveInfo {
        bool isScheduled = false;
        bool isRehearsal = false;
        int liveNo = -1;
        int oliveId = -1;
        qint64 startDate = 0; // milliseconds since the epoch
        qint64 endDate = 0;
        QString title;
        QString status;
        QString channelId;
        QString categoryCode;
        QString openYn;
        QString notice;
        QString thumbnailImageUrl;
        QString thumbnailPath; // the local image file
    };

    // What the service answered for the live created or opened.
    struct OpenedLiveInfo {
        bool manager = false;
        int liveId = -1;
        qint64 likeCount = 0;
        qint64 pv = 0;
        qint64 commentCount = 0;
        QString ticketId;
        QString objectId;
        QString templateId;
        QString groupId;
        QString idNo;
        QString pcLiveUrl;
        QString mobileLiveUrl;
    };

    // The sign-in token, one for the program, kept in "KeltoTVToken" of the cookie configuration
    // with its two texts protected for the user.
    struct Token {
        Token() = default;
        // A token reply: "expires_in" counts only as a text of digits.
        explicit Token(const QJsonObject &reply);
        void load();
        // Without a Secret Service nothing is kept (logged once): the token lasts the run.
        void save() const;
        static void remove();

        QString accessToken;
        QString refreshToken;
        QString tokenType;
        qint64 expiresIn = 0;
    };

    // A JSON request's address and how the library logs and aborts it.
    struct RequestUrl {
        QUrl url;
        QString logUrl; // shown in place of the URL; empty: the URL without its query
        bool allowAbort = true;
    };

    // Redirects of the authorize page followed before the sign-in gives up.
    static constexpr int kMaxAuthorizeHops = 10;

    using OkCallback = std::function<void(const QJsonDocument &)>;
    using FailCallback = std::function<void(bool tokenExpired, int code)>;
    using RawCallback = std::function<void(bool ok, QNetworkReply::NetworkError error, const QByteArray &body)>;
    using DownloadCallback = std::function<void(const QList<QPair<bool, QString>> &files)>;
    using CodeCallback = std::function<void(bool ok, QNetworkReply::NetworkError error, const QString &code)>;
    using TokenCallback = std::function<void(bool ok, QNetworkReply::NetworkError error)>;
    using ResultCallback = std::function<void(bool ok, int code)>;

    TVCPlatformKeltoTV();
    ~TVCPlatformKeltoTV() override;

    int getServiceType() const override { return 5; }

    // The codes whose message the request layer has shown already.
    static bool isServiceErrorHandled(int code);
    // Name and value pairs of a cookie text, one pair a line.
    static QMap<QString, QString> parseCookies(const QString &text);

    // ---- the request layer and the sign-in (TVCPlatformKeltoTV_Requests.cpp)
    void getJson(const RequestUrl &url, const char *logName, const OkCallback &ok, const FailCallback &fail,
                 QObject *receiver, int otherTextKind, const QVariantMap &headers, bool notifyExpired, bool showAlert,
                 bool alertOther);
    void postJson(const RequestUrl &url, const QJsonObject &body, const char *logName, const OkCallback &ok,
                  const FailCallback &fail, QObject *receiver, int otherTextKind, const QVariantMap &headers,
                  bool notifyExpired, bool showAlert, bool alertOther);
    void requestRaw(const QString &url, const char *logName, const RawCallback &callback, const QVariantMap &query);
    void downloadImages(const QStringList &urls, QObject *receiver, const DownloadCallback &callback);
    void handleFailedReply(const char *logName, const QJsonDocument &body, const FailCallback &fail, QObject *receiver,
                           int networkError, int statusCode, bool notifyExpired, bool showAlert, bool alertOther,
                           int otherTextKind);
    int handleServiceError(bool &tokenExpired, QObject *receiver, int networkError, int statusCode, int code,
                           bool notifyExpired, bool showAlert, bool alertOther, int otherTextKind);
    void onTokenExpired(bool notifyExpired, bool showAlert);
    void requestToken(const TokenCallback &callback);
    // hop counts the redirects followed so far.
    void requestCode(const CodeCallback &callback, const QString &url, bool follow, int hop = 0);
    void requestTokenByCode(const QString &code, const TokenCallback &callback);
    void onTokenReply(bool ok, QNetworkReply::NetworkError error, const QByteArray &body, const TokenCallback &callback);
    QString getDisplayName() const;
    QString getSubChannelId() const;
    static QString stringOrNull(const QString &text);
    static bool isBlank(const QString &text);

    // ---- the account (TVCPlatformKeltoTV_Account.cpp)
    // One record per channel of the account, or the refreshed record with its status changed.
    void getChannelList(const QString &platformName, const QVariantMap &record,
                        const std::function<void(const QList<QVariantMap> &)> &callback, bool clearLiveInformation);
    void getUserInfo(const std::function<void(bool)> &callback);
    void getLiveCommentOptions(const ResultCallback &callback);
    void uploadImage(const QString &path, const std::function<void(bool ok, const QString &imageUrl)> &callback);
    LiveInfo &getNewLiveInfo();
    // Null when no entry has the id (the first of several).
    const LiveInfo *findLiveInfo(int oliveId) const;
    LiveInfo getSelectedLiveInfo();
    LiveInfo &resetPrepareLiveInfo();
    LiveInfo &getPrepareLiveInfo();
    OpenedLiveInfo &getOpenedLiveInfo();
    int getOpenedLiveId() const;
    void clearLiveInfo();
    void setDefaultTitle();

    // ---- the state of the object
    bool isAccountSource = false;
    Token token;
    QString nickName;
    QString headImageUrl;
    int selectedLiveId = -1;
    LiveInfo newLiveInfo;
    QList<LiveInfo> liveInfos;
    std::unique_ptr<LiveInfo> prepareLiveInfo;
    std::unique_ptr<OpenedLiveInfo> openedLiveInfo;

signals:
    void closeDialogByExpired();
    void apiRequestFailed(bool tokenExpired);

private:
    void onChannelsRead(const QString &platformName, const QVariantMap &record, const QJsonArray &meta,
                        const std::function<void(const QList<QVariantMap> &)> &callback);
    // Posts the call to the main thread while the platform and the receiver (when set) exist,
    // tested again when it runs.
    void post(QObject *receiver, const std::function<void()> &call);
    // The JSON requests' common part; body is sent only by a POST.
    void sendJson(bool post, const RequestUrl &url, const QJsonObject &body, const char *logName, const OkCallback &ok,
                  const FailCallback &fail, QObject *receiver, int otherTextKind, const QVariantMap &headers,
                  bool notifyExpired, bool showAlert, bool alertOther);
    void showWarning(const QString &message);
};

// The sign-in's reading of the authorize page: the address of its first
// "location.replace(...)", and the "code" of a redirect address.
bool findLocationReplaceUrl(const QByteArray &body, QString &url);
QString getCodeFromUrl(const QString &url);
