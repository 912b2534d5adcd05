#pragma once
// Keeps the installer's process queries to the programs of this test's private HOME: other
// programs of the same user on a shared machine are never looked at or ended.

#include "CommonFunctions.h"

#include <QByteArray>
#include <QFile>

inline bool startedUnderTestHome(qint64 pid)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return false;
    return environ.readAll().split('\0').contains("HOME=" + qgetenv("HOME"));
}

inline void limitProcessesToTestHome()
{
    CommonFunctions::setProcessFilterSeam(startedUnderTestHome);
}
