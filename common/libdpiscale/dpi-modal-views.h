#pragma once
// The dialog library's own process-wide state: the stacks of running modal dialogs and menus,
// the main view, the application-closing flag, and the style refresh and window queries that go
// with them. GUI thread only; separate from libcommonutil's modal view stack.

#include "libdpiscale_global.h"

#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

namespace tvc {

// Pushing does not check for null, gone or repeated entries.
LIBDPISCALE_API void pushModalView(const QPointer<QDialog> &dialog);
LIBDPISCALE_API void pushModalView(const QPointer<QMenu> &menu);
// Removes the oldest entry with the same target; a gone pointer removes the oldest gone entry.
LIBDPISCALE_API void popModalView(const QPointer<QDialog> &dialog);
LIBDPISCALE_API void popModalView(const QPointer<QMenu> &menu);
LIBDPISCALE_API bool hasDialogModalView();
LIBDPISCALE_API QPointer<QDialog> getLastDialogModalView();
// Empties both stacks: dialogs from the newest, unparented and closed without a button, then
// menus, unparented.
LIBDPISCALE_API void notifyCloseModalViews();

LIBDPISCALE_API void setMainView(const QPointer<QWidget> &view);
LIBDPISCALE_API QPointer<QWidget> getMainView();
// The widget or its first ancestor that is a TVCDialogView; otherwise the main view.
LIBDPISCALE_API QWidget *getToplevelView(QWidget *widget);

LIBDPISCALE_API void setAppClosing(bool closing);
LIBDPISCALE_API bool isAppClosing();

// Whether the rectangle meets the free area of at least one monitor.
LIBDPISCALE_API bool isVisibleInSomeScreen(const QRect &rect);

// Re-polishes the widget so that property selectors of its style sheet apply at once.
LIBDPISCALE_API void flushStyle(QWidget *widget);
LIBDPISCALE_API void flushStyle(QWidget *widget, const char *property, const QVariant &value);
// Depth 0: the widget and its child widgets; each unit one level more; negative: the subtree.
LIBDPISCALE_API void flushStyleRecursive(QWidget *widget, int depth);
LIBDPISCALE_API void flushStyleRecursive(QWidget *widget, const char *property, const QVariant &value, int depth);

} // namespace tvc
