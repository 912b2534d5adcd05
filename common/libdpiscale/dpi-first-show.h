#pragma once
// Style sheets a view gets at its first show, set before it: a tree styled before it is first
// polished is polished once, not once with the application's sheet and again with its own.

#include "libdpiscale_global.h"

class QWidget;

namespace tvc::dpi {

// Sets the sheets the first-show pass of the view's adapter would set on its widgets (not those
// of its docked docks, which have adapters of their own), for the DPI of the monitor its
// geometry is on. The first show still makes its whole
// pass; sheets that came out equal are not set again. Nothing happens to a view already shown
// or without an adapter.
LIBDPISCALE_API void applyFirstShowStyleSheets(QWidget *view);

} // namespace tvc::dpi
