#include "SetupRecords.h"

#include "Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>

namespace {

QString text(const QString &key, const char *name)
{
    return tvc::platform::registryValue(key, QLatin1String(name)).toString();
}

const QStringList &uninstallNames()
{
    static const QStringList names {"DisplayIcon", "DisplayName", "DisplayVersion", "InstallLanguage", "Publisher",
                                    "UninstallString"};
    return names;
}

const QStringList &productNames()
{
    static const QStringList names {"CheckAdmin", "FirstRun", "InstallDir", "LanguageUpdated", "Platform", "ReInstall",
                                    "InstallTime"};
    return names;
}

} // namespace

namespace SetupRecords {

QString uninstallKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast");
}

QString productKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\KELTO Corporation\\Talvo Cast");
}

QString launcherKey()
{
    return productKey() + QStringLiteral("\\Launcher");
}

// Values in the saved form of the registry, so that a key's values are written in one go.
QJsonObject record(const QString &key, const char *name, const QString &value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("name"), QLatin1String(name)}, {QStringLiteral("value"), value}};
}

bool writeUninstallInfo(const QString &installDir, const QString &version, int languageLcid)
{
    const QString u = uninstallKey();
    return tvc::platform::restoreRegistryValues(
        {record(u, "DisplayIcon", installDir + QStringLiteral("TalvoCast")),
         record(u, "DisplayName", QStringLiteral("Talvo Cast")), record(u, "DisplayVersion", version),
         record(u, "InstallLanguage", QString::number(languageLcid)),
         record(u, "Publisher", QStringLiteral("Kelto Corp.")),
         record(u, "UninstallString", installDir + QStringLiteral("TalvoCast_Uninstall"))});
}

bool writeInstallInfo(const QString &installDir)
{
    const QString p = productKey();
    return tvc::platform::restoreRegistryValues(
        {record(p, "CheckAdmin", QString()), record(p, "FirstRun", QStringLiteral("1")),
         record(p, "InstallDir", installDir), record(p, "LanguageUpdated", QStringLiteral("1")),
         record(p, "Platform", QStringLiteral("64")), record(p, "ReInstall", QStringLiteral("1")),
         record(p, "InstallTime", QDateTime::currentDateTime().toString(Qt::TextDate))});
}

bool writeRecords(const QString &installDir, const QString &version, int languageLcid)
{
    return writeUninstallInfo(installDir, version, languageLcid) && writeInstallInfo(installDir);
}

bool removeRecords()
{
    // Removing values writes the file, which would make the user folder again.
    if (!QFileInfo::exists(tvc::platform::registryFilePath()))
        return true;
    QJsonArray cleared;
    for (const QString &name : uninstallNames())
        cleared.append(QJsonObject{{QStringLiteral("key"), uninstallKey()}, {QStringLiteral("name"), name}});
    for (const QString &name : productNames())
        cleared.append(QJsonObject{{QStringLiteral("key"), productKey()}, {QStringLiteral("name"), name}});
    for (const char *name : {kUpdatedVersion, kFailureTold})
        cleared.append(QJsonObject{{QStringLiteral("key"), launcherKey()}, {QStringLiteral("name"), QLatin1String(name)}});
    return tvc::platform::restoreRegistryValues(cleared);
}

bool restoreRecords(const QJsonArray &saved)
{
    return saved.isEmpty() || tvc::platform::restoreRegistryValues(saved);
}

QJsonArray saveRecords()
{
    QJsonArray saved = tvc::platform::saveRegistryValues(uninstallKey(), uninstallNames());
    for (const QJsonValue &value : tvc::platform::saveRegistryValues(productKey(), productNames()))
        saved.append(value);
    return saved;
}

QString getInstallLanguage()
{
    return text(uninstallKey(), "InstallLanguage");
}

bool isInstallationFolder(const QString &folder)
{
    const QDir dir(folder);
    return dir.dirName() == QLatin1String("TalvoCast")
        && (QFileInfo(dir.filePath(QStringLiteral("TALVOSetupLauncher"))).isFile()
            || QFileInfo(dir.filePath(QStringLiteral("TALVOLauncher"))).isFile());
}

QString lastInstallPath(const QString &fallbackPath)
{
    QString path = text(uninstallKey(), "UninstallString");
    if (path.isEmpty())
        path = text(productKey(), "InstallDir");
    if (path.isEmpty())
        path = fallbackPath;
    if (path.isEmpty() || !path.contains(QLatin1String("TalvoCast")))
        return {};
    path = QDir::fromNativeSeparators(path);
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    return isInstallationFolder(folder) ? folder + QLatin1Char('/') : QString();
}

QString writeUpdateNote(const QString &version, const QString &reason)
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    const QString path = config + QStringLiteral("/TalvoCast/updateRefused.ini");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings note(path, QSettings::IniFormat);
    note.clear();
    note.setValue(QStringLiteral("refused/version"), version);
    note.setValue(QStringLiteral("refused/reason"), reason);
    note.sync();
    return note.status() == QSettings::NoError ? QString() : path;
}

} // namespace SetupRecords
