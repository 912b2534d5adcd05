#pragma once
// Writes an ELF core file of the running process from inside a signal handler, without any
// outside tool: the faulting thread's registers, the process's writable and anonymous memory
// and the first page of each mapped file, which is what gdb needs to open it with the program.

#include <signal.h>
#include <ucontext.h>

class CoreDumpWriter {
public:
    // Only async-signal-safe calls; no allocation. False when the file could not be written
    // whole (what was written stays).
    static bool write(int fd, int signo, const siginfo_t *info, const ucontext_t *context);
};
