#pragma once
// The client of the maker's own live service, as far as start-up uses it: the status
// (statistics) requests.

#include "Request.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class TVCPlatformTalvo : public QObject {
    Q_OBJECT

public:
    // Created on first use and moved to the main thread; forgotten when the application quits.
    static TVCPlatformTalvo *instance();

    // A POST with a JSON content type to the status address + path, signed with the gateway key,
    // with the network time-out; not sent. The address and key are the service settings
    // "StatusAddress" and "GatewayKey"; without an address the request has an empty URL.
    tvc::http::Request buildStatusRequest(const QString &path) const;
    // Sends body as UTF-8 to the status address; without a configured address it logs once that
    // the service is not configured and drops the post.
    void postStatus(const QString &path, const QString &body);
    // Posts an action record's JSON text to the action address, signed as the status requests;
    // the result is not reported.
    void sendAction(const QString &text);
    // The current video number as text, empty when not positive; no broadcast registers one yet.
    QString getVideoSeq() const { return m_videoSeq > 0 ? QString::number(m_videoSeq) : QString(); }

private:
    TVCPlatformTalvo();
    bool m_notConfiguredLogged = false;
    qint64 m_videoSeq = 0;

    // ---- acct2: least form until the live service client lands: the current live's number
    // and description
public:
    void setVideoSeq(qint64 videoSeq) { m_videoSeq = videoSeq; }
    // "video.title" (the first non-empty live title of the active platforms' records, else
    // "TALVO Live"), "video.videoSeq" and "video.channel" (the first non-empty display name).
    void parseStartResponse(QJsonObject &data) const;

    // ---- mqtt: least form until talvo lands: the token refresh a live-status message asks for
public:
    void refreshChannelToken(class TVCPlatformBase *platform, std::function<void(bool)> callback = {});
};
