#pragma once
// The shopping-live service for a test: the API on one loopback HttpTestServer, the image
// uploader (answering what the test routes) on a second one. The API answers as the service does
// (seller record with a renewed token, broadcasts that publish to the test's RTMP base and keep
// the title their last edit gave them, a status each poll reads, stop, push, notice, schedules,
// categories, token deletion); requests must carry a valid "md" of the key, the routing key and
// the seller's token (the cookie alone on the seller record), else they are refused and the
// reason kept. Routes on api() still take precedence, and answerAll() turns the service off for
// wire tests. Every request is recorded.

#include "HttpTestServer.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tvc::test {

class KeltoShoppingStandIn {
public:
    static constexpr const char *kKey = "shopping-test-key";
    static constexpr const char *kRoutingKey = "shopping-routing";
    static constexpr const char *kToken = "token-4711";
    static constexpr const char *kUuid = "{shopping-channel-1}";
    static constexpr const char *kCookie = "NID_SES=ses-4711";
    static constexpr const char *kBroadcasterId = "caster-9";
    static constexpr const char *kServiceId = "svc-1";
    // The account's sign-in page: it goes on to the app link with kToken.
    static constexpr const char *kSignInPath = "/sign-in";

    KeltoShoppingStandIn();
    ~KeltoShoppingStandIn();
    KeltoShoppingStandIn(const KeltoShoppingStandIn &) = delete;
    KeltoShoppingStandIn &operator=(const KeltoShoppingStandIn &) = delete;

    // Both servers on free loopback ports; broadcasts publish to `rtmpBase` + "/" + their key.
    bool start(const QString &rtmpBase = QStringLiteral("rtmp://127.0.0.1:1935/live"));
    HttpTestServer &api() { return m_api; }
    HttpTestServer &uploader() { return m_uploader; }
    const HttpTestServer &api() const { return m_api; }
    // "http://127.0.0.1:<port>" of the API.
    QString address() const { return m_api.urlString(QString()); }

    // The shopping-live settings of [Services] in the services.ini at iniPath (other keys stay),
    // the sign-in page's too;
    // the uploader's plain-http host is listed when asked. The signing key is the studio's one
    // gateway key: one the file holds already (the local services') is kept and checked, else
    // kKey is written.
    bool writeServiceSettings(const QString &iniPath, bool listUploader = true);
    QByteArray key() const;
    // The record a sign-in leaves: type 1 "Kelto Shopping LIVE" with the token (and cookie).
    static QVariantMap signInRecord(const QString &token = QString::fromLatin1(kToken),
                                    const QString &cookie = QString());

    // ---- what it answers (safe from any thread)
    // Every request not routed gets this answer, unchecked; nullopt answers as the service again.
    void answerAll(const std::optional<HttpTestResponse> &response);
    // The answer of one method and path, checked as the service's own; a path with
    // "?name=value&..." answers only requests with those query items, before the plain path.
    void script(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body);
    // What a go-live needs besides: one category, "Food" ("c2"), and the seller's two-step image
    // upload (the upload key of kBroadcasterId, then the upload, which answers kUploadedImage).
    static constexpr const char *kUploadedImage = "/uploads/standby.png";
    void serveGoLive();
    // The seller's own store and its products, as a seller trying the service by hand finds
    // them: the seller record names the store account (kStoreAccountNo); the store's list (by
    // name), the numbers' look-up and a product page's address answer the catalogue's products,
    // whose pictures the API host serves. The service numbers accounts and channels; the seller
    // record holds the account's number as text.
    static constexpr qint64 kStoreAccountNo = 5001001;
    static constexpr qint64 kStoreChannelNo = 7001;
    void serveCatalogue();
    void clearScripts();
    // The "status" each poll of a broadcast reads ("READY" at first; "END", "BLOCK", "ABORT"...).
    void setLivingStatus(const QString &status, const QString &displayType = QString());
    // The "id" of the next broadcast made; its stream key is "shop-key-" + id.
    void setNextLivingId(const QString &id);

    QList<RecordedRequest> requestsTo(const QByteArray &path, const QByteArray &method = QByteArray()) const;
    QStringList requestLines() const;
    QStringList refusals() const;
    void clearRefusals();

private:
    HttpTestResponse answer(const RecordedRequest &request);
    QString refusalOf(const RecordedRequest &request) const;
    HttpTestResponse reply(const RecordedRequest &request);
    QByteArray living(const QString &id) const;
    QJsonArray catalogue() const;
    HttpTestResponse catalogueReply(const RecordedRequest &request) const;

    HttpTestServer m_api;
    HttpTestServer m_uploader;
    mutable QMutex m_mutex;
    QString m_rtmpBase;
    QByteArray m_key = kKey;
    std::optional<HttpTestResponse> m_answerAll;
    QMap<QByteArray, QPair<int, QByteArray>> m_scripts;
    QStringList m_refusals;
    QString m_status = QStringLiteral("READY");
    QString m_displayType;
    QString m_nextId;
    // The title each broadcast's last edit gave it, as its later readings answer.
    QMap<QString, QString> m_titles;
    int m_next = 100;
    bool m_catalogue = false;
};

} // namespace tvc::test
