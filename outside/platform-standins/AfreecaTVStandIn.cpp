/*
 * Answers HTTP requests on a local test server the way the broadcast service would: sign-in pages,
 * a dashboard form, JSON replies and a category script. After start, writeServiceSettings directs
 * a client here through an ini file, and the handler passes what arrives to answer. That method
 * serves sign-in first, then a failure set for the method and path, then the normal reply, which
 * for the dashboard, the update and the API depends on the cookie. Settings, failures and the RTMP
 * address are shared between test and handler, so they are accessed under m_mutex.
 */
#include "AfreecaTVStandIn.h"
#include "StandInParts.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>

namespace tvc::test {

namespace {

HttpTestResponse jsonAnswer(const QJsonObject &object, int status = 200)
{
    return HttpTestResponse::json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

HttpTestResponse htmlAnswer(const QByteArray &html)
{
    return HttpTestResponse::ok(html, "text/html; charset=UTF-8");
}

// Escaping turns quotes and angle brackets into entities, so a title that contains a quote does
// not end the value attribute it is written into.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The state shows in the class of the label, "on" or "off"; the checkbox itself carries no checked
// attribute. The access option in page is written the other way round.
QByteArray option(const char *name, const char *id, bool on)
{
    return QByteArray("<input type=\"checkbox\" name=\"") + name + "\" id=\"" + id + "\" value=\"Y\">"
           + "<label for=\"" + id + "\" class=\"" + (on ? "on" : "off") + "\">" + name + "</label>\n";
}

QByteArray profilePng()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(5, 69, 177));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing; the PNG data lands in bytes through
    // the buffer.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

AfreecaTVStandIn::AfreecaTVStandIn()
{
    // The handler captures this, so the destructor stops the server before the members it uses go
    // away.
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

AfreecaTVStandIn::~AfreecaTVStandIn()
{
    m_server.stop();
}

bool AfreecaTVStandIn::start(const QString &rtmpUrl)
{
    {
        // The lock ends with this block, so it is not held while the server starts and requests
        // begin to arrive.
        QMutexLocker locker(&m_mutex);
        m_rtmpUrl = rtmpUrl;
    }
    return m_server.start() != 0;
}

bool AfreecaTVStandIn::writeServiceSettings(const QString &iniPath) const
{
    QSettings ini(iniPath, QSettings::IniFormat);
    const QString base = address();
    ini.setValue(QStringLiteral("Services/AfreecaTvChannelInfoUrl"), base + QLatin1String(kChannelInfoPath));
    // The %1 is not filled in here: it goes into the ini file as it stands, for the client to put
    // the user id in its place.
    ini.setValue(QStringLiteral("Services/AfreecaTvUserNickUrl"), base + QLatin1String(kNickPath) + QStringLiteral("%1"));
    ini.setValue(QStringLiteral("Services/AfreecaTvDashboardUrl"), base + QLatin1String(kDashboardPath));
    ini.setValue(QStringLiteral("Services/AfreecaTvCategoriesUrl"), base + QStringLiteral("/script/category_%1.js"));
    ini.setValue(QStringLiteral("Services/AfreecaTvUpdateUrl"), base + QLatin1String(kUpdatePath));
    ini.setValue(QStringLiteral("Services/AfreecaTvShareUrlBeforeLive"), base + QStringLiteral("/station/%1"));
    ini.setValue(QStringLiteral("Services/AfreecaTvShareUrlLiving"), base + QStringLiteral("/play/%1"));
    ini.setValue(QStringLiteral("Services/AfreecaTvLoginHost"), base);
    ini.setValue(QStringLiteral("Services/AfreecaLoginUrl"), base + QLatin1String(kSignInPath));
    ini.setValue(QStringLiteral("Services/AfreecaRedirectUrl"), base + QStringLiteral("/signed-in"));
    // Writes the file now; without it, status could not yet tell whether the path was writable.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

QVariantMap AfreecaTVStandIn::signInRecord()
{
    // The cookie is the one that answer compares against, so a client given this record counts as
    // signed in.
    return {{QStringLiteral("channel_name"), QStringLiteral("afreecaTV")},
            {QStringLiteral("data_type"), 1},
            {QStringLiteral("cookie"), QString::fromLatin1(kCookie)},
            {QStringLiteral("sub_channel_id"), QString::fromLatin1(kUserId)},
            {QStringLiteral("display_name"), standInName(QString::fromLatin1(kNickname))},
            {QStringLiteral("channel_status"), 7},
            {QStringLiteral("user_status"), 1}};
}

void AfreecaTVStandIn::setSettings(const Settings &settings)
{
    QMutexLocker locker(&m_mutex);
    m_settings = settings;
}

AfreecaTVStandIn::Settings AfreecaTVStandIn::settings() const
{
    QMutexLocker locker(&m_mutex);
    return m_settings;
}

QByteArray AfreecaTVStandIn::page() const
{
    Settings s;
    QString rtmp;
    {
        // Copies what it needs and lets go of the lock before the HTML is built, so the page comes
        // from one consistent state and a concurrent setSettings waits only briefly.
        QMutexLocker locker(&m_mutex);
        s = m_settings;
        rtmp = m_rtmpUrl;
    }
    QByteArray html = "<html><head><title>Broadcast settings</title></head><body>\n<form name=\"frmBroad\" method=\"post\">\n";
    html += "<input type=\"hidden\" name=\"work\" value=\"modify\">\n";
    html += "<input type=\"hidden\" name=\"frmCategory\" value=\"" + escaped(s.category) + "\">\n";
    html += "<input type=\"hidden\" name=\"is_wait\" value=\"N\">\n";
    html += QByteArray("<input type=\"hidden\" name=\"frmWait\" value=\"") + (s.waitEnabled ? "Y" : "N") + "\">\n";
    html += "<input type=\"text\" name=\"frmTitle\" id=\"title\" maxlength=\"75\" value=\"" + escaped(s.title) + "\">\n";
    html += "<select name=\"frmWaitTime\"><option value=\"5\">5</option><option value=\"10\" selected>10</option>"
            "<option value=\"30\">30</option></select>\n";
    html += "<input type=\"hidden\" name=\"frmViewer\" value=\"50\">\n";
    html += "<input type=\"hidden\" name=\"frmWaterMark\" value=\"N\">\n";
    html += "<textarea name=\"frmByeBye\" id=\"byeBye\">See you</textarea>\n";
    html += "<input type=\"text\" name=\"frmStreamKey\" value=\"" + escaped(QString::fromLatin1(kStreamKey)) + "\">\n";
    html += "<p class=\"server\" id=\"ServerUrl\">" + escaped(rtmp) + "</p>\n";
    html += option("frmTuneOut", "tuneOutOpt", false);
    html += option("frmAdult", "adultOpt", s.adultOn);
    html += option("frmHidden", "hiddenOpt", false);
    // Here the checked attribute tells the state, so a reader of the form has to understand both
    // ways.
    html += QByteArray("<input type=\"checkbox\" name=\"frmAccess\" value=\"Y\"") + (s.accessOn ? " checked" : "") + ">\n";
    html += "<input type=\"password\" name=\"frmAccessCode\" value=\"" + QByteArray(kAccessCode) + "\">\n";
    html += "</form>\n<script>var szTags = 'stand,in';</script>\n</body></html>\n";
    return html;
}

QByteArray AfreecaTVStandIn::categoryScript()
{
    // The JSON sits inside a script assignment with a closing semicolon, which the reader has to
    // strip. The tree goes three levels deep, Talk, Cooking and Baking, while Game has an empty
    // child list.
    return QByteArrayLiteral(
        "var szBroadCategory = {\"CHANNEL\":{\"BROAD_CATEGORY\":["
        "{\"cate_name\":\"Talk\",\"cate_no\":\"00130000\",\"ucc_cate\":\"00130000\",\"display\":\"1\",\"child\":["
        "{\"cate_name\":\"Cooking\",\"cate_no\":\"00130001\",\"ucc_cate\":\"00130001\",\"display\":\"1\",\"child\":["
        "{\"cate_name\":\"Baking\",\"cate_no\":\"00130002\",\"ucc_cate\":\"00130002\",\"display\":\"1\",\"child\":[]}]}]},"
        "{\"cate_name\":\"Game\",\"cate_no\":\"00040000\",\"ucc_cate\":\"00040000\",\"display\":\"1\",\"child\":[]}]}};");
}

QString AfreecaTVStandIn::profileImageAddress() const
{
    // The address starts with two slashes and has no scheme, so whoever loads the image has to add
    // one.
    return QStringLiteral("//127.0.0.1:%1%2?dummy=7").arg(m_server.port()).arg(QLatin1String(kProfilePath));
}

void AfreecaTVStandIn::setFailure(const QByteArray &method, const QByteArray &path, Failure failure)
{
    QMutexLocker locker(&m_mutex);
    // The key is the method, a space and the path, such as "GET /signed-in", and answer builds it
    // the same way. A second failure for the same pair replaces the first.
    m_failures.insert(method + ' ' + path, failure);
}

void AfreecaTVStandIn::clearFailures()
{
    QMutexLocker locker(&m_mutex);
    m_failures.clear();
}

QList<RecordedRequest> AfreecaTVStandIn::requestsTo(const QByteArray &path, const QByteArray &method) const
{
    QList<RecordedRequest> found;
    // An empty method matches requests of any method; the path must be equal in full.
    for (const RecordedRequest &request : m_server.requests())
        if (request.path == path && (method.isEmpty() || request.method == method))
            found.append(request);
    return found;
}

HttpTestResponse AfreecaTVStandIn::answer(const RecordedRequest &request)
{
    Failure failure;
    {
        // Released before the reply is made, because page and the title update below lock the same
        // mutex, and a second lock on the same thread would deadlock.
        QMutexLocker locker(&m_mutex);
        failure = m_failures.value(request.method + ' ' + request.path, Failure::None);
    }
    const bool dashboard = request.path == kDashboardPath;
    const bool update = request.path == kUpdatePath;
    const QByteArray loginRedirect =
        "<script>location.href='" + address().toUtf8() + "/afreeca/login.php?szFrom=full&request_uri=broad';</script>";
    // The cookies as a browser sends them: their order and spacing are its own.
    const bool signedIn = standInCookieItems(request.header("Cookie")) == standInCookieItems(kCookie);
    // The two sign-in pages come before the switch, so a failure set for them has no effect.
    if (request.method == "GET" && request.path == kSignInPath)
        return standInCookiePage(standInCookieItems(kCookie), address() + QStringLiteral("/signed-in"));
    if (request.method == "GET" && request.path == "/signed-in")
        return standInSignedInPage();
    // The image knows one kind of failure: whatever was set, the reply is 404.
    if (request.path == kProfilePath)
        return failure == Failure::None ? HttpTestResponse::ok(profilePng(), "image/png") : HttpTestResponse(404);
    switch (failure) {
    case Failure::Unauthorized:
        return jsonAnswer({{QStringLiteral("result"), -1}}, 401);
    case Failure::SessionEnded:
        return HttpTestResponse(515, "session ended");
    case Failure::Forbidden:
        return HttpTestResponse(403, "forbidden");
    case Failure::ServerError:
        return HttpTestResponse(500, "server error");
    case Failure::LoginRedirect:
        // The update call gets its refusal as JSON with status 200, other paths get a page whose
        // script leads to the login address.
        if (update)
            return jsonAnswer({{QStringLiteral("channel"),
                                QJsonObject{{QStringLiteral("result"), -1}, {QStringLiteral("remsg"), "You must log in.(406)"}}}});
        return htmlAnswer(loginRedirect);
    case Failure::Refused:
        return jsonAnswer({{QStringLiteral("channel"),
                            QJsonObject{{QStringLiteral("result"), -1}, {QStringLiteral("remsg"), "Not allowed"}}}});
    case Failure::NotJson:
        return htmlAnswer("<html><body>busy</body></html>");
    case Failure::NoData:
        return jsonAnswer({});
    case Failure::Maintenance:
        return htmlAnswer("<html><body><p>Under maintenance</p></body></html>");
    case Failure::Stall:
        return HttpTestResponse::noAnswer();
    // An empty user id is no failure of its own: the request goes on to the normal replies, where
    // the channel info leaves the id blank.
    case Failure::EmptyUserId:
    case Failure::None:
        break;
    }
    // Without the cookie the dashboard still answers with status 200; the redirect is in the
    // page's script, not in the HTTP status.
    if (dashboard)
        return htmlAnswer(signedIn ? page() : loginRedirect);
    if (update) {
        if (!signedIn)
            return jsonAnswer({{QStringLiteral("channel"),
                                QJsonObject{{QStringLiteral("result"), -1}, {QStringLiteral("remsg"), "You must log in.(406)"}}}});
        // The title is the one field that is stored, and the next dashboard page shows it. The
        // other form fields are accepted and dropped; if the title comes twice, the last one
        // stays.
        for (const auto &item : request.formItems())
            if (item.first == QLatin1String("frmTitle")) {
                QMutexLocker locker(&m_mutex);
                m_settings.title = item.second;
            }
        return jsonAnswer({{QStringLiteral("channel"), QJsonObject{{QStringLiteral("result"), 1}}}});
    }
    // Guards the API paths that remain; the dashboard and the update have already answered a
    // missing cookie in their own way.
    if (!signedIn && request.path.startsWith("/api/"))
        return jsonAnswer({{QStringLiteral("result"), -1}}, 401);
    if (request.path == kChannelInfoPath)
        return jsonAnswer({{QStringLiteral("user_id"), failure == Failure::EmptyUserId ? QString() : QString::fromLatin1(kUserId)},
                           {QStringLiteral("nickname"), QStringLiteral("first nickname")},
                           {QStringLiteral("profile_image"), profileImageAddress()}});
    // The path must end in the known user id; another id falls through to the 404 at the end.
    if (request.path == QByteArray(kNickPath) + kUserId)
        return jsonAnswer({{QStringLiteral("data"), QJsonObject{{QStringLiteral("user_nick"), standInName(QString::fromLatin1(kNickname))}}}});
    // Whatever follows the prefix, the script is the same, so the value a client puts into the %1
    // of the address makes no difference.
    if (request.path.startsWith("/script/category_"))
        return HttpTestResponse::ok(categoryScript(), "application/javascript");
    return HttpTestResponse::notFound();
}

} // namespace tvc::test
