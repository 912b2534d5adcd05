#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>

namespace tvc::platform {

namespace {

// QSettings separates sub keys with "/"; the Windows form uses "\". The file is the current
// user's hive, so a leading "HKEY_CURRENT_USER" names nothing more, and key names are compared
// without regard to case, as the registry does: "Software" and "SOFTWARE" are one key.
QString settingsPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && (parts.front().compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0
                             || parts.front().compare(QLatin1String("HKCU"), Qt::CaseInsensitive) == 0))
        parts.removeFirst();
    for (QString &part : parts)
        part = part.toLower();
    return parts.join(QLatin1Char('/'));
}

QString settingsKey(const QString &keyPath, const QString &valueName)
{
    const QString key = settingsPath(keyPath);
    return key.isEmpty() ? valueName : key + QLatin1Char('/') + valueName;
}

bool store(const std::function<void(QSettings &)> &change)
{
    const QString path = registryFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    change(settings);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

QString registryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/TalvoCast/registry.ini");
}

QVariant registryValue(const QString &keyPath, const QString &valueName, const QVariant &defaultValue)
{
    QSettings settings(registryFilePath(), QSettings::IniFormat);
    return settings.value(settingsKey(keyPath, valueName), defaultValue);
}

bool registryKeyExists(const QString &keyPath)
{
    const QString group = settingsPath(keyPath);
    if (group.isEmpty())
        return false;
    QSettings settings(registryFilePath(), QSettings::IniFormat);
    settings.beginGroup(group);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

bool setRegistryValue(const QString &keyPath, const QString &valueName, const QVariant &value)
{
    const QString key = settingsKey(keyPath, valueName);
    return store([&](QSettings &settings) { settings.setValue(key, value); });
}

bool removeRegistryValue(const QString &keyPath, const QString &valueName)
{
    const QString key = settingsKey(keyPath, valueName);
    return store([&](QSettings &settings) { settings.remove(key); });
}

} // namespace tvc::platform
