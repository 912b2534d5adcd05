#pragma once
// The per-user folder for sockets and locks, and who is at the other end of a local socket.

#include "tvcplatform_global.h"

#include <QString>

namespace tvc::platform {

// $XDG_RUNTIME_DIR when it is a folder of this user that only this user may enter, otherwise
// <temporary folder>/talvocast-<uid>, made with mode 0700 when missing. Empty when neither is
// usable (a folder of another user or one that others may enter is never used).
TVCPLATFORM_API QString userRuntimeDir();

// True when the connected local (AF_UNIX) socket's peer runs as the same user as this process.
TVCPLATFORM_API bool socketPeerIsCurrentUser(qintptr socketDescriptor);

// Process id of the connected local socket's peer; 0 when unknown.
TVCPLATFORM_API qint64 socketPeerProcessId(qintptr socketDescriptor);

} // namespace tvc::platform
