#pragma once
// The session's crash handler: the platform's dump, then the session itself in a small mode
// that notes the faulting thread in the device status file, then exit code 1006.

#include <string>

// Installs the handler for the fatal signals. selfPath and statusFile are copied now, so the
// handler allocates nothing.
void InstallSessionCrashHandler(const char *selfPath, const std::string &statusFile);
// Lets SIGABRT end the process without a dump.
void UninstallAbortHandler();

// The small mode's argument; main runs RunCrashNoteMode when argv[1] is it.
constexpr const char *kCrashNoteArgument = "--note-crash-thread";
// Adds "crashThreadId" = threadId to the JSON status file; 0 on success.
int RunCrashNoteMode(const char *statusFile, const char *threadId);
