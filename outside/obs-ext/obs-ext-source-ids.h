#pragma once
// The one table of the program that maps the Windows-only stock source ids the studio names to
// the Linux ids that do the same job here; the studio and its plug-ins both read it.
//
// Names: not in stock libobs 29.

#include "obs_ext_global.h"

#ifdef __cplusplus
extern "C" {
#endif

// The Linux id of a Windows-only id (audio capture, text, window and screen capture); any other
// id, null included, comes back unchanged.
OBS_EXT_API const char *tvc_linux_source_id(const char *id);

#ifdef __cplusplus
}
#endif
