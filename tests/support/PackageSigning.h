#pragma once
// Signs packages with the test build's own package key (cmake/TvcPackageKeys.cmake), which the
// programs of this build trust, or with a key of the test's own, which they do not.

#include <QByteArray>
#include <QString>

namespace tvc::test {

// The PEM file of the build's test key.
QString packageKeyFile();
// The detached Ed25519 signature of the bytes, 64 bytes; empty when the key cannot be used.
// keyFile empty: the build's test key.
QByteArray signPackage(const QByteArray &bytes, const QString &keyFile = QString());
// A new Ed25519 key in PEM form, written to the path; false when it could not be made.
bool makePackageKey(const QString &path);

} // namespace tvc::test
