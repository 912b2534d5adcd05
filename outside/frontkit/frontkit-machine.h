#pragma once
// The machine's identity for statistics: its hardware address and a hash of it that cannot be
// read back.

#include "frontkit_global.h"

#include <QString>

// The hardware address of the first interface that is up and running and not a loopback one;
// empty when there is none.
FRONTKIT_API QString tvc_get_mac_address();
// FNV-1a (64 bits) of the text's UTF-8 bytes as 16 lower-case hexadecimal digits.
FRONTKIT_API QString tvc_fnv1a_hex(const QString &text);
// The FNV-1a form of salt followed by the hardware address; the salt is a random text kept per
// installation, so the value identifies the machine without revealing its address.
FRONTKIT_API QString tvc_salted_mac_hash(const QString &salt);
