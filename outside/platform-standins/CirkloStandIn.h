#pragma once
// The maker's community service for a test, on one loopback HttpTestServer: the token and
// refresh requests (Basic client authorisation, else 401), the community list, and a live's
// create, end and status (the current access token in the query, else 401). Every request is
// recorded; any path can be scripted to fail, and the host can end a running live.

#include "HttpTestServer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tvc::test {

class CirkloStandIn {
public:
    static constexpr const char *kClientId = "cirklo-test-client";
    static constexpr const char *kClientSecret = "cirklo-test-secret";
    static constexpr const char *kCode = "cirklo-code-1";

    enum class Failure {
        None,
        Unauthorized, // 401
        Forbidden,    // 403
        ServerError,  // 500
        NotJson,      // 200 with an HTML body
        Stall,        // nothing is answered
    };

    struct Community {
        QString name;
        QString key;
        // The cover's path on this server ("/covers/a.png"); empty: no cover.
        QString coverPath;
    };

    CirkloStandIn();
    ~CirkloStandIn();
    CirkloStandIn(const CirkloStandIn &) = delete;
    CirkloStandIn &operator=(const CirkloStandIn &) = delete;

    // Listens on a free loopback port; lives publish to rtmpBase ("rtmp://127.0.0.1:<port>/live").
    bool start(const QString &rtmpBase = QString());
    HttpTestServer &server() { return m_server; }
    QString address() const { return m_server.urlString(QString()); }

    // The client id and secret, the six addresses and the sign-in page's two of [Services] in the
    // services.ini at iniPath. The sign-in page ("/authorize") goes on to the redirect address
    // with kCode.
    bool writeServiceSettings(const QString &iniPath) const;
    // The record a sign-in leaves in the channel store: "CIRKLO", a platform channel with the code.
    static QVariantMap signInRecord(const QString &uuid = QString());

    // ---- what the stand-in answers (safe from any thread)
    void setCommunities(const QList<Community> &communities);
    // "expires_in" of the token replies (3600 at first).
    void setExpiresIn(int seconds);
    // The live-create reply's result code; 0 (at first) answers as the service would.
    void setCreateResult(int resultCode);
    void setFailure(const QByteArray &method, const QByteArray &path, Failure failure);
    void clearFailures();
    // The host ends the running live: its status then reports result code 2.
    void endLiveByHost();
    // Gives out fresh tokens as if signed in now; the earlier ones stop working.
    QString issueTokens();

    QString accessToken() const;
    QString refreshToken() const;
    // The running live's id (0 none) and its community key.
    int runningLiveId() const;
    QString runningLiveKey() const;
    int tokensIssued() const;

    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    QStringList requestLines() const;

    static QString basicAuthorization();

private:
    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse tokenAnswer(const RecordedRequest &request);
    HttpTestResponse liveAnswer(const RecordedRequest &request);
    QString issueTokensLocked();

    HttpTestServer m_server;
    mutable QMutex m_mutex;
    QString m_rtmpBase;
    QList<Community> m_communities;
    int m_expiresIn = 3600;
    int m_createResult = 0;
    QMap<QByteArray, Failure> m_failures;
    int m_issued = 0;
    QString m_accessToken;
    QString m_refreshToken;
    int m_nextLiveId = 7001;
    int m_liveId = 0;
    QString m_liveKey;
    bool m_endedByHost = false;
};

} // namespace tvc::test
