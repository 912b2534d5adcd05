#pragma once
// Empty files with a chosen age, for tests of what keeps the newest files of a folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace tvc::test {

// Writes an empty file (making its folder) whose times lie ageSeconds in the past.
inline bool writeAgedFile(const QString &path, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.close();
    const timespec when {std::time(nullptr) - ageSeconds, 0};
    const timespec times[2] {when, when};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace tvc::test
