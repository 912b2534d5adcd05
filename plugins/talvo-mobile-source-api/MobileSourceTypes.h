#pragma once
// The ids shared by the mobile source and its API plug-in.

#include <QString>

// The key of one mobile source: its RTMP server's port, application and stream joined by "/".
using UniqueIDType = QString;
// A phone's IP address as text.
using AddressIdType = QString;
