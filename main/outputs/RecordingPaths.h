#pragma once
// Recording folders and file names of both output modes: the folder check, the bad-path report,
// the next recording's file path and the replay buffer's name format.

#include <string>

class TVCMainWindow;

// Not empty, and libobs opens it as a folder.
bool IsUsableRecordingFolder(const char *folder);
// Tells the user the recording folder is unusable: an alert over the visible main window, a
// tray message while it is hidden.
void ReportBadRecordingPath(TVCMainWindow *main);

// The folder, "/", the formatted name of the extension; the missing folders are made, and
// unless overwrite is set a taken name gets a number.
std::string BuildRecordingPath(const std::string &folder, const char *extension, bool noSpace, const char *format,
                               bool overwrite);
// Whether the file can be opened for writing; a file made by the test is removed again, an
// existing one is left as it was.
bool CanWriteRecordingFile(const std::string &path);
// "\" becomes "/"; the folder part before the last "/" is made with its parents.
void EnsureDirectoryExists(std::string &path);
// A taken path gets " (n)" (noSpace: "_n") before its last "." from n = 2 until it is free.
void FindBestFilename(std::string &path, bool noSpace);
// The replay buffer's name format: prefix, blank, format, blank, suffix (blanks not doubled),
// without the characters no file name may hold.
std::string GetFormatString(const char *format, const char *prefix, const char *suffix);
// Each of / \ * ? " | : > < becomes "_".
void RemoveReservedFileCharacters(std::string &text);
