#pragma once
// The main program's entry: the command line (read into the start-up state of main/app/core),
// the portable markers, the VST-scan child mode and the steps that run before the application
// object exists.

#include "startup-state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// The whole entry, from the first clock reading to the exit code.
int program_main(int argc, char *argv[]);

// Returns only when the process is not a VST-scan child ("ScanVst" and a plug-in path).
void ScanVstChildMode(int argc, char *argv[]);
void EnableDebugPrivileges();
// A new "{XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}" text in a process-wide buffer; on failure the
// buffer keeps its previous text.
const char *GenerateGuidString();
void ClearLegacyLogFolder();
// Everything the program puts into its environment: the audio-ducking opt-out of the global
// configuration, the browser engine's switches and the plug-in folder in PATH. Run by the entry before any thread of its own
// starts, since setenv is not safe beside readers on other threads.
void PrepareProcessEnvironment();

// Applies the options of argv[1..] to opt. Returns an exit code when an option ("--help",
// "--version") ends the process; what it prints goes to out.
std::optional<int> ParseStartupOptions(int argc, char *argv[], StartupOptions &opt,
                                       std::string *out);
const char *StartupHelpText();
const char *StartupVersionText();
// Portable mode from the marker files, relative to the current working directory.
bool PortableMarkerExists();
