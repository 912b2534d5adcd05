#pragma once
// The menu and desktop entries of an installation (.desktop files).

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace DesktopEntries {

// $XDG_DATA_HOME/applications
QString applicationsDir();
// The user's desktop folder; empty when there is none.
QString desktopDir();
// The entry files an installation creates, existing or not.
QStringList entryFiles();

// One value of an Exec line: quoted with the characters the format reserves escaped.
QString quoteExecArgument(const QString &argument);

// Writes the entries for the installation folder (trailing "/"); the names of the files that
// could not be written.
QStringList createEntries(const QString &installDir);
// Removes the entries; the files that are still there.
QStringList removeEntries();

// The entry files as they are now: {file: text}, a missing one as null.
QJsonObject saveEntries();
// Puts saved entries back as they were (a missing one removed); false when one could not be.
bool restoreEntries(const QJsonObject &saved);

} // namespace DesktopEntries
