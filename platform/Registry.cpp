#include "Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>

#include <unistd.h>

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

// QSettings reports success when only its last flush failed (a full disk) and leaves its file cut
// short. What reached the disk is read again under a name of its own, which no cached view of the
// file answers, and must hold every value the writer holds.
bool readsBack(const QSettings &written)
{
    const QString check = written.fileName() + QStringLiteral(".check");
    if (::link(QFile::encodeName(written.fileName()).constData(), QFile::encodeName(check).constData()) != 0
        && !QFile::copy(written.fileName(), check))
        return false;
    bool same = false;
    {
        QSettings reader(check, QSettings::IniFormat);
        const QStringList keys = written.allKeys();
        same = reader.status() == QSettings::NoError && reader.allKeys().size() == keys.size();
        for (const QString &key : keys)
            same = same && reader.value(key).toString() == written.value(key).toString();
    }
    QFile::remove(check);
    return same;
}

// The change is made on a copy under a name of its own, which replaces the file only once it is
// wholly on disk. A write that fails (a full disk) leaves the file as it was, and this process's
// view of it too: QSettings keeps a failed change pending for the file it was made on, where later
// reads would see it and the next write would carry it.
bool store(const std::function<void(QSettings &)> &change)
{
    const QString path = registryFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // The lock QSettings takes for writing the file: writers of other processes wait.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    QFile current(path);
    QByteArray text;
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly))
            return false;
        text = current.readAll();
        if (current.error() != QFileDevice::NoError)
            return false;
        current.close();
    }
    QTemporaryFile copy(path + QStringLiteral(".XXXXXX"));
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
        return false;
    copy.close();
    {
        QSettings settings(copy.fileName(), QSettings::IniFormat);
        change(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError || !readsBack(settings))
            return false;
    }
    QFile written(copy.fileName());
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
        return false;
    // Readers of this process reread the file when its size or time differs from what they read
    // last; a replacement of the same size within one millisecond must still differ.
    const QDateTime before = QFileInfo(path).lastModified();
    if (before.isValid() && QFileInfo(written).lastModified() <= before
        && !written.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime))
        return false;
    written.close();
    return ::rename(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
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
