#pragma once
// The platform of one community of the maker's community service ("CIRKLO", type 6). Every
// community the user may broadcast to is a channel; one sign-in yields all of them. A broadcast is
// a live created in the community when its dialog is confirmed; while it runs the service is asked
// every 10 s whether it still runs it, and it may last two hours at most: a warning at 110
// minutes, the end (or, with other platforms, only this channel dropped) at 120.
//
// Every request carries its values in the URL query; the token and refresh requests authorise
// the client with Basic, the others carry the stored access token. No token, code or secret
// reaches a log line.

#include "TVCPlatformBase.h"
#include "TVCPlatformRequests.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QUrl;

namespace tvc::http {
struct Request;
}

class TVCPlatformCirklo : public TVCPlatformBase {
    Q_OBJECT

public:
    using RecordsCallback = std::function<void(const QList<QVariantMap> &)>;
    // refreshed: a new token was stored.
    using Continuation = std::function<void(bool refreshed)>;

    // Timer lengths, each divided by tvc_platform_timer_ms's setting when it starts; tests
    // shorten them.
    struct Intervals {
        int validateMs = 10000;
        int warningMs = 6600000;
        int limitMs = 7200000;
        int coverTimeoutMs = 15000;
    };
    static Intervals intervals;

    // The live-create reply's result codes.
    static constexpr int kCreated = 1;
    static constexpr int kAlreadyBroadcasting = 60903;
    static constexpr int kNoPermission = 60106;
    // The seconds taken off a reply's "expires_in" before it is stored.
    static constexpr qint64 kExpiryMargin = 1800;

    TVCPlatformCirklo();
    ~TVCPlatformCirklo() override;

    // ---- the adapter
    int getServiceType() const override { return 6; }
    void onPrepareLive(bool value) override;
    void onAllPrepareLive(bool ok) override;
    void onAlLiveStarted(bool started) override;
    void onLiveEnded() override;
    QString getShareUrl() override { return {}; }
    // The base's entries and "liveId", "cirkloKey", "simulcastChannel".
    QJsonObject getLiveStartParams() override;
    // Type 0 never refreshes first, 1 when the stored token runs out, 2 always.
    void refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request, QObject *receiver,
                                   const std::function<void(int status, int error)> &failed) override;

    // ---- the requests (TVCPlatformCirklo_Requests.cpp)
    // The sign-in code exchanged for tokens, then the communities.
    void getCirkloTokenInfo(const QVariantMap &record, const RecordsCallback &callback);
    // One record per community, or the working record with its status changed.
    void getCirkloCategories(const QVariantMap &record, const RecordsCallback &callback);
    void getCirkloRefreshTokenInfo(const Continuation &continuation, bool force);
    // 0 created, 2 refused by the service, or the TVCPlatformApiResult of a failed request.
    void requestLiveStreamKey(const std::function<void(int outcome)> &callback);
    void requesetLiveEnd(const std::function<void()> &callback);
    void checkLiveValidate();
    static TVCPlatformApiResult getApiResult(int statusCode, int networkError);
    void setChannelStatusByResult(TVCPlatformApiResult result);
    void showLiveStreamKeyFailAlert(TVCPlatformApiResult result);
    // Empties the titles of every community platform when clear is set.
    static void clearCirkloTitles(bool clear);
    // The cover saved as "CIRKLO" + the URL's last part in the temporary cache folder.
    static bool downloadCirkloCover(const QString &url, QString &path);
    // What the channel store's refresh runs on this object's thread.
    void refreshChannel(const QVariantMap &record, const RecordsCallback &callback, bool clearLiveInformation);

    // ---- the end of a broadcast by the service or by time
    void onLiveTimeLimitWarning();
    void onLiveTimeLimit();
    void onLiveStoppedByRemote(int resultCode, const QString &message);

    // ---- the state of the object
    QString liveId;
    QList<QVariantMap> results;
    QVariantMap workingRecord;
    bool liveCreated = false;
    QTimer *warningTimer = nullptr;
    QTimer *limitTimer = nullptr;
    QTimer *validateTimer = nullptr;
    // The live's description, UTF-8.
    std::string description;

private:
    // A GET or POST to the main thread with the platform as receiver and frontkit's time-out; an
    // empty address logs its setting and returns false.
    bool baseRequest(tvc::http::Request &request, const QString &url, const char *setting, bool post) const;
    void addBasicAuthorization(const tvc::http::Request &request) const;
    // The stored record of the channel (the working one when the store has none).
    QVariantMap storedRecord() const;
    QString storedToken() const;
    void responseTokenHandler(const RecordsCallback &callback, const QByteArray &body, int statusCode);
    // True when the reply carried a token, which then is stored.
    bool responseRefreshTokenHandler(const QByteArray &body, int statusCode);
    void responseCategoriesHandler(const RecordsCallback &callback, const QByteArray &body, int statusCode);
    void responseStreamLiveKeyHandler(const std::function<void(int)> &callback, const QByteArray &body,
                                      int statusCode);
    // The token members of a token or refresh reply written into the working record.
    bool takeTokens(const QByteArray &body, int statusCode, QVariantMap &tokens);
    void finishWithWorkingRecord(const RecordsCallback &callback);
    void sendLiveStatus(const QUrl &url);
    void createTimer(QTimer *&timer, int ms, void (TVCPlatformCirklo::*slot)());
    void stopLimitTimers();
    void showWarning(QWidget *parent, const char *key);
    bool hasOneActivePlatform() const;
};

// Refreshes the community platform's token (mode 1 always, else only when it runs out) and calls
// back with true once a new token is in the platform's record copy.
void tvc_cirklo_request_refresh_token(TVCPlatformBase *platform, const std::function<void(bool)> &callback, int mode);
