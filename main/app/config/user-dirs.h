#pragma once
// The user folder tree, the migration of the old profile layout, look-ups of profiles and scene
// collections by display name, and the helpers that make file names safe and unique.

#include <string>

bool MakeUserDirs();
bool MakeUserProfileDirs();
void MoveBasicProfiles();
void MoveBasicSceneCollections();

// The profile folder name, or the scene collection's file base name, whose display name equals
// name case-insensitively (the first in listing order); empty when none does.
std::string GetProfileDirFromName(const char *name);
std::string GetSceneCollectionFileFromName(const char *name);

// Appends "." + extension to path, numbering from 2 until no file has that name. Always true.
bool FindUnusedFilePath(std::string &path, const char *extension);
// Blanks become "_", other characters that are not letters, digits or "_" are dropped; a name
// with nothing left becomes "characters_only". False for an empty name.
bool MakeFileSafeName(const char *name, std::string &out);
// libobs's formatted file name; also remembered as the last remux file name, and the
// remux-after-recording flag is cleared.
std::string GenerateFormattedFilename(const char *extension, bool noSpace, const char *format);

// Process-wide remux state read by the main window.
std::string GetLastRemuxFileName();
bool GetRemuxAfterRecording();
void SetRemuxAfterRecording(bool remux);
