/*
 * Handles fatal signals by writing a dump and then running the program again to record the
 * faulting thread in a JSON status file. InstallSessionCrashHandler prepares paths and the
 * argument array in static storage, so crashHandler only has to fill in the thread id, fork and
 * exec. The new process ends up in RunCrashNoteMode, where parsing JSON can use a healthy heap.
 */
#include "SessionCrash.h"

#include "CommonHelpers.h"
#include "SessionArgs.h"
#include "crash-dump.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

char g_selfPath[4096];
char g_statusFile[4096];
char g_threadId[24];
char *g_noteArgv[5];
bool g_haveStatusFile = false;

const int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Plain arithmetic, as formatting functions are not meant for signal handlers. Digits come out
// last first, so 407 is collected as 7, 0, 4 and then reversed; zero still gives one digit.
void formatUnsigned(char *out, unsigned long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 23);
    for (int i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
}

void crashHandler(int signo, siginfo_t *info, void *context)
{
    crashdump_exception_filter(signo, info, context);
    if (g_haveStatusFile) {
        formatUnsigned(g_threadId, static_cast<unsigned long>(::syscall(SYS_gettid)));
        const pid_t child = ::fork();
        if (child == 0) {
            ::execve(g_selfPath, g_noteArgv, environ);
            ::_exit(127);
        }
        if (child > 0) {
            int status = 0;
            // Waits for the note to be finished before exiting, and starts again when a signal
            // interrupts the wait.
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ::_exit(SESSION_EXIT_CRASH);
}

bool copyText(char *out, std::size_t size, const char *text)
{
    const std::size_t length = std::strlen(text);
    if (length >= size)
        return false;
    std::memcpy(out, text, length + 1);
    return true;
}

} // namespace

void InstallSessionCrashHandler(const char *selfPath, const std::string &statusFile)
{
    crashdump_install_handler("camfx-session", "");
    // If a path is missing or doesn't fit, the flag stays false and the handler skips the note but
    // still dumps.
    g_haveStatusFile = !statusFile.empty() && copyText(g_selfPath, sizeof g_selfPath, selfPath)
                       && copyText(g_statusFile, sizeof g_statusFile, statusFile.c_str());
    g_noteArgv[0] = g_selfPath;
    g_noteArgv[1] = const_cast<char *>(kCrashNoteArgument);
    g_noteArgv[2] = g_statusFile;
    g_noteArgv[3] = g_threadId;
    g_noteArgv[4] = nullptr;

    struct sigaction action {};
    action.sa_sigaction = crashHandler;
    // SA_RESETHAND restores the default action on entry, so the same fault inside the handler ends
    // the process instead of looping.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signo : kFatalSignals)
        ::sigaction(signo, &action, nullptr);
}

void UninstallAbortHandler()
{
    ::signal(SIGABRT, SIG_DFL);
}

int RunCrashNoteMode(const char *statusFile, const char *threadId)
{
    const std::string text = ReadFileText(statusFile);
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so
    // returns 1 with the file untouched.
    nlohmann::json status = nlohmann::json::parse(text, nullptr, false);
    if (!status.is_object())
        return 1;
    status["crashThreadId"] = std::strtoul(threadId, nullptr, 10);
    const std::string out = status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    WriteFileText(out.data(), out.size(), statusFile);
    // Success is judged by reading the file back and comparing it.
    return ReadFileText(statusFile) == out ? 0 : 1;
}
