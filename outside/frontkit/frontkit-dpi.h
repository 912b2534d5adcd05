#pragma once
// The frontend library's DPI, dialog and alert classes: libdpiscale's, under the same names.

#include "libdpiscale.h"
