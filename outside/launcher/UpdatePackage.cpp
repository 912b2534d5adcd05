/*
 * Decides whether a downloaded package may be used, and unpacks it. The functions share no state:
 * the caller asks isAllowedSource() before fetching, hands the parsed digest to verify(), and
 * calls unpack() last. The two parsers report failure by an empty result, while verify() and
 * unpack() report success by one.
 */
#include "UpdatePackage.h"

#include <ZipUnpack.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace UpdatePackage {

bool isAllowedSource(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // A host that is no literal address gives a null QHostAddress, which is not loopback: no name
    // but localhost passes, and none is looked up.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QByteArray parseDigest(const QByteArray &digestFile)
{
    const QByteArray first = digestFile.trimmed().split(' ').value(0).trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(QString::fromLatin1(first)).hasMatch() ? first : QByteArray();
}

QByteArray parseSignature(const QByteArray &signatureFile)
{
    const QByteArray first = signatureFile.trimmed().split(' ').value(0).trimmed().toLower();
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{128}$"));
    // The 128 digits become 64 raw bytes, whereas parseDigest() keeps its hex text because
    // verify() compares text.
    return hex.match(QString::fromLatin1(first)).hasMatch() ? QByteArray::fromHex(first) : QByteArray();
}

QString verify(const QString &path, qint64 size, const QByteArray &sha256Hex)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("the package cannot be read");
    if (file.size() != size)
        return QStringLiteral("the package has %1 bytes, %2 were announced").arg(file.size()).arg(size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QStringLiteral("the package cannot be read");
    // An empty digest is refused outright, so a failed parse cannot pass as a match.
    if (sha256Hex.isEmpty() || hash.result().toHex() != sha256Hex.toLower())
        return QStringLiteral("the package's SHA-256 does not match");
    return QString();
}

QString unpack(const QString &zipPath, const QString &folder)
{
    QDir target(folder);
    // Files left by an earlier package would otherwise mix with this one's.
    if (target.exists() && !target.removeRecursively())
        return QStringLiteral("the folder %1 cannot be emptied").arg(folder);
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    const auto failed = [&](const QString &why) {
        QDir(folder).removeRecursively();
        return why;
    };
    if (!tvc::zip::unpack(folder, zipPath, QFileInfo(zipPath).fileName(), false, true))
        return failed(QStringLiteral("the package cannot be unpacked safely"));
    const QString setup = target.filePath(QStringLiteral("TalvoSetup"));
    if (!QFileInfo(setup).isFile())
        return failed(QStringLiteral("the package holds no installer"));
    // The uninstaller may be absent, the installer not. The owner's bits are added to those each
    // file has: 0644 becomes 0744.
    for (const QString &program : {setup, target.filePath(QStringLiteral("TalvoCast_Uninstall"))}) {
        if (QFileInfo::exists(program))
            QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ReadOwner);
    }
    return QString();
}

} // namespace UpdatePackage
