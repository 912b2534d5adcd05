#pragma once
// The frontend library's notice request: asks the notice service of "services.ini" for new
// notices and calls back on the calling thread with a map of "title", "content" and "detailLink";
// an empty map means nothing to show. No name here clashes with stock libobs.

#include "frontkit_global.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>

using tvc_notice_callback_t = std::function<void(const QMap<QString, QVariant> &notice)>;

// [Services] NoticeUrl of "services.ini" names the service; without it the callback gets an
// empty map and one log line says so.
FRONTKIT_API void tvc_get_new_notice_Info(const tvc_notice_callback_t &callback);
