#pragma once
// The pixel size of a picture or video file, read through FFmpeg.

#include "frontkit_global.h"

#include <QSize>
#include <QString>

// The size of the first video stream (a still picture counts as one); false, and size left as it
// was, when the file does not open or holds no picture of a size above zero.
FRONTKIT_API bool tvc_get_media_size(const QString &path, QSize &size);
