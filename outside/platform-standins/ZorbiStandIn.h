#pragma once
// The video service for a test, on one loopback HttpTestServer: its sign-in page, and at the
// gateway base + "/globalZ2/zam-app": every path the studio calls (region, countries, channels, profiles,
// boards, schedules, start, rehearsal, board post, video statistics, end, upload). Each request
// must carry a valid gateway signature of the video key, the "NEO_SES" login cookie alone, and,
// where the service needs them, "X-Z-MEMBER-ID" and "debugMessage" (U+0001); else it is refused
// and the reason kept. Start replies publish to the test's RTMP base. Every request is recorded.

#include "HttpTestServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tvc::test {

class ZorbiStandIn {
public:
    static constexpr const char *kHmacKey = "zorbi-video-key+/=";
    static constexpr const char *kAppId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    static constexpr const char *kSession = "zorbi-session-1";
    static constexpr const char *kSnsToken = "sns-token-1";
    static constexpr const char *kSubChannelId = "C7A1";
    static constexpr const char *kMemberId = "M100";
    static constexpr const char *kPrefix = "/globalZ2/zam-app";
    // The sign-in page: it sets the three sign-in cookies and goes on to "/signed-in".
    static constexpr const char *kSignInPath = "/zorbi/login";

    ZorbiStandIn();
    ~ZorbiStandIn();
    ZorbiStandIn(const ZorbiStandIn &) = delete;
    ZorbiStandIn &operator=(const ZorbiStandIn &) = delete;

    // Listens on a free loopback port; lives publish to `rtmpBase` + "/" + their key.
    bool start(const QString &rtmpBase = QStringLiteral("rtmp://127.0.0.1:1935/live"));
    HttpTestServer &server() { return m_server; }
    // The gateway base: "http://127.0.0.1:<port>".
    QString address() const { return m_server.urlString(QString()); }

    // TVC_ZORBI_HMAC_KEY_ACT, ZorbiAppId, ZorbiShareUrl, ZorbiObjectUrl, ZorbiChatConsumerKey and
    // the sign-in page's ZorbiLoginUrl of [Services] in the services.ini at iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The record a sign-in leaves: type 1 "ZORBI", "NEO_SES=…;snsToken=…;snsCd=…", the sub channel.
    static QVariantMap signInRecord(const QString &uuid);

    // ---- scripting (safe from any thread)
    // The answer of one path (the part after the prefix) and method: status and body.
    void script(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body);
    void clearScripts();
    // The board post's status (201 at first).
    void setPostStatus(int status);
    // The statistics reply's "status" and "code" (ON_AIR and 0 at first), and its counts.
    void setVideoStatus(const QString &status, int code = 0);
    void setCounts(int plays, int likes, int comments);
    // The start reply's "publishUrl"; empty restores the RTMP base + "/" + a key.
    void setPublishUrl(const QString &url, bool useGiven = true);

    // Requests under the prefix, with `path` after it (and `method`, when given), in order.
    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    // Requests outside the prefix are passed on to base (the studio's other gateway services, as
    // the local services program answers them) and its answer returned; empty: 404.
    void setRelay(const QString &base);

    // "POST /video/v1.0/live" for every request so far but the picture downloads, the prefix left out.
    QStringList requestLines() const;
    // Why requests were refused, in order; empty when none was.
    QStringList refusals() const;
    void clearRefusals();

private:
    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse relayed(const RecordedRequest &request) const;
    QString refusalOf(const RecordedRequest &request, const QByteArray &path) const;
    HttpTestResponse reply(const QByteArray &method, const QByteArray &path, const RecordedRequest &request);

    HttpTestServer m_server;
    QString m_rtmpBase;
    QString m_relay;
    mutable QMutex m_mutex;
    QMap<QByteArray, QPair<int, QByteArray>> m_scripts;
    QStringList m_refusals;
    int m_postStatus = 201;
    QString m_videoStatus = QStringLiteral("ON_AIR");
    int m_videoCode = 0;
    int m_plays = 0;
    int m_likes = 0;
    int m_comments = 0;
    QString m_publishUrl;
    bool m_givenPublishUrl = false;
    int m_next = 500;
};

} // namespace tvc::test
