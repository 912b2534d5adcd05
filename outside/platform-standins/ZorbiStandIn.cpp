#include "ZorbiStandIn.h"
#include "StandInParts.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <QJsonDocument>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

const QByteArray kDebugMessage("\x01", 1);

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

bool needsMember(const QByteArray &path)
{
    return path.endsWith("/groupedBoards") || path == "/video/v1.0/live/startable" || path.startsWith("/post/")
        || path == "/video/v1.0/live" || path == "/video/v1.0/live/rehearsals" || path.endsWith("/_start");
}

bool needsDebugMessage(const QByteArray &path)
{
    return path == "/channel/v1.0/broadcastableChannels" || path.endsWith("/broadcatableOfficialProfiles")
        || path.endsWith("/groupedBoards") || path == "/video/v1.0/live/startable" || path.startsWith("/post/");
}

} // namespace

ZorbiStandIn::ZorbiStandIn()
{
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

ZorbiStandIn::~ZorbiStandIn()
{
    m_server.stop();
}

bool ZorbiStandIn::start(const QString &rtmpBase)
{
    m_rtmpBase = rtmpBase;
    return m_server.start() != 0;
}

bool ZorbiStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings settings(iniPath, QSettings::IniFormat);
    settings.setValue("Services/TVC_ZORBI_HMAC_KEY_ACT", QString::fromLatin1(kHmacKey));
    settings.setValue("Services/ZorbiAppId", QString::fromLatin1(kAppId));
    settings.setValue("Services/ZorbiShareUrl", address() + QStringLiteral("/share/%1"));
    settings.setValue("Services/ZorbiObjectUrl", address() + QStringLiteral("/object"));
    settings.setValue("Services/ZorbiChatConsumerKey", QStringLiteral("zorbi-chat-consumer"));
    settings.setValue("Services/ZorbiLoginUrl", address() + QLatin1String(kSignInPath));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QVariantMap ZorbiStandIn::signInRecord(const QString &uuid)
{
    return {{"channel_uuid", uuid},
            {"channel_name", "ZORBI"},
            {"data_type", 1},
            {"access_token", QStringLiteral("NEO_SES=%1;snsToken=%2;snsCd=KAKAO").arg(kSession, kSnsToken)},
            {"sub_channel_id", QString::fromLatin1(kSubChannelId)},
            {"display_name", "Zorbi Tester"},
            {"channel_status", 1},
            {"user_status", 1}};
}

void ZorbiStandIn::script(const QByteArray &method, const QByteArray &path, int status, const QByteArray &body)
{
    QMutexLocker lock(&m_mutex);
    m_scripts.insert(method + ' ' + path, {status, body});
}

void ZorbiStandIn::clearScripts()
{
    QMutexLocker lock(&m_mutex);
    m_scripts.clear();
}

void ZorbiStandIn::setPostStatus(int status)
{
    QMutexLocker lock(&m_mutex);
    m_postStatus = status;
}

void ZorbiStandIn::setVideoStatus(const QString &status, int code)
{
    QMutexLocker lock(&m_mutex);
    m_videoStatus = status;
    m_videoCode = code;
}

void ZorbiStandIn::setCounts(int plays, int likes, int comments)
{
    QMutexLocker lock(&m_mutex);
    m_plays = plays;
    m_likes = likes;
    m_comments = comments;
}

void ZorbiStandIn::setPublishUrl(const QString &url, bool useGiven)
{
    QMutexLocker lock(&m_mutex);
    m_publishUrl = url;
    m_givenPublishUrl = useGiven;
}

QList<RecordedRequest> ZorbiStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_server.requests())
        if (request.path == kPrefix + path && (method.isEmpty() || request.method == method))
            found << request;
    return found;
}

QStringList ZorbiStandIn::requestLines() const
{
    QStringList lines;
    const QByteArray prefix(kPrefix);
    for (const RecordedRequest &request : m_server.requests()) {
        // Picture downloads go to the service's picture host, not to its interface.
        if (request.path.startsWith("/img/"))
            continue;
        lines << QString::fromLatin1(request.method + ' '
                                     + (request.path.startsWith(prefix) ? request.path.mid(prefix.size()) : request.path));
    }
    return lines;
}

void ZorbiStandIn::setRelay(const QString &base)
{
    QMutexLocker lock(&m_mutex);
    m_relay = base;
}

HttpTestResponse ZorbiStandIn::relayed(const RecordedRequest &request) const
{
    QString base;
    {
        QMutexLocker lock(&m_mutex);
        base = m_relay;
    }
    if (base.isEmpty())
        return HttpTestResponse::notFound();
    // The relay's peer is another process, so waiting for it here holds up only this stand-in.
    QNetworkAccessManager manager;
    QNetworkRequest forward(QUrl(base + QString::fromLatin1(request.target)));
    // Host stays as the studio sent it: the services check the signature of the URL it addressed.
    // The body is passed on as it comes, so no compression is asked for.
    static const QList<QByteArray> kHopHeaders{"content-length", "accept-encoding", "connection", "keep-alive",
                                               "transfer-encoding"};
    for (const auto &header : request.headers)
        if (!kHopHeaders.contains(header.first.toLower()))
            forward.setRawHeader(header.first, header.second);
    QNetworkReply *reply = manager.sendCustomRequest(forward, request.method, request.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    HttpTestResponse answer(status > 0 ? status : 502, reply->readAll());
    const QByteArray type = reply->rawHeader("Content-Type");
    if (!type.isEmpty())
        answer.setHeader("Content-Type", type);
    reply->deleteLater();
    return answer;
}

QStringList ZorbiStandIn::refusals() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusals;
}

void ZorbiStandIn::clearRefusals()
{
    QMutexLocker lock(&m_mutex);
    m_refusals.clear();
}

QString ZorbiStandIn::refusalOf(const RecordedRequest &request, const QByteArray &path) const
{
    const SignedUrlCheck signature = HttpTestServer::verifySignedUrl(request, kHmacKey);
    if (!signature.valid)
        return QStringLiteral("signature: ") + signature.reason;
    if (path != "/old/init" && request.header("Cookie") != QByteArray("NEO_SES=") + kSession)
        return QStringLiteral("cookie: ") + QString::fromLatin1(request.header("Cookie"));
    if (needsMember(path) && request.header("X-Z-MEMBER-ID") != kMemberId)
        return QStringLiteral("member: ") + QString::fromLatin1(request.header("X-Z-MEMBER-ID"));
    if (needsDebugMessage(path) && request.queryValue(QStringLiteral("debugMessage")).toUtf8() != kDebugMessage)
        return QStringLiteral("debugMessage");
    if (request.hasQueryItem(QStringLiteral("appId")) && request.queryValue(QStringLiteral("appId")) != QLatin1String(kAppId))
        return QStringLiteral("appId");
    return {};
}

HttpTestResponse ZorbiStandIn::answer(const RecordedRequest &request)
{
    const QByteArray prefix(kPrefix);
    if (request.method == "GET" && request.path == kSignInPath)
        return standInCookiePage({QByteArray("NEO_SES=") + kSession, QByteArray("snsToken=") + kSnsToken, "snsCd=KAKAO"},
                                 address() + QStringLiteral("/signed-in"));
    if (request.method == "GET" && request.path == "/signed-in")
        return standInSignedInPage();
    // The service's picture host: channel pictures and uploaded thumbnails.
    if (request.method == "GET" && request.path.startsWith("/img/") && request.path.endsWith(".png"))
        return HttpTestResponse::ok(standInPng(64, 64, int(qHash(request.path) % 360)), "image/png");
    if (!request.path.startsWith(prefix))
        return relayed(request);
    const QByteArray path = request.path.mid(prefix.size());
    const QString refusal = refusalOf(request, path);
    if (!refusal.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_refusals << QString::fromLatin1(request.method + ' ' + path) + QStringLiteral(": ") + refusal;
        return HttpTestResponse::json(R"({"errorCode":"common_401"})", 401);
    }
    {
        QMutexLocker lock(&m_mutex);
        const auto scripted = m_scripts.constFind(request.method + ' ' + path);
        if (scripted != m_scripts.cend())
            return HttpTestResponse::json(scripted->second, scripted->first);
    }
    return reply(request.method, path, request);
}

HttpTestResponse ZorbiStandIn::reply(const QByteArray &method, const QByteArray &path, const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    if (path == "/old/init")
        return HttpTestResponse::json(json(QJsonObject{
            {"code", 1000},
            {"result", QJsonObject{{"gcc", "US"},
                                   {"localeLabelList", QJsonArray{QJsonObject{{"country", "KR"}, {"language", "ko"}, {"locale", "ko_KR"}},
                                                                  QJsonObject{{"country", "us"}, {"language", "en"}, {"locale", "en_US"}}}}}}}));
    if (path == "/old/delivery/address/countries")
        return HttpTestResponse::json(json(QJsonObject{
            {"result", QJsonArray{QJsonObject{{"countryCode", "KR"}, {"name", "한국"}, {"nameEn", "Korea"}},
                                  QJsonObject{{"countryCode", "US"}, {"name", "미국"}, {"nameEn", "United States"}},
                                  QJsonObject{{"countryCode", "JP"}, {"name", "일본"}, {"nameEn", "Japan"}}}}}));
    if (path == "/channel/v1.0/broadcastableChannels")
        return HttpTestResponse::json(json(QJsonArray{QJsonObject{{"channelCode", kSubChannelId},
                                                                  {"channelName", standInName(QStringLiteral("Zorbi Test Channel"))},
                                                                  {"channelProfileImage", address() + "/img/channel.png"}}}));
    if (path.endsWith("/broadcatableOfficialProfiles"))
        return HttpTestResponse::json(json(QJsonArray{QJsonObject{{"memberId", kMemberId},
                                                                  {"channelCode", kSubChannelId},
                                                                  {"nickname", standInName(QStringLiteral("Tester"))},
                                                                  {"joined", true},
                                                                  {"officialProfileType", "OWNER"}}}));
    if (path.endsWith("/groupedBoards"))
        return HttpTestResponse::json(json(QJsonArray{QJsonObject{
            {"groupTitle", "Artist"},
            {"boards", QJsonArray{QJsonObject{{"boardId", 11}, {"boardType", "STAR"}, {"title", "Live board"}, {"expose", true}},
                                  QJsonObject{{"boardId", 12}, {"boardType", "STAR"}, {"title", "Members"}, {"expose", true},
                                              {"payRequired", true}, {"includedCountries", QJsonArray{"KR"}}},
                                  QJsonObject{{"boardId", 13}, {"boardType", "FAN"}, {"title", "Fans"}}}}}}));
    if (path == "/video/v1.0/live/startable")
        return HttpTestResponse::json("[]");
    if (method == "POST" && (path == "/video/v1.0/live" || path == "/video/v1.0/live/rehearsals" || path.endsWith("/_start"))) {
        const int seq = ++m_next;
        const QString publish = m_givenPublishUrl ? m_publishUrl : m_rtmpBase + QStringLiteral("/zorbi-key-%1").arg(seq);
        QJsonObject body{{"publishUrl", publish}};
        body.insert(path.endsWith("/rehearsals") ? "rehearsalSeq" : "videoSeq", seq);
        return HttpTestResponse::json(json(body));
    }
    if (method == "POST" && path.startsWith("/post/"))
        return HttpTestResponse::json(R"({"postId":"P1"})", m_postStatus);
    if (method == "GET" && path.startsWith("/video/v1.0/video/"))
        return HttpTestResponse::json(json(QJsonObject{{"status", m_videoStatus},
                                                       {"code", m_videoCode},
                                                       {"playCount", m_plays},
                                                       {"likeCount", m_likes},
                                                       {"commentCount", m_comments}}));
    if ((method == "POST" && path.endsWith("/_end")) || (method == "DELETE" && path.startsWith("/video/v1.0/live/rehearsals/")))
        return HttpTestResponse::json("{}");
    if (method == "POST" && path == "/old/uploadImg") {
        if (request.multipartParts().isEmpty())
            return HttpTestResponse::json(R"({"code":400})", 400);
        return HttpTestResponse::json(json(QJsonObject{{"result", QJsonObject{{"image", address() + "/img/thumb-1.png"}}}}));
    }
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
