#pragma once
// The client of the maker's own live service: registers every broadcast, relays or follows it,
// ends it, hands channel changes and tokens of a running live over, and posts the statistics.

#include "Request.h"

class TVCPlatformBase;

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QTimer;
class TVCPlatformBase;

// Adds the login cookie text of the maker's account, then the user's NEO_CHK (a bare value is
// sent under its name).
void tvc_add_login_cookies(const tvc::http::Request &request);

class TVCPlatformTalvo : public QObject {
    Q_OBJECT

public:
    // Created on first use and moved to the main thread; deleted when the application quits.
    static TVCPlatformTalvo *instance();

    // ---- statistics (TVCPlatformTalvo.cpp)
    // A POST with a JSON content type to the status address + path, signed with the gateway key,
    // with the network time-out and both login cookies; not sent. The address is the service
    // setting "StatusAddress"; without it the request has an empty URL.
    tvc::http::Request buildStatusRequest(const QString &path) const;
    // Sends body as UTF-8 to the status address; without a configured address it logs once that
    // the service is not configured and drops the post.
    void postStatus(const QString &path, const QString &body);
    // Posts an action record's JSON text to the action address (TALVO_API_ACTION_ACT); a failure
    // is logged.
    void sendAction(const QString &text);

    // ---- the broadcast (TVCPlatformTalvo_Live.cpp)
    // The current video number as text, empty when not positive.
    QString getVideoSeq() const { return videoSeq > 0 ? QString::number(videoSeq) : QString(); }
    void setVideoSeq(qint64 seq) { videoSeq = static_cast<qint32>(seq); }
    // TALVO_API_BASE_ACT (with the gateway base for "%1") followed by the path.
    static QString buildApiUrl(const QString &path);

    // Ends of the platforms' step chains.
    void onPrepareLive(bool value);
    void onLiveStarted(bool value);
    void onPrepareFinish();
    void onLiveStopped();
    void onLiveEnded();
    // Closes the prepare step towards the coordinator (only in its prepare status).
    void prepareLiveCallback(bool value);

    // "video.title", "video.videoSeq" and "video.channel" of the running broadcast.
    void fillVideoInfo(QJsonObject &json) const;
    std::string getLiveTitle() const;
    // "rate_control" of the profile's streamEncoder.json is "ABR" (any letter case).
    bool isAbrRateControl() const;
    // The parts of publishUrl before and after its last "/"; both empty without one.
    std::string getPublishServer() const;
    std::string getPublishKey() const;

    // ---- channel changes and tokens of a running live (TVCPlatformTalvo_Channels.cpp)
    void onActive(TVCPlatformBase *platform, bool value);
    void notifyActivated(TVCPlatformBase *platform, bool value);
    void onInactive(TVCPlatformBase *platform, bool value);
    void notifyDeactivated(TVCPlatformBase *platform, bool value);
    void requestSimulcastStop(TVCPlatformBase *platform);
    // A platform's token ran out during the live. Platforms whose token cannot be refreshed here
    // are marked expired once per broadcast; the completion (may be empty) gets false.
    // A YouTube token is refreshed (one refresh at a time; a failure marks the channel expired
    // for the rest of the broadcast) and handed to the own service.
    void refreshPlatformToken(TVCPlatformBase *platform, const std::function<void(bool)> &completion);
    // Hands the YouTube channel's token to the own service, refreshed first with force; the
    // completion (may be empty) tells whether the service has it.
    void refreshYoutubeToken(TVCPlatformBase *platform, const std::function<void(bool)> &completion, bool force);
    // "/live/<videoSeq>/token" with the platform's current token, bound to the platform.
    void postPlatformToken(TVCPlatformBase *platform, const std::function<void()> &succeeded,
                           const std::function<void(int status, int error)> &failed);

    // The broadcast's number at the service, 0 when none; the publish address of the stream;
    // the "simulcastSeq" of a direct start.
    qint32 videoSeq = 0;
    std::string publishUrl;
    qint32 directSimulcastSeq = 0;
    // Every 10 s during a direct live (tests shorten it).
    QTimer *heartbeatTimer = nullptr;

private:
    TVCPlatformTalvo();
    ~TVCPlatformTalvo() override;

    // Answered on receiver's thread (none: on the client's worker).
    tvc::http::Request buildLiveRequest(const QString &url, const QObject *receiver) const;
    void requestLiveStart(bool relay);
    void requestDirectStart();
    void onLiveStartReplied(const QJsonObject &answer, bool relay, const QString &url, int status);
    void onLiveStartFailed(int networkError, const QByteArray &body, int status);
    void onSessionExpired();
    void applyLivePlatformList(const QJsonObject &answer);
    void sendHeartbeat();
    void requestLiveEnd(bool relay);
    void sendLiveEnd(qint32 seq, bool relay, const QString &reason, bool resetAfter);
    void endDirectLive();
    void logLiveStartSummary();
    void showAlert(const QString &message);
    void logRequestError(const QString &url, int status, const QByteArray &body);
    void resetTokenStates();

    bool m_notConfiguredLogged = false;
};
