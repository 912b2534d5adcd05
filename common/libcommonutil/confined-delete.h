#pragma once
// Deleting a file that stored or outside data names (a record's image path, a cache entry): only
// inside the folders the caller owns.

#include "libcommonutil_global.h"

#include <QString>
#include <QStringList>

// Removes path when it lies inside one of folders (tvc_path_is_inside of paths.h: links and ".."
// resolved, the entry itself not followed); true once it is gone. refused, when given, tells a
// path outside them (left alone) from one that could not be removed or did not exist.
LIBCOMMONUTIL_API bool tvc_remove_file_inside(const QString &path, const QStringList &folders, bool *refused = nullptr);
