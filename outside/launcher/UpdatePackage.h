#pragma once
// The checks an update package passes before anything of it runs: where it comes from, its size
// and SHA-256, and an unpack that keeps every entry inside the target folder.

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace UpdatePackage {

// https, or http to this machine's loopback.
bool isAllowedSource(const QUrl &url);
// The digest of a "<64 hex digits> [name]" digest file, lower case; empty when malformed.
QByteArray parseDigest(const QByteArray &digestFile);
// The 64 bytes of a signature file holding them as 128 hex digits (then anything after a blank);
// empty when malformed.
QByteArray parseSignature(const QByteArray &signatureFile);
// Empty when the file has the size and SHA-256; otherwise why not.
QString verify(const QString &path, qint64 size, const QByteArray &sha256Hex);
// Unpacks the zip into a new, empty folder: an absolute or ".." name, a link or a repeated name
// refuses the whole package. The installer inside must be there; it is made executable.
// Empty on success; otherwise why not (the folder is then removed).
QString unpack(const QString &zipPath, const QString &folder);

} // namespace UpdatePackage
