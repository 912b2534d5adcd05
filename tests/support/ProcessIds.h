#pragma once
// Ending processes a test started indirectly (a child's children), by the ids they recorded.

#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

#include "TestWait.h"

namespace tvc::test {

// Appends this process's id to the file, one id a line.
inline void recordOwnProcessId(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QByteArray::number(static_cast<qint64>(::getpid())) + '\n');
}

inline QList<qint64> recordedProcessIds(const QString &path)
{
    QList<qint64> ids;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            bool ok = false;
            const qint64 id = line.trimmed().toLongLong(&ok);
            if (ok && id > 0)
                ids << id;
        }
    }
    return ids;
}

// True while the process runs as the given program (a reused id runs something else; a zombie
// has ended).
inline bool processRunsProgram(qint64 pid, const QString &program)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0 || close + 2 >= text.size() || text.at(close + 2) == 'Z' || text.at(close + 2) == 'X')
        return false;
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program;
}

// Ends every recorded process still running as the program: SIGTERM, then SIGKILL. Returns the
// ids that were still running before this call.
inline QList<qint64> endRecordedProcesses(const QString &path, const QString &program)
{
    QList<qint64> left;
    for (qint64 pid : recordedProcessIds(path)) {
        if (!processRunsProgram(pid, program))
            continue;
        left << pid;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!waitFor([&] { return !processRunsProgram(pid, program); }, 5000))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        waitFor([&] { return !processRunsProgram(pid, program); }, 10000);
    }
    return left;
}

} // namespace tvc::test
