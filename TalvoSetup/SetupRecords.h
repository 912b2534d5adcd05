#pragma once
// The installation's records in the per-user registry: the uninstall entry and the product key.

#include <QJsonArray>
#include <QString>

namespace SetupRecords {

QString uninstallKey();
QString productKey();
// The launcher's own values beside the records: the version an update brought whose earlier
// version was dropped, and the version whose failure since then was told. An uninstall clears
// them with the records.
QString launcherKey();
inline constexpr const char *kUpdatedVersion = "UpdatedVersion";
inline constexpr const char *kFailureTold = "FailureTold";

// The uninstall entry and the product key of an installation in installDir (trailing "/"), each
// written in one go; false when the registry file could not be written.
bool writeUninstallInfo(const QString &installDir, const QString &version, int languageLcid);
bool writeInstallInfo(const QString &installDir);
// Both of them.
bool writeRecords(const QString &installDir, const QString &version, int languageLcid);
// Clears both keys; a registry file that is gone stays gone. False when it could not be written.
bool removeRecords();
// Puts values saved by saveRecords back; false when the registry file could not be written.
bool restoreRecords(const QJsonArray &saved);
QString getInstallLanguage();
// Both keys' values as they are now, in the registry's saved form.
QJsonArray saveRecords();

// Whether the folder holds an installation: it is named "TalvoCast" and has the launcher inside.
bool isInstallationFolder(const QString &folder);
// The folder the records name (or the fallback path when they name none), "/" form with a
// trailing "/", or empty when it is no installation.
QString lastInstallPath(const QString &fallbackPath = QString());

// updateRefused.ini in the user configuration folder: the version an update offered and why it
// was not installed, in plain words, read once by the studio that runs instead. Empty when
// written, else the note's path.
QString writeUpdateNote(const QString &version, const QString &reason);

} // namespace SetupRecords
