// Plug-in labs: the load decision at start-up, loading during the run, the use state, and the
// copies and deletions of lab files.
#include "TVCLaboratoryManage.h"

#include "obs-ext-modules.h"

#include <obs-module.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Cuts at the first dot, not the last: "laboratory-x.so" and "laboratory-x.so.1" both give
// "laboratory-x". Comparing by this name treats all files of a plug-in as one group. A plug-in
// name that itself contains a dot can therefore never match.
QString baseNameOf(const QString &path)
{
    return QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
}

// Compares cleaned absolute paths, so ".." is resolved first: "/u/labs/../other" becomes
// "/u/other" and is outside "/u/labs". The added slash keeps "/u/labs2" from counting as inside
// "/u/labs", and the folder itself is not inside either.
bool isInside(const QString &path, const QString &folder)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return clean.startsWith(root + QLatin1Char('/')) && clean.size() > root.size() + 1;
}

} // namespace

// ---- loading

bool TVCLaboratoryManage::isModuleOfOtherLab(const QString &binPath) const
{
    // A file that a lab package brought into the plug-in folder, other than that lab's module.
    if (QFileInfo(binPath).absolutePath() != QFileInfo(getAppPluginDir()).absoluteFilePath())
        return false;
    // Only the file name can be compared, because the record lists the files where they were
    // unpacked, not where a module was loaded from.
    const QString fileName = QFileInfo(binPath).fileName();
    for (auto it = downloadLabCache.cbegin(); it != downloadLabCache.cend(); ++it) {
        const QString unzipFolder = it.value().value(QStringLiteral("unzipFolderPath")).toString();
        const QStringList files = it.value().value(QStringLiteral("fileListPath")).toStringList();
        for (const QString &file : files) {
            // Only files at the top of the unzip folder count. With the folder "/u/lab7", the
            // entry "/u/lab7/helper.so" matches a module helper.so, while "/u/lab7/data/helper.so"
            // does not.
            if (QFileInfo(file).absolutePath() == unzipFolder && QFileInfo(file).fileName() == fileName)
                return true;
        }
    }
    return false;
}

// Answers whether a module file may be loaded. The base name decides the path: without the prefix
// "laboratory-" a module passes unless a lab package brought it; with the prefix it is refused
// unless a record speaks for it. The download records must be read before modules are judged, as
// an empty cache turns down each module with the prefix.
bool TVCLaboratoryManage::loadLabPlugins(const QString &binPath)
{
    if (m_testCheck)
        return m_testCheck(binPath);
    const QString baseName = baseNameOf(binPath);
    if (!baseName.startsWith(QLatin1String("laboratory-"))) {
        if (!isModuleOfOtherLab(binPath))
            return true;
        tvc_laboratory_log_path(QStringLiteral("a module brought by a lab package is not that lab's module: ") + binPath);
        return false;
    }
    bool load = false;
    for (auto it = downloadLabCache.cbegin(); it != downloadLabCache.cend() && !load; ++it) {
        const QVariantMap &record = it.value();
        // One record must meet all the conditions: plug-in type, same name, switched on, and no
        // need for a newer application. The version question comes last, so it is asked only for a
        // record that already fits.
        load = record.value(QStringLiteral("type")).toString() == QLatin1String("DLLType")
               && record.value(QStringLiteral("name")).toString() == baseName
               && record.value(QStringLiteral("useState")).toBool() && !labRequiresNewerApp(it.key());
    }
    tvc_laboratory_log(QStringLiteral("load all module return the downloaded laboratory plugin object is %1 ,loaded is %2")
                           .arg(baseName, load ? QStringLiteral("success") : QStringLiteral("failed")));
    return load;
}

// Rebuilds the list from libobs, so it is a snapshot of this moment. The lambda captures nothing
// because obs_enum_modules takes a plain function pointer; the list reaches it through the
// parameter.
void TVCLaboratoryManage::refreshLoadedModules()
{
    m_loadedModules.clear();
    obs_enum_modules(
        [](void *param, obs_module_t *module) {
            const char *path = obs_get_module_binary_path(module);
            if (path)
                static_cast<QStringList *>(param)->append(QString::fromUtf8(path));
        },
        &m_loadedModules);
}

// Takes a fresh snapshot on each call, since modules can be loaded while the program runs. The
// plug-in name comes from the catalogue, and a lab without one counts as not loaded.
bool TVCLaboratoryManage::isLabPluginLoaded(const QString &id)
{
    refreshLoadedModules();
    const QString name = getLabPluginName(id);
    tvc_laboratory_log(QStringLiteral("start checking if the plugin has been loaded by the plugin id, plugin id is %1 , plugin name is %2")
                           .arg(id, name));
    for (const QString &path : std::as_const(m_loadedModules)) {
        if (!name.isEmpty() && baseNameOf(path) == name) {
            tvc_laboratory_log(QStringLiteral("plugin name is loaded , plugin id is %1 , plugin name is %2").arg(id, name));
            return true;
        }
    }
    tvc_laboratory_log(QStringLiteral("plugin name is not loaded , plugin id is %1 , plugin name is %2").arg(id, name));
    return false;
}

// More than a query: for a plug-in lab it may repair the installed copy and load the module. It
// goes from record to installed files, then to the unpacked files if a copy is needed, and last to
// loading. A true result for such a lab means that its module is loaded.
bool TVCLaboratoryManage::checkLabDownloaded(const QString &id)
{
    tvc_laboratory_log(QStringLiteral("start checking if the current lab is downloaded successfully, lab id is %1").arg(id));
    if (!downloadLabCache.contains(id)) {
        tvc_laboratory_log(QStringLiteral("the current lab is not downloaded successfully, downloadLabCache not contains lab id , lab id is %1").arg(id));
        return false;
    }
    const QVariantMap record = downloadLabCache.value(id);
    const QStringList files = record.value(QStringLiteral("fileListPath")).toStringList();
    // A lab that is not a plug-in has nothing to copy or load, so the presence of its recorded
    // files settles the answer.
    if (record.value(QStringLiteral("type")).toString() != QLatin1String("DLLType")) {
        if (checkFileList(files)) {
            tvc_laboratory_log(QStringLiteral("the current lab is downloaded successfully, non-plugin type file list is valid, lab id is %1").arg(id));
            return true;
        }
        tvc_laboratory_log(QStringLiteral("the current lab is not downloaded successfully, non-plugin type file list is invalid, lab id is %1").arg(id));
        return false;
    }
    const QString name = record.value(QStringLiteral("name")).toString();
    tvc_laboratory_log(QStringLiteral("start to check if the %1.dll file exists in the App plugin directory, lab id is %2").arg(name, id));
    if (!isLabDllInstalled(name)) {
        tvc_laboratory_log(QStringLiteral("the %1.dll file does not exist in the App plugin directory, lab id is %2").arg(name, id));
        // One half of the plug-in may still be there, for example the module without its data
        // folder. The rest is cleared first, because copying the module onto an existing file
        // would fail.
        deletePluginByName(name);
        // The unpacked files are the source of the repair, so they are checked only on this
        // branch. A plug-in that is already installed is not judged by them.
        if (!checkFileList(files)) {
            tvc_laboratory_log(QStringLiteral("the current lab is not downloaded successfully, plugin type file list is invalid , lab id is %1").arg(id));
            return false;
        }
        if (!copyLabPluginFiles(id)) {
            tvc_laboratory_log(QStringLiteral("the current lab is not downloaded successfully, failed to copy the current plugin file, lab id is %1").arg(id));
            return false;
        }
    }
    tvc_laboratory_log(QStringLiteral("the %1.dll file exist in the App plugin directory, lab id is %2").arg(name, id));
    // A module that is loaded already is not opened a second time: its types are registered.
    if (isLabPluginLoaded(id)) {
        tvc_laboratory_log(QStringLiteral("the current lab is downloaded successfully, lab id is %1").arg(id));
        return true;
    }
    tvc_laboratory_log(QStringLiteral("start calling the load plugin function, lab id is %1").arg(id));
    // The byte arrays are named so that the character pointers passed on stay valid throughout the
    // call.
    const QByteArray bin = getLabPluginDllPath(id).toUtf8();
    const QByteArray data = getLabPluginDataPath(id).toUtf8();
    if (obs_load_plugin(bin.constData(), data.constData())) {
        tvc_laboratory_log(QStringLiteral("success to load current plugin"));
        tvc_laboratory_log(QStringLiteral("the current lab is downloaded successfully, lab id is %1").arg(id));
        return true;
    }
    tvc_laboratory_log(QStringLiteral("the current lab is not downloaded successfully, failed to load current plugin, lab id is %1").arg(id));
    return false;
}

// The lighter test beside checkLabDownloaded: it needs a record and the recorded files on disk,
// and it copies and loads nothing. For a plug-in lab, true therefore does not say that the module
// is installed or loaded.
bool TVCLaboratoryManage::isLabValidForFunction(const QString &id)
{
    tvc_laboratory_log(QStringLiteral("start checking current laboratory is valid for lab func , lab id is %1").arg(id));
    if (!downloadLabCache.contains(id)) {
        tvc_laboratory_log(QStringLiteral("current laboratory is not downloaded , lab id is %1").arg(id));
        return false;
    }
    if (checkFileList(downloadLabCache.value(id).value(QStringLiteral("fileListPath")).toStringList())) {
        tvc_laboratory_log(QStringLiteral("end checking current laboratory is valid , lab id is %1").arg(id));
        return true;
    }
    tvc_laboratory_log(QStringLiteral("current laboratory file list is invalid , lab id is %1").arg(id));
    return false;
}

// A lab without a record, or a record without this entry, gives false, because a missing QVariant
// converts to false.
bool TVCLaboratoryManage::getLabUseState(const QString &id) const
{
    return downloadLabCache.value(id).value(QStringLiteral("useState")).toBool();
}

// Changes the cached record in place and writes the records out at once. Without a record nothing
// is stored, so a choice made before the lab is installed is not remembered. No module is loaded
// or unloaded here; loadLabPlugins reads the value when it next decides.
void TVCLaboratoryManage::saveLabUseState(const QString &id, bool checked)
{
    auto it = downloadLabCache.find(id);
    if (it == downloadLabCache.end())
        return;
    tvc_laboratory_log(QStringLiteral("save current lab used state, lab id is %1, check state is %2 ")
                           .arg(id, checked ? QStringLiteral("checked") : QStringLiteral("unchecked")));
    it->insert(QStringLiteral("useState"), checked);
    saveDownloadLabJson();
}

// ---- file operations

bool TVCLaboratoryManage::copyLabPluginFiles(const QString &id)
{
    // Copies in three steps: module files, data folder, version information. A failure returns
    // without undoing the earlier steps, so installDownloadedLab deletes the plug-in again
    // afterwards. Old module files must be gone before the call.
    tvc_laboratory_log(QStringLiteral("start performing copy unzip folder .dll file to app talvo-plugins folder , lab id is %1").arg(id));
    const QString unzipFolder = getLabUnzipFolderPath(id);
    const QString name = getLabPluginName(id);
    // Only the lab's own module (and files of its base name) goes where libobs loads modules.
    if (name.isEmpty() || !QFileInfo::exists(unzipFolder + QLatin1Char('/') + getLabSettingsString(id, QStringLiteral("dllName")))
        || !copyFolderFiles(unzipFolder, getAppPluginDir(), name)) {
        tvc_laboratory_log(QStringLiteral("failed to copy zip folder.dll to app talvo-plugins folder"));
        return false;
    }
    tvc_laboratory_log(QStringLiteral("suceess to copy unzip folder.dll file to app talvo-plugins folder"));
    tvc_laboratory_log(QStringLiteral("start performing copy unzip folder data folder to app data/talvo-plugins folder"));
    // copyFolderRecursively creates only the last level of its destination, so the parent must
    // exist first.
    QDir().mkpath(getAppPluginDataDir());
    // A package without a data folder passes as well: the source then lists nothing, yet the
    // destination folder is created. That matters, since isLabDllInstalled asks for this folder.
    if (!copyFolderRecursively(unzipFolder + QStringLiteral("/data"), getLabPluginDataPath(id))) {
        tvc_laboratory_log(QStringLiteral("perform copy unzip folder data folder to app data/talvo-plugins folder failed"));
        return false;
    }
    tvc_laboratory_log(QStringLiteral("perform copy unzip folder data folder to app data/talvo-plugins folder success"));
    // Written only when both copies succeeded, so the version information does not run ahead of
    // the files.
    saveLabDllInfo(id);
    tvc_laboratory_log(QStringLiteral("perform copy plugin to app dll folder success"));
    return true;
}

// Copies the files directly in source, without subfolders, links or hidden files. It stops at the
// first failure and leaves the files already copied. A source that does not exist lists nothing
// and counts as success, so callers who need certain files must check for them first.
bool TVCLaboratoryManage::copyFolderFiles(const QString &source, const QString &destination, const QString &baseName)
{
    QDir target(destination);
    // mkdir makes one level only; with a missing parent folder the method fails here.
    if (!target.exists() && !QDir().mkdir(destination))
        return false;
    if (source.isEmpty())
        return true; // an empty path names no folder (not the working folder)
    const QFileInfoList files = QDir(source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &file : files) {
        // With the base name "laboratory-x", "laboratory-x.so" and "laboratory-x.json" are copied
        // while "helper.so" stays behind. An empty base name lets all listed files through.
        if (!baseName.isEmpty() && baseNameOf(file.fileName()) != baseName)
            continue;
        const QString to = target.filePath(file.fileName());
        QFile in(file.absoluteFilePath());
        // QFile::copy never overwrites, so an existing file of that name is a failure. Callers
        // delete the old plug-in beforehand.
        if (!in.copy(to)) {
            tvc_laboratory_log(QStringLiteral("copy file to destination folder failed, file name is %1, failed reason is %2")
                                   .arg(file.fileName(), in.errorString()));
            tvc_laboratory_log_path(QStringLiteral("copy file to destination folder failed, file path is ") + file.absoluteFilePath()
                                    + QStringLiteral(" , failed reason is %1").arg(in.errorString()));
            return false;
        }
        tvc_laboratory_log_path(QStringLiteral("copy file to destination folder success, destination file path is ") + to);
        tvc_laboratory_log(QStringLiteral("copy file to destination folder success, destination file name is %1").arg(file.fileName()));
    }
    return true;
}

// Merges the source tree into the destination: files of the same name are replaced, while files
// found only in the destination stay. Links and hidden entries are not copied. The first failure
// ends the whole walk through the false result of each level, and what was copied before it
// remains.
bool TVCLaboratoryManage::copyFolderRecursively(const QString &source, const QString &destination)
{
    if (!QDir(destination).exists() && !QDir().mkdir(destination)) {
        tvc_laboratory_log(QStringLiteral("create copy recursive destination dir failed"));
        return false;
    }
    if (source.isEmpty())
        return true;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString to = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyFolderRecursively(entry.absoluteFilePath(), to))
                return false;
            continue;
        }
        // Unlike copyFolderFiles, this method replaces existing files. The old one has to go
        // first, as the copy would otherwise fail. Removing a file that is not there does no harm.
        QFile::remove(to);
        QFile in(entry.absoluteFilePath());
        if (!in.copy(to)) {
            tvc_laboratory_log(QStringLiteral("copy recursive copy desination path failed failed reason is %1").arg(in.errorString()));
            return false;
        }
    }
    return true;
}

// Removes a plug-in from both places that copyLabPluginFiles fills: the files of its base name in
// the plug-in folder, and its data folder. The unpacked package and the record stay, so the
// plug-in can be copied again from them.
void TVCLaboratoryManage::deletePluginByName(const QString &name)
{
    // An empty name would match files whose names begin with a dot, as their base name is empty
    // too.
    if (name.isEmpty())
        return;
    tvc_laboratory_log(QStringLiteral("start delete plugin object by plugin name, plugin name is %1").arg(name));
    const QString pluginDir = getAppPluginDir();
    const QFileInfoList files = QDir(pluginDir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    tvc_laboratory_log(QStringLiteral("start enter the talvo-plugins directory to delete the plugin object"));
    tvc_laboratory_log_path(QStringLiteral("start enter the talvo-plugins directory to delete the plugin object, the talvo-plugins path is ") + pluginDir);
    bool deleted = false;
    for (const QFileInfo &file : files) {
        if (baseNameOf(file.fileName()) == name) {
            deleteLocalPath(file.absoluteFilePath());
            // Notes that a matching file was found, not that its deletion worked; deleteLocalPath
            // logs that result itself.
            deleted = true;
        }
    }
    tvc_laboratory_log(QStringLiteral("talvo-plugins directory %1 plugin name , plugin name is %2")
                           .arg(deleted ? QStringLiteral("contain") : QStringLiteral("not contain"), name));
    tvc_laboratory_log(QStringLiteral("start enter the data/talvo-plugins directory to delete the plugin object"));
    tvc_laboratory_log_path(QStringLiteral("start enter the data/talvo-plugins directory to delete the plugin object, the data/talvo-plugins path is ")
                            + getPluginDataPath(name));
    deleteLocalPath(getPluginDataPath(name));
    tvc_laboratory_log(QStringLiteral("end enter the data/talvo-plugins directory to delete the plugin object"));
    tvc_laboratory_log(QStringLiteral("end delete plugin object by plugin name"));
}

// Looks the name up in the catalogue, while checkLabDownloaded passes deletePluginByName the name
// from the download record. A lab without a plug-in name is left alone.
void TVCLaboratoryManage::deletePluginById(const QString &id)
{
    const QString name = getLabPluginName(id);
    tvc_laboratory_log(QStringLiteral("start delete plugin object by plugin id, plugin id is %1 , plugin name is %2").arg(id, name));
    if (name.isEmpty())
        return;
    deletePluginByName(name);
    tvc_laboratory_log(QStringLiteral("end delete plugin object by plugin id"));
}

bool TVCLaboratoryManage::isSafeLabPath(const QString &path) const
{
    // Only what lies below the laboratory or plug-in folders, never those folders themselves.
    const QString labFolder = QFileInfo(getUserLabFilePath(QStringLiteral("x"))).absolutePath();
    // Three folders are allowed: the user's laboratory folder, the plug-in folder and the plug-in
    // data folder. The first is found as the parent of a made-up file name, so no file "x" needs
    // to exist.
    return isInside(path, labFolder) || isInside(path, getAppPluginDir()) || isInside(path, getAppPluginDataDir());
}

// Common way to delete a lab file or folder, used for zips, unpacked folders and installed
// plug-ins. It returns nothing: an empty path, a missing file, a refusal and a failed deletion
// only show in the log, so a caller that depends on the result must look for itself.
void TVCLaboratoryManage::deleteLocalPath(const QString &path)
{
    if (path.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("delete zip file path is empty"));
        return;
    }
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone. The second test lets such a
    // dangling link go on to be deleted.
    if (!info.exists() && !info.isSymLink()) {
        tvc_laboratory_log(QStringLiteral("delete zip file is not existed, file name is %1").arg(info.fileName()));
        tvc_laboratory_log_path(QStringLiteral("delete zip file is not existed, file path is ") + path);
        return;
    }
    if (!isSafeLabPath(path)) {
        tvc_laboratory_log_path(QStringLiteral("delete refused, the path is not inside a laboratory folder: ") + path);
        return;
    }
    // A link to a folder is not emptied. It falls through to the file branch, where only the link
    // itself is removed.
    if (info.isDir() && !info.isSymLink()) {
        const bool ok = QDir(path).removeRecursively();
        const QString result = ok ? QStringLiteral("success") : QStringLiteral("failed");
        tvc_laboratory_log(QStringLiteral("delete the unzipped folder is %1, file name is %2").arg(result, info.fileName()));
        tvc_laboratory_log_path(QStringLiteral("delete the unzipped folder is %1, folder path is ").arg(result) + path);
        return;
    }
    QFile file(path);
    if (file.remove()) {
        tvc_laboratory_log(QStringLiteral("delete zip file is success, file name is %1").arg(info.fileName()));
        tvc_laboratory_log_path(QStringLiteral("delete zip file is success, file path is ") + path);
    } else {
        tvc_laboratory_log(QStringLiteral("delete zip file is failed, file name is %1, failed reson is %2").arg(info.fileName(), file.errorString()));
        tvc_laboratory_log_path(QStringLiteral("delete zip file is failed, file path is ") + path
                                + QStringLiteral(" , failed reson is %1").arg(file.errorString()));
    }
}

// Deletes the package and its unpacked folder. The download record and the installed plug-in
// copies are not touched, so after this checkFileList fails for a record that lists files from
// that folder.
void TVCLaboratoryManage::deleteLabZipFiles(const QString &id)
{
    const QString zip = getLabZipPath(id);
    const QString folder = getLabUnzipFolderPath(id);
    tvc_laboratory_log(QStringLiteral("delete zip file, lab id is %1").arg(id));
    tvc_laboratory_log_path(QStringLiteral("delete zip file, lab id is %1 , delete zip path is ").arg(id) + zip);
    deleteLocalPath(zip);
    tvc_laboratory_log(QStringLiteral("delete unzip folder, lab id is %1").arg(id));
    tvc_laboratory_log_path(QStringLiteral("delete unzip folder, lab id is %1 , delete unzip folder is ").arg(id) + folder);
    deleteLocalPath(folder);
}

// Both parts must be present: for "laboratory-x" the file "laboratory-x.so" in the plug-in folder
// and the plug-in's data path. Only existence is tested, not version or content. The log texts say
// ".dll", but the file looked for ends in ".so".
bool TVCLaboratoryManage::isLabDllInstalled(const QString &name)
{
    tvc_laboratory_log(QStringLiteral("start check if the %1.dll file existed app talvo-plugins folder").arg(name));
    if (name.isEmpty()) {
        tvc_laboratory_log(QStringLiteral("dll name is empty"));
        return false;
    }
    const QString dll = getAppPluginDir() + QLatin1Char('/') + name + QStringLiteral(".so");
    tvc_laboratory_log_path(QStringLiteral("app dll file path is ") + dll);
    if (!QFileInfo::exists(dll)) {
        tvc_laboratory_log(QStringLiteral("the %1.dll file path is not existed").arg(name));
        return false;
    }
    const QString data = getPluginDataPath(name);
    tvc_laboratory_log_path(QStringLiteral("app dll data folder path is ") + data);
    if (!QFileInfo::exists(data)) {
        tvc_laboratory_log(QStringLiteral("the %1.dll file data path is not existed").arg(name));
        return false;
    }
    tvc_laboratory_log(QStringLiteral("the %1.dll file existed app talvo-plugins folder").arg(name));
    return true;
}

// Stops at the first missing path, so the log names just one even if more are gone. An empty list
// is valid, which means that a record without recorded files passes. Folders count as existing
// too, and the content of the files is not compared.
bool TVCLaboratoryManage::checkFileList(const QStringList &list)
{
    tvc_laboratory_log(QStringLiteral("start checking laboratory file list"));
    bool valid = true;
    for (const QString &path : list) {
        if (!QFileInfo::exists(path)) {
            tvc_laboratory_log_path(QStringLiteral("check laboratory invalid file is ") + path);
            valid = false;
            break;
        }
    }
    tvc_laboratory_log(QStringLiteral("the laboratory file list is %1").arg(valid ? QStringLiteral("valid") : QStringLiteral("invalid")));
    return valid;
}
