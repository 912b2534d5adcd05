#pragma once
// The Giphy sticker API and its media host for a test, on one loopback HttpTestServer:
// "/v1/stickers/trending" and "/v1/stickers/search" page a catalogue of stickers by "limit" and
// "offset"; "/media/<id>/<name>.gif" serves ffmpeg-made GIFs, 7 frames for ids that begin with
// "seven" and 6 otherwise. A reply mode scripts the failures: stall, 302, 429, bad JSON, no meta;
// the media type can be replaced (webp, parameters). Every request is recorded.

#include "HttpTestServer.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace tvc::test {

class GiphyStandIn {
public:
    static constexpr const char *kApiKey = "0123456789abcdef0123456789abcdef";
    enum class Mode { Normal, Stall, Redirect, RateLimited, BadJson, NoMeta };

    GiphyStandIn();
    ~GiphyStandIn();
    GiphyStandIn(const GiphyStandIn &) = delete;
    GiphyStandIn &operator=(const GiphyStandIn &) = delete;

    // Makes the GIFs and listens on a free loopback port; false on failure.
    bool start();
    HttpTestServer &server() { return m_server; }
    QString address() const { return m_server.urlString(QString()); }

    // GiphyApiAddress, GiphyApiKey and GiphyMediaAddress of [Services] in the services.ini at
    // iniPath (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;

    // ---- scripting (safe from any thread)
    void setMode(Mode mode);
    // The stickers' count (60 at first); ids are "<prefix><n>", n from 0.
    void setCatalogue(int count, const QString &idPrefix = QStringLiteral("s"));
    // The Content-Type of media replies ("image/gif" at first).
    void setMediaType(const QByteArray &type);
    // Answers of API requests wait this long (0 at first).
    void setApiDelay(int ms);
    // Answers of API requests wait until this returns true, asked on the server's thread (none
    // at first; an empty function ends the hold).
    void setApiHold(const std::function<bool()> &released);

    QByteArray gif(int frames) const;
    // Requests to the API path ("/v1/stickers/trending" ...) or to media, in order.
    QList<RecordedRequest> apiRequests() const;
    QList<RecordedRequest> mediaRequests() const;

private:
    HttpTestResponse answer(const RecordedRequest &request);
    HttpTestResponse page(const RecordedRequest &request);

    HttpTestServer m_server;
    QTemporaryDir m_dir;
    QByteArray m_gif6;
    QByteArray m_gif7;
    mutable QMutex m_mutex;
    Mode m_mode = Mode::Normal;
    int m_count = 60;
    QString m_prefix = QStringLiteral("s");
    QByteArray m_mediaType = "image/gif";
    int m_apiDelay = 0;
    std::function<bool()> m_apiHold;
};

} // namespace tvc::test
