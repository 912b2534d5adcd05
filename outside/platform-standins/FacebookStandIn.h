#pragma once
// Facebook for a test, on one loopback HttpTestServer: the Graph v13.0 calls the studio makes
// (the user, permissions, groups, pages, game search, the token exchange, live videos created,
// read, updated and ended) and the OAuth dialog page, which redirects to the redirect setting's
// address with the granted scopes. Graph calls must carry a token it issued (else error 190);
// every request is recorded. Live videos stream to `rtmpBase` + "/" + their key. Any path can be
// scripted to answer a Graph error, a body of its own, or nothing.

#include "HttpTestServer.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tvc::test {

class FacebookStandIn {
public:
    static constexpr const char *kClientId = "fb-test-client";
    // Characters that a query must encode.
    static constexpr const char *kClientSecret = "fb-secret+/=&x";
    static constexpr const char *kUserToken = "EAAB-user+token";
    static constexpr const char *kLongToken = "EAAB-long-lived";
    static constexpr const char *kPageToken = "EAAB-page-token";
    static constexpr const char *kUserId = "10001";
    static constexpr const char *kUserName = "Tester Face";
    static constexpr const char *kGroupId = "20002";
    static constexpr const char *kGroupName = "Test Group";
    static constexpr const char *kPageId = "30003";
    static constexpr const char *kPageName = "Test Page";

    struct LiveVideo {
        QString id;
        QString videoId;
        QString target;
        QString token;
        QString title;
        QString description;
        QString privacy;
        QString gameId;
        QString streamKey;
        QString status = QStringLiteral("LIVE");
        bool ended = false;
    };

    FacebookStandIn();
    ~FacebookStandIn();
    FacebookStandIn(const FacebookStandIn &) = delete;
    FacebookStandIn &operator=(const FacebookStandIn &) = delete;

    // Listens on a free loopback port. False when the server does not start.
    bool start(const QString &rtmpBase);
    HttpTestServer &server() { return m_server; }
    QString address() const { return m_server.urlString(QString()); }
    // The address the OAuth page redirects to (served here too); a sign-in's (response type
    // "token") redirect carries kUserToken in its fragment.
    QString redirectUrl() const { return address() + QStringLiteral("/connect/login_success.html"); }

    // FacebookGraphAddress, FacebookOAuthAddress, FacebookClientId, FacebookClientSecret and
    // FacebookRedirectUrl of [Services] in the services.ini at iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The record the Facebook sign-in leaves in the channel store: "Facebook" with the user
    // token, selected and valid.
    static QVariantMap signInRecord(const QString &uuid = QString());

    // ---- the state (safe from any thread)
    // Permission name to status ("granted", "declined"); all five live ones granted at first.
    void setPermissions(const QMap<QString, QString> &permissions);
    // The scopes the OAuth page reports granted; empty: the redirect carries no granted_scopes.
    void setOAuthGrantedScopes(const QString &scopes);
    // The OAuth page sends the browser to this address instead of the redirect setting's.
    void setOAuthRedirectOverride(const QString &url);
    void setGames(const QList<QPair<QString, QString>> &games);
    void setGroups(const QList<QPair<QString, QString>> &groups);
    void setPages(const QList<QPair<QString, QString>> &pages);
    // The picture of "me" is missing (its address answers 404).
    void setUserPictureMissing(bool missing);
    // Privacy value Facebook reports for every live video ("EVERYONE", "SELF", "CUSTOM"; empty: none).
    void setReportedPrivacy(const QString &value);
    void setStatistics(double liveViews, int comments, int reactions, const QString &status = QString());
    // The exchange answers without "access_token".
    void setExchangeWithoutToken(bool without);
    // Answers of the method and path (under "/v13.0/") fail with a Graph error of that code and
    // HTTP status; code 0: just the status with an empty body.
    void setGraphError(const QByteArray &method, const QByteArray &graphPath, int code, int status = 400);
    // The path's answers are this body with status 200.
    void setBody(const QByteArray &method, const QByteArray &graphPath, const QByteArray &body);
    // The path's answers never come.
    void setStall(const QByteArray &method, const QByteArray &graphPath);
    // The path's connections close without an answer (a network error on the client's side).
    void setDropped(const QByteArray &method, const QByteArray &graphPath);
    void clearScripts();

    QList<LiveVideo> liveVideos() const;
    // The recorded requests of one Graph path (and method, when given), in order.
    QList<RecordedRequest> graphRequests(const QByteArray &graphPath, const QByteArray &method = QByteArray()) const;
    // "GET me", "POST me/live_videos", … for every Graph request so far.
    QStringList graphLines() const;

private:
    struct Script {
        int code = 0;
        int status = 0;
        QByteArray body;
        bool stall = false;
        bool drop = false;
    };

    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse graph(const RecordedRequest &request, const QString &path);
    HttpTestResponse oauthPage(const RecordedRequest &request);
    HttpTestResponse liveVideoRead(const QString &id, const QString &fields);
    HttpTestResponse liveVideoWrite(const RecordedRequest &request, const QString &id);
    static QString valueOf(const RecordedRequest &request, const QString &name);
    static HttpTestResponse graphError(int code, int status);

    HttpTestServer m_server;
    QString m_rtmpBase;
    mutable QMutex m_mutex;
    QMap<QString, QString> m_permissions;
    QString m_grantedScopes;
    QString m_redirectOverride;
    QList<QPair<QString, QString>> m_games;
    QList<QPair<QString, QString>> m_groups;
    QList<QPair<QString, QString>> m_pages;
    bool m_pictureMissing = false;
    QString m_privacy = QStringLiteral("EVERYONE");
    double m_liveViews = 0;
    int m_comments = 0;
    int m_reactions = 0;
    QString m_statusOverride;
    bool m_exchangeWithoutToken = false;
    QMap<QByteArray, Script> m_scripts;
    QList<LiveVideo> m_lives;
    int m_next = 1;
};

} // namespace tvc::test
