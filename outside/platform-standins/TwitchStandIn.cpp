/*
 * Plays the Twitch side of a test: one handler, answer(), turns each request into a response built
 * from state the test has set. A scripted failure is looked up first, then the open paths, and
 * paths under /helix/ go on to helix(), which checks the headers before it reads or patches the
 * channel. The test's setters and the handler share that state under m_mutex, which is not
 * recursive, so no method may hold it while calling another that locks it. Call start() before
 * writeServiceSettings(), as the settings carry the listening server's address.
 */
#include "TwitchStandIn.h"
#include "StandInParts.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

HttpTestResponse jsonAnswer(const QJsonObject &object, int status = 200)
{
    return standInJson(object, status);
}

HttpTestResponse errorAnswer(int status, const QString &error, const QString &message)
{
    return jsonAnswer({{QStringLiteral("error"), error}, {QStringLiteral("status"), status},
                       {QStringLiteral("message"), message}},
                      status);
}

QJsonObject dataOf(const QJsonArray &items)
{
    return {{QStringLiteral("data"), items}};
}

} // namespace

// The default game id is set here directly, not looked up: m_categories is still empty, so a
// category search finds nothing until setCategories() is called.
TwitchStandIn::TwitchStandIn()
    : m_title(QStringLiteral("Stand-in stream")), m_gameName(QStringLiteral("Just Chatting")),
      m_gameId(QStringLiteral("509658")), m_language(QStringLiteral("en"))
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

TwitchStandIn::~TwitchStandIn()
{
    // m_server is declared first and so destroyed last; without this stop its handler could still
    // run on a mutex and maps that are already gone.
    m_server.stop();
}

bool TwitchStandIn::start(const QString &rtmpBase)
{
    {
        // The base is stored before the server listens, so the first /ingests request already sees
        // it.
        QMutexLocker locker(&m_mutex);
        m_rtmpBase = rtmpBase;
    }
    return m_server.start() != 0;
}

bool TwitchStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    // API, ingest directory and sign-in can share one address because answer() tells them apart by
    // path.
    ini.setValue(QStringLiteral("Services/TwitchApiAddress"), address());
    ini.setValue(QStringLiteral("Services/TwitchIngestAddress"), address());
    ini.setValue(QStringLiteral("Services/TwitchSiteAddress"), address() + QStringLiteral("/site"));
    ini.setValue(QStringLiteral("Services/TwitchClientId"), QString::fromLatin1(kClientId));
    ini.setValue(QStringLiteral("Services/TwitchOAuthAddress"), address());
    ini.setValue(QStringLiteral("Services/TwitchRedirectUri"), address() + QStringLiteral("/signed-in"));
    // sync() writes the file now; without it status() would not yet show a failed write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap TwitchStandIn::signInRecord(const QString &uuid)
{
    QVariantMap record{{QStringLiteral("channel_name"), QStringLiteral("Twitch")},
                       {QStringLiteral("data_type"), 1},
                       {QStringLiteral("broadcast_id"), QString::fromLatin1(kBroadcasterId)},
                       {QStringLiteral("broadcaster_language"), QStringLiteral("en")},
                       {QStringLiteral("access_token"), QString::fromLatin1(kToken)},
                       {QStringLiteral("channel_status"), 7},
                       {QStringLiteral("user_status"), 1}};
    if (!uuid.isEmpty())
        record.insert(QStringLiteral("channel_uuid"), uuid);
    return record;
}

void TwitchStandIn::setChannel(const QString &title, const QString &gameName, const QString &language)
{
    QMutexLocker locker(&m_mutex);
    m_title = title;
    m_gameName = gameName;
    m_language = language;
    // The id follows from the name, so setCategories() has to come first: a name not in the list
    // leaves the id empty. With two categories of the same name the last one gives the id.
    m_gameId.clear();
    for (const Category &category : qAsConst(m_categories))
        if (category.name == gameName)
            m_gameId = category.id;
}

QString TwitchStandIn::title() const
{
    QMutexLocker locker(&m_mutex);
    return m_title;
}

QString TwitchStandIn::gameId() const
{
    QMutexLocker locker(&m_mutex);
    return m_gameId;
}

void TwitchStandIn::setCategories(const QList<Category> &categories)
{
    QMutexLocker locker(&m_mutex);
    m_categories = categories;
}

void TwitchStandIn::setIngests(const QList<QPair<int, QString>> &ingests)
{
    QMutexLocker locker(&m_mutex);
    m_ingests = ingests;
}

void TwitchStandIn::setViewers(int viewers, bool live)
{
    QMutexLocker locker(&m_mutex);
    m_viewers = viewers;
    m_live = live;
}

void TwitchStandIn::setVideos(const QStringList &urls)
{
    QMutexLocker locker(&m_mutex);
    m_videos = urls;
}

void TwitchStandIn::setFailure(const QByteArray &method, const QByteArray &path, Failure failure)
{
    QMutexLocker locker(&m_mutex);
    // One failure per method and path: a second call replaces the first, and Failure::None lets
    // the request through again.
    m_failures.insert(method + ' ' + path, failure);
}

void TwitchStandIn::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    m_failures.clear();
    // Answers already waiting hold their own pointer to the flag, so emptying the map alone would
    // leave them waiting; each flag is set first.
    for (const auto &released : qAsConst(m_searchHolds))
        *released = true;
    m_searchHolds.clear();
}

void TwitchStandIn::holdSearch(const QString &query)
{
    QMutexLocker locker(&m_mutex);
    // A second hold of the same text keeps the first flag. A new one would cut off answers waiting
    // on the old flag, which releaseSearch() could then no longer reach.
    if (!m_searchHolds.contains(query))
        m_searchHolds.insert(query, std::make_shared<std::atomic_bool>(false));
}

void TwitchStandIn::releaseSearch(const QString &query)
{
    QMutexLocker locker(&m_mutex);
    // take() gives a null pointer for a text that is not held, so releasing it does nothing. The
    // entry is gone afterwards, and later searches of the text are no longer held.
    if (const auto released = m_searchHolds.take(query))
        *released = true;
}

QList<RecordedRequest> TwitchStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    return standInRequestsTo(m_server, path, method);
}

QStringList TwitchStandIn::requestLines() const
{
    return standInRequestLines(m_server);
}

HttpTestResponse TwitchStandIn::failureAnswer(Failure failure)
{
    switch (failure) {
    case Failure::BadRequest:
        return errorAnswer(400, QStringLiteral("Bad Request"), QStringLiteral("The parameter game_id was malformed"));
    case Failure::BannedWords:
        return errorAnswer(400, QStringLiteral("Bad Request"), QStringLiteral("Status contains banned words."));
    case Failure::Unauthorized:
        return errorAnswer(401, QStringLiteral("Unauthorized"), QStringLiteral("Invalid OAuth token"));
    case Failure::Forbidden:
        return errorAnswer(403, QStringLiteral("Forbidden"), QStringLiteral("Missing scope"));
    case Failure::Stall:
        return HttpTestResponse::noAnswer();
    case Failure::NotJson:
        return HttpTestResponse::ok("<html><body>maintenance</body></html>", "text/html");
    case Failure::ServerError:
        return errorAnswer(500, QStringLiteral("Internal Server Error"), QStringLiteral("try again"));
    case Failure::None:
        break;
    }
    return HttpTestResponse::notFound();
}

QByteArray TwitchStandIn::png(int seed)
{
    // Neighbouring seeds are 47 apart in the value passed on: seed 1 gives 47, seed 7 gives 329.
    return standInPng(52, 72, seed * 47);
}

HttpTestResponse TwitchStandIn::answer(const RecordedRequest &request)
{
    Failure failure = Failure::None;
    {
        // The lock covers the lookup alone, since helix() and the /ingests branch take the same
        // mutex again and would deadlock under it.
        QMutexLocker locker(&m_mutex);
        failure = m_failures.value(request.method + ' ' + request.path, Failure::None);
    }
    if (failure != Failure::None)
        return failureAnswer(failure);

    // The seed is cut out of the path: of "/boxart/509658.png" mid(8) leaves "509658.png" and
    // chopped(4) leaves 509658. An id that is not a number gives seed 0.
    if (request.method == "GET" && request.path.startsWith("/boxart/"))
        return HttpTestResponse::ok(png(request.path.mid(8).chopped(4).toInt()), "image/png");
    if (request.method == "GET" && request.path == "/avatar.png")
        return HttpTestResponse::ok(png(7), "image/png");
    if (request.method == "GET" && request.path == "/ingests") {
        QMutexLocker locker(&m_mutex);
        QJsonArray ingests;
        // The first ingest of the list is marked as the default, so the order given to
        // setIngests() matters.
        for (int i = 0; i < m_ingests.size(); ++i)
            ingests.append(QJsonObject{{QStringLiteral("_id"), m_ingests[i].first},
                                       {QStringLiteral("name"), m_ingests[i].second},
                                       {QStringLiteral("url_template"), m_rtmpBase + QStringLiteral("/{stream_key}")},
                                       {QStringLiteral("default"), i == 0}});
        return jsonAnswer({{QStringLiteral("ingests"), ingests}});
    }
    // The token travels in the URL fragment, which a browser does not send on to the server, so
    // the client has to read it from the redirect address.
    if (request.method == "GET" && request.path == "/oauth2/authorize")
        return standInSignInRedirect(request, QStringLiteral("#access_token=") + QLatin1String(kToken));
    if (request.method == "GET" && request.path == "/signed-in")
        return standInSignedInPage();
    if (request.path.startsWith("/helix/"))
        return helix(request);
    return HttpTestResponse::notFound();
}

HttpTestResponse TwitchStandIn::helix(const RecordedRequest &request)
{
    // All three headers must match exactly. The check comes before the path is looked at, so an
    // unknown Helix path without them gets 401, not 404.
    if (request.header("Client-ID") != kClientId || request.header("Authorization") != QByteArray("Bearer ") + kToken
        || request.header("Accept") != kAccept)
        return failureAnswer(Failure::Unauthorized);
    const QString owner = QString::fromLatin1(kBroadcasterId);
    // Held until the answer is built. title() and gameId() lock the same mutex, so the fields are
    // read directly from here on.
    QMutexLocker locker(&m_mutex);
    if (request.method == "GET" && request.path == "/helix/users") {
        return jsonAnswer(dataOf({QJsonObject{{QStringLiteral("id"), owner},
                                              {QStringLiteral("login"), QString::fromLatin1(kLogin)},
                                              {QStringLiteral("display_name"), standInName(QString::fromLatin1(kDisplayName))},
                                              {QStringLiteral("profile_image_url"), address() + "/avatar.png"}}}));
    }
    if (request.path == "/helix/channels") {
        if (request.queryValue(QStringLiteral("broadcaster_id")) != owner)
            return errorAnswer(400, QStringLiteral("Bad Request"), QStringLiteral("unknown broadcaster"));
        if (request.method == "PATCH") {
            for (const auto &item : request.formItems()) {
                if (item.first == QLatin1String("title")) {
                    m_title = item.second;
                } else if (item.first == QLatin1String("game_id")) {
                    // An id of "0" clears the game. An id missing from m_categories is kept, but
                    // its name stays empty.
                    m_gameId = item.second == QLatin1String("0") ? QString() : item.second;
                    m_gameName.clear();
                    for (const Category &category : qAsConst(m_categories))
                        if (category.id == m_gameId)
                            m_gameName = category.name;
                }
            }
            return HttpTestResponse(204);
        }
        return jsonAnswer(dataOf({QJsonObject{{QStringLiteral("broadcaster_id"), owner},
                                              {QStringLiteral("broadcaster_login"), QString::fromLatin1(kLogin)},
                                              {QStringLiteral("broadcaster_name"), standInName(QString::fromLatin1(kDisplayName))},
                                              {QStringLiteral("broadcaster_language"), m_language},
                                              {QStringLiteral("title"), m_title},
                                              {QStringLiteral("game_id"), m_gameId},
                                              {QStringLiteral("game_name"), m_gameName}}}));
    }
    if (request.method == "GET" && request.path == "/helix/streams/key") {
        if (request.queryValue(QStringLiteral("broadcaster_id")) != owner)
            return errorAnswer(400, QStringLiteral("Bad Request"), QStringLiteral("unknown broadcaster"));
        return jsonAnswer(dataOf({QJsonObject{{QStringLiteral("stream_key"), QString::fromLatin1(kStreamKey)}}}));
    }
    if (request.method == "GET" && request.path == "/helix/search/categories") {
        const QString query = request.queryValue(QStringLiteral("query"));
        QJsonArray found;
        for (const Category &category : qAsConst(m_categories)) {
            // Matches part of a name in any case: "just" finds "Just Chatting". An empty query
            // finds every category.
            if (category.name.contains(query, Qt::CaseInsensitive))
                found.append(QJsonObject{{QStringLiteral("id"), category.id},
                                         {QStringLiteral("name"), category.name},
                                         {QStringLiteral("box_art_url"),
                                          address() + QStringLiteral("/boxart/%1.png").arg(category.id)}});
        }
        HttpTestResponse response = jsonAnswer(dataOf(found));
        // The hold is looked up by the exact text, unlike the search itself. The lambda copies the
        // shared pointer, so the flag outlives its removal from the map.
        if (const auto released = m_searchHolds.value(query))
            response.heldUntil([released]() { return released->load(); });
        return response;
    }
    if (request.method == "GET" && request.path == "/helix/streams") {
        // An offline channel or another user's id is no error: the answer is 200 with an empty
        // data list.
        if (!m_live || request.queryValue(QStringLiteral("user_id")) != owner)
            return jsonAnswer(dataOf({}));
        return jsonAnswer(dataOf({QJsonObject{{QStringLiteral("user_id"), owner},
                                              {QStringLiteral("type"), QStringLiteral("live")},
                                              {QStringLiteral("viewer_count"), m_viewers}}}));
    }
    if (request.method == "GET" && request.path == "/helix/videos") {
        QJsonArray videos;
        if (request.queryValue(QStringLiteral("user_id")) == owner)
            for (const QString &url : qAsConst(m_videos))
                videos.append(QJsonObject{{QStringLiteral("url"), url}, {QStringLiteral("type"), QStringLiteral("archive")}});
        return jsonAnswer(dataOf(videos));
    }
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
