#pragma once
// The frontend library's calls of the filters window and its colour-filter view: the user's
// colour-filter folder, copying the built-in looks, the download retry question and the usage
// id of a filter type.

#include "frontkit_global.h"

#include <QString>

class QWidget;

// The user's colour-filter folder with a trailing "/": the registered object's answer, else
// "TalvoCast/color_filter/" under the user configuration folder.
FRONTKIT_API QString tvc_get_color_filter_dir_path();

// Copies source to destination; overwrite replaces an existing destination, createDir makes the
// destination's folder first. True when the destination now holds the copy.
FRONTKIT_API bool tvc_copy_file(const QString &source, const QString &destination, bool overwrite, bool createDir);

// Tells the user that a download failed and offers a retry: QDialogButtonBox::Ok is the retry,
// anything else ends the attempt.
FRONTKIT_API int tvc_show_download_failed_alert(QWidget *parent);

// The id under which the usage events report a filter type: its libobs id; "" for null.
FRONTKIT_API QString tvc_get_analog_filter_id(const char *id);
