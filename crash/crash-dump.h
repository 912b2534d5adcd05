#pragma once
// The crash handler that the studio's programs compile in: on a fatal signal it writes one ELF
// core dump of the process into the crash-dump folder, then lets the process end by that signal.

#include <signal.h>

#ifdef __cplusplus
extern "C" {
#endif

// The handler that was installed for SIGSEGV before this one (null when there was none).
typedef void (*crashdump_previous_handler_t)(int, siginfo_t *, void *);

// Stores the program's file name (e.g. "TalvoCast") and the folder selector, and installs the
// handler for SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. An empty selector means the default
// folder "$XDG_CONFIG_HOME/TalvoCast/crashDump/" (XDG_CONFIG_HOME defaults to ~/.config); a
// non-empty one is the folder to write into. The folder is never created here. A second call
// replaces the stored texts.
crashdump_previous_handler_t crashdump_install_handler(const char *processName,
                                                       const char *folderSelector);

// The installed handler: writes the dump "<folder><process>.<pid>.<yyyy_MM_dd_hh_mm_ss_zzz>.dmp"
// and returns 1. The signal handler then ends the process with the signal.
int crashdump_exception_filter(int signo, siginfo_t *info, void *ucontext);

// The dump file name for the given time and process id, formed as the handler forms it;
// false when it does not fit into buf (the handler gives it PATH_MAX bytes).
int crashdump_format_name(char *buf, unsigned long size, const char *folder,
                          const char *processName, int pid, int year, int month, int day,
                          int hour, int minute, int second, int millisecond);

#ifdef __cplusplus
}
#endif
