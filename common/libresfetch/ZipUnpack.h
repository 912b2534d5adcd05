#pragma once
// Unpacking a zip package into a folder, with Qt Core only: the launcher takes it without the
// rest of the resource library. TVCResCommonFuns::unZip is this.

#include "libreszip_global.h"

#include <QString>

namespace tvc::zip {

// Extracts the zip into destDir. Entry names stay inside destDir ("..", absolute names and drive
// prefixes are confined; symbolic links and repeated names are refused, with log lines). True
// only when every entry was extracted; then the zip is deleted when removeZip is set. When an
// entry fails, nothing in destDir is replaced and the zip is kept. With strict an entry that had
// to be confined, a link, a repeated name or an entry without a usable name fails the whole
// unpack (for packages whose code is run).
LIBRESZIP_API bool unpack(const QString &destDir, const QString &zipFilePath, const QString &zipName, bool removeZip,
                          bool strict);

} // namespace tvc::zip
