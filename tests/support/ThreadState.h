#pragma once
// What the threads of this process are doing, read from /proc: a test that needs a waiter to
// really wait waits until the kernel shows it blocked, instead of sleeping a while.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace tvc::test {

inline QList<pid_t> threadIds()
{
    QList<pid_t> ids;
    for (const QString &entry : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids << static_cast<pid_t>(entry.toInt());
    return ids;
}

// The system call the thread is blocked in, -1 while it runs or once it is gone.
inline long blockingSyscall(pid_t tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const long number = file.readAll().split(' ').value(0).trimmed().toLong(&ok);
    return ok ? number : -1;
}

} // namespace tvc::test
