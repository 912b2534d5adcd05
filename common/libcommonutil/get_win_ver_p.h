#pragma once
// Internals of the version functions that the library's tests reach.

#include "get_win_ver.h"

#ifndef LIBCOMMONUTIL_TEST_API
// Exported only so that the library's own tests can call it.
#define LIBCOMMONUTIL_TEST_API LIBCOMMONUTIL_API
#endif

// The name of a Windows-family system of that version.
LIBCOMMONUTIL_TEST_API QString tvc_win_name_for(const tvc_win_ver_t &ver, bool workstation);
