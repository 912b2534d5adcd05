#pragma once
// Whether a downloaded package comes from the maker: a detached Ed25519 signature over the whole
// file, checked against the public keys built into the program (the build setting
// TVC_PACKAGE_PUBLIC_KEY, and a test build's own key).

#include "tvcplatform_global.h"

#include <QByteArray>
#include <QString>

namespace tvc::platform {

// Whether the build trusts any key at all; without one every package is refused.
TVCPLATFORM_API bool hasPackageKey();
// True when the 64-byte signature over the file's bytes verifies against one of the built-in
// keys. A file that cannot be read, an empty file or a signature of another size is refused.
TVCPLATFORM_API bool verifyPackageSignature(const QString &filePath, const QByteArray &signature);

} // namespace tvc::platform
