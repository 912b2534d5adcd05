#pragma once
// The embedded browser library: web pages in the program's widgets and dialogs, on the engine of
// the libobs browser plug-in. Call init once on the application thread before the factories, or
// initOnFirstUse, which lets the first factory call (or engine()) start it.

#include "Browser.h"
#include "BrowserAlias.h"
#include "BrowserDialog.h"
#include "BrowserWidget.h"
#include "Cookie.h"
#include "Params.h"
#include "libwebview_global.h"

#include <QString>

#include <functional>

class QCef;

namespace tvc::browser {

// Loads the plug-in (starting libobs when no host has) and makes the engine and the default
// cookie store; true when both exist. A second call keeps the engine of the first.
LIBWEBVIEW_API bool init(const QString &locale);
// Puts init(locale) off until the engine is first needed: the plug-in, Qt WebEngine and the
// engine's profile cost a start that shows no page nothing. One attempt is made.
LIBWEBVIEW_API void initOnFirstUse(const QString &locale);

// Null (openBrowser: -1) until init has made the engine (or, after initOnFirstUse, when it
// cannot start).
LIBWEBVIEW_API BrowserWidget *newBrowserWidget(const Params &params, const std::function<void(int)> &done);
LIBWEBVIEW_API BrowserDialog *newBrowserDialog(const Params &params);
// Runs a dialog modally and deletes it; the code given to done, or 0 when the user closed it.
LIBWEBVIEW_API int openBrowser(const Params &params);
LIBWEBVIEW_API bool isValidBrowser(Browser *browser);
// The plug-in's engine object that init made, for the program's other pages (only one lives in
// a process); null before init has made it (after initOnFirstUse, made now). The library keeps
// it and destroys it at the end.
LIBWEBVIEW_API QCef *engine();

} // namespace tvc::browser
