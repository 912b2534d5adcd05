#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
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

QJsonArray saveRegistryValues(const QString &keyPath, const QStringList &valueNames)
{
    QSettings settings(registryFilePath(), QSettings::IniFormat);
    QJsonArray saved;
    for (const QString &name : valueNames) {
        QJsonObject entry {{QStringLiteral("key"), keyPath}, {QStringLiteral("name"), name}};
        const QString key = settingsKey(keyPath, name);
        if (settings.contains(key))
            entry.insert(QStringLiteral("value"), settings.value(key).toString());
        saved.append(entry);
    }
    return saved;
}

bool restoreRegistryValues(const QJsonArray &saved)
{
    return store([&](QSettings &settings) {
        for (const QJsonValue &item : saved) {
            const QJsonObject entry = item.toObject();
            const QString key = settingsKey(entry.value(QStringLiteral("key")).toString(),
                                            entry.value(QStringLiteral("name")).toString());
            if (entry.contains(QStringLiteral("value")))
                settings.setValue(key, entry.value(QStringLiteral("value")).toString());
            else
                settings.remove(key);
        }
    });
}

} // namespace tvc::platform
