#include "crash-dump.h"

#include "tracelog-flush.h"

#include "CoreDumpWriter.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Room for any path the platform can open.
constexpr size_t kNameBuffer = PATH_MAX;

// Written by the installation call early in the entry, read by the handler.
char g_processName[256];
char g_folder[kNameBuffer];
long g_utcOffsetSeconds = 0;
std::atomic<bool> g_handling{false};
char g_altStack[64 * 1024];

void copyText(char *dst, size_t size, const char *src)
{
    if (!src)
        src = "";
    std::snprintf(dst, size, "%s", src);
}

// The dump folder is fixed at installation: getenv and the time-zone rules are not safe to use
// from a signal handler, so the handler only reads these copies.
void storeFolder(const char *folderSelector)
{
    if (folderSelector && *folderSelector) {
        const size_t len = std::strlen(folderSelector);
        std::snprintf(g_folder, sizeof(g_folder), "%s%s", folderSelector,
                      folderSelector[len - 1] == '/' ? "" : "/");
        return;
    }
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) {
        std::snprintf(g_folder, sizeof(g_folder), "%s/TalvoCast/crashDump/", config);
    } else {
        const char *home = std::getenv("HOME");
        std::snprintf(g_folder, sizeof(g_folder), "%s/.config/TalvoCast/crashDump/",
                      home ? home : "");
    }
}

struct CivilTime {
    int year, month, day, hour, minute, second;
};

// Days-to-date arithmetic (proleptic Gregorian); gmtime_r takes glibc's time-zone lock, which a
// signal handler must not.
CivilTime civilTime(time_t seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

void signalHandler(int signo, siginfo_t *info, void *ucontext)
{
    // One dump per process: a second faulting thread waits for the first to end the process.
    if (!g_handling.exchange(true)) {
        // The log lines still queued go first: they tell what led here.
        tvc_log_flush_on_crash();
        crashdump_exception_filter(signo, info, ucontext);
    } else {
        for (;;)
            pause();
    }
    // End with the signal itself and its default action, without a second (kernel) core file.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
    _exit(128 + signo);
}

} // namespace

int crashdump_format_name(char *buf, unsigned long size, const char *folder,
                          const char *processName, int pid, int year, int month, int day,
                          int hour, int minute, int second, int millisecond)
{
    const int n = std::snprintf(buf, size, "%s%s.%d.%04d_%02d_%02d_%02d_%02d_%02d_%03d.dmp",
                                folder ? folder : "", processName ? processName : "", pid, year,
                                month, day, hour, minute, second, millisecond);
    return n > 0 && static_cast<unsigned long>(n) < size;
}

crashdump_previous_handler_t crashdump_install_handler(const char *processName,
                                                       const char *folderSelector)
{
    copyText(g_processName, sizeof(g_processName), processName);
    storeFolder(folderSelector);
    tzset();
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;

    // Its own stack, so that a stack overflow can still be reported.
    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof(g_altStack);
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_sigaction = signalHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    crashdump_previous_handler_t previous = nullptr;
    for (int signo : kSignals) {
        struct sigaction old {};
        sigaction(signo, &sa, &old);
        if (signo == SIGSEGV && (old.sa_flags & SA_SIGINFO))
            previous = old.sa_sigaction;
    }
    return previous;
}

int crashdump_exception_filter(int signo, siginfo_t *info, void *ucontext)
{
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    const time_t localSeconds = ts.tv_sec + g_utcOffsetSeconds;
    const CivilTime t = civilTime(localSeconds);

    char path[kNameBuffer];
    // A path that does not fit gives no dump rather than a dump under a cut-off name.
    if (!crashdump_format_name(path, sizeof(path), g_folder, g_processName,
                               static_cast<int>(getpid()), t.year, t.month, t.day, t.hour,
                               t.minute, t.second,
                               static_cast<int>(ts.tv_nsec / 1000000)))
        return 1;

    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 1;
    CoreDumpWriter::write(fd, signo, info, static_cast<const ucontext_t *>(ucontext));
    close(fd);
    return 1;
}
