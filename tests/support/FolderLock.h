#pragma once
// A folder this user may not change, for the rows that need a refused write.

#include <QFile>
#include <QString>

namespace tvc::test {

// Takes the write permission away. Root passes permissions, so these rows run as a throw-away
// user when the test runs as root (TVC_TEST_UNPRIVILEGED); a new file refused there shows that
// the lock holds. False when it does not.
inline bool lockFolder(const QString &folder)
{
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    QFile probe(folder + QStringLiteral("/.probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.close();
    probe.remove();
    return false;
}

inline bool unlockFolder(const QString &folder)
{
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace tvc::test
