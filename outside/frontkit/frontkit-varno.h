#pragma once
// The frontend library's questions to the remote configuration's lists.

#include "frontkit_global.h"

#include <QString>

// The type (tvc_blacklist_type: 1 graphics adapters, 8 outside plug-ins, ...) when name is on the
// remote configuration's block list of that type, else 0; 0 before the studio's object exists.
FRONTKIT_API int tvc_is_varno_blacklist(const QString &name, int type);
