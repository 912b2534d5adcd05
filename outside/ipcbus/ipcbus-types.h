#pragma once
// The event numbers, wait ways and hand-over variable shared by both ends of a launcher link.

#include "ipcbus_global.h"

namespace tvc::ipc {

// What a link delivers to its listen callback, with its parameter map.
enum Event {
    EventConnected = 1,      // {"pid": peer process id}: the peer's hello arrived
    EventDisconnected = 2,   // {}: the peer went away or the link closed
    EventCloseRequested = 3, // {"requestId"}: the peer asks this side to close; answer it
    EventRaiseRequested = 4, // {}: the peer asks this side to show itself
    EventMessage = 9,        // {"type": int, "msg": QJsonObject}: a message of the peer
};

// How a close request waits.
enum WaitWay {
    WaitNone = 0,    // true once the request is written
    WaitConfirm = 1, // true once the peer confirms within the time-out
    WaitExit = 2,    // true once the peer confirms and its process has gone within the time-out
};

// The main side hands its socket path to the sub-process in this environment variable.
inline constexpr char kLinkEnvironmentVariable[] = "TVC_IPCBUS_MAIN";

} // namespace tvc::ipc
