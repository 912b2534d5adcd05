#pragma once
// The installation's records in the per-user registry: the uninstall entry and the product key.

#include <QJsonArray>
#include <QString>

namespace SetupRecords {

QString uninstallKey();
QString productKey();

// Writes both keys for an installation in installDir (trailing "/"); false when a value could
// not be stored.
bool writeRecords(const QString &installDir, const QString &version, int languageLcid);
// Clears both keys; a registry file that is gone stays gone.
void removeRecords();
QString getInstallLanguage();
// Both keys' values as they are now, in the registry's saved form.
QJsonArray saveRecords();

// Whether the folder holds an installation: it is named "TalvoCast" and has the launcher inside.
bool isInstallationFolder(const QString &folder);
// The folder the records name (or the fallback path when they name none), "/" form with a
// trailing "/", or empty when it is no installation.
QString lastInstallPath(const QString &fallbackPath = QString());

} // namespace SetupRecords
