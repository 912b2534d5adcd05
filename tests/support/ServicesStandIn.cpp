/*
 * Runs the local services program on a state folder of its own and gives tests the means to reach
 * it, sign in to it and look into it. The constructor makes the key and cookies, start() writes
 * the files the program needs, and launch() runs it and learns its port from its output. After
 * that, tests and services share data through files: the request log and admin key are read from
 * the state folder, and users are added by rewriting a JSON document there. Addresses depend on
 * the port, so they are of use only after a successful start and change with each restart.
 */
#include "ServicesStandIn.h"
#include "SupportPaths.h"

#include "PackageSigning.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QJsonArray>
#include <QSaveFile>
#include <QSettings>

namespace tvc::test {

namespace {

// Each byte becomes two hex digits, so 32 bytes give 64 characters. Hex needs no quoting in a
// command line, a cookie or an ini file.
QByteArray randomText(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

} // namespace

// Made once for each object, so the key and both cookies stay the same over a restart().
ServicesStandIn::ServicesStandIn()
    : m_key(randomText(32)), m_session(randomText(24)), m_check(randomText(12))
{
}

ServicesStandIn::~ServicesStandIn()
{
    stop();
}

QString ServicesStandIn::programPath()
{
    return tvc::test::treePath(TVC_SERVICES_PROGRAM);
}

QString ServicesStandIn::keyFile() const
{
    return m_dir.filePath(QStringLiteral("gateway.key"));
}

QString ServicesStandIn::stateFolder() const
{
    return m_dir.filePath(QStringLiteral("state"));
}

QString ServicesStandIn::baseUrl() const
{
    // The port is 0 until the first launch, and stop() leaves the last one in place.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString ServicesStandIn::apiBase() const
{
    return baseUrl() + QStringLiteral("/talvo_pc/api");
}

QByteArray ServicesStandIn::sessionCookie() const
{
    return "NEO_SES=" + m_session;
}

QByteArray ServicesStandIn::liveCookies() const
{
    return sessionCookie() + "; NEO_CHK=" + m_check;
}

bool ServicesStandIn::start(const QString &rtmpBase, int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile key(keyFile());
    if (!key.open(QIODevice::WriteOnly) || key.write(m_key) != m_key.size()) {
        m_error = QStringLiteral("cannot write the key file");
        return false;
    }
    // Closing writes out the buffered key before the program is started and reads the file.
    key.close();
    key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The services sign packages with the key they find in their state folder: the build's test
    // key, which the programs of this build trust.
    const QString packageKey = stateFolder() + QStringLiteral("/package-key.pem");
    QDir().mkpath(stateFolder());
    // QFile::copy() refuses to overwrite, so a copy left by an earlier start() has to go first.
    QFile::remove(packageKey);
    if (!QFile::copy(packageKeyFile(), packageKey)) {
        m_error = QStringLiteral("cannot copy the package key ") + packageKeyFile();
        return false;
    }
    QFile::setPermissions(packageKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Kept for restart(), which takes no address, and for writeServiceSettings().
    m_rtmpBase = rtmpBase;
    return launch(timeoutMs);
}

// The key file, state folder, cookies and ingest address are used again, but the port is new:
// settings written earlier must be written again with writeServiceSettings().
bool ServicesStandIn::restart(int timeoutMs)
{
    stop();
    return launch(timeoutMs);
}

bool ServicesStandIn::launch(int timeoutMs)
{
    // Port 0 lets the system choose a free port, so tests running side by side do not collide. The
    // seeded user is passed at every launch, also on a state folder that already has one.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state"), stateFolder(),
                          QStringLiteral("--key-file"), keyFile(), QStringLiteral("--seed-user"),
                          QString::fromLatin1(kEmail), QStringLiteral("--seed-password"), QString::fromLatin1(kPassword),
                          QStringLiteral("--seed-session"), QString::fromLatin1(m_session), QStringLiteral("--seed-check"),
                          QString::fromLatin1(m_check)};
    if (!m_rtmpBase.isEmpty())
        arguments << QStringLiteral("--rtmp") << m_rtmpBase;
    // Only stderr is passed through; stdout stays readable here for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(programPath(), arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("%1 did not start: %2").arg(programPath(), m_process.errorString());
        return false;
    }
    // The first line on stdout is the bound port.
    const QDeadlineTimer deadline(timeoutMs);
    // Waiting for a whole line keeps a partly received number, such as 48 of 48213, from being
    // taken for the port.
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            m_error = QStringLiteral("talvo-services gave no port (exit code %1)").arg(m_process.exitCode());
            stop();
            return false;
        }
        // Waits in slices of 10 to 1000 ms, so that an exit or the deadline is noticed soon: 5000
        // ms left gives a slice of 1000, and 3 ms left gives 10.
        m_process.waitForReadyRead(int(qBound<qint64>(10, deadline.remainingTime(), 1000)));
    }
    bool ok = false;
    m_port = quint16(m_process.readLine().trimmed().toUInt(&ok));
    // An empty line or one that is not a number leaves ok false. Port 0 is refused as well, since
    // it is only the request for a free port and cannot be connected to.
    if (!ok || m_port == 0) {
        m_error = QStringLiteral("talvo-services printed no port");
        stop();
        return false;
    }
    return true;
}

void ServicesStandIn::stop()
{
    // Makes repeated calls harmless: failed launches, restart() and the destructor all come
    // through here.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

// Reads the file anew on each call, so later requests show up only in another call. A missing file
// gives an empty list.
QList<QJsonObject> ServicesStandIn::requestLog() const
{
    QList<QJsonObject> lines;
    QFile file(stateFolder() + QStringLiteral("/requests.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The empty piece after the last newline and a line still being written do not parse as
        // objects and are left out.
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            lines << document.object();
    }
    return lines;
}

// The path must match in full and the method in the same letter case; an empty method accepts
// every one. The order of the log is kept.
QList<QJsonObject> ServicesStandIn::requestsTo(const QString &path, const QString &method) const
{
    QList<QJsonObject> lines;
    for (const QJsonObject &line : requestLog()) {
        if (line.value(QStringLiteral("path")).toString() == path
            && (method.isEmpty() || line.value(QStringLiteral("method")).toString() == method))
            lines << line;
    }
    return lines;
}

QJsonObject ServicesStandIn::stateDocument(const QString &name) const
{
    QFile file(stateFolder() + QLatin1Char('/') + name + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that is not JSON, or whose top level is not an object, gives an empty object just as a
    // missing file does, so callers cannot tell these cases apart.
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool ServicesStandIn::writeStateDocument(const QString &name, const QJsonObject &document) const
{
    // QSaveFile writes to a temporary file and renames it in commit(), so the services read either
    // the old document or the complete new one, never half of one. If a step fails, the old
    // document stays.
    QSaveFile file(stateFolder() + QLatin1Char('/') + name + QStringLiteral(".json"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(document).toJson()) >= 0 && file.commit();
}

bool ServicesStandIn::writeServiceSettings(const QString &iniPath) const
{
    const QString base = baseUrl();
    const QString key = QString::fromLatin1(m_key);
    // The "%1" is left in on purpose: entries built on it are templates whose base is filled in by
    // the program that reads them. Entries built on base are complete addresses, and "%2" stays
    // open as a second placeholder.
    const QString api = QStringLiteral("%1/talvo_pc/api");
    const std::pair<const char *, QString> services[] = {
        {"GatewayAddress", base},
        {"DevGatewayAddress", base},
        {"GatewayKey", key},
        {"TVC_PC_HMAC_KEY_ACT", key},
        {"StatusAddress", base + QStringLiteral("/talvo_pc/stat")},
        {"KeltoCookieDomain", QStringLiteral("127.0.0.1")},
        {"NoticeUrl", api + QStringLiteral("/notices")},
        {"TVC_NOTICE_URL_ACT", api + QStringLiteral("/notices")},
        {"TalvoSignoutUrl", api + QStringLiteral("/auth/signout")},
        {"TalvoLogoutUrl", api + QStringLiteral("/auth/signout")},
        {"TalvoWebsiteUrl", base + QStringLiteral("/site")},
        {"TALVO_API_BASE_ACT", api},
        {"TALVO_API_STATUS_ACT", QStringLiteral("%1/talvo_pc/stat")},
        {"TALVO_API_ACTION_ACT", QStringLiteral("%1/talvo_pc/action")},
        {"TVC_RTMP_ADD_ACT", api + QStringLiteral("/rtmp")},
        {"TVC_RTMP_LIST_ACT", api + QStringLiteral("/rtmp")},
        {"TVC_RTMP_MODIFY_ACT", api + QStringLiteral("/rtmp/%2")},
        {"TVC_RTMP_DELETE_ACT", api + QStringLiteral("/rtmp/%2")},
        {"TVC_CHANGE_PASSWORD_ACT", api + QStringLiteral("/user/password")},
        {"TVC_EMAIL_FOGETTON_URL_ACT", api + QStringLiteral("/user/password/reset")},
        {"APP_UPDATE_URL_ACT", api + QStringLiteral("/app/update")},
        {"LASTEST_UPDATE_URL_ACT", api + QStringLiteral("/app/update/latest")},
        {"CONTACT_SEND_EMAIL_URL_ACT", api + QStringLiteral("/contact")},
        {"GiphyMediaAddress", base + QStringLiteral("/giphy")},
        {"GiphyApiAddress", base + QStringLiteral("/giphy")},
        {"GiphyApiKey", QStringLiteral("local0giphy0key00000000000000000")},
    };
    QSettings settings(iniPath, QSettings::IniFormat);
    for (const auto &[name, value] : services)
        settings.setValue(QStringLiteral("Services/") + QLatin1String(name), value);
    // Without an ingest address the key is not touched, so a value already in the file stays.
    if (!m_rtmpBase.isEmpty())
        settings.setValue(QStringLiteral("Services/LocalRtmpServer"), m_rtmpBase);
    for (const char *name : {"gateway_base", "gateway_base_dev"})
        settings.setValue(QStringLiteral("resources/") + QLatin1String(name), base);
    for (const char *name : {"gateway_key", "gateway_key_dev"})
        settings.setValue(QStringLiteral("resources/") + QLatin1String(name), key);
    // The installer's hosts carry the stand-in's scheme and port; it has one key for all three.
    for (const char *name : {"ApiGatewayHost", "DevApiGatewayHost", "DevAnalogHost"})
        settings.setValue(QStringLiteral("setup/") + QLatin1String(name), base);
    for (const char *name : {"GatewayKey", "DevGatewayKey", "ServiceKey"})
        settings.setValue(QStringLiteral("setup/") + QLatin1String(name), key);
    // QSettings may put off writing; sync() forces it now, so that status() can report a file that
    // could not be written.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Found by email in the users document, since the code is not chosen here. Empty while the
// document or the record does not exist.
QString ServicesStandIn::userCode() const
{
    for (const QJsonValue &user : stateDocument(QStringLiteral("users")).value(QStringLiteral("users")).toArray()) {
        if (user.toObject().value(QStringLiteral("email")).toString() == QLatin1String(kEmail))
            return user.toObject().value(QStringLiteral("userCode")).toString();
    }
    return QString();
}

QByteArray ServicesStandIn::adminKey() const
{
    QFile file(stateFolder() + QStringLiteral("/admin.key"));
    // Trimmed, so a newline at the end of the file does not become part of the key.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Returns the plain session and check values, as the state holds only a digest of the session. The
// email is not looked up first: adding the same one twice makes two records. If the state cannot
// be written, all fields of the result are empty.
ServicesStandIn::User ServicesStandIn::addUser(const QString &email) const
{
    User user{QStringLiteral("u") + QString::fromLatin1(randomText(8)), randomText(24), randomText(12)};
    QJsonObject users = stateDocument(QStringLiteral("users"));
    // A missing list reads as an empty array, so the first user can be added to an empty document.
    QJsonArray list = users.value(QStringLiteral("users")).toArray();
    // The services keep a session by its SHA-256, never the cookie itself.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(user.session, QCryptographicHash::Sha256).toHex());
    list.append(QJsonObject{{QStringLiteral("email"), email},
                            {QStringLiteral("userCode"), user.userCode},
                            {QStringLiteral("nickname"), email.section(QLatin1Char('@'), 0, 0)},
                            {QStringLiteral("sessions"), QJsonArray{digest}},
                            {QStringLiteral("check"), QString::fromLatin1(user.check)}});
    // toArray() gave a copy, so the longer list must be put back; other keys of the document are
    // kept.
    users.insert(QStringLiteral("users"), list);
    if (!writeStateDocument(QStringLiteral("users"), users))
        return User();
    return user;
}

// The session appears twice, bare as the token and with its cookie name under NEO_SES, while
// NEO_CHK holds the bare value. Both user code fields hold the same plain code, which is empty
// until the services have written their users.
QJsonObject ServicesStandIn::userRecord() const
{
    const QString code = userCode();
    const QString token = QString::fromLatin1(m_session);
    return {{QStringLiteral("email"), QString::fromLatin1(kEmail)},
            {QStringLiteral("nickname"), QStringLiteral("tester")},
            {QStringLiteral("userCode"), code},
            {QStringLiteral("profileThumbnailUrl"), QString()},
            {QStringLiteral("authType"), QStringLiteral("talvo")},
            {QStringLiteral("token"), token},
            {QStringLiteral("authStatusCode"), QStringLiteral("ACTIVE")},
            {QStringLiteral("hashedUserCode"), code},
            {QStringLiteral("NEO_SES"), QStringLiteral("NEO_SES=") + token},
            {QStringLiteral("NEO_CHK"), QString::fromLatin1(m_check)}};
}

} // namespace tvc::test
