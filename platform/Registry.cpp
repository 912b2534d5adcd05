#include "Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>

namespace tvc::platform {

namespace {

// QSettings separates sub keys with "/"; the Windows form uses "\".
QString settingsKey(const QString &keyPath, const QString &valueName)
{
    QString key = keyPath + QLatin1Char('/') + valueName;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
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
