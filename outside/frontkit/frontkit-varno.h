#pragma once
// The frontend library's questions to the remote configuration's lists.

#include "frontkit_global.h"

#include <QString>

// 1 when name is on the remote block list of that type (1: graphics adapters), else 0. The
// remote configuration publishes no block list here, so nothing is listed.
FRONTKIT_API int tvc_is_varno_blacklist(const QString &name, int type);
