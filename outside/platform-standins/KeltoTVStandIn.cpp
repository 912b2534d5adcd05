#include "KeltoTVStandIn.h"
#include "StandInParts.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

const char *kAuthorizePath = "/oauth2/authorize";
const char *kConsentPath = "/oauth2/consent";
const char *kTokenPath = "/oauth2/token";
const char *kRedirectPath = "/oauth2/callback";
const char *kChannelsPath = "/channels";
const char *kUserPath = "/user";
const char *kSitePath = "/site";

// The items of a sign-in cookie text, one "name=value" a line.
QList<QPair<QByteArray, QByteArray>> cookieItems()
{
    QList<QPair<QByteArray, QByteArray>> items;
    for (const QByteArray &line : QByteArray(KeltoTVStandIn::kCookie).split('\n')) {
        const int equals = line.indexOf('=');
        items.append({line.left(equals), line.mid(equals + 1)});
    }
    return items;
}

bool hasSignInCookies(const RecordedRequest &request)
{
    QByteArray header;
    for (const QByteArray &value : request.headerValues("Cookie"))
        header += value + "; ";
    for (const auto &item : cookieItems())
        if (!header.contains(item.first + '=' + item.second + ';'))
            return false;
    return true;
}

HttpTestResponse page(const QString &next)
{
    return HttpTestResponse::ok(
        QStringLiteral("<html><head><script>location.replace('%1');</script></head><body></body></html>")
            .arg(next)
            .toUtf8(),
        "text/html");
}

HttpTestResponse envelope(int status, int code, const QString &message)
{
    return standInJson({{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}, status);
}

qint64 serviceDateMs(const QString &text)
{
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    return at.isValid() ? at.toMSecsSinceEpoch() : -1;
}

} // namespace

KeltoTVStandIn::KeltoTVStandIn()
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

KeltoTVStandIn::~KeltoTVStandIn()
{
    m_server.stop();
}

bool KeltoTVStandIn::start(const QByteArray &gatewayKey)
{
    {
        QMutexLocker locker(&m_mutex);
        m_key = gatewayKey;
    }
    return m_server.start() != 0;
}

void KeltoTVStandIn::setRtmpBase(const QString &rtmpBase)
{
    QMutexLocker locker(&m_mutex);
    m_rtmpBase = rtmpBase;
}

QString KeltoTVStandIn::streamKeyOf(const QString &channelId)
{
    return QStringLiteral("ktv-stream-") + channelId;
}

bool KeltoTVStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    const auto set = [&ini](const char *key, const QString &value) {
        ini.setValue(QStringLiteral("Services/") + QLatin1String(key), value);
    };
    const QString base = address();
    set("KeltoTvLoginUrl", base + QLatin1String(kSignInPath));
    set("KeltoTvClientId", QString::fromLatin1(kClientId));
    set("KeltoTvClientSecret", QString::fromLatin1(kClientSecret));
    set("KeltoTvAuthorizeUrl", base + QLatin1String(kAuthorizePath));
    set("KeltoTvAuthorizeRedirectUrl", base + QLatin1String(kRedirectPath));
    set("KeltoTvTokenUrl", base + QLatin1String(kTokenPath));
    set("KeltoTvChannelsUrl", base + QLatin1String(kChannelsPath));
    set("KeltoTvUserInfoUrl", base + QLatin1String(kUserPath));
    set("KeltoTvSiteAddress", base + QLatin1String(kSitePath));
    set("KeltoTvDefaultHeadImageUrl", base + QStringLiteral("/images/head.png"));
    set("KeltoTvLivesUrl", base + QStringLiteral("/channels/%2/lives"));
    set("KeltoTvStreamInfoUrl", base + QStringLiteral("/channels/%2/stream"));
    set("KeltoTvQuickStartUrl", base + QStringLiteral("/channels/%2/quick-start"));
    set("KeltoTvUploadImageUrl", base + QStringLiteral("/channels/%1/images"));
    set("KeltoTvOpenUrl", base + QStringLiteral("/lives/%2/open"));
    set("KeltoTvModifyUrl", base + QStringLiteral("/lives/%2/modify"));
    set("KeltoTvCloseUrl", base + QStringLiteral("/lives/%2/close"));
    set("KeltoTvStatusUrl", base + QStringLiteral("/lives/%2/status"));
    set("KeltoTvCommentOptionsUrl", base + QStringLiteral("/lives/%1/comment-options"));
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap KeltoTVStandIn::signInRecord()
{
    return {{QStringLiteral("channel_name"), QStringLiteral("KELTO TV")},
            {QStringLiteral("data_type"), 1},
            {QStringLiteral("cookie"), QString::fromLatin1(kCookie)}};
}

void KeltoTVStandIn::setChannels(const QList<Channel> &channels)
{
    QMutexLocker locker(&m_mutex);
    m_channels = channels;
}

void KeltoTVStandIn::setScheduledLives(const QList<ScheduledLive> &lives)
{
    QMutexLocker locker(&m_mutex);
    m_scheduled = lives;
}

void KeltoTVStandIn::setFailure(const QByteArray &method, const QByteArray &path, Failure failure)
{
    QMutexLocker locker(&m_mutex);
    m_failures.insert(method + ' ' + path, failure);
}

void KeltoTVStandIn::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    m_failures.clear();
}

void KeltoTVStandIn::setPublishing(const QString &channelId, bool publishing)
{
    QMutexLocker locker(&m_mutex);
    if (publishing)
        m_publishing.insert(channelId);
    else
        m_publishing.remove(channelId);
}

bool KeltoTVStandIn::isPublishing(const QString &channelId) const
{
    QMutexLocker locker(&m_mutex);
    return m_publishing.contains(channelId);
}

void KeltoTVStandIn::endLiveByService()
{
    QMutexLocker locker(&m_mutex);
    for (Live &live : m_lives)
        if (!live.closed)
            live.closed = true;
}

int KeltoTVStandIn::runningLiveId() const
{
    QMutexLocker locker(&m_mutex);
    for (const Live &live : m_lives)
        if (!live.closed)
            return live.id;
    return 0;
}

QList<int> KeltoTVStandIn::closedLives() const
{
    QMutexLocker locker(&m_mutex);
    return m_closed;
}

QString KeltoTVStandIn::lastRefusal() const
{
    QMutexLocker locker(&m_mutex);
    return m_refusal;
}

QList<RecordedRequest> KeltoTVStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    return standInRequestsTo(m_server, path, method);
}

QStringList KeltoTVStandIn::requestLines() const
{
    return standInRequestLines(m_server);
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::refuse(const QString &why, int status, int code)
{
    m_refusal = why;
    return envelope(status, code, why);
}

bool KeltoTVStandIn::knownChannel(const QString &channelId) const
{
    for (const Channel &channel : m_channels)
        if (channel.id == channelId)
            return true;
    return false;
}

QString KeltoTVStandIn::liveLink(int liveId) const
{
    return address() + QStringLiteral("/site/lives/%1").arg(liveId);
}

HttpTestResponse KeltoTVStandIn::answer(const RecordedRequest &request)
{
    QMutexLocker locker(&m_mutex);
    switch (m_failures.value(request.method + ' ' + request.path, Failure::None)) {
    case Failure::TokenExpired:
        return envelope(401, 10001, QStringLiteral("login expired"));
    case Failure::NoChannel:
        return envelope(403, 10003, QStringLiteral("no channel"));
    case Failure::ServerError:
        return envelope(500, 500, QStringLiteral("server error"));
    case Failure::NotJson:
        return HttpTestResponse::ok("<html><body>maintenance</body></html>", "text/html");
    case Failure::Stall:
        return HttpTestResponse::noAnswer();
    case Failure::None:
        break;
    }
    // Pictures and nginx's question are neither signed nor signed in.
    if (request.method == "GET" && request.path.startsWith("/images/"))
        return HttpTestResponse::ok(standInPng(160, 90, qHash(request.path) % 360), "image/png");
    if (request.path == kOnPublishPath)
        return onPublishAnswer(request);
    // The sign-in pages are the browser's, neither signed nor signed in.
    if (request.method == "GET" && request.path == kSignInPath)
        return standInCookiePage(standInCookieItems(kCookie), address() + QStringLiteral("/signed-in"));
    if (request.method == "GET" && request.path == "/signed-in")
        return standInSignedInPage();

    const SignedUrlCheck signature = SignedUrlCheck::verify(request, m_key);
    if (!signature.valid)
        return refuse(QStringLiteral("signature: ") + signature.reason, 403, 403);
    if (!hasSignInCookies(request))
        return refuse(QStringLiteral("sign-in cookies missing"), 401, 10001);
    if (request.method == "GET" && (request.path == kAuthorizePath || request.path == kConsentPath))
        return authorizeAnswer(request);
    if (request.method == "GET" && request.path == kTokenPath)
        return tokenAnswer(request);

    if (request.method == "GET" && request.path == kChannelsPath) {
        if (m_channels.isEmpty())
            return envelope(403, 10003, QStringLiteral("no channel"));
        QJsonArray meta;
        for (const Channel &channel : qAsConst(m_channels))
            meta.append(QJsonObject{{QStringLiteral("channelId"), channel.id},
                                    {QStringLiteral("channelName"), channel.name},
                                    {QStringLiteral("channelEmblem"),
                                     channel.emblemPath.isEmpty() ? QString() : address() + channel.emblemPath}});
        return standInJson({{QStringLiteral("meta"), meta}});
    }
    if (request.method == "GET" && request.path == kUserPath) {
        if (request.header("Referer") != (address() + QLatin1String(kSitePath)).toUtf8())
            return refuse(QStringLiteral("Referer"), 400, 400);
        return standInJson({{QStringLiteral("nick_name"), standInName(QString::fromLatin1(kNickname))},
                            {QStringLiteral("image_url"), address() + QStringLiteral("/images/user.png")}});
    }
    const QList<QByteArray> parts = request.path.split('/');
    if (parts.size() == 4 && parts[1] == "channels") {
        const QString channelId = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2]));
        if (!knownChannel(channelId))
            return envelope(403, 10003, QStringLiteral("no channel"));
        return channelAnswer(request, channelId, parts[3]);
    }
    if (parts.size() == 4 && parts[1] == "lives") {
        bool number = false;
        const int liveId = parts[2].toInt(&number);
        if (!number)
            return envelope(400, 10006, QStringLiteral("no such live"));
        return liveAnswer(request, liveId, parts[3]);
    }
    return HttpTestResponse::notFound();
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::authorizeAnswer(const RecordedRequest &request)
{
    const QString redirect = address() + QLatin1String(kRedirectPath);
    if (request.path == kAuthorizePath) {
        if (request.queryValue(QStringLiteral("client_id")) != QLatin1String(kClientId)
            || request.queryValue(QStringLiteral("response_type")) != QLatin1String("code")
            || request.queryValue(QStringLiteral("redirect_url")) != redirect) {
            m_refusal = QStringLiteral("authorize query");
            return HttpTestResponse::ok("<html><body>invalid request</body></html>", "text/html");
        }
        return page(address() + QLatin1String(kConsentPath) + QStringLiteral("?step=1"));
    }
    return page(redirect + QStringLiteral("?state=1&code=") + QLatin1String(kCode));
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::tokenAnswer(const RecordedRequest &request)
{
    if (request.queryValue(QStringLiteral("code")) != QLatin1String(kCode)
        || request.queryValue(QStringLiteral("grant_type")) != QLatin1String("authorization_code")
        || request.queryValue(QStringLiteral("client_id")) != QLatin1String(kClientId)
        || request.queryValue(QStringLiteral("client_secret")) != QLatin1String(kClientSecret)) {
        m_refusal = QStringLiteral("token query");
        return standInJson({{QStringLiteral("error"), QStringLiteral("invalid_request")},
                            {QStringLiteral("error_description"), QStringLiteral("invalid code or client")}},
                           400);
    }
    m_accessToken = QStringLiteral("ktv-access-%1").arg(m_nextLiveId);
    return standInJson({{QStringLiteral("access_token"), m_accessToken},
                        {QStringLiteral("refresh_token"), QStringLiteral("ktv-refresh")},
                        {QStringLiteral("token_type"), QStringLiteral("bearer")},
                        {QStringLiteral("expires_in"), QStringLiteral("3600")}});
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::onPublishAnswer(const RecordedRequest &request)
{
    QString name;
    for (const auto &item : request.formItems())
        if (item.first == QLatin1String("name"))
            name = item.second;
    for (const Channel &channel : qAsConst(m_channels))
        if (name == streamKeyOf(channel.id)) {
            m_publishing.insert(channel.id);
            return HttpTestResponse::ok("", "text/plain");
        }
    m_refusal = QStringLiteral("stream key");
    return HttpTestResponse(403, "refused");
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::channelAnswer(const RecordedRequest &request, const QString &channelId,
                                               const QByteArray &what)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    if (request.method == "POST" && what == "lives") {
        const qint64 from = serviceDateMs(body.value(QStringLiteral("fromDate")).toString());
        const qint64 to = serviceDateMs(body.value(QStringLiteral("toDate")).toString());
        if (from < 0 || to < from)
            return refuse(QStringLiteral("schedule window"), 400, 400);
        QJsonArray meta;
        for (const ScheduledLive &live : qAsConst(m_scheduled)) {
            if (live.channelId != channelId || live.startMs < from || live.startMs > to
                || m_lives.value(live.oliveId).closed)
                continue;
            meta.append(QJsonObject{
                {QStringLiteral("oliveId"), live.oliveId},
                {QStringLiteral("liveNo"), live.oliveId + 100000},
                {QStringLiteral("startDate"), double(live.startMs)},
                {QStringLiteral("endDate"), double(live.startMs + 3600000)},
                {QStringLiteral("title"), live.title},
                {QStringLiteral("status"), QStringLiteral("READY")},
                {QStringLiteral("channelId"), channelId},
                {QStringLiteral("thumbnailImageUrl"),
                 live.thumbnailPath.isEmpty() ? QString() : address() + live.thumbnailPath}});
        }
        return standInJson({{QStringLiteral("meta"), meta}});
    }
    if (request.method == "GET" && what == "stream")
        return standInJson({{QStringLiteral("streamKey"), streamKeyOf(channelId)},
                            {QStringLiteral("serverUrl"), m_rtmpBase},
                            {QStringLiteral("publishing"), m_publishing.contains(channelId)}});
    if (request.method == "POST" && what == "quick-start") {
        const QString title = body.value(QStringLiteral("title")).toString();
        const QString rehearsal = body.value(QStringLiteral("rehearsalYn")).toString();
        if (title.isEmpty() || (rehearsal != QLatin1String("Y") && rehearsal != QLatin1String("N"))
            || !body.contains(QStringLiteral("thumbnailImageUrl")))
            return refuse(QStringLiteral("quick start body"), 400, 400);
        Live live;
        live.id = m_nextLiveId++;
        live.channelId = channelId;
        live.title = title;
        live.rehearsal = rehearsal == QLatin1String("Y");
        live.opened = true;
        m_lives.insert(live.id, live);
        return standInJson(
            {{QStringLiteral("liveCommentOptions"),
              QJsonObject{{QStringLiteral("groupId"), QStringLiteral("group-%1").arg(live.id)},
                          {QStringLiteral("ticketId"), QStringLiteral("ticket-%1").arg(live.id)},
                          {QStringLiteral("objectId"), QStringLiteral("object-%1").arg(live.id)},
                          {QStringLiteral("templateId"), QStringLiteral("template-%1").arg(live.id)},
                          {QStringLiteral("idNo"), QStringLiteral("viewer-1")},
                          {QStringLiteral("manager"), true}}},
             {QStringLiteral("oliveModel"),
              QJsonObject{{QStringLiteral("id"), live.id},
                          {QStringLiteral("link"),
                           QJsonObject{{QStringLiteral("pcLiveUrl"), liveLink(live.id)},
                                       {QStringLiteral("mobileLiveUrl"), liveLink(live.id) + QStringLiteral("?m=1")}}}}}});
    }
    if (request.method == "POST" && what == "images") {
        const QList<MultipartPart> parts = request.multipartParts();
        for (const MultipartPart &part : parts)
            if (part.name == QLatin1String("imageFile") && !part.body.isEmpty())
                return standInJson({{QStringLiteral("imageUrl"),
                                     address() + QStringLiteral("/images/upload-%1.png").arg(qHash(part.body))}});
        return refuse(QStringLiteral("upload without imageFile"), 400, 400);
    }
    return HttpTestResponse::notFound();
}

// Called with the mutex held.
HttpTestResponse KeltoTVStandIn::liveAnswer(const RecordedRequest &request, int liveId, const QByteArray &what)
{
    if (request.method == "POST" && what == "open") {
        const ScheduledLive *scheduled = nullptr;
        for (const ScheduledLive &live : qAsConst(m_scheduled))
            if (live.oliveId == liveId)
                scheduled = &live;
        if (!scheduled || m_lives.value(liveId).closed)
            return envelope(400, 10006, QStringLiteral("no longer valid"));
        // A scheduled live opens only once its stream arrives.
        if (!m_publishing.contains(scheduled->channelId))
            return refuse(QStringLiteral("open before publishing"), 400, 10010);
        Live live;
        live.id = liveId;
        live.channelId = scheduled->channelId;
        live.title = scheduled->title;
        live.opened = true;
        m_lives.insert(liveId, live);
        return standInJson({{QStringLiteral("currentStat"), QJsonObject{{QStringLiteral("pv"), 0}}},
                            {QStringLiteral("link"),
                             QJsonObject{{QStringLiteral("pcLiveUrl"), liveLink(liveId)},
                                         {QStringLiteral("mobileLiveUrl"), liveLink(liveId) + QStringLiteral("?m=1")}}}});
    }
    if (!m_lives.contains(liveId) || !m_lives.value(liveId).opened)
        return envelope(400, 10006, QStringLiteral("no such live"));
    Live &live = m_lives[liveId];
    if (request.method == "GET" && what == "comment-options")
        return standInJson({{QStringLiteral("groupId"), QStringLiteral("group-%1").arg(liveId)},
                            {QStringLiteral("ticketId"), QStringLiteral("ticket-%1").arg(liveId)},
                            {QStringLiteral("objectId"), QStringLiteral("object-%1").arg(liveId)},
                            {QStringLiteral("templateId"), QStringLiteral("template-%1").arg(liveId)},
                            {QStringLiteral("idNo"), QStringLiteral("viewer-1")},
                            {QStringLiteral("manager"), true}});
    if (request.method == "GET" && what == "status") {
        if (request.header("ticket") != QStringLiteral("ticket-%1").arg(liveId).toUtf8()
            || request.header("objectId") != QStringLiteral("object-%1").arg(liveId).toUtf8()
            || request.header("templateId") != QStringLiteral("template-%1").arg(liveId).toUtf8()
            || request.header("lang").isEmpty())
            return refuse(QStringLiteral("status headers"), 400, 400);
        return standInJson({{QStringLiteral("status"), live.closed ? QStringLiteral("CLOSED") : QStringLiteral("OPENED")},
                            {QStringLiteral("pv"), 12},
                            {QStringLiteral("likeCount"), 3},
                            {QStringLiteral("commentCount"), 1}});
    }
    if (live.closed)
        return envelope(400, 10006, QStringLiteral("no longer valid"));
    if (request.method == "POST" && what == "modify") {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        live.title = body.value(QStringLiteral("title")).toString();
        return standInJson({{QStringLiteral("title"), live.title},
                            {QStringLiteral("thumbnail"), body.value(QStringLiteral("thumbnailImageUrl")).toString()}});
    }
    if (request.method == "POST" && what == "close") {
        live.closed = true;
        m_closed.append(liveId);
        return standInJson({});
    }
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
