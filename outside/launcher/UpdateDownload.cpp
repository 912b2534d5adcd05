/*
 * Runs an update as a chain of network replies: the digest, then the signature, then the package,
 * each requested only once the one before proved usable. The package streams into a file in the
 * updates folder, is checked against the digest and signature kept in members, and is unpacked
 * before its installer is started. A run ends either in fail() or on the last line of onPackage(),
 * and both emit finished.
 */
#include "UpdateDownload.h"

#include "UpdatePackage.h"

#include "PackageSignature.h"
#include "SetupRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>

#include <functional>

namespace {

const char kPackageFile[] = "update-package.zip";
const char kPackageFolder[] = "package";

} // namespace

UpdateDownload::UpdateDownload(const QUrl &packageUrl, const QString &version, const QString &session,
                               QObject *parent)
    : QObject(parent), m_packageUrl(packageUrl), m_version(version), m_session(session),
      m_manager(new QNetworkAccessManager(this))
{
}

QString UpdateDownload::updatesFolder()
{
    // An empty or relative XDG_CONFIG_HOME gives way to ~/.config, so the folder does not depend
    // on the working directory.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/TalvoCast/updates");
}

void UpdateDownload::start()
{
    if (!UpdatePackage::isAllowedSource(m_packageUrl)) {
        fail(QStringLiteral("the package address is neither https nor this machine: ") + m_packageUrl.toString());
        return;
    }
    QUrl digestUrl = m_packageUrl;
    // Only the path grows and a query stays behind it: /a/p.zip?k=1 becomes /a/p.zip.sha256?k=1.
    digestUrl.setPath(m_packageUrl.path() + QStringLiteral(".sha256"));
    fetch(digestUrl, [this](QNetworkReply *reply) { onDigest(reply); });
}

// Calls done when the reply has finished, failed or not, so the handlers must look at error()
// themselves. The returned reply lets onSignature() follow the package while it still arrives.
QNetworkReply *UpdateDownload::fetch(const QUrl &url, const std::function<void(QNetworkReply *)> &done)
{
    QNetworkRequest request(url);
    // A redirect may not leave the checked origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        // deleteLater() waits for the event loop, so done can still read the reply, but must not
        // keep the pointer.
        reply->deleteLater();
        done(reply);
    });
    return reply;
}

void UpdateDownload::onDigest(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("the package's SHA-256 cannot be fetched: ") + reply->errorString());
        return;
    }
    m_digest = UpdatePackage::parseDigest(reply->readAll());
    if (m_digest.isEmpty()) {
        fail(QStringLiteral("the package's SHA-256 file is malformed"));
        return;
    }
    QUrl signatureUrl = m_packageUrl;
    signatureUrl.setPath(m_packageUrl.path() + QStringLiteral(".sig"));
    fetch(signatureUrl, [this](QNetworkReply *r) { onSignature(r); });
}

void UpdateDownload::onSignature(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("the package is not signed by its maker: its signature cannot be fetched (%1)")
                 .arg(reply->errorString()));
        return;
    }
    m_signature = UpdatePackage::parseSignature(reply->readAll());
    if (m_signature.isEmpty()) {
        fail(QStringLiteral("the package is not signed by its maker: its signature file is malformed"));
        return;
    }
    // The package goes to disk as it arrives: unbuffered, so that no piece waits in the file's
    // buffer for the next one.
    const QString folder = updatesFolder();
    m_package.setFileName(folder + QLatin1Char('/') + QLatin1String(kPackageFile));
    if (!QDir().mkpath(folder)
        || !m_package.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        fail(QStringLiteral("the package cannot be saved in %1: %2").arg(folder, m_package.errorString()));
        return;
    }
    // The reply may finish with bytes still unread, so the rest is saved before onPackage() closes
    // and checks the file.
    QNetworkReply *package = fetch(m_packageUrl, [this](QNetworkReply *r) {
        saveArrived(r);
        onPackage(r);
    });
    connect(package, &QNetworkReply::readyRead, this, [this, package] {
        // After a failed write the rest is not worth fetching. abort() makes the reply finish,
        // which leads to onPackage() and its clean-up.
        if (!saveArrived(package))
            package->abort();
    });
}

bool UpdateDownload::saveArrived(QNetworkReply *reply)
{
    // Takes at most 1 MiB (1 << 20 bytes) a round, so 2.5 MiB waiting needs at least three.
    // m_saveFailed is never cleared: after a short write, later calls add nothing and return
    // false.
    while (!m_saveFailed && reply->bytesAvailable() > 0) {
        const QByteArray chunk = reply->read(1 << 20);
        if (m_package.write(chunk) != chunk.size())
            m_saveFailed = true;
    }
    return !m_saveFailed;
}

void UpdateDownload::onPackage(QNetworkReply *reply)
{
    const QString folder = updatesFolder();
    const QString packagePath = m_package.fileName();
    const qint64 saved = m_package.size();
    const bool written = !m_saveFailed && m_package.flush();
    // Read before close(), which clears the file's error text.
    const QString saveError = m_package.errorString();
    m_package.close();
    const auto removePackage = [packagePath] { QFile::remove(packagePath); };
    // Tested before the reply's own error: a failed write aborts the reply, and the reason given
    // should be the disk, not a cancelled download.
    if (!written) {
        removePackage();
        fail(QStringLiteral("the package cannot be saved in %1: %2").arg(folder, saveError));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        removePackage();
        fail(QStringLiteral("the package cannot be downloaded: ") + reply->errorString());
        return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length the saved size stands in, and the digest alone then shows a cut-off
    // download.
    const qint64 size = announced.isValid() ? announced.toLongLong() : saved;
    QString why = UpdatePackage::verify(packagePath, size, m_digest);
    // The digest is a cheap first refusal of a broken download; only the maker's signature tells
    // that the package is the maker's.
    if (why.isEmpty() && !tvc::platform::verifyPackageSignature(packagePath, m_signature))
        why = QStringLiteral("the package is not signed by its maker: it was deleted, nothing of it ran");
    const QString unpacked = folder + QLatin1Char('/') + QLatin1String(kPackageFolder);
    if (why.isEmpty())
        why = UpdatePackage::unpack(packagePath, unpacked);
    removePackage();
    if (!why.isEmpty()) {
        fail(why);
        return;
    }
    {
        QSettings session(folder + QStringLiteral("/updateSession.ini"), QSettings::IniFormat);
        session.setValue(QStringLiteral("talvoSession"), m_session);
        session.setValue(QStringLiteral("updateProjectVersion"), m_version);
        // sync() writes at once, so status() can tell of a failure before the installer starts.
        session.sync();
        if (session.status() != QSettings::NoError) {
            QDir(unpacked).removeRecursively();
            fail(QStringLiteral("updateSession.ini cannot be written in ") + folder);
            return;
        }
    }
    // Started detached, the installer can outlive this process. Once it runs, the unpacked folder
    // must stay: it is both its argument and its working directory.
    if (!QProcess::startDetached(unpacked + QStringLiteral("/TalvoSetup"), {QStringLiteral("update"), unpacked},
                                 unpacked)) {
        QDir(unpacked).removeRecursively();
        fail(QStringLiteral("the package's installer does not start"));
        return;
    }
    emit finished(true, QString());
}

void UpdateDownload::fail(const QString &why)
{
    // Whatever stopped the update, the user who asked for it learns why from the studio.
    const QString unwritten = SetupRecords::writeUpdateNote(m_version, why);
    // An empty result counts as a written note; any other is named in the reason. fail() only
    // reports, so its callers must return right after it.
    emit finished(false, unwritten.isEmpty() ? why : why + QStringLiteral(" (the note %1 cannot be written)").arg(unwritten));
}
