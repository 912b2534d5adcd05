#pragma once
// Work that waits for a shown window's first picture: Qt paints and flushes a widget window as
// it handles its expose, and the window system sends that expose some time after the show.

#include <functional>

class QObject;
class QWidget;

namespace tvc::widgets {

// How long a window that gets no expose is waited for (one that another window covers whole).
constexpr int kFirstPaintPatienceMs = 1000;

// Queues the work on the context's thread once the view's window has first been painted, at the
// latest kFirstPaintPatienceMs from now; at once when it has been painted already, when it is
// minimized (painted only when the user brings it up) or when there is no window. Dropped when
// the context goes first.
void runAfterFirstPaint(QWidget *view, QObject *context, std::function<void()> work);

} // namespace tvc::widgets
