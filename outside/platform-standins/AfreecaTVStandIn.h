#pragma once
// AfreecaTV for a test: the sign-in page, the broadcaster's settings page, the settings form's post, the two JSON
// endpoints of the user and the category script, under paths of our own on one loopback
// HttpTestServer. Requests must carry the login cookie: without it the page answers the login
// redirect script, the JSON endpoints 401 and the post "You must log in.(406)". Every request is
// recorded; any path can be scripted to fail.

#include "HttpTestServer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tvc::test {

class AfreecaTVStandIn {
public:
    static constexpr const char *kCookie = "PdboxTicket=afreeca-test-ticket; PdboxUser=uid%3Dtester";
    static constexpr const char *kUserId = "tester01";
    static constexpr const char *kNickname = "Tester One";
    static constexpr const char *kStreamKey = "afreeca-key-01";
    static constexpr const char *kAccessCode = "1234";

    // Paths of the requests (the category script's is "/script/category_<lang>.js").
    static constexpr const char *kChannelInfoPath = "/api/channel_info";
    static constexpr const char *kNickPath = "/api/nick/";
    static constexpr const char *kDashboardPath = "/broad/dashboard";
    static constexpr const char *kUpdatePath = "/broad/update";
    static constexpr const char *kProfilePath = "/profile/picture.png";
    // The sign-in page: it sets the login cookie's two cookies and goes on to "/signed-in".
    static constexpr const char *kSignInPath = "/login";

    enum class Failure {
        None,
        Unauthorized,  // 401
        SessionEnded,  // 515
        Forbidden,     // 403
        ServerError,   // 500
        LoginRedirect, // 200, the login redirect script (the page) or "(406)" (the post)
        Refused,       // 200 {"channel":{"result":-1,"remsg":"Not allowed"}} (the post)
        NotJson,       // 200 with an HTML body
        NoData,        // 200 {} (the nickname's answer without "data")
        EmptyUserId,   // 200 with "user_id" "" (the channel information)
        Maintenance,   // 200 a page without the settings form
        Stall,         // nothing is answered
    };

    struct Settings {
        QString title = QStringLiteral("Stand-in broadcast");
        QString category = QStringLiteral("00130001");
        bool waitEnabled = false;
        bool adultOn = false;
        bool accessOn = false;
    };

    AfreecaTVStandIn();
    ~AfreecaTVStandIn();
    AfreecaTVStandIn(const AfreecaTVStandIn &) = delete;
    AfreecaTVStandIn &operator=(const AfreecaTVStandIn &) = delete;

    // Listens on a free loopback port; the page shows rtmpUrl as the ingest.
    bool start(const QString &rtmpUrl);
    HttpTestServer &server() { return m_server; }
    QString address() const { return m_server.urlString(QString()); }

    // The AfreecaTv... settings and the sign-in's AfreecaLoginUrl and AfreecaRedirectUrl of
    // [Services] in the services.ini at iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The record the AfreecaTV sign-in leaves: type 1 "afreecaTV" with the login cookie.
    static QVariantMap signInRecord();

    // ---- what it answers (safe from any thread)
    void setSettings(const Settings &settings);
    Settings settings() const;
    // The settings page as it is served now.
    QByteArray page() const;
    static QByteArray categoryScript();
    // The profile image address the channel information gives: scheme-less, with "?dummy".
    QString profileImageAddress() const;
    void setFailure(const QByteArray &method, const QByteArray &path, Failure failure);
    void clearFailures();

    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;

private:
    HttpTestResponse answer(const RecordedRequest &request);

    HttpTestServer m_server;
    mutable QMutex m_mutex;
    QString m_rtmpUrl;
    Settings m_settings;
    QMap<QByteArray, Failure> m_failures;
};

} // namespace tvc::test
