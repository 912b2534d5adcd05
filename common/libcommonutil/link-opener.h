#pragma once
// Opening links and folders with the desktop's handlers. Links from outside data (catalogues,
// banners, notices, service replies, remote configuration, settings) open only as web pages;
// local files are never opened, only a folder.

#include "libcommonutil_global.h"

#include <QString>
#include <QUrl>

class QLabel;

// True for an http or https address with a host: the only links handed to the desktop.
LIBCOMMONUTIL_API bool tvc_is_web_link(const QUrl &url);

// Opens a web link in the user's browser. Any other link is refused and logged under module
// (its scheme only: a link may carry secrets). False when refused or when the desktop could not
// open it.
LIBCOMMONUTIL_API bool tvc_open_web_link(const QUrl &url, const char *module = nullptr);
// The same for a link given as text (parsed tolerantly, as the desktop would).
LIBCOMMONUTIL_API bool tvc_open_web_link(const QString &link, const char *module = nullptr);

// A label's links open through tvc_open_web_link (module: a text that lives as long as the
// label), never straight through the desktop.
LIBCOMMONUTIL_API void tvc_open_label_links(QLabel *label, const char *module);

// Shows an existing folder in the file manager; a file, a missing path or anything but a local
// folder is refused and logged.
LIBCOMMONUTIL_API bool tvc_open_local_folder(const QString &path, const char *module = nullptr);
