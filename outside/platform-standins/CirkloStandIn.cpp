#include "CirkloStandIn.h"
#include "StandInParts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

CirkloStandIn::CirkloStandIn()
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

CirkloStandIn::~CirkloStandIn()
{
    m_server.stop();
}

bool CirkloStandIn::start(const QString &rtmpBase)
{
    {
        QMutexLocker locker(&m_mutex);
        m_rtmpBase = rtmpBase;
    }
    return m_server.start() != 0;
}

bool CirkloStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    const auto set = [&ini](const char *key, const QString &value) {
        ini.setValue(QStringLiteral("Services/") + QLatin1String(key), value);
    };
    set("CirkloClientId", QString::fromLatin1(kClientId));
    set("CirkloClientSecret", QString::fromLatin1(kClientSecret));
    set("CirkloLoginUrl", address() + QStringLiteral("/authorize?client_id=%1&redirect_uri=%2"));
    set("CirkloRedirectUrl", address() + QStringLiteral("/signed-in"));
    set("CirkloTokenUrl", address() + QStringLiteral("/oauth/token?grant_type=authorization_code&code=%1"));
    set("CirkloRefreshTokenUrl", address() + QStringLiteral("/oauth/token?grant_type=refresh_token&refresh_token=%1"));
    set("CirkloCommunitiesUrl", address() + QStringLiteral("/cirklos"));
    set("CirkloLiveCreateUrl", address() + QStringLiteral("/live/create"));
    set("CirkloLiveOffUrl", address() + QStringLiteral("/live/off"));
    set("CirkloLiveStatusUrl", address() + QStringLiteral("/live/status"));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap CirkloStandIn::signInRecord(const QString &uuid)
{
    QVariantMap record{{QStringLiteral("channel_name"), QStringLiteral("CIRKLO")},
                       {QStringLiteral("data_type"), 1},
                       {QStringLiteral("channel_code"), QString::fromLatin1(kCode)}};
    if (!uuid.isEmpty())
        record.insert(QStringLiteral("channel_uuid"), uuid);
    return record;
}

QString CirkloStandIn::basicAuthorization()
{
    return QStringLiteral("Basic ")
           + QString::fromLatin1((QByteArray(kClientId) + ':' + QByteArray(kClientSecret)).toBase64());
}

void CirkloStandIn::setCommunities(const QList<Community> &communities)
{
    QMutexLocker locker(&m_mutex);
    m_communities = communities;
}

void CirkloStandIn::setExpiresIn(int seconds)
{
    QMutexLocker locker(&m_mutex);
    m_expiresIn = seconds;
}

void CirkloStandIn::setCreateResult(int resultCode)
{
    QMutexLocker locker(&m_mutex);
    m_createResult = resultCode;
}

void CirkloStandIn::setFailure(const QByteArray &method, const QByteArray &path, Failure failure)
{
    QMutexLocker locker(&m_mutex);
    m_failures.insert(method + ' ' + path, failure);
}

void CirkloStandIn::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    m_failures.clear();
}

void CirkloStandIn::endLiveByHost()
{
    QMutexLocker locker(&m_mutex);
    m_endedByHost = true;
}

QString CirkloStandIn::issueTokens()
{
    QMutexLocker locker(&m_mutex);
    return issueTokensLocked();
}

QString CirkloStandIn::issueTokensLocked()
{
    ++m_issued;
    m_accessToken = QStringLiteral("cirklo-access-%1").arg(m_issued);
    m_refreshToken = QStringLiteral("cirklo-refresh-%1").arg(m_issued);
    return m_accessToken;
}

QString CirkloStandIn::accessToken() const
{
    QMutexLocker locker(&m_mutex);
    return m_accessToken;
}

QString CirkloStandIn::refreshToken() const
{
    QMutexLocker locker(&m_mutex);
    return m_refreshToken;
}

int CirkloStandIn::runningLiveId() const
{
    QMutexLocker locker(&m_mutex);
    return m_liveId;
}

QString CirkloStandIn::runningLiveKey() const
{
    QMutexLocker locker(&m_mutex);
    return m_liveKey;
}

int CirkloStandIn::tokensIssued() const
{
    QMutexLocker locker(&m_mutex);
    return m_issued;
}

QList<RecordedRequest> CirkloStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    return standInRequestsTo(m_server, path, method);
}

QStringList CirkloStandIn::requestLines() const
{
    return standInRequestLines(m_server);
}

HttpTestResponse CirkloStandIn::answer(const RecordedRequest &request)
{
    Failure failure = Failure::None;
    {
        QMutexLocker locker(&m_mutex);
        failure = m_failures.value(request.method + ' ' + request.path, Failure::None);
    }
    switch (failure) {
    case Failure::Unauthorized:
        return standInJson({{QStringLiteral("error"), QStringLiteral("invalid_token")}}, 401);
    case Failure::Forbidden:
        return standInJson({{QStringLiteral("error"), QStringLiteral("forbidden")}}, 403);
    case Failure::ServerError:
        return standInJson({{QStringLiteral("error"), QStringLiteral("server_error")}}, 500);
    case Failure::NotJson:
        return HttpTestResponse::ok("<html><body>maintenance</body></html>", "text/html");
    case Failure::Stall:
        return HttpTestResponse::noAnswer();
    case Failure::None:
        break;
    }
    if (request.method == "GET" && request.path.startsWith("/covers/"))
        return HttpTestResponse::ok(standInPng(64, 64, qHash(request.path) % 360), "image/png");
    if (request.path == "/oauth/token")
        return tokenAnswer(request);
    if (request.method == "GET" && request.path == "/authorize")
        return standInSignInRedirect(request, QStringLiteral("?code=") + QLatin1String(kCode));
    if (request.method == "GET" && request.path == "/signed-in")
        return standInSignedInPage();
    QMutexLocker locker(&m_mutex);
    if (m_accessToken.isEmpty() || request.queryValue(QStringLiteral("access_token")) != m_accessToken)
        return standInJson({{QStringLiteral("error"), QStringLiteral("invalid_token")}}, 401);
    if (request.method == "GET" && request.path == "/cirklos") {
        if (request.queryValue(QStringLiteral("filter")) != QLatin1String("create_live"))
            return standInJson({{QStringLiteral("error"), QStringLiteral("filter")}}, 400);
        QJsonArray list;
        for (const Community &community : qAsConst(m_communities))
            list.append(QJsonObject{{QStringLiteral("name"), community.name},
                                    {QStringLiteral("cirklo_key"), community.key},
                                    {QStringLiteral("cover"), community.coverPath.isEmpty()
                                                                  ? QString()
                                                                  : address() + community.coverPath}});
        return standInJson({{QStringLiteral("result_code"), 1},
                            {QStringLiteral("result_data"), QJsonObject{{QStringLiteral("cirklos"), list}}}});
    }
    return liveAnswer(request);
}

HttpTestResponse CirkloStandIn::tokenAnswer(const RecordedRequest &request)
{
    if (request.method != "GET" || request.header("Authorization") != basicAuthorization().toLatin1())
        return standInJson({{QStringLiteral("error"), QStringLiteral("invalid_client")}}, 401);
    QMutexLocker locker(&m_mutex);
    const QString grant = request.queryValue(QStringLiteral("grant_type"));
    const bool byCode = grant == QLatin1String("authorization_code")
                        && request.queryValue(QStringLiteral("code")) == QLatin1String(kCode);
    const bool byRefresh = grant == QLatin1String("refresh_token") && !m_refreshToken.isEmpty()
                           && request.queryValue(QStringLiteral("refresh_token")) == m_refreshToken;
    if (!byCode && !byRefresh)
        return standInJson({{QStringLiteral("error"), QStringLiteral("invalid_grant")}}, 400);
    issueTokensLocked();
    return standInJson({{QStringLiteral("access_token"), m_accessToken},
                        {QStringLiteral("refresh_token"), m_refreshToken},
                        {QStringLiteral("token_type"), QStringLiteral("bearer")},
                        {QStringLiteral("expires_in"), m_expiresIn}});
}

// Called with the mutex held.
HttpTestResponse CirkloStandIn::liveAnswer(const RecordedRequest &request)
{
    const QString key = request.queryValue(QStringLiteral("cirklo_key"));
    bool known = false;
    for (const Community &community : qAsConst(m_communities))
        known = known || community.key == key;
    if (request.method == "POST" && request.path == "/live/create") {
        int code = m_createResult;
        if (code == 0)
            code = !known ? 60106 : (m_liveId != 0 && !m_endedByHost ? 60903 : 1);
        QJsonObject reply{{QStringLiteral("result_code"), code}};
        if (code == 1) {
            m_liveId = m_nextLiveId++;
            m_liveKey = key;
            m_endedByHost = false;
        }
        QJsonObject data{{QStringLiteral("live_id"), m_liveId},
                         {QStringLiteral("stream_key"), QStringLiteral("cirklo-stream-%1").arg(m_liveId)},
                         {QStringLiteral("publish_url"), m_rtmpBase + QStringLiteral("/cirklo-stream-%1").arg(m_liveId)},
                         {QStringLiteral("publish_url_without_stream_key"), m_rtmpBase},
                         {QStringLiteral("description"), request.queryValue(QStringLiteral("description"))},
                         {QStringLiteral("max_running_time_mins"), 120}};
        reply.insert(QStringLiteral("result_data"), data);
        return standInJson(reply);
    }
    if (request.method == "POST" && request.path == "/live/off") {
        if (request.queryValue(QStringLiteral("live_id")) == QString::number(m_liveId) && key == m_liveKey) {
            m_liveId = 0;
            m_liveKey.clear();
        }
        return standInJson({{QStringLiteral("result_code"), 1}});
    }
    if (request.method == "GET" && request.path == "/live/status") {
        const bool running = m_liveId != 0 && !m_endedByHost
                             && request.queryValue(QStringLiteral("live_id")) == QString::number(m_liveId);
        return standInJson({{QStringLiteral("result_code"), running ? 1 : 2},
                            {QStringLiteral("result_data"),
                             QJsonObject{{QStringLiteral("live_id"), running ? m_liveId : 0},
                                         {QStringLiteral("message"), running ? QStringLiteral("live")
                                                                             : QStringLiteral("ended by host")}}}});
    }
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
