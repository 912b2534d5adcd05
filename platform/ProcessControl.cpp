/*
 * Inspects processes through /proc and ends them through pidfds. Termination opens the pidfd
 * first, then checks state and program name, and only then signals, so the checks and the signals
 * concern the same process. Each signal is followed by a timed wait on that pidfd, which also
 * tells how the attempt ended.
 */
#include "ProcessControl.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tvc::platform {

namespace {

int pidfdOpen(qint64 pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
}

bool pidfdSignal(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// Waits until the process behind the pidfd has ended; true when it has.
bool waitEnded(int pidfd, int timeoutMs)
{
    // A fixed deadline keeps the total wait bounded: after an interrupting signal (EINTR) the loop
    // polls again with only the time left, clamped to 0 because a negative timeout would make poll
    // wait forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd fd {pidfd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int n = ::poll(&fd, 1, static_cast<int>(std::max<long long>(0, left.count())));
        // A pidfd becomes readable when its process terminates, even before the parent has reaped
        // it.
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

QString processExecutablePath(qint64 pid)
{
    if (pid <= 0)
        return {};
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    QString path = link;
    // The kernel appends this 10-character suffix once the program's file has been unlinked, as an
    // upgrade does; without the cut the file name would no longer match in terminateProcess.
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    return path;
}

bool processIsRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content))
        return false;
    // The state follows the parenthesised command name, which may itself hold blanks.
    const size_t close = content.rfind(')');
    if (close == std::string::npos || close + 2 >= content.size())
        return false;
    // Searching from the end copes with a name that holds a parenthesis: in "42 (a) b) S 1" the
    // last one is at 8, so the state is at 10, "S".
    const char state = content[close + 2];
    return state != 'Z' && state != 'X';
}

TerminateResult terminateProcess(qint64 pid, const QString &programFileName, int graceMs)
{
    if (pid <= 1 || pid == ::getpid() || programFileName.isEmpty())
        return TerminateResult::Refused;
    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0)
        return errno == ESRCH ? TerminateResult::NotRunning : TerminateResult::Refused;

    // The pidfd pins this very process: what we check now is what we signal below.
    TerminateResult result;
    // pidfd_open also succeeds for a zombie, so the state is checked separately.
    if (!processIsRunning(pid)) {
        result = TerminateResult::NotRunning;
    } else if (QFileInfo(processExecutablePath(pid)).fileName() != programFileName) {
        result = TerminateResult::OtherProgram;
    } else if (!pidfdSignal(pidfd, SIGTERM)) {
        result = errno == ESRCH ? TerminateResult::NotRunning : TerminateResult::Refused;
    } else if (waitEnded(pidfd, graceMs)) {
        result = TerminateResult::Ended;
    } else if (!pidfdSignal(pidfd, SIGKILL) && errno != ESRCH) {
        result = TerminateResult::Refused;
    } else {
        result = waitEnded(pidfd, 1000) ? TerminateResult::Ended : TerminateResult::StillRunning;
    }
    ::close(pidfd);
    return result;
}

void endWithParent(qint64 parentPid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Must follow the prctl call: a parent that died before it triggers no signal, but the child
    // then has a new parent and this comparison catches it.
    if (::getppid() != static_cast<pid_t>(parentPid))
        ::raise(SIGKILL);
}

} // namespace tvc::platform
