#pragma once
// Image sequences to clips: the frames of a folder, in name order, become one video at a given
// rate. The clip keeps the frames' alpha (PNG frames in a QuickTime container, which readers open
// by content whatever the output's suffix).

#include "obs_ext_global.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// Every regular file of source_folder, sorted by name without regard to case, is read as an image;
// files that do not decode are skipped. True when at least one frame was written to output_path
// at fps frames per second (fps <= 0 fails); a failed run leaves no output file.
OBS_EXT_API bool mi_remux_do(const char *source_folder, const char *output_path, int fps);

#ifdef __cplusplus
}
#endif
