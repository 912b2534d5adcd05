#pragma once
// Qt gives every sibling of a native widget a native window of its own, and every later child of
// that widget's parent one too. The main view's native windows (the main window, the preview)
// would so make some twenty of its bars, docks and overlays native before its first show, each
// with a window to make, map and paint on its own. The start holds that back until the main view
// has been shown and painted, then makes them native as Qt would have.

namespace tvc::widgets {

// Before the first widgets are made: siblings of native widgets stay alien for now.
void holdNativeSiblings();

// Once the main view has been shown and painted (nothing when nothing was held): siblings are
// made native again as they are made, and every parent of a native widget gets native children
// now, stacked in their widget order, so that overlays stay above the native windows they cover.
void releaseNativeSiblings();

} // namespace tvc::widgets
