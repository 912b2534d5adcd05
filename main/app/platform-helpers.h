#pragma once
// File helpers of the platform layer: program data files, existence checks and file names.

#include <string>

// Tries "data/talvo-studio/" + name, then "../../data/talvo-studio/" + name (relative to the
// working directory); out holds the last path tried. True when that file exists.
bool GetDataFilePath(const char *name, std::string &out);
// Files and folders both count; a relative path is resolved against the working directory.
bool FileExists(const char *path);
// The part after the last "/" or "\".
std::string GetFileNameFromPath(const char *path);
