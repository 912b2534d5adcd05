#pragma once
// Twitch for a test: the Helix paths the studio calls (users, channels read and PATCH, stream key,
// category search, streams, videos) and the ingest directory's "/ingests" on one loopback
// HttpTestServer. Helix requests must carry the client id, the Bearer token and the Accept type
// (else 401); every request is recorded. Box art and the avatar are PNGs made here. Any path can
// be scripted to fail.

#include "HttpTestServer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace tvc::test {

class TwitchStandIn {
public:
    static constexpr const char *kClientId = "twitch-test-client";
    static constexpr const char *kToken = "twitch-test-token";
    static constexpr const char *kBroadcasterId = "40713";
    static constexpr const char *kLogin = "tester_tv";
    static constexpr const char *kDisplayName = "TesterTV";
    static constexpr const char *kStreamKey = "live_40713_testkey";
    static constexpr const char *kAccept = "application/vnd.twitchtv.v5+json";

    enum class Failure {
        None,
        BadRequest,   // 400 with an unrelated message
        BannedWords,  // 400 "Status contains banned words."
        Unauthorized, // 401
        Forbidden,    // 403
        Stall,        // the connection stays open and nothing is answered
        NotJson,      // 200 with an HTML body
        ServerError,  // 500
    };

    struct Category {
        QString id;
        QString name;
    };

    TwitchStandIn();
    ~TwitchStandIn();
    TwitchStandIn(const TwitchStandIn &) = delete;
    TwitchStandIn &operator=(const TwitchStandIn &) = delete;

    // Listens on a free loopback port; the ingests' templates are `rtmpBase` + "/{stream_key}"
    // ("rtmp://127.0.0.1:<nginx port>/live"). False when the server does not start.
    bool start(const QString &rtmpBase);
    HttpTestServer &server() { return m_server; }
    // "http://127.0.0.1:<port>", the API and the ingest directory's address alike.
    QString address() const { return m_server.urlString(QString()); }

    // TwitchApiAddress, TwitchIngestAddress, TwitchSiteAddress, TwitchClientId and the sign-in's
    // TwitchOAuthAddress and TwitchRedirectUri of [Services] in the services.ini at iniPath (other
    // keys stay). The sign-in page ("/oauth2/authorize") goes on to the redirect with kToken.
    bool writeServiceSettings(const QString &iniPath) const;
    // The record a Twitch sign-in leaves in the channel store: type 1 "Twitch" with the
    // broadcaster id, language and token, selected and valid.
    static QVariantMap signInRecord(const QString &uuid = QString());

    // ---- what the stand-in answers (safe from any thread)
    void setChannel(const QString &title, const QString &gameName, const QString &language = QStringLiteral("en"));
    QString title() const;
    QString gameId() const;
    void setCategories(const QList<Category> &categories);
    // Ingests of the directory: names and ids; the list is empty at first.
    void setIngests(const QList<QPair<int, QString>> &ingests);
    void setViewers(int viewers, bool live = true);
    void setVideos(const QStringList &urls);
    // Answers of every request to the method and path (no query) fail this way until cleared.
    void setFailure(const QByteArray &method, const QByteArray &path, Failure failure);
    // Also releases every held search.
    void clearFailures();
    // Answers to the category search of exactly this text wait until it is released (or the
    // failures cleared, or the server stopped).
    void holdSearch(const QString &query);
    void releaseSearch(const QString &query);

    // The recorded requests of one path (and method, when given), in order.
    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    // Paths (with the method, "GET /helix/streams") of every request so far.
    QStringList requestLines() const;
    // A small PNG of its own colour per seed; the other stand-ins serve it too.
    static QByteArray png(int seed);

private:
    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse helix(const RecordedRequest &request);
    static HttpTestResponse failureAnswer(Failure failure);

    HttpTestServer m_server;
    QString m_rtmpBase;
    mutable QMutex m_mutex;
    QString m_title;
    QString m_gameName;
    QString m_gameId;
    QString m_language;
    QList<Category> m_categories;
    QList<QPair<int, QString>> m_ingests;
    int m_viewers = 0;
    bool m_live = true;
    QStringList m_videos;
    QMap<QByteArray, Failure> m_failures;
    QMap<QString, std::shared_ptr<std::atomic_bool>> m_searchHolds; // set: released
};

} // namespace tvc::test
