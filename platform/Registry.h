#pragma once
// The per-user registry: named values under key paths, kept in an INI file in the user folder.

#include "tvcplatform_global.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvc::platform {

// $XDG_CONFIG_HOME/TalvoCast/registry.ini (XDG_CONFIG_HOME defaults to ~/.config).
TVCPLATFORM_API QString registryFilePath();

// Key paths are written as on Windows, with backslashes or slashes:
// "HKEY_CURRENT_USER\Software\KELTO Corporation\Talvo Cast".
TVCPLATFORM_API QVariant registryValue(const QString &keyPath, const QString &valueName,
                                       const QVariant &defaultValue = QVariant());
// Whether the key holds any value or sub key.
TVCPLATFORM_API bool registryKeyExists(const QString &keyPath);
// Returns false when the file could not be written.
TVCPLATFORM_API bool setRegistryValue(const QString &keyPath, const QString &valueName,
                                      const QVariant &value);
TVCPLATFORM_API bool removeRegistryValue(const QString &keyPath, const QString &valueName);

// The named values of a key as they are now, to be put back later:
// [{"key": path, "name": name, "value": text}], a value that is not set without "value".
TVCPLATFORM_API QJsonArray saveRegistryValues(const QString &keyPath, const QStringList &valueNames);
// Puts saved values back; one saved as not set is removed. False when the file could not be written.
TVCPLATFORM_API bool restoreRegistryValues(const QJsonArray &saved);

} // namespace tvc::platform
