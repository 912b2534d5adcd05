#pragma once
// The colour of one pixel of the desktop, for screen colour picking, with a test source that
// replaces the screen.

#include "tvcplatform_global.h"

#include <QColor>
#include <QPoint>

#include <functional>

namespace tvc::platform {

// The opaque colour of the desktop pixel at a global point (a 1 x 1 grab of the screen under the
// point, the primary screen when no screen holds it); an invalid colour when nothing could be
// grabbed.
TVCPLATFORM_API QColor screenColorAt(const QPoint &globalPos);

// Test hook: while set, screenColorAt answers from the source instead of the screen. An empty
// source returns to the screen.
using ScreenColorSource = std::function<QColor(const QPoint &globalPos)>;
TVCPLATFORM_API void setScreenColorSource(const ScreenColorSource &source);

} // namespace tvc::platform
