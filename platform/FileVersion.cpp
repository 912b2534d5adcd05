#include "FileVersion.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tvc::platform {

bool parseSharedObjectVersion(const QString &fileName, FileVersion *version)
{
    const QString marker = QStringLiteral(".so.");
    const int at = fileName.lastIndexOf(marker);
    if (at < 0)
        return false;
    const QStringList parts = fileName.mid(at + marker.size()).split(QLatin1Char('.'));
    int numbers[4] = {0, 0, 0, 0};
    int count = 0;
    for (const QString &part : parts) {
        // Digits only: toInt would also take a sign or blanks.
        const bool digits = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        bool ok = false;
        const int value = digits ? part.toInt(&ok) : 0;
        if (!ok || count == 4)
            break;
        numbers[count++] = value;
    }
    if (count == 0)
        return false;
    if (version)
        *version = FileVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

FileVersionStatus readFileVersion(const QString &path, FileVersion *version)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    if (path.isEmpty() || real.isEmpty())
        return FileVersionStatus::NoFile;
    const QFileInfo info(real);
    if (!info.isFile() || !info.isReadable())
        return FileVersionStatus::Unreadable;
    return parseSharedObjectVersion(info.fileName(), version) ? FileVersionStatus::Ok
                                                               : FileVersionStatus::NoVersion;
}

} // namespace tvc::platform
