#include "SetupRecords.h"

#include "Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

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

bool writeRecords(const QString &installDir, const QString &version, int languageLcid)
{
    using tvc::platform::setRegistryValue;
    const QString u = uninstallKey();
    const QString p = productKey();
    bool ok = true;
    ok &= setRegistryValue(u, QStringLiteral("DisplayIcon"), installDir + QStringLiteral("TalvoCast"));
    ok &= setRegistryValue(u, QStringLiteral("DisplayName"), QStringLiteral("Talvo Cast"));
    ok &= setRegistryValue(u, QStringLiteral("DisplayVersion"), version);
    ok &= setRegistryValue(u, QStringLiteral("InstallLanguage"), QString::number(languageLcid));
    ok &= setRegistryValue(u, QStringLiteral("Publisher"), QStringLiteral("Kelto Corp."));
    ok &= setRegistryValue(u, QStringLiteral("UninstallString"), installDir + QStringLiteral("TalvoCast_Uninstall"));
    ok &= setRegistryValue(p, QStringLiteral("CheckAdmin"), QString());
    ok &= setRegistryValue(p, QStringLiteral("FirstRun"), 1);
    ok &= setRegistryValue(p, QStringLiteral("InstallDir"), installDir);
    ok &= setRegistryValue(p, QStringLiteral("LanguageUpdated"), 1);
    ok &= setRegistryValue(p, QStringLiteral("Platform"), QStringLiteral("64"));
    ok &= setRegistryValue(p, QStringLiteral("ReInstall"), 1);
    ok &= setRegistryValue(p, QStringLiteral("InstallTime"), QDateTime::currentDateTime().toString(Qt::TextDate));
    return ok;
}

void removeRecords()
{
    // Removing values writes the file, which would make the user folder again.
    if (!QFileInfo::exists(tvc::platform::registryFilePath()))
        return;
    for (const QString &name : uninstallNames())
        tvc::platform::removeRegistryValue(uninstallKey(), name);
    for (const QString &name : productNames())
        tvc::platform::removeRegistryValue(productKey(), name);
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

} // namespace SetupRecords
