#pragma once
// File helpers of the channel store and the folders that read its resources: a search of a
// folder (or of the program's resources, listed once) by a name pattern, and whole-file writes.

#include "libcommonutil_global.h"

#include <QByteArray>
#include <QString>

namespace ChannelData {

// The first entry below dir, depth first in name order, whose name matches the pattern (a
// regular expression, case ignored); empty when none does. A resource folder (":/…") is listed
// once per run.
LIBCOMMONUTIL_API QString findFileInDir(const QString &dir, const QString &pattern);
// Lists a resource folder on a worker, so that a later findFileInDir in it finds the listing
// made (or waits for the rest of it). The resources the folder holds must all be registered.
LIBCOMMONUTIL_API void listResourceTreeAhead(const QString &dir);
LIBCOMMONUTIL_API bool writeFileData(const QByteArray &data, const QString &filePath);
// The JSON text indented.
LIBCOMMONUTIL_API void formatJson(QByteArray &json);

} // namespace ChannelData
