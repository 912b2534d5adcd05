#pragma once
// YouTube for a test, on one loopback HttpTestServer: the Data API paths the studio calls
// ("/youtube/v3/" live broadcasts, live streams, videos, video categories, the signed-in user's
// channel), the thumbnail upload
// ("/upload/youtube/v3/thumbnails/set", the multipart field "name"), Google's consent page
// ("/o/oauth2/v2/auth", straight back to the redirect address with kCode) and token endpoint
// ("/oauth2/v4/token": the code or the refresh token), with a state of broadcasts, streams and videos that the requests change.
// Data API requests must carry "key" (the client secret), a Bearer token it issued and the JSON
// content type (the upload its multipart type); the token endpoint checks its form. Every
// request is recorded. Thumbnails are PNGs made here or the ones uploaded. Any path can be
// scripted to fail with one of YouTube's error bodies, and the token answer can be scripted.

#include "HttpTestServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <tuple>

namespace tvc::test {

class YoutubeStandIn {
public:
    static constexpr const char *kClientId = "yt-test-client.apps.example";
    // Characters that a form or a query must encode.
    static constexpr const char *kClientSecret = "yt-secret+/=&x";
    static constexpr const char *kRefreshToken = "1//yt-refresh+token";
    static constexpr const char *kAccessToken = "ya29.yt-access-0";
    // The code the consent page ("/o/oauth2/v2/auth") sends back to the redirect address.
    static constexpr const char *kCode = "4/yt-code-1";
    static constexpr const char *kChannelTitle = "Tester Channel";
    static constexpr const char *kChannelShareUrl = "https://youtube.example/channel/UCtester";

    enum class Failure {
        None,
        Unauthorized,            // 401
        InvalidGrant,            // 400 {"error": "invalid_grant"}
        LatencyRejected,         // 400 reason invalidLatencyPreferenceOptions
        Forbidden,               // 403 reason forbidden, an unrelated message
        LiveStreamingNotEnabled, // 403 reason liveStreamingNotEnabled
        RedundantTransition,     // 403 "Redundant transition"
        InvalidTransition,       // 403 reason invalidTransition
        BroadcastNotFound,       // 403 "Live broadcast not found"
        LivePermissionBlocked,   // 403 reason livePermissionBlocked
        KidsNotAllowed,          // 403 reason madeForKidsModificationNotAllowed
        NotJson,                 // 200 with an HTML body
        ServerError,             // 500
        Stall,                   // the connection stays open and nothing is answered
    };
    enum class TokenAnswer { Normal, NoExpiresIn, NoAccessToken, NotObject };

    // A broadcast the channel has scheduled on YouTube.
    struct Scheduled {
        Scheduled(const QString &title = QString(), const QDateTime &start = QDateTime()) : title(title), start(start) {}
        QString title;
        QDateTime start;
        QString privacy = QStringLiteral("public");
        QString latency = QStringLiteral("normal");
        bool madeForKids = false;
        bool isDefault = false;
        bool enableAutoStart = true;
        // The bound stream: empty makes one of its own; "-" binds none.
        QString streamId;
        QString categoryId = QStringLiteral("20");
        QString captions = QStringLiteral("closedCaptionsDisabled");
    };

    YoutubeStandIn();
    ~YoutubeStandIn();
    YoutubeStandIn(const YoutubeStandIn &) = delete;
    YoutubeStandIn &operator=(const YoutubeStandIn &) = delete;

    // Listens on a free loopback port; streams ingest at `rtmpBase`
    // ("rtmp://127.0.0.1:<nginx port>/live"). False when the server does not start.
    bool start(const QString &rtmpBase);
    HttpTestServer &server() { return m_server; }
    // "http://127.0.0.1:<port>": the API, upload and token host alike.
    QString address() const { return m_server.urlString(QString()); }

    // YoutubeApiAddress, GoogleOAuthAddress, GoogleAccountsAddress, YoutubeScope, YoutubeClientId,
    // YoutubeClientKey, YoutubeSiteAddress, YoutubeShareUrl and YoutubeStudioManagerUrl of
    // [Services] in the services.ini at iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The record a YouTube sign-in leaves in the channel store: type 1 "YouTube" with the tokens,
    // a token made now that lives an hour, the channel's name and link, selected and valid.
    static QVariantMap signInRecord(const QString &uuid = QString());

    // ---- the state (safe from any thread)
    // Returns the broadcast's id.
    QString addScheduled(const Scheduled &scheduled);
    // A stream of the channel: its id.
    QString addStream(const QString &status = QStringLiteral("ready"), const QString &ingestionType = QStringLiteral("rtmp"));
    void setStreamStatus(const QString &streamId, const QString &status);
    void setLifeCycle(const QString &broadcastId, const QString &status);
    // The broadcast is no longer listed anywhere (the status poll gets no items).
    void removeBroadcast(const QString &broadcastId);
    void setStatistics(int viewers, int likes);
    // (id, title, assignable)
    void setCategories(const QList<std::tuple<QString, QString, bool>> &categories);
    void setFailure(const QByteArray &method, const QByteArray &path, Failure failure);
    void clearFailures();
    void setTokenAnswer(TokenAnswer answer);
    // Latency updates keep the broadcast's latency (YouTube refusing it quietly).
    void ignoreLatencyUpdates(bool ignore);
    // The next request to the path waits that long.
    void delayNext(const QByteArray &method, const QByteArray &path, int ms);

    QJsonObject broadcast(const QString &id) const;
    QJsonObject stream(const QString &id) const;
    QJsonObject video(const QString &id) const;
    QStringList broadcastIds() const;
    // The PNG last uploaded for the video; empty when none.
    QByteArray uploadedThumbnail(const QString &videoId) const;
    int tokensIssued() const;

    // The recorded requests of one path (and method, when given), in order.
    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    // "POST /liveBroadcasts" for the Data API's paths (the "/youtube/v3" left out), the full path
    // for the others; every request so far.
    QStringList requestLines() const;

private:
    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse api(const RecordedRequest &request, const QByteArray &path);
    HttpTestResponse token(const RecordedRequest &request);
    HttpTestResponse upload(const RecordedRequest &request);
    static HttpTestResponse failureAnswer(Failure failure);
    QJsonObject newStream(const QString &status, const QString &ingestionType);
    QJsonObject thumbnailsOf(const QString &id, int version) const;
    QJsonArray itemsOf(const QMap<QString, QJsonObject> &from, const QString &ids) const;
    static QByteArray png(int seed);

    HttpTestServer m_server;
    QString m_rtmpBase;
    mutable QMutex m_mutex;
    QMap<QString, QJsonObject> m_broadcasts;
    QMap<QString, QJsonObject> m_streams;
    QMap<QString, QJsonObject> m_videos;
    QMap<QString, QByteArray> m_thumbnails;
    QMap<QString, int> m_thumbnailVersions;
    QJsonArray m_categories;
    QSet<QString> m_tokens;
    int m_tokensIssued = 0;
    int m_next = 1;
    int m_viewers = 0;
    int m_likes = 0;
    bool m_ignoreLatency = false;
    TokenAnswer m_tokenAnswer = TokenAnswer::Normal;
    QMap<QByteArray, Failure> m_failures;
    QMap<QByteArray, int> m_delays;
};

} // namespace tvc::test
