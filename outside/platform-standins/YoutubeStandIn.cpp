/*
 * Plays YouTube's live streaming API and Google's sign-in for a test, with broadcasts, streams and
 * videos kept as JSON objects in maps by id. answer() applies a scripted failure or delay and
 * otherwise serves a thumbnail or the sign-in redirect, or hands over to token(), upload() or
 * api(); token() issues access tokens that the latter two accept. A broadcast and its video share
 * one id but sit in separate maps, and a later change to one is not carried over to the other. The
 * test and the handler share this state under m_mutex. Call start() before adding streams, as they
 * copy the RTMP base.
 */
#include "YoutubeStandIn.h"
#include "StandInParts.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

// answer() strips this prefix before it calls api(), so the paths compared there start at
// "/liveBroadcasts" or "/videos".
const QByteArray kApi = "/youtube/v3";
// api() compares the whole header value with this, so "application/json" without the charset, or
// with a space before it, is turned down.
const QByteArray kJsonType = "application/json;charset=UTF-8";

HttpTestResponse jsonAnswer(const QJsonObject &object, int status = 200)
{
    return standInJson(object, status);
}

// YouTube's error body: {"error": {"code", "message", "errors": [{"reason", "message"}]}}.
HttpTestResponse errorAnswer(int status, const QString &reason, const QString &message)
{
    // The reason is what tells errors of the same status apart; it appears only in this one entry
    // of the errors list, while the message is given here and one level up.
    const QJsonObject first{{QStringLiteral("reason"), reason}, {QStringLiteral("message"), message},
                            {QStringLiteral("domain"), QStringLiteral("youtube.liveBroadcast")}};
    return jsonAnswer({{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), status},
                                                             {QStringLiteral("message"), message},
                                                             {QStringLiteral("errors"), QJsonArray{first}}}}},
                      status);
}

QJsonObject objectOf(const QByteArray &body)
{
    // A body that is empty, broken or not an object gives an empty object, so callers see missing
    // fields rather than a parse error.
    return QJsonDocument::fromJson(body).object();
}

QJsonObject child(const QJsonObject &object, const char *key)
{
    // Gives an empty object when the key is missing or holds something else. The result is a copy:
    // a caller that changes it has to insert it into the parent again, as setLifeCycle() does.
    return object.value(QLatin1String(key)).toObject();
}

QString isoOf(const QDateTime &time)
{
    // The Z is literal text in the format, so the time must be turned into UTC first: 14:30 at two
    // hours east of UTC comes out as 12:30:00Z. Milliseconds are dropped.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace

YoutubeStandIn::YoutubeStandIn()
{
    // The token of signInRecord() is valid from the start, so a test can begin signed in without
    // going through token().
    m_tokens.insert(QString::fromLatin1(kAccessToken));
    // A small starting list; setCategories() replaces it as a whole.
    m_categories = QJsonArray{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("1")},
                    {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Film & Animation")},
                                                            {QStringLiteral("assignable"), true}}}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("20")},
                    {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), QStringLiteral("Gaming")},
                                                            {QStringLiteral("assignable"), true}}}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("22")},
                    {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), QStringLiteral("People & Blogs")},
                                                            {QStringLiteral("assignable"), true}}}}};
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

YoutubeStandIn::~YoutubeStandIn()
{
    // The handler uses this object's state, so the server has to stop before the members are
    // destroyed.
    m_server.stop();
}

bool YoutubeStandIn::start(const QString &rtmpBase)
{
    {
        QMutexLocker locker(&m_mutex);
        // Stored before the server listens, so a stream created by the first request already
        // carries the base.
        m_rtmpBase = rtmpBase;
    }
    return m_server.start() != 0;
}

bool YoutubeStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    // One address serves the API, the token exchange and the sign-in page, as answer() tells them
    // apart by path. The port is part of it, so the server must be started first.
    ini.setValue(QStringLiteral("Services/YoutubeApiAddress"), address());
    ini.setValue(QStringLiteral("Services/GoogleOAuthAddress"), address());
    ini.setValue(QStringLiteral("Services/GoogleAccountsAddress"), address());
    ini.setValue(QStringLiteral("Services/YoutubeScope"), QStringLiteral("https://www.googleapis.example/auth/youtube"));
    ini.setValue(QStringLiteral("Services/YoutubeClientId"), QString::fromLatin1(kClientId));
    ini.setValue(QStringLiteral("Services/YoutubeClientKey"), QString::fromLatin1(kClientSecret));
    // The site, share and studio links use the reserved .example domain instead of this server.
    // Their %1 is written as it stands; nothing is filled in here.
    ini.setValue(QStringLiteral("Services/YoutubeSiteAddress"), QStringLiteral("https://youtube.example"));
    ini.setValue(QStringLiteral("Services/YoutubeShareUrl"), QStringLiteral("https://youtu.example/%1"));
    ini.setValue(QStringLiteral("Services/YoutubeStudioManagerUrl"),
                 QStringLiteral("https://studio.youtube.example/video/%1/livestreaming"));
    // Writes the file now, so that status() below covers the write as well.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap YoutubeStandIn::signInRecord(const QString &uuid)
{
    // With created_at taken at the call and expires_in 3600, the record describes a token that
    // runs out an hour later. That is only what the record says: api() does not check any age and
    // goes on accepting the token.
    QVariantMap record{{QStringLiteral("channel_name"), QStringLiteral("YouTube")},
                       {QStringLiteral("data_type"), 1},
                       {QStringLiteral("access_token"), QString::fromLatin1(kAccessToken)},
                       {QStringLiteral("refresh_token"), QString::fromLatin1(kRefreshToken)},
                       {QStringLiteral("created_at"), QDateTime::currentDateTime()},
                       {QStringLiteral("expires_in"), 3600},
                       {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                       {QStringLiteral("display_name"), standInName(QString::fromLatin1(kChannelTitle))},
                       {QStringLiteral("share_url"), QString::fromLatin1(kChannelShareUrl)},
                       {QStringLiteral("display_line2"), QStringLiteral("Public")},
                       {QStringLiteral("channel_status"), 7},
                       {QStringLiteral("user_status"), 1}};
    if (!uuid.isEmpty())
        record.insert(QStringLiteral("channel_uuid"), uuid);
    return record;
}

// ---- the state

QJsonObject YoutubeStandIn::newStream(const QString &status, const QString &ingestionType)
{
    // The caller must hold m_mutex, as the counter is shared by streams, scheduled broadcasts and
    // created ones; no number is used twice. The new stream is only returned, and the caller has
    // to put it into m_streams. For number 3 the id is "stream-3" and the stream name
    // "yt-key-stream-3".
    const QString id = QStringLiteral("stream-%1").arg(m_next++);
    return {{QStringLiteral("id"), id},
            {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), id}}},
            {QStringLiteral("cdn"),
             QJsonObject{{QStringLiteral("frameRate"), QStringLiteral("variable")},
                         {QStringLiteral("ingestionType"), ingestionType},
                         {QStringLiteral("resolution"), QStringLiteral("variable")},
                         {QStringLiteral("ingestionInfo"),
                          QJsonObject{{QStringLiteral("streamName"), QStringLiteral("yt-key-") + id},
                                      {QStringLiteral("ingestionAddress"), m_rtmpBase},
                                      {QStringLiteral("backupIngestionAddress"), m_rtmpBase}}}}},
            {QStringLiteral("status"), QJsonObject{{QStringLiteral("streamStatus"), status}}},
            {QStringLiteral("contentDetails"), QJsonObject{{QStringLiteral("isReusable"), true}}}};
}

QJsonObject YoutubeStandIn::thumbnailsOf(const QString &id, int version) const
{
    // The version is part of the URL, so a new upload changes the address and a client that caches
    // by URL loads the picture again. Broadcast "sched-2" starts at "/thumbs/sched-2/0.png". Both
    // sizes share the one URL.
    const QString url = address() + QStringLiteral("/thumbs/%1/%2.png").arg(id).arg(version);
    return {{QStringLiteral("default"), QJsonObject{{QStringLiteral("url"), url}}},
            {QStringLiteral("medium"), QJsonObject{{QStringLiteral("url"), url}}}};
}

QString YoutubeStandIn::addScheduled(const Scheduled &scheduled)
{
    // One lock covers the stream, the broadcast and the video, so no request sees one of them
    // without the others.
    QMutexLocker locker(&m_mutex);
    QString streamId = scheduled.streamId;
    // An empty stream id makes a new stream of its own, "-" leaves the broadcast unbound, and
    // other ids are bound as given without a look into m_streams. With the counter at 4, an empty
    // id gives "stream-4" and then "sched-5".
    if (streamId.isEmpty()) {
        const QJsonObject stream = newStream(QStringLiteral("ready"), QStringLiteral("rtmp"));
        streamId = stream.value(QStringLiteral("id")).toString();
        m_streams.insert(streamId, stream);
    }
    const QString id = QStringLiteral("sched-%1").arg(m_next++);
    QJsonObject details{{QStringLiteral("enableAutoStart"), scheduled.enableAutoStart},
                        {QStringLiteral("enableAutoStop"), true},
                        {QStringLiteral("latencyPreference"), scheduled.latency},
                        {QStringLiteral("enableLowLatency"), false},
                        {QStringLiteral("closedCaptionsType"), scheduled.captions}};
    if (streamId != QLatin1String("-"))
        details.insert(QStringLiteral("boundStreamId"), streamId);
    // The life cycle "ready" puts the broadcast into the list of upcoming ones in api().
    m_broadcasts.insert(
        id, {{QStringLiteral("id"), id},
             {QStringLiteral("snippet"),
              QJsonObject{{QStringLiteral("title"), scheduled.title},
                          {QStringLiteral("description"), QStringLiteral("scheduled on YouTube")},
                          {QStringLiteral("scheduledStartTime"), isoOf(scheduled.start)},
                          {QStringLiteral("liveChatId"), QStringLiteral("chat-") + id},
                          {QStringLiteral("isDefaultBroadcast"), scheduled.isDefault},
                          {QStringLiteral("thumbnails"), thumbnailsOf(id, 0)}}},
             {QStringLiteral("status"), QJsonObject{{QStringLiteral("lifeCycleStatus"), QStringLiteral("ready")},
                                                   {QStringLiteral("privacyStatus"), scheduled.privacy},
                                                   {QStringLiteral("madeForKids"), scheduled.madeForKids}}},
             {QStringLiteral("contentDetails"), details}});
    // The video side of the same id, served by /videos. A PUT there replaces the snippet and
    // status as a whole, so tags, licence and embeddable last only if the client sends them back.
    m_videos.insert(id, {{QStringLiteral("id"), id},
                         {QStringLiteral("snippet"),
                          QJsonObject{{QStringLiteral("title"), scheduled.title},
                                      {QStringLiteral("description"), QStringLiteral("scheduled on YouTube")},
                                      {QStringLiteral("categoryId"), scheduled.categoryId},
                                      {QStringLiteral("defaultLanguage"), QStringLiteral("en")},
                                      {QStringLiteral("tags"), QJsonArray{QStringLiteral("tag-") + id}}}},
                         {QStringLiteral("status"), QJsonObject{{QStringLiteral("privacyStatus"), scheduled.privacy},
                                                               {QStringLiteral("uploadStatus"), QStringLiteral("uploaded")},
                                                               {QStringLiteral("madeForKids"), scheduled.madeForKids},
                                                               {QStringLiteral("selfDeclaredMadeForKids"), scheduled.madeForKids},
                                                               {QStringLiteral("license"), QStringLiteral("youtube")},
                                                               {QStringLiteral("embeddable"), false}}}});
    return id;
}

QString YoutubeStandIn::addStream(const QString &status, const QString &ingestionType)
{
    QMutexLocker locker(&m_mutex);
    const QJsonObject stream = newStream(status, ingestionType);
    const QString id = stream.value(QStringLiteral("id")).toString();
    m_streams.insert(id, stream);
    return id;
}

void YoutubeStandIn::setStreamStatus(const QString &streamId, const QString &status)
{
    QMutexLocker locker(&m_mutex);
    // Expects a known id: operator[] would add an entry for a new one, holding nothing but the
    // status. The reference points into the map, so the insert changes the stored stream directly.
    QJsonObject &stream = m_streams[streamId];
    stream.insert(QStringLiteral("status"), QJsonObject{{QStringLiteral("streamStatus"), status}});
}

void YoutubeStandIn::setLifeCycle(const QString &broadcastId, const QString &status)
{
    QMutexLocker locker(&m_mutex);
    QJsonObject &broadcast = m_broadcasts[broadcastId];
    // The status is copied, changed and put back, which keeps its privacyStatus and madeForKids.
    // The new state is not checked against the old one.
    QJsonObject state = child(broadcast, "status");
    state.insert(QStringLiteral("lifeCycleStatus"), status);
    broadcast.insert(QStringLiteral("status"), state);
}

void YoutubeStandIn::removeBroadcast(const QString &broadcastId)
{
    QMutexLocker locker(&m_mutex);
    // The video and an uploaded thumbnail stay, so GET /videos still finds the id, while binding,
    // transition and update answer that the broadcast is not found.
    m_broadcasts.remove(broadcastId);
}

void YoutubeStandIn::setStatistics(int viewers, int likes)
{
    QMutexLocker locker(&m_mutex);
    // The two numbers are not kept per video; api() reports them for whichever ids it is asked
    // about.
    m_viewers = viewers;
    m_likes = likes;
}

void YoutubeStandIn::setCategories(const QList<std::tuple<QString, QString, bool>> &categories)
{
    QMutexLocker locker(&m_mutex);
    m_categories = QJsonArray();
    for (const auto &[id, title, assignable] : categories)
        m_categories.append(QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), title},
                                                                                {QStringLiteral("assignable"), assignable}}}});
}

void YoutubeStandIn::setFailure(const QByteArray &method, const QByteArray &path, Failure failure)
{
    QMutexLocker locker(&m_mutex);
    // The path is the full one with the API prefix, as in "GET /youtube/v3/videos", because
    // answer() builds its key from the unstripped request path. A later call for the same key
    // replaces the earlier one.
    m_failures.insert(method + ' ' + path, failure);
}

void YoutubeStandIn::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    // Besides the failures this resets the delays, the token answer and the latency switch.
    // Broadcasts, streams, issued tokens and statistics stay as they are.
    m_failures.clear();
    m_delays.clear();
    m_tokenAnswer = TokenAnswer::Normal;
    m_ignoreLatency = false;
}

void YoutubeStandIn::setTokenAnswer(TokenAnswer answer)
{
    QMutexLocker locker(&m_mutex);
    // Acts on refreshes only and lasts until it is changed or clearFailures() is called; the
    // exchange of a sign-in code is answered normally in any case.
    m_tokenAnswer = answer;
}

void YoutubeStandIn::ignoreLatencyUpdates(bool ignore)
{
    QMutexLocker locker(&m_mutex);
    m_ignoreLatency = ignore;
}

void YoutubeStandIn::delayNext(const QByteArray &method, const QByteArray &path, int ms)
{
    QMutexLocker locker(&m_mutex);
    // Good for one request, as answer() takes the entry out. A second call before that request
    // replaces the delay instead of adding to it.
    m_delays.insert(method + ' ' + path, ms);
}

QJsonObject YoutubeStandIn::broadcast(const QString &id) const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy made under the lock, so later requests do not change it; an unknown id gives
    // an empty object. stream() and video() work the same way.
    return m_broadcasts.value(id);
}

QJsonObject YoutubeStandIn::stream(const QString &id) const
{
    QMutexLocker locker(&m_mutex);
    return m_streams.value(id);
}

QJsonObject YoutubeStandIn::video(const QString &id) const
{
    QMutexLocker locker(&m_mutex);
    return m_videos.value(id);
}

QStringList YoutubeStandIn::broadcastIds() const
{
    QMutexLocker locker(&m_mutex);
    // QMap keeps its keys sorted as text, so this is not the order of creation: "bc-10" comes
    // before "bc-2", and both before any "sched-" id.
    return m_broadcasts.keys();
}

QByteArray YoutubeStandIn::uploadedThumbnail(const QString &videoId) const
{
    QMutexLocker locker(&m_mutex);
    // These are the bytes as the client sent them; empty when nothing was uploaded for the id.
    return m_thumbnails.value(videoId);
}

int YoutubeStandIn::tokensIssued() const
{
    QMutexLocker locker(&m_mutex);
    // Counts accepted grants, including refreshes whose answer was scripted to lack a usable
    // token. Rejected grants are not counted.
    return m_tokensIssued;
}

QList<RecordedRequest> YoutubeStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    return standInRequestsTo(m_server, path, method, kApi);
}

QStringList YoutubeStandIn::requestLines() const
{
    return standInRequestLines(m_server, kApi);
}

// ---- the answers

HttpTestResponse YoutubeStandIn::failureAnswer(Failure failure)
{
    switch (failure) {
    case Failure::Unauthorized:
        return errorAnswer(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"));
    case Failure::InvalidGrant:
        // OAuth errors are flat, with the error as a plain string, so the nested body of
        // errorAnswer() does not fit here.
        return jsonAnswer({{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                           {QStringLiteral("error_description"), QStringLiteral("Token has been expired or revoked.")}},
                          400);
    case Failure::LatencyRejected:
        return errorAnswer(400, QStringLiteral("invalidLatencyPreferenceOptions"),
                           QStringLiteral("The latency options are not allowed."));
    // From here on several failures share status 403, and a client can tell them apart only by the
    // reason or the message.
    case Failure::Forbidden:
        return errorAnswer(403, QStringLiteral("forbidden"), QStringLiteral("The request is not allowed."));
    case Failure::LiveStreamingNotEnabled:
        return errorAnswer(403, QStringLiteral("liveStreamingNotEnabled"),
                           QStringLiteral("The user is not enabled for live streaming."));
    case Failure::RedundantTransition:
        return errorAnswer(403, QStringLiteral("redundantTransition"), QStringLiteral("Redundant transition"));
    case Failure::InvalidTransition:
        return errorAnswer(403, QStringLiteral("invalidTransition"), QStringLiteral("Invalid transition"));
    case Failure::BroadcastNotFound:
        return errorAnswer(403, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Live broadcast not found"));
    case Failure::LivePermissionBlocked:
        return errorAnswer(403, QStringLiteral("livePermissionBlocked"), QStringLiteral("Live streaming is blocked."));
    case Failure::KidsNotAllowed:
        return errorAnswer(403, QStringLiteral("madeForKidsModificationNotAllowed"),
                           QStringLiteral("The made-for-kids setting cannot be changed."));
    case Failure::NotJson:
        return HttpTestResponse::ok("<html><body>maintenance</body></html>", "text/html");
    case Failure::ServerError:
        return errorAnswer(500, QStringLiteral("backendError"), QStringLiteral("Backend Error"));
    case Failure::Stall:
        return HttpTestResponse::noAnswer();
    case Failure::None:
        break;
    }
    return HttpTestResponse::notFound();
}

QByteArray YoutubeStandIn::png(int seed)
{
    // The arithmetic is unsigned because callers pass hash values, which may be negative as an
    // int; the result stays within 0 to 359. Seed 7 gives 371 % 360 = 11, and seed -1 gives 203.
    return standInPng(320, 180, int((uint(seed) * 53u) % 360u));
}

HttpTestResponse YoutubeStandIn::answer(const RecordedRequest &request)
{
    Failure failure = Failure::None;
    int delay = 0;
    {
        // The lock is let go after the lookups, since token(), upload(), api() and the thumbnail
        // branch lock m_mutex themselves.
        QMutexLocker locker(&m_mutex);
        const QByteArray key = request.method + ' ' + request.path;
        failure = m_failures.value(key, Failure::None);
        // take() removes the delay as it reads it, so only this request is held back; with no
        // entry it gives 0.
        delay = m_delays.take(key);
    }
    // A scripted failure replaces the whole answer and skips the branches below, so such a request
    // changes no broadcast and issues no token. Without one, 404 stands unless a branch overwrites
    // it.
    HttpTestResponse response = failure != Failure::None ? failureAnswer(failure) : HttpTestResponse::notFound();
    if (failure == Failure::None) {
        if (request.method == "GET" && request.path.startsWith("/thumbs/")) {
            // "/thumbs/sched-2/1.png" splits into the id "sched-2" and the name "1.png". value()
            // gives an empty part when one is missing, so a short path is no error.
            const QList<QByteArray> parts = request.path.mid(8).split('/');
            QMutexLocker locker(&m_mutex);
            const QString id = QString::fromLatin1(parts.value(0));
            const QByteArray uploaded = m_thumbnails.value(id);
            // Version 0 stays the generated picture even after an upload; other versions give the
            // uploaded bytes once there are some. The hash of the id is the seed, so one id keeps
            // one picture.
            response = HttpTestResponse::ok(parts.value(1) != "0.png" && !uploaded.isEmpty() ? uploaded : png(qHash(id)),
                                            "image/png");
        } else if (request.method == "GET" && request.path == "/o/oauth2/v2/auth") {
            // The client's state comes back with the code, so it can match the redirect to the
            // sign-in it began. token() accepts this same code.
            response = standInSignInRedirect(request, QStringLiteral("?state=") + request.queryValue(QStringLiteral("state"))
                                                          + QStringLiteral("&code=") + QLatin1String(kCode));
        } else if (request.path == "/oauth2/v4/token") {
            response = token(request);
        } else if (request.path == "/upload/youtube/v3/thumbnails/set") {
            response = upload(request);
        } else if (request.path.startsWith(kApi + '/')) {
            // "/youtube/v3/videos" is passed on as "/videos". The slash added in the test above
            // keeps out paths that merely begin with the same letters.
            response = api(request, request.path.mid(kApi.size()));
        }
    }
    // Applies to scripted failures too, so a test can ask for a late error.
    if (delay > 0)
        response.delayed(delay);
    return response;
}

HttpTestResponse YoutubeStandIn::token(const RecordedRequest &request)
{
    // When a form field is sent twice, the last value counts.
    QMap<QString, QString> form;
    for (const auto &item : request.formItems())
        form.insert(item.first, item.second);
    // A wrong method, form type, client id or secret all end in the same invalid_grant answer. The
    // type is compared by its beginning, so a charset after it is accepted.
    if (request.method != "POST" || !request.header("Content-Type").startsWith("application/x-www-form-urlencoded")
        || form.value(QStringLiteral("client_id")) != QLatin1String(kClientId)
        || form.value(QStringLiteral("client_secret")) != QLatin1String(kClientSecret))
        return failureAnswer(Failure::InvalidGrant);
    // The sign-in's code gives the first tokens; the refresh token the later ones.
    const QString grant = form.value(QStringLiteral("grant_type"));
    // The redirect address only has to be present; its value is not compared with that of the
    // sign-in.
    const bool byCode = grant == QLatin1String("authorization_code") && form.value(QStringLiteral("code")) == QLatin1String(kCode)
                        && !form.value(QStringLiteral("redirect_uri")).isEmpty();
    if (!byCode
        && (grant != QLatin1String("refresh_token") || form.value(QStringLiteral("refresh_token")) != QLatin1String(kRefreshToken)))
        return failureAnswer(Failure::InvalidGrant);
    QMutexLocker locker(&m_mutex);
    // The number goes up only after the grant was accepted, so the first token ends in 1, the
    // second in 2. Issued tokens are not withdrawn here: an older one keeps working after a
    // refresh.
    const QString issued = QStringLiteral("ya29.yt-access-%1").arg(++m_tokensIssued);
    // Answered before the switch, which is why setTokenAnswer() has no effect on it. Only this
    // answer carries the refresh token that later grants must send.
    if (byCode) {
        m_tokens.insert(issued);
        return jsonAnswer({{QStringLiteral("access_token"), issued},
                           {QStringLiteral("refresh_token"), QLatin1String(kRefreshToken)},
                           {QStringLiteral("expires_in"), 3599},
                           {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    switch (m_tokenAnswer) {
    // The body is valid JSON but an array, which tests a client that checks for parse errors
    // alone. The token in it is not added to m_tokens, so api() would refuse it.
    case TokenAnswer::NotObject:
        return HttpTestResponse::ok("[\"" + issued.toUtf8() + "\"]", "application/json");
    case TokenAnswer::NoAccessToken:
        return jsonAnswer({{QStringLiteral("expires_in"), 3599}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    // The token is complete and works; only its lifetime is missing, so the client has to cope
    // without one.
    case TokenAnswer::NoExpiresIn:
        m_tokens.insert(issued);
        return jsonAnswer({{QStringLiteral("access_token"), issued}, {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    case TokenAnswer::Normal:
        break;
    }
    m_tokens.insert(issued);
    return jsonAnswer({{QStringLiteral("access_token"), issued},
                       {QStringLiteral("expires_in"), 3599},
                       {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
}

HttpTestResponse YoutubeStandIn::upload(const RecordedRequest &request)
{
    {
        // The lock covers the token check alone, so reading the parts and decoding the picture
        // below do not hold up other requests. mid(7) drops the seven characters of "Bearer ".
        QMutexLocker locker(&m_mutex);
        if (request.queryValue(QStringLiteral("key")) != QLatin1String(kClientSecret)
            || !m_tokens.contains(QString::fromLatin1(request.header("Authorization")).mid(7)))
            return errorAnswer(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"));
    }
    if (request.method != "POST" || !request.header("Content-Type").startsWith("multipart/form-data"))
        return errorAnswer(400, QStringLiteral("mediaBodyRequired"), QStringLiteral("No media"));
    QByteArray picture;
    // The picture must be in a part called "name" that has a file name; with several such parts
    // the last one is used.
    for (const MultipartPart &part : request.multipartParts())
        if (part.name == QLatin1String("name") && part.hasFilename)
            picture = part.body;
    // A request without a matching part arrives here with empty bytes, which do not decode either,
    // and gets the same error.
    if (QImage::fromData(picture).isNull())
        return errorAnswer(400, QStringLiteral("invalidImage"), QStringLiteral("The image is not valid."));
    // Locked again for the change. The broadcast is looked up only now, so one removed while the
    // picture was being decoded is noticed.
    QMutexLocker locker(&m_mutex);
    const QString id = request.queryValue(QStringLiteral("videoId"));
    if (!m_broadcasts.contains(id))
        return errorAnswer(404, QStringLiteral("videoNotFound"), QStringLiteral("The video cannot be found."));
    m_thumbnails.insert(id, picture);
    // The count starts at 0 for an id without uploads, so the first upload makes version 1. Its
    // URL ends in "/1.png", for which answer() serves the bytes just stored.
    const int version = ++m_thumbnailVersions[id];
    QJsonObject &broadcast = m_broadcasts[id];
    // Copy, change and put back, so that title, chat id and the rest of the snippet are kept. The
    // video's record is not touched.
    QJsonObject snippet = child(broadcast, "snippet");
    snippet.insert(QStringLiteral("thumbnails"), thumbnailsOf(id, version));
    broadcast.insert(QStringLiteral("snippet"), snippet);
    return jsonAnswer({{QStringLiteral("kind"), QStringLiteral("youtube#thumbnailSetResponse")},
                       {QStringLiteral("items"), QJsonArray{thumbnailsOf(id, version)}}});
}

QJsonArray YoutubeStandIn::itemsOf(const QMap<QString, QJsonObject> &from, const QString &ids) const
{
    // Keeps the order in which the ids were asked for and repeats a repeated one. Unknown ids are
    // left out, so asking for a single missing one gives an empty list, not an error. The caller
    // holds m_mutex.
    QJsonArray items;
    for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (from.contains(id))
            items.append(from.value(id));
    return items;
}

HttpTestResponse YoutubeStandIn::api(const RecordedRequest &request, const QByteArray &path)
{
    // Held for the whole answer, so each call is one step for the test. The public getters lock
    // m_mutex themselves; the maps are used directly below instead.
    QMutexLocker locker(&m_mutex);
    // The channel handler's own read of the user's channel goes with the token alone.
    if (path != "/channels" && request.queryValue(QStringLiteral("key")) != QLatin1String(kClientSecret))
        return errorAnswer(400, QStringLiteral("keyInvalid"), QStringLiteral("API key not valid."));
    // The checks run in a fixed order of key, token and content type. A request with a wrong key
    // and an old token is told about the key, so a client that refreshes on 401 is not set off by
    // it.
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ") || !m_tokens.contains(QString::fromLatin1(authorization.mid(7))))
        return errorAnswer(401, QStringLiteral("authError"), QStringLiteral("Invalid Credentials"));
    // Asked of GET requests as well, although they carry no body.
    if (request.header("Content-Type") != kJsonType)
        return errorAnswer(400, QStringLiteral("badContent"), QStringLiteral("Unsupported content type."));
    const QJsonObject body = objectOf(request.body);
    const QString id = request.queryValue(QStringLiteral("id"));

    if (path == "/liveBroadcasts" && request.method == "GET") {
        QJsonArray items;
        // Upcoming means "ready" or "created", so both scheduled broadcasts and those just made by
        // POST are listed, sorted by id. The ids in the query matter only in the other branch.
        if (request.queryValue(QStringLiteral("broadcastStatus")) == QLatin1String("upcoming")) {
            for (const QJsonObject &broadcast : qAsConst(m_broadcasts)) {
                const QString life = child(broadcast, "status").value(QStringLiteral("lifeCycleStatus")).toString();
                if (life == QLatin1String("ready") || life == QLatin1String("created"))
                    items.append(broadcast);
            }
        } else {
            items = itemsOf(m_broadcasts, id);
        }
        return jsonAnswer({{QStringLiteral("items"), items}});
    }
    if (path == "/liveBroadcasts" && request.method == "POST") {
        const QString created = QStringLiteral("bc-%1").arg(m_next++);
        // The client's details are kept, but the two fields set next override whatever it sent for
        // them. No stream is added here; that takes a bind call.
        QJsonObject details = child(body, "contentDetails");
        details.insert(QStringLiteral("closedCaptionsType"), QStringLiteral("closedCaptionsDisabled"));
        details.insert(QStringLiteral("enableLowLatency"), false);
        QJsonObject snippet = child(body, "snippet");
        snippet.insert(QStringLiteral("liveChatId"), QStringLiteral("chat-") + created);
        snippet.insert(QStringLiteral("isDefaultBroadcast"), false);
        snippet.insert(QStringLiteral("thumbnails"), thumbnailsOf(created, 0));
        const QJsonObject status = child(body, "status");
        // madeForKids is taken from the client's selfDeclaredMadeForKids, as the fields differ
        // between request and answer. A field the client left out is undefined, and QJsonObject
        // then omits its key.
        const QJsonObject broadcast{
            {QStringLiteral("id"), created},
            {QStringLiteral("snippet"), snippet},
            {QStringLiteral("contentDetails"), details},
            {QStringLiteral("status"), QJsonObject{{QStringLiteral("lifeCycleStatus"), QStringLiteral("created")},
                                                  {QStringLiteral("privacyStatus"), status.value(QStringLiteral("privacyStatus"))},
                                                  {QStringLiteral("madeForKids"),
                                                   status.value(QStringLiteral("selfDeclaredMadeForKids"))}}}};
        m_broadcasts.insert(created, broadcast);
        // The video gets only the title, privacy and a fixed category; the description and other
        // fields of the request stay with the broadcast until a PUT to /videos.
        m_videos.insert(created, {{QStringLiteral("id"), created},
                                  {QStringLiteral("snippet"), QJsonObject{{QStringLiteral("title"), snippet.value(QStringLiteral("title"))},
                                                                          {QStringLiteral("categoryId"), QStringLiteral("20")}}},
                                  {QStringLiteral("status"), QJsonObject{{QStringLiteral("privacyStatus"), status.value(QStringLiteral("privacyStatus"))},
                                                                        {QStringLiteral("uploadStatus"), QStringLiteral("uploaded")}}}});
        return jsonAnswer(broadcast);
    }
    if (path == "/liveBroadcasts" && request.method == "PUT") {
        const QString updated = body.value(QStringLiteral("id")).toString();
        if (!m_broadcasts.contains(updated))
            return failureAnswer(Failure::BroadcastNotFound);
        QJsonObject &broadcast = m_broadcasts[updated];
        // The body's details replace the stored ones as a whole, so what the client does not send
        // back is gone, boundStreamId included. A changed snippet in the body is ignored.
        QJsonObject details = child(body, "contentDetails");
        // The stored latency is put back over the requested one, yet the answer is still 200. A
        // client notices only by reading the returned broadcast: with "normal" stored and "low"
        // sent, it gets "normal".
        if (m_ignoreLatency)
            details.insert(QStringLiteral("latencyPreference"),
                           child(broadcast, "contentDetails").value(QStringLiteral("latencyPreference")));
        broadcast.insert(QStringLiteral("contentDetails"), details);
        // Only the privacy is taken from the body; life cycle and madeForKids stay. Without a
        // privacyStatus in the body the stored one is removed, as inserting an undefined value
        // drops the key.
        QJsonObject status = child(broadcast, "status");
        status.insert(QStringLiteral("privacyStatus"), child(body, "status").value(QStringLiteral("privacyStatus")));
        broadcast.insert(QStringLiteral("status"), status);
        return jsonAnswer(broadcast);
    }
    if (path == "/liveBroadcasts/bind" && request.method == "POST") {
        const QString streamId = request.queryValue(QStringLiteral("streamId"));
        // Both sides must exist, and a missing stream gives the same answer as a missing
        // broadcast. The status here is 404, while update and transition use 403.
        if (!m_broadcasts.contains(id) || !m_streams.contains(streamId))
            return errorAnswer(404, QStringLiteral("liveBroadcastNotFound"), QStringLiteral("Not found"));
        QJsonObject &broadcast = m_broadcasts[id];
        QJsonObject details = child(broadcast, "contentDetails");
        // Replaces an earlier binding, since a broadcast holds one stream id.
        details.insert(QStringLiteral("boundStreamId"), streamId);
        broadcast.insert(QStringLiteral("contentDetails"), details);
        return jsonAnswer(broadcast);
    }
    if (path == "/liveBroadcasts/transition" && request.method == "POST") {
        if (!m_broadcasts.contains(id))
            return failureAnswer(Failure::BroadcastNotFound);
        QJsonObject &broadcast = m_broadcasts[id];
        QJsonObject status = child(broadcast, "status");
        // The requested state is set as it is, with no check of the order. Redundant or invalid
        // transitions are refused only when the test scripts that with setFailure().
        status.insert(QStringLiteral("lifeCycleStatus"), request.queryValue(QStringLiteral("broadcastStatus")));
        broadcast.insert(QStringLiteral("status"), status);
        return jsonAnswer(broadcast);
    }
    if (path == "/liveStreams" && request.method == "POST") {
        // Of the client's cdn only the ingestion type is used; frame rate and resolution stay
        // "variable". The stream is "ready" at once, and further states come from
        // setStreamStatus().
        QJsonObject stream = newStream(QStringLiteral("ready"), child(body, "cdn").value(QStringLiteral("ingestionType")).toString());
        // The client's snippet takes the place of the one that used the id as title.
        stream.insert(QStringLiteral("snippet"), child(body, "snippet"));
        m_streams.insert(stream.value(QStringLiteral("id")).toString(), stream);
        return jsonAnswer(stream);
    }
    if (path == "/liveStreams" && request.method == "GET")
        return jsonAnswer({{QStringLiteral("items"), itemsOf(m_streams, id)}});
    if (path == "/videos" && request.method == "GET") {
        // Once statistics are among the parts, the answer holds nothing but the numbers, even if
        // the snippet was asked for too.
        if (request.queryValue(QStringLiteral("part")).contains(QLatin1String("statistics"))) {
            QJsonArray items;
            // The ids are not looked up, so an unknown video gets numbers as well. Counts are sent
            // as strings, as YouTube does: setStatistics(12, 3) gives viewers "12" and likes "3".
            for (const QString &video : id.split(QLatin1Char(','), Qt::SkipEmptyParts))
                items.append(QJsonObject{
                    {QStringLiteral("id"), video},
                    {QStringLiteral("statistics"), QJsonObject{{QStringLiteral("likeCount"), QString::number(m_likes)}}},
                    {QStringLiteral("liveStreamingDetails"),
                     QJsonObject{{QStringLiteral("concurrentViewers"), QString::number(m_viewers)}}}});
            return jsonAnswer({{QStringLiteral("items"), items}});
        }
        return jsonAnswer({{QStringLiteral("items"), itemsOf(m_videos, id)}});
    }
    if (path == "/videos" && request.method == "PUT") {
        const QString updated = body.value(QStringLiteral("id")).toString();
        // An unknown video is answered with 403 and the general reason "forbidden", so only the
        // message says that it was not found.
        if (!m_videos.contains(updated))
            return errorAnswer(403, QStringLiteral("forbidden"),
                               QStringLiteral("The video that you are trying to update cannot be found. Check the value "
                                              "of the <code>id</code> field in the request body to ensure that it is "
                                              "correct."));
        // The record is built anew from the body: fields the client leaves out, uploadStatus among
        // them, are lost. The broadcast of the same id keeps its own title and privacy.
        QJsonObject video{{QStringLiteral("id"), updated},
                          {QStringLiteral("snippet"), child(body, "snippet")},
                          {QStringLiteral("status"), child(body, "status")}};
        m_videos.insert(updated, video);
        return jsonAnswer(video);
    }
    if (path == "/channels" && request.method == "GET") {
        // One fixed channel for every token. Its picture goes through the thumbnail branch of
        // answer() with "avatar" as the id, where version 0 gives a generated image.
        const QJsonObject channel{
            {QStringLiteral("id"), QStringLiteral("UCtester")},
            {QStringLiteral("snippet"),
             QJsonObject{{QStringLiteral("title"), standInName(QString::fromLatin1(kChannelTitle))},
                         {QStringLiteral("thumbnails"),
                          QJsonObject{{QStringLiteral("high"),
                                       QJsonObject{{QStringLiteral("url"), address() + QStringLiteral("/thumbs/avatar/0.png")}}}}}}}};
        return jsonAnswer({{QStringLiteral("items"), QJsonArray{channel}}});
    }
    // Categories that are not assignable are sent too; the client has to sort them out by the
    // flag.
    if (path == "/videoCategories" && request.method == "GET")
        return jsonAnswer({{QStringLiteral("items"), m_categories}});
    // Reached only after the key, token and type checks, and also by a known path with a method it
    // does not handle.
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
