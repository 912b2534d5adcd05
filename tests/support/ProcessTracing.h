#pragma once
// Whether this machine lets a process trace another of the same user (Yama's scopes 2 and 3 or a
// sandbox may not); tests that dump processes skip where it is refused.

#include <QProcess>
#include <QString>

#include <sys/ptrace.h>

namespace tvc::test {

// Probed on a throwaway child: a seized process stays traced until it ends.
inline bool tracingAllowed()
{
    QProcess target;
    target.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    if (!target.waitForStarted(10000))
        return false;
    const bool allowed = ptrace(PTRACE_SEIZE, static_cast<pid_t>(target.processId()), nullptr, nullptr) == 0;
    target.kill();
    target.waitForFinished(10000);
    return allowed;
}

} // namespace tvc::test
