#pragma once
// Looking at and ending other processes of this user by process id (never by program name).

#include "tvcplatform_global.h"

#include <QString>

namespace tvc::platform {

// Full path of the program that the process runs (/proc/<pid>/exe); empty when the process
// does not exist or is not ours to read.
TVCPLATFORM_API QString processExecutablePath(qint64 pid);

// Whether a process of that id exists and has not ended (an ended, unreaped one counts as ended).
TVCPLATFORM_API bool processIsRunning(qint64 pid);

enum class TerminateResult {
    Ended,          // it was running the expected program and has gone
    NotRunning,     // no such process
    OtherProgram,   // the id belongs to another program: left alone
    Refused,        // an id that is never ended (0, 1, this process) or a signal that failed
    StillRunning,   // it survived SIGTERM and SIGKILL within the time given
};

// Ends the process when it runs a program whose file name is programFileName: SIGTERM, then
// SIGKILL after graceMs. The check and the signals go through a pidfd, so an id that is reused
// meanwhile is never hit.
TVCPLATFORM_API TerminateResult terminateProcess(qint64 pid, const QString &programFileName, int graceMs = 1000);

// For a child between fork and exec: the kernel ends it with SIGKILL once its parent (the process
// parentPid, whose forking thread it was) is gone, also when the parent was killed. A parent that
// went before the call ends the child at once.
TVCPLATFORM_API void endWithParent(qint64 parentPid);

} // namespace tvc::platform
