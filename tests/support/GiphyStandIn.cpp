/*
 * Serves scripted sticker pages and generated GIFs to a client under test. start() has ffmpeg make
 * the two GIFs and loads their bytes before the server listens, so a request can't arrive ahead of
 * them. The server passes requests to answer(), which replies with media bytes, a catalogue page
 * from page(), or not found. The setters and these two methods share the script state under one
 * mutex, so a test can change the script while the server runs.
 */
#include "GiphyStandIn.h"

#include "MediaProbe.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject rendition(const QString &url, const QString &width, const QString &height)
{
    return QJsonObject{{"url", url}, {"width", width}, {"height", height}};
}
} // namespace

GiphyStandIn::GiphyStandIn()
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

GiphyStandIn::~GiphyStandIn()
{
    // Members are destroyed in reverse order, so m_server, declared first, would outlive the
    // mutex, strings and GIFs its handler reads. It is stopped here while they still exist.
    m_server.stop();
}

bool GiphyStandIn::start()
{
    if (!m_dir.isValid())
        return false;
    for (int frames : {6, 7}) {
        const QString path = m_dir.filePath(QStringLiteral("f%1.gif").arg(frames));
        if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=200x100:rate=10", "-frames:v", QString::number(frames),
                        "-loop", "0", path}))
            return false;
        (frames == 6 ? m_gif6 : m_gif7) = readFile(path);
    }
    // The server starts only once both files have been read; a result of 0 from its start() counts
    // as failure.
    return !m_gif6.isEmpty() && !m_gif7.isEmpty() && m_server.start() != 0;
}

bool GiphyStandIn::writeServiceSettings(const QString &iniPath) const
{
    // Call this after start(), because address() comes from the running server. sync() writes the
    // file at once, so that status() can report a failed write.
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.setValue("Services/GiphyApiAddress", address());
    settings.setValue("Services/GiphyApiKey", QString::fromLatin1(kApiKey));
    settings.setValue("Services/GiphyMediaAddress", address());
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void GiphyStandIn::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

void GiphyStandIn::setCatalogue(int count, const QString &idPrefix)
{
    QMutexLocker lock(&m_mutex);
    m_count = count;
    m_prefix = idPrefix;
}

void GiphyStandIn::setMediaType(const QByteArray &type)
{
    QMutexLocker lock(&m_mutex);
    m_mediaType = type;
}

void GiphyStandIn::setApiDelay(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_apiDelay = ms;
}

void GiphyStandIn::setApiHold(const std::function<bool()> &released)
{
    QMutexLocker lock(&m_mutex);
    m_apiHold = released;
}

QByteArray GiphyStandIn::gif(int frames) const
{
    // Any count other than 7 gives the six-frame GIF.
    return frames == 7 ? m_gif7 : m_gif6;
}

QList<RecordedRequest> GiphyStandIn::apiRequests() const
{
    QList<RecordedRequest> found;
    // The prefix also catches sticker paths that answer() turns down, so a request to a wrong
    // endpoint shows up here too.
    for (const RecordedRequest &request : m_server.requests())
        if (request.path.startsWith("/v1/stickers/"))
            found << request;
    return found;
}

QList<RecordedRequest> GiphyStandIn::mediaRequests() const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_server.requests())
        if (request.path.startsWith("/media/"))
            found << request;
    return found;
}

HttpTestResponse GiphyStandIn::answer(const RecordedRequest &request)
{
    if (request.path.startsWith("/media/") && request.path.endsWith(".gif")) {
        QMutexLocker lock(&m_mutex);
        // "/media/seven3/200w_d.gif" splits into "", "media", "seven3" and the file name, so index
        // 2 is the id. Mode, delay and hold don't touch media replies.
        const QByteArray id = request.path.split('/').value(2);
        return HttpTestResponse::ok(id.startsWith("seven") ? m_gif7 : m_gif6, m_mediaType);
    }
    if (request.path == "/v1/stickers/trending" || request.path == "/v1/stickers/search")
        return page(request);
    return HttpTestResponse::notFound();
}

HttpTestResponse GiphyStandIn::page(const RecordedRequest &request)
{
    // Held for the whole page, so that mode, count and prefix belong to one script state.
    QMutexLocker lock(&m_mutex);
    HttpTestResponse response;
    switch (m_mode) {
    case Mode::Stall:
        return HttpTestResponse::noAnswer();
    case Mode::Redirect:
        return HttpTestResponse::redirect(302, address().toUtf8() + "/elsewhere");
    case Mode::RateLimited:
        response = HttpTestResponse::json(R"({"meta":{"status":429,"msg":"Too Many Requests","response_id":"r429"}})");
        break;
    case Mode::BadJson:
        response = HttpTestResponse::json("{\"data\": [");
        break;
    case Mode::NoMeta:
        response = HttpTestResponse::json(R"({"data":[],"pagination":{"total_count":0,"count":0,"offset":0}})");
        break;
    case Mode::Normal: {
        const int limit = request.queryValue(QStringLiteral("limit")).toInt();
        const int offset = request.queryValue(QStringLiteral("offset")).toInt();
        QJsonArray data;
        // With 60 stickers, offset 50 and limit 25, n runs from 50 to 59, giving a count of 10
        // beside a total_count of 60. An offset of 60 gives an empty page.
        for (int n = offset; n < qMin(offset + limit, m_count); ++n) {
            const QString id = m_prefix + QString::number(n);
            const QString media = QStringLiteral("https://media.giphy.example/media/%1/").arg(id);
            data.append(QJsonObject{
                {"id", id},
                {"type", "sticker"},
                {"title", QStringLiteral("Sticker %1").arg(n)},
                {"rating", "g"},
                {"images", QJsonObject{{"fixed_width_downsampled", rendition(media + "200w_d.gif", "200", "100")},
                                       {"original", rendition(media + "giphy.gif", "480", "240")}}}});
        }
        const QJsonObject root{{"data", data},
                               {"pagination", QJsonObject{{"total_count", m_count},
                                                          {"count", data.size()},
                                                          {"offset", offset}}},
                               {"meta", QJsonObject{{"status", 200}, {"msg", "OK"}, {"response_id", "r200"}}}};
        response = HttpTestResponse::json(QJsonDocument(root).toJson(QJsonDocument::Compact));
        break;
    }
    }
    // Stall and Redirect have already returned, so delay and hold apply only to the other four
    // modes.
    if (m_apiDelay > 0)
        response.delayed(m_apiDelay);
    if (m_apiHold)
        response.heldUntil(m_apiHold);
    return response;
}

} // namespace tvc::test
