#pragma once
// The maker's TV service for a test, on one loopback HttpTestServer: the sign-in page that sets
// the sign-in cookies, the authorize pages (two "location.replace" hops to the redirect with the
// code), the token, the account's channels and user, each channel's scheduled lives, stream information, quick start and thumbnail upload, and
// a live's open, comment options, status, modify and close. Every service request must be signed
// with the gateway key and carry the sign-in cookies (else 403, or 401 with code 10001); the
// user information needs the site as Referer, the status the live's comment ids as headers.
// nginx-rtmp's on_publish asks onPublishUrl(): the channel's stream key is taken and turns the
// channel's "publishing" true, any other key is refused. Every request is recorded; any path can
// be scripted to fail, and the service can end a running live.

#include "HttpTestServer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tvc::test {

class KeltoTVStandIn {
public:
    static constexpr const char *kClientId = "keltotv-test-client";
    static constexpr const char *kClientSecret = "keltotv-test-secret";
    static constexpr const char *kCode = "keltotv-code-1";
    // The sign-in cookies, as the sign-in leaves them in the record (one a line).
    static constexpr const char *kCookie = "KID_SES=ktv-ses-1\nkid_inf=ktv-inf-1\nKID_AUT=ktv-aut-1";
    static constexpr const char *kNickname = "Kelto Viewer";
    static constexpr const char *kOnPublishPath = "/rtmp/on-publish";
    // The sign-in page: it sets the three sign-in cookies and goes on to "/signed-in".
    static constexpr const char *kSignInPath = "/login";

    enum class Failure {
        None,
        TokenExpired, // 401 {"code":10001}
        NoChannel,    // 403 {"code":10003}
        ServerError,  // 500 {"code":500}
        NotJson,      // 200 with an HTML body
        Stall,        // nothing is answered
    };

    struct Channel {
        QString id;
        QString name;
        // The emblem's path on this server ("/images/a.png"); empty: none.
        QString emblemPath;
    };

    struct ScheduledLive {
        QString channelId;
        int oliveId = 0;
        QString title;
        qint64 startMs = 0; // milliseconds since the epoch
        QString thumbnailPath;
    };

    KeltoTVStandIn();
    ~KeltoTVStandIn();
    KeltoTVStandIn(const KeltoTVStandIn &) = delete;
    KeltoTVStandIn &operator=(const KeltoTVStandIn &) = delete;

    // Listens on a free loopback port; requests are checked against the gateway key.
    bool start(const QByteArray &gatewayKey);
    HttpTestServer &server() { return m_server; }
    QString address() const { return m_server.urlString(QString()); }
    // Where nginx-rtmp's on_publish asks.
    QString onPublishUrl() const { return m_server.urlString(QLatin1String(kOnPublishPath)); }
    // The ingest the stream information gives ("rtmp://127.0.0.1:<port>/live"); each channel
    // streams under its own key.
    void setRtmpBase(const QString &rtmpBase);
    static QString streamKeyOf(const QString &channelId);

    // The KeltoTv... settings (the sign-in page's KeltoTvLoginUrl too) of [Services] in the services.ini at iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The record the TV sign-in leaves in the channel store: "KELTO TV" with the login cookies.
    static QVariantMap signInRecord();

    // ---- what it answers (safe from any thread)
    void setChannels(const QList<Channel> &channels);
    void setScheduledLives(const QList<ScheduledLive> &lives);
    void setFailure(const QByteArray &method, const QByteArray &path, Failure failure);
    void clearFailures();
    // The channel's stream arrives or stops, as on_publish would say.
    void setPublishing(const QString &channelId, bool publishing);
    bool isPublishing(const QString &channelId) const;
    // The service ends the running live: its status then reports "CLOSED".
    void endLiveByService();

    // The live opened or quick-started and not closed yet (0 none), and every live closed.
    int runningLiveId() const;
    QList<int> closedLives() const;
    // Why the last request was refused (signature, cookie, header...); empty when none was.
    QString lastRefusal() const;

    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    QStringList requestLines() const;

private:
    struct Live {
        int id = 0;
        QString channelId;
        QString title;
        bool rehearsal = false;
        bool opened = false;
        bool closed = false;
    };

    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse refuse(const QString &why, int status, int code);
    HttpTestResponse authorizeAnswer(const RecordedRequest &request);
    HttpTestResponse tokenAnswer(const RecordedRequest &request);
    HttpTestResponse onPublishAnswer(const RecordedRequest &request);
    HttpTestResponse channelAnswer(const RecordedRequest &request, const QString &channelId, const QByteArray &what);
    HttpTestResponse liveAnswer(const RecordedRequest &request, int liveId, const QByteArray &what);
    bool knownChannel(const QString &channelId) const;
    QString liveLink(int liveId) const;

    HttpTestServer m_server;
    mutable QMutex m_mutex;
    QByteArray m_key;
    QString m_rtmpBase;
    QList<Channel> m_channels;
    QList<ScheduledLive> m_scheduled;
    QMap<QByteArray, Failure> m_failures;
    QSet<QString> m_publishing;
    QMap<int, Live> m_lives;
    QList<int> m_closed;
    int m_nextLiveId = 9001;
    QString m_accessToken;
    QString m_refusal;
};

} // namespace tvc::test
