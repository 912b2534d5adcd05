#include "paths.h"
#include "confined-delete.h"

#include "app-state.h"

#include "ProcessPaths.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

namespace {

const QString kProductFolder = QStringLiteral("TalvoCast");
const QString kUninstallKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast");

QString folderOfFile(const QString &filePath)
{
    return filePath.isEmpty() ? QString() : QFileInfo(filePath).path();
}

void makeFolder(const QString &path)
{
    if (!QDir(path).exists()) {
        QDir().mkpath(path); // failures are not reported: the path is returned all the same
    }
}

QString appDataLocation()
{
    return QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).value(0);
}

// language id -> (locale name, display name)
QMap<int, QPair<QString, QString>> readLocaleTable()
{
    QMap<int, QPair<QString, QString>> table;
    const QString file = tvc_get_dll_dir(QStringLiteral("libcommonutil"))
        + QStringLiteral("/data/talvo-studio/locale.ini");
    if (!QFileInfo::exists(file)) {
        return table;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec("UTF-8"); // the display names are written as they read
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        table.insert(settings.value(QStringLiteral("LID")).toInt(),
                     qMakePair(group, settings.value(QStringLiteral("Name")).toString()));
        settings.endGroup();
    }
    return table;
}

QString readInstallLocale()
{
    const int languageId = tvc::platform::registryValue(kUninstallKey, QStringLiteral("InstallLanguage"), 0).toInt();
    const auto table = readLocaleTable();
    const auto found = table.constFind(languageId);
    return found == table.cend() ? QStringLiteral("en-US") : found->first;
}

} // namespace

QString tvc_lcid_to_locale_name(int languageId)
{
    return readLocaleTable().value(languageId).first;
}

int tvc_locale_name_to_lcid(const QString &localeName)
{
    const QString wanted = QString(localeName).replace(QLatin1Char('_'), QLatin1Char('-'));
    const auto table = readLocaleTable();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it->first.compare(wanted, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return 0;
}

QString tvc_get_app_dir()
{
    return folderOfFile(tvc::platform::executablePath());
}

QString tvc_get_app_pn()
{
    return QFileInfo(tvc::platform::executablePath()).fileName();
}

QString tvc_get_dll_dir(const QString &moduleName)
{
    const QString path = tvc::platform::loadedModulePath(moduleName);
    return path.isEmpty() ? tvc_get_app_dir() : folderOfFile(path);
}

QString tvc_get_app_data_dir(const QString &sub)
{
    const QString own = appDataLocation();
    // The kernel resolves "own/../sub" only when "own" itself exists.
    makeFolder(own);
    const QString path = own + QStringLiteral("/../") + sub;
    makeFolder(path);
    return path;
}

QString tvc_get_app_data_dir_pn(const QString &sub)
{
    const QString path = appDataLocation() + QLatin1Char('/') + sub;
    makeFolder(path);
    return path;
}

QString tvc_get_talvo_subpath(const QString &sub, bool create)
{
    const QString path = tvc_get_app_data_dir(kProductFolder) + QLatin1Char('/') + sub;
    if (create && !QFileInfo::exists(path)) {
        QDir().mkpath(path);
    }
    return QFileInfo(path).absoluteFilePath();
}

QString tvc_get_temp_dir(const QString &sub)
{
    const QString path = QStandardPaths::standardLocations(QStandardPaths::TempLocation).value(0)
        + QLatin1Char('/') + sub;
    makeFolder(path);
    return path;
}

QString tvc_get_path_file_name(const QString &path)
{
    if (path.isEmpty()) {
        return QString();
    }
    int separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0) {
        separator = path.lastIndexOf(QLatin1Char('\\'));
    }
    return separator < 0 ? path : path.mid(separator + 1);
}

bool tvc_is_abs_path(const QString &path)
{
    if (path.startsWith(QLatin1Char('/'))) {
        return true;
    }
    return path.size() > 1 && path.at(0).isLetter() && path.at(1) == QLatin1Char(':');
}

bool tvc_path_is_inside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty() || path.contains(QChar(0))) {
        return false;
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) {
        return false;
    }
    // The parent is resolved as the kernel resolves it, from the path as given: a lexical clean
    // would read "link/.." as the folder itself.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    const QString parentPath = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    const QString parent = QFileInfo(parentPath).canonicalFilePath();
    if (parent.isEmpty()) {
        return false;
    }
    return parent == root || parent.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/'));
}

bool tvc_remove_file_inside(const QString &path, const QStringList &folders, bool *refused)
{
    bool inside = false;
    for (const QString &folder : folders) {
        if (tvc_path_is_inside(path, folder)) {
            inside = true;
            break;
        }
    }
    if (refused) {
        *refused = !inside && !path.isEmpty();
    }
    return inside && QFile::remove(path);
}

QString tvc_talvo_get_locale()
{
    // A function-local static is filled once, also when the first calls overlap.
    static const QString locale = readInstallLocale();
    return locale;
}

bool tvc_talvo_is_dev()
{
    static std::atomic<bool> cached{false};
    static std::atomic<bool> value{false};
    if (cached.load(std::memory_order_acquire)) {
        return value.load(std::memory_order_relaxed);
    }
    std::lock_guard<std::recursive_mutex> lock(tvc_global_mutex());
    if (!cached.load(std::memory_order_relaxed)) {
        value.store(tvc::platform::registryValue(tvc_product_registry_key(), QStringLiteral("DevServer"), false).toBool(),
                    std::memory_order_relaxed);
        cached.store(true, std::memory_order_release);
    }
    return value.load(std::memory_order_relaxed);
}

QString tvc_product_registry_key()
{
    return QStringLiteral("SOFTWARE\\KELTO Corporation\\Talvo Cast");
}

bool tvc_is_test_mode()
{
    return tvc::platform::registryValue(tvc_product_registry_key(), QStringLiteral("TestMode")).toString()
        == QLatin1String("true");
}
