/*
 * Runs nginx with its RTMP module on a loopback port, with configuration, logs and recordings in a
 * temporary folder. Starting fills in a template, adjusts it when m_bare is set, writes it out and
 * waits for the port, with up to five attempts under one deadline. A restart takes the same way
 * but keeps the port, so the server's URL stays valid.
 */
#include "NginxRtmpServer.h"
#include "SupportPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace tvc::test {

namespace {

const char *kModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";

} // namespace

// Returns an empty text when the template cannot be read, which start reports as an error.
QString NginxRtmpServer::configuration(const QString &module, const QString &prefix, quint16 port,
                                       const QString &onPublish)
{
    QFile file(tvc::test::treePath(TVC_NGINX_RTMP_TEMPLATE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // The marker is itself a comment in the configuration, so without a callback it can stay and
    // has no effect.
    if (!onPublish.isEmpty())
        text.replace(QLatin1String("# @ON_PUBLISH@"), QStringLiteral("on_publish %1;").arg(onPublish));
    return text.replace(QLatin1String("@MODULE@"), module)
        .replace(QLatin1String("@PREFIX@"), prefix)
        .replace(QLatin1String("@PORT@"), QString::number(port));
}

NginxRtmpServer::NginxRtmpServer() = default;

NginxRtmpServer::~NginxRtmpServer()
{
    kill();
}

bool NginxRtmpServer::start(int timeoutMs)
{
    if (!m_dir.isValid() || !QFile::exists(QString::fromLatin1(kModule))) {
        m_error = QStringLiteral("no temporary folder or no RTMP module");
        return false;
    }
    const QDir dir(m_dir.path());
    // recordingOf and accessLogPath point into these two folders, and the error log goes to the
    // second.
    dir.mkpath(QStringLiteral("record"));
    dir.mkpath(QStringLiteral("logs"));
    QDeadlineTimer deadline(timeoutMs);
    // A port found free may be taken before nginx binds it: try again with another.
    for (int attempt = 0; attempt < 5 && !deadline.hasExpired(); ++attempt) {
        // A restart keeps its port for all attempts; a port of 0 means there was no start yet, so
        // one is chosen even then.
        if (!m_keepPort || m_port == 0)
            m_port = freeLoopbackPort();
        QString conf = configuration(QString::fromLatin1(kModule), m_dir.path(), m_port, m_onPublish);
        // These edits match the template's text exactly; if its wording changes, they silently do
        // nothing.
        if (m_bare) {
            conf.replace(QLatin1String("record all;"), QLatin1String("record off;"));
            conf.replace(QStringLiteral("/logs/error.log info;"), QStringLiteral("/logs/error.log %1;").arg(m_logLevel));
            // Port 40001 with size 4096 turns the listen line into itself plus a line "chunk_size
            // 4096;".
            if (m_chunkSize > 0)
                conf.replace(QStringLiteral("listen 127.0.0.1:%1;").arg(m_port),
                             QStringLiteral("listen 127.0.0.1:%1;\n        chunk_size %2;").arg(m_port).arg(m_chunkSize));
        }
        if (conf.isEmpty()) {
            m_error = QStringLiteral("cannot read the configuration template");
            return false;
        }
        QFile file(dir.filePath(QStringLiteral("nginx.conf")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(conf.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write nginx.conf");
            return false;
        }
        // Flushes the text to disk before nginx reads it.
        file.close();

        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // -e names the error log for the time before the configuration is read, when nginx would
        // otherwise use its built-in path.
        m_process.start(QStringLiteral("nginx"),
                        {QStringLiteral("-p"), m_dir.path(), QStringLiteral("-c"), file.fileName(),
                         QStringLiteral("-e"), dir.filePath(QStringLiteral("logs/error.log"))});
        if (!m_process.waitForStarted(qMax<qint64>(1, deadline.remainingTime()))) {
            m_error = m_process.errorString();
            return false;
        }
        if (m_process.waitListening(m_port, deadline))
            return true;
        // Keeps what nginx printed as the reason; it stays empty if nginx said nothing, and the
        // general text below is used.
        m_error = QString::fromLocal8Bit(m_process.readAll());
        kill();
    }
    if (m_error.isEmpty())
        m_error = QStringLiteral("nginx did not listen in time");
    return false;
}

void NginxRtmpServer::kill()
{
    m_process.killAndWait();
}

void NginxRtmpServer::pause()
{
    m_process.pause();
}

void NginxRtmpServer::resume()
{
    m_process.resume();
}

QString NginxRtmpServer::serverUrl() const
{
    return QStringLiteral("rtmp://127.0.0.1:%1/live").arg(m_port);
}

// Only builds the path, so key "abc" gives record/abc.flv whether or not that file exists.
QString NginxRtmpServer::recordingOf(const QString &key) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("record/%1.flv").arg(key));
}

QStringList NginxRtmpServer::recordings() const
{
    QStringList files;
    const QDir record(QDir(m_dir.path()).filePath(QStringLiteral("record")));
    for (const QString &name : record.entryList(QDir::Files))
        files << record.filePath(name);
    return files;
}

// ---- a server that comes back
bool NginxRtmpServer::restart(int timeoutMs)
{
    kill();
    // Set for this one call, so that a later plain start picks a fresh port again.
    m_keepPort = true;
    const bool started = start(timeoutMs);
    m_keepPort = false;
    return started;
}

// ---- the RTMP module's access log
QString NginxRtmpServer::accessLogPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("logs/access.log"));
}

} // namespace tvc::test
