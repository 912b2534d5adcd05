#include "UpdateDownload.h"

#include "UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSaveFile>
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
    digestUrl.setPath(m_packageUrl.path() + QStringLiteral(".sha256"));
    fetch(digestUrl, [this](QNetworkReply *reply) { onDigest(reply); });
}

void UpdateDownload::fetch(const QUrl &url, const std::function<void(QNetworkReply *)> &done)
{
    QNetworkRequest request(url);
    // A redirect may not leave the checked origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(60000);
    QNetworkReply *reply = m_manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        reply->deleteLater();
        done(reply);
    });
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
    fetch(m_packageUrl, [this](QNetworkReply *r) { onPackage(r); });
}

void UpdateDownload::onPackage(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("the package cannot be downloaded: ") + reply->errorString());
        return;
    }
    const QString folder = updatesFolder();
    const QString packagePath = folder + QLatin1Char('/') + QLatin1String(kPackageFile);
    const QByteArray bytes = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    QSaveFile file(packagePath);
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        fail(QStringLiteral("the package cannot be saved in ") + folder);
        return;
    }
    const auto removePackage = [packagePath] { QFile::remove(packagePath); };
    const qint64 size = announced.isValid() ? announced.toLongLong() : bytes.size();
    QString why = UpdatePackage::verify(packagePath, size, m_digest);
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
        session.sync();
        if (session.status() != QSettings::NoError) {
            fail(QStringLiteral("updateSession.ini cannot be written"));
            return;
        }
    }
    if (!QProcess::startDetached(unpacked + QStringLiteral("/TalvoSetup"), {QStringLiteral("update"), unpacked},
                                 unpacked)) {
        fail(QStringLiteral("the package's installer does not start"));
        return;
    }
    emit finished(true, QString());
}

void UpdateDownload::fail(const QString &why)
{
    emit finished(false, why);
}
