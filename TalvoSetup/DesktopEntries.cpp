/*
 * Writes, removes, saves and restores the .desktop files of an installation. entryFiles() is the
 * one list that creating, removing and saving work from, while restoring goes by the file names
 * kept in the saved object. Texts are built from the installation folder, with the program paths
 * quoted for the Exec line, and go through writeEntry(). The functions carry on after a failed
 * file and report it at the end.
 */
#include "DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

// installDir must end in "/", since file names are appended directly: "/opt/TalvoCast/" gives
// "/opt/TalvoCast/TALVOLauncher". The three values go in with one arg() call, so a "%2" inside a
// path is not taken for a placeholder.
QString launcherEntry(const QString &installDir)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Talvo Cast\n"
                          "Comment=Live streaming and recording studio\nExec=%1\nPath=%2\nIcon=%3\n"
                          "Terminal=false\nCategories=AudioVideo;Video;Recorder;\n")
        .arg(DesktopEntries::quoteExecArgument(installDir + QStringLiteral("TALVOLauncher")), installDir,
             installDir + QStringLiteral("TalvoCast.png"));
}

// The word "uninstall" comes first and the folder second, the order in which parseSetupArguments()
// reads them.
QString uninstallEntry(const QString &installDir)
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\nName=Talvo Cast Uninstall\n"
                          "Exec=%1 uninstall %2\nIcon=%3\nTerminal=false\nCategories=AudioVideo;Video;\n")
        .arg(DesktopEntries::quoteExecArgument(installDir + QStringLiteral("TalvoCast_Uninstall")),
             DesktopEntries::quoteExecArgument(QDir::cleanPath(installDir)),
             installDir + QStringLiteral("TalvoCast.png"));
}

// QSaveFile replaces the old entry only at commit(), which also fails after a write error, so a
// failed write leaves the old text in place.
bool writeEntry(const QString &file, const QString &text)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(text.toUtf8());
    if (!out.commit())
        return false;
    // Desktops ask before running entries that are not executable.
    return QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

namespace DesktopEntries {

// A relative or missing XDG_DATA_HOME is ignored in favour of ~/.local/share.
QString applicationsDir()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    return (QDir::isAbsolutePath(data) ? QDir::cleanPath(data) : QDir::homePath() + QStringLiteral("/.local/share"))
        + QStringLiteral("/applications");
}

QString desktopDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without a desktop folder Qt answers the home folder, where no entry belongs.
    return dir.isEmpty() || QDir(dir) == QDir::home() || !QDir(dir).exists() ? QString() : dir;
}

QStringList entryFiles()
{
    QStringList files{applicationsDir() + QStringLiteral("/talvocast.desktop"),
                      applicationsDir() + QStringLiteral("/talvocast-uninstall.desktop")};
    if (!desktopDir().isEmpty())
        files.append(desktopDir() + QStringLiteral("/talvocast.desktop"));
    return files;
}

// Quotes one argument in two rounds whose order matters. The reserved characters get a backslash
// first, then each backslash is doubled, the added ones too: a$b becomes a\$b and then a\\$b, and
// a single backslash ends up as four.
QString quoteExecArgument(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // The value itself is a string in which a backslash is escaped once more; "%" is a field code.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList createEntries(const QString &installDir)
{
    QStringList failed;
    // The result is not tested, because a missing folder shows up as failed writes below.
    QDir().mkpath(applicationsDir());
    const QStringList files = entryFiles();
    for (const QString &file : files) {
        const bool uninstall = file.endsWith(QLatin1String("-uninstall.desktop"));
        if (!writeEntry(file, uninstall ? uninstallEntry(installDir) : launcherEntry(installDir)))
            failed.append(file);
    }
    return failed;
}

QStringList removeEntries()
{
    QStringList left;
    for (const QString &file : entryFiles()) {
        // A file that does not exist counts as removed.
        if (QFileInfo::exists(file) && !QFile::remove(file))
            left.append(file);
    }
    return left;
}

QJsonObject saveEntries()
{
    QJsonObject saved;
    for (const QString &file : entryFiles()) {
        QFile entry(file);
        saved.insert(file, entry.open(QIODevice::ReadOnly) ? QJsonValue(QString::fromUtf8(entry.readAll()))
                                                           : QJsonValue(QJsonValue::Null));
    }
    return saved;
}

bool restoreEntries(const QJsonObject &saved)
{
    bool ok = true;
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
        if (it->isString()) {
            QDir().mkpath(QFileInfo(it.key()).absolutePath());
            // The & keeps the loop going after a failure, so the remaining entries are still
            // restored.
            ok &= writeEntry(it.key(), it->toString());
        } else if (QFileInfo::exists(it.key())) {
            ok &= QFile::remove(it.key());
        }
    }
    return ok;
}

} // namespace DesktopEntries
