#include "FacebookStandIn.h"
#include "StandInParts.h"

#include "TwitchStandIn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

namespace tvc::test {

namespace {

const QByteArray kGraph = "/v13.0/";

HttpTestResponse jsonAnswer(const QJsonObject &object, int status = 200)
{
    return HttpTestResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

QJsonObject picture(const QString &url)
{
    return {{QStringLiteral("data"), QJsonObject{{QStringLiteral("height"), 200}, {QStringLiteral("url"), url}}}};
}

} // namespace

FacebookStandIn::FacebookStandIn()
{
    for (const char *name : {"publish_video", "publish_to_groups", "pages_show_list", "pages_manage_posts",
                             "pages_read_engagement", "pages_read_user_content"})
        m_permissions.insert(QLatin1String(name), QStringLiteral("granted"));
    m_groups = {{QLatin1String(kGroupId), QLatin1String(kGroupName)}};
    m_pages = {{QLatin1String(kPageId), QLatin1String(kPageName)}};
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

FacebookStandIn::~FacebookStandIn()
{
    m_server.stop();
}

bool FacebookStandIn::start(const QString &rtmpBase)
{
    {
        QMutexLocker locker(&m_mutex);
        m_rtmpBase = rtmpBase;
    }
    return m_server.start() != 0;
}

bool FacebookStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/FacebookGraphAddress"), address());
    ini.setValue(QStringLiteral("Services/FacebookOAuthAddress"), address());
    ini.setValue(QStringLiteral("Services/FacebookClientId"), QString::fromLatin1(kClientId));
    ini.setValue(QStringLiteral("Services/FacebookClientSecret"), QString::fromLatin1(kClientSecret));
    ini.setValue(QStringLiteral("Services/FacebookRedirectUrl"), redirectUrl());
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap FacebookStandIn::signInRecord(const QString &uuid)
{
    QVariantMap record{{QStringLiteral("channel_name"), QStringLiteral("Facebook")},
                       {QStringLiteral("data_type"), 1},
                       {QStringLiteral("access_token"), QString::fromLatin1(kUserToken)},
                       {QStringLiteral("channel_status"), 7},
                       {QStringLiteral("user_status"), 1}};
    if (!uuid.isEmpty())
        record.insert(QStringLiteral("channel_uuid"), uuid);
    return record;
}

void FacebookStandIn::setPermissions(const QMap<QString, QString> &permissions)
{
    QMutexLocker locker(&m_mutex);
    m_permissions = permissions;
}

void FacebookStandIn::setOAuthGrantedScopes(const QString &scopes)
{
    QMutexLocker locker(&m_mutex);
    m_grantedScopes = scopes;
}

void FacebookStandIn::setOAuthRedirectOverride(const QString &url)
{
    QMutexLocker locker(&m_mutex);
    m_redirectOverride = url;
}

void FacebookStandIn::setGames(const QList<QPair<QString, QString>> &games)
{
    QMutexLocker locker(&m_mutex);
    m_games = games;
}

void FacebookStandIn::setGroups(const QList<QPair<QString, QString>> &groups)
{
    QMutexLocker locker(&m_mutex);
    m_groups = groups;
}

void FacebookStandIn::setPages(const QList<QPair<QString, QString>> &pages)
{
    QMutexLocker locker(&m_mutex);
    m_pages = pages;
}

void FacebookStandIn::setUserPictureMissing(bool missing)
{
    QMutexLocker locker(&m_mutex);
    m_pictureMissing = missing;
}

void FacebookStandIn::setReportedPrivacy(const QString &value)
{
    QMutexLocker locker(&m_mutex);
    m_privacy = value;
}

void FacebookStandIn::setStatistics(double liveViews, int comments, int reactions, const QString &status)
{
    QMutexLocker locker(&m_mutex);
    m_liveViews = liveViews;
    m_comments = comments;
    m_reactions = reactions;
    m_statusOverride = status;
}

void FacebookStandIn::setExchangeWithoutToken(bool without)
{
    QMutexLocker locker(&m_mutex);
    m_exchangeWithoutToken = without;
}

void FacebookStandIn::setGraphError(const QByteArray &method, const QByteArray &graphPath, int code, int status)
{
    QMutexLocker locker(&m_mutex);
    m_scripts.insert(method + ' ' + graphPath, Script{code, status, {}, false});
}

void FacebookStandIn::setBody(const QByteArray &method, const QByteArray &graphPath, const QByteArray &body)
{
    QMutexLocker locker(&m_mutex);
    m_scripts.insert(method + ' ' + graphPath, Script{0, 200, body, false});
}

void FacebookStandIn::setStall(const QByteArray &method, const QByteArray &graphPath)
{
    QMutexLocker locker(&m_mutex);
    m_scripts.insert(method + ' ' + graphPath, Script{0, 0, {}, true});
}

void FacebookStandIn::setDropped(const QByteArray &method, const QByteArray &graphPath)
{
    QMutexLocker locker(&m_mutex);
    m_scripts.insert(method + ' ' + graphPath, Script{0, 0, {}, false, true});
}

void FacebookStandIn::clearScripts()
{
    QMutexLocker locker(&m_mutex);
    m_scripts.clear();
    m_grantedScopes.clear();
    m_redirectOverride.clear();
    m_pictureMissing = false;
    m_exchangeWithoutToken = false;
    m_statusOverride.clear();
    m_privacy = QStringLiteral("EVERYONE");
}

QList<FacebookStandIn::LiveVideo> FacebookStandIn::liveVideos() const
{
    QMutexLocker locker(&m_mutex);
    return m_lives;
}

QList<RecordedRequest> FacebookStandIn::graphRequests(const QByteArray &graphPath, const QByteArray &method) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_server.requests())
        if (request.path == kGraph + graphPath && (method.isEmpty() || request.method == method))
            found << request;
    return found;
}

QStringList FacebookStandIn::graphLines() const
{
    QStringList lines;
    for (const RecordedRequest &request : m_server.requests())
        if (request.path.startsWith(kGraph) && !request.path.startsWith(kGraph + "dialog/"))
            lines << QString::fromLatin1(request.method + ' ' + request.path.mid(kGraph.size()));
    return lines;
}

QString FacebookStandIn::valueOf(const RecordedRequest &request, const QString &name)
{
    if (request.hasQueryItem(name))
        return request.queryValue(name);
    for (const auto &item : request.formItems())
        if (item.first == name)
            return item.second;
    return {};
}

HttpTestResponse FacebookStandIn::graphError(int code, int status)
{
    if (code == 0)
        return HttpTestResponse::json(QByteArray(), status);
    return jsonAnswer({{QStringLiteral("error"),
                        QJsonObject{{QStringLiteral("message"), QStringLiteral("Stand-in error %1").arg(code)},
                                    {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                    {QStringLiteral("code"), code},
                                    {QStringLiteral("error_subcode"), 460},
                                    {QStringLiteral("fbtrace_id"), QStringLiteral("stand-in")}}}},
                      status);
}

HttpTestResponse FacebookStandIn::answer(const RecordedRequest &request)
{
    if (request.path.startsWith("/picture/")) {
        QMutexLocker locker(&m_mutex);
        if (m_pictureMissing && request.path == "/picture/me.png")
            return HttpTestResponse::notFound();
        return HttpTestResponse::ok(TwitchStandIn::png(int(qHash(request.path) % 97)), "image/png");
    }
    if (request.path == "/connect/login_success.html")
        return HttpTestResponse::ok("<html><body>Success</body></html>", "text/html");
    if (request.path == kGraph + "dialog/oauth")
        return oauthPage(request);
    if (!request.path.startsWith(kGraph))
        return HttpTestResponse::notFound();
    const QString path = QUrl::fromPercentEncoding(request.path.mid(kGraph.size()));
    {
        QMutexLocker locker(&m_mutex);
        const auto script = m_scripts.constFind(request.method + ' ' + path.toUtf8());
        if (script != m_scripts.cend()) {
            if (script->stall)
                return HttpTestResponse::noAnswer();
            if (script->drop)
                return HttpTestResponse::closeWithoutAnswer();
            if (!script->body.isEmpty())
                return HttpTestResponse::json(script->body, 200);
            return graphError(script->code, script->status);
        }
    }
    return graph(request, path);
}

HttpTestResponse FacebookStandIn::oauthPage(const RecordedRequest &request)
{
    QMutexLocker locker(&m_mutex);
    QString target = m_redirectOverride.isEmpty() ? request.queryValue(QStringLiteral("redirect_uri")) : m_redirectOverride;
    if (!m_grantedScopes.isEmpty())
        target += QStringLiteral("?granted_scopes=") + QString::fromLatin1(QUrl::toPercentEncoding(m_grantedScopes))
                  + QStringLiteral("&denied_scopes=");
    // A sign-in asks for the token, which comes in the fragment.
    if (request.queryValue(QStringLiteral("response_type")) == QLatin1String("token"))
        target += QStringLiteral("#access_token=") + QLatin1String(kUserToken);
    return HttpTestResponse::redirect(302, target.toUtf8());
}

HttpTestResponse FacebookStandIn::graph(const RecordedRequest &request, const QString &path)
{
    const QString token = valueOf(request, QStringLiteral("access_token"));
    if (path == QLatin1String("oauth/access_token")) {
        QMutexLocker locker(&m_mutex);
        if (valueOf(request, QStringLiteral("client_id")) != QLatin1String(kClientId)
            || valueOf(request, QStringLiteral("client_secret")) != QLatin1String(kClientSecret)
            || valueOf(request, QStringLiteral("grant_type")) != QLatin1String("fb_exchange_token")
            || (valueOf(request, QStringLiteral("fb_exchange_token")) != QLatin1String(kUserToken)
                && valueOf(request, QStringLiteral("fb_exchange_token")) != QLatin1String(kLongToken)))
            return graphError(190, 400);
        if (m_exchangeWithoutToken)
            return jsonAnswer({{QStringLiteral("token_type"), QStringLiteral("bearer")}});
        return jsonAnswer({{QStringLiteral("access_token"), QLatin1String(kLongToken)},
                           {QStringLiteral("token_type"), QStringLiteral("bearer")}});
    }
    if (token != QLatin1String(kUserToken) && token != QLatin1String(kLongToken) && token != QLatin1String(kPageToken))
        return graphError(190, 400);

    QMutexLocker locker(&m_mutex);
    if (request.method == "GET" && path == QLatin1String("me"))
        return jsonAnswer({{QStringLiteral("name"), standInName(QLatin1String(kUserName))},
                           {QStringLiteral("id"), QLatin1String(kUserId)},
                           {QStringLiteral("picture"), picture(address() + QStringLiteral("/picture/me.png"))}});
    if (request.method == "GET" && path == QLatin1String("me/permissions")) {
        QJsonArray data;
        for (auto it = m_permissions.cbegin(); it != m_permissions.cend(); ++it)
            data.append(QJsonObject{{QStringLiteral("permission"), it.key()}, {QStringLiteral("status"), it.value()}});
        return jsonAnswer({{QStringLiteral("data"), data}});
    }
    if (request.method == "GET" && path == QLatin1String("me/groups")) {
        QJsonArray data;
        for (const auto &group : qAsConst(m_groups))
            data.append(QJsonObject{{QStringLiteral("id"), group.first},
                                    {QStringLiteral("name"), standInName(group.second)},
                                    {QStringLiteral("picture"), picture(address() + "/picture/" + group.first + ".png")}});
        return jsonAnswer({{QStringLiteral("data"), data}});
    }
    if (request.method == "GET" && path == QLatin1String("me/accounts")) {
        QJsonArray data;
        for (const auto &page : qAsConst(m_pages))
            data.append(QJsonObject{{QStringLiteral("id"), page.first},
                                    {QStringLiteral("name"), standInName(page.second)},
                                    {QStringLiteral("access_token"), QLatin1String(kPageToken)}});
        return jsonAnswer({{QStringLiteral("data"), data}});
    }
    if (request.method == "GET" && path == QLatin1String("search")) {
        const QString q = request.queryValue(QStringLiteral("q"));
        QJsonArray data;
        for (const auto &game : qAsConst(m_games))
            if (game.second.contains(q, Qt::CaseInsensitive))
                data.append(QJsonObject{{QStringLiteral("id"), game.first}, {QStringLiteral("name"), game.second}});
        return jsonAnswer({{QStringLiteral("data"), data}});
    }
    if (request.method == "POST" && path.endsWith(QLatin1String("/live_videos"))) {
        LiveVideo live;
        live.id = QStringLiteral("live%1").arg(m_next);
        live.videoId = QStringLiteral("video%1").arg(m_next);
        live.streamKey = QStringLiteral("FB-%1-key").arg(m_next);
        ++m_next;
        live.target = path.chopped(12);
        live.token = token;
        live.title = valueOf(request, QStringLiteral("title"));
        live.description = valueOf(request, QStringLiteral("description"));
        live.privacy = valueOf(request, QStringLiteral("privacy"));
        live.gameId = valueOf(request, QStringLiteral("game_id"));
        m_lives.append(live);
        const QString watch = QStringLiteral("https://www.facebook.com/%1/videos/%2/").arg(live.target, live.videoId);
        const QString embed = QStringLiteral("<iframe src=\"https://www.facebook.com/plugins/video.php?href=%1&width=1280\" "
                                             "width=\"1280\" height=\"720\"></iframe>")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(watch)));
        return jsonAnswer({{QStringLiteral("id"), live.id},
                           {QStringLiteral("secure_stream_url"), m_rtmpBase + QLatin1Char('/') + live.streamKey},
                           {QStringLiteral("video"), QJsonObject{{QStringLiteral("id"), live.videoId}}},
                           {QStringLiteral("embed_html"), embed}});
    }
    if (request.method == "GET")
        return liveVideoRead(path, request.queryValue(QStringLiteral("fields")));
    if (request.method == "POST")
        return liveVideoWrite(request, path);
    return HttpTestResponse::notFound();
}

HttpTestResponse FacebookStandIn::liveVideoRead(const QString &id, const QString &fields)
{
    if (fields.contains(QLatin1String("picture"))) {
        for (const auto &item : m_groups + m_pages)
            if (item.first == id)
                return jsonAnswer({{QStringLiteral("name"), standInName(item.second)},
                                   {QStringLiteral("id"), id},
                                   {QStringLiteral("picture"), picture(address() + "/picture/" + id + ".png")}});
        return graphError(100, 400);
    }
    for (const LiveVideo &live : qAsConst(m_lives)) {
        if (live.id != id && live.videoId != id)
            continue;
        if (fields == QLatin1String("privacy")) {
            if (m_privacy.isEmpty())
                return jsonAnswer({{QStringLiteral("id"), id}});
            return jsonAnswer({{QStringLiteral("privacy"), QJsonObject{{QStringLiteral("value"), m_privacy}}},
                               {QStringLiteral("id"), id}});
        }
        if (fields == QLatin1String("title,description"))
            return jsonAnswer({{QStringLiteral("title"), live.title}, {QStringLiteral("description"), live.description}});
        const QString status = m_statusOverride.isEmpty() ? (live.ended ? QStringLiteral("VOD") : live.status) : m_statusOverride;
        return jsonAnswer(
            {{QStringLiteral("status"), status},
             {QStringLiteral("live_views"), m_liveViews},
             {QStringLiteral("comments"),
              QJsonObject{{QStringLiteral("data"), QJsonArray()},
                          {QStringLiteral("summary"), QJsonObject{{QStringLiteral("total_count"), m_comments}}}}},
             {QStringLiteral("reactions"),
              QJsonObject{{QStringLiteral("data"), QJsonArray()},
                          {QStringLiteral("summary"), QJsonObject{{QStringLiteral("total_count"), m_reactions}}}}},
             {QStringLiteral("id"), id}});
    }
    return graphError(100, 400);
}

HttpTestResponse FacebookStandIn::liveVideoWrite(const RecordedRequest &request, const QString &id)
{
    for (LiveVideo &live : m_lives) {
        if (live.id != id)
            continue;
        if (valueOf(request, QStringLiteral("end_live_video")) == QLatin1String("true")) {
            live.ended = true;
            return jsonAnswer({{QStringLiteral("id"), id}});
        }
        live.title = valueOf(request, QStringLiteral("title"));
        live.description = valueOf(request, QStringLiteral("description"));
        live.privacy = valueOf(request, QStringLiteral("privacy"));
        live.gameId = valueOf(request, QStringLiteral("game_id"));
        return jsonAnswer({{QStringLiteral("id"), id}});
    }
    return graphError(100, 400);
}

} // namespace tvc::test
