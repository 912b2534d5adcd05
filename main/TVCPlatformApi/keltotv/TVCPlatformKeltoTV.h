#pragma once
// The platform of one channel of the maker's TV service ("KELTO TV", type 5). One sign-in of the
// service serves every TV channel object of the account: the object that refreshed last holds the
// token and the user data, the others copy them. A broadcast is a new live, created by a quick
// start while it prepares, or a scheduled one, opened once the service sees the stream arrive;
// while it runs the live's status is polled, and at its end the live is closed on the service.
//
// The request layer (TVCPlatformKeltoTV_Requests.cpp) signs every URL with the gateway key, sends
// the channel's login cookies, turns failures into one service code with its alert, and delivers
// every result on the main thread while the platform (and the caller's receiver) still exist.

#include "TVCPlatformBase.h"
#include "TVCPlatformRequests.h"
#include "live-objects.h"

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
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QWidget;

class TVCPlatformKeltoTV : public TVCPlatformBase {
    Q_OBJECT

public:
    // One live as the dialog and the requests see it.
    struct LiveInfo {
        LiveInfo() = default;
        // An entry of a schedule list's "meta".
        explicit LiveInfo(const QJsonObject &object);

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
        // The chat ids of a comment-options object.
        void readCommentOptions(const QJsonObject &options);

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

    // Timer lengths, each divided by tvc_platform_timer_ms's setting when it starts; tests
    // shorten them.
    struct Intervals {
        int statusPollMs = 5000;
        int publishingRetryMs = 5000;
    };
    static Intervals intervals;
    // The number of publishing retries after the first check.
    static constexpr int kMaxPublishingRetries = 15;
    // Redirects of the authorize page followed before the sign-in gives up.
    static constexpr int kMaxAuthorizeHops = 10;
    // The code of a request whose address is not configured: its message named the setting.
    static constexpr int kNotConfiguredCode = -10002;

    using OkCallback = std::function<void(const QJsonDocument &)>;
    using FailCallback = std::function<void(bool tokenExpired, int code)>;
    using RawCallback = std::function<void(bool ok, QNetworkReply::NetworkError error, const QByteArray &body)>;
    using DownloadCallback = std::function<void(const QList<QPair<bool, QString>> &files)>;
    using CodeCallback = std::function<void(bool ok, QNetworkReply::NetworkError error, const QString &code)>;
    using TokenCallback = std::function<void(bool ok, QNetworkReply::NetworkError error)>;
    using ResultCallback = std::function<void(bool ok, int code)>;
    using ListCallback = std::function<void(bool ok, const QList<LiveInfo> &list)>;
    using CodeListCallback = std::function<void(bool ok, int code, const QList<LiveInfo> &list)>;
    using StreamCallback = std::function<void(bool ok, bool publishing, int code)>;
    using StatusCallback = std::function<void(bool ok, qint64 pv, qint64 likeCount, qint64 commentCount, bool closed)>;

    TVCPlatformKeltoTV();
    ~TVCPlatformKeltoTV() override;

    // ---- the adapter (TVCPlatformKeltoTV.cpp)
    int getServiceType() const override { return 5; }
    bool isSupportChatWrite() override { return true; }
    void onActive() override;
    void onPrepareLive(bool value) override;
    void onAllPrepareLive(bool ok) override;
    void onLiveStarted(bool value) override;
    void onAlLiveStarted(bool value) override { Q_UNUSED(value) }
    void onLiveEnded() override;
    void onMqttStatusChanged(int status) override;
    QString getShareUrl() override;
    // Only the chat window's local pages receive these (the web-chat bridge), and no log line.
    QJsonObject getWebChatParams() override;
    QJsonObject getLiveStartParams() override;
    QMap<QString, QString> getDirectEndParams() const override;
    void onInitDataChanged() override;
    bool isMqttChatCanShow(const QJsonObject &item) override;
    void fillScheduleList() override;
    void updateScheduleList() override;

    // The stored record copied in, then the dialog run modally: 1 accepted.
    int showLiveInfo(QWidget *parent);
    void clearLive();
    bool isRehearsal() const;
    bool isSelectedLiveChanged(int liveId);
    bool isLiveInfoModified(int liveId, const QString &title, const QString &thumbnailPath);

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

    // ---- the live lifecycle (TVCPlatformKeltoTV_Lives.cpp)
    // "fromDate" and "toDate": the wall-clock time of UTC+9 around nowSecs, with "+09:00".
    static QPair<QString, QString> scheduleWindow(qint64 nowSecs, int secondsBefore, int secondsAfter);
    // The coordinator's schedule list stays reachable beside the requests' forms.
    using TVCPlatformBase::getScheduleList;
    void getScheduleList(const ListCallback &callback, QObject *receiver, bool showAlert, bool alertOther,
                         bool notifyExpired);
    void getScheduleList(const CodeListCallback &callback, QObject *receiver, bool showAlert, bool alertOther,
                         bool notifyExpired);
    void getScheduleList(int secondsBefore, int secondsAfter, const ListCallback &callback, QObject *receiver,
                         bool showAlert, bool alertOther, bool notifyExpired);
    void checkScheduleLiveValid(int oliveId, const std::function<void(bool ok, bool valid)> &callback);
    void showScheduleLiveNotice(const LiveInfo &entry);
    void saveLiveInfo(const QList<LiveInfo> &list, int oliveId, bool rehearsal, const QString &title,
                      const QString &thumbnailPath, const ResultCallback &callback);
    void getStreamInfo(const StreamCallback &callback, const char *logName, bool alertOther);
    void checkStreamPublishing(const StreamCallback &callback);
    void immediateLive(const ResultCallback &callback, bool share1, bool share2, bool alertOther);
    void quickStart(const ResultCallback &callback, bool share1, bool share2, bool alertOther);
    void startScheduledLive(const ResultCallback &callback, bool share1, bool share2);
    void openWhenPublishing(const ResultCallback &callback, bool share1, bool share2);
    void openLive(const ResultCallback &callback, bool share1, bool share2);
    void modifyLiveInfo(const QString &title, const QString &thumbnailImageUrl,
                        const std::function<void(bool)> &callback);
    void closeLive(const std::function<void(bool)> &callback);
    void getLiveStatus(const StatusCallback &callback);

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
    bool scheduleNoticeShown = false;
    bool liveEndedByRemote = false;
    std::unique_ptr<LiveInfo> prepareLiveInfo;
    std::unique_ptr<OpenedLiveInfo> openedLiveInfo;
    int publishingRetryCount = 0;
    QTimer *publishingRetryTimer = nullptr;
    QTimer *liveStatusTimer = nullptr;

signals:
    void closeDialogByExpired();
    void apiRequestFailed(bool tokenExpired);

public slots:
    void onCheckStatus();
    void onShowScheLiveNotice();

private:
    void onChannelsRead(const QString &platformName, const QVariantMap &record, const QJsonArray &meta,
                        const std::function<void(const QList<QVariantMap> &)> &callback);
    // Posts the call to the main thread while the platform and the receiver (when set) exist,
    // tested again when it runs.
    void post(const tvc::ObjectGuard &receiver, const std::function<void()> &call);
    // The JSON requests' common part; body is sent only by a POST.
    void sendJson(bool post, const RequestUrl &url, const QJsonObject &body, const char *logName, const OkCallback &ok,
                  const FailCallback &fail, QObject *receiver, int otherTextKind, const QVariantMap &headers,
                  bool notifyExpired, bool showAlert, bool alertOther);
    void showWarning(const QString &message);
    // The URL of a template ("%1" the gateway base, "%2" the argument) and its log text, the
    // argument masked when asked; empty when the template's setting is.
    RequestUrl serviceUrl(const QString &pattern, const QString &argument, bool maskArgument, bool allowAbort) const;
    // A request whose template setting is empty: logged and shown (when asked), then fail gets
    // kNotConfiguredCode after the call returned.
    void failNotConfigured(const char *setting, QObject *receiver, bool showAlert, const FailCallback &fail);
    void sendScheduleList(int secondsBefore, int secondsAfter, const CodeListCallback &callback, QObject *receiver,
                          bool showAlert, bool alertOther, bool notifyExpired);
    // The live's two links, the web one also the channel's "share_url".
    void takeLiveLinks(const QJsonObject &link);
    void startStatusPolling();
    void stopTimers();
    void onLiveClosedByService();
};

// The sign-in's reading of the authorize page: the address of its first
// "location.replace(...)", and the "code" of a redirect address.
bool findLocationReplaceUrl(const QByteArray &body, QString &url);
QString getCodeFromUrl(const QString &url);

// The TV channel's dialog over the coordinator's platform object: 1 accepted, 0 otherwise.
int showLiveInfoKeltoTV(const QString &uuid, const QVariantMap &record, QWidget *parent);
